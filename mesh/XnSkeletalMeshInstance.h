// The skeletal mesh instance: an actor's channels, animation links, bone
// controllers, cached pose and rendering state; and the records of its
// animation state with their stored forms (the instance's own serialiser and
// the saved animation state use them).
#pragma once

#include "core/XnMathArchive.h"
#include "core/XnName.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"

// One animation channel; every field 32 bits.
struct MeshAnimChannel
{
    FName ChannelName;
    INT LinkupIndex = 0;
    FName Sequence;
    FLOAT Rate = 0.0f;
    FLOAT Frame = 0.0f;
    FLOAT LastFrame = 0.0f;
    FLOAT TweenRate = 0.0f;
    FLOAT OldRate = 0.0f;
    FLOAT SequenceRate = 0.0f;
    FLOAT ReservedA = 0.0f;
    FLOAT ReservedB = 0.0f;
    INT bLoopEnded = 0;
    INT bLooping = 0;
    INT bHasNotifies = 0;
    INT bBlendingToAlpha = 0;
    INT ReservedC = 0;
    INT bReverse = 0;
    INT ReservedD = 0;
    INT bNotifyDisabled = 0;
    INT bGlobalPose = 0;
    FLOAT BlendAlpha = 0.0f;
    FLOAT BlendInTime = 0.0f;
    FLOAT BlendOutTime = 0.0f;
    FLOAT BlendToAlphaTime = 0.0f;
    FLOAT BlendToAlphaTarget = 0.0f;
    FLOAT TweenProgress = 0.0f;
    INT StartBone = 0;
    FLOAT TweenBaseFrame = 0.0f;
    FName TweenSequence;
};

// One linked animation object and the map from the mesh's bones to its
// tracks.
struct MeshAnimLinkup
{
    UObject* Anim = nullptr;
    UObject* LinkedMesh = nullptr;
    UObject* LinkObject = nullptr;
    TArray<INT> BoneMap;
};

struct MeshBoneScaler
{
    INT BoneIndex = 0;
    FName BoneName;
    FLOAT Scale = 0.0f;
    FLOAT Extra[11] = {};
    DWORD ExtraWord = 0;
};

struct MeshBoneDirector
{
    INT BoneIndex = 0;
    FName BoneName;
    FRotator TargetRotation{0, 0, 0};
    FRotator StartRotation{0, 0, 0};
    FVector LocationOffset{0, 0, 0};
    INT RotationSpace = 0;
    FLOAT RotationAlpha = 0.0f;
    FLOAT BlendTime = 0.0f;
    FLOAT BlendProgress = 0.0f;
    FLOAT LocationAlpha = 0.0f;
};

// The fields in record order, except that the fade's target comes before its
// time.
FArchive& operator<<(FArchive& Ar, MeshAnimChannel& C);
// The bone map first, then the three references.
FArchive& operator<<(FArchive& Ar, MeshAnimLinkup& L);
FArchive& operator<<(FArchive& Ar, MeshBoneScaler& S);
FArchive& operator<<(FArchive& Ar, MeshBoneDirector& D);

template <> struct TArchiveTag<MeshAnimChannel> { static constexpr const char* Name = "MeshAnimChannel"; };
template <> struct TArchiveTag<MeshAnimLinkup> { static constexpr const char* Name = "MeshAnimLinkup"; };
template <> struct TArchiveTag<MeshBoneScaler> { static constexpr const char* Name = "MeshBoneScaler"; };
template <> struct TArchiveTag<MeshBoneDirector> { static constexpr const char* Name = "MeshBoneDirector"; };

// One record of the skinned-normals view: a skinned point, its influence
// count and normal, and the bone of its first influence (-1 for none).
struct FVisNormal
{
    FVector Position{0, 0, 0};
    INT InfluenceCount = 0;
    FVector Normal{0, 0, 0};
    INT FirstBone = -1;
};

// A colour of channels 0 to 255 as hue, saturation and lightness, each 0 to
// 255 (pure red's hue comes out as 255); channels are clamped to 0..255 first.
FVector ToHSL(FVector RGB);

// The delta of the last animation update; the bone-controller blends read it.
extern FLOAT fCurrentDeltaSeconds;

// Maps each reference bone of Mesh to the index of Anim's bone of the same
// name (the first), or -1; answers how many found one.
INT LinkAnimBonesToMesh(USkeletalMesh* Mesh, const UMeshAnimation* Anim, TArray<INT>& BoneMap);

