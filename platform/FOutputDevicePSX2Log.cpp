/*
 * Prints log text as lines on the console output and puts pictures into GS memory before the
 * renderer runs. Each picture, from the cleared screen to the loading bar, goes through SendImage,
 * which waits for its transfer, so the one strip buffer can be refilled at once. InitConsole has
 * to run before the splash or the bar: both ask DisplayedBuffer where to draw, and that reads the
 * double buffer set up there together with frameCount. A separate device at the end gathers text
 * and writes it to a host file in buffer-sized pieces.
 */
#include "platform/FOutputDevicePSX2Log.h"
#include "core/XnNames.h"

#include <cstdio>

#include "console/DevConsole.h"
#include "console/HostFileIo.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "core/XnPSX2.h"
#include "platform/FFileManagerArc.h"
#include "platform/FFileManagerLinear.h"

FLOAT ProgressCount = 0.0f;
FLOAT ProgressBegin = 0.0f;
FLOAT ProgressEnd = 1.0f;
UBOOL SplashVisible = 0;
INT frameCount = 0;
INT LoadingScreenCount = 0;

namespace
{
enum
{
    FRAME_WIDTH_UNITS = SCREEN_WIDTH / 64,
    ZERO_STRIP_LINES = 16,
    ZERO_STRIP_PIXELS = 1024,
    GS_ZTEST_GREATER = 3,
};

// One strip of a picture on its way to GS memory.
alignas(16) BYTE GWorkBuffer[SCREEN_WIDTH * SCREEN_STRIP_LINES * 4];

// Seconds scaled by 2^32, so that intervals compare as integers: 0.05 s is a difference of about
// 214748364.
QWORD Now()
{
    return (QWORD)(appSeconds() * 4294967296.0);
}

void SendImage(INT Fbp, INT Fbw, INT Psm, INT X, INT Y, INT W, INT H, const void* Data)
{
    sceGsLoadImage Image;
    // Writes the data cache back first: the transfer reads main memory by DMA and would otherwise
    // send stale pixels.
    FlushCache(0);
    sceGsSyncPath(0, 0);
    sceGsSetDefLoadImage(&Image, (short)(Fbp * GS_PAGE_BLOCKS), (short)Fbw, (short)Psm, (short)X, (short)Y, (short)W,
                         (short)H);
    sceGsExecLoadImage(&Image, Data);
    // Waits for the end of the transfer, because SendScreen fills the same GWorkBuffer with the
    // next strip as soon as this returns.
    sceGsSyncPath(0, 0);
}

// Pixel i of a strip, from R, G, B bytes.
typedef void (*FConvert)(const BYTE* Rgb, BYTE* Out);

// Sends a 640 x 512 R, G, B image to a frame buffer in strips of 64 lines.
void SendScreen(const BYTE* Rgb, INT Fbp, INT Psm, INT BytesPerPixel, FConvert Convert)
{
    // 512 lines make 8 strips; the one at Top = 64 starts 64 * 640 * 3 = 122880 bytes into the
    // image. GWorkBuffer has room for at most 4 bytes per pixel.
    for (INT Top = 0; Top < SCREEN_HEIGHT; Top += SCREEN_STRIP_LINES)
    {
        const BYTE* In = Rgb + Top * SCREEN_WIDTH * 3;
        for (INT i = 0; i < SCREEN_WIDTH * SCREEN_STRIP_LINES; i++)
            Convert(In + i * 3, GWorkBuffer + i * BytesPerPixel);
        SendImage(Fbp, FRAME_WIDTH_UNITS, Psm, 0, Top, SCREEN_WIDTH, SCREEN_STRIP_LINES, GWorkBuffer);
    }
}

// SendScreen reads 983040 bytes without checking the length, so an image has to pass this test
// first.
bool CheckScreenImage(const TArray<BYTE>& Image, const char* What)
{
    if (Image.Num() == SCREEN_IMAGE_BYTES)
        return true;
    GLog->Logf("%s: an image of %i bytes is not 640 x 512 x 3; nothing shown", What, Image.Num());
    return false;
}

} // namespace

