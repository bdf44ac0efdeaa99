// The pad input manager over the pad, multitap and keyboard stand-ins.
#include <gtest/gtest.h>

#include <cmath>

#include "console/UsbKeyboard.h"
#include "console/host/SifServer.h"
#include "game/XnKvGame.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tests/program/input/PadInputFixture.h"
#include "world/XnLevel.h"

namespace
{
using Events = std::vector<std::string>;

// Each test starts with the first pad already readable. Objects a test makes with Make are
// destroyed in TearDown, before the fixture's destructor frees client, viewport and controller.
class PadInputTest : public ::testing::Test, public FPadInputFixture
{
protected:
    UTestPadSettings* Settings = nullptr;

    void SetUp() override
    {
        // Open, then aligned: the pad reads from the next poll on.
        Poll();
        Poll();
        TakeEvents();
    }
    void TearDown() override
    {
        // The globals may point at objects in Made, or at a page stack local to a finished test,
        // so they are cleared before anything is deleted.
        GGameplaySettings = nullptr;
        GGameOptions = nullptr;
        GGameManager = nullptr;
        g_pDisplayPageStack = nullptr;
        for (UObject* Object : Made)
        {
            Object->ConditionalDestroy();
            delete Object;
        }
    }

    template <typename T>
    T* Make()
    {
        T* Object = ConstructObject<T>(T::StaticClass());
        Made.push_back(Object);
        return Object;
    }

    // Settings with the given dead zone and turn values, copied into the
    // viewport.
    void Tune(FLOAT DeadZone, FLOAT TurnSpeed = 1.f, FLOAT LookScale = 1.f, FLOAT ZoomFactor = 1.f)
    {
        Settings = Settings ? Settings : Make<UTestPadSettings>();
        Settings->StickDeadZone = DeadZone;
        Settings->TurnSpeed = Settings->LookSpeed = TurnSpeed;
        Settings->HorizontalLookScale = Settings->VerticalLookScale = LookScale;
        Settings->ZoomLookFactor = ZoomFactor;
        GGameplaySettings = Settings;
        Viewport->UpdateRealTimeSettings();
    }

