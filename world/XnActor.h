// AActor: the native record of every object placed in a level, its flag
// words, its virtual operations in slot order and its core operations.
//
// AActor's operations are defined over these files:
//   XnActor.cpp            events, state code, archive, transforms, physics
//                          entry points and the operations of no other file
//   XnLevelZones.cpp       zone and volume changes
//   XnLevelMoves.cpp       owner, base and touch changes, bumps
//   XnExplosionDamage.cpp  an explosion's damage around the actor
//   XnLevTic.cpp           the frame ticks, timers and physics step (with the
//                          level's tick); also the controllers' and pawns'
//                          ticks
//   XnErrorChecking.cpp    the map checks (CheckForErrors) of every actor class
#pragma once

#include "core/XnGeometry.h"
#include "core/XnClass.h"
#include "render/XnStoredVertices.h"

class AActor;
class ABrush;
class AController;
class APlayerController;
class AKvAbstractCircumstantialActionQuery;
class APawn;
class AZoneInfo;
class USound;
class ALevelInfo;
class APhysicsVolume;
class ANavigationPoint;
class AKvColBox;
class ULevel;
class UMesh;
class UStaticMesh;
class UStaticMeshInstance;
class UEModifier;
class UMeshInstance;
class UKvAnimInfo;
class UModel;
class UConvexVolume;
class UKarmaParamsCollision;
class UMaterial;
class UPrimitive;
class UReachSpec;
class UCanvas;
class UViewport;
class FCollisionHashBase;
class FCameraSceneNode;
class FLevelSceneNode;
class FRenderInterface;
class FDynamicActor;
class FDynamicLight;
class AProjector;
class AKvLightProjector;
struct FCheckResult;

// Movement modes of Physics.
enum EPhysics : BYTE
{
    PHYS_None = 0,
    PHYS_Walking = 1,
    PHYS_Falling = 2,
    PHYS_Flying = 3,
    PHYS_Rotating = 4,
    PHYS_Projectile = 5,
    PHYS_MovingBrush = 7,
    PHYS_Trailer = 8,
    PHYS_Ladder = 9,
    PHYS_RootMotion = 10,
};

// Role and RemoteRole.
enum ENetRole : BYTE
{
    ROLE_None = 0,
    ROLE_DumbProxy = 1,
    ROLE_SimulatedProxy = 2,
    ROLE_AutonomousProxy = 3,
    ROLE_Authority = 4,
};

// The values of DrawType that native code tests.
enum EDrawType : BYTE
{
    DT_Sprite = 1,
    DT_Mesh = 2,
    DT_Brush = 3,
    DT_StaticMesh = 8,
    DT_Particle = 10,
    DT_AntiPortal = 11,
};

// The tick kind handed to every actor's Tick.
enum ELevelTick
{
    LEVELTICK_TimeOnly = 0,
    LEVELTICK_ViewportsOnly = 1,
    LEVELTICK_All = 2,
};

// Game types 0..12 of the availability bytes.
typedef INT EKvGameType;
enum { KV_GAMETYPE_COUNT = 13 };

// A point's zone actor, BSP leaf and zone number (0..127; 0 = no explicit zone).
struct FPointRegion
{
    AZoneInfo* Zone;
    INT iLeaf;
    BYTE ZoneNumber;

    FPointRegion() {}
    explicit FPointRegion(AZoneInfo* InZone) : Zone(InZone), iLeaf(INDEX_NONE), ZoneNumber(0) {}
};

class AActor : public UObject
{
    DECLARE_ENGINE_CLASS(AActor, UObject, 0x100800, Engine)

public:
    BYTE Physics;
    BYTE Role;
    BYTE RemoteRole;
    BYTE DrawType;
    BYTE Style; // render style: how a sprite blends
    BYTE bStaticTraceable;
    BYTE GameTypeExclusion[7];
    BYTE MaxSkippedTicks;
    BYTE SkippedTickCount;
    // A development mark the viewport's "NV" command writes (I=); kept in
    // the record's padding, no script property.
    BYTE MarkIndex;
    // The renderer's zone tests never see the actor while this is 0 (no
    // script property: 1 for every actor made).
    BYTE bVisibleInZones;
    INT TickGroupIndex;
    // The renderer's records kept on a light and on a static actor: the
    // light's FDynamicLight (made by the level pass, freed when the actor
    // is destroyed) and the actor's FDynamicActor (made by the level walk,
    // freed whenever UpdateRenderData runs and when the actor is destroyed).
    FDynamicLight* DynamicLight;
    FDynamicActor* RenderData;

