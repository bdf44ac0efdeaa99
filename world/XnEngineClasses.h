// The engine's actor and object classes below AActor (brushes, volumes,
// infos, zones, the level info, navigation points, triggers and the game's
// engine-side bases) and the small object classes of the engine package.
// Script declares further properties between the members named here; the
// records keep the members that native code owns or reads.
#pragma once

#include "world/XnActor.h"

class AGameInfo;
class AGameReplicationInfo;
class UTexture;
class USound;
class ATerrainInfo;
class AEOceanInfo;
class AKvLightProjector;
class AKvWallHit;
class AKvDecalManager;
class APlayerReplicationInfo;
class AKvAbstractSoundReplicationInfo;
class UKvMissionObjectiveBase;
class ALadder;
class AAIMarker;
class AMover;
class APlayerController;
class UFont;

// One lens-flare element of a light: where it lies on the line from the
// light's screen position through the screen centre (-1 on the light, 0 the
// centre, 1 mirrored through it), its size in canvas pixels and its colour.
struct FLensflareDeclare
{
    FLOAT Position;
    FLOAT Size;
    FColor Color;
};
static_assert(sizeof(FLensflareDeclare) == 12);

/*-----------------------------------------------------------------------------
	Brushes and volumes.
-----------------------------------------------------------------------------*/

// What a brush does to the level's geometry.
enum ECsgOper : BYTE
{
    CSG_Active = 0,
    CSG_Add = 1,
    CSG_Subtract = 2,
};

class ABrush : public AActor
{
    DECLARE_ENGINE_CLASS(ABrush, AActor, 0, Engine)

public:
    FScale PrimaryScale;
    FScale SecondaryScale;
    BYTE CsgOperation; // an ECsgOper; other values are neither
    // The polygon flags the brush gives its polygons.
    DWORD BrushPolyFlags;
    // Outlined in BrushColor rather than by its kind.
    DWORD bUseBrushColor : 1;
    FColor BrushColor;
    // While this actor closes portals, the brush's zone portals are shut.
    AActor* PortalActor;

    ABrush() {}

    void PostLoad() override;
    void PostEditChange() override;
    FCoords ToLocal() const override;
    FCoords ToWorld() const override;
    UPrimitive* GetPrimitive() const override;
    void CheckForErrors() override;

    virtual void CopyPosRotScaleFrom(ABrush* Other);
    virtual void InitPosRotScale();
};

class AVolume : public ABrush
{
    DECLARE_ENGINE_CLASS(AVolume, ABrush, 0, Engine)

public:
    FStringNoInit LocationName;

    AVolume() {}
    ~AVolume() override { ConditionalDestroy(); }

    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    void SetVolumes(TArray<AActor*>* Volumes = nullptr) override;
    void PostBeginPlay() override;
    AActor* GetVolume() override { return this; }

    UBOOL Encompasses(FVector Point);

    // Natives.
    DECLARE_FUNCTION(execEncompasses)
};

class ABlockingVolume : public AVolume
{
    DECLARE_ENGINE_CLASS(ABlockingVolume, AVolume, 0, Engine)
public:
    ABlockingVolume() {}
};

class APhysicsVolume : public AVolume
{
    DECLARE_ENGINE_CLASS(APhysicsVolume, AVolume, 0x800, Engine)

public:
    INT Priority;
    APhysicsVolume* NextPhysicsVolume;
    // An actor landing here is thrown instead of landing.
    DWORD bBounceVelocity : 1;
    // Distance fog for a view from inside the volume.
    DWORD bDistanceFog : 1;
    DWORD : 30;
    FLOAT GroundFriction;
    // Largest speed of a falling actor here.
    FLOAT TerminalVelocity;
    FLOAT FluidFriction;
    // The velocity the volume imparts, and its gravity (Z below 0 pulls
    // down).
    FVector ZoneVelocity;
    FVector Gravity;
    FColor DistanceFogColor;
    FLOAT DistanceFogStart;
    FLOAT DistanceFogEnd;

    APhysicsVolume() {}

    void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;
    APhysicsVolume* GetPhysicsVolume() override { return this; }
};

class ADefaultPhysicsVolume : public APhysicsVolume
{
    DECLARE_ENGINE_CLASS(ADefaultPhysicsVolume, APhysicsVolume, 0, Engine)
public:
    ADefaultPhysicsVolume() {}
};

class ALadderVolume : public APhysicsVolume
{
    DECLARE_ENGINE_CLASS(ALadderVolume, APhysicsVolume, 0, Engine)
public:
    // Unit directions a climber faces (toward the ladder) and climbs up.
    FVector FaceDir;
    FVector ClimbDir;
    // Climbers move only along ClimbDir: no face moves, no step-off.
    DWORD bNoFaceMoves : 1;
    // Path building places ladder points at the volume's foot and top.
    DWORD bAutoPlaceLadders : 1;
    // The ladder points in the volume, linked through NextLadder.
    ALadder* LadderList;
    ALadderVolume() {}
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void AddMyMarker(AActor* S) override;

    // Where the volume's top surface crosses the climbing line through
    // Location; the centre of the brush in its own space.
    FVector FindTop(FVector Location);
    FVector FindCenter();
};

/*-----------------------------------------------------------------------------
	Plain actor subclasses.
-----------------------------------------------------------------------------*/

class AAntiPortalActor : public AActor
{
    DECLARE_ENGINE_CLASS(AAntiPortalActor, AActor, 0, Engine)
public:
    AAntiPortalActor() {}
};

