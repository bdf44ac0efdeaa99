// Travel addresses from arbitrary text: parsed alone and against a base of
// each travel type, printed, asked for options, given options, and read in
// their stored form. Nothing may crash, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FBufferArchive.h"
#include "core/FConfigCacheIni.h"
#include "core/XnName.h"
#include "engine/XnURL.h"
#include "tests/fixtures/ThrowingError.h"

namespace
{
void Start()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    static FThrowingError Error;
    GError = &Error;
    static FConfigCacheIni Config;
    GConfig = &Config;
    FName::StaticInit();
    FURL::DefaultProtocol = "xn";
    FURL::DefaultMapExt = "vqm";
    FURL::DefaultSaveExt = "osa";
    FURL::DefaultMap = "Entry.vqm";
    FURL::DefaultServerGamePort = 7777;
    FURL::DefaultClientGamePort = 7778;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 14)
        return 0;
    Start();
    // Up to the first zero byte the address, after it the base's text.
    const std::string All((const char*)Data, Size);
    const size_t Zero = All.find('\0');
    const std::string Text = All.substr(0, Zero);
    const std::string BaseText = Zero == std::string::npos ? "Home?Name=Ann#Gate" : All.substr(Zero + 1);
    try
    {
        FURL Base(nullptr, BaseText.c_str(), TRAVEL_Absolute);
        for (ETravelType Type : {TRAVEL_Absolute, TRAVEL_Partial, TRAVEL_Relative})
        {
            FURL U(&Base, Text.c_str(), Type);
            FString Short = U.String(0), Full = U.String(1);
            U.GetOption(Text.c_str(), "");
            U.GetOption("Name=", "");
            U.HasOption(Text.c_str());
            U.IsInternal();
            U.IsLocalInternal();
            U.AddOption(Text.c_str());
            // The printed form parses again.
            FURL Again(nullptr, *Full, TRAVEL_Absolute);
        }
        // The stored form: the text's bytes as an archive.
        TArray<BYTE> Bytes;
        Bytes.Add((INT)Size);
        if (Size)
            appMemcpy(Bytes.GetData(), Data, (INT)Size);
        for (INT Licensee : {19, 21})
        {
            FBufferReader Reader(Bytes);
            Reader.LicenseeVersion = Licensee;
            FURL Stored;
            Reader << Stored;
            FString Printed = Stored.String(1);
        }
    }
    catch (const std::string&)
    {
    }
    return 0;
}