/*-----------------------------------------------------------------------------
	FOutputDevicePSX2Log.
-----------------------------------------------------------------------------*/

FOutputDevicePSX2Log::FOutputDevicePSX2Log() : LastProgressTime(0), DoubleBuffer(), Console(0), ConsoleReady(0) {}

void FOutputDevicePSX2Log::Serialize(const char* V, EName Event)
{
    if (Event >= NAME_White && Event <= NAME_Yellow)
        return;
    char Line[1024];
    appStrncpy(Line, V, sizeof(Line));
    std::puts(Line);
}

void FOutputDevicePSX2Log::InitConsole()
{
    ConsoleReady = 1;
    sceDevVif0Reset();
    sceDevVu0Reset();
    sceGsResetPath();
    sceGsResetGraph(0, 0, 3, 1);
    ZeroVideoMemory();

    sceGsSetDefDBuff(&DoubleBuffer, SCE_GS_PSMCT32, SCREEN_WIDTH, SCREEN_HEIGHT, GS_ZTEST_GREATER, SCE_GS_PSMZ24, 1);
    for (INT i = 0; i < 2; i++)
    {
        DoubleBuffer.disp[i].smode2 = GsSMODE2(1, 0, 0);
        sceGsDrawEnv& Draw = DoubleBuffer.draw[i];
        Draw.ClearR = Draw.ClearG = Draw.ClearB = Draw.ClearA = 0;
    }

    FlushCache(0);
    sceDevConsInit();
    Console = sceDevConsOpen(0x6D00, 0x7180, CONSOLE_COLUMNS, CONSOLE_ROWS);

    frameCount = 0;
    sceGsSyncV(0);
    sceGsSwapDBuff(&DoubleBuffer, 0);
    // Swapping with 0 shows disp[0], and an odd frameCount is what DisplayedBuffer maps to
    // disp[0]. Count and swap have to move together, or the splash and the bar go to the hidden
    // buffer.
    frameCount = 1;
    LastProgressTime = Now();
}

void FOutputDevicePSX2Log::DisplayedBuffer(INT& Fbp, INT& Fbw, INT& Psm) const
{
    // DISPFB holds the base page in bits 0-8, the width in units of 64 pixels in bits 9-14 and the
    // pixel format in bits 15-19.
    const QWORD Dispfb = DoubleBuffer.disp[(frameCount & 1) ? 0 : 1].dispfb;
    Fbp = (INT)(Dispfb & 0x1FF);
    Fbw = (INT)((Dispfb >> 9) & 0x3F);
    Psm = (INT)((Dispfb >> 15) & 0x1F);
}