class AHUD : public AActor
{
    DECLARE_ENGINE_CLASS(AHUD, AActor, 0, Engine)

public:
    // Training-atlas regions drawn at the training box's left and right
    // edges (also the training view's icons of the team's clear and zulu
    // order keys), and the HUD-atlas glyphs of the next- and previous-player
    // buttons (also the normal view's icons of those two keys).
    INT m_iTrainingFrameLeft;
    INT m_iTrainingFrameRight;
    INT m_iNextPlayerGlyph;
    INT m_iPrevPlayerGlyph;
    // The player controller this HUD belongs to (set by script).
    APlayerController* PlayerOwner;
    // The small HUD font (the game's HUD loads it when spawned).
    UFont* m_pSmallFont;
    // The timed message lists the draw ages and shows: along the top, on the
    // right and in the centre; packed from index 0 (an empty text ends a
    // list), each with its seconds left.
    FStringNoInit TopMessages[6];
    FStringNoInit RightMessages[4];
    FStringNoInit CentreMessages[3];
    FLOAT TopMessageLifetimes[6];
    FLOAT RightMessageLifetimes[4];
    FLOAT CentreMessageLifetimes[3];
    // The HUD's alpha while it flickers (255 steady); the draw brings it
    // back to 255 over the gameplay settings' recovery time.
    BYTE FlickerAlpha;
    // Shown while the player holds the talk input.
    DWORD bVoiceRecording : 1;
    DWORD : 31;

    AHUD() {}
    ~AHUD() override { ConditionalDestroy(); }
    virtual void DrawRadar(FCameraSceneNode*, UViewport*) {}
};

class AKeypoint : public AActor
{
    DECLARE_ENGINE_CLASS(AKeypoint, AActor, 0, Engine)
public:
    AKeypoint() {}
};

class AAIScript : public AKeypoint
{
    DECLARE_ENGINE_CLASS(AAIScript, AKeypoint, 0, Engine)
public:
    // Path building places an AI marker for the script.
    DWORD bNeedsMarker : 1;
    DWORD : 31;
    AAIMarker* MyMarker;
    AAIScript() {}
    void AddMyMarker(AActor* S) override;
    // The level's preparation after loading: a scripted sequence finds the
    // pawn it directs. Nothing here.
    virtual void BindScriptedPawn(ULevel* /*Level*/) {}
};

class AClipMarker : public AKeypoint
{
    DECLARE_ENGINE_CLASS(AClipMarker, AKeypoint, 0, Engine)
public:
    AClipMarker() {}
};

class APolyMarker : public AKeypoint
{
    DECLARE_ENGINE_CLASS(APolyMarker, AKeypoint, 0, Engine)
public:
    APolyMarker() {}
};

class ALight : public AActor
{
    DECLARE_ENGINE_CLASS(ALight, AActor, 0, Engine)

public:
    // Drawn for each lens-flare element while the light owns a corona.
    UMaterial* LensflareMaterial;
    TArrayNoInit<FLensflareDeclare> Lensflare;

    ALight() {}
    ~ALight() override { ConditionalDestroy(); }
};

// A light whose corona fades at its own rate and may be carried by a pawn
// (seen only under night vision, never by the carrier's own player).
class AKvGlowLight : public ALight
{
    DECLARE_ENGINE_CLASS(AKvGlowLight, ALight, 0, Engine)
public:
    // The corona dims with the distance from the viewer, out to
    // FadeDistance; keeps one size on screen between 10 and 10000 units.
    DWORD bFadeWithDistance : 1;
    DWORD bFixedSize : 1;
    DWORD : 30;
    // Half-angle (degrees) over which a directional corona dims out.
    FLOAT ConeAngle;
    // Brightness gained or lost per second.
    FLOAT FadeRate;
    FLOAT FadeDistance;
    // The pawn carrying the light; none for a fixed light.
    AActor* CarrierPawn;

    AKvGlowLight() {}
};

class ANote : public AActor
{
    DECLARE_ENGINE_CLASS(ANote, AActor, 0, Engine)

public:
    FStringNoInit Text;

    ANote() {}
    ~ANote() override { ConditionalDestroy(); }
    void CheckForErrors() override;
};

class ATriggers : public AActor
{
    DECLARE_ENGINE_CLASS(ATriggers, AActor, 0, Engine)
public:
    ATriggers() {}
};

class ALineOfSightTrigger : public ATriggers
{
    DECLARE_ENGINE_CLASS(ALineOfSightTrigger, ATriggers, 0, Engine)
public:
    DWORD bTriggerActive : 1;
    DWORD bTriggerFired : 1;
    DWORD : 30;
    FLOAT MaxSightDistance;
    FLOAT LastCheckTime;
    FLOAT MinViewDot;
    AActor* WatchedActor;

    ALineOfSightTrigger() {}
    void TickAuthoritative(FLOAT DeltaSeconds) override;
};

class ATrigger : public ATriggers
{
    DECLARE_ENGINE_CLASS(ATrigger, ATriggers, 0, Engine)

public:
    FStringNoInit Message;

    ATrigger() {}
    ~ATrigger() override { ConditionalDestroy(); }
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
};

// One answer to "what could the player do with what he aims at": the
// action codes offered (entries 0-2 and 3-5; 0 none), the selected one (-1
// after a reset), the HUD icon, the flags and the actor it is about.
class AKvAbstractCircumstantialActionQuery : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractCircumstantialActionQuery, AActor, 0x800, Engine)
public:
    BYTE m_aActionCode[6];
    INT m_iSelectedAction;
    INT m_iIcon;
    DWORD m_bHasAction : 1;
    DWORD m_bInRange : 1;
    DWORD m_bPawnAction : 1;
    DWORD m_bNoSurfaceAction : 1;
    DWORD m_bActionFlag5 : 1;
    DWORD : 27;
    INT m_iActionValue;
    AActor* m_aQueryTarget;
    AKvAbstractCircumstantialActionQuery() {}
};

class AKvAbstractSoundReplicationInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AKvAbstractSoundReplicationInfo, AActor, 0, Engine)
public:
    AKvAbstractSoundReplicationInfo() {}
    void Destroy() override;
};

