#include "engine/XnInteraction.h"

#include "engine/XnClient.h"
#include "engine/XnInteractionMaster.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "script/XnNative.h"
#include "world/XnController.h"

IMPLEMENT_CLASS(UInteractions)
IMPLEMENT_CLASS(UInteraction)
IMPLEMENT_CLASS(UConsole)
IMPLEMENT_CLASS(UInteractionMaster)

/*-----------------------------------------------------------------------------
	Routing.
-----------------------------------------------------------------------------*/

namespace
{
// The client's viewports; none without a client.
const TArray<UViewport*>* ViewportsOf(const UInteractionMaster* Master)
{
    return Master->Client ? &Master->Client->Viewports : nullptr;
}

UViewport* FirstViewport(const UInteractionMaster* Master)
{
    const TArray<UViewport*>* Viewports = ViewportsOf(Master);
    return Viewports && Viewports->Num() ? (*Viewports)(0) : nullptr;
}

// The snapshots' storage, kept from one offer to the next (an offer made
// while one runs takes the next), so that the offers of every frame take no
// memory.
TArray<UInteraction*> GSnapshots[4];
INT GOffersRunning;

void SwapArrays(TArray<UInteraction*>& A, TArray<UInteraction*>& B)
{
    std::swap(A.Elements, B.Elements);
    std::swap(A.Count, B.Count);
    std::swap(A.Capacity, B.Capacity);
}

// Offers a snapshot of List to the event: the script may change the list
// meanwhile without disturbing what is being offered. Parms holds the
// snapshot for the event only.
template <class TParms>
void Offer(UInteractionMaster* Master, const char* EventName, const TArray<UInteraction*>& List, TParms& Parms)
{
    if (GOffersRunning == ARRAY_COUNT(GSnapshots))
    {
        Parms.Interactions = List;
        Master->ProcessEvent(Master->FindFunctionChecked(FName(EventName)), &Parms);
        Parms.Interactions.Empty();
        return;
    }
    struct FLent
    {
        TArray<UInteraction*>& Snapshot;
        TArray<UInteraction*>& Parm;
        ~FLent()
        {
            SwapArrays(Snapshot, Parm);
            Parm.Empty();
            GOffersRunning--;
        }
    } Lent{GSnapshots[GOffersRunning++], Parms.Interactions};
    Lent.Snapshot.Reset();
    for (INT i = 0; i < List.Num(); i++)
        Lent.Snapshot.AddItem(List(i));
    SwapArrays(Lent.Snapshot, Lent.Parm);
    Master->ProcessEvent(Master->FindFunctionChecked(FName(EventName)), &Parms);
}

// Offers the locals of each viewport and then the globals (either may be
// left out).
void OfferDrawing(UInteractionMaster* Master, const char* EventName, UCanvas* Canvas, UBOOL bLocals, UBOOL bGlobals)
{
    FRenderParms Parms;
    Parms.Canvas = Canvas;
    if (bLocals)
        if (const TArray<UViewport*>* Viewports = ViewportsOf(Master))
            for (INT i = 0; i < Viewports->Num(); i++)
            {
                Parms.Canvas = Canvas;
                Offer(Master, EventName, (*Viewports)(i)->LocalInteractions, Parms);
            }
    if (bGlobals)
    {
        Parms.Canvas = Canvas;
        Offer(Master, EventName, Master->GlobalInteractions, Parms);
    }
}
} // namespace

UBOOL UInteractionMaster::MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta)
{
    FKeyEventParms Parms;
    Parms.Key = Key;
    Parms.Action = Action;
    Parms.Delta = Delta;
    Parms.ReturnValue = 0;
    Offer(this, "Process_KeyEvent", GlobalInteractions, Parms);
    if (Parms.ReturnValue)
        return 1;
    // The locals of the viewport the event came from, with the key and
    // action the globals left.
    if (const TArray<UViewport*>* Viewports = ViewportsOf(this))
        for (INT i = 0; i < Viewports->Num(); i++)
            if ((*Viewports)(i) == Viewport)
            {
                Parms.Delta = Delta;
                Parms.ReturnValue = 0;
                Offer(this, "Process_KeyEvent", Viewport->LocalInteractions, Parms);
                return Parms.ReturnValue != 0;
            }
    return 0;
}

