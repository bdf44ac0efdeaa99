// The engine's native numbers and by-name tables, and binding script
// functions through them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WorldTestSupport.h"
#include "core/XnPSX2.h"
#include "engine/XnInteractionMaster.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "script/XnNative.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

namespace
{
// Gives the address of the thunk made for one class and handler. Each pair has its own thunk, so
// comparing addresses shows which handler a table entry runs.
template <class T, void (T::*F)(FFrame&, void*)>
Native Thunk()
{
    return &NativeThunk<T, F>;
}
} // namespace

TEST(EngineNatives, NumbersRunTheirHandlers)
{
    // The extra parentheses round the expected value are needed: the comma between the template
    // arguments would otherwise split the macro's arguments.
    EXPECT_EQ(GNatives[278], (Thunk<AActor, &AActor::execSpawn>()));
    EXPECT_EQ(GNatives[500], (Thunk<AController, &AController::execMoveTo>()));
    EXPECT_EQ(GNatives[501], (Thunk<AController, &AController::execPollMoveTo>()));
    EXPECT_EQ(GNatives[3515], (Thunk<UInteractionMaster, &UInteractionMaster::execSetFocusTo>()));
    EXPECT_EQ(GNatives[384], (Thunk<AActor, &AActor::execPollSleep>()));
    EXPECT_EQ(GNatives[511], (Thunk<AAIController, &AAIController::execPollWaitToSeeEnemy>()));
    EXPECT_EQ(GNatives[3524], (Thunk<UCanvas, &UCanvas::execDrawString>()));
    EXPECT_EQ(GNatives[464], (Thunk<UCanvas, &UCanvas::execStrLen>()));
    EXPECT_EQ(GNatives[3518], (Thunk<UKvTexturesManager, &UKvTexturesManager::execGetWidth>()));
    // The game registers its classes' numbers (the decals', the game
    // manager's), even where the engine package declares the class.
    for (INT Number : {2892, 2897, 2900, 2902, 2903, 2905, 3549})
        EXPECT_EQ(GNatives[Number], GNativesBeforeEngine[Number]) << Number;
}

// Compares the table with the copy taken before the engine registered. A number counts as the
// engine's when its entry has changed.
TEST(EngineNatives, TheEngineTakesItsNumbersOnceEach)
{
    // (The tests' own natives lie above 4000.)
    INT Taken = 0;
    for (INT i = 0; i < 4000; i++)
        if (GNatives[i] != GNativesBeforeEngine[i])
        {
            Taken++;
            EXPECT_TRUE(i >= 233 && i <= 3971) << i;
            // The old entry must equal that of slot 4095, used here as the sample of an unclaimed
            // number. A different value would mean the engine had replaced somebody's handler.
            EXPECT_EQ(GNativesBeforeEngine[i], GNativesBeforeEngine[4095]) << "taken before: " << i;
        }
    // An exact count, so adding or removing a numbered engine native means changing it here too.
    EXPECT_EQ(Taken, 191);
    EXPECT_EQ(GNativeDuplicate, 0);
    EXPECT_FALSE(GNativeDuplicateZero);
}

