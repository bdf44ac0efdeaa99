// Key bindings and input processing: the configuration layout, key-down
// tracking, the fixed key table, axis scaling, the input commands and
// aliases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/FOutputDevice.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
class InputTest : public ::testing::Test
{
protected:
    FViewportFixture F;
    FLineLog Log;

    void SetUp() override { GIsRunning = 1; }
    void TearDown() override { GIsRunning = 0; }
    std::vector<std::string> Commands()
    {
        std::vector<std::string> Result = GExecLog;
        GExecLog.clear();
        return Result;
    }
};

TEST_F(InputTest, BindingsAndAliasesComeFromTheUserConfiguration)
{
    UInput* In = F.Input;
    EXPECT_STREQ(*In->KeyBindings[0x57], "MoveForward");
    EXPECT_STREQ(*In->KeyBindings[0x01], "Fire");
    EXPECT_STREQ(*In->KeyBindings[0x41], "");
    EXPECT_STREQ(*In->Aliases[0].Alias, "Jump");
    EXPECT_STREQ(*In->Aliases[0].Command, "Button bFire|OnRelease Hop");

    EXPECT_STREQ(In->GetKeyName(0x57), "W");
    EXPECT_STREQ(In->GetKeyName(255), "");
    EXPECT_STREQ(In->GetKeyName(-1), "");
    INT Key = -1;
    EXPECT_TRUE(In->FindKeyName("start", Key));
    EXPECT_EQ(Key, 0xD7);
    EXPECT_FALSE(In->FindKeyName("NoSuchKey", Key));
    EXPECT_EQ(In->GetKey("fire", 0), 0x01);
    EXPECT_EQ(In->GetKey("Fire", 1), 0); // analog keys start at 200
    EXPECT_EQ(In->GetKey("Pause", 1), 0xD7);
    EXPECT_EQ(In->GetKey("Nothing", 0), 0);
    // The first match counts even when it is key 0.
    In->KeyBindings[0] = "Twice";
    In->KeyBindings[0x41] = "Twice";
    EXPECT_EQ(In->GetKey("Twice", 0), 0);
    In->KeyBindings[0].Empty();
    In->KeyBindings[0x41].Empty();
    EXPECT_EQ(In->GetKey("", 0), 0); // key 0 is the first unbound one
    EXPECT_STREQ(*In->GetActionKey(0xD7), "Pause");
    EXPECT_STREQ(*In->GetActionKey(300), "");

    // A command of any length is bound whole.
    const std::string LongCommand(3000, 'c');
    In->SetKey(("Key41 " + LongCommand).c_str());
    EXPECT_EQ(In->KeyBindings[0x41].Len(), 3000);
    EXPECT_TRUE(std::string(*In->KeyBindings[0x41]) == LongCommand);

    // A command is bound to one key at most.
    In->SetKey("Key41 Fire");
    EXPECT_STREQ(*In->KeyBindings[0x41], "Fire");
    EXPECT_STREQ(*In->KeyBindings[0x01], "");
    In->SetKey("Key41");
    EXPECT_STREQ(*In->KeyBindings[0x41], "");
    In->KeyBindings[0] = "Stale";
    In->SetKey("NoSuchKey Fire");
    EXPECT_STREQ(*In->KeyBindings[0], "");
}

TEST_F(InputTest, PreProcessKeepsKeysDownAndOutOfRangeKeysTouchNothing)
{
    UInput* In = F.Input;
    EXPECT_TRUE(In->PreProcess(0x57, IST_Press, 0.f));
    EXPECT_FALSE(In->PreProcess(0x57, IST_Press, 0.f)); // already down
    EXPECT_FALSE(In->PreProcess(0x57, IST_Hold, 0.f));
    EXPECT_TRUE(In->PreProcess(0x57, IST_Axis, 0.f));
    EXPECT_TRUE(In->PreProcess(0x57, IST_Release, 0.f));
    EXPECT_FALSE(In->PreProcess(0x57, IST_Release, 0.f));
    for (INT Key : {-1, 255, 1000})
    {
        EXPECT_FALSE(In->PreProcess(Key, IST_Press, 0.f));
        EXPECT_FALSE(In->Process(Log, Key, IST_Press, 0.f));
        EXPECT_FALSE(In->DirectAxis(Key, 1.f, 1.f));
        EXPECT_STREQ(*In->GetActionKey(Key), "");
    }
}

