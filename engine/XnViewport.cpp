/*
 * Sets up a player's viewport inside its client and runs it from frame to frame. Construction
 * registers the viewport with the client and builds the canvas, the input object and the vision
 * proxies; Destroy takes back the proxies and the registration. Console commands pass down a chain
 * of handlers until one accepts them. Lock prepares the per-frame state and obtains the render
 * interface that Unlock hands back, and Present reuses the time Lock recorded, so Lock has to come
 * first in a frame.
 */
#include "engine/XnViewport.h"

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnMem.h"
#include "core/XnPackage.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnCanvas.h"
#include "physics/XnModel.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnLevel.h"
#include "physics/XnPawn.h"

IMPLEMENT_CLASS(UViewport)

INT (*GPSX2ViewportType)(UViewport* Viewport) = nullptr;

namespace
{
enum
{
    // The viewing actor's overdraw render mode, and the render flag of its
    // modes 2 and 4.
    REN_Overdraw = 8,
    RENDER_FLAG_Lit = 0x10000,
    // What the engine's mouse entry is told when a drag starts and ends.
    DRAG_Start = 8,
    DRAG_End = 16,
};
} // namespace

UViewport::UViewport()
{
    // The class defaults belong to no client.
    if (!GetClass())
        return;
    UClient* Client = GetOuterUClient();
    Client->Viewports.AddItem(this);

    // The configuration names the class; it is loaded against plain UObject, so the CastChecked
    // below is what insists on a canvas.
    UClass* CanvasClass = StaticLoadClass(UObject::StaticClass(), nullptr, "ini:Engine.Engine.Canvas", nullptr, 1,
                                          nullptr);
    Canvas = CastChecked<UCanvas>(StaticConstructObject(CanvasClass, GetTransientPackage()));
    Canvas->Init(this);
    UClass* InputClass = StaticLoadClass(UInput::StaticClass(), nullptr, "ini:Engine.Engine.Input", nullptr, 1,
                                         nullptr);
    Input = ConstructObject<UInput>(InputClass);

    ScaleX = 1.f;
    ScaleY = 1.f;
    ColorBytes = 4;
    LetterboxRatio = 1.66f;
    InteractionMaster = Client->InteractionMaster;
    if (InteractionMaster)
        Console = Cast<UConsole>(InteractionMaster->Console);
    if (!NightVisionProxy)
        NightVisionProxy = new FNightVisionRIProxy;
    if (!HeatVisionProxy)
        HeatVisionProxy = new FHeatVisionRIProxy;
    bHeatProxyStale = 1;
}

// The window closes first, while the proxies and the client's list entry still exist. The proxies
// are plain allocations rather than objects, hence the explicit deletes; nulling them makes a
// repeated delete harmless.
void UViewport::Destroy()
{
    CloseWindow();
    delete NightVisionProxy;
    delete HeatVisionProxy;
    NightVisionProxy = nullptr;
    HeatVisionProxy = nullptr;
    if (UClient* Client = GetOuterUClient())
        Client->Viewports.RemoveItem(this);
    Super::Destroy();
}

void UViewport::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    SerializeRecordRef(Ar, Console);
    Ar << MiscRes;
    SerializeRecordRef(Ar, Canvas);
    SerializeRecordRef(Ar, RenderDevice);
    SerializeRecordRef(Ar, Input);
    for (UInteraction*& Interaction : LocalInteractions)
        SerializeRecordRef(Ar, Interaction);
}

// Modes outside both lists depend on the level: mode 5, for example, gives 1 when the level's
// model has zero nodes, and 0 when there is no level or model.
UBOOL UViewport::IsWire()
{
    if (!Actor)
        return 0;
    switch (Actor->RenderMode)
    {
    case 1: case 13: case 14: case 15:
        return 1;
    case 16: case 18: case 20: case 21: case 26: case 31:
        return 0;
    default:
        // A level model without nodes has nothing solid to show.
        return Actor->XLevel && Actor->XLevel->Model && !Actor->XLevel->Model->Nodes.Num();
    }
}