// An actor's instance of a skeletal mesh: its animation channels, the links
// to the animation sets it plays from, the bone controllers, the cached pose,
// root motion and rendering state.
class USkeletalMeshInstance : public ULodMeshInstance
{
    DECLARE_ENGINE_CLASS(USkeletalMeshInstance, ULodMeshInstance, CLASS_Transient, Engine)

public:
    // Saved and restored with the state only: a placement and an age.
    struct BloodStain
    {
        FMatrix Placement;
        FLOAT Age;
        BloodStain() {}
    };
    enum { NUM_BLOOD_STAINS = 3, MAX_CHANNEL = 256, NUM_HIT_RADII = 28 };
    // The hit-volume radius of each bone by index (0: no volume); bone 7's
    // is the head sphere's.
    static const FLOAT m_fCylindersRadius[NUM_HIT_RADII];

    FSkinVertexStream SkinStream;
    TArray<MeshAnimLinkup> AnimLinkups;
    // One mesh-space frame per reference bone; empty until the first pose.
    TArray<FCoords> CachedBoneCoords;
    FCoords CachedMeshCoords;
    FRotator LockedRotation;
    INT RootMotionMode;
    INT LodIndex;
    INT LastRenderedLod;
    FLOAT LodMetric;
    // Channel 0 is the base; at most 257 through the growing operations.
    TArray<MeshAnimChannel> Channels;
    TArray<MeshBoneScaler> BoneScalers;
    TArray<MeshBoneDirector> BoneDirectors;
    TArray<MeshBoneDirector> DirectionControllers;
    TArray<MeshBoneDirector> KarmaBoneModifs;
    INT NotifyChannel;
    INT AnimEndChannel;
    TArray<FQuat> CachedBoneQuats;
    TArray<FVector> CachedBonePositions;
    TArray<INT> SavedInts;
    FLOAT SavedFloatA;
    FName SavedNameA;
    UObject* SavedObject;
    FLOAT SavedFloatB;
    INT bPoseCacheValid;
    FLOAT LastSampleTime;
    FName SavedNameB;
    TArray<FVector> DebugBonePositions;
    TArray<INT> DebugBoneParents;
    TArray<FVisNormal> VisNormals;
    INT LodLimit;
    INT PoseOverride;
    INT bWantVisNormals;
    INT bRootMotionLocked;
    FVector RootLocation;
    FRotator RootRotation;
    FVector LastRootLocation;
    FRotator LastRootRotation;
    FCoords RootLockCoords;
    INT bSkeletonDirty;
    INT bRelockRootMotion;
    FCoords LockedRootBoneCoords[2];
    FCoords RootBoneCoords[2];
    TArray<BYTE> InstanceVU1Data;
    INT SavedInt;
    BloodStain BloodStains[NUM_BLOOD_STAINS];
    FBox PivotsBox;

    USkeletalMeshInstance() {}
    ~USkeletalMeshInstance() override { ConditionalDestroy(); }
    // Leaves the render device's list of instances skinned this frame.
    void Destroy() override;

    // In-memory archives only: channels, controllers and caches.
    void Serialize(FArchive& Ar) override;
    // Stores the actor; an actor holding a saved animation state gives it to
    // this instance, and the state object is freed and its reference cleared.
    void SetActor(AActor* InActor) override;

    // The mesh as a skeletal mesh; null for none.
    USkeletalMesh* SkelMesh() const { return Cast<USkeletalMesh>((UObject*)Mesh); }

    /*-------------------------------------------------------------------------
		Links and sequence lookup.
    -------------------------------------------------------------------------*/

    // Sets the mesh, drops the cached pose and the controllers, and remaps
    // every link for the new mesh's bones. Channels play on.
    void SetMesh(UMesh* NewMesh) override;
    // Links an animation set (once); 1 always.
    INT SetSkelAnim(UMeshAnimation* Anim, USkeletalMesh* LinkedMesh);
    void ClearSkelAnims();
    // Rebuilds the bone map of every link made for another mesh.
    virtual void ActualizeAnimLinkups();
    // The first linked set holding the sequence; null when none.
    virtual UMeshAnimation* FindAnimObjectForSequence(FName Sequence);
    // The set channel Channel plays from, else the mesh's default animation.
    virtual UMeshAnimation* CurrentSkelAnim(INT Channel);
    // The instance's skinned stream: skins the current model into Dest; its
    // vertex count.
    virtual void MeshSkinVertsCallback(void* Dest);
    virtual INT ActiveVertStreamSize();
    // The index in AnimLinkups of the link of Anim; -1 when none.
    INT LinkIndexOf(const UMeshAnimation* Anim) const;