    // The seventeen flag bytes, as the script's boolean words lay them out:
    // flag byte n, bit b is bit 8(n-1)+b.
    // Flag bytes 1 to 4.
    DWORD : 3;
    DWORD bStatic : 1;
    DWORD bHidden : 1;
    DWORD bNoDelete : 1;
    DWORD : 1;
    DWORD bAcceptsAttachments : 1;
    DWORD : 3;
    DWORD bExplosionTarget : 1;
    DWORD bDeleteMe : 1;
    DWORD : 2;
    DWORD bTimerLoop : 1;
    DWORD : 2;
    DWORD bTickWhilePaused : 1;
    // Kept out of play by script (a weapon not yet handed out); cleared as a
    // wave sends its terrorist in.
    DWORD bSkipTick : 1;
    DWORD bSkipTickWhenUnseen : 1;
    DWORD bWorldGeometry : 1;
    DWORD bAcceptsProjectors : 1;
    // Receives projectors that take only marked actors.
    DWORD bAcceptsMarkedProjectors : 1;
    DWORD : 1;
    DWORD bProjectorsFollow : 1;
    DWORD bOnlyAffectPawns : 1;
    // Set by script: the actor's game tick does nothing (a wave spawns no
    // one).
    DWORD bStasis : 1;
    DWORD : 2;
    // Something to replicate changed.
    DWORD bNetDirty : 1;
    DWORD bNetUpdatePending : 1;
    // Flag bytes 5 to 8.
    DWORD bLateStatic : 1;
    DWORD : 6;
    // Navigation points must not stand on the actor.
    DWORD bNotNavigationBase : 1;
    DWORD : 6;
    DWORD bRemovedByZone : 1;
    DWORD : 1;
    DWORD : 2;
    DWORD bLocalOnly : 1;
    DWORD bIgnoreSpawnTag : 1;
    DWORD : 4;
    DWORD : 4;
    DWORD bHardAttach : 1;
    DWORD : 3;
    // Flag bytes 9 to 12.
    DWORD bCastsShadows : 1;
    DWORD : 3;
    DWORD bCollideWhenPlacing : 1;
    DWORD : 1;
    DWORD bMovable : 1;
    DWORD bShouldBaseAtStartup : 1;
    DWORD bPendingDelete : 1;
    DWORD bUseVisibilityPoint : 1;
    DWORD : 1;
    DWORD bCollideActors : 1;
    DWORD bCollideWorld : 1;
    DWORD : 1;
    DWORD bBlockActors : 1;
    DWORD bBlockPlayers : 1;
    DWORD bForceBlock : 1;
    DWORD bStaticProjTarget : 1;
    DWORD bProjTarget : 1;
    DWORD bHonourForceBlock : 1;
    DWORD bSeeThrough : 1;
    DWORD bPawnsPassThrough : 1;
    DWORD bShootThrough : 1;
    DWORD bTraceNodeFlag : 1;
    DWORD : 1;
    DWORD bCollisionIgnoresRotation : 1;
    // A corona light: the level walk collects it for the corona pass and it
    // draws no sprite.
    DWORD bCorona : 1;
    // Drawn by its owner, not by the level walk.
    DWORD bDrawWithOwner : 1;
    // Seen only from its owner's view; not seen from it (unless in third
    // person).
    DWORD bVisibleToOwnerOnly : 1;
    DWORD bHiddenFromOwner : 1;
    DWORD : 1;
    DWORD bRenderable : 1;
    // Flag bytes 13 to 16. Bullets hit the actor (besides bProjTarget and
    // bWorldGeometry); a bullet's hit sends it no KvTakeDamage event.
    DWORD m_bBulletTarget : 1;
    DWORD m_bNoBulletDamageEvent : 1;
    DWORD : 3;
    DWORD bTurnToFocus : 1;
    DWORD bInterpolating : 1;
    DWORD bJustTeleported : 1;
    // Answers the traces of projectors (trace flag 0x8000).
    DWORD bBlockSpecialTraces : 1;
    // Collision size, draw scale or rotation changed: refresh what depends
    // on them.
    DWORD bCollisionChanged : 1;
    // Left alone outside every zone.
    DWORD bIgnoreOutOfWorld : 1;
    // Falling or flying as a projectile, bounces off what it hits.
    DWORD bBounce : 1;
    // The rotation step turns each component the way RotationRate's sign
    // says; or toward DesiredRotation.
    DWORD bFixedRotationDir : 1;
    // Travels with its player to the next level (its travel text).
    DWORD bTravel : 1;
    DWORD bRotateToDesired : 1;
    // A static-mesh actor collides as its cylinder, not its triangles.
    DWORD bUseCylinderCollision : 1;
    DWORD : 2;
    DWORD bSkipBeginPlay : 1;
    // Turning toward DesiredRotation: a game pawn's turn step (a player's
    // pawn takes it from its controller).
    DWORD bTurningToDesired : 1;
    // Both set: a game pawn destroys itself silently at its next tick.
    DWORD bDestroyOnTick : 1;
    DWORD bQuietDestroy : 1;
    DWORD : 2;
    DWORD : 2;
    DWORD bOptionExcluded : 1;
    DWORD bKeepInActorList : 1;
    // Hidden with bHidden when the game type leaves the actor out; a
    // permanent actor with bDestroyWhenUnavailable is destroyed instead.
    DWORD bHiddenUnavailable : 1;
    DWORD bDestroyWhenUnavailable : 1;
    DWORD : 2;
    // Flag byte 17.
    DWORD bHalfwayStop : 1;
    DWORD : 3;
    DWORD bTickOnlyWhenSeen : 1;
    // A soft-body actor: the level pass draws its body (set in the soft-body
    // classes' defaults).
    DWORD bHasSoftBody : 1;
    DWORD : 1;
    DWORD bNeverTick : 1;
    // Reported to a pawn's controller ("SeeActor") when it blocks the pawn's
    // view of its enemy.
    DWORD bNotifySightBlocked : 1;
    DWORD : 23;