TEST_F(InputTest, HeldKeysAndAxesFeedTheControllerScaledToTheFrame)
{
    UInput* In = F.Input;
    ATestInputController* C = F.Controller;

    In->PreProcess(0x57, IST_Press, 0.f);
    In->ReadInput(0.05f, Log);
    EXPECT_FLOAT_EQ(C->aBaseY, 6000.f); // 300 x 0.05 = 15, then x 20 / 0.05

    C->aBaseY = 0.f;
    EXPECT_TRUE(In->Process(Log, 0xE1, IST_Axis, 5.f)); // inside the dead zone
    EXPECT_FLOAT_EQ(C->aBaseY, 0.f);
    In->Process(Log, 0xE1, IST_Axis, 100.f);
    EXPECT_NEAR(C->aBaseY, 1.92f, 1e-5f);
    In->Process(Log, 0xE9, IST_Axis, 100.f);
    EXPECT_NEAR(C->alookup, 5.76f, 1e-5f);
    In->Process(Log, 0xE9, IST_Press, 100.f); // neither axis nor hold
    EXPECT_NEAR(C->alookup, 5.76f, 1e-5f);

    // Unbound keys are never processed, even when the table knows them.
    EXPECT_FALSE(In->Process(Log, 0x41, IST_Hold, 1.f));
    EXPECT_FLOAT_EQ(C->aStrafe, 0.f);

    // Bindings run once per piece; a held 'S' counts down.
    In->KeyBindings[0x53] = "Back|Back";
    EXPECT_TRUE(In->DirectAxis(0x53, 0.f, 0.5f));
    EXPECT_FLOAT_EQ(C->aBaseY, 1.92f - 300.f);

    // While input is delayed the axes stay.
    F.Viewport->InputDelayTime = 0.5f;
    In->Process(Log, 0xE1, IST_Axis, 100.f);
    EXPECT_FLOAT_EQ(C->aBaseY, 1.92f - 300.f);
    F.Viewport->InputDelayTime = 0.f;

    // A frame of no time and an unpolled frame scale the axes to 0; other
    // properties stay.
    for (FLOAT Delta : {0.f, -1.f})
    {
        In->ResetInput();
        C->aBaseY = 7.f;
        C->aNotInput = 3.f;
        In->PreProcess(0x57, IST_Press, 0.f);
        In->ReadInput(Delta, Log);
        EXPECT_EQ(C->aBaseY, 0.f) << Delta;
        EXPECT_TRUE(std::isfinite(C->aBaseY));
        EXPECT_EQ(C->aNotInput, 3.f);
    }

    // Without a controller nothing moves and nothing fails.
    F.Viewport->Actor = nullptr;
    C->aBaseY = 2.f;
    EXPECT_TRUE(In->Process(Log, 0x57, IST_Hold, 1.f));
    In->ReadInput(0.05f, Log);
    In->ResetInput();
    EXPECT_FLOAT_EQ(C->aBaseY, 2.f);
    EXPECT_TRUE(In->Process(Log, 0xD7, IST_Press, 0.f));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(InputTest, ResetClearsInputVariablesAndPollsOnce)
{
    UInput* In = F.Input;
    ATestInputController* C = F.Controller;
    C->aBaseY = 3.f;
    C->bFire = 1;
    C->aNotInput = 4.f;
    C->bNotInput = 5;
    In->PreProcess(0x57, IST_Press, 0.f);
    const INT Polls = F.Viewport->ResetPolls;
    In->ResetInput();
    EXPECT_EQ(C->aBaseY, 0.f);
    EXPECT_EQ(C->bFire, 0);
    EXPECT_EQ(C->aNotInput, 4.f);
    EXPECT_EQ(C->bNotInput, 5);
    EXPECT_EQ(In->KeyDown[0x57], 0);
    EXPECT_EQ(F.Viewport->ResetPolls, Polls + 1);
}

TEST_F(InputTest, KeyTableRunsCommandsByAction)
{
    UInput* In = F.Input;
    ATestInputController* C = F.Controller;

    In->Process(Log, 0xD7, IST_Press, 0.f);
    In->Process(Log, 0xD7, IST_Release, 0.f);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Controller:Pause@TestInputPawn"});

    In->Process(Log, 0x01, IST_Press, 0.f);
    EXPECT_EQ(C->bFire, 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Controller:Fire@TestInputPawn"});
    In->Process(Log, 0x01, IST_Release, 0.f);
    EXPECT_EQ(C->bFire, 0);
    EXPECT_TRUE(Commands().empty());

    In->Process(Log, 0x02, IST_Press, 0.f);
    EXPECT_EQ(C->m_bPlayerRun, 1);

    In->Process(Log, 0x59, IST_Release, 0.f);
    In->Process(Log, 0xCC, IST_Press, 0.f);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Console:Talk@TestInputPawn",
                                                     "Pawn:ToggleNightHeatVision@TestInputPawn"}));

    // The mouse axis counts its events and has a small dead zone.
    In->Process(Log, 0xE5, IST_Axis, 0.1f);
    In->Process(Log, 0xE5, IST_Axis, 1.0f);
    EXPECT_EQ(C->bYAxis, 2);
    EXPECT_NEAR(C->aMouseY, 0.009f, 1e-6f);

    // Talk needs the level's permission (not its network mode).
    In->Process(Log, 0x56, IST_Press, 0.f);
    EXPECT_TRUE(Commands().empty());
    ALevelInfo* Level = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    C->Level = Level;
    Level->NetMode = 0;
    In->Process(Log, 0xCD, IST_Press, 0.f);
    EXPECT_TRUE(Commands().empty());
    Level->bTalkEnabled = 1;
    for (INT Action : {IST_Press, IST_Hold, IST_Axis, IST_Release})
        In->Process(Log, 0xCD, Action, 0.f);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Controller:WantToTalk@TestInputPawn",
                                                     "Controller:WantToTalk@TestInputPawn",
                                                     "Controller:StopTalking@TestInputPawn"}));
    C->Level = nullptr;
    Level->ConditionalDestroy();
    delete Level;
}