// A place by a navigation point where the AI fires from, takes cover or
// investigates; one pawn holds it at a time. It faces the yaw of its
// Rotation.
class AKvActionSpot : public AActor
{
    DECLARE_ENGINE_CLASS(AKvActionSpot, AActor, 0, Engine)
public:
    // Nonzero: the spot gives cover; a firing position.
    BYTE m_eCover;
    BYTE m_eFire;
    // An investigation spot serves a search whose limit is above this.
    INT m_iInvestigateLevel;
    DWORD m_bInvestigate : 1;
    DWORD : 31;
    // The point the path search reaches the spot through.
    ANavigationPoint* m_Anchor;
    // The pawn holding the spot (None: free).
    APawn* m_pCurrentUser;
    AKvActionSpot* m_NextSpot;

    AKvActionSpot() {}
    void CheckForErrors() override;
    // The editor's icons for the spot's kinds; selected, its box, the line
    // to its anchor and the edges of its facing window.
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;

    // Free: no holder, or a dead one (then released).
    UBOOL IsNotInUse();

    // Natives.
    DECLARE_FUNCTION(execIsNotInUse)
};

class AKvColBox : public AActor
{
    DECLARE_ENGINE_CLASS(AKvColBox, AActor, 0, Engine)
public:
    DWORD m_bColBoxEnabled : 1;
    DWORD m_bCheckLedges : 1;
    DWORD m_bLimitStepUp : 1;
    // Set by the level's moves when the box was blocked.
    DWORD m_bBlockedLastMove : 1;
    DWORD : 28;

    AKvColBox() {}
    AActor* GetPawnOrColBoxOwner() const override;
    UBOOL IsBlockedBy(const AActor* Other) const override;
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    void SetBase(AActor* NewBase, FVector NewFloor = FVector(0, 0, 1), INT bNotifyActor = 1) override;
    void KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                     APlayerController* PlayerController) override;

    // Switches the box on (placed behind its owner and based on it) or off.
    void EnableCollision(UBOOL bEnable, UBOOL bCheckLedges, UBOOL bLimitStepUp);
    // The pawn the box is based on, or null.
    APawn* BasePawn() const;
    // Whether the box may rise by Delta relative to its pawn (below 25 above
    // it, 50 on terrain, while it limits step-ups), and how much higher the
    // pawn may still step (33 when the box sets no limit); Height stands for
    // the box's own height above the pawn when bUseHeight is set.
    UBOOL CanStepUp(FVector Delta);
    FLOAT GetMaxStepUp(UBOOL bUseHeight, FLOAT Height);
    // Where the box would be were its pawn turned to NewRotation.
    void GetDestination(FVector& Dest, FRotator& NewRotation);

    // Natives.
    DECLARE_FUNCTION(execEnableCollision)
};

class AKvEngineFirstPersonWeapon : public AActor
{
    DECLARE_ENGINE_CLASS(AKvEngineFirstPersonWeapon, AActor, 0, Engine)
public:
    AKvEngineFirstPersonWeapon() {}
};

class AKvEngineWeapon : public AActor
{
    DECLARE_ENGINE_CLASS(AKvEngineWeapon, AActor, 0, Engine)

public:
    // The weapon's kind (0 handgun, 3 and 4 the rifles the accuracy and
    // zoom rules name, 6 grenades, 7 other gadgets) and the arms' pose its
    // holder takes (0 none, 1..9 the aiming poses).
    BYTE m_eWeaponCategory;
    BYTE m_eArmsPose;
    // Bullets in the clip, and the count the effects code last saw.
    BYTE m_iNbBulletsInWeapon;
    BYTE m_iNbBulletsShown;
    // The reserve a refilled last clip gives, and the clips left.
    INT m_iReserveOnEmpty;
    INT m_iNbOfClips;
    DWORD m_bShowParticlesPending : 1;
    DWORD m_bScopedWeapon : 1;
    DWORD : 1;
    DWORD m_bJustFired : 1;
    DWORD : 1;
    DWORD m_bNoMuzzleLight : 1;
    // The last clip is refilled when it runs empty.
    DWORD m_bRefillLastClip : 1;
    // A terrorist aims it with one hand.
    DWORD m_bOneHandedPose : 1;
    DWORD m_bNoWeaponSway : 1;
    DWORD m_bHalfWeaponSway : 1;
    DWORD : 22;
    // The scope's magnification.
    FLOAT m_fZoomLevel;
    USound* m_PullPinSound;
    USound* m_ThrowSound;
    // The holder's animations and where it carries the weapon.
    FName m_PawnWaitAnimLow;
    FName m_PawnWaitAnimHigh;
    FName m_PawnFiringAnim;
    FName m_PawnReloadAnim;
    FName m_PawnReloadAnimTactical;
    FName m_AttachPoint;
    FVector m_vFPWeaponOffset;
    FStringNoInit m_szWeaponText0;
    // The localised name and short name (NativeInitialization).
    FStringNoInit m_szWeaponName;
    FStringNoInit m_szWeaponShortName;
    FStringNoInit m_szWeaponText3;

    // Leaves what the object system filled from the defaults, names too.
    AKvEngineWeapon()
        : m_PawnWaitAnimLow(E_NoInit), m_PawnWaitAnimHigh(E_NoInit), m_PawnFiringAnim(E_NoInit),
          m_PawnReloadAnim(E_NoInit), m_PawnReloadAnimTactical(E_NoInit), m_AttachPoint(E_NoInit)
    {
    }
    ~AKvEngineWeapon() override { ConditionalDestroy(); }
    virtual void DrawFirstPerson(UCanvas*) {}
    virtual void DrawFirstPersonGlow(UCanvas*) {}
    virtual INT NumberOfBulletsLeftInClip() { return 0; }
    virtual INT GetRateOfFire() { return 0; }
};