    INT GetAnimCount() override;
    void* GetAnimIndexed(INT Index) override;
    void* GetAnimNamed(FName Sequence) override;
    FName AnimGetName(void* Seq) override;
    FName AnimGetGroup(void* Seq) override;
    UBOOL AnimIsInGroup(void* Seq, FName Group) override;
    FLOAT AnimGetFrameCount(void* Seq) override;
    FLOAT AnimGetRate(void* Seq) override;
    INT AnimGetNotifyCount(void* Seq) override;
    // Notify i of the sequence; an index outside its notifies answers as a
    // null sequence does (0, null, null).
    FLOAT AnimGetNotifyTime(void* Seq, INT i) override;
    const char* AnimGetNotifyText(void* Seq, INT i) override;
    UObject* AnimGetNotifyObject(void* Seq, INT i) override;

    /*-------------------------------------------------------------------------
		Channels.
    -------------------------------------------------------------------------*/

    void BlendToAlpha(INT Channel, FLOAT TargetAlpha, FLOAT TimeInterval);
    FName GetAnimSequence(INT Channel);
    // Puts the sequence on the channel, keeping its frame and rate; a
    // sequence that is not found or has no frames changes nothing.
    void SetAnimSequence(INT Channel, FName Sequence);
    void UpdateBlendAlpha(INT Channel, FLOAT Target, FLOAT Step);
    void SetAnimFrame(INT Channel, FLOAT Frame) override;
    FLOAT GetBlendAlpha(INT Channel);
    void SetBlendAlpha(INT Channel, FLOAT Alpha);
    void SetAnimRate(INT Channel, FLOAT Rate);
    void CopyAnimation(INT From, INT To);
    INT EnableChannelNotify(INT Channel, INT bEnable);
    INT SetBlendParams(INT Channel, FLOAT BlendAlpha, FLOAT InTime, FLOAT OutTime, FName BoneName, INT bGlobalPose);
    void ClearChannel(INT Channel) override;
    FLOAT GetActiveAnimFrame(INT Channel) override;
    FLOAT GetActiveAnimRate(INT Channel) override;
    FName GetActiveAnimSequence(INT Channel) override;
    UBOOL IsAnimLooping(INT Channel) override;
    UBOOL IsAnimPastLastFrame(INT Channel) override;
    INT AnimStopLooping(INT Channel) override;
    FLOAT GetAnimRateOnChannel(INT Channel);

    /*-------------------------------------------------------------------------
		Playback.
    -------------------------------------------------------------------------*/

    INT PlayAnim(INT Channel, FName Sequence, FLOAT PlayRate, FLOAT TweenTime, INT bLooping, INT bReverse,
                 INT bAbsoluteRate) override;
    // Advances every channel; an instance replaced meanwhile deletes itself
    // as its last act, so the caller must not touch it after a replacement.
    INT UpdateAnimation(FLOAT DeltaSeconds) override;
    INT StopAnimating(INT bClearAllButBase) override;
    INT FreezeAnimAt(FLOAT Time, INT Channel) override;
    INT AnimForcePose(FName Sequence, FLOAT Frame, FLOAT Delta, INT Channel) override;
    UBOOL IsAnimating(INT Channel) override final;
    UBOOL IsAnimTweening(INT Channel) override;
    void UndoKarmaModif() override;

    // The index of the reference bone of that name, aliases resolved; -1
    // when none.
    virtual INT MatchRefBone(FName BoneName);

    /*-------------------------------------------------------------------------
		Hit volumes: a capped cylinder from each bone to its parent, radius
		by bone index, and a sphere on bone 7 (the head).
    -------------------------------------------------------------------------*/

    // Brings the pose up to date and, when stale, fills DebugBonePositions
    // (world space), DebugBoneParents and PivotsBox (grown by 10).
    void BuildPivotsList();
    // When BuildPivotsList, for this instance of Skel drawn by Owner, would
    // only set the placement again from its copy (the pose of this tick is
    // made, the placement's inputs are unchanged, the pivot list is filled;
    // no root-motion lock, which is rare), does that and answers 1; else
    // changes nothing and answers 0. In line: mesh/XnSkelCurrent.h.
    inline UBOOL RefreshCurrentPivots(const AActor* Owner, const USkeletalMesh* Skel);
    // The segment against the bone volumes of the current pivot list: the
    // first bone in index order that it meets (not the nearest), then the
    // head; sets the owner's hit-bone byte. Without an owner, or for a
    // rigid-body owner, the mesh's cylinder check.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // The segment against a sphere: 1 with the entry point (or the exit, for
    // a start inside) and its normal, 0 when it misses within the segment.
    INT TraceHeadHit(FCheckResult& Result, const FVector& Start, const FVector& End, const FVector& Centre,
                     const FLOAT& Radius);
    // Draws the pivot box, the bone cylinders and the head circle in world
    // space.
    void DrawCollisionCylinders(FSceneNode* SceneNode);

