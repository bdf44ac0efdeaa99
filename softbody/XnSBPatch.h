// Cloth patches and strip doors. A patch is a grid of vertices joined by
// horizontal and vertical rods with chosen corners or edges pinned, rebuilt
// into a static mesh of one triangle strip after every step and drawn
// through the device's static-mesh path. A strip door is a curtain of
// separate strips, each a column one quad wide hanging from its two top
// corners. Both take bullet hits on their quads and replay them on clients.
//
//   XnSBPatch.cpp      the patch: building, mesh, drawing, hits, filter
//   XnSBStripDoor.cpp  the door: building, mesh, line check
#pragma once

#include "render/FRawIndexBuffer.h"
#include "softbody/XnSoftBodyActor.h"

class AKvSBPatchActor;

// Indices are 16-bit: the most vertices a patch or door can have.
inline constexpr INT SB_PATCH_MAX_VERTICES = 65536;

class UKvSBPatch : public UKvSoftBody
{
    DECLARE_ENGINE_CLASS(UKvSBPatch, UKvSoftBody, 0, KvEngine)

public:
    // The corners of the quad the last line check hit (-1: none).
    INT HitVertices[4];
    // Not drawn: the patch draws through PseudoMesh; RenderVertices'
    // revision counts the mesh's updates. (Aligned so that the record's
    // data ends at its size, as its script lays it out.)
    alignas(16) FSBRenderVertexBuffer RenderVertices;
    FRawIndexBuffer RenderIndices;

    // Before loading: no hit remembered.
    UKvSBPatch();
    explicit UKvSBPatch(AKvSoftBodyActor* Owner);
    ~UKvSBPatch() override { ConditionalDestroy(); }

    // The step, then the mesh.
    void Update() override;
    // Refills the mesh's vertices, normals and UVs from the grid; the strip
    // and section only once. Nothing (one log line per body) when the
    // owner's grid no longer matches the vertices.
    void UpdateBuffers() override;
    // Converts the mesh for the device and draws it lit with the owner's
    // texture; not in heat vision when the texture hides there.
    void Render(FDynamicActor* DynamicActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                FRenderInterface* RI) override;
    // The buffers only for walks that neither load nor save.
    void SerializeExtra(FArchive& Ar) override;
    void DumpRaw(FOutputDevice&) override {}
    // 0 when the trace meets a quad before its end: the first in grid order
    // (column outer, row inner), its corners remembered in HitVertices.
    // Zero-extent traces only.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    // Pushes the remembered corners along the world direction (length 500);
    // a server hands the hit to script to replicate, even with no corners.
    void BulletHit(const FVector& Direction) override;
    // The owner-frame impulse added to each of the four vertices not -1.
    virtual void BulletHitReplicated(const FVector& Impulse, INT A, INT B, INT C, INT D);

    // The patch actor that owns the body; null for another owner.
    AKvSBPatchActor* PatchOwner() const;
    // The vertex count the owner's columns and rows give; -1 when they
    // cannot make a body. A door counts its own way.
    virtual INT GridVertices() const;

protected:
    // Whether the owner's sizes still index exactly this body's vertices;
    // logs one line per body when not.
    UBOOL GridMatches();
    // Makes the mesh and its one strip section with the owner's texture
    // when they are missing; the strip's fields from its index count I and
    // its triangle count. Answers the mesh.
    UStaticMesh* PrepareMesh(INT I, INT Triangles);
    // Sizes the mesh's vertex stream and its one UV stream to N records
    // each, their contents to be written.
    void RefillStreams(INT N);
    // The owner-frame trace LS to LE against the triangle (P0, P1, P2) of
    // that normal: the distance along the unit direction, when met.
    static UBOOL MeetsTriangle(const FVector& LS, const FVector& U, const FVector& P0, const FVector& P1,
                               const FVector& P2, const FVector& Normal, FLOAT& T);
    // Fills the result for a hit at distance T along the trace and
    // remembers the quad's corners.
    void TakeHit(FCheckResult& Result, const FVector& LS, const FVector& U, FLOAT T, FLOAT Len, INT Q0, INT Q1,
                 INT Q2, INT Q3);
};

class AKvSBPatchActor : public AKvSoftBodyActor
{
    DECLARE_ENGINE_CLASS(AKvSBPatchActor, AKvSoftBodyActor, 0, KvEngine)

public:
    // The replicated bullet hit: a counter, the four vertices and the
    // owner-frame impulse.
    BYTE BulletHitID;
    // Quads across and down (a door: strips and segments per strip).
    INT NumColumns;
    INT NumRows;
    INT BulletHitVertices[4];
    DWORD bPinTopLeft : 1;
    DWORD bPinTopRight : 1;
    DWORD bPinBottomLeft : 1;
    DWORD bPinBottomRight : 1;
    DWORD bPinTopRow : 1;
    DWORD bPinBottomRow : 1;
    DWORD bPinLeftColumn : 1;
    DWORD bPinRightColumn : 1;
    DWORD : 24;
    // Multipliers of the vertices' U and V in the mesh.
    FLOAT TexUScale;
    FLOAT TexVScale;
    // Rest lengths of the horizontal and vertical rods (a door: strip width
    // and segment length).
    FLOAT ColumnSpacing;
    FLOAT RowSpacing;
    FVector BulletHitImpulse;

    AKvSBPatchActor() {}
    ~AKvSBPatchActor() override { ConditionalDestroy(); }

    // The grid in the owner's X-Z plane hanging down -Z, pinned as the
    // flags say. Sizes that cannot make a body make none (one log line).
    void Build() override;
    void PostEditChange() override {}
    void PreNetReceive() override;
    void PostNetReceive() override;
    UBOOL ShouldTrace(AActor* Other, DWORD TraceFlags) override;
};

class UKvSBStripDoor : public UKvSBPatch
{
    DECLARE_ENGINE_CLASS(UKvSBStripDoor, UKvSBPatch, 0, KvEngine)

public:
    UKvSBStripDoor() {}
    explicit UKvSBStripDoor(AKvSoftBodyActor* Owner) : UKvSBPatch(Owner) {}
    ~UKvSBStripDoor() override { ConditionalDestroy(); }

    // The strips one after another in one strip of triangles.
    void UpdateBuffers() override;
    // The patch's line check over the strips' quads, corners in the door's
    // order.
    UBOOL LineCheck(FCheckResult& Result, AActor* Owner, FVector End, FVector Start, FVector Extent,
                    DWORD ExtraNodeFlags, DWORD TraceFlags) override;
    void DumpRaw(FOutputDevice&) override {}
    // Two sides of N + 1 vertices per strip.
    INT GridVertices() const override;
};

class AKvSBStripDoorActor : public AKvSBPatchActor
{
    DECLARE_ENGINE_CLASS(AKvSBStripDoorActor, AKvSBPatchActor, 0, KvEngine)

public:
    AKvSBStripDoorActor() {}
    ~AKvSBStripDoorActor() override { ConditionalDestroy(); }

    // NumColumns strips of NumRows segments of RowSpacing, ColumnSpacing
    // wide, side by side along X from the owner, each with its own wind.
    // Sizes that cannot make a body make none (one log line).
    void Build() override;
};

// V over its length, or zero when it is nearly zero (the patch's and the
// door's normals and traces).
inline FVector PatchUnit(const FVector& V)
{
    const FLOAT SizeSquared = V.SizeSquared();
    return SizeSquared < 1e-7f ? FVector(0, 0, 0) : V / appSqrt(SizeSquared);
}

// BulletHitID as it stood before the network update in progress (shared by
// every patch and strip door).
extern BYTE GBulletHitID;
