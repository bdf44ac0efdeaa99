// "SampleMeshes": a four-bone chain and its animation set, built by hand
// as a mesh tool would leave them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XnPackage.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMesh.h"
#include "materials/XnTexture.h"
#include "physics/KScript.h"
#include "physics/XnPawn.h"
#include "render/resources/XnRenderResources.h"
#include "tools/MeshCollisionBuilder.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"

namespace
{
// The chain "Root", "Spine", "Neck", "Head" and the tail hanging on.
constexpr INT CHAIN_BONES = 7;
// Only the first four names get tracks: AddChunk and the animation's bone list both count to this,
// so track b belongs to ChainBoneNames[b].
constexpr INT ANIMATED_BONES = 4;
constexpr FLOAT BONE_LENGTH = 10.0f;
const char* const ChainBoneNames[CHAIN_BONES] = {"Root", "Spine", "Neck", "Head", "Tail1", "Tail2", "Tail3"};

// Copies the four bytes, so the bit pattern survives in an integer stream: 1.0f gives 0x3F800000,
// where a plain cast would give 1.
DWORD FloatBits(FLOAT F)
{
    DWORD Bits;
    appMemcpy(&Bits, &F, 4);
    return Bits;
}

// An influence word: the weight in bits 12 to 27, the bone times 8 below.
DWORD Influence(INT Bone, FLOAT Weight)
{
    // The weight is cut, not rounded: Influence(3, 0.75f) gives 49151 (0xBFFF) and 24, together
    // 0x0BFFF018. A weight must lie in 0 to 1, as the top four bits are left for the tag that
    // callers OR in, and a bone must be below 512 for its product to stay under bit 12.
    return ((DWORD)(Weight * 65535.0f) << 12) | (DWORD)(Bone * 8);
}

// A face corner: the index of its point and its own texture coordinates. Several wedges may share
// a point where the texture has a seam.
struct FChainWedge
{
    INT Point;
    FLOAT U, V;
};

// Appends one wedge to the command stream: its influence words, then the bits of U and V. The
// stream has no index, so the order of the calls is the order of the wedges.
void AddWedgeCommand(FStaticLODModel& M, std::initializer_list<DWORD> Words, const FChainWedge& W)
{
    for (DWORD Word : Words)
        M.SkinCommands.AddItem(Word);
    M.SkinCommands.AddItem(FloatBits(W.U));
    M.SkinCommands.AddItem(FloatBits(W.V));
}

} // namespace

USkeletalMesh* BuildSampleChainMesh(UObject* Outer, const char* Name)
{
    return BuildSampleChainMesh(Outer, Name, ChainBoneNames, CHAIN_BONES);
}