    /*-------------------------------------------------------------------------
		Pose, bone controllers and bone queries.
    -------------------------------------------------------------------------*/

    // Evaluates the skeleton into CachedBoneCoords (mesh space), at most
    // once per tick and base-channel frame; Mode 3 samples only the root for
    // root motion. The vertex arguments are not used.
    void GetFrame(AActor* Owner, FLevelSceneNode* SceneNode, FVector* Verts, INT Size, INT& LODRequest,
                  DWORD Mode) override;
    // The director setters: 1 when set, 0 for an unknown bone or a full list
    // (256 entries). Entries are found again by the name as passed.
    INT SetBoneRotation(FName BoneName, FRotator Rotation, INT Space, FLOAT Alpha, FLOAT BlendTime);
    INT SetBoneLocation(FName BoneName, FVector Offset, FLOAT Alpha);
    INT SetBoneDirection(FName BoneName, FRotator Rotation, FVector Offset, FLOAT Alpha);
    // Slot 0 to 256 (grown as needed); a scale of 1 or no bone clears it.
    INT SetBoneScale(INT Slot, FLOAT Scale, FName BoneName);
    // The bone's world system (refreshing a stale skeleton unless
    // bNoUpdate); the unit system for a bone the skeleton does not have.
    virtual FCoords GetBoneCoords(DWORD BoneIndex, INT bNoUpdate);
    // The bone's world rotation; zero for a bone the skeleton does not have.
    FRotator GetBoneRotation(DWORD BoneIndex, INT Space);
    // Whether the skeleton was evaluated this tick or the one before.
    INT WasSkeletonUpdated();
    // Sets the (shared) mesh's scale and its LOD distance factor.
    void SetScale(FVector NewScale) override;
    FMatrix MeshToWorld() override;
    // Skinned positions of model 0 (Count: room on entry, written on
    // return), Stride bytes apart; the pose is evaluated and LodIndex reset.
    void GetMeshVerts(AActor* Owner, FVector* Verts, INT Stride, INT& Count) override;
    // The owner's skin for the slot, else the mesh's material, else the
    // owner's first skin, else the mesh's first material (or null).
    UMaterial* GetMaterial(INT Index, AActor* Owner) override;
    // Draws the actor's mesh into the scene: pose, level of detail for the
    // next frame, lighting, each section's material and draw, reflections,
    // projections, the pawn's light level and the debug views.
    void Render(FDynamicActor* DA, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI) override;
    // The mesh's own bounds, in mesh space.
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;
    // The mesh's bounds from its raw points: the box doubled about its
    // centre (downwards only by a tenth), the sphere's radius times 1.4.
    void MeshBuildBounds() override;

    /*-------------------------------------------------------------------------
		Root motion.
    -------------------------------------------------------------------------*/

