// The draw's two gameplay duties that need the frame's camera: the
// flash-bang (its place on the screen, the screen flash and the deafness of
// every sound slot but two until the stunned pawn recovers) and the floor
// tag under the viewer (with 50 units of vertical hysteresis, so that
// stairs between two floors switch it only after a real climb or descent).
#include "engine/XnGameDraw.h"

#include "console/KeptState.h"
#include "engine/XnGame.h"
#include "engine/XnViewport.h"
#include "mesh/XnTerrainInfo.h"
#include "physics/XnModel.h"
#include "physics/XnPawn.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "sound/XnAudioSubsystem.h"
#include "world/XnActCol.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The pawn whose flash-bang deafened the sound; the view pawn of the last
// floor trace and the height at which its tag last changed (a level change
// keeps the height; the pawns go with their level).
APawn* pSoundPawn = nullptr;
APawn* pLastPawn = nullptr;
XN_KEPT FLOAT fLastPawnPosZ = 0.0f;

// The sound slots a flash-bang leaves audible, and the last slot.
constexpr INT FlashKeptSlotA = 4, FlashKeptSlotB = 9, FlashLastSlot = 11;
// The flash's sounds play in this slot.
constexpr INT FlashSoundSlot = 4;
// The screen flash's length (seconds) and strength at its start.
constexpr FLOAT FlashStartLevel = 10.0f;
// What the deafened slots climb towards over the stun, and the recovery.
constexpr INT DeafenedVolume = 15;
constexpr FLOAT FlashRecoverySeconds = 5.0f;
// The floor trace: its flags, its reach below a pawn and below a free
// camera, the climb that switches the tag, a new view pawn's reference.
constexpr DWORD FloorTraceFlags = 0x81094;
constexpr FLOAT PawnFloorReach = 128.0f, CameraFloorReach = 16384.0f;
constexpr FLOAT FloorHysteresis = 50.0f;
constexpr FLOAT NewPawnHeight = 65536.0f;

bool IsKeptSlot(INT Slot)
{
    return Slot == FlashKeptSlotA || Slot == FlashKeptSlotB;
}

// Whether the pawn is still one of the level's actors (a pawn destroyed, or
// left behind by a level change, is not).
bool IsInLevel(ULevel* Level, APawn* Pawn)
{
    if (!Level)
        return false;
    for (INT i = 0; i < Level->Actors.Num(); i++)
        if (Level->Actors(i) == Pawn)
            return true;
    return false;
}

enum EFloorMove
{
    FLOOR_Level,
    FLOOR_Up,
    FLOOR_Down,
};

// The candidate tags of what the floor trace hit; false when it gives none.
bool FloorTagsOf(const FCheckResult& Hit, ULevel* Level, const ALevelInfo* Info, INT& Lower, INT& Upper)
{
    if (!Hit.Actor)
        return false;
    if (Hit.Actor == Level->GetLevelInfo())
    {
        const UModel* Model = Level->Model;
        if (!Model || Hit.Item == INDEX_NONE || Hit.Item < 0 || Hit.Item >= Model->Nodes.Num())
            return false;
        const INT Surf = Model->Nodes(Hit.Item).iSurf;
        if (Surf < 0 || Surf >= Model->Surfs.Num())
            return false;
        Lower = Model->Surfs(Surf).FloorIndexDown;
        Upper = Model->Surfs(Surf).FloorIndexUp;
        return true;
    }
    if (Hit.Actor->IsA(ATerrainInfo::StaticClass()))
    {
        if (Hit.Item == INDEX_NONE || !Info || Hit.Item < Info->FloorTagLow || Hit.Item > Info->FloorTagHigh)
            return false;
        Lower = Upper = Hit.Item;
        return true;
    }
    Lower = Hit.Actor->LowerFloorTag;
    Upper = Hit.Actor->UpperFloorTag;
    return true;
}
} // namespace

void ResetDrawFlashState()
{
    pSoundPawn = nullptr;
    pLastPawn = nullptr;
    fLastPawnPosZ = 0.0f;
}