// BoneNames must hold BoneCount names. The skin below is fixed and weights bones 0 to 6 whatever
// the count, so a shorter list would leave influences without a bone.
USkeletalMesh* BuildSampleChainMesh(UObject* Outer, const char* Name, const char* const* BoneNames, INT BoneCount)
{
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass(), Outer,
                                                                         FName(Name), OF_Public | OF_Standalone);
    Mesh->LodVersion = LOD_VERSION_CURRENT;
    Mesh->LocalScale = FVector(1, 1, 1);
    const FLOAT Settings[6] = {1.0f, 0.5f, 0, 0, 0, 1.0f};
    // The third setting is a plain integer 4, the others are float bits. The 0 at that place in
    // Settings is only a filler and is not read.
    for (INT i = 0; i < 6; i++)
        Mesh->LodSettings[i] = i == 2 ? 4u : FloatBits(Settings[i]);
    *new (Mesh->LodMeshMaterials) FMeshMaterial() = {0, 0};
    *new (Mesh->LodMeshMaterials) FMeshMaterial() = {0, 1};
    for (INT b = 0; b < BoneCount; b++)
    {
        FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
        appAssignName(Bone.Name, BoneNames[b]);
        // The root names itself as parent; each later bone hangs on the one before it, so a parent
        // precedes its child in the array.
        Bone.Parent = b ? b - 1 : 0;
        Bone.ChildCount = b + 1 < BoneCount ? 1 : 0;
        // The offset is from the parent, not from the origin: it is 10 for each bone after the
        // root, which puts bone 3 at X = 30.
        Bone.Position = FVector(b ? BONE_LENGTH : 0.0f, 0, 0);
        Bone.Length = BONE_LENGTH;
    }

    // Section 0: four points along the chain, the second shared by two
    // wedges. Section 1: a face whose first point has five influences (the
    // device keeps four), and a face whose points reach all seven bones
    // (too many for one patch).
    const FVector Points[10] = {FVector(0, 0, 0),  FVector(10, 2, 0),  FVector(20, 0, 0),  FVector(30, 0, 2),
                                FVector(15, 4, 1), FVector(45, 4, 0),  FVector(30, 6, 0),  FVector(10, -6, 0),
                                FVector(35, -6, 0), FVector(55, -6, 0)};
    // Eleven wedges for ten points: wedges 1 and 2 both use point 1 and differ only in V, so the
    // texture has a seam there.
    const FChainWedge Wedges[11] = {{0, 0, 0},       {1, 0.25f, 0},   {1, 0.25f, 1}, {2, 0.5f, 0},
                                    {3, 1, 0},       {4, 0.3f, 1},    {5, 0.9f, 1},  {6, 0.6f, 0.5f},
                                    {7, 0.2f, 0.5f}, {8, 0.6f, 0.2f}, {9, 1, 0.2f}};
    FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
    // One influence; two stored in slot 0; its copy; one; two.
    AddWedgeCommand(M, {Influence(0, 1.0f)}, Wedges[0]);
    // The top four bits hold the tag: 1 goes with two influences, 2 with three and 4 with five,
    // that is, the count less one. Here the highest bit is added to store the result for the next
    // wedge.
    AddWedgeCommand(M, {0x90000000u | Influence(0, 0.5f), Influence(1, 0.5f)}, Wedges[1]);
    // The copy has no influences of its own, only its texture coordinates, so it must come after
    // the wedge that fills the slot.
    AddWedgeCommand(M, {0xF0000000u}, Wedges[2]);
    AddWedgeCommand(M, {Influence(2, 1.0f)}, Wedges[3]);
    AddWedgeCommand(M, {0x10000000u | Influence(2, 0.25f), Influence(3, 0.75f)}, Wedges[4]);
    // Five influences; one; one; three; two; two.
    AddWedgeCommand(M,
                    {0x40000000u | Influence(0, 0.4f), Influence(1, 0.2f), Influence(2, 0.2f), Influence(3, 0.1f),
                     Influence(4, 0.1f)},
                    Wedges[5]);
    AddWedgeCommand(M, {Influence(5, 1.0f)}, Wedges[6]);
    AddWedgeCommand(M, {Influence(3, 1.0f)}, Wedges[7]);
    AddWedgeCommand(M, {0x20000000u | Influence(0, 0.5f), Influence(1, 0.3f), Influence(2, 0.2f)}, Wedges[8]);
    AddWedgeCommand(M, {0x10000000u | Influence(3, 0.5f), Influence(4, 0.5f)}, Wedges[9]);
    AddWedgeCommand(M, {0x10000000u | Influence(5, 0.5f), Influence(6, 0.5f)}, Wedges[10]);
    M.SkinCommands.AddItem(0xFFFFFFFFu);
    // These counts must agree with the commands above: one wedge is stored for sharing, eleven are
    // written and the widest has five influences. A change to the wedges has to be carried over
    // here by hand.
    M.SharedVertexCount = 1;
    M.StreamVertexCount = 11;
    M.MaxInfluences = 5;
    M.DisplayFactor = 1.0f;
    M.SwitchMargin = 0.01f;
    // Weight, point, bone: the same skin as the commands, but listed by point, so the shared point
    // 1 appears once. The weights of each point add up to 1. Both lists must be changed together.
    const FVertInfluence Influences[] = {
        {1.0f, 0, 0},  {0.5f, 1, 0}, {0.5f, 1, 1}, {1.0f, 2, 2}, {0.25f, 3, 2}, {0.75f, 3, 3},
        {0.4f, 4, 0},  {0.2f, 4, 1}, {0.2f, 4, 2}, {0.1f, 4, 3}, {0.1f, 4, 4},  {1.0f, 5, 5},
        {1.0f, 6, 3},  {0.5f, 7, 0}, {0.3f, 7, 1}, {0.2f, 7, 2}, {0.5f, 8, 3},  {0.5f, 8, 4},
        {0.5f, 9, 5},  {0.5f, 9, 6}};
    // Its bounds, as an import gives them: the box and sphere of its points.
    Mesh->BoundingBox = FBox(Points, 10);
    Mesh->BoundingSphere = FSphere(Points, 10);
    // Points, wedges, influences and faces each go into the LOD model and into the mesh's raw
    // arrays under the same indices. BuildSampleRawChainMesh depends on the raw copy.
    for (INT p = 0; p < 10; p++)
    {
        FSkinPoint& Point = *new (M.SkinPoints) FSkinPoint();
        Point.Point = Points[p];
        Point.Normal.Set(FVector(0, 0, 1));
        M.Points.AddItem(Points[p]);
        Mesh->RawPoints.AddItem(Points[p]);
    }
    for (const FChainWedge& W : Wedges)
    {
        const FMeshWedge Wedge = {(_WORD)W.Point, W.U, W.V};
        M.Wedges.AddItem(Wedge);
        Mesh->RawWedges.AddItem(Wedge);
    }
    for (const FVertInfluence& I : Influences)
    {
        M.Influences.AddItem(I);
        Mesh->RawInfluences.AddItem(I);
    }
    // The numbers are wedges, not points. Faces 0 and 1 meet at point 1, but the first takes it
    // through wedge 1 and the second through wedge 2.
    const _WORD Faces[4][3] = {{0, 1, 3}, {2, 3, 4}, {5, 6, 7}, {8, 9, 10}};
    for (INT f = 0; f < 4; f++)
    {
        const _WORD* F = Faces[f];
        // The split after two faces must match the sections below, which start their second range
        // at face 2, or index 6 of the buffer.
        const BYTE Material = f < 2 ? 0 : 1;
        *new (M.Faces) FMeshFace() = {{F[0], F[1], F[2]}, Material};
        *new (Mesh->RawFaces) VTriangle() = {{F[0], F[1], F[2]}, Material, 0, 1};
        for (INT k = 0; k < 3; k++)
            M.SmoothIndexBuffer.Indices.AddItem(F[k]);
    }
    FSkelMeshSection& Section = *new (M.SmoothSections) FSkelMeshSection();
    // Wedge ranges include both ends: 0 to 4 are five wedges, 5 to 10 the other six.
    Section.MaxWedgeIndex = 4;
    Section.TotalFaces = 2;
    // The first section is finished before this one is added, because growing the array may move
    // its elements and leave the earlier reference dangling.
    FSkelMeshSection& Second = *new (M.SmoothSections) FSkelMeshSection();
    Second.MaterialIndex = 1;
    Second.MinWedgeIndex = 5;
    Second.MaxWedgeIndex = 10;
    Second.FirstFace = 2;
    Second.TotalFaces = 2;
    return Mesh;
}