// The prints a floor leaves (a class named by the material; its defaults
// are read): the lifetime of a print on the surface and of a trailing print
// after stepping off it, the trail value a foot takes (0: no trail), and
// the print textures of each foot.
class AKvFootStep : public AActor
{
    DECLARE_ENGINE_CLASS(AKvFootStep, AActor, 0, Engine)
public:
    FLOAT m_fDuration;
    FLOAT m_fTrailDuration;
    FLOAT m_fTrailLength;
    UTexture* m_LeftPrint;
    UTexture* m_RightPrint;
    UTexture* m_LeftTrailPrint;
    UTexture* m_RightTrailPrint;
    AKvFootStep() {}
};

// A team member's cover marker; markers come in groups of three, the head
// naming the other two.
class AKvTalvernCoverSpot : public AActor
{
    DECLARE_ENGINE_CLASS(AKvTalvernCoverSpot, AActor, 0, Engine)
public:
    DWORD m_bCoverGroupHead : 1;
    DWORD : 31;
    AKvTalvernCoverSpot* m_CoverGroupHead;
    ANavigationPoint* m_Anchor;
    // On the head: the group's other two spots.
    AKvTalvernCoverSpot* m_CoverGroup[2];

    AKvTalvernCoverSpot() {}
    void PostScriptDestroyed() override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override;
};

/*-----------------------------------------------------------------------------
	Infos and zones.
-----------------------------------------------------------------------------*/

class AInfo : public AActor
{
    DECLARE_ENGINE_CLASS(AInfo, AActor, 0, Engine)
public:
    AInfo() {}
};

class AGameInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(AGameInfo, AInfo, 0x4, Engine)

public:
    TArrayNoInit<FString> GameTexts;
    FStringNoInit GameStrings[18];
    // The game type (0..12) this game info plays.
    BYTE GameType;
    BYTE RadarRule;
    // Aim assistance switched off; other players' pawns are no aim targets;
    // walking reads each controller's own stick values instead of the pad's.
    DWORD bNoAimAssist : 1;
    DWORD bNoAimAtPlayers : 1;
    DWORD bPerControllerSticks : 1;
    // Players wound with the gameplay settings' alternative multipliers.
    DWORD bAltPlayerWoundMultipliers : 1;
    // The round is over; hits count in the statistics; a wounded team member
    // does not update its team's status.
    DWORD bGameEnded : 1;
    DWORD bCountHitStatistics : 1;
    DWORD bNoTeamStatusUpdate : 1;
    // The replicated game state (zones tick on a server only in state 3).
    AGameReplicationInfo* GameReplicationInfo;
    // The session's players and its player limit (the lobby's header).
    INT NumPlayers;
    INT MaxPlayers;
    // A split-screen game: the HUD draws each player's half.
    DWORD bSplitScreen : 1;

    AGameInfo() {}
    ~AGameInfo() override { ConditionalDestroy(); }
    // Makes a noise of the given type heard from Actor; nothing here.
    virtual void KvGameInfoMakeNoise(INT /*ESoundType*/, AActor*) {}
    // Withdraws from a freshly loaded level every actor its game type leaves
    // out (hidden, without collision, out of the list or destroyed).
    static void ProcessKvAvailabilty(ULevel* Level, BYTE InGameType);

    // Natives.
    DECLARE_FUNCTION(execGetCurrentMapNum)
    DECLARE_FUNCTION(execSetCurrentMapNum)
    DECLARE_FUNCTION(execProcessKvAvailabilty)
    DECLARE_FUNCTION(execGetNetworkNumber)
};

class AInternetInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(AInternetInfo, AInfo, 0x8, Engine)
public:
    AInternetInfo() {}
};

class AMapList : public AInfo
{
    DECLARE_ENGINE_CLASS(AMapList, AInfo, 0x4, Engine)

public:
    FStringNoInit Maps[32];

    AMapList() {}
    ~AMapList() override { ConditionalDestroy(); }
};

class AKvMapList : public AMapList
{
    DECLARE_ENGINE_CLASS(AKvMapList, AMapList, 0x4, Engine)

public:
    // The game-info class of each entry of Maps.
    FStringNoInit GameType[32];

    AKvMapList() {}
    ~AKvMapList() override { ConditionalDestroy(); }
};

class AMutator : public AInfo
{
    DECLARE_ENGINE_CLASS(AMutator, AInfo, 0, Engine)

public:
    FStringNoInit MutatorText;

    AMutator() {}
    ~AMutator() override { ConditionalDestroy(); }
};

class APotentialClimbWatcher : public AInfo
{
    DECLARE_ENGINE_CLASS(APotentialClimbWatcher, AInfo, 0, Engine)
public:
    APotentialClimbWatcher() {}
};

class AReplicationInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(AReplicationInfo, AInfo, 0, Engine)
public:
    AReplicationInfo() {}
};

class AGameReplicationInfo : public AReplicationInfo
{
    DECLARE_ENGINE_CLASS(AGameReplicationInfo, AReplicationInfo, 0x804, Engine)

public:
    // The session's player limit, as clients see it.
    INT MaxPlayers;
    FStringNoInit ReplicatedTexts[12];
    // Aim assistance switched off (networked levels).
    DWORD bNoAimAssist : 1;
    // The game's state (3: the state that holds the player's script flag).
    BYTE GameState;
    // The session's round time in seconds.
    INT RoundTime;

    AGameReplicationInfo() {}
    ~AGameReplicationInfo() override { ConditionalDestroy(); }
};

