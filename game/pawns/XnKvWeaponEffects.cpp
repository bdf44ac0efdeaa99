// A weapon as it shows itself: the first-person model placed at the
// viewer's eye with the sticks' sway and drawn over the view, and the
// muzzle effects and tracers of each shot, remote shooters' included.
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnEngineNames.h"
#include "engine/XnEventNames.h"
#include "engine/XnGameplaySettings.h"
#include "engine/XnInput.h"
#include "engine/XnViewport.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/XnCanvas.h"
#include "materials/particles/XnParticleEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "world/XnActCol.h"
#include "world/XnLevel.h"

namespace
{
// Each frame the smoothed stick values go this part of the way to their
// targets.
constexpr FLOAT SwaySmoothing = 0.33f;
// Look sway: rotation units per unit of stick and setting.
constexpr FLOAT LookSwayUnits = 512.0f;
// The muzzle light a shot toggles.
constexpr FLOAT MuzzleLightBrightness = 192.0f;
// One value serves as both the light's hue and its saturation.
constexpr BYTE MuzzleLightColour = 192;
constexpr FLOAT MuzzleLightRadius = 10.0f;
// The sub-emitters of the third-person effect: the flash (0, 1), the
// smoke seen from outside (2 to 6), the ejection seen from inside (7).
constexpr INT OutsideFirst = 2, OutsideLast = 6, EjectionEmitter = 7;
// A remote shot's tracer: the trace of a bullet; the muzzle's distance
// from the shooter; a tracer every fourth bullet keeps the interval.
constexpr DWORD RemoteTracerTraceFlags = 0x51109F;
constexpr FLOAT TracerMuzzleDistance = 100.0f;
constexpr INT TracerIntervalBullets = 4;

// True only when slot Index exists and is filled. Only the upper bound is tested, so Index must
// not be negative; the callers here pass 0 to 7.
UBOOL HasSubEmitter(const AEmitter* Emitter, INT Index)
{
    return Emitter && Index < Emitter->Emitters.Num() && Emitter->Emitters(Index);
}

// An effect with fewer sub-emitters than the constants name skips the absent ones: one with two
// shows its flash and no smoke.
void SpawnOne(AEmitter* Emitter, INT Index)
{
    if (HasSubEmitter(Emitter, Index))
        Emitter->Emitters(Index)->SpawnIndividualParticles(1);
}

// A muzzle effect placed inactive shows from its first shot on.
void ActivateEmitter(AEmitter* Emitter)
{
    if (Emitter && Emitter->DrawType != DT_Particle)
        Emitter->DrawType = DT_Particle;
}

// The controller of the engine's first viewport.
APlayerController* FirstViewer()
{
    // The engine, its client and the first viewport may each be missing, and the answer is then
    // null, so callers must test it.
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    UViewport* Viewport = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    return Viewport ? Viewport->Actor : nullptr;
}
} // namespace

/*-----------------------------------------------------------------------------
	The first-person model.
-----------------------------------------------------------------------------*/

