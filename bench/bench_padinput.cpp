// The pad input manager's poll with four pads behind a multitap, each with a
// viewport, and a keyboard typing every frame, for 100,000 frames of the
// virtual clock, against a bare loop making the same stand-in calls (the
// pads' state, motors, mode and read; the keyboard server's device table and
// events) and decoding the same bytes. Both count the typed key's events.
// Counters give the time per poll and the heap allocations per poll: the SIF
// stand-in's copies of each call's buffers (the IOP's side), the same in
// both, so the manager's own are the difference (none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/support/BenchMain.h"
#include "bench/support/CountingMalloc.h"
#include "console/Sif.h"
#include "console/host/ClockControl.h"
#include "console/host/PadHost.h"
#include "core/FConfigCacheIni.h"
#include "core/XnCore.h"
#include "engine/XnGame.h"
#include "engine/XnInput.h"
#include "engine/XnInteraction.h"
#include "materials/XnCanvas.h"
#include "platform/FFileManagerHost.h"
#include "program/XnPSX2Client.h"
#include "program/XnPSX2Input.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT Frames = 100000;
constexpr INT TypedKey = 0x41;

// An engine that counts the typed key's events and does nothing else.
class UCountingEngine : public UGameEngine
{
    DECLARE_CLASS(UCountingEngine, UGameEngine, 0, PadBench)

public:
    long Typed = 0;
    UCountingEngine() {}
    INT InputEvent(UViewport*, INT Key, INT, FLOAT) override
    {
        Typed += Key == TypedKey;
        return 0;
    }
    INT Key(UViewport*, INT) override { return 0; }
    void Draw(UViewport*, UBOOL, BYTE*, INT*) override {}
};
IMPLEMENT_CLASS(UCountingEngine)

struct FScene
{
    UCountingEngine* Engine;
    UPSX2Client* Client;
};

void Type(INT Frame)
{
    UsbKeyboardEvent(0, Frame & 1 ? USBKEY_Release : USBKEY_Press, TypedKey);
}

void PlugDevices()
{
    ClockStart(CLOCK_Virtual);
    PadHostReset();
    PadHostSetMultitap(true);
    for (INT Slot = 0; Slot < 4; Slot++)
        PadHostPlug(0, Slot);
    UsbKeyboardPlug(0, 0x1234);
    UsbKeyboardStart();
}

FScene& Scene()
{
    static FScene* S = nullptr;
    if (S)
        return *S;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    static std::filesystem::path Root = std::filesystem::temp_directory_path() / "xnpadbench";
    std::filesystem::create_directories(Root);
    static FFileManagerHost Files(Root.c_str());
    GFileManager = &Files;
    static FConfigCacheIni Config;
    Config.Init("PadBench.ini", "PadBenchUser.ini", 0);
    Config.Detach("System");
    Config.Detach("User");
    GConfig = &Config;
    UCanvas::StaticClass();
    UInput::StaticClass();
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
    UEnum* Keys = new (UInteractions::StaticClass(), FName("EInputKey"), OF_Public) UEnum(nullptr);
    for (INT i = 0; i < IK_MAX; i++)
        Keys->Names.AddItem(FName(*FString::Printf("IK_Key%02X", i)));

    PlugDevices();
    S = new FScene;
    S->Engine = ConstructObject<UCountingEngine>(UCountingEngine::StaticClass());
    S->Client = ConstructObject<UPSX2Client>(UPSX2Client::StaticClass());
    S->Client->Init(S->Engine);
    S->Engine->Client = S->Client;
    for (INT i = 0; i < 4; i++)
        S->Client->NewViewport(NAME_None, VIEWPORT_Full)->ControllerIndex = i;
    GIsRunning = 1;
    // Found, the multitap seen, every pad reopened behind it and aligned.
    for (INT i = 0; i < 8; i++)
    {
        ClockVblanks(1);
        S->Client->InputManager->Tick();
    }
    return *S;
}