UBOOL UInteractionMaster::MasterProcessKeyType(EInputKey Key)
{
    FKeyTypeParms Parms;
    Parms.Key = Key;
    Parms.ReturnValue = 0;
    Offer(this, "Process_KeyType", GlobalInteractions, Parms);
    if (Parms.ReturnValue)
        return 1;
    if (const TArray<UViewport*>* Viewports = ViewportsOf(this))
        for (INT i = 0; i < Viewports->Num(); i++)
        {
            Parms.ReturnValue = 0;
            Offer(this, "Process_KeyType", (*Viewports)(i)->LocalInteractions, Parms);
            if (Parms.ReturnValue)
                return 1;
        }
    return 0;
}

void UInteractionMaster::MasterProcessMessage(const FString& Msg, FLOAT MsgLife)
{
    FMessageParms Parms;
    auto OfferMessage = [&](const TArray<UInteraction*>& List) {
        Parms.Msg = Msg;
        Parms.MsgLife = MsgLife;
        Offer(this, "Process_Message", List, Parms);
    };
    OfferMessage(GlobalInteractions);
    if (const TArray<UViewport*>* Viewports = ViewportsOf(this))
        for (INT i = 0; i < Viewports->Num(); i++)
            OfferMessage((*Viewports)(i)->LocalInteractions);
}

void UInteractionMaster::MasterProcessTick(FLOAT DeltaTime)
{
    FTickParms Parms;
    Parms.DeltaTime = DeltaTime;
    Offer(this, "Process_Tick", GlobalInteractions, Parms);
    if (const TArray<UViewport*>* Viewports = ViewportsOf(this))
        for (INT i = 0; i < Viewports->Num(); i++)
        {
            Parms.DeltaTime = DeltaTime;
            Offer(this, "Process_Tick", (*Viewports)(i)->LocalInteractions, Parms);
        }
}

void UInteractionMaster::MasterProcessPreRender(UCanvas* Canvas)
{
    OfferDrawing(this, "Process_PreRender", Canvas, 1, 1);
}

void UInteractionMaster::MasterProcessPostRender(UCanvas* Canvas)
{
    OfferDrawing(this, "Process_PostRender", Canvas, 1, 1);
}

void UInteractionMaster::MasterProcessLocalPostRender(UCanvas* Canvas)
{
    OfferDrawing(this, "Process_PostRender", Canvas, 1, 0);
}

void UInteractionMaster::MasterProcessGlobalPostRender(UCanvas* Canvas)
{
    OfferDrawing(this, "Process_PostRender", Canvas, 0, 1);
}

/*-----------------------------------------------------------------------------
	Console commands.
-----------------------------------------------------------------------------*/

UBOOL UInteractionMaster::Exec(const char* Cmd, FOutputDevice& Ar)
{
    UViewport* Viewport = FirstViewport(this);
    return Viewport ? Viewport->Exec(Cmd, Ar) : 0;
}