class APlayerReplicationInfo : public AReplicationInfo
{
    DECLARE_ENGINE_CLASS(APlayerReplicationInfo, AReplicationInfo, 0x800, Engine)

public:
    // The player's name, a second and a third name, the identity text of
    // the online service, and the script's other texts.
    FStringNoInit PlayerName;
    FStringNoInit SecondName;
    FStringNoInit ThirdName;
    FStringNoInit PlayerXUID;
    FStringNoInit PlayerTexts[4];
    // The player's number in the game.
    INT PlayerID;
    // The connection's ping (-1: not measured), the kills and the count
    // that follows them, and the team (3 is the second team).
    INT Ping;
    INT Kills;
    INT SecondCount;
    INT Team;
    // The lobby's state (lives used), a flag byte, and the status flags
    // (bit 1, bit 2, bit 5: ready).
    BYTE PlayerState;
    BYTE PlayerFlag;
    BYTE StatusFlags;
    // The player's health state (0 unhurt, 4 and up dead) in a networked
    // game, and an entry the HUD's squad count leaves out.
    BYTE HealthState;
    BYTE bHudExcluded;
    // The HUD's name over this player's head: its smoothed score and the
    // frame counter's low word when it was last worked out.
    INT m_iNameScore;
    INT m_iNameScoreTick;

    APlayerReplicationInfo() {}
    ~APlayerReplicationInfo() override { ConditionalDestroy(); }
};

// One move of the player awaiting acknowledgement; its acceleration is the
// actor's Acceleration.
class ASavedMove : public AInfo
{
    DECLARE_ENGINE_CLASS(ASavedMove, AInfo, 0, Engine)
public:
    DWORD bRun : 1;
    DWORD bDuck : 1;
    FLOAT TimeStamp;
    // Seconds the move lasted.
    FLOAT Delta;
    ASavedMove* NextMove;

    ASavedMove() {}
};

class AZoneInfo : public AInfo
{
    DECLARE_ENGINE_CLASS(AZoneInfo, AInfo, 0, Engine)

public:
    // Per game type information of the level info: two words, three texts.
    struct FGameTypeInfo
    {
        INT Words[2];
        FStringNoInit Texts[3];
    };

    DWORD : 1;
    DWORD bTerrainZone : 1;
    // The zone's sounds take their alternate form (sound switch 2).
    DWORD bAltSoundZone : 1;
    DWORD : 1;
    DWORD bRemoveNewcomers : 1;
    // Distance fog in the zone; a view starting here clears to its colour.
    DWORD bDistanceFog : 1;
    DWORD bClearToFogColor : 1;
    // A pawn takes ambient light only from zones whose flag equals that of
    // the zone it stands in.
    DWORD bZoneGroup : 1;
    DWORD : 24;
    TArrayNoInit<ATerrainInfo*> Terrains;
    TArrayNoInit<AEOceanInfo*> Oceans;
    TArrayNoInit<AKvLightProjector*> LightProjectors;
    // Ambience of the zone: on a restart, plain, and the alternate form.
    TArrayNoInit<USound*> ZoneAmbienceRestart;
    TArrayNoInit<USound*> ZoneAmbience;
    TArrayNoInit<USound*> ZoneAmbienceAlternate;
    // The zone's ambient light as hue, saturation and brightness.
    BYTE AmbientHue;
    BYTE AmbientSaturation;
    BYTE AmbientBrightness;
    FColor DistanceFogColor;
    FLOAT DistanceFogStart;
    FLOAT DistanceFogEnd;
    // The sky zone its sky surfaces show; null for none.
    AZoneInfo* SkyZone;

    // Makes sure the class record exists for zone code that asks for it.
    AZoneInfo() { AZoneInfo::StaticClass(); }
    ~AZoneInfo() override { ConditionalDestroy(); }

    void PostEditChange() override;
    void CheckForErrors() override;

    // Natives.
    DECLARE_FUNCTION(execZoneActors)
};