TEST(EngineNatives, TablesAnswerExactNamesOnly)
{
    struct FCase
    {
        const Native* (*Find)(const char*);
        const char* Name;
        // The address of the Pointer field inside the table, or null for a name that must not be
        // found. A finder that returned the address of a copy would fail.
        const Native* Expected;
    };
    const FCase Cases[] = {
        {&FindEngineAActorNative, "intAActorexecPollSleep", &GEngineAActorNatives[0].Pointer},
        {&FindEngineAActorNative, "intAActorexecKMakeRagdollAvailable", &GEngineAActorNatives[84].Pointer},
        {&FindEngineAActorNative, "intaactorexecpollsleep", nullptr},
        {&FindEngineAActorNative, "", nullptr},
        {&FindEngineAPawnNative, "intAActorexecPollSleep", nullptr},
        {&FindEngineAPawnNative, "intAPawnexecReachedDestination", &GEngineAPawnNatives[5].Pointer},
        {&FindEngineAVolumeNative, "", nullptr},
        {&FindEngineAVolumeNative, "intAVolumeexecEncompasses", &GEngineAVolumeNatives[0].Pointer},
        {&FindEngineAControllerNative, "intAControllerexecEndClimbLadder", &GEngineAControllerNatives[17].Pointer},
        {&FindEngineAPlayerControllerNative, "intAPlayerControllerexecSetInChat",
         &GEngineAPlayerControllerNatives[7].Pointer},
        {&FindEngineAWarpZoneInfoNative, "intAWarpZoneInfoexecWarp", &GEngineAWarpZoneInfoNatives[1].Pointer},
        {&FindEngineALevelInfoNative, "intALevelInfoexecGetLocalURL", &GEngineALevelInfoNatives[1].Pointer},
        {&FindEngineAGameInfoNative, "intAGameInfoexecGetNetworkNumber", &GEngineAGameInfoNatives[0].Pointer},
        {&FindEngineAZoneInfoNative, "intAZoneInfoexecZoneActors", &GEngineAZoneInfoNatives[0].Pointer},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Case.Find(Case.Name), Case.Expected) << Case.Name;
    // The finder returns a pointer to the handler's slot, so one dereference gives the handler
    // itself.
    EXPECT_EQ(*FindEngineAActorNative("intAActorexecPollSleep"), (Thunk<AActor, &AActor::execPollSleep>()));
    // The last entry checked above is number 84. The null name right after it marks the end of the
    // table, which the lookup by name needs as it is given no length.
    EXPECT_EQ(GEngineAActorNatives[85].Name, nullptr);
    EXPECT_EQ(GEngineAControllerNatives[18].Name, nullptr);
}

/*-----------------------------------------------------------------------------
	Binding by name.
-----------------------------------------------------------------------------*/

namespace
{
// A native function of the actor class without a number, as a loaded
// package gives it.
UFunction* NativeActorFunction(const char* Name)
{
    // The class is passed as the function's outer object. Binding makes its lookup name from both,
    // so "SetDrawScale" in this class becomes "intAActorexecSetDrawScale".
    UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), AActor::StaticClass(),
                                                               FName(Name));
    F->FunctionFlags |= FUNC_Native;
    return F;
}

// Replaces the global command line for one scope. The destructor puts the old text back, even when
// a test leaves early.
struct FCommandLine
{
    char Saved[COMMAND_LINE_SIZE];
    explicit FCommandLine(const char* Line)
    {
        // The whole buffer is saved, not just the text up to its end, and this must come before
        // the new line overwrites it.
        memcpy(Saved, GCmdLine, sizeof(Saved));
        appStrncpy(GCmdLine, Line, COMMAND_LINE_SIZE);
    }
    ~FCommandLine() { memcpy(GCmdLine, Saved, sizeof(Saved)); }
};
} // namespace

TEST(EngineNatives, UnnumberedNativesBindByName)
{
    UFunction* F = NativeActorFunction("SetDrawScale");
    F->Bind();
    // The function was given no number, so the handler can only have come from the by-name table.
    EXPECT_EQ(F->NativeHandler, (Thunk<AActor, &AActor::execSetDrawScale>()));
}

TEST(EngineNatives, AnUnknownNativeIsFatalUnlessNobind)
{
    UFunction* F = NativeActorFunction("NoSuchNative");
    // FatalMessage runs the call and returns the text of the fatal error, so the test can go on
    // and look for the full lookup name in it.
    const std::string Message = FatalMessage([&] { F->Bind(); });
    EXPECT_NE(Message.find("intAActorexecNoSuchNative"), std::string::npos) << Message;

    // In force from here to the end of the test, so the first Bind above still ran without the
    // switch.
    FCommandLine Line("-nobind");
    // Cleared first, so that a null handler afterwards shows the second Bind left it unset.
    F->NativeHandler = nullptr;
    EXPECT_EQ(FatalMessage([&] { F->Bind(); }), "");
    EXPECT_EQ(F->NativeHandler, nullptr);
}
