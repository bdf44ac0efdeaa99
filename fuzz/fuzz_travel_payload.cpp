// The restart block's payload read back after a restart: arbitrary bytes as
// a travel address followed by the game options, read as the tick reads
// them. A read that succeeds writes back and reads again to the same bytes.
// Nothing may crash, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FBufferArchive.h"
#include "core/FConfigCacheIni.h"
#include "engine/XnGame.h"
#include "engine/XnURL.h"
#include "fuzz/support/FuzzObjects.h"
#include "engine/UKvGameOptions.h"
#include "platform/RestartInfo.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
UKvGameOptions* Options = nullptr;

void Start()
{
    if (!FuzzStartObjects())
        return;
    static FThrowingError Error;
    GError = &Error;
    static FConfigCacheIni Config;
    GConfig = &Config;
    FURL::DefaultProtocol = "xn";
    FURL::DefaultMapExt = "vqm";
    Options = ConstructObject<UKvGameOptions>(UKvGameOptions::StaticClass());
    Options->AddToRoot();
}

TArray<BYTE> Written(FURL& URL)
{
    FBufferArchive Ar;
    SerializeTravelPayload(Ar, URL, Options);
    return Ar.Bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > RESTART_PAYLOAD_MAX)
        return 0;
    Start();
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size);
    if (Size)
        appMemcpy(Bytes.GetData(), Data, (INT)Size);
    try
    {
        FURL URL;
        FBufferReader Reader(Bytes);
        SerializeTravelPayload(Reader, URL, Options);
        if (Reader.ErrorFlag)
            return 0;
        const TArray<BYTE> First = Written(URL);
        FBufferReader Again(First);
        SerializeTravelPayload(Again, URL, Options);
        const TArray<BYTE> Second = Written(URL);
        if (Again.ErrorFlag || !Again.AtEnd() || First.Num() != Second.Num() ||
            appMemcmp(First.GetData(), Second.GetData(), First.Num()) != 0)
            __builtin_trap();
    }
    catch (const std::string&)
    {
    }
    return 0;
}