class ALevelInfo : public AZoneInfo
{
    DECLARE_BASE_CLASS(ALevelInfo, AZoneInfo, 0x800, Engine)
    static void InternalConstructor(void* X);

public:
    BYTE NetMode;
    INT HubStackDepth;
    INT ResetPending;
    // First flag word. bPathsRebuilt: the navigation network is up to
    // date (a new or moved point clears it).
    DWORD bPathsRebuilt : 1;
    DWORD : 2;
    DWORD bBegunPlay : 1;
    DWORD bTickPlayersOnly : 1;
    DWORD bHighDetailMode : 1;
    DWORD : 2;
    DWORD bStartup : 1;
    DWORD : 8;
    DWORD bUseTrainingTextures : 1;
    DWORD bRadarActive : 1;
    DWORD : 5;
    // The vision byte: night and heat vision of the first player (the full
    // screen or upper viewport) and of the second (the lower split-screen
    // viewport); the sky actors are hidden while night vision is on; the
    // scope's blur is drawn; the world and the post-render (HUD, fades) are
    // drawn (the menus clear it); the draw leaves motion blur off for one
    // frame (the console sets it while it shows).
    union
    {
        BYTE VisionFlags;
        struct
        {
            DWORD bNightVisionPlayer0 : 1;
            DWORD bNightVisionPlayer1 : 1;
            DWORD bHeatVisionPlayer0 : 1;
            DWORD bHeatVisionPlayer1 : 1;
            DWORD bNightVisionHidesSky : 1;
            DWORD bScopeVision : 1;
            DWORD bAllowPostRender : 1;
            DWORD bSkipMotionBlurOnce : 1;
        };
    };
    // Second flag word.
    DWORD : 3;
    DWORD bPlayerLoggingOut : 1;
    DWORD : 28;
    FLOAT TimeDilation;
    // Scales the ambient light of every zone of the level and the colour of
    // every light.
    FLOAT Brightness;
    FLOAT TimeSeconds;
    FLOAT PauseDelay;
    FLOAT FrameDeltaTime;
    AActor* VoiceChatManager;
    AActor* Pauser;
    AGameInfo* Game;
    ANavigationPoint* NavigationPointList;
    // The path network shows within this distance of the viewer's pawn.
    FLOAT PathDisplayRadius;
    AController* ControllerList;
    APhysicsVolume* PhysicsVolumeList;
    // The first of the level's action spots, chained by their m_NextSpot.
    AKvActionSpot* m_ActionSpotList;
    UClass* TerroristClasses[2];
    TArrayNoInit<AActor*> DeploymentZones;
    TArrayNoInit<AController*> ScriptedControllers;
    TArrayNoInit<AKvWallHit*> WallHits;
    // The level's decal manager (none until one is spawned).
    AKvDecalManager* m_DecalManager;
    TArrayNoInit<APlayerController*> PlayerControllers;
    TArrayNoInit<APlayerReplicationInfo*> PlayerReplicationInfos;
    // The session's player count, as clients see it.
    INT NumPlayers;
    TArrayNoInit<AKvAbstractSoundReplicationInfo*> SoundReplicationInfos;
    TArrayNoInit<UKvMissionObjectiveBase*> MissionObjectives;
    TArrayNoInit<UTexture*> LevelTextures;
    QWORD LinkedZones[64];
    // Bit 0: slots 1-4, 6, 8, 10, 11 may play; bit 1: ambience and in-game
    // sounds run; bit 2: set by the audio subsystem when no fade runs.
    BYTE SoundFlags;
    FGameTypeInfo GameTypeInfos[15];
    FStringNoInit ComputerName;
    FStringNoInit EngineVersion;
    FStringNoInit MinCompatibleVersion;
    FStringNoInit DefaultGameClass;
    FStringNoInit NextTravelURL;
    FStringNoInit LevelTexts[7];
    FStringNoInit TerroristClassNames[2];
    FStringNoInit LevelTextsB[5];
    FStringNoInit LevelTextsC[4];
    BYTE ActionState;
    INT Year;
    INT Month;
    INT Day;
    INT DayOfWeek;
    INT Hour;
    INT Minute;
    INT Second;
    INT Millisecond;
    // Third flag word.
    DWORD bPhysicsVolumeListBuilt : 1;
    // The last frame took longer than the client's lowest wanted frame
    // rate allows (or 5 frames a second below it).
    DWORD bLowFrameRate : 1;
    DWORD bVeryLowFrameRate : 1;
    // The players' items travel with them on a server travel.
    DWORD bTravelItems : 1;
    // The draw never runs the device's precache passes for this level.
    DWORD bNoPrecachePass : 1;
    DWORD : 27;
    // Set while the talk keys may start and stop talking.
    BYTE bTalkEnabled;
    // 0 in play; 2 while the level is saved, 1 while a saved game loads, 4
    // while the draw renders a frame in which the device precaches.
    BYTE ActivityState;
    // Seconds left before the travel to NextTravelURL starts.
    FLOAT SwitchCountdown;
    // The round time in seconds the host chose for this session.
    FLOAT RoundTime;
    // Flags the draw reads. In play: the menus' pages are gone (the front
    // end clears it while they show); kept over the load of a saved game.
    enum { RENDERFLAG_InPlay = 0x40 };
    BYTE RenderFlags;
    // The game types the level's script offers, with their game modes (2
    // cooperative, 3 adversarial) and names; an entry without a name does
    // not count.
    struct FGameTypeEntry
    {
        BYTE GameType; // EKvGameType
        BYTE GameMode; // EGameModeInfo
        FStringNoInit Name;
    };
    FGameTypeEntry GameTypeTable[25];
    // The mask of the scope's blur (bScopeVision), set by script with it,
    // and the texture the blur adds.
    UTexture* ScopeBlurMask;
    UTexture* ScopeBlurAdd;
    // The motion blur the full-screen effects draw, 0 (off) to 255.
    INT MotionBlurIntensity;
    // Any value but 0 makes the full-screen effects run.
    FLOAT EffectAmount;
    // The terrain items a downward trace accepts as floor tags.
    INT FloorTagLow;
    INT FloorTagHigh;
    // The area the radar maps (two corners; the larger side spans the
    // window); in a networked game, someone talks and who.
    FVector m_vRadarMin;
    FVector m_vRadarMax;
    BYTE m_bSomeoneTalking;
    FStringNoInit m_szTalkerName;

    // Empties the texts of the game-type records, keeping their words.
    ALevelInfo();
    ~ALevelInfo() override { ConditionalDestroy(); }

    void PostLoad() override;
    void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;
    void SetVolumes(TArray<AActor*>* Volumes = nullptr) override;
    void CheckForErrors() override;

    // The level's default physics volume, spawned on first use.
    APhysicsVolume* GetDefaultPhysicsVolume();
    // The physics volume of highest priority that encompasses Point (at
    // least the default one); with bUseTouch only the actor's touched
    // volumes are searched.
    using AActor::GetPhysicsVolume;
    APhysicsVolume* GetPhysicsVolume(FVector Point, AActor* Actor, UBOOL bUseTouch);
    // Prepares the level for a restart of the mission.
    void ResetLevelInNative();
    // Whether a sound in zone ZoneB is heard in zone ZoneA.
    UBOOL IsSoundAudibleFromZone(INT ZoneA, INT ZoneB) const;
    // Every zone link goes both ways.
    void MakeZoneLinksMutual();

    // Natives.
    DECLARE_FUNCTION(execResetLevelInNative)
    DECLARE_FUNCTION(execGetCampaignNameFromParam)
    DECLARE_FUNCTION(execIsSoundAudibleFromZone)
    DECLARE_FUNCTION(execFinalizeLoading)
    DECLARE_FUNCTION(execSetBankSound)
    DECLARE_FUNCTION(execGetAddressURL)
    DECLARE_FUNCTION(execGetLocalURL)
};

class ASkyZoneInfo : public AZoneInfo
{
    DECLARE_ENGINE_CLASS(ASkyZoneInfo, AZoneInfo, 0, Engine)
public:
    ASkyZoneInfo() {}
};

class AWarpZoneInfo : public AZoneInfo
{
    DECLARE_ENGINE_CLASS(AWarpZoneInfo, AZoneInfo, 0, Engine)

public:
    FStringNoInit OtherSideURL;
    // The frame relating the two sides of the portal.
    FCoords WarpCoords;
    FStringNoInit Destinations[8];
    // The zone's name, and the name of the zone it leads to.
    FName WarpTag;
    FStringNoInit OtherSideName;
    // The other end and its level, linked by the script event "Generate";
    // the zone number the level walk compares with a warp view's zone.
    AWarpZoneInfo* OtherSide;
    ULevel* OtherSideLevel;
    INT iWarpZone;