    // Takes (1) or releases (0) the lock and restarts the deltas from the
    // current root; Mode is kept only when locking. 0 without an actor.
    INT LockRootMotion(INT bLock, INT Mode);
    FVector GetRootLocation();
    FRotator GetRootRotation();
    // The root's movement since the previous query (current - previous).
    FVector GetRootLocationDelta();
    // (0, previous yaw - current yaw, 0).
    FRotator GetRootRotationDelta();

private:
    static UBOOL HasHitCylinder(INT Bone);
    // Whether GetFrame would change nothing but the placement: the pose of
    // this tick and base frame is made, its caches sized, links made and
    // the root-motion lock matches the owner's physics.
    inline UBOOL PoseCurrent(const AActor* Owner, const USkeletalMesh* Skel) const;
    // The same but for the root-motion lock.
    inline UBOOL PoseMade(const USkeletalMesh* Skel) const;
    // Bone's cylinder from the pivot list; false when its parent is not in it.
    UBOOL BoneCylinder(INT Bone, FCylinder& Cylinder) const;
    // The bone cylinders of the pivot list, by bone up to the radius table's
    // end (radius 0: none), made again only when DebugBonePositions or
    // DebugBoneParents changed since (they are compared with the copies the
    // cylinders were made from): each pose's volumes are built once.
    const TArray<FCylinder>& HitCylinders();
    struct FHitVolumes
    {
        TArray<FVector> Pivots;
        TArray<INT> Parents;
        TArray<FCylinder> Cylinders;
    };
    FHitVolumes HitVolumes;
    // Grows the channels to hold Channel (0 to 256); false past that.
    UBOOL GrowChannels(INT Channel);
    UBOOL IsValidChannel(INT Channel) const { return Channel >= 0 && Channel < Channels.Num(); }
    // Links the mesh's default animation when nothing is linked yet.
    void LinkDefaultAnimation();
    // The sequence record channel Channel plays, or null.
    FMeshAnimSeq* ChannelSequence(INT Channel);
    // Looks the record of channel Channel's sequence up in Anim and keeps it.
    FMeshAnimSeq* KeepChannelSequence(INT Channel, UMeshAnimation* Anim);
    // A channel's last found record and what it was found from: it stands
    // while the animation, the name, the animation's hash and its sequence
    // list are the same and the record still has the name.
    struct FKeptRecord
    {
        UMeshAnimation* Anim;
        FName Sequence;
        DWORD Generation;
        const FMeshAnimSeq* List;
        INT ListNum;
        FMeshAnimSeq* Record;
    };
    TArray<FKeptRecord> KeptRecords;
    // What an update's passes read and keep until a handler runs (it may
    // change anything): the channel's sequence record, and whether the owner
    // still draws this instance as its current one (-1: not known).
    struct FChannelSequence
    {
        FMeshAnimSeq* Record = nullptr;
        UBOOL bKnown = 0;
        INT OwnerCurrent = -1;
        void Forget() { bKnown = 0, OwnerCurrent = -1; }
    };
    // One pass of channel i's frame; false when the channel is done.
    UBOOL AdvanceChannel(INT i, FLOAT& Remaining, FChannelSequence& Seq);
    // Whether the owner reports the channel as animating (asked of its
    // current instance).
    UBOOL OwnerAnimates(INT Channel, FChannelSequence& Seq);
    FLOAT OwnerSpeed() const;
    // The entry of that name in a director list, made when missing; null
    // for an unknown bone or a full list.
    MeshBoneDirector* FindDirector(TArray<MeshBoneDirector>& List, FName BoneName);
    // Evaluates the root sample when it is stale (and there is an actor).
    void RefreshRootSample();
    // The system the mesh is placed in: the owner's placement with the
    // rotation Rotation, the mesh's own transform unless skipped, scaled.
    FCoords PlacementCoords(const AActor* Owner, const FRotator& Rotation, UBOOL bMeshTransform) const;
    // What CachedMeshCoords was last made from (compared bit for bit) and
    // what it came to. The placement is a function of these inputs alone:
    // while they are unchanged, the pose evaluation sets the field from the
    // copy (it may have been written since) instead of making it again. The
    // mesh transform is recorded as the skip flag it was made with, 0 under
    // a root-motion lock (which always applies it). The first 16 bytes (the
    // mesh, the flag, the draw scale) are compared whole.
    struct FPlacementInputs
    {
        const UObject* Mesh;
        INT SkipMeshTransform;
        FLOAT DrawScale;
        FVector Location, PrePivot, Scale3D, LocalScale, LocalOffset;
        alignas(16) FRotator Rotation;
        alignas(16) FRotator LocalRotation;
    };
    FPlacementInputs PlacementFrom;
    FCoords PlacementMade;
    // Whether the placement's inputs (Rotation and SkipMeshTransform as
    // recorded) are those it was last made from, bit for bit (a vector's
    // fourth word aside). In line: mesh/XnSkelCurrent.h.
    inline UBOOL PlacementInputsSame(const AActor* Owner, const USkeletalMesh* Skel, const FRotator& Rotation,
                                     INT SkipMeshTransform) const;
    // CachedMeshCoords = PlacementMade (the field may have been written
    // since the placement was made).
    inline void RestorePlacement();
    // Sets CachedMeshCoords to the owner's placement: from the copy when
    // the inputs are unchanged, else made again.
    void UpdateMeshCoords(const AActor* Owner, USkeletalMesh* Skel);
    // The stale pose's evaluation and the debug outputs, apart from the
    // checks every call makes.
    void EvaluatePose(USkeletalMesh* Skel, INT NumBones, DWORD Mode, SQWORD Tick);
    void ShowPoseDebug(AActor* Owner, UViewport* Viewport, USkeletalMesh* Skel, INT NumBones);
    void ApplyLocalControllers(INT NumBones);
    void ApplyWorldControllers(INT Bone);
};
