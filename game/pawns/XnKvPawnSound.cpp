// The pawn's sounds: weapon sounds through its sound actor, the audio state
// published as the sound engine's switches, sounds and voice lines played
// on the sound actor, footsteps (the floor's surface and prints) and the
// start and end of lip-synch.
#include <cstring>

#include "core/XnStandIns.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnEventNames.h"
#include "engine/XnViewport.h"
#include "game/XnKvReplicationInfo.h"
#include "game/objects/XnKvDecal.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnMaterial.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// Keeps the sound replication info in step with the pawn and plays or sends sounds with it as the
// source. SetAudioInfo works out the zone, surface and movement codes; PawnWeaponSound and
// PlayVoices call it before anything else goes out, so their sounds meet current switches. The
// surface code comes from FootStepMaterial, which FootStep traces anew at each step, so it is as
// old as the last footstep. The exec methods unpack the script's parameters and pass them to the
// C++ methods of the same name.
XN_GAME_NATIVE(AKvPawn, SendPlaySound)
XN_GAME_NATIVE(AKvPawn, PlayVoices)
XN_GAME_NATIVE(AKvPawn, SetAudioInfo)
XN_GAME_NATIVE(AKvPawn, FootStep)
XN_GAME_NATIVE(AKvPawn, StartLipSynch)
XN_GAME_NATIVE(AKvPawn, StopLipSynch)

namespace
{
// Gives null when the actor has no level, or the level no engine or audio, so callers must test
// the result.
UAudioSubsystem* PawnAudio(const AActor* Actor)
{
    return Actor->XLevel && Actor->XLevel->Engine ? Actor->XLevel->Engine->Audio : nullptr;
}

// The player controller of the client's first viewport; none without one.
APlayerController* FirstViewportPlayer(const AActor* Actor)
{
    UEngine* Engine = Actor->XLevel ? Actor->XLevel->Engine : nullptr;
    UClient* Client = Engine ? Engine->Client : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    return Viewport ? Viewport->Actor : nullptr;
}

// The parameters of the player controllers' ClientPlayVoices event.
struct FClientPlayVoicesParms
{
    // The event is handed this struct's bare address, so the order and types of the fields are the
    // contract with the script side.
    AKvSoundReplicationInfo* Source;
    USound* Line;
    BYTE Slot;
    BYTE Priority;
    UBOOL bWaitToFinish;
    FLOAT Delay;
};
} // namespace

/*-----------------------------------------------------------------------------
	The audio state.
-----------------------------------------------------------------------------*/

BYTE AKvPawn::MovementCode() const
{
    // The order of the tests is the priority. A pawn that stops on the stairs still reports a
    // stair code, because the stairs are tested before the zero velocity.
    if (bMoveWhileSpecialAnim)
        return 13;
    // The sign of the world Y velocity picks the code: 8 above zero, 9 for anything else, standing
    // still included.
    if (m_bIsClimbingStairs)
        return Velocity.Y > 0.0f ? 8 : 9;
    if (Velocity == FVector(0, 0, 0))
        return 0;
    return bIsWalking ? 1 : 2;
}

BYTE AKvPawn::FloorSurfaceType()
{
    // The unwrapped material is written back, so the next call starts at the base material. A
    // modifier with nothing inside ends the loop on null, which gives surface 0.
    while (UModifier* Modifier = Cast<UModifier>(FootStepMaterial))
        FootStepMaterial = Modifier->Material;
    return FootStepMaterial ? FootStepMaterial->SurfaceType : 0;
}