void BM_InputManagerTick(benchmark::State& State)
{
    FScene& S = Scene();
    FCountingMalloc Counter(GMalloc);
    long Polls = 0;
    S.Engine->Typed = 0;
    for (auto _ : State)
    {
        GMalloc = &Counter;
        for (INT Frame = 0; Frame < Frames; Frame++)
        {
            Type(Frame);
            ClockVblanks(1);
            S.Client->InputManager->Tick();
        }
        GMalloc = Counter.Inner;
        Polls += Frames;
    }
    if (S.Engine->Typed != Polls)
        State.SkipWithError("a typed key went astray");
    State.counters["NsPerPoll"] =
        benchmark::Counter((double)Polls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerPoll"] = (double)Counter.Calls / (double)(Polls ? Polls : 1);
}

// The same library and server calls with nothing around them.
void BM_BareStandInCalls(benchmark::State& State)
{
    Scene();
    alignas(16) static BYTE Rpc[USBKEY_BUFFER_SIZE];
    alignas(16) static BYTE Read[4][32];
    // The pads the manager opened and aligned behind the multitap.
    static SifRpcClient Client;
    sceSifBindRpc(&Client, USB_KEYBOARD_SERVER, 0);
    FCountingMalloc Counter(GMalloc);
    long Polls = 0, Typed = 0;
    DWORD Buttons = 0;
    for (auto _ : State)
    {
        GMalloc = &Counter;
        for (INT Frame = 0; Frame < Frames; Frame++)
        {
            Type(Frame);
            ClockVblanks(1);
            for (INT Slot = 0; Slot < 4; Slot++)
            {
                static const BYTE Direct[6] = {};
                scePadInfoMode(0, 0, InfoModeCurExID, 0);
                scePadInfoMode(0, 0, InfoModeCurID, 0);
                if (scePadGetState(0, Slot) != scePadStateStable)
                    continue;
                scePadSetActDirect(0, Slot, Direct);
                scePadInfoMode(0, Slot, InfoModeCurID, 0);
                if (scePadRead(0, Slot, Read[Slot]) > 0)
                    Buttons |= ~((DWORD)Read[Slot][2] << 8 | Read[Slot][3]) & 0xFFFF;
            }
            sceSifCallRpc(&Client, USBKEY_FuncDevices, 0, Rpc, sizeof(Rpc), Rpc, sizeof(Rpc), nullptr, nullptr);
            const DWORD Id = Rpc[4] | Rpc[5] << 8 | Rpc[6] << 16 | (DWORD)Rpc[7] << 24;
            Rpc[0] = (BYTE)Id, Rpc[1] = (BYTE)(Id >> 8), Rpc[2] = (BYTE)(Id >> 16), Rpc[3] = (BYTE)(Id >> 24);
            sceSifCallRpc(&Client, USBKEY_FuncEvents, 0, Rpc, sizeof(Rpc), Rpc, sizeof(Rpc), nullptr, nullptr);
            for (INT n = 0; n < USBKEY_BUFFER_SIZE / USBKEY_RECORD && Rpc[USBKEY_RECORD * n]; n++)
                Typed += Rpc[USBKEY_RECORD * n + 4] == TypedKey;
        }
        GMalloc = Counter.Inner;
        Polls += Frames;
    }
    benchmark::DoNotOptimize(Buttons);
    if (Typed != Polls)
        State.SkipWithError("a typed key went astray");
    State.counters["NsPerPoll"] =
        benchmark::Counter((double)Polls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["HeapAllocsPerPoll"] = (double)Counter.Calls / (double)(Polls ? Polls : 1);
}

BENCHMARK(BM_InputManagerTick)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareStandInCalls)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"The pad input manager's poll (4 pads, a keyboard typing) vs the bare stand-in calls",
                           "BM_InputManagerTick", "BM_BareStandInCalls", 2.0}});
}