    AWarpZoneInfo() {}
    ~AWarpZoneInfo() override { ConditionalDestroy(); }
    void AddMyMarker(AActor* S) override;

    // Natives.
    DECLARE_FUNCTION(execWarp)
    DECLARE_FUNCTION(execUnWarp)
};

/*-----------------------------------------------------------------------------
	Navigation points.
-----------------------------------------------------------------------------*/

class ANavigationPoint : public AActor
{
    DECLARE_ENGINE_CLASS(ANavigationPoint, AActor, 0, Engine)

public:
    // Route search: best cost from the start (10000000 until reached), the
    // cost of entering the point, and the designer's extra cost every clear
    // copies into TraversalCost.
    INT SearchWeight;
    INT TraversalCost;
    INT BaseCost;
    // Flag word. A move toward the point asks it to prepare
    // ("SuggestMovePreparation"), or asks again over a path whose first flag
    // is set (bSpecialMove, bSpecialForced); bMustReachCentre and
    // bNoArrivalOffset forbid stopping short of it.
    DWORD bSpecialMove : 1;
    DWORD bPathBlocked : 1;
    DWORD bSpecialForced : 1;
    DWORD bForwardPathsOnly : 1;
    DWORD bMustReachCentre : 1;
    DWORD bNoArrivalOffset : 1;
    DWORD : 3;
    DWORD bExcludedFromPaths : 1;
    DWORD bNoBaseRequired : 1;
    DWORD bPathsDirty : 1;
    DWORD bNoAutoPaths : 1;
    DWORD bPathSourceOnly : 1;
    DWORD bScriptedPathCost : 1;
    DWORD bReachableFromAll : 1;
    DWORD bReachPrecisely : 1;
    DWORD : 15;
    // The level's chain of points (from the level info's
    // NavigationPointList); the search's ordered list, then the found
    // route; the point the search reached this one from.
    ANavigationPoint* NextNavigationPoint;
    ANavigationPoint* NextInSearch;
    ANavigationPoint* PrevInSearch;
    ANavigationPoint* SearchParent;
    FName ProscribedPaths[4];
    FName ForcedPaths[4];
    TArrayNoInit<UReachSpec*> ReachSpecs;
    // The end point of the current route search.
    DWORD bSearchGoal : 1;
    DWORD : 31;

    ANavigationPoint() {}
    ~ANavigationPoint() override { ConditionalDestroy(); }

    void Destroy() override;
    void PostEditMove() override;
    void Spawned() override;
    void CheckForErrors() override;

    virtual UBOOL ProscribedPathTo(ANavigationPoint* Dest);
    virtual void addReachSpecs(APawn* Scout, INT bOnlyChanged = 0);
    virtual void PostaddReachSpecs(APawn*) {}
    virtual void InitForPathFinding() {}
    virtual void SetupForcedPath(APawn*, UReachSpec*) {}
    virtual void ClearPaths();
    virtual void FindBase() {}
    // Removes the paths a detour of at most 1.2 times their length makes
    // redundant (and those already marked bPruned); answers how many it
    // found redundant.
    virtual INT PrunePaths();
    // PrunePaths' marking (bPruned) without the removal; a path ending at
    // KeepEnd is never marked.
    INT MarkRedundantPaths(const AActor* KeepEnd);
    virtual UBOOL IsIdentifiedAs(FName ActorName);
    // Reports each point of the level's chain that cannot reach this
    // bReachableFromAll point; always 1.
    virtual UBOOL ReviewPath(APawn* Scout);

    // A detour from here to StraightPath's end, shorter than 1.2 times it
    // with Accumulated already walked, over paths no harder than it.
    INT FindAlternatePath(UReachSpec* StraightPath, INT Accumulated);
    // Removes the paths marked bPruned.
    void CleanUpPruned();
    // Whether Dest is reachable within MaxDist over the recorded paths.
    INT CanReach(ANavigationPoint* Dest, FLOAT MaxDist);

    // The first path (UReachSpec) of ReachSpecs that ends at Dest, or null.
    UReachSpec* GetReachSpecTo(ANavigationPoint* Dest);
    // Forgets the route search: unreached weight, no links, not the goal,
    // TraversalCost = BaseCost.
    void ClearSearchState();
};

class ADoor : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(ADoor, ANavigationPoint, 0, Engine)
public:
    DWORD : 3;
    // PrePath switched actor collision off on one of the door's movers.
    DWORD bDoorCollisionSuspended : 1;
    DWORD : 28;
    // The lead mover (the others follow through Follower), and the Tag of
    // the movers that make up the door.
    AMover* MyDoor;
    FName DoorTag;
    ADoor() {}
    AActor* AssociatedLevelGeometry() override;
    UBOOL HasAssociatedLevelGeometry(AActor* Other) override;
    void PrePath() override;
    void PostPath() override;
    void PostaddReachSpecs(APawn* Scout) override;
    void InitForPathFinding() override;
    void FindBase() override {}
    UBOOL IsIdentifiedAs(FName ActorName) override;
};

class APathNode : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(APathNode, ANavigationPoint, 0, Engine)
public:
    APathNode() {}
    // Bytes the node takes: its record and one reference per slot of its path list.
    virtual INT MemFootprint();
};

class ASmallNavigationPoint : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(ASmallNavigationPoint, ANavigationPoint, 0, Engine)
public:
    ASmallNavigationPoint() {}
};

class AAIMarker : public ASmallNavigationPoint
{
    DECLARE_ENGINE_CLASS(AAIMarker, ASmallNavigationPoint, 0, Engine)
public:
    // The AI script the marker stands for.
    AAIScript* MarkedScript;
    AAIMarker() {}
    UBOOL IsIdentifiedAs(FName ActorName) override;
};