TEST_F(InputTest, ButtonCommandsAndAliases)
{
    UInput* In = F.Input;
    ATestInputController* C = F.Controller;

    In->EventAction = IST_Press;
    EXPECT_TRUE(In->Exec("TOGGLE bFire", Log));
    EXPECT_EQ(C->bFire, 0x80);
    EXPECT_TRUE(In->Exec("toggle bFire", Log));
    EXPECT_EQ(C->bFire, 0);
    EXPECT_TRUE(In->Exec("PULSE bDuck", Log)); // found on the pawn
    EXPECT_EQ(F.Pawn->bDuck, 1);
    EXPECT_TRUE(In->Exec("COUNT bXAxis", Log));
    In->EventAction = IST_Hold;
    EXPECT_TRUE(In->Exec("COUNT bXAxis", Log));
    EXPECT_EQ(C->bXAxis, 2);
    EXPECT_TRUE(In->Exec("BUTTON bNotInput", Log));
    EXPECT_TRUE(In->Exec("TOGGLE bDuck", Log)); // the controller's only
    EXPECT_TRUE(In->Exec("COUNT", Log));
    EXPECT_TRUE(In->Exec("COUNT bNoSuch", Log));
    EXPECT_TRUE(In->Exec("KEYNAME 87", Log));
    EXPECT_TRUE(In->Exec("KEYBINDING Start", Log));
    EXPECT_TRUE(In->Exec("KEYBINDING NoSuchKey", Log));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"Bad Button command", "Bad Toggle command", " Bad Count command",
                                                   "bNoSuch Bad Count command", "W", "Pause"}));

    // Without a controller: logged, still handled.
    F.Viewport->Actor = nullptr;
    Log.Lines.clear();
    EXPECT_TRUE(In->Exec("BUTTON bFire", Log));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Bad Button command"});
    F.Viewport->Actor = C;

    // An alias runs its lines: the press runs on the viewport, which hands
    // "Button" back to the input; "OnRelease" lines wait for the release.
    In->EventAction = IST_Press;
    EXPECT_TRUE(In->Exec("Jump", Log));
    EXPECT_EQ(C->bFire, 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Console:OnRelease Hop@TestInputPawn"});
    In->EventAction = IST_Release;
    EXPECT_TRUE(In->Exec("jump", Log));
    EXPECT_EQ(C->bFire, 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Console:Hop@TestInputPawn"});
    // An alias never runs an alias (nor itself); unknown words are not taken.
    EXPECT_TRUE(In->Exec("Loop", Log));
    EXPECT_FALSE(In->Exec("NotAnAlias", Log));
    In->EventAction = IST_None;
}
} // namespace