    std::vector<UObject*> Made;
};

TEST(PadStick, BytesNormaliseWithADeadBandAtRest)
{
    // Bytes 96 to 149 read as zero. Below them the value is (byte - 96) / 96, so 95 gives -1/96
    // and 0 gives -1; above them it is (byte - 149) / 106, so 150 gives 1/106 and 255 gives 1.
    const struct
    {
        BYTE Byte;
        FLOAT Value;
    } Cases[] = {{128, 0.f}, {96, 0.f}, {149, 0.f}, {95, -1.f / 96}, {150, 1.f / 106}, {0, -1.f}, {255, 1.f}};
    for (const auto& C : Cases)
        EXPECT_FLOAT_EQ(NormalisePadStick(C.Byte), C.Value) << (INT)C.Byte;
}

// The on-screen keyboard's pointing: degrees clockwise from up, up itself
// the end of the turn (0 is the accept position), -1 within the dead zone
// measured as a radius.
TEST(PadStick, TheAngleRunsClockwiseFromUpAndRestIsMinusOne)
{
    // The point 0.1, 0.1 has radius 0.141 and counts as rest; 0.15, 0.15 has radius 0.212 and
    // gives 45, although either axis alone is below 0.2.
    const struct
    {
        FLOAT X, Y, Angle;
    } Cases[] = {{0.f, 0.f, -1.f},   {0.1f, 0.1f, -1.f}, {0.15f, 0.15f, 45.f}, {1.f, 0.f, 90.f},
                 {0.f, -1.f, 180.f}, {-1.f, 0.f, 270.f}, {-1.f, 1.f, 315.f},   {0.f, 1.f, 360.f}};
    for (const auto& C : Cases)
        EXPECT_NEAR(PadStickAngle(C.X, C.Y, 0.2f), C.Angle, 1e-4f) << C.X << " " << C.Y;
    // The angle is about 0.00006 degrees, which the tolerance above could not tell from 0, so only
    // its sign is tested.
    EXPECT_GT(PadStickAngle(1e-6f, 1.f, 0.2f), 0.f) << "just right of up is the first degrees";
}

TEST_F(PadInputTest, WhileTheKeyboardIsUpTheLeftStickSendsItsAngle)
{
    Tune(0.2f);
    PadHostSetStick(0, 0, PADAXIS_LX, 255);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E0 4 3000"}) << "no keyboard, no angle";

    Viewport->bVirtualKeyboard = 1;
    Poll();
    // Byte 255 is 1, pointing right: 1 x 60 / 0.02 = 3000 for the axis, and 90 for the angle sent
    // after it.
    EXPECT_EQ(TakeEvents(), (Events{"E0 4 3000", "FF 4 90"}));
    PadHostSetStick(0, 0, PADAXIS_LX, 0);
    PadHostSetStick(0, 0, PADAXIS_LY, 0);
    Poll();
    // Byte 0 on both axes is left and up, x = -1 and y = 1, since the vertical byte counts
    // downwards; that makes 315 degrees.
    EXPECT_EQ(TakeEvents(), (Events{"E0 4 -3000", "E1 4 3000", "FF 4 315"}));
    PadHostSetStick(0, 0, PADAXIS_LX, 128);
    PadHostSetStick(0, 0, PADAXIS_LY, 128);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"FF 4 -1"}) << "at rest";

    // Only the first viewport's own pad points.
    UPSX2Viewport* Second = (UPSX2Viewport*)Client->NewViewport(NAME_None, VIEWPORT_SplitLower);
    Second->bVirtualKeyboard = 1;
    Viewport->bVirtualKeyboard = 0;
    PadHostPlug(1, 0);
    PadHostSetStick(1, 0, PADAXIS_LX, 255);
    Poll(3);
    for (const std::string& Event : TakeEvents())
        EXPECT_NE(Event.substr(0, 2), "FF") << Event;
    delete Second;
}

TEST_F(PadInputTest, TheLeftStickMovesThePlayerBeyondTheDeadZone)
{
    Tune(0.2f);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{}) << "at rest nothing";

    // Full up at 50 Hz: 60 / 0.02 per unit.
    PadHostSetStick(0, 0, PADAXIS_LY, 0);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E1 4 3000"});
    EXPECT_NEAR(Controller->aForward, 3000.f, 0.5f);
    EXPECT_FLOAT_EQ(GMoveJoystick, 1.f);
    EXPECT_FLOAT_EQ(Controller->aMoveStick, 1.f);

    // Inside the dead zone: the raw value, no event.
    PadHostSetStick(0, 0, PADAXIS_LY, 128);
    PadHostSetStick(0, 0, PADAXIS_LX, 160);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{});
    // (160 - 149) / 106 is about 0.104, below the dead zone of 0.2: the global follows the stick
    // and the player does not.
    EXPECT_FLOAT_EQ(GStrafeJoystick, 11.f / 106);
    EXPECT_FLOAT_EQ(Controller->aStrafe, 0.f);

    // A frame over a second counts 0.04 s; a second poll in the same frame
    // (no time) 0.05 s.
    PadHostSetStick(0, 0, PADAXIS_LX, 255);
    // 60 blanks are 1.2 s, so the event is 60 / 0.04 = 1500. The next read, with no blank before
    // it, gives 60 / 0.05 = 1200, where dividing by the real time of zero would be infinite.
    Poll(60);
    EXPECT_EQ(TakeEvents(), Events{"E0 4 1500"});
    Viewport->UpdateInput(0, 0.f);
    EXPECT_EQ(TakeEvents(), Events{"E0 4 1200"});
    EXPECT_TRUE(std::isfinite(Controller->aTurn) && std::isfinite(Controller->aStrafe));
}