    FLOAT LastRenderTime;
    FLOAT TimerRate;
    FLOAT TimerCounter;
    FLOAT LifeSpan;
    FLOAT LatentFloat;
    FLOAT DrawScale;
    FLOAT CollisionRadius;
    FLOAT CollisionHeight;
    // As a light: its brightness (255 full) and reach (WorldLightRadius).
    FLOAT LightBrightness;
    FLOAT LightRadius;
    FLOAT SkippedTickTime;
    // Replication priority; possession sets it.
    FLOAT NetPriority;
    // 0..1: how far the look has blended from the pawn's earlier look
    // offset to RotationOffset (pawns not driven by a player).
    FLOAT RotationOffsetBlend;
    // Nonzero: a hit makes the actor react (the pending action's parameter).
    BYTE HitReaction;
    AActor* Owner;
    ALevelInfo* Level;
    APawn* Instigator;
    AActor* Base;
    AActor* Deleted;
    APhysicsVolume* PhysicsVolume;
    UMesh* Mesh;
    UStaticMesh* StaticMesh;
    UStaticMeshInstance* StaticMeshInstance;
    // Handed to the render interface while the static mesh is drawn.
    UEModifier* MeshModifier;
    UModel* Brush;
    UConvexVolume* AntiPortal;
    // The material a sprite is drawn with; soft bodies draw with it too.
    UMaterial* Texture;
    AActor* ColBox;
    // Head of the queue of actors awaiting "PostTouch", linked through
    // their own PendingTouch.
    AActor* PendingTouch;
    FName Tag;
    FName AttachTag;
    FName AttachmentBone;
    TArrayNoInit<AZoneInfo*> Zones;
    TArrayNoInit<AActor*> Touching;
    TArrayNoInit<AActor*> Attached;
    TArrayNoInit<UMaterial*> Skins;
    FPointRegion Region;
    FVector Location;
    FRotator Rotation;
    FVector Velocity;
    FVector Acceleration;
    FVector RelativeLocation;
    FRotator RelativeRotation;
    FMatrix HardRelMatrix;
    FVector DrawScale3D;
    FVector PrePivot;
    // Displayed position of an autonomous pawn, eased toward Location.
    FVector SmoothedLocation;
    FVector VisibilityPoint;
    FRotator RotationRate;
    FRotator DesiredRotation;
    // GTicks when the actor was last drawn.
    INT LastRenderTick;
    UObject* JoinedGroup;
    // The tick word.
    DWORD bTicked : 1;
    DWORD : 31;
    // Progress (0 to 1) of the latest bone-rotation blend of the actor's
    // skeletal instance; pawn code reads it.
    FLOAT BoneBlendProgress;
    // Drawing and lighting: at most this many dynamic lights; how brightly it
    // is lit (0..255, measured by skeletal rendering for pawns that ask, read
    // by sight checks); its heat signature (0: none, below 127 cold).
    BYTE MaxLights;
    BYTE LightLevel;
    BYTE HeatValue;
    // As a light: its type (0 emits none) and effect (20 shines along its
    // rotation's X axis); its colour's hue (0 red, 85 green, 170 blue) and
    // saturation (255: white); the period and phase of its animation; a spot
    // light's cone (in 1/256).
    BYTE LightType;
    BYTE LightEffect;
    BYTE LightHue;
    BYTE LightSaturation;
    BYTE LightPeriod;
    BYTE LightPhase;
    BYTE LightCone;
    // The bone the last per-bone line check hit (0: none); damage reads it.
    BYTE HitBone;
    // Mesh detail may drop with distance; drawn without lights; lit as its
    // owner is; its skeleton view is highlighted.
    DWORD bAllowLOD : 1;
    DWORD bUnlit : 1;
    DWORD bLightingFromOwner : 1;
    DWORD bSkeletonHighlight : 1;
    // Static lighting: asked for (static actors always are); kept out of it
    // (either editor-hide flag); to be redone (set when the actor or a light
    // moves); shadows traced. As a light: dynamic (no static lighting).
    // Exempt from projectors that lie on upward faces only.
    DWORD bStaticLighting : 1;
    DWORD bHiddenEd : 1;
    DWORD bHiddenEdGroup : 1;
    DWORD bLightingDirty : 1;
    DWORD bShadowCast : 1;
    DWORD bLightIsDynamic : 1;
    DWORD bNoUpwardOnlyProjectors : 1;
    // Drawn without its zone's ambient light (the sky actors); queued by
    // the level pass without the zone test; a light whose lighting is not
    // baked (its record is made afresh every frame); a translucent actor
    // kept at the far end of the sorted pass.
    DWORD bNoAmbient : 1;
    DWORD bAlwaysVisible : 1;
    DWORD bLightNotBaked : 1;
    DWORD bSortFirst : 1;
    // A light never handed to the render interface for meshes or BSP.
    DWORD bExcludeGeometry : 1;
    DWORD : 16;
    // A light lights an actor when the low 11 bits of their groups meet
    // (script stores them as two bytes, the low first).
    _WORD LightGroups;
    // Added to the zones' ambient light (255: a pulse); the ambient light's
    // scale and offset (the result wraps at 256, not clamped).
    BYTE AmbientGlow;
    FColor AmbientOffset;
    FLOAT AmbientScale;
    // Drawing: a fade-out static mesh that expired is hidden for good; it
    // fades out (gone once 60 ticks out of view or 20 seconds after
    // TimeStamp); a bone attachment drawn even at coarse detail; placed by
    // AttachMatrix when drawn with its owner; drawn by its rope; the lights
    // reaching it are line-checked; selected in the editor.
    DWORD bHiddenForGood : 1;
    DWORD bFadeOut : 1;
    DWORD bDrawAtLowDetail : 1;
    DWORD bUseAttachMatrix : 1;
    DWORD bHasRope : 1;
    DWORD bTraceLights : 1;
    DWORD bSelected : 1;
    // Editor marks: the actor may not be moved; it is kept on the terrain.
    DWORD bLockLocation : 1;
    DWORD bAutoAlignToTerrain : 1;
    // Heat vision sees warm pawns through the actor; the viewport's
    // marked-actor pass draws it again after the scene.
    DWORD bHeatSeeThrough : 1;
    DWORD bMarked : 1;
    DWORD : 21;
    // The floor tags of a floor trace that hits the actor: taken when moving
    // down and when moving up; -1 none.
    INT LowerFloorTag;
    INT UpperFloorTag;
    // The engine-clock time a fade-out actor counts from.
    FLOAT TimeStamp;
    // An attachment's placement relative to its owner, with bUseAttachMatrix.
    FMatrix AttachMatrix;
    UMeshInstance* MeshInstance;
    // A skeletal instance's animation state, set only while a saved game is
    // written (and written with the actor).
    UKvAnimInfo* SavedAnimInfo;
    ULevel* XLevel;
    TArrayNoInit<INT> Leaves;
    // What the collision octree keeps on a filed actor (native only, never
    // saved): the 32-bit addresses of the nodes holding it, the box it was
    // filed with, how it was filed, the last query that examined it and its
    // location when filed.
    TArrayNoInit<INT> OctreeNodes;
    FBox HashBox;
    FVector HashBoxCenter;
    FVector HashBoxExtent;
    DWORD bHashSingleNode : 1;
    // Its refusal for lying outside the world cube has been logged (cleared
    // when it is filed again).
    DWORD bHashRefusalLogged : 1;
    // Blocks rigid bodies (with a parameter object).
    DWORD bBlockKarma : 1;
    // Drawn highlighted (a brush's outline shows in solid views too).
    DWORD bHighlighted : 1;
    // A light that moved or changed since its lighting was baked, and a
    // light that changes while the game runs.
    DWORD bLightChanged : 1;
    DWORD bDynamicLight : 1;
    // Closes the zone portals of the brushes that name it their portal
    // actor. As a light: lights actors (the level walk hands it to the
    // leaves it permeates).
    DWORD bClosesPortal : 1;
    DWORD bActorLight : 1;
    // Shown with an arrow along its rotation in the editor's views.
    DWORD bDirectional : 1;
    DWORD HashQueryStamp;
    FVector HashLocation;
    UKarmaParamsCollision* KarmaParams;
    // Added to the item number of hits on the actor (terrain adds its quad
    // codes to it).
    INT ItemBase;
    TArrayNoInit<FProjectorRelativeRenderInfo> Projectors;
    // Sound: heard within AudibleRadius (engine units); the roll-off's
    // saturation, transition and inaudible distances; placed on the actor
    // when positional; the alternate sound form (deferred voice, alternate
    // zone ambience on a player controller).
    FLOAT AudibleRadius;
    FLOAT RollOffSaturation;
    FLOAT RollOffTransition;
    FLOAT RollOffInaudible;
    DWORD bPositionalSound : 1;
    DWORD bSoundAlternate : 1;
    // Ambience the audio subsystem starts while the listener is near:
    // playing now; only from the actor's own zone; once only; the zone list
    // says where it is heard (else where not); needs a clear line of sight;
    // its one play happened.
    DWORD bAmbiencePlaying : 1;
    DWORD bAmbienceOwnZoneOnly : 1;
    DWORD bAmbiencePlayOnce : 1;
    DWORD bAmbienceZonesInclusive : 1;
    DWORD bAmbienceNeedsSight : 1;
    DWORD bAmbiencePlayedOnce : 1;
    USound* AmbienceSound;
    USound* AmbienceStopSound;
    TArrayNoInit<AZoneInfo*> AmbienceZones;
    // As a corona light: how bright its corona is, the least and greatest
    // size of the quad's half-axes (world units), and, for a glow light,
    // dimming as it turns away from the viewer.
    FLOAT CoronaBrightness;
    FLOAT MinCoronaSize;
    FLOAT MaxCoronaSize;
    DWORD bDirectionalCorona : 1;
    DWORD : 31;
    // Editor data: the tag of the actors it points at, the sound heard
    // within AmbientSoundRadius around it, and two label numbers.
    FName TargetTag;
    USound* AmbientSound;
    FLOAT AmbientSoundRadius;
    INT EditorLabel[2];
    // Particle forces: 1 pushes the particles of emitters it touches along
    // its motion (other non-zero values only take part), within ForceRadius,
    // scaled by ForceScale.
    BYTE ForceType;
    FLOAT ForceRadius;
    FLOAT ForceScale;
    // The actor's floor on the mission's planning map (-1: none); for an
    // actor spanning two floors (a ladder) the second; its yaw on the
    // planning map (256 units a turn).
    INT m_iPlanningFloor;
    INT m_iPlanningFloor2;
    BYTE m_u8PlanningYaw;
    // How near the player must be to use the actor's circumstantial action.
    FLOAT CircumstantialRange;
    // The actor whose circumstantial action this one stands for (the chain
    // is followed to its end).
    AActor* ActionParent;
    // A static mesh whose upward faces take the player's point actions.
    DWORD bActionSurface : 1;
    DWORD : 31;