// Builds the full mesh and then drops its LOD models, so only the raw points, wedges, influences
// and faces are left to describe the skin.
USkeletalMesh* BuildSampleRawChainMesh(UObject* Outer)
{
    USkeletalMesh* Mesh = BuildSampleChainMesh(Outer, "ChainMeshRaw");
    Mesh->LodModels.Empty();
    return Mesh;
}

namespace
{

// A rotation of Angle radians about Z, compressed.
FQuatComp TurnZ(FLOAT Angle)
{
    // A quaternion holds the half angle, and 32767 scales -1 to 1 into a signed 16-bit word. For
    // 0.3 radians that is sin 0.15 and cos 0.15, stored as 4896 and 32399.
    return {0, 0, (SWORD)(std::sin(Angle * 0.5f) * 32767.0f), (SWORD)(std::cos(Angle * 0.5f) * 32767.0f)};
}

// Appends one chunk with a track for each bone. Chunks and sequences correspond by index, so each
// call must be paired with one new entry in Sequences, in the same order. Times are in the units
// of TrackTime and have to fit a byte.
void AddChunk(UMeshAnimation* Anim, FLOAT TrackTime, std::initializer_list<BYTE> Times, FLOAT Turn,
              INT Bones = ANIMATED_BONES)
{
    MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
    Chunk.TrackTime = TrackTime;
    for (INT b = 0; b < Bones; b++)
    {
        AnalogTrack& T = *new (Chunk.Tracks) AnalogTrack();
        // The key number restarts for each bone. The root stays unturned, and key k turns the
        // others by k times Turn: "Bend" has 0, 0.3 and 0.6 radians at each joint, which add up
        // along the chain. A single position key serves the whole track, in hundredths: 10 becomes
        // 1000.
        INT k = 0;
        for (BYTE Time : Times)
        {
            *new (T.KeyQuats) FQuatComp() = TurnZ(b ? Turn * (FLOAT)k : 0.0f);
            *new (T.KeyTimes) BYTE = Time;
            k++;
        }
        *new (T.KeyPositions) FVectorComp() = {(SWORD)(b ? BONE_LENGTH * 100.0f : 0.0f), 0, 0};
    }
}

} // namespace