TEST_F(PadInputTest, TheRightStickTurnsScaledBySensitivityAndZoom)
{
    UKvGameOptions* Options = Make<UKvGameOptions>();
    Options->m_byTurnSensitivity = 10;
    Options->m_byLookUpSensitivity = 10;
    GGameOptions = Options;
    Tune(0.f, 2.f, 0.5f, 0.5f);
    Controller->bZoomed = 1;
    Controller->FieldOfView = 45.f;

    PadHostSetStick(0, 0, PADAXIS_RX, 255);
    Poll();
    // Unlike the left stick's, this event carries the plain stick value; the scaling shows in
    // aTurn.
    EXPECT_EQ(TakeEvents(), Events{"E8 4 1"});
    // 2 x 1 x 10 x 0.5, zoomed x 0.5 x 45/90, x 20/0.02.
    EXPECT_NEAR(Controller->aTurn, 2500.f, 0.5f);

    // The viewport inverts the vertical axis events by default; the game
    // options invert the look value itself.
    PadHostSetStick(0, 0, PADAXIS_RX, 128);
    PadHostSetStick(0, 0, PADAXIS_RY, 255);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E9 4 -1"});
    EXPECT_NEAR(Controller->aLookUp, 2500.f, 0.5f);
    // The option flips the look value from 2500 to -2500 and with it the event from -1 to 1;
    // GLookUpJoystick reads 1, the stick's own value.
    Options->SetFlag(GOFLAG_InvertLookUp, 1);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E9 4 1"});
    EXPECT_NEAR(Controller->aLookUp, -2500.f, 0.5f);
    EXPECT_FLOAT_EQ(GLookUpJoystick, 1.f);

    // Toggles the viewport's inversion and answers with the new state. The option's inversion is
    // still set, so the event turns back to -1: the two act independently.
    EXPECT_EQ(Command("INVERTLOOKJOYSTICK"), "Current 'Look' Joystick: Not Inverted");
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E9 4 -1"});
    EXPECT_EQ(Command("INVERTLOOKJOYSTICK"), "Current 'Look' Joystick: Inverted");
}

TEST_F(PadInputTest, FaceAndShoulderCodesFollowTheButtonScheme)
{
    UKvGameManager* Manager = Make<UKvGameManager>();
    GGameManager = Manager;
    // The code expected for Square, indexed by scheme; 0 and 3 agree on it.
    const INT Square[] = {0xC9, 0xC8, 0xCD, 0xC9};
    for (INT Config = 0; Config < 4; Config++)
    {
        // Changed only while the button is up, so press and release are translated by the same
        // scheme.
        Manager->m_byButtonScheme = (BYTE)Config;
        PadHostPress(0, 0, PAD_Square);
        Poll();
        PadHostRelease(0, 0, PAD_Square);
        Poll();
        char Press[8], Release[8];
        std::snprintf(Press, sizeof(Press), "%02X 1", Square[Config]);
        std::snprintf(Release, sizeof(Release), "%02X 3", Square[Config]);
        EXPECT_EQ(TakeEvents(), (Events{Press, Release})) << "configuration " << Config;
    }
}

TEST_F(PadInputTest, AHeldButtonRepeatsUntilAnotherIsPressed)
{
    PadHostPress(0, 0, PAD_Up);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"D2 1"});
    Poll(24); // 0.48 s
    EXPECT_EQ(TakeEvents(), Events{});
    Poll(2); // 0.52 s
    EXPECT_EQ(TakeEvents(), Events{"D2 2"});
    // 0.12 s pass over the two reads, enough for one repeat and not for two.
    Poll(5);
    Poll(1);
    EXPECT_EQ(TakeEvents(), (Events{"D2 2"})) << "every 0.1 s";
    PadHostPress(0, 0, PAD_Cross);
    Poll();
    PadHostRelease(0, 0, PAD_Cross);
    Poll();
    // Up is still held through these 0.8 s, but pressing Cross ended its repeats and releasing
    // Cross does not bring them back.
    Poll(40);
    EXPECT_EQ(TakeEvents(), (Events{"CF 1", "CF 3"}));

    // Start never repeats.
    PadHostPress(0, 0, PAD_Start);
    Poll();
    Poll(50);
    EXPECT_EQ(TakeEvents(), Events{"D7 1"});
}