    // Leaves what the object system filled from the defaults, names too;
    // every actor is visible in zones.
    AActor()
        : bVisibleInZones(1), Tag(E_NoInit), AttachTag(E_NoInit), AttachmentBone(E_NoInit), TargetTag(E_NoInit)
    {
    }
    ~AActor() override;

    // Overrides of UObject, in slot order.
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
    void ProcessState(FLOAT DeltaSeconds) override;
    void PostLoad() override;
    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    UBOOL IsPendingKill() override final { return bDeleteMe; }
    void InitExecution() override;
    void PostEditChange() override;
    UBOOL IsPendingDelete() override { return bDeleteMe || bPendingDelete; }

    // The actor's own virtual operations, in slot order.
    virtual APawn* GetPlayerPawn() const { return nullptr; }
    virtual AActor* GetPawnOrColBoxOwner() const { return nullptr; }
    virtual UBOOL IsController() { return 0; }
    virtual UBOOL SetRotation(FRotator NewRotation);
    virtual UBOOL SetLocation(FVector NewLocation, UBOOL bNoCheck = 0);
    virtual UBOOL IsBlockedBy(const AActor* Other) const;
    virtual FLOAT WorldLightRadius() const { return 25.0f * (1.0f + LightRadius); }
    virtual UBOOL Tick(FLOAT DeltaTime, ELevelTick TickType);
    virtual void PostEditMove() {}
    virtual void PostEditLoad() {}
    virtual void PreRaytrace() {}
    virtual void PostRaytrace() {}
    virtual void Spawned() {}
    virtual UMaterial* GetSkin(INT Index);
    virtual FCoords ToLocal() const;
    virtual FCoords ToWorld() const;
    virtual FMatrix LocalToWorld() const;
    virtual FMatrix WorldToLocal() const;
    virtual void PostScriptDestroyed() {}
    virtual void PostLoadGame();
    virtual UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags);
    virtual UPrimitive* GetPrimitive() const;
    virtual void BeginTouch(AActor* Other);
    virtual UBOOL IsMovingBrush() const;
    virtual void NotifyBump(AActor* Other);
    virtual void SetBase(AActor* NewBase, FVector NewFloor = FVector(0, 0, 1), INT bNotifyActor = 1);
    virtual FRotator GetViewRotation();
    virtual void NotifyAnimEnd(INT Channel);
    virtual void UpdateAnimation(FLOAT DeltaSeconds);
    virtual void StartAnimPoll();
    virtual UBOOL CheckAnimFinished(INT Channel);
    virtual void UpdateTimers(FLOAT DeltaSeconds);
    virtual UBOOL CheckOwnerUpdated();
    virtual void TickAuthoritative(FLOAT DeltaSeconds);
    virtual void TickSimulated(FLOAT DeltaSeconds);
    virtual void TickSpecial(FLOAT DeltaSeconds);
    virtual UBOOL PlayerControlled();
    virtual void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA);
    virtual void RenderEditorSelected(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA);
    virtual void SetZone(UBOOL bTest, UBOOL bForceRefresh);
    virtual void SetVolumes(TArray<AActor*>* Volumes = nullptr);
    virtual void PostBeginPlay() {}
    virtual void setPhysics(BYTE NewPhysics, AActor* NewFloor = nullptr, FVector NewFloorV = FVector(0, 0, 1));
    virtual void performPhysics(FLOAT DeltaSeconds);
    virtual void BoundProjectileVelocity() {}
    virtual void processHitWall(FVector HitNormal, AActor* HitActor);
    virtual void processLanded(FVector HitNormal, AActor* HitActor, FLOAT RemainingTime, INT Iterations);
    virtual void physFalling(FLOAT DeltaTime, INT Iterations);
    virtual void SmoothHitWall(FVector HitNormal, AActor* HitActor);
    virtual void stepUp(FVector GravDir, FVector DesiredDir, FVector Delta, FCheckResult& Hit);
    virtual void AddMyMarker(AActor*) {}
    virtual AActor* AssociatedLevelGeometry();
    virtual UBOOL HasAssociatedLevelGeometry(AActor* Other);
    virtual void PlayAnim(INT Channel, FName SequenceName, FLOAT PlayAnimRate, FLOAT TweenTime, INT Loop,
                          INT Flag1, INT Flag2);
    virtual UBOOL IsRelevantToPawnRadar(APawn*) { return 0; }
    virtual UBOOL IsRelevantToPawnHeatVision(APawn*) { return 0; }
    virtual UBOOL TickThisFrame(FLOAT DeltaSeconds);
    virtual UBOOL GetUsedWeaponList(TArray<FString>&) { return 0; }
    virtual void CheckForErrors();
    virtual void PrePath() {}
    virtual void PostPath() {}
    virtual AActor* GetProjectorBase();
    // The actor whose ambient light this one takes: up the owners while each
    // takes its lighting from its owner.
    AActor* GetAmbientLightingActor();
    virtual AActor* GetVolume() { return nullptr; }
    virtual APhysicsVolume* GetPhysicsVolume() { return nullptr; }
    // What the player asking could do with this actor, into Query; a plain
    // actor offers nothing.
    virtual void KvQueryCircumstantialAction(FLOAT Distance, AKvAbstractCircumstantialActionQuery* Query,
                                             APlayerController* Asker);
    // What the audio bridge asks of an actor it plays sounds on (the game's
    // doors, sound actors, interactive objects and sound volumes answer
    // otherwise). Where its sounds come from: its location.
    virtual FVector GetAudioLocation() { return Location; }
    // The value of an audio switch when this actor gives it (true); false:
    // the bridge's own answer stands.
    virtual UBOOL GetAudioSwitch(INT /*Switch*/, INT& /*Value*/) { return 0; }
    // A voice (slots 6 and 8) starts playing on this actor: nothing.
    virtual void VoiceStarted(USound* /*Sound*/) {}
    // Whether the ambience list takes the actor besides the actors with an
    // ambience sound and the movers with an opening sound: no.
    virtual UBOOL IsAmbienceSource() { return 0; }
    // The ambience sound and stop sound of the actor's current state, when
    // they replace its ambience sound (true): none.
    virtual UBOOL GetStateAmbience(USound*& /*Sound*/, USound*& /*StopSound*/) { return 0; }
    // The ambience sounds a volume plays while it is the player's current
    // ambience (the alternate set or the plain one); null: none.
    virtual const TArray<USound*>* GetVolumeAmbience(UBOOL /*bAlternate*/) { return nullptr; }

    // Plain operations.
    // Changes the owner: "LostChild" to the old owner, "GainedChild" to the
    // new one, even when they are the same.
    void SetOwner(AActor* NewOwner);
    // Ends touching Other on both sides with their "UnTouch" events; this
    // actor hears nothing with bNoNotifySelf.
    void EndTouch(AActor* Other, UBOOL bNoNotifySelf);
    // Whether Other is this actor, one of its bases up the chain, or shares
    // a JoinedGroup with one of them.
    UBOOL IsJoinedTo(const AActor* Other) const;
    // Hangs Attachment from the named bone of this actor's skeletal mesh, or
    // takes it off; false when refused.
    UBOOL AttachToBone(AActor* Attachment, FName BoneName);
    UBOOL DetachFromBone(AActor* Attachment);
    // RelativeRotation from the world rotations of this actor and its base.
    void UpdateRelativeRotation();
    // Whether the two actors' collision overlaps; Hit is filled by a
    // primitive test when given.
    UBOOL IsOverlapping(AActor* Other, FCheckResult* Hit = nullptr);
    // The frame tick's work for an actor a remote player moves (RemoteRole
    // 3): authoritative under a local player's controller, else the state
    // code and timers (and a falling free weapon's physics).
    void TickAutonomousProxy(FLOAT DeltaSeconds);
    // Drops the actor onto the floor below it (a floor steeper than about
    // 45 degrees is none) and bases it there.
    void PutOnGround();
    // Destroys Other unless it is missing or already on its way out.
    void SafeDestroyActor(AActor* Other);
    // The collision switches, keeping the level's hash and the touches in
    // step.
    void SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers);
    void SetCollisionSize(FLOAT NewRadius, FLOAT NewHeight);
    // Looks below the actor for a base and sets it.
    void FindBase();
    UBOOL IsAnimating(INT Channel = 0);
    void AnimBlendParams(INT Stage, FLOAT BlendAlpha, FLOAT InTime, FLOAT OutTime, FName BoneName);
    void KvMakeNoise(INT Type);
    // Adds a bullet tracer from Start to End to the level's tracers (none
    // without a level or tracer manager); Instigator fired it.
    void AddBulletTracer(const FVector& Start, const FVector& End, AActor* Instigator);
    // Lets the controllers that can hear react to a noise of this actor
    // (made by its Instigator).
    void CheckNoiseHearing(FLOAT Loudness, BYTE NoiseType, BYTE PawnType);
    UBOOL HasGlowMaterial();
    // Recomputes Leaves, the BSP leaves the actor's render box touches.
    void UpdateRenderData();
    void SetDrawType(EDrawType NewDrawType);
    void SetStaticMesh(UStaticMesh* NewStaticMesh);
    void SetDrawScale(FLOAT NewScale);
    void SetDrawScale3D(FVector NewScale3D);
    // Moves by Delta with the swept move, sliding along what it hits.
    UBOOL moveSmooth(FVector Delta);

    // The sphere the actor is drawn within, in the world: the primitive's
    // local sphere placed by the actor's (or its mesh instance's) transform,
    // its radius grown by the largest axis scale. Without a primitive: the
    // actor's Location, radius 0.
    FSphere GetRenderBoundingSphere();
    // Lays a projection on this actor (once per projector; expired ones go
    // first); a static mesh with a transparent material takes none.
    void AttachProjector(AProjector* Projector);
    // This actor in or out of a light projector's list of lit actors.
    void AttachLightProjector(AKvLightProjector* LightProjector);
    void DetachLightProjector(AKvLightProjector* LightProjector);
    // The damage of a blast at Center: demolition units, damageable actors
    // and pawns around it ("KvTakeDamage"), with the optional cone (ConeDot
    // -1: none) and effects kind (0: none).
    void ExplosionDamage(FVector Center, FLOAT InnerRadius, FLOAT OuterRadius, INT Damage, UBOOL bCountHits,
                         FLOAT ConeDot, BYTE EffectKind);

    // Game services.
    // The controller of the first viewport of the engine's client; null
    // without engine, client or viewport.
    static APlayerController* GetLocalPlayerController();
    // The map file next to CurrentMap (Direction steps, wrapping) among the
    // files "Prefix*.<map extension>" of the search paths; the first when
    // CurrentMap is not among them, empty when there are none.
    static FString GetMapName(const FString& Prefix, const FString& CurrentMap, INT Direction);
    // "m:ss", or "mm:ss" with bPadMinutes; negative seconds are 0.
    static FString ConvertIntTimeToString(INT Seconds, UBOOL bPadMinutes);
    // Pushes one line into the engine's console history (newest first; the
    // 33rd drops the oldest).
    static void AddMessageToConsole(const FString& Line, FColor Color);
    // Word-wraps a message to the width of the first viewport, in its
    // canvas's font, and pushes the lines (the last ends newest).
    static void AddWrappedMessageToConsole(const FString& Message, FColor Color);
    // The physics step of an actor whose moves are replayed locally: the
    // acceleration quantised to tenths, then performPhysics; a pawn's
    // displayed position eased toward Location.
    void AutonomousPhysics(FLOAT DeltaSeconds);
    // The movement of the projectile, trailer and root-motion modes and the
    // rotation step.
    void physProjectile(FLOAT DeltaTime, INT Iterations);
    void physTrailer(FLOAT DeltaTime);
    void physRootMotion(FLOAT DeltaTime);
    void physicsRotation(FLOAT DeltaTime);
    // One component's turn by DeltaRate toward Desired, steered by
    // bFixedRotationDir and bRotateToDesired; 0..65535.
    INT fixedTurn(INT Current, INT Desired, INT DeltaRate);
    // The rotation that stands the actor on a floor of that normal, keeping
    // NewRotation's yaw; a floor nearly level (normal Z 0.95 or more) or no
    // normal: yaw only.
    static FRotator FindSlopeRotation(FVector FloorNormal, FRotator NewRotation);
    // Availability per game type: the type's byte (null for type 0 and for
    // values outside 0..12), the answer, and copying every byte.
    BYTE* GetKvAvailabilityPtr(EKvGameType Type);
    UBOOL IsAvailableInGameType(EKvGameType Type);
    void CopyKvAvailability(AActor* Other);

    // Natives.
    DECLARE_FUNCTION(execError)
    DECLARE_FUNCTION(execSleep)
    DECLARE_FUNCTION(execPlayAnim)
    DECLARE_FUNCTION(execLoopAnim)
    DECLARE_FUNCTION(execFinishAnim)
    DECLARE_FUNCTION(execSetCollision)
    DECLARE_FUNCTION(execHasAnim)
    DECLARE_FUNCTION(execPlaySound)
    // Offers a sound to the players that may hear it: every player-flagged
    // controller, or (client only) the viewports' controllers in this level.
    void PlayUSound(USound* Sound, INT bClientOnly, INT Slot);
    DECLARE_FUNCTION(execMove)
    DECLARE_FUNCTION(execSetLocation)
    DECLARE_FUNCTION(execSetOwner)
    DECLARE_FUNCTION(execTrace)
    DECLARE_FUNCTION(execSpawn)
    DECLARE_FUNCTION(execDestroy)
    DECLARE_FUNCTION(execSetTimer)
    DECLARE_FUNCTION(execIsAnimating)
    DECLARE_FUNCTION(execSetCollisionSize)
    DECLARE_FUNCTION(execTweenAnim)
    DECLARE_FUNCTION(execSetBase)
    DECLARE_FUNCTION(execSetRotation)
    DECLARE_FUNCTION(execFinishInterpolation)
    DECLARE_FUNCTION(execPollFinishInterpolation)
    DECLARE_FUNCTION(execAllActors)
    DECLARE_FUNCTION(execChildActors)
    DECLARE_FUNCTION(execBasedActors)
    DECLARE_FUNCTION(execTouchingActors)
    DECLARE_FUNCTION(execTraceActors)
    DECLARE_FUNCTION(execRadiusActors)
    DECLARE_FUNCTION(execVisibleActors)
    DECLARE_FUNCTION(execVisibleCollidingActors)
    DECLARE_FUNCTION(execDynamicActors)
    DECLARE_FUNCTION(execCollidingActors)
    DECLARE_FUNCTION(execPollSleep)
    DECLARE_FUNCTION(execPollFinishAnim)
    DECLARE_FUNCTION(execMakeNoise)
    DECLARE_FUNCTION(execGetMapName)
    DECLARE_FUNCTION(execFastTrace)
    DECLARE_FUNCTION(execSubtract_ColorColor)
    DECLARE_FUNCTION(execMultiply_FloatColor)
    DECLARE_FUNCTION(execAdd_ColorColor)
    DECLARE_FUNCTION(execMultiply_ColorFloat)
    DECLARE_FUNCTION(execGetGameOptions)
    DECLARE_FUNCTION(execGetTime)
    DECLARE_FUNCTION(execGetFPlayerMenuInfo)
    DECLARE_FUNCTION(execSetFPlayerMenuInfo)
    DECLARE_FUNCTION(execGetPlayerSetupInfo)
    DECLARE_FUNCTION(execConvertGameTypeIntToEnum)
    DECLARE_FUNCTION(execGetServerOptions)
    DECLARE_FUNCTION(execSortFPlayerMenuInfo)
    DECLARE_FUNCTION(execSaveServerOptions)
    DECLARE_FUNCTION(execGetMissionDescription)
    DECLARE_FUNCTION(execGetAnimGroup)
    DECLARE_FUNCTION(execWasSkeletonUpdated)
    DECLARE_FUNCTION(execDbgVectorReset)
    DECLARE_FUNCTION(execDbgVectorAdd)
    DECLARE_FUNCTION(execIsAvailableInGameType)
    DECLARE_FUNCTION(execGetMapNameExt)
    DECLARE_FUNCTION(execConvertIntTimeToString)
    DECLARE_FUNCTION(execFindSpot)
    DECLARE_FUNCTION(execDbgAddLine)
    DECLARE_FUNCTION(execAddTag)
    DECLARE_FUNCTION(execClearChannel)
    DECLARE_FUNCTION(execKvTrace)
    DECLARE_FUNCTION(execGetWeaponsManager)
    DECLARE_FUNCTION(execExplosionDamage)
    DECLARE_FUNCTION(execGetTagInformations)
    DECLARE_FUNCTION(execGetAnimBlendAlpha)
    DECLARE_FUNCTION(execUnLinkSkelAnim)
    DECLARE_FUNCTION(execGetGameplaySettings)
    DECLARE_FUNCTION(execIsRunningOnXBox)
    DECLARE_FUNCTION(execGetLocalPlayerController)
    DECLARE_FUNCTION(execscriptclock)
    DECLARE_FUNCTION(execscriptunclock)
    DECLARE_FUNCTION(execSwitchController)
    DECLARE_FUNCTION(execGetIndexofVoice)
    DECLARE_FUNCTION(execPauseFlashandSmoke)
    DECLARE_FUNCTION(execIsDemoVersion)
    DECLARE_FUNCTION(execDrawDashedLine)
    DECLARE_FUNCTION(execDrawText3D)
    DECLARE_FUNCTION(execGetCanvas)
    DECLARE_FUNCTION(execAddMessageToConsole)
    DECLARE_FUNCTION(execGarbageCollect)
    DECLARE_FUNCTION(execGetGameManager)
    DECLARE_FUNCTION(execIsPlayingSound)
    DECLARE_FUNCTION(execResetVolume_AllTypeSound)
    DECLARE_FUNCTION(execChangeVolumeType)
    DECLARE_FUNCTION(execStopAllSounds)
    DECLARE_FUNCTION(execAddSoundBank)
    DECLARE_FUNCTION(execAddAndFindBankInSound)
    DECLARE_FUNCTION(execStopAllSoundsActor)
    DECLARE_FUNCTION(execResetVolume_TypeSound)
    DECLARE_FUNCTION(execFadeSound)
    DECLARE_FUNCTION(execSaveCurrentFadeValue)
    DECLARE_FUNCTION(execReturnSavedFadeValue)
    DECLARE_FUNCTION(execStopSound)
    DECLARE_FUNCTION(execGetHudTextures)
    DECLARE_FUNCTION(execIsSignedInLive)
    DECLARE_FUNCTION(execGetTrainingTextures)
    DECLARE_FUNCTION(execMoveSmooth)
    DECLARE_FUNCTION(execSetPhysics)
    DECLARE_FUNCTION(execAutonomousPhysics)
    DECLARE_FUNCTION(execGetSoundDuration)
    DECLARE_FUNCTION(execStopAllMusic)
    DECLARE_FUNCTION(execStopMusic)
    DECLARE_FUNCTION(execPlayMusic)
    DECLARE_FUNCTION(execKIsRagdollAvailable)
    DECLARE_FUNCTION(execKMakeRagdollAvailable)
    DECLARE_FUNCTION(execKSetBlockKarma)
    DECLARE_FUNCTION(execKAddImpulse)
    DECLARE_FUNCTION(execKIsAwake)
    DECLARE_FUNCTION(execKWake)
    DECLARE_FUNCTION(execOnlyAffectPawns)
    DECLARE_FUNCTION(execGetRenderBoundingSphere)
    DECLARE_FUNCTION(execSetBoneRotation)
    DECLARE_FUNCTION(execAnimIsInGroup)
    DECLARE_FUNCTION(execGetAnimParams)
    DECLARE_FUNCTION(execSetBoneLocation)
    DECLARE_FUNCTION(execSetBoneDirection)
    DECLARE_FUNCTION(execSetBoneScale)
    DECLARE_FUNCTION(execLockRootMotion)
    DECLARE_FUNCTION(execDetachFromBone)
    DECLARE_FUNCTION(execAttachToBone)
    DECLARE_FUNCTION(execGetRootRotationDelta)
    DECLARE_FUNCTION(execGetRootLocationDelta)
    DECLARE_FUNCTION(execGetRootRotation)
    DECLARE_FUNCTION(execGetRootLocation)
    DECLARE_FUNCTION(execGetBoneRotation)
    DECLARE_FUNCTION(execGetBoneCoords)
    DECLARE_FUNCTION(execAnimBlendToAlpha)
    DECLARE_FUNCTION(execAnimBlendParams)
    DECLARE_FUNCTION(execLinkMesh)
    DECLARE_FUNCTION(execLinkSkelAnim)
    DECLARE_FUNCTION(execGetNotifyChannel)
    DECLARE_FUNCTION(execEnableChannelNotify)
    DECLARE_FUNCTION(execIsTweening)
    DECLARE_FUNCTION(execFreezeAnimAt)
    DECLARE_FUNCTION(execStopAnimating)
    DECLARE_FUNCTION(execSetRelativeLocation)
    DECLARE_FUNCTION(execSetRelativeRotation)
    DECLARE_FUNCTION(execSetDrawType)
    DECLARE_FUNCTION(execSetStaticMesh)
    DECLARE_FUNCTION(execSetDrawScale3D)
    DECLARE_FUNCTION(execSetDrawScale)
    DECLARE_FUNCTION(execConsoleCommand)
};