UMeshAnimation* BuildSampleChainAnimation(UObject* Outer)
{
    UMeshAnimation* Anim = (UMeshAnimation*)UObject::StaticConstructObject(
        UMeshAnimation::StaticClass(), Outer, FName("ChainAnim"), OF_Public | OF_Standalone);
    // The tail follows the head.
    for (INT b = 0; b < ANIMATED_BONES; b++)
        new (Anim->AnimBones) FNamedBone{FName(ChainBoneNames[b]), 0};
    // "Bend": three evenly timed keys, a notify halfway.
    AddChunk(Anim, 3.0f, {0, 1, 2}, 0.3f);
    // The reference holds only until the next sequence is added, so everything about "Bend" is set
    // before "Sway" is begun.
    FMeshAnimSeq& Bend = *new (Anim->Sequences) FMeshAnimSeq();
    Bend.Name = FName("Bend");
    // Ten frames at 30 a second last a third of a second; the track's length of 3 is a scale of
    // its own.
    Bend.FrameCount = 10;
    Bend.FrameRate = 30;
    *new (Bend.Notifies) FMeshAnimNotify() = {0.5f, FName("BendDone"), nullptr};
    // "Sway": a loop of two keys, back to the first.
    AddChunk(Anim, 20.0f, {0, 10}, -0.2f);
    FMeshAnimSeq& Sway = *new (Anim->Sequences) FMeshAnimSeq();
    Sway.Name = FName("Sway");
    Sway.GroupNames.AddItem(FName("Loop"));
    // Twenty frames, like the track's length of 20. The second key lies at 10, so the first half
    // swings out and the second half returns to key 0.
    Sway.FrameCount = 20;
    Sway.FrameRate = 15;
    return Anim;
}

UKMeshProps* BuildSampleChainProps(UObject* Outer)
{
    UKMeshProps* Props = (UKMeshProps*)UObject::StaticConstructObject(UKMeshProps::StaticClass(), Outer,
                                                                     FName("ChainProps"), OF_Public | OF_Standalone);
    // Each word repeats its own number in all four bytes, from 0x01010101 to 0x06060606, so the
    // six stay distinct and read the same in either byte order.
    for (INT i = 0; i < 6; i++)
        Props->Values[i] = 0x01010101u * (DWORD)(i + 1);
    Props->Offset = FVector(1.5f, -2.0f, 30.0f);
    FKSphereElem& Head = *new (Props->Spheres) FKSphereElem();
    // Row 3 of the matrix holds the translation, so the sphere sits at X = 30, where the "Head"
    // bone stands in the chain.
    Head.TM.M[3][0] = 30.0f;
    Head.Radius = 4.0f;
    FKBoxElem& Base = *new (Props->Boxes) FKBoxElem();
    Base.X = 2.0f, Base.Y = 3.0f, Base.Z = 1.0f;
    FKCylinderElem& Spine = *new (Props->Cylinders) FKCylinderElem();
    Spine.Radius = 2.0f, Spine.Height = 20.0f;
    FKConvexElem& Hull = *new (Props->Convexes) FKConvexElem();
    for (const FVector& V : {FVector(0, 0, 0), FVector(10, 0, 0), FVector(0, 10, 0), FVector(0, 0, 10)})
        Hull.VertexData.AddItem(V);
    Hull.PlaneData.AddItem(FPlane(0, 0, 1, 0));
    return Props;
}