TEST_F(PadInputTest, ClosingTheLastMenuPageReleasesThePadCodes)
{
    MNU_CPageStack Pages(false, false);
    MNU_CPage Page;
    g_pDisplayPageStack = &Pages;
    Pages.Push(&Page, true);
    Tune(0.2f);
    PadHostSetStick(0, 0, PADAXIS_LY, 0);
    Poll();
    EXPECT_FLOAT_EQ(Controller->aForward, 0.f) << "a menu keeps the stick from the player";
    Pages.Pop(false);
    // Drops what was sent while the page was up, so the next list covers only the first poll after
    // closing.
    TakeEvents();
    Poll();
    Events Expected = {"E1 4 3000"};
    // All 16 codes from C8 to D7 are released, though none of their buttons was pressed, and they
    // follow the stick's event.
    for (INT Code = 0xC8; Code <= 0xD7; Code++)
    {
        char Line[8];
        std::snprintf(Line, sizeof(Line), "%02X 3", Code);
        Expected.push_back(Line);
    }
    EXPECT_EQ(TakeEvents(), Expected);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{"E1 4 3000"}) << "once";
}

TEST_F(PadInputTest, ABoundButtonSetsItsVariableAndRunsItsCommand)
{
    EXPECT_EQ(Command("GetBind Port=0 KeyName=KeyCA"), "");
    UBOOL Handled = 0;
    Command("SetBind Port=0 KeyName=KeyCA Command=Fire", &Handled);
    EXPECT_TRUE(Handled);
    EXPECT_EQ(Command("GetBind Port=0 KeyName=KeyCA"), "Fire");
    EXPECT_EQ(Command("GetBind Port=1 KeyName=KeyCA"), "") << "no viewport there";

    PadHostPress(0, 0, PAD_R1);
    Poll();
    EXPECT_EQ(Controller->bFire, 1);
    PadHostRelease(0, 0, PAD_R1);
    Poll();
    EXPECT_EQ(Controller->bFire, 0);
    // The log holds one run for a press and a release: letting go clears bFire without running the
    // command again.
    EXPECT_EQ(GExecLog, std::vector<std::string>{"Controller:Fire@-"});
}