AActor* AKvWeapons::PlaceFirstPersonModel()
{
    // Eases the stick values, works out the eye and the weapon's offset from it, adds the sway,
    // moves the model there and last asks script whether it is to be drawn. The early return comes
    // before the easing, so the stored sway stands still while the model is not in use.
    APawn* Pawn = Owner ? Owner->GetPlayerPawn() : nullptr;
    AKvPlayerController* PC = Pawn ? Cast<AKvPlayerController>(Pawn->Controller) : nullptr;
    if (!PC || PC->bBehindView || !PC->m_bFirstPersonWeapon || !m_FPWeapon)
        return nullptr;
    const UBOOL bUnpaused = !(Level && Level->Pauser);
    const UBOOL bMoveSway = !m_bNoWeaponSway && bUnpaused && PC->m_bWeaponSwayMove;
    const UBOOL bLookSway = !m_bNoWeaponSway && bUnpaused && PC->m_bWeaponSwayLook;
    // The order fixes what each m_fSwayInput index means below: 0 shifts sideways, 1 along the
    // view, 2 turns the yaw and 3 the pitch.
    const FLOAT Sticks[4] = {GStrafeJoystick, GMoveJoystick, GTurnJoystick, GLookUpJoystick};
    const FLOAT Scale = m_bHalfWeaponSway ? 0.5f : 1.0f;
    for (INT i = 0; i < 4; i++)
    {
        // With both sways off the target is zero, so the stored values run down and a later return
        // of the sway starts from near rest. For a stick held at 1 they go 0.33, 0.55, 0.70; with
        // half sway the target is 0.5. The step is per call, not scaled by elapsed time.
        const FLOAT Target = bMoveSway || bLookSway ? Sticks[i] * Scale : 0.0f;
        m_fSwayInput[i] += SwaySmoothing * (Target - m_fSwayInput[i]);
    }

    FVector Eye = Pawn->EyeLocation;
    if (!PC->m_bUseStoredEye)
    {
        // Script writes the eye's offset from the pawn's location into Offset. It starts at zero,
        // so without an answer the eye is the location itself.
        FEventVector Offset(FVector(0, 0, 0));
        SendKvEvent(Pawn, KvENGINE_EyePosition, &Offset);
        Eye = Pawn->Location + (FVector)Offset;
    }
    FRotator View = Pawn->GetViewRotation();
    // The axes are taken before the kick is added, so recoil turns the model but does not swing
    // its offset about the eye.
    const FCoords Axes = GMath.IdentityCoords / View;
    View += PC->m_rWeaponKick;
    FVector Where = Eye + Axes.XAxis * m_vFPWeaponOffset.X + Axes.YAxis * m_vFPWeaponOffset.Y +
                    Axes.ZAxis * m_vFPWeaponOffset.Z;
    const FVector Forward = (GMath.IdentityCoords / View).XAxis;
    // Horizontal and square to the view: facing +X it points along -Y. Its length shrinks with
    // pitch (0.5 at 60 degrees), so it is normalized to keep the sideways sway equal at every
    // pitch.
    FVector Side = Forward ^ FVector(0, 0, 1);
    Side.Normalize();
    // Without settings both factors are zero, and the sway adds nothing.
    const FLOAT Move = GGameplaySettings ? GGameplaySettings->m_fWeaponSwayMove : 0.0f;
    const FLOAT Look = GGameplaySettings ? GGameplaySettings->m_fWeaponSwayLook : 0.0f;
    if (bMoveSway)
    {
        Where += Side * m_fSwayInput[0] * Move;
        // Subtracted, so a positive move stick draws the model back toward the eye.
        Where -= Forward * m_fSwayInput[1] * Move;
    }
    if (bLookSway)
    {
        // A settled stick of 1 with a setting of 1 turns the model by 512 rotation units, and by
        // 256 with half sway.
        View.Pitch = (INT)(View.Pitch + LookSwayUnits * m_fSwayInput[3] * Look);
        View.Yaw = (INT)(View.Yaw + LookSwayUnits * m_fSwayInput[2] * Look);
    }
    if (m_FPWeapon->XLevel)
    {
        FCheckResult Hit(1.0f);
        // MoveActor takes a displacement, not a destination, hence the subtraction of the present
        // location.
        m_FPWeapon->XLevel->MoveActor(m_FPWeapon, Where - m_FPWeapon->Location, View, Hit, 0, 0, 0, 0, 0);
    }
    // The answer starts at 0, so the weapon stays hidden unless script says otherwise. The model
    // has been moved by now either way.
    struct
    {
        UBOOL ReturnValue;
    } Parms{0};
    SendKvEvent(PC, KvENGINE_ShouldDrawWeapon, &Parms);
    return Parms.ReturnValue ? m_FPWeapon : nullptr;
}

void AKvWeapons::DrawFirstPerson(UCanvas* Canvas)
{
    // Placement comes before the canvas test, so the model and its sway advance even without a
    // canvas.
    if (AActor* Model = PlaceFirstPersonModel())
        if (Canvas)
            Canvas->DrawActor(Model, 0, 1);
}

// Places the model anew rather than reusing the main pass's result, so the sway step and the
// script query run here too.
void AKvWeapons::DrawFirstPersonGlow(UCanvas* Canvas)
{
    if (AActor* Model = PlaceFirstPersonModel())
        if (Canvas)
            Canvas->DrawActorGlow(Model, 0, 1);
}

/*-----------------------------------------------------------------------------
	Muzzle effects and remote shots.
-----------------------------------------------------------------------------*/