void FOutputDevicePSX2Log::Progress()
{
    if (!SplashVisible)
        return;
    const QWORD Time = Now();
    if (Time - LastProgressTime < (QWORD)(0.05 * 4294967296.0) || !g_pFileManagerStatic ||
        !g_pFileManagerStatic->Reader)
        return;
    if (FArchiveFileReaderLoadLinear* Linear = FArchiveFileReaderLoadLinear::Global)
    {
        const INT Total = Linear->TotalSize();
        const FLOAT Read = Total > 0 ? (FLOAT)Linear->Tell() / (FLOAT)Total : 0.0f;
        // Maps the share of the file read onto the range: with ProgressBegin 0.2 and ProgressEnd
        // 0.6, a file half read gives 0.4.
        ProgressCount = ProgressBegin + (ProgressEnd - ProgressBegin) * Read;
    }
    else
    {
        // 500 steps fill the bar: within half a step of full is full, so
        // that float rounding cannot leave it a pixel short.
        ProgressCount += 0.002f;
        if (ProgressCount > 0.999f)
            ProgressCount = 1.0f;
    }

    // The fraction may stray outside 0..1 (a replay read past its key's size).
    const FLOAT Fraction = ProgressCount < 0.0f ? 0.0f : ProgressCount > 1.0f ? 1.0f : ProgressCount;
    // Truncates: a fraction of 0.5 gives 117 of 235 pixels. Only the filled part is sent, so a
    // fraction that falls does not shorten a bar already on screen.
    const INT Width = (INT)((FLOAT)LOADING_BAR_WIDTH * Fraction);
    if (Width > 0)
    {
        DWORD* Pixels = (DWORD*)GWorkBuffer;
        for (INT i = 0; i < Width * LOADING_BAR_HEIGHT; i++)
            Pixels[i] = LOADING_BAR_COLOR;
        INT Fbp, Fbw, Psm;
        DisplayedBuffer(Fbp, Fbw, Psm);
        SendImage(Fbp, Fbw, Psm, LOADING_BAR_X, LOADING_BAR_Y, Width, LOADING_BAR_HEIGHT, Pixels);
    }
    LastProgressTime = Time;
}

void FOutputDevicePSX2Log::DrawSplash(const TArray<BYTE>& Image)
{
    if (Image.Num() == 0 || !CheckScreenImage(Image, "Splash"))
        return;
    INT Fbp, Fbw, Psm;
    DisplayedBuffer(Fbp, Fbw, Psm);
    SendScreen((const BYTE*)Image.GetData(), Fbp, SCE_GS_PSMCT32, 4,
               [](const BYTE* Rgb, BYTE* Out)
               {
                   Out[0] = Rgb[0];
                   Out[1] = Rgb[1];
                   Out[2] = Rgb[2];
                   Out[3] = 0;
               });
}

/*-----------------------------------------------------------------------------
	Screens.
-----------------------------------------------------------------------------*/

void Progress()
{
    if (FOutputDevicePSX2Log* Log = dynamic_cast<FOutputDevicePSX2Log*>(GLog))
        Log->Progress();
}

void DrawLoadingScreen(TArray<BYTE>& Image)
{
    if (LoadingScreenCount++ == 0 || !CheckScreenImage(Image, "Loading screen"))
        return;
    ZeroVideoMemory();
    ProgressCount = 0.0f;
    ProgressBegin = 0.0f;
    ProgressEnd = 1.0f;
    SendScreen((const BYTE*)Image.GetData(), 0, SCE_GS_PSMCT16S, 2,
               [](const BYTE* Rgb, BYTE* Out)
               {
                   // Keeps the top 5 bits of each channel, red lowest: (255, 128, 8) gives 31 + 16
                   // * 32 + 1 * 1024 = 1567, stored low byte first as 0x1F, 0x06.
                   const _WORD Pixel = (_WORD)((Rgb[0] >> 3) | (Rgb[1] >> 3) << 5 | (Rgb[2] >> 3) << 10);
                   Out[0] = (BYTE)Pixel;
                   Out[1] = (BYTE)(Pixel >> 8);
               });
}

void SetDisplayRegs()
{
    GsPutPrivReg(GS_PMODE, GsPMODE(1, 1, 1, 1, 0, 0, 127));
    GsPutPrivReg(GS_SMODE2, GsSMODE2(1, 0, 0));
    const QWORD Dispfb = GsDISPFB(0, FRAME_WIDTH_UNITS, SCE_GS_PSMCT32, 0, 0);
    // Both read circuits get this rectangle and the same frame buffer. The width counts video
    // clocks: 2559 + 1 of them at 3 + 1 per pixel make 640 pixels.
    const QWORD Display = GsDISPLAY(652, 66, 3, 0, 2559, 510);
    GsPutPrivReg(GS_DISPFB1, Dispfb);
    GsPutPrivReg(GS_DISPFB2, Dispfb);
    GsPutPrivReg(GS_DISPLAY1, Display);
    GsPutPrivReg(GS_DISPLAY2, Display);
    GsPutPrivReg(GS_BGCOLOR, 0);
}