TEST_F(PadInputTest, KeyboardsTypeWithShiftCapsLockAndRepeat)
{
    UsbKeyboardPlug(3, 0x1234);
    Poll();
    EXPECT_EQ(Command("GetDeviceType DEVICE=3"), "1");
    auto Key = [](INT Type, INT Code) { UsbKeyboardEvent(3, Type, Code); };

    Key(USBKEY_Press, 0x10);
    Key(USBKEY_Press, 0x14);
    Key(USBKEY_Release, 0x14);
    Key(USBKEY_Press, 0x41);
    Key(USBKEY_Release, 0x41);
    // The five waiting records are handled in order by one poll. Caps lock stays on after its key
    // is let go, and with shift held the letter comes out small.
    Poll();
    EXPECT_EQ(Engine->Typed, std::vector<INT>{'a'}) << "shift and caps lock cancel out";
    Key(USBKEY_Press, 0x14);
    Key(USBKEY_Release, 0x14);
    Key(USBKEY_Press, 0x31);
    Key(USBKEY_Release, 0x31);
    Key(USBKEY_Release, 0x10);
    // The surplus release must leave shift simply up: the next 0x41 has to type 'a', not 'A'.
    Key(USBKEY_Release, 0x10); // one more than held
    Key(USBKEY_Press, 0x41);
    Key(USBKEY_Release, 0x41);
    Key(USBKEY_Axis, 0xE4);
    Poll();
    EXPECT_EQ(Engine->Typed, (std::vector<INT>{'a', '!', 'a'}));
    TakeEvents();
    Engine->Typed.clear();

    // Return repeats its press and character after 0.2 s, then every 0.1 s.
    Key(USBKEY_Press, 0x0D);
    Poll();
    // 0.18 s is too early, 0.22 s gives the first repeat and 0.34 s the second, so with the press
    // itself there are three.
    Poll(9);
    Poll(2);
    Poll(6);
    EXPECT_EQ(Engine->Typed, (std::vector<INT>{13, 13, 13}));
    EXPECT_EQ(TakeEvents(), (Events{"0D 1", "0D 1", "0D 1"}));
    Key(USBKEY_Release, 0x0D);
    // Escape repeats without a press (and has no character).
    Key(USBKEY_Press, 0x1B);
    Poll();
    // 0.24 s is past the 0.2 s delay, yet no second press event arrives; 0D 3 is the release of
    // Return, read in the same poll as Escape's press.
    Poll(12);
    EXPECT_EQ(TakeEvents(), (Events{"0D 3", "1B 1"}));

    // A keyboard whose controller index has no viewport is not polled.
    EXPECT_EQ(Command("SetDevicePort DEVICE=3 PORT=2"), "");
    EXPECT_EQ(Command("GetDevicePort DEVICE=3"), "2");
    Key(USBKEY_Press, 0x41);
    Poll();
    EXPECT_EQ(TakeEvents(), Events{});
    EXPECT_EQ(Command("ControllerAvailable PORT=2"), "True") << "a keyboard maps there";
}

// A keyboard server that fills every record of its reply: the first with a
// key outside the tables, the rest presses of 0x41.
void OverfullServer(DWORD Command, const BYTE*, INT, BYTE* Reply, INT ReplySize, void*)
{
    // Writes a word with its lowest byte first and stops at the end of the reply.
    auto Put = [&](INT At, DWORD Value)
    {
        for (INT i = 0; i < 4 && At + i < ReplySize; i++)
            Reply[At + i] = (BYTE)(Value >> (8 * i));
    };
    if (Command == USBKEY_FuncDevices)
    {
        Put(0, 1);
        Put(4, 7);
        return;
    }
    // No empty record ends the list, so the reader has to stop by the reply's size.
    for (INT At = 0; At + 8 <= ReplySize; At += USBKEY_RECORD)
    {
        Put(At, USBKEY_Press);
        // Offset 0 is the first record and gets 300, beyond the 256 codes a byte can hold.
        Put(At + 4, At ? 0x41 : 300);
    }
}

TEST_F(PadInputTest, KeyboardRepliesAreReadWithinTheirBuffer)
{
    // Without the USB modules the keyboard pass is left out.
    SifRegisterServer(USB_KEYBOARD_SERVER, nullptr, nullptr);
    Poll();
    EXPECT_EQ(Command("GetDeviceType DEVICE=0"), "0");

    SifRegisterServer(USB_KEYBOARD_SERVER, OverfullServer, nullptr);
    Poll();
    // The 42 records less the skipped first leave 41 presses, with none added from past the
    // buffer.
    Events Expected(41, "41 1");
    EXPECT_EQ(TakeEvents(), Expected) << "42 records at most, the first skipped";
    UsbKeyboardStart();
}

