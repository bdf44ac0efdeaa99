// Interactive objects (doors, breakable and sounding objects) and the door
// nodes beside a door: the animation timer, the trace filters, the door's
// state on the path network (shut, locked, passable), its breach charges and
// swing side, the links between its two nodes, the editor drawing. The rest
// of their behaviour is the game packages' script.
#pragma once

#include "world/XnEngineClasses.h"

class USound;
class UMaterial;
class AKvAbstractBullet;

// A damage state's records, declared by its script: a random mesh, a
// random skin, an actor spawned on entering the state (with its text).
struct FstRandomMesh
{
    UObject* m_Mesh;
    FLOAT m_fWeight;
};

struct FstRandomSkin
{
    UMaterial* m_Skin;
    FLOAT m_fWeight;
};

struct FstSpawnedActor
{
    UClass* m_ActorClass;
    FString m_szTag;
};

// One damage state of an interactive object: what it owns (freed with it),
// then the sounds the audio bridge plays while it is current.
struct FstDamageState
{
    TArray<FstRandomMesh> m_RandomMeshes;
    TArray<FstRandomSkin> m_RandomSkins;
    TArray<FstSpawnedActor> m_SpawnedActors;
    TArray<USound*> m_Sounds;
    USound* StateSound = nullptr;
    USound* StateStopSound = nullptr;
};

class AKvInteractiveObject : public AActor
{
    DECLARE_ENGINE_CLASS(AKvInteractiveObject, AActor, 0, KvEngine)
public:
    // A shut door leaves the link between its nodes unmarked (either bit);
    // whether traces of class 0x2000 hit the object.
    DWORD m_bDoorPathFlagOff1 : 1;
    DWORD m_bDoorPathFlagOff2 : 1;
    DWORD m_bHitByTrace2000 : 1;
    DWORD : 29;
    // The editor's sphere around the object (drawn when shown is nonzero).
    FLOAT m_fEditorSphereRadius;
    FLOAT m_fEditorSphereShown;
    // Seconds until "PlayNextAnimation"; -1: no timer.
    FLOAT m_fNextAnimationTimer;
    TArrayNoInit<UObject*> m_ActionList;
    TArrayNoInit<UMaterial*> m_MaterialList;
    TArrayNoInit<FName> m_NameList;
    TArrayNoInit<FstDamageState> m_StateList;
    TArrayNoInit<AActor*> m_ActorList;
    // The current damage state (the audio bridge's); -1: none.
    INT CurrentDamageState;

    AKvInteractiveObject() {}
    void Destroy() override;
    void PostScriptDestroyed() override {}
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    // Counts the animation timer down; below 0 it sends "PlayNextAnimation"
    // every update until script sets the next delay.
    void UpdateTimers(FLOAT DeltaSeconds) override;
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    void CheckForErrors() override {}
    // Listed with the ambient sounds when a damage state has a sound.
    UBOOL IsAmbienceSource() override;
    // The current damage state's sounds, when its sound is not the
    // ambience sound.
    UBOOL GetStateAmbience(USound*& Sound, USound*& StopSound) override;

    // The current damage state, or null.
    FstDamageState* CurrentState();
};

class AKvIActionObject : public AKvInteractiveObject
{
    DECLARE_ENGINE_CLASS(AKvIActionObject, AKvInteractiveObject, 0, KvEngine)
public:
    AKvIActionObject() {}
};

class AKvIOObject : public AKvIActionObject
{
    DECLARE_ENGINE_CLASS(AKvIOObject, AKvIActionObject, 0, KvEngine)
public:
    // Carries ambience: the audio subsystem lists it at a map load.
    DWORD bAmbienceCandidate : 1;
    AKvIOObject() {}
    UBOOL IsAmbienceSource() override { return bAmbienceCandidate || AKvIActionObject::IsAmbienceSource(); }
};

class AKvDoor;