UBOOL UInteraction::ConsoleCommand(FString Cmd)
{
    if (!Master)
    {
        GWarn->Logf("Attempt to execute a console command through an Interaction that is without a master");
        return 0;
    }
    UViewport* Output = ViewportOwner ? ViewportOwner : FirstViewport(Master);
    // Without any viewport there is no device to answer on, nor one to run
    // the command.
    if (!Output)
        return 0;
    return Master->Exec(*Cmd, *Output);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void UInteraction::execInitialize(FFrame& Stack, void*)
{
    P_FINISH;
    InitExecution();
    ProcessEvent(FindFunctionChecked(FName("Initialized")), nullptr);
}

void UInteraction::execConsoleCommand(FFrame& Stack, void* Result)
{
    P_GET_STR(Cmd);
    P_FINISH;
    *(DWORD*)Result = ConsoleCommand(Cmd);
}

namespace
{
// The camera of a screen conversion: the viewport, its player controller
// and the view the controller's script computes.
struct FInteractionView
{
    UViewport* Viewport = nullptr;
    APlayerController* Controller = nullptr;
    FVector CameraLocation{0, 0, 0};
    FRotator CameraRotation{0, 0, 0};
};

// Reads the conversion's arguments: a location, then the optional camera
// location and rotation, which default to the controller's.
FInteractionView ReadViewArguments(UInteraction* Interaction, FFrame& Stack, FVector& Location)
{
    FInteractionView View;
    View.Viewport = Interaction->ViewportOwner;
    if (!View.Viewport && Interaction->Master)
        View.Viewport = FirstViewport(Interaction->Master);
    View.Controller = View.Viewport ? View.Viewport->Actor : nullptr;
    if (View.Controller)
    {
        View.CameraLocation = View.Controller->Location;
        View.CameraRotation = View.Controller->Rotation;
    }
    Location = FVector(0, 0, 0);
    Stack.Step(Stack.Object, &Location);
    Stack.Step(Stack.Object, &View.CameraLocation);
    Stack.Step(Stack.Object, &View.CameraRotation);
    P_FINISH;
    return View;
}

// The controller's script view, then the camera node of it.
FCameraSceneNode MakeCamera(FInteractionView& View)
{
    struct
    {
        AActor* ViewActor;
        FVector CameraLocation;
        FRotator CameraRotation;
    } Parms{nullptr, View.CameraLocation, View.CameraRotation};
    View.Controller->ProcessEvent(View.Controller->FindFunctionChecked(FName("PlayerCalcView")), &Parms);
    View.CameraLocation = Parms.CameraLocation;
    View.CameraRotation = Parms.CameraRotation;
    return FCameraSceneNode(View.Viewport, Parms.ViewActor, View.CameraLocation, View.CameraRotation,
                            View.Controller->FieldOfView);
}
} // namespace

void UInteraction::execWorldToScreen(FFrame& Stack, void* Result)
{
    FVector WorldLocation;
    FInteractionView View = ReadViewArguments(this, Stack, WorldLocation);
    FVector& Out = *(FVector*)Result;
    if (!View.Controller)
    {
        Out = FVector(0, 0, 0);
        return;
    }
    const FCameraSceneNode Camera = MakeCamera(View);
    const FCanvasUtil CanvasUtil(View.Viewport, View.Viewport->RI);
    const FPlane Projected = Camera.Project(WorldLocation);
    const FPlane Canvas = CanvasUtil.ClipToPixel.TransformFPlane(FPlane(Projected.X, Projected.Y, Projected.Z, 1.0f));
    // The depth answered is the distance along the view (the camera depth).
    Out = FVector(Canvas.X, Canvas.Y, Projected.W);
}

void UInteraction::execScreenToWorld(FFrame& Stack, void* Result)
{
    FVector ScreenLocation;
    FInteractionView View = ReadViewArguments(this, Stack, ScreenLocation);
    FVector& Out = *(FVector*)Result;
    if (!View.Controller)
    {
        Out = FVector(0, 0, 0);
        return;
    }
    const FCameraSceneNode Camera = MakeCamera(View);
    const FCanvasUtil CanvasUtil(View.Viewport, View.Viewport->RI);
    const FPlane Screen = CanvasUtil.PixelToClip.TransformFPlane(
        FPlane(ScreenLocation.X, ScreenLocation.Y, ScreenLocation.Z, 1.0f));
    // The depth given is a distance along the view, as WorldToScreen answers
    // it: the point at that camera depth, so the two conversions invert each
    // other.
    const FPlane Depth = Camera.CameraToScreen.TransformFPlane(FPlane(0, 0, ScreenLocation.Z, 1.0f));
    Out = Camera.Deproject(FPlane(Screen.X, Screen.Y, Depth.Z / Depth.W, Depth.W)) - View.CameraLocation;
}

void UInteractionMaster::execSetFocusTo(FFrame& Stack, void*)
{
    P_GET_OBJECT(UInteraction, Inter);
    P_GET_OBJECT(UViewport, Viewport);
    P_FINISH;
    // None is in no list (an emptied entry would match it).
    if (!Inter)
        return;

    TArray<UInteraction*>& List = Viewport ? Viewport->LocalInteractions : (TArray<UInteraction*>&)GlobalInteractions;
    INT Index = 0;
    while (Index < List.Num() && List(Index) != Inter)
        Index++;
    if (Index >= List.Num() || Index == 0)
        return;
    // The places before it that do not keep their interaction, front first.
    INT Frontmost = INDEX_NONE;
    for (INT i = 0; i < Index; i++)
        if (!List(i) || !List(i)->bKeepsPlace)
        {
            Frontmost = i;
            break;
        }
    if (Frontmost == INDEX_NONE)
        return;
    // From the target's old place towards the front, each movable entry
    // takes the next movable place behind it.
    INT Free = Index;
    for (INT i = Index - 1; i >= Frontmost; i--)
        if (!List(i) || !List(i)->bKeepsPlace)
        {
            List(Free) = List(i);
            Free = i;
        }
    List(Frontmost) = Inter;
    Inter->bFocusEnabled = 1;
    Inter->bFocusShown = 1;
}

void UInteractionMaster::execTravel(FFrame& Stack, void*)
{
    P_GET_STR(URL);
    P_FINISH;
    if (UViewport* Viewport = FirstViewport(this))
    {
        Viewport->PendingTravelURL = URL;
        Viewport->PendingTravelType = 0;
        Viewport->bPendingTravelItems = 0;
    }
}