void ZeroVideoMemory()
{
    static const BYTE Zero[ZERO_STRIP_PIXELS * ZERO_STRIP_LINES * 4] = {};
    // A strip is 1024 x 16 pixels of 4 bytes, 65536 bytes, so 64 strips cover the 4 MB, both frame
    // buffers included.
    for (INT Strip = 0; Strip < GS_MEMORY_SIZE / (INT)sizeof(Zero); Strip++)
        SendImage(0, ZERO_STRIP_PIXELS / 64, SCE_GS_PSMCT32, 0, Strip * ZERO_STRIP_LINES, ZERO_STRIP_PIXELS,
                  ZERO_STRIP_LINES, Zero);
}

/*-----------------------------------------------------------------------------
	FPSX2HostOutput.
-----------------------------------------------------------------------------*/

FPSX2HostOutput::FPSX2HostOutput(const char* InFileName, INT InBufferSize)
    : File(-1), BufferSize(InBufferSize > 0 ? InBufferSize : 0), BufferStart(nullptr), BufferPos(nullptr)
{
    appStrncpy(FileName, InFileName ? InFileName : "", sizeof(FileName));
}

FPSX2HostOutput::~FPSX2HostOutput()
{
    // A device turned off has BufferSize 0, so text left after a failed write is not tried again.
    // The flush comes before the close and the free because it uses the buffer and may itself open
    // the file.
    if (BufferStart && BufferPos > BufferStart && BufferSize > 0)
        WriteBuffer();
    if (File >= 0)
        sceClose(File);
    if (BufferStart)
        appFree(BufferStart);
}

void FPSX2HostOutput::TurnOff(const char* Why)
{
    BufferSize = 0;
    // When this device is GLog, logging would come back into Serialize, which drops everything
    // once BufferSize is 0; printf keeps the message visible.
    if (GLog != this)
        GLog->Logf("Host output %s: %s; output dropped", FileName, Why);
    else
        std::printf("Host output %s: %s; output dropped\n", FileName, Why);
}

bool FPSX2HostOutput::WriteBuffer()
{
    if (File < 0)
    {
        File = sceOpen(FileName, SCE_RDWR | SCE_CREAT | SCE_TRUNC);
        if (File < 0)
        {
            TurnOff("cannot be created");
            return false;
        }
    }
    const INT Count = (INT)(BufferPos - BufferStart);
    if (sceWrite(File, BufferStart, Count) != Count)
    {
        TurnOff("cannot be written");
        return false;
    }
    BufferPos = BufferStart;
    return true;
}

void FPSX2HostOutput::Serialize(const char* V, EName)
{
    if (BufferSize <= 0)
        return;
    if (!BufferStart)
    {
        BufferStart = (BYTE*)appMalloc((unsigned)BufferSize, "FPSX2HostOutput");
        BufferPos = BufferStart;
    }
    char Text[1024];
    appStrncpy(Text, V, sizeof(Text));
    if (GLog == this)
        appStrncat(Text, "\r\n", sizeof(Text));
    const char* P = Text;
    INT Length = appStrlen(Text);
    // Text longer than the room left is split: with a 100-byte buffer holding 90, 25 bytes go as
    // 10, a write, then 15 kept. Text that exactly fills the buffer is not written yet; the next
    // message finds Room 0 and writes it first.
    for (INT Room = BufferSize - (INT)(BufferPos - BufferStart); Length > Room;
         Room = BufferSize - (INT)(BufferPos - BufferStart))
    {
        appMemcpy(BufferPos, P, Room);
        BufferPos += Room;
        P += Room;
        Length -= Room;
        if (!WriteBuffer())
            return;
    }
    appMemcpy(BufferPos, P, Length);
    BufferPos += Length;
}
