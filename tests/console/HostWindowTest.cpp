// The window's mappings of a game controller and a keyboard onto the pads
// and the USB keyboard, checked without opening a window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "console/host/HostWindow.h"
#include "console/host/PadHost.h"

// Buttons pair by their place on the controller, so A, the lowest of the four, gives PAD_Cross. L2
// and R2 are missing from this table because SDL reports the triggers as axes; the next test
// covers them.
TEST(HostWindow, ControllerButtonsAreThePadsButtons)
{
    const struct
    {
        SDL_GameControllerButton Button;
        // Zero stands for a button with no pad counterpart, as for GUIDE.
        _WORD Bit;
    } Cases[] = {
        {SDL_CONTROLLER_BUTTON_A, PAD_Cross},           {SDL_CONTROLLER_BUTTON_B, PAD_Circle},
        {SDL_CONTROLLER_BUTTON_X, PAD_Square},          {SDL_CONTROLLER_BUTTON_Y, PAD_Triangle},
        {SDL_CONTROLLER_BUTTON_BACK, PAD_Select},       {SDL_CONTROLLER_BUTTON_START, PAD_Start},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_L3},      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_R3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_L1},   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_R1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_Up},        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_Left},    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_Right},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(HostWindowButton(C.Button), C.Bit) << C.Button;
}

// Every axis goes through both lookups, since a caller must be able to tell from the answers
// whether it is a stick or a trigger.
TEST(HostWindow, ControllerAxesAreSticksAndTriggers)
{
    const struct
    {
        SDL_GameControllerAxis Axis;
        // -1 when the axis is no stick; Trigger is then the pad button, and for a stick axis
        // Trigger is 0.
        INT Stick;
        _WORD Trigger;
    } Cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, PADAXIS_LX, 0},       {SDL_CONTROLLER_AXIS_LEFTY, PADAXIS_LY, 0},
        {SDL_CONTROLLER_AXIS_RIGHTX, PADAXIS_RX, 0},      {SDL_CONTROLLER_AXIS_RIGHTY, PADAXIS_RY, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1, PAD_L2},    {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -1, PAD_R2},
    };
    for (const auto& C : Cases)
    {
        EXPECT_EQ(HostWindowStickAxis(C.Axis), C.Stick) << C.Axis;
        EXPECT_EQ(HostWindowTriggerButton(C.Axis), C.Trigger) << C.Axis;
    }
    // Full left or up, rest, full right or down.
    EXPECT_EQ(HostWindowStickByte(-32768), 0);
    // The expected bytes fit adding 32768 and dividing by 256: 0 gives 128, and 32767 gives 65535
    // / 256 = 255.
    EXPECT_EQ(HostWindowStickByte(0), 128);
    EXPECT_EQ(HostWindowStickByte(32767), 255);
    // Out of range input is clamped. Cut to 16 bits first, 100000 would turn into -31072 and land
    // near full left.
    EXPECT_EQ(HostWindowStickByte(100000), 255);
}