// Builds a cube with sides of 2 x Half, centred in X and Y and standing on Z = 0. Half must be
// above zero, since the texture coordinates divide by it.
UStaticMesh* BuildSampleBox(UObject* Outer, const char* Name, const FLOAT Half)
{
    UStaticMesh* Crate = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Outer, FName(Name),
                                                                      OF_Public | OF_Standalone);
    FMeshCollisionBuilder Collision;
    Collision.AddBox(FBox(FVector(-Half, -Half, 0), FVector(Half, Half, 2 * Half)));
    // This has to come first: it fills the mesh's vertices, which the loop below decorates and the
    // strips look up.
    Collision.Build(Crate);
    TArray<FStaticMeshVertex>& Vertices = Crate->VertexStream.Vertices;

    // The builder's eight corners, in its order: each gets a normal out of
    // the box's middle, a colour and two texture coordinates (the side's
    // wrap, then the plan).
    const FVector Middle(0, 0, Half);
    new (Crate->UVStreams) FStaticMeshUVStream;
    new (Crate->UVStreams) FStaticMeshUVStream;
    // The pointers are taken after both streams exist, because adding the second could have moved
    // the first.
    FStaticMeshUVStream *Wrap = &Crate->UVStreams(0), *Plan = &Crate->UVStreams(1);
    Plan->CoordinateIndex = 1;
    for (FStaticMeshVertex& V : Vertices)
    {
        // A corner's normal runs along the box's diagonal, so its three faces share it: each part
        // is 0.577 in size.
        V.Normal = (V.Position - Middle).SafeNormal();
        const UBOOL bTop = V.Position.Z > Half;
        Crate->ColorStream.Colors.AddItem(bTop ? FColor(200, 170, 120, 255) : FColor(120, 90, 60, 255));
        // U is 0 at corner (-Half, -Half), 0.5 at the next two and 1 at (Half, Half). Round the
        // box it rises over two sides and falls back over the other two, so the wrap closes
        // without a doubled vertex.
        Wrap->Vertices.AddItem(FStaticMeshUV{(V.Position.X + V.Position.Y) / (4 * Half) + 0.5f, bTop ? 0.0f : 1.0f});
        Plan->Vertices.AddItem(FStaticMeshUV{V.Position.X / (2 * Half) + 0.5f, V.Position.Y / (2 * Half) + 0.5f});
    }
    // Corner c: X from bit 0, Y from bit 1, Z from bit 2.
    auto Corner = [&](INT c) {
        // Corner 5 has bits 0 and 2 set, which gives (Half, -Half, 2 x Half).
        const FVector P(c & 1 ? Half : -Half, c & 2 ? Half : -Half, c & 4 ? 2 * Half : 0.0f);
        INT i = 0;
        // Finds the vertex by its exact position. The search ends on the last vertex without
        // comparing it, so the corner is taken to exist.
        while (i + 1 < Vertices.Num() && Vertices(i).Position != P)
            i++;
        return (_WORD)i;
    };
    // Two strip sections: the four sides wrapped round (eight triangles), then
    // the lid (two).
    auto AddStrip = [&](std::initializer_list<INT> Corners) {
        FStaticMeshSection* Section = new (Crate->Sections) FStaticMeshSection;
        Section->IsStrip = 1;
        // Read before any index is added, so it is the strip's start: 0 for the sides, 10 for the
        // lid.
        Section->FirstIndex = (_WORD)Crate->IndexBuffer.Indices.Num();
        // An empty range turned inside out, so the first corner sets both ends.
        Section->MinVertexIndex = 0xFFFF;
        Section->MaxVertexIndex = 0;
        for (const INT c : Corners)
        {
            const _WORD Index = Corner(c);
            Crate->IndexBuffer.Indices.AddItem(Index);
            Section->MinVertexIndex = std::min(Section->MinVertexIndex, Index);
            Section->MaxVertexIndex = std::max(Section->MaxVertexIndex, Index);
        }
        // A strip makes a triangle from each index after the second: ten corners give eight, four
        // give two. Fewer than two corners would wrap the count.
        Section->NumTriangles = Section->NumPrimitives = (_WORD)(Corners.size() - 2);
        // One material per section keeps both arrays in step; BuildSampleCrate finds the lid's as
        // Materials(1).
        new (Crate->Materials) FStaticMeshMaterial;
    };
    // Foot and top corners alternate round the box, and the first pair is repeated to close the
    // fourth side. The floor is not drawn.
    AddStrip({0, 4, 1, 5, 3, 7, 2, 6, 0, 4});
    AddStrip({4, 6, 5, 7});
    Crate->UseStrips = 1;
    // The distance from the middle to a corner: about 55.4 for a Half of 32.
    Crate->BoundingSphere = FSphere(Middle, Half * std::sqrt(3.0f));
    return Crate;
}