// The first handler to accept ends the search. Matching advances Str past the command word, while
// Cmd stays whole for the handlers further down.
UBOOL UViewport::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (Input && Input->Exec(Cmd, Ar))
        return 1;
    if (RenderDevice && RenderDevice->Exec(Cmd, Ar))
        return 1;
    if (ParseCommand(&Str, "SHOT"))
    {
        bShotPending = 1;
        // Widening before the multiplication keeps the product from overflowing. The limit is
        // 536870911 pixels, which at 4 bytes each is 2147483644 bytes, still within a signed INT.
        if (RenderDevice && SizeX > 0 && SizeY > 0 && (QWORD)SizeX * (QWORD)SizeY <= 0x1FFFFFFF)
        {
            // The scratch stack holds the frame for the time of the write.
            FMemStackMark Mark(GMem);
            FColor* Pixels = New<FColor>(GMem, SizeX * SizeY);
            RenderDevice->ReadPixels(this, Pixels);
            appCreateBitmap("Shot", SizeX, SizeY, (DWORD*)Pixels, GFileManager);
            Mark.Pop();
        }
        return 1;
    }
    if (ParseCommand(&Str, "NV"))
    {
        // Marks the actor ahead of the camera (I=) for the development views.
        ULevel* Level = Actor ? Actor->XLevel : nullptr;
        FCheckResult Hit(1.0f);
        const FVector End = CameraLocation + CameraRotation.Vector() * 5000.0f;
        INT Mark = 0;
        // A zero result from the trace means something was hit. The number is parsed last, so
        // without I= no actor changes; the cast keeps the low byte, so 300 is stored as 44.
        if (Level && !Level->SingleLineCheck(Hit, Actor, End, CameraLocation, TRACE_AllColliding) && Hit.Actor &&
            Parse(Str, "I=", Mark))
            Hit.Actor->MarkIndex = (BYTE)Mark;
        return 1;
    }
    if (Console && Actor && Actor->Pawn && Console->ScriptConsoleExec(Cmd, Ar, Actor->Pawn))
        return 1;
    return UPlayer::Exec(Cmd, Ar);
}

// A DeltaSeconds of exactly -1 skips the device poll, yet the input object still receives the
// call.
void UViewport::ReadInput(FLOAT DeltaSeconds)
{
    if (DeltaSeconds != -1.f)
        UpdateInput(0, DeltaSeconds);
    if (Input)
        Input->ReadInput(DeltaSeconds, *GLog);
}

void UViewport::Serialize(const char* Text, EName Event)
{
    if (InteractionMaster)
        InteractionMaster->MasterProcessMessage(Text, (FLOAT)Event);
}

UBOOL UViewport::Lock(BYTE* HitData, INT* HitSize)
{
    LockTime = appSeconds();
    HitTesting = HitData != nullptr;
    RenderFlags = Actor && (Actor->RenderMode == 2 || Actor->RenderMode == 4) ? RENDER_FLAG_Lit : 0;
    FrameCount++;
    // No window yet, no device: nothing to lock.
    RI = RenderDevice ? RenderDevice->Lock(this, HitData, HitSize) : nullptr;
    // Starting at 16 leaves four bits for child views (16, 32, 64, 128) before the byte runs out;
    // starting at 1 leaves eight.
    NextStencilBit = Actor && Actor->RenderMode == REN_Overdraw ? 16 : 1;
    return RI != nullptr;
}

void UViewport::Unlock()
{
    if (RenderDevice)
        RenderDevice->Unlock(RI);
}

void UViewport::Present()
{
    if (RenderDevice)
        RenderDevice->Present(this);
    // This is the time the frame was locked, not the time it was shown.
    LastPresentTime = LockTime;
}

UBOOL UViewport::SetDrag(UBOOL NewDrag)
{
    const UBOOL Old = bDragging;
    bDragging = NewDrag;
    UEngine* Engine = GetOuterUClient() ? GetOuterUClient()->Engine : nullptr;
    if (GIsRunning && Engine)
    {
        // Only changes are reported: 0 to 1 sends 8, 1 to 0 sends 16, and repeating the current
        // state sends nothing.
        if (!Old && NewDrag)
            Engine->MouseDelta(this, DRAG_Start, 0.f, 0.f);
        else if (Old && !NewDrag)
            Engine->MouseDelta(this, DRAG_End, 0.f, 0.f);
    }
    return Old;
}
