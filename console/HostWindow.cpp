/*
 * Shows the display's picture in an SDL2 window and feeds controllers, keyboard and mouse to the
 * pad and USB keyboard hosts. HostWindowStart loads SDL, builds window, renderer and texture, and
 * last registers HostWindowBlank as the clock's hook; that function then drains the events, sends
 * the summed mouse motion, drives rumble and draws. HostWindowStop undoes the SDL side and also
 * cleans up after a start that failed halfway. The state is global and has no lock, so these calls
 * belong on one thread. The mapping functions at the end use none of that state.
 */
#include "console/host/HostWindow.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/HostThread.h"
#include "console/host/ClockControl.h"
#include "console/host/GsHost.h"
#include "console/host/PadHost.h"

namespace
{
// SDL and the many libraries under it are loaded when a window opens, not
// at every start of a program or test that never opens one.
#define XN_SDL_FUNCTIONS(X)                                                                                \
    X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_GetCurrentVideoDriver) X(SDL_CreateWindow)               \
    X(SDL_DestroyWindow) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_CreateTexture)                 \
    X(SDL_DestroyTexture) X(SDL_UpdateTexture) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent)   \
    X(SDL_PollEvent) X(SDL_GameControllerOpen) X(SDL_GameControllerClose) X(SDL_GameControllerGetJoystick) \
    X(SDL_GameControllerRumble) X(SDL_JoystickInstanceID) X(SDL_SetWindowFullscreen) X(SDL_GetWindowFlags)       \
    X(SDL_GetRendererOutputSize) X(SDL_SetWindowMinimumSize)

// One pointer for each function in the list, with the type taken from SDL's header. A further SDL
// function has to be added to the list before it can be called through Sdl.
struct FSdl
{
#define XN_SDL_MEMBER(Name) decltype(&::Name) Name;
    XN_SDL_FUNCTIONS(XN_SDL_MEMBER)
#undef XN_SDL_MEMBER
};
// The pointers are null until LoadSdl succeeds, so code that can run earlier has to test GWindow
// or GSdlLibrary before it calls through them.
FSdl Sdl;
// Set once every function is found and never closed after that, so a second HostWindowStart skips
// the loading.
void* GSdlLibrary = nullptr;