// The debug-drawing queues: script adds records, the camera's scene node
// draws and frees them each frame.
struct DrawTextBuffer
{
    FVector Location;
    FString Text;
};
struct DrawLineBuffer
{
    FVector Start;
    FVector End;
    FColor Color;
    FLOAT DashLength; // 0: a solid line
};
extern TArray<DrawTextBuffer*> aDrawTextBuffer;
extern TArray<DrawLineBuffer*> aDrawLineBuffer;

// Visits Start and every link after it (Next(Actor)) until a null link,
// Visit answering true, or a link met before (owner chains may loop, and a
// damaged map can store a base loop); answers whether Visit answered true.
template <class TNext, class TVisit>
UBOOL WalkActorChain(const AActor* Start, TNext Next, TVisit Visit)
{
    const AActor* Slow = Start;
    INT Step = 0;
    for (const AActor* Actor = Start; Actor;)
    {
        if (Visit(Actor))
            return 1;
        Actor = Next(Actor);
        // The slow walker lags at half speed: the fast one meets it exactly
        // when the chain loops, having visited every link once.
        if (++Step % 2 == 0)
            Slow = Next(Slow);
        if (Actor == Slow)
            return 0;
    }
    return 0;
}

// The radius of sounds offered to players.
extern FLOAT GAudioDefaultRadius;