// Returns whether anything was written. A networked authority writes the packed form, and any
// machine but a dedicated server writes the separate switches; a listen server does both.
UBOOL AKvPawn::SetAudioInfo()
{
    AKvSoundReplicationInfo* Info = m_SoundRepInfo;
    if (!Info)
        return 0;
    const BYTE NetMode = Level ? Level->NetMode : 0;
    const UBOOL bAltZone = Region.Zone && Region.Zone->bAltSoundZone;
    UBOOL bWrote = 0;
    if (Role == ROLE_Authority && NetMode != 0 && Level)
    {
        // The packed form is written only if some player controller has a pawn; the loop stops at
        // the first one found.
        UBOOL bPlayerWithPawn = 0;
        for (AController* C = Level->ControllerList; C && !bPlayerWithPawn; C = C->nextController)
            bPlayerWithPawn = C->IsA(APlayerController::StaticClass()) && C->Pawn;
        if (bPlayerWithPawn)
        {
            // The zone goes in the high four bits and the movement in the low four, where its
            // largest code, 13, still fits. Walking in an alternate zone gives 3 * 16 + 1 = 49.
            Info->m_u8ReplicatedSwitches = (BYTE)((bAltZone ? 3 : 2) * 16 + MovementCode());
            Info->m_eSurfaceSwitch = FloorSurfaceType();
            bNetDirty = 1;
            bWrote = 1;
        }
    }
    // A dedicated server has no listener of its own, so it stops before the local switches.
    if (NetMode == 1)
        return bWrote;
    APlayerController* Player = FirstViewportPlayer(this);
    const UBOOL bLocal = Player && Player->Pawn == this;
    // The listener's own pawn gets 0 or 1, another's 2 or 3: someone else's pawn in an alternate
    // zone gives 2 + 1 = 3.
    Info->m_eZoneSwitch = (BYTE)((bLocal ? 0 : 2) + (bAltZone ? 1 : 0));
    Info->m_eSurfaceSwitch = FloorSurfaceType();
    Info->m_eMovementSwitch = MovementCode();
    return 1;
}

/*-----------------------------------------------------------------------------
	Weapon sounds, sounds and voices.
-----------------------------------------------------------------------------*/

void AKvPawn::PawnWeaponSound(BYTE Sound)
{
    AKvSoundReplicationInfo* Info = m_SoundRepInfo;
    if (!Info)
        return;
    SetAudioInfo();
    if (!Info->m_WeaponSoundSet)
        return;
    const BYTE NetMode = Level ? Level->NetMode : 0;
    if (Info->Role == ROLE_Authority && NetMode != 0)
    {
        // The three-bit counter changes the byte even when the same sound is fired twice running.
        // Bit 4 tells that the sound before was 6, and the sound itself must stay below 16 or it
        // would run into that bit. From 227 the counter goes 7, 8, 0; sound 2 after a 6 then gives
        // 0 + 16 + 2 = 18.
        const INT Counter = ((Info->m_u8ReplicatedSound >> 5) + 1) & 7;
        Info->m_u8ReplicatedSound = (BYTE)(Counter * 32 + (Info->m_eLastWeaponSound == 6 ? 16 : 0) + Sound);
        Info->bNetDirty = 1;
    }
    if (NetMode == 0 || NetMode == 2)
        Info->PlayWeaponSound(Sound, Info->m_iSoundVariant);
    // Stored last, because the byte packed above needs the previous sound.
    Info->m_eLastWeaponSound = Sound;
}

void AKvPawn::SendPlaySound(USound* Sound, BYTE Slot, UBOOL bSkipLocallyControlled)
{
    UAudioSubsystem* Audio = PawnAudio(this);
    if (!Audio || (Level && Level->NetMode == 1))
        return;
    // With the flag set, the machine that controls this pawn stays silent and the others play the
    // sound.
    if (bSkipLocallyControlled && IsLocallyControlled())
        return;
    Audio->PlaySound(m_SoundRepInfo, Sound, Slot, 0);
}

