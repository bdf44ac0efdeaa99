// UMeshInstance: one actor's instance of a mesh, with the neutral answers
// that every concrete instance inherits.
#pragma once

#include "mesh/XnMesh.h"

// Defines the interface through which actors animate, query and draw a mesh, with a harmless
// default for each operation. The base class stores neither actor nor mesh: setters do nothing and
// getters give null, zero or a neutral value, so callers can use an instance without knowing
// whether its kind supports animation. Collision and bounds queries are the exception, as they
// need the mesh that a concrete class returns from GetMesh.
class UMaterial;
class FLevelSceneNode;
class FDynamicActor;
class FDynamicLight;
class FRenderInterface;
template <class T>
class TList;

class UMeshInstance : public UPrimitive
{
    DECLARE_ENGINE_CLASS(UMeshInstance, UPrimitive, 0, Engine)

public:
    UMeshInstance() {}

    // Forwarded to the instance's mesh (GetMesh; none in the base class).
    UBOOL PointCheck(FCheckResult& Result, AActor* Owner, FVector Location, FVector Extent, DWORD ExtraNodeFlags) override;
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    FBox GetRenderBoundingBox(const AActor* Owner) override;
    FSphere GetRenderBoundingSphere(const AActor* Owner) override;

    // UMesh::MeshGetInstance reuses an actor's instance only when GetActor and GetMesh return that
    // actor and mesh. A concrete class that is to be kept between calls must therefore store what
    // SetActor and SetMesh receive and return it here.
    virtual AActor* GetActor() { return nullptr; }
    virtual void SetActor(AActor*) {}
    virtual UMesh* GetMesh() { return nullptr; }
    virtual void SetMesh(UMesh*) {}
    virtual void SetStatus(INT) {}
    // MeshGetInstance tests this for MESHINST_Updating before it deletes an instance. A class
    // whose update can lead to its own replacement has to override both status methods; with 0 it
    // is deleted at once.
    virtual INT GetStatus() { return 0; }
    virtual INT UpdateAnimation(FLOAT) { return 0; }
    virtual INT PlayAnim(INT, FName, FLOAT, FLOAT, INT, INT, INT) { return 0; }
    virtual void ClearChannel(INT) {}
    virtual INT GetAnimCount() { return 0; }
    // The sequence is handed out as an untyped pointer, which the AnimGet queries below take back.
    // Just the concrete class knows the type behind it, so a pointer must not be passed to another
    // kind of instance.
    virtual void* GetAnimIndexed(INT) { return nullptr; }
    virtual void* GetAnimNamed(FName) { return nullptr; }
    virtual FName AnimGetName(void*) { return NAME_None; }
    virtual FName AnimGetGroup(void*) { return NAME_None; }
    virtual UBOOL AnimIsInGroup(void*, FName) { return 0; }
    virtual FLOAT AnimGetFrameCount(void*) { return 0.0f; }
    virtual FLOAT AnimGetRate(void*) { return 15.0f; }
    virtual INT AnimGetNotifyCount(void*) { return 0; }
    virtual FLOAT AnimGetNotifyTime(void*, INT) { return 0.0f; }
    virtual const char* AnimGetNotifyText(void*, INT) { return ""; }
    virtual UObject* AnimGetNotifyObject(void*, INT) { return nullptr; }
    virtual UBOOL IsAnimating(INT) { return 0; }
    virtual INT StopAnimating(INT) { return 0; }
    virtual INT FreezeAnimAt(FLOAT, INT) { return 0; }
    virtual void UndoKarmaModif() {}
    virtual UBOOL IsAnimTweening(INT) { return 0; }
    virtual UBOOL IsAnimLooping(INT) { return 0; }
    virtual UBOOL IsAnimPastLastFrame(INT) { return 0; }
    virtual INT AnimStopLooping(INT) { return 0; }
    virtual FName GetActiveAnimSequence(INT) { return NAME_None; }
    virtual FLOAT GetActiveAnimRate(INT) { return 0.0f; }
    virtual FLOAT GetActiveAnimFrame(INT) { return 0.0f; }
    virtual void SetAnimFrame(INT, FLOAT) {}
    virtual INT AnimForcePose(FName, FLOAT, FLOAT, INT) { return 0; }
    // The non-const form forwards to the mesh; the const one is the
    // primitive's.
    using UPrimitive::GetCollisionBoundingBox;
    // Without the using line above, this declaration would hide the primitive's overloads of the
    // same name.
    virtual FBox GetCollisionBoundingBox(const AActor* Owner);
    virtual UMaterial* GetMaterial(INT, AActor*) { return nullptr; }
    virtual void GetFrame(AActor*, FLevelSceneNode*, FVector*, INT, INT&, DWORD) {}
    virtual FMatrix MeshToWorld() { return FMatrix::Identity; }
    virtual void Render(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*) {}
    virtual void RenderGlow(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*) {}
    virtual void SetScale(FVector) {}
    virtual void MeshBuildBounds() {}
};