UStaticMesh* BuildSampleCrate(UObject* Outer)
{
    constexpr FLOAT Half = 32.0f;
    UStaticMesh* Crate = BuildSampleBox(Outer, "Crate", Half);
    // The lid is of tinted glass: half see-through, drawn blended after the
    // opaque sides, its triangles sorted back to front.
    UTexture* Glass = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, FName("CrateLidGlass"),
                                                                OF_Public | OF_Standalone);
    Glass->Format = TEXF_RGBA8;
    Glass->Init(8, 8);
    BYTE* Texels = (BYTE*)Glass->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 64; i++)
    {
        // Texels run row by row, eight to a row, so this picks the first and last column and row:
        // 28 opaque texels round 36 half-transparent ones.
        const bool Rim = i % 8 == 0 || i % 8 == 7 || i < 8 || i >= 56;
        StoreTexel(Texels + 4 * i, Rim ? FColor(90, 70, 50, 255) : FColor(220, 200, 120, 128));
    }
    Glass->bBlendedAlpha = 1;
    // The glass glows warm: drawn once more into the glow target.
    UEGlow* Glow = (UEGlow*)UObject::StaticConstructObject(UEGlow::StaticClass(), Outer, FName("CrateLidGlow"),
                                                           OF_Public | OF_Standalone);
    Glow->Material = Glass;
    Glow->GlowMaterial = Glass;
    Glow->GlowColor = FColor(255, 180, 90, 255);
    // Section 1 is the lid because BuildSampleBox adds it second. The glow holds the glass as its
    // base material, so this one slot brings in both.
    Crate->Materials(1).Material = Glow;
    FTags* Lid = new (Crate->Tags) FTags;
    Lid->Name = FString("CrateTop");
    // The tag sits in the middle of the lid, with its axes along the mesh's own.
    Lid->Coords = FCoords(FVector(0, 0, 2 * Half), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
    return Crate;
}

UStaticMesh* BuildSampleStripFence(UObject* Outer)
{
    constexpr INT Columns = 20;
    constexpr FLOAT Spacing = 12.0f, Height = 48.0f, Zig = 6.0f;
    UStaticMesh* Fence = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Outer,
                                                                      FName("StripFence"), OF_Public | OF_Standalone);
    // Vertex 2c is the foot of column c, 2c + 1 its top; the columns step
    // in and out by Zig, so the panel folds and the caps are not flat.
    FStaticMeshUVStream* UVs = new (Fence->UVStreams) FStaticMeshUVStream;
    for (INT v = 0; v < 2 * Columns; v++)
    {
        // Vertex 7, for example, is column 3 (7 / 2) and a top (odd).
        const INT Column = v / 2, Top = v & 1;
        FStaticMeshVertex& Vertex = *new (Fence->VertexStream.Vertices) FStaticMeshVertex;
        Vertex.Position = FVector(Column * Spacing, (Column & 1) ? Zig : -Zig, Top ? Height : 0.0f);
        Vertex.Normal = FVector(0, -1, Top ? 0.5f : 0.0f).SafeNormal();
        // Column 19 gives the largest values, 204 for red and 97 for blue, so the casts to a byte
        // lose nothing at 20 columns.
        Fence->ColorStream.Colors.AddItem(
            FColor((BYTE)(90 + 6 * Column), (BYTE)(70 + 40 * Top), (BYTE)(40 + 3 * Column), 255));
        UVs->Vertices.AddItem(FStaticMeshUV{Column * 0.25f, Top ? 0.0f : 1.0f});
    }
    // One strip of 120 positions: the panel (40 distinct vertices), the top
    // cap, the panel's back, then the floor band under the first 14 columns,
    // each ribbon joined to the next by repeating the last and the first
    // index.
    TArray<_WORD>& Indices = Fence->IndexBuffer.Indices;
    // The doubled indices make triangles without area, which draw nothing. A join adds two indices
    // and every ribbon has an even length, so each ribbon starts at an even position and keeps its
    // winding. There must already be an index to repeat.
    auto Join = [&](INT Next) {
        Indices.AddItem(Indices.Last());
        Indices.AddItem((_WORD)Next);
    };
    for (INT v = 0; v < 2 * Columns; v++)
        Indices.AddItem((_WORD)v);
    Join(1);
    for (INT c = 0; c < Columns; c++)
        Indices.AddItem((_WORD)(2 * c + 1));
    Join(2 * Columns - 2);
    // Walking the columns from last to first turns the winding round, so the same forty vertices
    // also face the other way.
    for (INT c = Columns - 1; c >= 0; c--)
    {
        Indices.AddItem((_WORD)(2 * c));
        Indices.AddItem((_WORD)(2 * c + 1));
    }
    Join(0);
    for (INT c = 0; c < 14; c++)
        Indices.AddItem((_WORD)(2 * c));
    FStaticMeshSection* Section = new (Fence->Sections) FStaticMeshSection;
    Section->IsStrip = 1;
    Section->FirstIndex = 0;
    Section->MinVertexIndex = 0;
    Section->MaxVertexIndex = 2 * Columns - 1;
    // The 120 positions give 118 triangles, those without area at the joins included.
    Section->NumTriangles = Section->NumPrimitives = (_WORD)(Indices.Num() - 2);
    new (Fence->Materials) FStaticMeshMaterial;
    Fence->UseStrips = 1;
    Fence->UseVertexColor = 1;
    // The last column, 19, is odd and stands at +Zig; with X = 228 and the full height this is the
    // box's far corner.
    const FVector Far((Columns - 1) * Spacing, Zig, Height);
    Fence->BoundingBox = FBox(FVector(0, -Zig, 0), Far);
    Fence->BoundingSphere = FSphere((Fence->BoundingBox.Min + Far) * 0.5f, (Far - Fence->BoundingBox.Min).Size() * 0.5f);
    return Fence;
}