// Loads the library once; false with the loader's message when it or one of
// its functions is missing.
bool LoadSdl(char* Error, INT ErrorSize)
{
    if (GSdlLibrary)
        return true;
    // RTLD_NOW makes an unresolvable symbol fail here, where it can be reported, instead of at
    // some later call.
    void* Library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    const char* Missing = nullptr;
    if (Library)
    {
// After the first miss the remaining look-ups are skipped, so Missing names the first function not
// found.
#define XN_SDL_LOAD(Name)                                                   \
    if (!Missing && !(Sdl.Name = (decltype(&::Name))dlsym(Library, #Name))) \
        Missing = #Name;
        XN_SDL_FUNCTIONS(XN_SDL_LOAD)
#undef XN_SDL_LOAD
    }
    if (!Library || Missing)
    {
        if (Error && ErrorSize > 0)
            std::snprintf(Error, (size_t)ErrorSize, "SDL2 cannot be loaded (%s)", Missing ? Missing : dlerror());
        if (Library)
            dlclose(Library);
        // Some pointers may already lead into the library just closed; clearing them all restores
        // the state before the call.
        Sdl = {};
        return false;
    }
    GSdlLibrary = Library;
    return true;
}

enum
{
    TRIGGER_PRESSED = 8192, // a quarter of a trigger's travel
    // At blanks of 1/50 s this spans ten of them, so a late blank does not interrupt the motor,
    // and if blanks stop coming it runs on for 200 ms at most.
    RUMBLE_MS = 200,        // each blank renews it while the motor runs
};

// What is plugged into one pad port. A null Controller marks the port as free.
struct FController
{
    SDL_GameController* Controller;
    // The instance id, by which later events name the controller; the device index it was opened
    // with is a different number.
    SDL_JoystickID Id;
    BYTE Big; // the big motor's strength last sent
};

SDL_Window* GWindow = nullptr;
SDL_Renderer* GRenderer = nullptr;
SDL_Texture* GTexture = nullptr;
// Cleared by a successful start and left alone by HostWindowStop, so it can still be asked after
// the window is gone.
bool GClosed = false;
// The wanted state, kept even without a window: HostWindowStart applies it to the one it creates.
bool GFullScreen = false;
// The mouse's motion since the last blank, in window pixels.
INT GMouseDx = 0, GMouseDy = 0;
FController GControllers[SCE_PAD_PORTS];
DWORD GPicture[GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT];

INT PortOf(SDL_JoystickID Id)
{
    // Controller has to be tested as well, since a free port's Id is 0 and that is a valid
    // instance id.
    for (INT Port = 0; Port < SCE_PAD_PORTS; Port++)
        if (GControllers[Port].Controller && GControllers[Port].Id == Id)
            return Port;
    return -1;
}

// A controller came: it takes the first free port.
void Plug(INT DeviceIndex)
{
    for (INT Port = 0; Port < SCE_PAD_PORTS; Port++)
    {
        if (GControllers[Port].Controller)
            continue;
        // SDL sends button and axis events just for controllers that have been opened. With all
        // ports taken the loop ends without opening this one.
        SDL_GameController* Controller = Sdl.SDL_GameControllerOpen(DeviceIndex);
        if (!Controller)
            return;
        GControllers[Port] = {Controller, Sdl.SDL_JoystickInstanceID(Sdl.SDL_GameControllerGetJoystick(Controller)), 0};
        PadHostPlug(Port, 0, PADKIND_Analog);
        return;
    }
}

void Unplug(SDL_JoystickID Id)
{
    const INT Port = PortOf(Id);
    // A controller that never got a port is reported here too when it leaves, and is ignored.
    if (Port < 0)
        return;
    Sdl.SDL_GameControllerClose(GControllers[Port].Controller);
    GControllers[Port] = {};
    PadHostUnplug(Port, 0);
    // Buttons held at the moment of removal would otherwise stay down, as no release event reaches
    // this port any more.
    PadHostSetButtons(Port, 0, 0);
}

// Sends a stick's position as a byte and turns a trigger into a button, pressed above the
// threshold: 8192 is a release, 8193 a press. Every motion event states press or release afresh,
// so no earlier state is kept.
void Axis(const SDL_ControllerAxisEvent& E)
{
    const INT Port = PortOf(E.which);
    if (Port < 0)
        return;
    const INT Stick = HostWindowStickAxis(E.axis);
    if (Stick >= 0)
        PadHostSetStick(Port, 0, (EPadAxis)Stick, HostWindowStickByte(E.value));
    else if (const _WORD Trigger = HostWindowTriggerButton(E.axis))
        (E.value > TRIGGER_PRESSED ? PadHostPress : PadHostRelease)(Port, 0, Trigger);
}

void Button(const SDL_ControllerButtonEvent& E)
{
    const INT Port = PortOf(E.which);
    const _WORD Bit = HostWindowButton(E.button);
    if (Port >= 0 && Bit)
        (E.state == SDL_PRESSED ? PadHostPress : PadHostRelease)(Port, 0, Bit);
}

void ApplyFullScreen()
{
    // Desktop full screen leaves the display's mode as it is; Show does the scaling.
    if (GWindow)
        Sdl.SDL_SetWindowFullscreen(GWindow, GFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Key(const SDL_KeyboardEvent& E)
{
    // F11 is the window's own: full screen on and off.
    if (E.keysym.scancode == SDL_SCANCODE_F11)
    {
        // Key repeat would toggle again and again while F11 is held. The return below also keeps
        // both its press and its release from the program.
        if (E.type == SDL_KEYDOWN && !E.repeat)
        {
            // The window's real flags decide, not GFullScreen. The desktop mode's flag includes
            // the SDL_WINDOW_FULLSCREEN bit, so this test recognises it.
            GFullScreen = !(Sdl.SDL_GetWindowFlags(GWindow) & SDL_WINDOW_FULLSCREEN);
            ApplyFullScreen();
        }
        return;
    }
    const INT Code = HostWindowKeyCode(E.keysym.scancode);
    // The pad input manager repeats held keys itself.
    if (Code && !E.repeat)
        UsbKeyboardEvent(0, E.type == SDL_KEYDOWN ? USBKEY_Press : USBKEY_Release, Code);
}

void MouseButton(const SDL_MouseButtonEvent& E)
{
    // Mouse buttons travel as key codes on the same USB keyboard; those without a code are
    // dropped.
    if (const INT Code = HostWindowMouseButton(E.button))
        UsbKeyboardEvent(0, E.type == SDL_MOUSEBUTTONDOWN ? USBKEY_Press : USBKEY_Release, Code);
}

// The blank's mouse motion as the keyboard's axis events.
void SendMouseMotion()
{
    FHostMouseAxis Axes[2];
    const INT Count = HostWindowMouseAxes(GMouseDx, GMouseDy, Axes);
    for (INT i = 0; i < Count; i++)
        UsbKeyboardEvent(0, USBKEY_Axis, Axes[i].Key, Axes[i].Value);
    // The motion has been sent; without the reset the next blank would send it again.
    GMouseDx = GMouseDy = 0;
}

// GPicture, scaled to fill the window with its shape kept.
void Show()
{
    // The pitch is in bytes: four to a pixel, with no padding between rows.
    Sdl.SDL_UpdateTexture(GTexture, nullptr, GPicture, GS_PICTURE_WIDTH * 4);
    int Width = 0, Height = 0;
    // With no size to go by, the picture's own size stands in, which puts it unscaled at the top
    // left.
    if (Sdl.SDL_GetRendererOutputSize(GRenderer, &Width, &Height) != 0)
        Width = GS_PICTURE_WIDTH, Height = GS_PICTURE_HEIGHT;
    INT X, Y, W, H;
    HostWindowPictureRect(Width, Height, X, Y, W, H);
    const SDL_Rect Target{X, Y, W, H};
    // Target may leave bars at the sides or above and below; clearing keeps old contents from
    // showing there.
    Sdl.SDL_RenderClear(GRenderer);
    Sdl.SDL_RenderCopy(GRenderer, GTexture, nullptr, &Target);
    Sdl.SDL_RenderPresent(GRenderer);
}

// The display's picture.
void Present()
{
    GsHostReadPicturePixels(GPicture);
    Show();
}

void Rumble()
{
    for (INT Port = 0; Port < SCE_PAD_PORTS; Port++)
    {
        FController& C = GControllers[Port];
        if (!C.Controller)
            continue;
        BYTE Small, Big;
        PadHostMotors(Port, 0, Small, Big);
        // While the motor runs, each call renews its time limit; the one call after Big falls to 0
        // stops it at once, and an idle controller gets none. The factor 257 spreads a byte over
        // 16 bits: 128 becomes 32896 and 255 becomes 65535.
        if (Big || C.Big)
            Sdl.SDL_GameControllerRumble(C.Controller, (Uint16)(Big * 257), 0, Big ? RUMBLE_MS : 0);
        C.Big = Big;
    }
}

void Fail(char* Error, INT ErrorSize, const char* What)
{
    if (Error && ErrorSize > 0)
        std::snprintf(Error, (size_t)ErrorSize, "%s (%s)", What, Sdl.SDL_GetError());
    // Comes after the message, because the clean-up calls SDL again and shuts it down, which could
    // lose the error text.
    HostWindowStop();
}
} // namespace

bool HostWindowStart(char* Error, INT ErrorSize)
{
    FHostLibraryScope Library;
    // A second start with the window open succeeds and changes nothing.
    if (GWindow)
        return true;
    if (!LoadSdl(Error, ErrorSize))
        return false;
    if (Sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
    {
        if (Error && ErrorSize > 0)
            std::snprintf(Error, (size_t)ErrorSize, "no display (%s)", Sdl.SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drawing nowhere; only a driver
    // asked for by name (SDL_VIDEODRIVER) may do that.
    const char* Driver = Sdl.SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && Driver &&
        (std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0))
    {
        if (Error && ErrorSize > 0)
            std::snprintf(Error, (size_t)ErrorSize, "no display");
        Sdl.SDL_Quit();
        return false;
    }
    GWindow = Sdl.SDL_CreateWindow("Xn", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, GS_PICTURE_WIDTH,
                                   GS_PICTURE_HEIGHT, SDL_WINDOW_RESIZABLE);
    // Fail returns nothing, so the comma expression supplies the false; by then the window state
    // is taken down again.
    if (!GWindow)
        return Fail(Error, ErrorSize, "no window"), false;
    Sdl.SDL_SetWindowMinimumSize(GWindow, GS_PICTURE_WIDTH / 4, GS_PICTURE_HEIGHT / 4);
    ApplyFullScreen();
    // -1 lets SDL pick the driver, and flags of 0 do not ask for vsync: the blank hook sets the
    // pace of drawing.
    GRenderer = Sdl.SDL_CreateRenderer(GWindow, -1, 0);
    if (!GRenderer)
        return Fail(Error, ErrorSize, "no renderer"), false;
    // (32-bit pixels, as the display read-out gives them: not packed into
    // bytes and widened again on the way.)
    GTexture = Sdl.SDL_CreateTexture(GRenderer, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING,
                                     GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT);
    if (!GTexture)
        return Fail(Error, ErrorSize, "no picture"), false;
    // A black picture shown at once: the renderer's first frame costs far
    // more than the others (a display's set-up, a software renderer's
    // compiling), paid here rather than at a blank of play.
    std::memset(GPicture, 0, sizeof(GPicture));
    Show();
    GClosed = false;
    GMouseDx = GMouseDy = 0;
    UsbKeyboardPlug(0, HOST_WINDOW_KEYBOARD_ID);
    // Registered last, since HostWindowBlank draws as soon as GWindow is set and needs the
    // renderer and texture too.
    ClockSetBlankHook(HostWindowBlank);
    return true;
}

// Works from any stage of a start, or with no window at all, because each object is tested before
// it is released. The hook goes first, so that no blank can draw with objects already destroyed.
void HostWindowStop()
{
    FHostLibraryScope Library;
    ClockSetBlankHook(nullptr);
    for (FController& C : GControllers)
        if (C.Controller)
            Unplug(C.Id);
    // Texture, renderer, window: each was made from the one after it, and destroying a renderer
    // frees its textures with it.
    if (GTexture)
        Sdl.SDL_DestroyTexture(GTexture);
    if (GRenderer)
        Sdl.SDL_DestroyRenderer(GRenderer);
    if (GWindow)
        Sdl.SDL_DestroyWindow(GWindow);
    GTexture = nullptr;
    GRenderer = nullptr;
    GWindow = nullptr;
    // SDL is shut down but stays loaded. If it never loaded, SDL_Quit is still a null pointer.
    if (GSdlLibrary)
        Sdl.SDL_Quit();
}

bool HostWindowOpen()
{
    return GWindow != nullptr;
}

bool HostWindowClosed()
{
    // Closing the window just raises this flag; the window stays up until HostWindowStop is
    // called.
    return GClosed;
}

void HostWindowSetFullScreen(bool FullScreen)
{
    FHostLibraryScope Library;
    GFullScreen = FullScreen;
    ApplyFullScreen();
}

void HostWindowBlank()
{
    if (!GWindow)
        return;
    FHostLibraryScope Library;
    SDL_Event E;
    // The queue is emptied before anything is sent or drawn, so a controller that came or went
    // during this blank is accounted for when Rumble walks the ports.
    while (Sdl.SDL_PollEvent(&E))
    {
        switch (E.type)
        {
        case SDL_QUIT: GClosed = true; break;
        // SDL also reports controllers already attached at start-up this way, so no separate scan
        // is needed. The number is a device index here, but an instance id in the removal event.
        case SDL_CONTROLLERDEVICEADDED: Plug(E.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: Unplug(E.cdevice.which); break;
        case SDL_CONTROLLERAXISMOTION: Axis(E.caxis); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: Button(E.cbutton); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(E.key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: MouseButton(E.button); break;
        // Motion is only summed here, so however many events a blank brings, at most two axis
        // events go out.
        case SDL_MOUSEMOTION:
            GMouseDx += E.motion.xrel;
            GMouseDy += E.motion.yrel;
            break;
        default: break;
        }
    }
    SendMouseMotion();
    Rumble();
    Present();
}

/*-----------------------------------------------------------------------------
	Mappings.
-----------------------------------------------------------------------------*/

_WORD HostWindowButton(INT ControllerButton)
{
    // Matched by place on the pad: A is the lower button, as the cross is, and Y the upper, as the
    // triangle is. A button with no counterpart gives 0, which Button drops.
    switch (ControllerButton)
    {
    case SDL_CONTROLLER_BUTTON_A: return PAD_Cross;
    case SDL_CONTROLLER_BUTTON_B: return PAD_Circle;
    case SDL_CONTROLLER_BUTTON_X: return PAD_Square;
    case SDL_CONTROLLER_BUTTON_Y: return PAD_Triangle;
    case SDL_CONTROLLER_BUTTON_BACK: return PAD_Select;
    case SDL_CONTROLLER_BUTTON_START: return PAD_Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PAD_L3;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PAD_R3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PAD_L1;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PAD_R1;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_Right;
    default: return 0;
    }
}

INT HostWindowStickAxis(INT ControllerAxis)
{
    // No stick is -1 and not 0, so that an enumerator of 0 would still count as a stick; Axis
    // tests for 0 or more.
    switch (ControllerAxis)
    {
    case SDL_CONTROLLER_AXIS_LEFTX: return PADAXIS_LX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PADAXIS_LY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PADAXIS_RX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PADAXIS_RY;
    default: return -1;
    }
}

_WORD HostWindowTriggerButton(INT ControllerAxis)
{
    switch (ControllerAxis)
    {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PAD_L2;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PAD_R2;
    default: return 0;
    }
}

BYTE HostWindowStickByte(INT AxisValue)
{
    // The clamp keeps the shifted sum within a byte, so it cannot wrap: -32768 gives 0, 0 gives
    // 128 and 32767 gives 255.
    const INT Clamped = AxisValue < -32768 ? -32768 : AxisValue > 32767 ? 32767 : AxisValue;
    return (BYTE)((Clamped + 32768) >> 8);
}

// Gives the Windows virtual-key code of a key, or 0 if it has none here. Scancodes name a key's
// place on the board, so the letters follow the US layout whatever layout the host uses.
INT HostWindowKeyCode(INT Scancode)
{
    if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z)
        return 'A' + (Scancode - SDL_SCANCODE_A);
    // SDL places 0 after 9, so it falls outside this run and has its own case below.
    if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_9)
        return '1' + (Scancode - SDL_SCANCODE_1);
    switch (Scancode)
    {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN: return 0x0D;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    default: return 0;
    }
}

INT HostWindowMouseButton(INT MouseButton)
{
    switch (MouseButton)
    {
    case SDL_BUTTON_LEFT: return 0x01;
    case SDL_BUTTON_RIGHT: return 0x02;
    default: return 0;
    }
}

// Writes an entry for each axis that moved and returns how many, 0 to 2. SDL counts Dy downwards
// and it is sent negated: a motion of 3 right and 5 up, Dx 3 and Dy -5, gives the values 3 and 5.
INT HostWindowMouseAxes(INT Dx, INT Dy, FHostMouseAxis Out[2])
{
    INT Count = 0;
    if (Dx)
        Out[Count++] = {0xE4, Dx};
    if (Dy)
        Out[Count++] = {0xE5, -Dy};
    return Count;
}

// Fits the picture into the window with its shape kept. Were the picture 640 by 480 and the window
// 1000 by 600, 1000 * 480 would exceed 600 * 640, so the height fills: H 600, W 800, X 100, Y 0.
void HostWindowPictureRect(INT Width, INT Height, INT& X, INT& Y, INT& W, INT& H)
{
    // A size of 0 or less counts as 1, which keeps the products below positive.
    Width = Width > 0 ? Width : 1;
    Height = Height > 0 ? Height : 1;
    // The side that fills the window is the one the other fits under; the
    // other is rounded to the nearest pixel and centred.
    if ((QWORD)Width * GS_PICTURE_HEIGHT <= (QWORD)Height * GS_PICTURE_WIDTH)
    {
        W = Width;
        // Doubling both sides and adding the picture's width adds one half before the division
        // cuts the fraction off, so the result is rounded.
        H = (INT)(((QWORD)Width * GS_PICTURE_HEIGHT * 2 + GS_PICTURE_WIDTH) / (GS_PICTURE_WIDTH * 2));
    }
    else
    {
        H = Height;
        W = (INT)(((QWORD)Height * GS_PICTURE_WIDTH * 2 + GS_PICTURE_HEIGHT) / (GS_PICTURE_HEIGHT * 2));
    }
    // When the spare pixels are odd in number, the extra one falls to the right or the bottom.
    X = (Width - W) / 2;
    Y = (Height - H) / 2;
}