// The swinging panel: its hinge at Location, 128 units long along -X, so
// shut it points along Rotation.Yaw - 32768.
class AKvIORotatingDoor : public AKvIActionObject
{
    DECLARE_ENGINE_CLASS(AKvIORotatingDoor, AKvIActionObject, 0, KvEngine)
public:
    // Opening angle in degrees; the yaw when shut.
    INT m_iMaxOpening;
    INT m_iYawInit;
    // No passage: no link through it, its state stays off the path network,
    // nothing drawn in the editor. Swings to the +N side when set.
    DWORD m_bNoPassage : 1;
    DWORD m_bOpenTowardNormal : 1;
    DWORD m_bIsDoorLocked : 1;
    DWORD m_bIsDoorClosed : 1;
    DWORD : 28;
    // The nodes on its two sides, destroyed with it.
    AKvDoor* m_DoorActorA;
    AKvDoor* m_DoorActorB;
    TArrayNoInit<AKvAbstractBullet*> m_BreachAttached;
    // N = X x (0,0,1) and the panel's middle, as DoorOpenTowards last found.
    FVector m_vDoorNormal;
    FVector m_vDoorCentre;
    // The door's sound (the audio bridge's).
    USound* DoorSound;

    AKvIORotatingDoor() {}
    void Destroy() override;
    // Destroys the two door nodes.
    void PostScriptDestroyed() override;
    UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
    UBOOL IsMovingBrush() const override { return StaticMesh != nullptr; }
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    // A door adds no path marker.
    void AddMyMarker(AActor*) override {}
    // Warns of a door outside every zone.
    void CheckForErrors() override;
    // It sounds from its swinging edge (from its hinge once destroyed).
    FVector GetAudioLocation() override;
    UBOOL IsAmbienceSource() override { return DoorSound || AKvIActionObject::IsAmbienceSource(); }

    // An AI pawn pushes a shut but ajar door open by walking into it.
    UBOOL WillOpenOnTouch(APawn* Pawn);
    // Whether the panel swings toward Point.
    UBOOL DoorOpenTowards(FVector Point);
    // Applies the shut state to the path network: the nodes' cost and the
    // blocked flag of the links between them.
    void SetDoorState(UBOOL bClosed);
    // The open panel's direction (yaw, with the door's pitch and roll).
    FRotator OpenRotation() const;

    DECLARE_FUNCTION(execWillOpenOnTouch)
    DECLARE_FUNCTION(execSetDoorState)
    DECLARE_FUNCTION(execAddBreach)
    DECLARE_FUNCTION(execRemoveBreach)
    DECLARE_FUNCTION(execSetDoorTexturePenetration)
};

// A sounding object: the class alone lists it with the ambient sounds.
class AKvIOSound : public AActor
{
    DECLARE_ENGINE_CLASS(AKvIOSound, AActor, 0, KvEngine)
public:
    AKvIOSound() {}
    UBOOL IsAmbienceSource() override { return 1; }
};

// The path node on one side of a door.
class AKvDoor : public ANavigationPoint
{
    DECLARE_ENGINE_CLASS(AKvDoor, ANavigationPoint, 0, KvEngine)
public:
    // The room's layout behind the node (0 centre, 1 left, 2 right, 3 none),
    // the node on the door's other side and the door itself.
    BYTE m_eRoomLayout;
    AKvDoor* m_CorrespondingDoor;
    AKvIORotatingDoor* m_RotatingDoor;

    AKvDoor() {}
    void RenderEditorInfo(FLevelSceneNode* SceneNode, FRenderInterface* RI, FDynamicActor* FDA) override;
    AActor* AssociatedLevelGeometry() override { return nullptr; }
    void CheckForErrors() override {}
    // Links this node to the one across the door (unless the door is no
    // passage), then as any node.
    void addReachSpecs(APawn* Scout, INT bOnlyChanged = 0) override;
    // Prunes as any node but never the link across the door.
    INT PrunePaths() override;
};