// One object of each stored render-resource class, a few elements each.
void BuildSampleRenderResources(UObject* Outer)
{
    const auto Make = [Outer](UClass* Class, const char* Name) {
        return UObject::StaticConstructObject(Class, Outer, FName(Name), OF_Public | OF_Standalone);
    };
    UVertexStreamVECTOR* Vectors = (UVertexStreamVECTOR*)Make(UVertexStreamVECTOR::StaticClass(), "SampleVectors");
    Vectors->Data.AddItem(FVector(0, 0, 0));
    Vectors->Data.AddItem(FVector(64, 0, 0));
    Vectors->Data.AddItem(FVector(0, 64, 0));
    UVertexStreamCOLOR* Colors = (UVertexStreamCOLOR*)Make(UVertexStreamCOLOR::StaticClass(), "SampleColors");
    Colors->Data.AddItem(FColorHack{{255, 128, 0, 255}});
    UVertexStreamUV* UVs = (UVertexStreamUV*)Make(UVertexStreamUV::StaticClass(), "SampleUVs");
    UVs->Data.AddItem(FUV2Data{0.0f, 1.0f});
    UVs->Data.AddItem(FUV2Data{1.0f, 0.0f});
    UVertexStreamPosNormTex* PosNormTex =
        (UVertexStreamPosNormTex*)Make(UVertexStreamPosNormTex::StaticClass(), "SamplePosNormTex");
    PosNormTex->Data.AddItem(FPosNormTexData{FVector(1, 2, 3), FVector(0, 0, 1), {0.5f, 0.5f, 0, 0}});
    UVertexBuffer* Buffer = (UVertexBuffer*)Make(UVertexBuffer::StaticClass(), "SampleVertexBuffer");
    Buffer->Data.AddItem(FUntransformedVertex{FVector(4, 5, 6), FVector(1, 0, 0), {1, 2, 3, 4, 5}});
    Buffer->ResourceWord = 1;
    UIndexBuffer* Indices = (UIndexBuffer*)Make(UIndexBuffer::StaticClass(), "SampleIndices");
    // 65535 is the largest value a 16-bit index can hold.
    for (_WORD I : {0, 1, 2, 65535})
        Indices->Indices.AddItem(I);
    USkinVertexBuffer* Skin = (USkinVertexBuffer*)Make(USkinVertexBuffer::StaticClass(), "SampleSkinVertices");
    Skin->Vertices.AddItem(FSkinVertex{FVector(0, 0, 8), FVector(0, 0, 1), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
}

UStaticMesh* BuildSampleStairs(UObject* Outer)
{
    constexpr INT Steps = 4;
    constexpr FLOAT Rise = 16.0f, Tread = 32.0f, HalfWidth = 64.0f;
    UStaticMesh* Stairs = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Outer,
                                                                       FName("Stairs"), OF_Public | OF_Standalone);
    // Each step a slab from its front edge to the back of the flight.
    FMeshCollisionBuilder Collision;
    // Step 1, for example, runs from X = 32 to 128 and from Z = 16 to 32. Each slab lies on the
    // one below and leaves one tread of it bare.
    for (INT i = 0; i < Steps; i++)
        Collision.AddBox(FBox(FVector(i * Tread, -HalfWidth, i * Rise), FVector(Steps * Tread, HalfWidth, (i + 1) * Rise)));
    Collision.Build(Stairs);
    const FVector Middle(Steps * Tread / 2, 0, Steps * Rise / 2);
    new (Stairs->UVStreams) FStaticMeshUVStream;
    for (FStaticMeshVertex& V : Stairs->VertexStream.Vertices)
    {
        V.Normal = (V.Position - Middle).SafeNormal();
        Stairs->ColorStream.Colors.AddItem(FColor(150, 150, 140, 255));
        // The texture repeats once for each tread along X and once for each rise along Z.
        Stairs->UVStreams(0).Vertices.AddItem(FStaticMeshUV{V.Position.X / Tread, V.Position.Z / Rise});
    }
    // One list section drawing the collision triangles.
    FStaticMeshSection* Section = new (Stairs->Sections) FStaticMeshSection;
    Section->MaxVertexIndex = 0;
    for (const FStaticMeshCollisionTriangle& T : Stairs->CollisionTriangles)
        for (INT c = 2; c >= 0; c--)
        {
            // The corners are taken from 2 down to 0, so the drawn triangles are wound opposite to
            // the collision triangles.
            const _WORD Index = T.VertexIndices[c];
            Stairs->IndexBuffer.Indices.AddItem(Index);
            Section->MinVertexIndex = std::min(Section->MinVertexIndex, Index);
            Section->MaxVertexIndex = std::max(Section->MaxVertexIndex, Index);
        }
    // A plain list uses three indices for each triangle, so the count is that of the collision
    // triangles, without the strips' "less two".
    Section->NumTriangles = Section->NumPrimitives = (_WORD)Stairs->CollisionTriangles.Num();
    new (Stairs->Materials) FStaticMeshMaterial;
    Stairs->BoundingSphere = FSphere(Middle, Middle.Size());
    Stairs->IsStairMesh = 1;
    return Stairs;
}

// Each builder creates its object inside the package, so the save has to come last to include them
// all. The chain's animation is built once and shared by the full and the raw mesh.
UPackage* WriteSampleMeshes()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "SampleMeshes");
    USkeletalMesh* Mesh = BuildSampleChainMesh(Package);
    Mesh->DefaultAnimation = BuildSampleChainAnimation(Package);
    BuildSampleRawChainMesh(Package)->DefaultAnimation = Mesh->DefaultAnimation;
    BuildSamplePawnMesh(Package);
    BuildSampleChainProps(Package);
    BuildSampleCrate(Package);
    // The hanging chain's link.
    BuildSampleBox(Package, "ChainLink", 3.0f);
    BuildSampleStripFence(Package);
    BuildSampleStairs(Package);
    BuildSampleFirstPersonRifle(Package);
    BuildSampleRenderResources(Package);
    SavePackageFile(Package, "SampleMeshes.u");
    return Package;
}

void SetSampleWalkAnims(APawn& Pawn)
{
    // The place in this list is the index into MovementAnims: 0 forward, 1 left, 2 back, 3 right.
    // Reordering the names would play the wrong walk for a direction.
    const char* const MoveSet[] = {"StandWalkForward", "StandWalkLeft", "StandWalkBack", "StandWalkRight"};
    for (INT i = 0; i < 4; i++)
        appAssignName(Pawn.MovementAnims[i], MoveSet[i]);
    appAssignName(Pawn.TurnLeftAnim, "StandTurnLeft");
    appAssignName(Pawn.TurnRightAnim, "StandTurnRight");
}