void AKvWeapons::ShowWeaponParticles()
{
    // In net mode 1 nothing is shown, and the shown count is left untouched as well.
    if (!Level || Level->NetMode == 1)
        return;
    // For a locally controlled shooter the shown count just follows the clip, and the pending flag
    // has to be set elsewhere. For others a higher clip, as after a reload, is taken over at once,
    // while a lower one marks a shot. If the clip drops from 30 to 27, three ticks each show one
    // shot, lowering the shown count to 29, 28 and 27.
    APawn* Shooter = Cast<APawn>(Owner);
    if (Shooter && Shooter->IsLocallyControlled())
        m_iNbBulletsShown = m_iNbBulletsInWeapon;
    else if (m_iNbBulletsInWeapon > m_iNbBulletsShown)
        m_iNbBulletsShown = m_iNbBulletsInWeapon;
    else if (m_iNbBulletsInWeapon < m_iNbBulletsShown)
        m_bShowParticlesPending = 1;

    AEmitter* Outside = m_pMuzzleEmitter3P;
    if (!m_bShowParticlesPending)
    {
        // A tick without a shot puts the muzzle light out, so it cannot stay lit after the last
        // round.
        if (Outside && Outside->Emitters.Num())
        {
            Outside->bDynamicLight = 0;
            Outside->LightType = 0;
        }
        return;
    }
    ActivateEmitter(m_pMuzzleEmitter1P);
    ActivateEmitter(Outside);
    // The shot is used up here, before the returns below, so one that is not shown is not tried
    // again next tick.
    m_bShowParticlesPending = 0;
    m_iNbBulletsShown--;
    if (Level->NetMode == 3)
    {
        m_bJustFired = 1;
        if (Shooter)
        {
            RemoteShotTracer(Shooter);
            SendKvEvent(Shooter, ENGINE_PlayWeaponAnimation);
            // The tracer and the animation event can run other code that destroys this weapon, so
            // its state must be tested before going on.
            if (bDeleteMe)
                return;
        }
    }

    // A spectator watching the shooter in first person sees none of it.
    APlayerController* Viewer = FirstViewer();
    // By now the shot is counted and, on a network client, its tracer and animation are done; only
    // the particles and the light are left out.
    if (Viewer && Viewer->Pawn != Shooter && Viewer->ViewTarget == Shooter && Shooter && !Viewer->bBehindView)
        return;
    if (Outside && Outside->Emitters.Num())
    {
        if (!m_bNoMuzzleLight)
        {
            // Shots on successive ticks switch the light on, off, on, which makes automatic fire
            // flicker.
            Outside->bDynamicLight = !Outside->bDynamicLight;
            Outside->LightType = Outside->bDynamicLight ? 1 : 0;
            Outside->bLightChanged = 1;
            Outside->LightBrightness = MuzzleLightBrightness;
            Outside->LightHue = MuzzleLightColour;
            Outside->LightSaturation = MuzzleLightColour;
            Outside->LightRadius = MuzzleLightRadius;
        }
        SpawnOne(Outside, 0);
        SpawnOne(Outside, 1);
        // The flag governs more than the light: a weapon that has it also shows no smoke and no
        // ejection, just sub-emitters 0 and 1.
        if (!m_bNoMuzzleLight)
        {
            AController* ShooterController = Shooter ? Shooter->Controller : nullptr;
            const UBOOL bViewerShoots = Viewer && ShooterController == Viewer;
            // Without a viewer bViewerShoots is false, so the smoke is spawned and Viewer is not
            // dereferenced.
            if (!bViewerShoots || Viewer->bBehindView)
                for (INT i = OutsideFirst; i <= OutsideLast; i++)
                    SpawnOne(Outside, i);
            // A viewer of another controller class has no such setting and counts as not hiding
            // the ejection.
            const AKvPlayerController* KvViewer = Cast<AKvPlayerController>(Viewer);
            if (bViewerShoots && !Viewer->bBehindView && !(KvViewer && KvViewer->m_bHideFirstPersonEjection))
                SpawnOne(Outside, EjectionEmitter);
        }
    }
    if (Level->NetMode != 2)
        SpawnOne(m_pMuzzleEmitter1P, 0);
}

void AKvWeapons::RemoteShotTracer(APawn* Shooter)
{
    // Zero turns tracers off, and leaving here also keeps the modulo below from dividing by zero.
    if (!m_iTracerFrequency)
        return;
    // Every shot counts, with or without a tracer. The byte wraps from 255 to 0, and as 256 is a
    // multiple of 4 the four-bullet rhythm survives the wrap.
    m_iBulletCount++;
    // Engine time (what script's GetTime answers), not the level's clock.
    const FLOAT Now = g_pEngine ? g_pEngine->EngineTime : 0.0f;
    const FLOAT Interval = GGameplaySettings ? GGameplaySettings->m_fTracerMinInterval : 0.0f;
    UBOOL bTracer = 0;
    // Once the interval has passed, each shot gets a tracer until the count reaches a multiple of
    // four, which restarts the clock: from count 5 that is 5, 6, 7 and 8. Until the interval
    // passes again, and at all times for rifles, only every m_iTracerFrequency-th shot gets one.
    if (m_eWeaponCategory != WCAT_Rifle && Now - m_fLastTracerTime > Interval)
    {
        bTracer = 1;
        if (m_iBulletCount % TracerIntervalBullets == 0)
            m_fLastTracerTime = Now;
    }
    else if (m_iBulletCount % m_iTracerFrequency == 0)
    {
        bTracer = 1;
        m_fLastTracerTime = Now;
    }
    if (!bTracer || !XLevel)
        return;
    FVector Start = Shooter->Location + FVector(0, 0, Shooter->CollisionHeight / 2.0f);
    // This is the weapon's own rotation, without spread, so the tracer approximates the shot's
    // path.
    const FVector Direction = Rotation.Vector();
    FVector End = Start + Direction * (100.0f * m_fRange);
    // Start is about to move 100 units forward, so a range of one metre or less would put it at or
    // past End.
    if ((End - Start).Size() <= TracerMuzzleDistance)
        return;
    Start += Direction * TracerMuzzleDistance;
    FCheckResult Hit(1.0f);
    // The check returns zero when something is hit, and the tracer then ends there. Nothing is
    // damaged on this path.
    if (!XLevel->SingleLineCheck(Hit, Shooter, End, Start, RemoteTracerTraceFlags, FVector(0, 0, 0)))
        End = Hit.Location;
    AddBulletTracer(Start, End, Owner);
}