// Letters and digits give their uppercase ASCII codes, the other keys the numbers Windows uses for
// virtual keys. Both shift keys share 0x10, so the code doesn't tell left from right.
TEST(HostWindow, KeysAreInputKeyCodes)
{
    const struct
    {
        SDL_Scancode Key;
        // Zero for a key that has no code, as for F11 and F13. SDL places the scancode of 0 after
        // that of 9, so counting on from '1' would give ':' for it; hence the digit's own row.
        INT Code;
    } Cases[] = {
        {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},          {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_LSHIFT, 0x10},
        {SDL_SCANCODE_RSHIFT, 0x10},    {SDL_SCANCODE_CAPSLOCK, 0x14},  {SDL_SCANCODE_MINUS, 0xBD},
        {SDL_SCANCODE_EQUALS, 0xBB},    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
        {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
        {SDL_SCANCODE_COMMA, 0xBC},     {SDL_SCANCODE_PERIOD, 0xBE},    {SDL_SCANCODE_SLASH, 0xBF},
        {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},       {SDL_SCANCODE_RETURN, 0x0D},
        {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
        {SDL_SCANCODE_KP_PLUS, 0x6B},   {SDL_SCANCODE_KP_MINUS, 0x6D},  {SDL_SCANCODE_KP_DIVIDE, 0x6F},
        {SDL_SCANCODE_LEFT, 0x25},      {SDL_SCANCODE_UP, 0x26},        {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_F11, 0},          {SDL_SCANCODE_F13, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(HostWindowKeyCode(C.Key), C.Code) << C.Key;
}

TEST(HostWindow, MouseButtonsAndMotionAreTheKeyboardsMouseKeys)
{
    const struct
    {
        INT Button;
        // SDL numbers the middle button 2 and the right one 3, so its numbers can't be passed
        // through: the middle button would arrive as 0x02, the right button's code.
        INT Code;
    } Buttons[] = {{SDL_BUTTON_LEFT, 0x01}, {SDL_BUTTON_RIGHT, 0x02}, {SDL_BUTTON_MIDDLE, 0}, {SDL_BUTTON_X1, 0}};
    for (const auto& C : Buttons)
        EXPECT_EQ(HostWindowMouseButton(C.Button), C.Code) << C.Button;

    // Right and down in window pixels: X as it is, Y turned so that a move
    // up (away from the player) is positive; an axis that did not move sends
    // nothing.
    const struct
    {
        INT Dx, Dy;
        INT Count;
        // Entries are packed from the front, X before Y: for (0, 7) the Y entry 0xE5 with -7
        // stands in slot 0. Only the first Count are compared.
        FHostMouseAxis Axes[2];
    } Moves[] = {
        {5, 0, 1, {{0xE4, 5}}},
        {0, 7, 1, {{0xE5, -7}}},
        {-3, -4, 2, {{0xE4, -3}, {0xE5, 4}}},
        {0, 0, 0, {}},
    };
    for (const auto& M : Moves)
    {
        FHostMouseAxis Out[2] = {};
        // Fatal on a mismatch, so the loop below doesn't compare entries that were not produced.
        ASSERT_EQ(HostWindowMouseAxes(M.Dx, M.Dy, Out), M.Count) << M.Dx << "," << M.Dy;
        for (INT i = 0; i < M.Count; i++)
        {
            EXPECT_EQ(Out[i].Key, M.Axes[i].Key) << M.Dx << "," << M.Dy;
            EXPECT_EQ(Out[i].Value, M.Axes[i].Value) << M.Dx << "," << M.Dy;
        }
    }
}

TEST(HostWindow, ThePictureFillsTheWindowWithItsShapeKept)
{
    // The picture is 640 x 512 (5:4): a wider window has bars left and
    // right, a taller one above and below.
    const struct
    {
        INT Width, Height;
        // For 1920 x 1080 the height limits: the width is 1080 * 5 / 4 = 1350 and the left bar
        // (1920 - 1350) / 2 = 285. For 800 x 1000 the width limits: the height is 800 * 4 / 5 =
        // 640 and the top bar 180. An empty window still yields a 1 x 1 picture, never a zero
        // size.
        INT X, Y, W, H;
    } Cases[] = {
        {640, 512, 0, 0, 640, 512},     {1280, 1024, 0, 0, 1280, 1024}, {1920, 1080, 285, 0, 1350, 1080},
        {800, 1000, 0, 180, 800, 640},  {1366, 768, 203, 0, 960, 768},  {321, 100, 98, 0, 125, 100},
        {0, 0, 0, 0, 1, 1},
    };
    for (const auto& C : Cases)
    {
        // No case expects a negative number, so a result left unwritten shows up as a failure.
        INT X = -1, Y = -1, W = -1, H = -1;
        HostWindowPictureRect(C.Width, C.Height, X, Y, W, H);
        EXPECT_EQ(X, C.X) << C.Width << "x" << C.Height;
        EXPECT_EQ(Y, C.Y) << C.Width << "x" << C.Height;
        EXPECT_EQ(W, C.W) << C.Width << "x" << C.Height;
        EXPECT_EQ(H, C.H) << C.Width << "x" << C.Height;
    }
}