void AKvPawn::PlayVoices(USound* Line, BYTE Slot, BYTE Priority, BYTE Audience, UBOOL bWaitToFinish, FLOAT Delay)
{
    SetAudioInfo();
    if (!Level)
        return;
    // A speaker that is neither human-controlled nor a team member is heard by every
    // AKvPlayerController; Audience is only looked at for the others, and not in standalone play.
    const UBOOL bAnyListener = !IsHumanControlled() && PawnType != PAWN_TeamMember;
    const UBOOL bStandalone = Level->NetMode == 0;
    AActor* SpeakerTeam = Controller ? Controller->GetTeamManager() : nullptr;
    FClientPlayVoicesParms Parms{m_SoundRepInfo, Line, Slot, Priority, bWaitToFinish, Delay};
    for (AController* C = Level->ControllerList; C; C = C->nextController)
    {
        if (!C->IsA(AKvPlayerController::StaticClass()))
            continue;
        UBOOL bHears = bAnyListener || bStandalone;
        if (!bHears)
            switch (Audience)
            {
            case 2:
                bHears = 1;
                break;
            case 1:
                // Audience 1 compares the pawns' teams, so a listener without a pawn hears
                // nothing.
                bHears = C->Pawn && C->Pawn->Team == Team;
                break;
            case 0:
                // Audience 0 compares team managers and needs no listener's pawn. Without the test
                // on Controller, a speaker lacking one would match listeners whose manager is
                // null.
                bHears = Controller && C->GetTeamManager() == SpeakerTeam;
                break;
            default:
                break;
            }
        if (bHears)
            SendKvEvent(C, KvENGINE_ClientPlayVoices, &Parms);
    }
}

/*-----------------------------------------------------------------------------
	Footsteps.
-----------------------------------------------------------------------------*/

void AKvPawn::FootStep(FName BoneName, UBOOL bLeftFoot)
{
    USkeletalMeshInstance* Instance = SkeletalInstance();
    if (!Instance)
        return;
    const INT Bone = Instance->MatchRefBone(BoneName);
    if (Bone < 0)
        return;
    // The pose the last draw left; a pawn never drawn (one hidden from its
    // own viewer) has none, and its foot would stand at the world's origin:
    // it is posed now.
    const FCoords C = Instance->GetBoneCoords(Bone, Instance->CachedBoneCoords.Num() > Bone);
    const FVector P = C.Origin;
    FCheckResult Hit(1.0f);
    // Cleared before the trace, so a foot over no floor gives surface 0 and no print instead of
    // the last floor's.
    FootStepMaterial = nullptr;
    if (XLevel)
    {
        DWORD Flags = TRACE_World | TRACE_Material;
        if (bTraceNodeFlag)
            Flags |= TRACE_NodeFlag;
        // A zero result is a hit. The line spans 10 units above the foot to 100 below, so a foot
        // sunk a little into the floor still finds it.
        if (!XLevel->SingleLineCheck(Hit, this, P - FVector(0, 0, 100), P + FVector(0, 0, 10), Flags))
            FootStepMaterial = Hit.Material;
    }
    if (FootStepMaterial)
    {
        // References, so the writes below land in the pawn's own fields; each foot keeps its own
        // trail.
        UClass*& Remembered = bLeftFoot ? m_LeftFootStepClass : m_RightFootStepClass;
        FLOAT& Trail = bLeftFoot ? m_fLeftFootTrail : m_fRightFootTrail;
        UTexture* Print = nullptr;
        FLOAT LifeTime = 0.0f, Age = 0.0f;
        UBOOL bPrint = 0;
        if (UClass* K = FootStepMaterial->m_pFootStepClass)
        {
            const AKvFootStep* D = (const AKvFootStep*)K->GetDefaultObject();
            if (D)
            {
                Print = bLeftFoot ? D->m_LeftPrint : D->m_RightPrint;
                // Forgotten first, so a floor whose class leaves no trail also ends the trail of
                // an earlier floor.
                Remembered = nullptr;
                if (D->m_fTrailLength != 0.0f)
                {
                    // A class is remembered here only with a non-zero trail length, which keeps
                    // the division in the trail branch from dividing by zero.
                    Remembered = K;
                    Trail = D->m_fTrailLength;
                }
                LifeTime = D->m_fDuration;
                bPrint = 1;
            }
        }
        else if (Remembered)
        {
            if (const AKvFootStep* E = (const AKvFootStep*)Remembered->GetDefaultObject())
            {
                Print = bLeftFoot ? E->m_LeftTrailPrint : E->m_RightTrailPrint;
                LifeTime = E->m_fTrailDuration;
                // The shorter the trail left, the older the print starts. With duration 8, length
                // 100 and 75 left, the age is 8 * 25 / 100 = 2; at full length it is 0.
                Age = E->m_fTrailDuration * (E->m_fTrailLength - Trail) / E->m_fTrailLength;
                bPrint = 1;
            }
        }
        AKvDecalManager* Decals = Level ? Level->m_DecalManager : nullptr;
        if (bPrint && Print && Decals)
        {
            const FRotator Turn = C.OrthoRotation();
            // A full turn is 65536 units, so this pitch is one unit past three quarters of a turn:
            // the print is projected straight down, turned with the foot's yaw less a quarter
            // turn.
            const FRotator Down(49153, Turn.Yaw - 16384, Turn.Roll);
            Decals->AddDecal(P - FVector(0, 0, 6), Down, Print, DECAL_Footprint, 0, LifeTime, Age, 25.0f);
        }
    }
    BYTE NoParms = 0;
    // Sent after the trace, and also when no floor was found, so its handler sees this step's
    // material.
    SendKvEvent(this, KvENGINE_PlaySurfaceSwitch, &NoParms);
}