class ALadder : public ASmallNavigationPoint
{
    DECLARE_ENGINE_CLASS(ALadder, ASmallNavigationPoint, 0, Engine)
public:
    // The ladder volume the point belongs to.
    ALadderVolume* MyLadder;
    // The next ladder point of the volume's LadderList.
    ALadder* NextLadder;
    ALadder() {}
    UBOOL ProscribedPathTo(ANavigationPoint* Dest) override;
    void addReachSpecs(APawn* Scout, INT bOnlyChanged = 0) override;
    void InitForPathFinding() override;
    void ClearPaths() override;
};

class AAutoLadder : public ALadder
{
    DECLARE_ENGINE_CLASS(AAutoLadder, ALadder, 0, Engine)
public:
    AAutoLadder() {}
    UBOOL IsIdentifiedAs(FName ActorName) override;
};

class APlayerStart : public ASmallNavigationPoint
{
    DECLARE_ENGINE_CLASS(APlayerStart, ASmallNavigationPoint, 0, Engine)
public:
    APlayerStart() {}
    void addReachSpecs(APawn* Scout, INT bOnlyChanged = 0) override;
};

class AWarpZoneMarker : public ASmallNavigationPoint
{
    DECLARE_ENGINE_CLASS(AWarpZoneMarker, ASmallNavigationPoint, 0, Engine)
public:
    // The warp zone the marker stands for.
    AWarpZoneInfo* MarkedWarpZone;
    AWarpZoneMarker() {}
    void addReachSpecs(APawn* Scout, INT bOnlyChanged = 0) override;
    UBOOL IsIdentifiedAs(FName ActorName) override;
};

/*-----------------------------------------------------------------------------
	Object classes of the engine package.
-----------------------------------------------------------------------------*/

// A path of the navigation network, from Start to End: the largest
// cylinder measured to pass, the abilities it needs (EReachSpecFlags), the
// largest landing speed met and its length (all truncated). Stored as the
// script class's properties.
class UReachSpec : public UObject
{
    DECLARE_ENGINE_CLASS(UReachSpec, UObject, 0, Engine)
public:
    BYTE bPruned;
    INT Distance;
    INT CollisionRadius;
    INT CollisionHeight;
    DWORD ReachFlags;
    INT MaxLandingVelocity;
    // Forced by name, not measured.
    DWORD bForced : 1;
    DWORD : 31;
    ANavigationPoint* Start;
    ANavigationPoint* End;

    UReachSpec() {}
    ~UReachSpec() override { ConditionalDestroy(); }

    // Everything zero or null.
    void Init();
    // Measures the path from Start to End with the path-building scout; 0
    // (fields kept) when there is none.
    INT defineFor(ANavigationPoint* InStart, ANavigationPoint* InEnd, APawn* Scout);
    INT findBestReachable(APawn* Scout);
    // True when this path is no harder than Other.
    UBOOL operator<=(const UReachSpec& Other) const;
    // The debug colour (red, green, blue, alpha 0).
    FPlane PathColor() const;
};

class ULevelSummary : public UObject
{
    DECLARE_ENGINE_CLASS(ULevelSummary, UObject, 0, Engine)

public:
    INT SummaryWord;
    FStringNoInit Title;
    FStringNoInit Author;
    FStringNoInit LevelEnterText;

    ULevelSummary() {}
    ~ULevelSummary() override { ConditionalDestroy(); }
    void PostLoad() override;
};

// The mesh modifier (a vertex mover) the render device applies while a
// mesh is drawn: its mode (0 or below: off) and seven parameters.
class UEModifier : public UObject
{
    DECLARE_ENGINE_CLASS(UEModifier, UObject, 0, Engine)
public:
    BYTE Mode = 0;
    FLOAT Parameters[7] = {};
    UEModifier() {}
};

class UKvAbstractTerroristMgr : public UObject
{
    DECLARE_ENGINE_CLASS(UKvAbstractTerroristMgr, UObject, 0, Engine)
public:
    UKvAbstractTerroristMgr() {}
};

class UKvMissionObjectiveBase : public UObject
{
    DECLARE_ENGINE_CLASS(UKvMissionObjectiveBase, UObject, 0, Engine)

public:
    FStringNoInit ObjectiveTexts[5];

    // The texts start empty; whatever the defaults held is freed.
    UKvMissionObjectiveBase()
    {
        for (FStringNoInit& Text : ObjectiveTexts)
            Text.Empty();
    }
    ~UKvMissionObjectiveBase() override { ConditionalDestroy(); }
    virtual UBOOL CheckForTag(FName) { return 0; }
};

// The player's input shaping: the turn acceleration state lives here for
// as long as its controller (the object's outer).
class UPlayerInput : public UObject
{
    DECLARE_ENGINE_CLASS(UPlayerInput, UObject, 0xc, Engine)
public:
    // Sign of the last turn (1, -1; 0 at first).
    INT TurnDirection;
    // The turn axis at full deflection.
    FLOAT TurnMax;
    // Both 0..1: the ramp up after a turn starts, and the hold at full turn.
    FLOAT TurnRamp;
    FLOAT TurnHold;

    UPlayerInput() {}

    // Scales the controller's axes to the frame, accelerates the turn and
    // decides walking; nothing when the outer is no player controller.
    void DealWithPlayerInputEvent(FLOAT DeltaTime);

    // Natives.
    DECLARE_FUNCTION(execDealWithPlayerInputEvent)
};

class UCheatManager : public UObject
{
    DECLARE_ENGINE_CLASS(UCheatManager, UObject, 0, Engine)
public:
    UCheatManager() {}
};


// Creates and links the record of every class of the engine and "IpDrv"
// packages that is not there yet; every binary calls it before the object
// system starts (or later: new records then register at once).
void RegisterEngineClasses();