TEST_F(PadInputTest, AMultitapReopensThePadsAsFourSlotsOfPortZero)
{
    EXPECT_EQ(Command("GetPortName Port=1"), "2");
    PadHostSetMultitap(true);
    PadHostPlug(0, 2);
    PadHostUnplug(0, 0);
    Poll(); // found unplugged
    PadHostPlug(0, 0);
    Poll(); // stable again: the multitap is found, every pad closes
    EXPECT_EQ(Manager->MultitapConnected, 1);
    // The slots are already renumbered as slots 0 to 3 of port 0, but still closed; later polls
    // open them.
    for (INT i = 0; i < 4; i++)
    {
        EXPECT_EQ(Manager->PadSlots[i].Port, 0);
        EXPECT_EQ(Manager->PadSlots[i].Slot, i);
        EXPECT_FALSE(Manager->PadSlots[i].Opened);
    }
    EXPECT_EQ(Command("GetPortName Port=2"), "1-C");
    EXPECT_EQ(Command("GetPortName Port=4"), "");

    // A split viewport reads slot B of port 0.
    Command("ADDSPLIT");
    PadHostPlug(0, 1);
    Poll();
    Poll();
    Poll();
    TakeEvents();
    PadHostPress(0, 1, PAD_Cross);
    Poll();
    ASSERT_EQ(Engine->Events.size(), 1u);
    // Poll updates the first viewport only, yet the event names the second: one input read serves
    // the pads of both.
    EXPECT_EQ(Engine->Events[0].Viewport, Client->Viewports(1));
    EXPECT_EQ(Engine->Events[0].Key, 0xCF);
}

TEST_F(PadInputTest, TheSecondPadDrivesTheFirstViewportOnTheEntryMap)
{
    ULevel* Level = Make<ULevel>();
    Level->LevelURL.Map = "entry.vqm";
    Engine->GLevel = Level;
    Tune(0.2f);
    PadHostPlug(1, 0);
    Poll();
    Poll();
    TakeEvents();
    PadHostPress(1, 0, PAD_Left | PAD_Right | PAD_Up | PAD_Down | PAD_Start);
    PadHostSetStick(1, 0, PADAXIS_LX, 0);
    PadHostSetStick(1, 0, PADAXIS_LY, 255);
    // 60 / 0.05 = 1200, negative for left and down. The four directions arrive as C1 to C4, while
    // Start, also pressed, sends nothing.
    Poll();
    // 0.05 s for a frame under 0.033 s from the second pad on.
    EXPECT_EQ(TakeEvents(), (Events{"E2 4 -1200", "E3 4 -1200", "C1 1", "C2 1", "C3 1", "C4 1"}));
    EXPECT_FLOAT_EQ(GStrafeJoystick1, -1.f);
    EXPECT_FLOAT_EQ(GMoveJoystick1, -1.f);
    // The engine outlives the test and TearDown deletes the level, so the pointer must not stay.
    Engine->GLevel = nullptr;
}

TEST_F(PadInputTest, ThePadStateFollowsTheFirstPad)
{
    // A pad of another kind, for 61 polls.
    PadHostSetKind(0, 0, PADKIND_Other);
    // A pad of the wrong kind is put up with for 60 polls, PadState staying 0, and reported as 1
    // on the 61st.
    for (INT i = 0; i < 60; i++)
        Poll();
    EXPECT_EQ(Controller->PadState, 0);
    Poll();
    EXPECT_EQ(Controller->PadState, 1);

    // Back: Start pressed and released asks to resume, the next poll clears it.
    PadHostSetKind(0, 0, PADKIND_Analog);
    PadHostPress(0, 0, PAD_Start);
    Poll();
    EXPECT_EQ(Controller->PadState, 1);
    PadHostRelease(0, 0, PAD_Start);
    Poll();
    EXPECT_EQ(Controller->PadState, 2);
    Poll();
    EXPECT_EQ(Controller->PadState, 0);

    // Pulled out; Start held while it comes back does not count until it is
    // found again.
    PadHostUnplug(0, 0);
    // An unplugged pad is reported at the first poll, without the 61 polls a pad of another kind
    // is given.
    Poll();
    EXPECT_EQ(Controller->PadState, 1);
    PadHostPlug(0, 0);
    PadHostPress(0, 0, PAD_Start);
    Poll();
    Poll();
    EXPECT_EQ(Controller->PadState, 1);
    PadHostRelease(0, 0, PAD_Start);
    Poll();
    EXPECT_EQ(Controller->PadState, 2);
}