/*-----------------------------------------------------------------------------
	Lip-synch.
-----------------------------------------------------------------------------*/

void AKvPawn::StartLipSynch(USound* Sound)
{
    // Only records the state; a second start simply replaces the sound and restarts the clock.
    m_bLipSynching = 1;
    m_LipSyncSound = Sound;
    m_fLipSyncLastTime = Level ? Level->TimeSeconds : 0.0f;
    m_fLipSyncInterval = 0.0f;
}

void AKvPawn::StopLipSynch()
{
    m_bLipSynching = 0;
    m_fLipSyncLastTime = 0.0f;
    m_LipSyncSound = nullptr;
    // The jaw is turned back to neutral so the mouth does not stay in its last pose; without a
    // mesh instance only the state is cleared.
    if (USkeletalMeshInstance* Instance = SkeletalInstance())
        Instance->SetBoneRotation(NativeNameKv_Jaw, FRotator(0, 0, 0), 0, 1.0f, 0.2f);
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvPawn::execSendPlaySound(FFrame& Stack, void*)
{
    // Parameters must be read in the order the script declares them, with P_FINISH before the
    // call.
    P_GET_OBJECT(USound, Sound);
    P_GET_BYTE(Slot);
    P_GET_UBOOL(bSkipLocallyControlled);
    P_FINISH;
    SendPlaySound(Sound, Slot, bSkipLocallyControlled);
}

void AKvPawn::execPlayVoices(FFrame& Stack, void*)
{
    P_GET_OBJECT(USound, Line);
    P_GET_BYTE(Slot);
    P_GET_BYTE(Priority);
    P_GET_BYTE(Audience);
    P_GET_UBOOL(bWaitToFinish);
    P_GET_FLOAT(Delay);
    P_FINISH;
    PlayVoices(Line, Slot, Priority, Audience, bWaitToFinish, Delay);
}

void AKvPawn::execSetAudioInfo(FFrame& Stack, void*)
{
    P_FINISH;
    SetAudioInfo();
}

void AKvPawn::execFootStep(FFrame& Stack, void*)
{
    P_GET_NAME(BoneName);
    P_GET_UBOOL(bLeftFoot);
    P_FINISH;
    FootStep(BoneName, bLeftFoot);
}

void AKvPawn::execStartLipSynch(FFrame& Stack, void*)
{
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    StartLipSynch(Sound);
}

void AKvPawn::execStopLipSynch(FFrame& Stack, void*)
{
    P_FINISH;
    StopLipSynch();
}
