// The log device start-up installs as GLog: each message as one bare line on
// the console output. It also owns the display set-up used before the
// renderer runs (the double buffer and the debug console) and draws the
// loading bar; the splash and loading screens are drawn straight into GS
// memory beside it.
#pragma once

#include "console/Gs.h"
#include "core/FOutputDevice.h"

enum
{
    SCREEN_WIDTH = 640,
    SCREEN_HEIGHT = 512,
    SCREEN_IMAGE_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT * 3, // R, G, B per pixel
    SCREEN_STRIP_LINES = 64,
    LOADING_BAR_X = 204,
    LOADING_BAR_Y = 354,
    LOADING_BAR_WIDTH = 235, // when full
    LOADING_BAR_HEIGHT = 3,
    LOADING_BAR_COLOR = 0x000F0F82, // R 130, G 15, B 15
    CONSOLE_COLUMNS = 75,
    CONSOLE_ROWS = 30,
};

// Loading-bar state: the filled fraction, and the fraction range the current
// linear file's read position maps onto.
extern FLOAT ProgressCount;
extern FLOAT ProgressBegin;
extern FLOAT ProgressEnd;
// A splash is on screen: loading progress is drawn.
extern UBOOL SplashVisible;
// Frames shown; its parity selects the displayed buffer of the double buffer
// (the second when even, the first when odd). The render device draws into
// the buffer it selects: the device's frame state declares it again.
extern INT frameCount;
// Loading screens asked for since start-up (or the restart): the first only
// counts, the splash being still on screen.
extern INT LoadingScreenCount;

class FOutputDevicePSX2Log : public FOutputDevice
{
public:
    QWORD LastProgressTime; // 32.32 fixed-point seconds when the bar was last drawn
    sceGsDBuff DoubleBuffer;
    INT Console;
    INT ConsoleReady;

    FOutputDevicePSX2Log();

    // Drops the colour events White to Yellow; prints at most 1023
    // characters of every other message.
    void Serialize(const char* V, EName Event) override;
    // Resets the GS for PAL, clears its memory, sets up the two 640 x 512
    // buffers, opens the 75 x 30 debug console and shows buffer 0.
    void InitConsole();
    // One step of the loading bar, at most 20 times a second, while a splash
    // is up and the main archive is open: the bar follows the replay of the
    // linear file when one is read, else grows by 0.002.
    void Progress();
    // Shows a 640 x 512 image (R, G, B bytes) in the displayed frame buffer
    // at 32 bits per pixel. Other sizes are logged and show nothing.
    void DrawSplash(const TArray<BYTE>& Image);

    // The displayed environment's frame buffer: base page, width and format.
    void DisplayedBuffer(INT& Fbp, INT& Fbw, INT& Psm) const;
};

// The loading-bar step of GLog when it is the console log device.
void Progress();
// From the second call after start-up or a restart on: clears GS memory,
// resets the bar to 0..1 and shows Image (640 x 512, R, G, B bytes) at 5 bits
// per channel in frame buffer 0 (PSMCT16S). Other sizes are logged and show
// nothing.
void DrawLoadingScreen(TArray<BYTE>& Image);
// Writes the display registers so that frame buffer 0 (640 x 512, 32-bit)
// shows at once.
void SetDisplayRegs();
// Zeroes all 4 MB of GS memory.
void ZeroVideoMemory();

// Text gathered into a buffer and written to a file on the development host
// whenever the buffer fills and when the device is destroyed. A file that
// cannot be created or written turns the device off, reported once.
class FPSX2HostOutput : public FOutputDevice
{
public:
    char FileName[256];
    INT File;        // -1 while not open
    INT BufferSize;  // 0: off
    BYTE* BufferStart;
    BYTE* BufferPos;

    FPSX2HostOutput(const char* InFileName, INT InBufferSize);
    ~FPSX2HostOutput() override;
    FPSX2HostOutput(const FPSX2HostOutput&) = delete;
    FPSX2HostOutput& operator=(const FPSX2HostOutput&) = delete;

    // At most 1023 characters of the text, "\r\n" added when this device is
    // GLog.
    void Serialize(const char* V, EName Event) override;

private:
    // Writes the buffer; false (and the device off) when it cannot.
    bool WriteBuffer();
    void TurnOff(const char* Why);
};