APawn* StartDrawFlashBang(UGameEngine* Engine, UViewport* Viewport, FCameraSceneNode& SceneNode)
{
    APlayerController* Controller = Viewport->Actor;
    APawn* Pawn = Controller ? Controller->Pawn : nullptr;
    if (!Pawn || !Pawn->bFlashPending || Viewport->AudioWarmUp < 3)
        return nullptr;
    Pawn->bFlashPending = 0;
    const FPlane Screen = SceneNode.Project(Pawn->FlashLocation);
    {
        FCanvasUtil CanvasUtil(Viewport, nullptr, 1, 0);
        const FVector Pixel = CanvasUtil.ClipToPixel.TransformFVector(FVector(Screen.X, Screen.Y, Screen.Z));
        Pawn->FlashScreenX = Pixel.X;
        Pawn->FlashScreenY = Pixel.Y;
    }
    Pawn->FlashDistance = (Viewport->CameraLocation - Pawn->FlashLocation).Size() * 0.001f;
    Pawn->FlashLevel = FlashStartLevel;

    UAudioSubsystem* Audio = Engine->Audio;
    if (Audio && !bStartFlash && Pawn->FlashSound)
    {
        bStartFlash = 1;
        Controller->CheckHearSound(Pawn, FlashSoundSlot, Pawn->FlashSound, FVector(0, 0, 0), 0.0f, 0);
        for (INT Slot = 1; Slot <= FlashLastSlot; Slot++)
            Audio->SND_FadeSound(0.0f, IsKeptSlot(Slot) ? 100 : 0, Slot);
        Audio->TickUpdate(0.0001f, Engine->GLevel ? Engine->GLevel->GetLevelInfo() : nullptr);
        for (INT Slot = 1; Slot <= FlashLastSlot; Slot++)
            if (!IsKeptSlot(Slot))
                Audio->SND_FadeSound(Pawn->GrenadeEffectTime, DeafenedVolume, Slot);
        pSoundPawn = Pawn;
    }
    return Pawn;
}

void EndDrawFlashBang(UGameEngine* Engine, APlayerController* Controller)
{
    ULevel* Level = Engine->GLevel;
    if (!bStartFlash || (Level && Level->IsPaused()))
        return;
    // A deafness whose pawn is gone has nobody left to recover: it ends now.
    const bool bGone = !pSoundPawn || !IsInLevel(Level, pSoundPawn);
    if (!bGone && pSoundPawn->GrenadeEffectType == 3 && pSoundPawn->GrenadeEffectTime > 0.0f)
        return;
    bStartFlash = 0;
    if (UAudioSubsystem* Audio = Engine->Audio)
    {
        if (!bGone && Controller)
            Controller->CheckHearSound(pSoundPawn, FlashSoundSlot, pSoundPawn->FlashRecoverSound, FVector(0, 0, 0),
                                       0.0f, 0);
        for (INT Slot = 1; Slot <= FlashLastSlot; Slot++)
            if (!IsKeptSlot(Slot))
                Audio->SND_FadeSound(FlashRecoverySeconds, 100, Slot);
    }
    pSoundPawn = nullptr;
}

void UpdateDrawFloorTag(UViewport* Viewport, FCameraSceneNode&)
{
    APlayerController* Controller = Viewport->Actor;
    ULevel* Level = Controller ? Controller->XLevel : nullptr;
    if (!Level)
        return;
    APawn* Pawn = Cast<APawn>(Controller->ViewTarget);
    FVector Start, End;
    if (Pawn)
    {
        // A pawn in root motion keeps its tag.
        if (Pawn->Physics == PHYS_RootMotion)
            return;
        Start = Pawn->Location;
        End = Start - FVector(0, 0, PawnFloorReach);
    }
    else
    {
        Start = Viewport->CameraLocation;
        End = Start - FVector(0, 0, CameraFloorReach);
    }
    FCheckResult Hit;
    if (!Level->SingleLineCheck(Hit, Pawn, End, Start, FloorTraceFlags, FVector(0, 0, 0)))
    {
        if (pLastPawn != Pawn)
        {
            pLastPawn = Pawn;
            fLastPawnPosZ = NewPawnHeight;
        }
        const FLOAT Climb = fLastPawnPosZ - Start.Z;
        const EFloorMove Move = Climb < -FloorHysteresis ? FLOOR_Up : Climb > FloorHysteresis ? FLOOR_Down : FLOOR_Level;
        if (Move != FLOOR_Level)
            fLastPawnPosZ = Start.Z;
        INT Lower = -1, Upper = -1;
        if (FloorTagsOf(Hit, Level, Controller->Level, Lower, Upper))
        {
            const INT Tag = Lower == Upper ? Lower : Move == FLOOR_Up ? Upper : Move == FLOOR_Down ? Lower : -1;
            if (Tag != -1)
                Viewport->FloorTag = Tag;
        }
    }
    if (Pawn)
        Pawn->FloorTag = Viewport->FloorTag;
}
