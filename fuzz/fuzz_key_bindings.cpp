// The user configuration's key bindings and aliases from arbitrary text: read
// into the input class's defaults, taken by a viewport's input object, and
// every key pressed, held and released, running what is bound to it. Nothing
// may crash, hang, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FConfigCacheIni.h"
#include "fuzz/support/FuzzObjects.h"
#include "tests/fixtures/ThrowingError.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
void Start()
{
    static FThrowingError Error;
    GError = &Error;
    if (FuzzStartObjects([] { StartClientTests(0, nullptr); }))
        EnsureInputClasses();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 14)
        return 0;
    Start();
    FConfigCacheIni* Config = static_cast<FConfigCacheIni*>(GConfig);
    FConfigFile* User = Config->Find("User", 1);
    const std::string Text((const char*)Data, Size);
    User->ReadText(Text.c_str());
    try
    {
        UInput::StaticInitInput();
        FViewportFixture F;
        FStringOutputDevice Out;
        for (INT Key = 0; Key < IK_MAX; Key++)
            for (INT Action : {IST_Press, IST_Hold, IST_Release})
                if (F.Input->PreProcess(Key, Action, 0.f))
                    F.Input->Process(Out, Key, Action, 0.f);
        F.Input->ReadInput(0.03f, Out);
        INT Key = 0;
        F.Input->FindKeyName(Text.c_str(), Key);
        F.Input->GetKey(Text.c_str(), 0);
        F.Input->SetKey(Text.c_str());
    }
    catch (const std::string&)
    {
    }
    GExecLog.clear();
    return 0;
}