TEST_F(PadInputTest, VibrationRunsTheBigMotorForItsTime)
{
    EXPECT_EQ(Command("VibrationEnabled 1"), "True");
    // Records are looked up relative to this count, so PadHostRumble(Before) is the first one
    // caused from here on.
    const INT Before = PadHostRumbleCount();
    Command("VIBRATE Magnitude=0.5 Length=2");
    Poll();
    ASSERT_EQ(PadHostRumbleCount(), Before + 1);
    // 0.5 x 255 = 127.5, cut to 127.
    EXPECT_EQ(PadHostRumble(Before).Big, 127);
    // With the poll above this makes 99 polls or 1.98 s, still inside the 2 s; three more reach
    // 2.04 s and send the stop, strength 0. In between nothing is sent again.
    for (INT i = 1; i < 99; i++)
        Poll();
    EXPECT_EQ(PadHostRumbleCount(), Before + 1) << "running for 2 s";
    for (INT i = 0; i < 3; i++)
        Poll();
    ASSERT_EQ(PadHostRumbleCount(), Before + 2);
    EXPECT_EQ(PadHostRumble(Before + 1).Big, 0);

    // Strengths are held within 0..1, a negative time is none.
    Viewport->SetRumbleDuration(3.f, 1.f, -1.f, 0);
    // A strength of 3 is held to 1 and scaled to 255; the time of -1 becomes 0.
    EXPECT_EQ(Manager->PadSlots[0].RumbleLevel, 255);
    EXPECT_EQ(Manager->PadSlots[0].RumbleTimeLeft, 0.f);
    Viewport->SetRumble(-2.f, 0.f);
    EXPECT_EQ(Manager->PadSlots[0].RumbleLevel, 0);

    Command("DisableVibration 0");
    Command("VIBRATE Magnitude=1 Length=1");
    Poll();
    EXPECT_EQ(PadHostRumbleCount(), Before + 2);
    EXPECT_EQ(Command("VibrationEnabled 0"), "False");
}

TEST_F(PadInputTest, CommandsOutOfRangeTouchNothing)
{
    const struct
    {
        const char* Cmd;
        const char* Answer;
    } Cases[] = {
        {"GetDevicePort DEVICE=16", ""},     {"GetDeviceType DEVICE=-1", ""},
        {"SetDevicePort DEVICE=16 PORT=1", ""}, {"SetDevicePort DEVICE=0 PORT=4", ""},
        {"ControllerAvailable PORT=4", "False"}, {"LegacyController PORT=-1", "False"},
        {"EnableVibration 4", ""},          {"DisableVibration -1", ""},
        {"VibrationEnabled 7", "False"},     {"GetBind Port=9 KeyName=KeyCA", ""},
        {"SetBind Port=9 KeyName=KeyCA Command=X", ""}, {"SaveBind Port=-3", ""},
        {"GetPortName Port=-1", ""},
    };
    for (const auto& C : Cases)
    {
        UBOOL Handled = 0;
        EXPECT_EQ(Command(C.Cmd, &Handled), C.Answer) << C.Cmd;
        EXPECT_TRUE(Handled) << C.Cmd;
    }
    // Some of the commands above tried to map keyboards and switch vibration off; every entry must
    // still hold its starting value.
    for (INT d = 0; d < UPSX2InputManager::KEYBOARDS; d++)
        EXPECT_EQ(Manager->DevicePorts[d], 0);
    for (INT i = 0; i < UPSX2InputManager::PADS; i++)
        EXPECT_EQ(Manager->VibrationEnabled[i], 1);
    EXPECT_EQ(Command("ControllerAvailable PORT=0"), "True");
    EXPECT_EQ(Command("LegacyController PORT=0"), "False");
}
} // namespace
