/*
 * Loads, checks, queries and draws a BSP model, a node tree whose nodes refer by index to
 * surfaces, vertices, leaves and sections. Serialize reads the arrays and refuses the model unless
 * IsSound accepts the indices, so later code can index with them. PostLoad then links nodes to
 * surfaces, copies the reflection polygons and builds the per-node packets before it discards the
 * section vertices, so those steps cannot be reordered. The box queries walk the tree with
 * NodeCache as their common stack, so two walks must not overlap.
 */
#include "physics/XnModel.h"

#include "core/XnArchiveFields.h"
#include "engine/KvTimers.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnMaterial.h"
#include "render/scene/FDynamicActor.h"
#include "render/FRenderInterface.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FLineBatcher.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

// Package versions that changed the node's tail.
static constexpr INT VER_NODE_ONE_SKIPPED_WORD = 92;
static constexpr INT VER_NODE_TWO_SKIPPED_WORDS = 93;
static constexpr INT VER_NODE_SECTION_FIELDS = 101;

/*-----------------------------------------------------------------------------
	Zone masks.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FZoneBits& Bits)
{
    // The older form is one 64-bit value made of words 0 and 1: bit 40 of the mask is bit 8 of
    // Words[1]. Words 2 and 3 have no place in it, so loading clears them.
    if (Ar.LicenseeVersion < 9)
    {
        QWORD Mask = (QWORD)Bits.Words[0] | ((QWORD)Bits.Words[1] << 32);
        Ar << Mask;
        if (Ar.Loading)
        {
            Bits.Words[0] = (DWORD)Mask;
            Bits.Words[1] = (DWORD)(Mask >> 32);
            Bits.Words[2] = Bits.Words[3] = 0;
        }
        return Ar;
    }
    // The newer form is a count and then that many bytes; saving writes 16 of them, the full 128
    // bits.
    INT Count = 16;
    Ar << Count;
    if (!Ar.Loading)
    {
        for (INT i = 0; i < 16; i++)
        {
            BYTE B = Bits.GetByte(i);
            Ar << B;
        }
        return Ar;
    }
    // A refused count returns before Bits is cleared, so the mask keeps its earlier value.
    if (!Ar.CheckStoredCount(Count, 1, 1))
        return Ar;
    Bits = FZoneBits();
    for (INT i = 0; i < Count && !Ar.ErrorFlag; i++)
    {
        // Bytes past the sixteenth are still read, to keep the archive in step, and then dropped.
        // A shorter list leaves the remaining bits at zero.
        BYTE B = 0;
        Ar << B;
        if (i < 16)
            Bits.SetByte(i, B);
    }
    return Ar;
}

/*-----------------------------------------------------------------------------
	Nodes.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FBspNodeProjectorInfo& Info)
{
    // Only an archive that neither loads nor saves visits projectors, so they never enter the
    // stored form. The vertices follow only if the render info was accepted.
    if (!Ar.Loading && !Ar.Saving && SerializeActiveProjector(Ar, Info.RenderInfo))
        Ar << Info.Vertices;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FBspNode& Node)
{
    Ar << Node.Plane << Node.ZoneMask << Node.NodeFlags;
    Ar << AR_INDEX(Node.iVertPool) << AR_INDEX(Node.iSurf) << AR_INDEX(Node.iBack) << AR_INDEX(Node.iFront)
       << AR_INDEX(Node.iPlane) << AR_INDEX(Node.iCollisionBound) << AR_INDEX(Node.iRenderBound);
    Ar << Node.ExclusiveSphereBound;
    // The stored node has a second sphere here that has no field; it is read and dropped, and
    // zeros are written for it. Leaving it out would shift every field after it.
    FPlane SkippedSphere(0, 0, 0, 0);
    Ar << SkippedSphere;
    Ar << Node.iZone[0] << Node.iZone[1] << Node.NumVertices;
    Ar << Node.iLeaf[0] << Node.iLeaf[1];
    if (Ar.Ver() >= VER_NODE_SECTION_FIELDS)
        Ar << Node.iSection << Node.iFirstVertex << Node.iLightMap;
    else
    {
        if (Ar.Ver() >= VER_NODE_TWO_SKIPPED_WORDS)
        {
            SerializeDropped<INT>(Ar);
            SerializeDropped<INT>(Ar);
        }
        else if (Ar.Ver() >= VER_NODE_ONE_SKIPPED_WORD)
            SerializeDropped<INT>(Ar);
        // Nodes from before the section fields get -1 in all three, which IsSound and
        // ProcessReflectSurf take as having no section.
        Node.iSection = Node.iFirstVertex = Node.iLightMap = -1;
    }
    // Only the low five flag bits survive loading: a stored 0x65 becomes 0x05.
    if (Ar.Loading)
        Node.NodeFlags &= 0x1F;
    if (!Ar.Loading && !Ar.Saving)
        Ar << Node.Projectors;
    return Ar;
}

/*-----------------------------------------------------------------------------
	Surfaces, vertex references, leaves.
-----------------------------------------------------------------------------*/

FArchive& operator<<(FArchive& Ar, FBspSurf& Surf)
{
    // The version decides which fields exist and how wide they are. Version 6, for example, has a
    // whole-integer FloorIndexDown, the type byte, a dropped integer and bCircumstantial, but no
    // FloorIndexUp, which keeps the value it had.
    const INT Licensee = StoredLicenseeVersion(Ar);
    Ar << Surf.Material << Surf.PolyFlags;
    Ar << AR_INDEX(Surf.pBase) << AR_INDEX(Surf.vNormal) << AR_INDEX(Surf.vTextureU) << AR_INDEX(Surf.vTextureV)
       << AR_INDEX(Surf.iBrushPoly);
    Ar << Surf.Actor << Surf.Plane;
    // The floor and circumstantial bytes came in at licensee versions 4, 5
    // and 7; before 16 two of them were stored as whole integers.
    if (Licensee >= 4)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Surf.FloorIndexDown);
        else
            Ar << Surf.FloorIndexDown;
        Ar << Surf.CircumstantialType;
        if (Licensee < 16)
            SerializeDropped<INT>(Ar);
    }
    if (Licensee >= 5)
        Ar << Surf.bCircumstantial;
    if (Licensee >= 7)
    {
        if (Licensee < 16)
            SerializeWidened<INT>(Ar, Surf.FloorIndexUp);
        else
            Ar << Surf.FloorIndexUp;
    }
    return Ar << Surf.LightMapScale;
}

FArchive& operator<<(FArchive& Ar, FVert& Vert)
{
    return Ar << AR_INDEX(Vert.pVertex) << AR_INDEX(Vert.iSide);
}

FArchive& operator<<(FArchive& Ar, FLeaf& Leaf)
{
    Ar << AR_INDEX(Leaf.iZone) << AR_INDEX(Leaf.iPermeating);
    // The stored leaf goes on with an index and a 64-bit value that have no field; both must be
    // passed over for the next leaf to start at the right place.
    INT SkippedIndex = 0;
    Ar << AR_INDEX(SkippedIndex);
    SerializeDropped<QWORD>(Ar);
    return Ar;
}

/*-----------------------------------------------------------------------------
	Sections.
-----------------------------------------------------------------------------*/

INT FBspVertexStream::GetComponents(FVertexComponent* Components)
{
    // The extra coordinate pair goes into slot 3 and the + 1 counts it. This holds only while the
    // helper fills exactly slots 0 to 2, and Components needs room for four entries.
    Components[3] = {CT_Float2, FVF_TexCoord1};
    return GetPositionNormalUVComponents(Components) + 1;
}

FArchive& operator<<(FArchive& Ar, FBspVertex& Vertex)
{
    return Ar << Vertex.Position << Vertex.U << Vertex.V << Vertex.U2 << Vertex.V2 << Vertex.Normal;
}

FArchive& operator<<(FArchive& Ar, FBspSection& Section)
{
    return Ar << Section.Vertices.Vertices << Section.Vertices.Revision << Section.Material << Section.NumNodes
              << Section.PolyFlags << Section.iLightMapTexture;
}

/*-----------------------------------------------------------------------------
	Reflection polygons.
-----------------------------------------------------------------------------*/

void FBspSurf::FreeReflectInfo()
{
    // Records, vertices and edge lines lie in the same block as the header, so one free releases
    // them all. The pointer is cleared so that a second call does nothing.
    if (ReflectInfo)
        appFree(ReflectInfo);
    ReflectInfo = nullptr;
}

namespace
{
INT AlignUp(INT Bytes, INT Alignment)
{
    // Rounds up to the next multiple, which works only for a power of two: 13 bytes at alignment 8
    // give 20 & ~7 = 16, and 16 stays 16.
    return (Bytes + Alignment - 1) & ~(Alignment - 1);
}
} // namespace

// Builds the reflection polygons of one surface from the section vertices of its nodes. It needs
// Surf.Nodes filled and the section vertices still present. The edge lines are only given room
// here; BuildEdgeLines computes them afterwards.
void ProcessReflectSurf(UModel* Model, FBspSurf& Surf)
{
    // The old block goes first, so repeating the call does not leak, and a surface without the
    // flag ends with a null ReflectInfo, which the callers use as their test.
    Surf.FreeReflectInfo();
    if (!(Surf.PolyFlags & PF_Reflective))
        return;
    // One block: the header, the records, then every record's vertices and
    // edge lines.
    const INT Count = Surf.Nodes.Num;
    // The total sizes the shared vertex and line areas: nodes of 4 and 3 vertices need 7 positions
    // and 7 lines of three floats, since a closed polygon has as many edges as vertices.
    INT TotalVertices = 0;
    for (INT k = 0; k < Count; k++)
        TotalVertices += Model->Nodes(Surf.Nodes(k)).NumVertices;
    const INT PolysAt = AlignUp((INT)sizeof(FReflectInfo), alignof(FReflectPoly));
    const INT VerticesAt = AlignUp(PolysAt + Count * (INT)sizeof(FReflectPoly), alignof(FVector));
    const INT LinesAt = VerticesAt + TotalVertices * (INT)sizeof(FVector);
    const INT Bytes = LinesAt + TotalVertices * 3 * (INT)sizeof(FLOAT);
    BYTE* Block = (BYTE*)appMalloc(Bytes, "FReflectInfo");
    // The zero fill is what gives skipped nodes their zero positions and leaves the edge lines
    // defined until they are built.
    appMemset(Block, 0, Bytes);
    FReflectInfo* Info = (FReflectInfo*)Block;
    Info->Count = Count;
    Info->Polys = (FReflectPoly*)(Block + PolysAt);
    FVector* Vertices = (FVector*)(Block + VerticesAt);
    FLOAT(*Lines)[3] = (FLOAT(*)[3])(Block + LinesAt);
    for (INT k = 0; k < Count; k++)
    {
        const FBspNode& Node = Model->Nodes(Surf.Nodes(k));
        FReflectPoly& Poly = Info->Polys[k];
        Poly.NumVertices = Node.NumVertices;
        Poly.Vertices = Vertices;
        Poly.EdgeLines = Lines;
        // Both cursors move on before the section test below, so each record owns its own range
        // even when its node is skipped.
        Vertices += Node.NumVertices;
        Lines += Node.NumVertices;
        // A node without section vertices keeps its positions at zero.
        if (Node.iSection == INDEX_NONE || Node.iFirstVertex == INDEX_NONE)
            continue;
        void* Raw = nullptr;
        // The pointer is taken at the node's first vertex, so Source[0] is that vertex and not the
        // start of the section.
        Model->Sections(Node.iSection).Vertices.GetRawStreamData(&Raw, Node.iFirstVertex);
        const FBspVertex* Source = (const FBspVertex*)Raw;
        for (INT i = 0; i < Node.NumVertices; i++)
            Poly.Vertices[i] = Source[i].Position;
    }
    Surf.ReflectInfo = Info;
}

namespace
{
// The 2D line through each edge of the polygon, for containment tests in
// the X/Y plane.
void BuildEdgeLines(FReflectPoly& Poly)
{
    // Each line is A*X + B*Y + C, the 2D cross product of the edge with the vector from P to the
    // point, positive on the left of the edge. For P (0,0) and Q (10,0) it is 10*Y: a point at Y 3
    // gives 30, one at Y -3 gives -30. A polygon therefore has to run counterclockwise in X/Y for
    // its inside to test positive.
    for (INT k = 0; k < Poly.NumVertices; k++)
    {
        const FVector& P = Poly.Vertices[k];
        // The last edge runs back to vertex 0.
        const FVector& Q = Poly.Vertices[k + 1 < Poly.NumVertices ? k + 1 : 0];
        Poly.EdgeLines[k][0] = -(Q.Y - P.Y);
        Poly.EdgeLines[k][1] = Q.X - P.X;
        Poly.EdgeLines[k][2] = P.X * (Q.Y - P.Y) - P.Y * (Q.X - P.X);
    }
}
} // namespace

// Answers the height of the nearest reflection polygon below Point and sets Surf to its surface.
// With no hit Surf is null and the answer is 0, which is also a possible height, so callers must
// test Surf. A MaxDistance of 0 sets no limit beyond the 100000 that Best starts from.
FLOAT FindReflectionSurface(UModel* Model, FVector Point, FBspSurf*& Surf, FLOAT MaxDistance)
{
    Surf = nullptr;
    FLOAT Height = 0.0f;
    if (!Model)
        return Height;
    FLOAT Best = 100000.0f;
    for (INT iReflect = 0; iReflect < Model->ReflectSurfs.Num(); iReflect++)
    {
        const INT iSurf = Model->ReflectSurfs(iReflect);
        // EmptyModel does not clear ReflectSurfs, so an index listed there can lie past the
        // current surfaces.
        if (!Model->Surfs.IsValidIndex(iSurf))
            continue;
        FBspSurf& Candidate = Model->Surfs(iSurf);
        if (!Candidate.ReflectInfo)
            continue;
        for (INT k = 0; k < Candidate.ReflectInfo->Count; k++)
        {
            const FReflectPoly& Poly = Candidate.ReflectInfo->Polys[k];
            if (Poly.NumVertices < 1)
                continue;
            // Inside in plan view: on the positive side of every edge line.
            UBOOL bInside = 1;
            for (INT e = 0; e < Poly.NumVertices && bInside; e++)
                bInside = Poly.EdgeLines[e][0] * Point.X + Poly.EdgeLines[e][1] * Point.Y + Poly.EdgeLines[e][2] >= 0.0f;
            if (!bInside)
                continue;
            // The first vertex gives the height of the whole polygon, so the polygon is taken to
            // be level.
            const FLOAT Z = Poly.Vertices[0].Z;
            const FLOAT Distance = Point.Z - Z;
            // Only polygons strictly below the point count, and the closest wins: from Z 500,
            // polygons at 100 and 300 lie 400 and 200 away, so the answer is 300.
            if (Distance > 0.0f && (MaxDistance == 0.0f || Distance < MaxDistance) && Distance < Best)
            {
                Surf = &Candidate;
                Best = Distance;
                Height = Z;
            }
        }
    }
    return Height;
}

/*-----------------------------------------------------------------------------
	UModel.
-----------------------------------------------------------------------------*/

IMPLEMENT_CLASS(UModel)

TArray<INT> NodeCache;

UModel::UModel() : Polys(nullptr), RootOutside(1), Linked(0), NumSharedSides(0), NumZones(0)
{
    // This sets up the zone records. It also replaces the NumSharedSides of 0 from the initializer
    // list with 4.
    EmptyModel(1, 0);
}

// Gives back the projector data of every node. Removal runs from the last entry down, so no entry
// still to be visited changes its index.
void UModel::ReleaseProjectors()
{
    for (FBspNode& Node : Nodes)
        for (INT i = Node.Projectors.Num - 1; i >= 0; i--)
        {
            ReleaseProjectorRenderInfo(Node.Projectors(i).RenderInfo);
            Node.Projectors.Remove(i);
        }
}

// Resets the model to an empty tree. EmptySurfInfo also drops the vectors, points and surfaces,
// which otherwise stay for new nodes to use; EmptyPolys replaces the source polygons with a new
// list.
void UModel::EmptyModel(INT EmptySurfInfo, INT EmptyPolys)
{
    // Both releases walk Nodes, so they have to come before the array is emptied; afterwards
    // nothing would lead to the data the nodes hold.
    ReleaseProjectors();
    ReleaseNodePatches();
    Nodes.Empty();
    Bounds.Empty();
    LeafHulls.Empty();
    Leaves.Empty();
    Verts.Empty();
    Lights.Empty();
    LightMaps.Empty();
    DynamicLightMaps.Empty();
    LightMapTextures.Empty();
    Sections.Empty();
    if (EmptySurfInfo)
    {
        Vectors.Empty();
        Points.Empty();
        Surfs.Empty();
    }
    // A new object is made and the old list is left unchanged, so anything else that refers to it
    // keeps its polygons.
    if (EmptyPolys)
        Polys = ConstructObject<UPolys>(UPolys::StaticClass(), GetOuter(), NAME_None, OF_Transactional);
    NumZones = 0;
    NumSharedSides = 4;
    for (INT i = 0; i < MAX_ZONES; i++)
    {
        // The default zone is connected to itself alone but sees every zone, so a model without
        // computed visibility hides nothing.
        Zones[i].ZoneActor = nullptr;
        Zones[i].Connectivity = FZoneBits();
        Zones[i].Connectivity.Set(i);
        for (DWORD& Word : Zones[i].Visibility.Words)
            Word = 0xFFFFFFFFu;
    }
}

void UModel::ShrinkModel()
{
    Vectors.Shrink();
    Points.Shrink();
    Verts.Shrink();
    Nodes.Shrink();
    Surfs.Shrink();
    if (Polys)
        Polys->Element.Shrink();
    Bounds.Shrink();
    LeafHulls.Shrink();
}

// Only the polygon list is recorded. The geometry arrays take no part in transactions, as
// Serialize leaves them out for such an archive.
void UModel::Modify(INT)
{
    if (Polys)
        Polys->Modify();
}

void UModel::ReleaseNodePatches()
{
    for (FBspNode& Node : Nodes)
        FreePS2BspNode(Node);
}

void UModel::Destroy()
{
    // The node data is released while Nodes still exists, ahead of the base class's teardown.
    ReleaseProjectors();
    ReleaseNodePatches();
    UPrimitive::Destroy();
}

/*-----------------------------------------------------------------------------
	Stored form.
-----------------------------------------------------------------------------*/

namespace
{
// An array of actor references: a compact count, then the references; one
// that is no actor is dropped and marks the archive broken.
void SerializeActorRefs(FArchive& Ar, TArray<AActor*>& Array)
{
    // Reports the bytes in use and the bytes allocated, for archives that measure memory.
    Ar.CountBytes((DWORD)Array.Num() * (DWORD)sizeof(AActor*), (DWORD)Array.Capacity * (DWORD)sizeof(AActor*));
    INT Num = Array.Num();
    Ar << AR_INDEX(Num);
    if (Ar.Loading)
    {
        // The count is checked before anything is allocated for it; a refused count leaves the
        // array as it was.
        if (!Ar.CheckStoredCount(Num, 1, (INT)sizeof(AActor*)))
            return;
        Array.Empty(Num, "AActor*");
        // Zeroed slots mean that a load broken off halfway leaves null references and no stray
        // pointers.
        Array.AddZeroed(Num);
    }
    for (INT i = 0; i < Array.Num() && !Ar.ErrorFlag; i++)
        SerializeRecordRef(Ar, Array(i));
}
} // namespace

void UModel::Serialize(FArchive& Ar)
{
    GMalloc->MemDebugPush(9);
    UPrimitive::Serialize(Ar);
    // The stream order from here on is the format. A transaction archive skips these five arrays
    // and records only the smaller fields and the lists below.
    if (!Ar.Transacting)
        Ar << Vectors << Points << Nodes << Surfs << Verts;
    Ar << NumSharedSides << NumZones;
    if (Ar.Loading && (NumZones < 0 || NumZones > MAX_ZONES))
    {
        // The rest cannot be read: the zone records would overrun.
        const INT Stored = NumZones;
        // The stored number was copied first because both this line and EmptyModel reset NumZones,
        // and the message needs it.
        NumZones = 0;
        EmptyModel(1, 0);
        // The throw skips the pops below, so the one level pushed so far is popped here.
        GMalloc->MemDebugPop();
        appThrowf("%s: NumZones %i is outside 0 to %i", GetFullName(), Stored, (INT)MAX_ZONES);
    }
    // A count past the array is refused above on loading; saving such a
    // model writes the count but never reads past the array.
    for (INT i = 0; i < NumZones && i < MAX_ZONES; i++)
    {
        FZoneProperties& Zone = Zones[i];
        SerializeRecordRef(Ar, Zone.ZoneActor);
        Ar << Zone.Connectivity << Zone.Visibility << Zone.ZoneValue;
    }
    SerializeRecordRef(Ar, Polys);
    if (Polys && !Ar.Transacting)
        Ar.Preload(Polys);
    Ar << Bounds << LeafHulls << Leaves;
    SerializeActorRefs(Ar, Lights);
    Ar << RootOutside << Linked;
    Ar << Sections;
    GMalloc->MemDebugPush(16);
    Ar << LightMaps << LightMapTextures;
    GMalloc->MemDebugPop();
    GMalloc->MemDebugPop();
    if (Ar.Loading)
    {
        // This text stands when the archive itself failed, because IsSound is then not run;
        // otherwise IsSound replaces it with the exact fault.
        char Fault[256] = "the stored data is damaged";
        if (Ar.ErrorFlag || !IsSound(Fault))
        {
            // Emptied before the throw, so no index that failed the check stays behind in the
            // object.
            EmptyModel(1, 0);
            appThrowf("%s: %s", GetFullName(), Fault);
        }
    }
}

namespace
{
UBOOL InArray(INT Index, INT Num)
{
    return Index >= 0 && Index < Num;
}
UBOOL NoneOrInArray(INT Index, INT Num)
{
    return Index == INDEX_NONE || InArray(Index, Num);
}
// Whether Count elements from First lie inside an array of Num.
UBOOL RunInArray(INT First, INT Count, INT Num)
{
    // The sum is made in 64 bits, as a stored First near the largest INT would wrap and pass.
    // First 8 with Count 3 ends at 11 and fails for 10 elements; an empty run may start right at
    // the end.
    return First >= 0 && (SQWORD)First + Count <= Num;
}
} // namespace

// Writes the message into the caller's Error array and returns 0 from the enclosing function.
// Error must be a true array there, since sizeof gives the limit, and the do/while makes the macro
// a single statement under an unbraced if.
#define MODEL_FAULT(...)                                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        appSnprintf(Error, (INT)sizeof(Error), __VA_ARGS__);                                                           \
        return 0;                                                                                                      \
    } while (0)

// Checks the indices that loading, drawing and the queries follow. It stops at the first fault
// with its description in Error, and leaves Error alone when the model passes.
UBOOL UModel::IsSound(char (&Error)[256]) const
{
    for (INT i = 0; i < Surfs.Num(); i++)
    {
        const FBspSurf& Surf = Surfs(i);
        if (!InArray(Surf.pBase, Points.Num()))
            MODEL_FAULT("surface %i: pBase %i is outside the %i points", i, Surf.pBase, Points.Num());
        // These three must name a vector; -1 is refused here, unlike for the optional indices
        // further down.
        const INT* VectorIndices[] = {&Surf.vNormal, &Surf.vTextureU, &Surf.vTextureV};
        const char* VectorNames[] = {"vNormal", "vTextureU", "vTextureV"};
        for (INT k = 0; k < 3; k++)
            if (!InArray(*VectorIndices[k], Vectors.Num()))
                MODEL_FAULT("surface %i: %s %i is outside the %i vectors", i, VectorNames[k], *VectorIndices[k],
                            Vectors.Num());
    }
    for (INT i = 0; i < Verts.Num(); i++)
        if (!InArray(Verts(i).pVertex, Points.Num()))
            MODEL_FAULT("vert %i: pVertex %i is outside the %i points", i, Verts(i).pVertex, Points.Num());
    for (INT i = 0; i < Leaves.Num(); i++)
    {
        // A leaf must have a zone, while its light list may be absent as -1.
        if (!InArray(Leaves(i).iZone, MAX_ZONES))
            MODEL_FAULT("leaf %i: iZone %i is outside 0 to %i", i, Leaves(i).iZone, MAX_ZONES - 1);
        if (!NoneOrInArray(Leaves(i).iPermeating, Lights.Num()))
            MODEL_FAULT("leaf %i: iPermeating %i is outside the %i lights", i, Leaves(i).iPermeating, Lights.Num());
    }
    for (INT i = 0; i < Sections.Num(); i++)
        if (!NoneOrInArray(Sections(i).iLightMapTexture, LightMapTextures.Num()))
            MODEL_FAULT("section %i: iLightMapTexture %i is outside the %i light-map textures", i,
                        Sections(i).iLightMapTexture, LightMapTextures.Num());

    // Per node: 1 once it is some node's child, 2 once its coplanar chain is
    // known to end, 4 while that chain is being followed.
    TArray<BYTE> Marks(Nodes.Num());
    // An empty model has no mark bytes to clear.
    if (Nodes.Num())
        appMemset(Marks.GetData(), 0, Nodes.Num());
    for (INT i = 0; i < Nodes.Num(); i++)
    {
        const FBspNode& Node = Nodes(i);
        if (!InArray(Node.iSurf, Surfs.Num()))
            MODEL_FAULT("node %i: iSurf %i is outside the %i surfaces", i, Node.iSurf, Surfs.Num());
        // A node without vertices may hold any iVertPool, as nothing is read through it.
        if (Node.NumVertices && !RunInArray(Node.iVertPool, Node.NumVertices, Verts.Num()))
            MODEL_FAULT("node %i: its %i verts from iVertPool %i pass the %i verts", i, Node.NumVertices,
                        Node.iVertPool, Verts.Num());
        const INT Children[2] = {Node.iBack, Node.iFront};
        const char* ChildNames[2] = {"iBack", "iFront"};
        for (INT Side = 0; Side < 2; Side++)
        {
            const INT Child = Children[Side];
            if (Child == INDEX_NONE)
                continue;
            // The root may not be a child, and the mark below allows each node one parent. What is
            // reached from node 0 is therefore a tree, so the walks end and their stack never
            // needs more entries than there are nodes.
            if (!InArray(Child, Nodes.Num()) || Child == 0)
                MODEL_FAULT("node %i: %s %i is no node below the root", i, ChildNames[Side], Child);
            if (Marks(Child) & 1)
                MODEL_FAULT("node %i: %s %i is the child of another node", i, ChildNames[Side], Child);
            Marks(Child) |= 1;
        }
        if (!NoneOrInArray(Node.iPlane, Nodes.Num()))
            MODEL_FAULT("node %i: iPlane %i is outside the %i nodes", i, Node.iPlane, Nodes.Num());
        if (!NoneOrInArray(Node.iRenderBound, Bounds.Num()))
            MODEL_FAULT("node %i: iRenderBound %i is outside the %i bounds", i, Node.iRenderBound, Bounds.Num());
        for (INT Side = 0; Side < 2; Side++)
        {
            if (!NoneOrInArray(Node.iLeaf[Side], Leaves.Num()))
                MODEL_FAULT("node %i: iLeaf %i is outside the %i leaves", i, Node.iLeaf[Side], Leaves.Num());
            if (Node.iZone[Side] >= MAX_ZONES)
                MODEL_FAULT("node %i: iZone %i is outside 0 to %i", i, Node.iZone[Side], MAX_ZONES - 1);
        }
        // ProcessReflectSurf copies NumVertices vertices from iFirstVertex without a test of its
        // own, so the whole run must lie in the section.
        if (Node.iSection != INDEX_NONE)
        {
            if (!InArray(Node.iSection, Sections.Num()))
                MODEL_FAULT("node %i: iSection %i is outside the %i sections", i, Node.iSection, Sections.Num());
            const INT SectionVertices = Sections(Node.iSection).Vertices.Vertices.Num();
            if (!RunInArray(Node.iFirstVertex, Node.NumVertices, SectionVertices))
                MODEL_FAULT("node %i: its %i vertices from iFirstVertex %i pass section %i's %i", i,
                            Node.NumVertices, Node.iFirstVertex, Node.iSection, SectionVertices);
            if (Node.NumVertices > MAX_NODE_VERTICES)
                MODEL_FAULT("node %i: NumVertices %i is more than the %i a drawn node holds", i, Node.NumVertices,
                            (INT)MAX_NODE_VERTICES);
        }
        if (Node.iCollisionBound != INDEX_NONE)
        {
            // Node references ending in -1 within 64 entries, then the box.
            const INT First = Node.iCollisionBound;
            INT k = 0;
            for (;; k++)
            {
                // First is tested by itself before the sum, so a stored value near the largest INT
                // is refused before k can carry it past the range.
                if (!InArray(First, LeafHulls.Num()) || !InArray(First + k, LeafHulls.Num()))
                    MODEL_FAULT("node %i: the leaf hull from iCollisionBound %i runs past the %i entries", i, First,
                                LeafHulls.Num());
                const INT Entry = LeafHulls(First + k);
                if (Entry == INDEX_NONE)
                    break;
                // With 64 references the -1 must stand at k = 64; any other entry there is one too
                // many.
                if (k == 64)
                    MODEL_FAULT("node %i: the leaf hull from iCollisionBound %i holds more than 64 planes", i, First);
                // Bit 0x40000000 is no part of the index: 0x40000005 names node 5.
                if (!InArray(Entry & ~0x40000000, Nodes.Num()))
                    MODEL_FAULT("node %i: leaf hull entry %i (%i) names no node", i, First + k, Entry);
            }
            // The box takes the six entries after the -1. With First 10 and three references the
            // -1 is at 13 and the box at 14 to 19, so at least 20 entries are needed.
            if (!RunInArray(First + k + 1, 6, LeafHulls.Num()))
                MODEL_FAULT("node %i: the leaf hull from iCollisionBound %i has no box after its planes", i, First);
        }
    }
    for (INT i = 0; i < Nodes.Num(); i++)
    {
        // Mark the chain from i as being followed until a node known to end
        // it, or its end, is met.
        INT At = i;
        // Mask 6 stops the walk at a node already followed or already cleared. For the chain 0, 2,
        // 5 the walk from 0 covers all three, and those from 2 and 5 stop at once, so long chains
        // are not followed again for each member.
        while (At != INDEX_NONE && !(Marks(At) & 6))
        {
            Marks(At) |= 4;
            At = Nodes(At).iPlane;
        }
        // Finished walks leave no 4 behind, so meeting one means that this walk has come back to
        // its own path.
        if (At != INDEX_NONE && (Marks(At) & 4))
            MODEL_FAULT("node %i: its iPlane chain never ends", i);
        // The second pass turns every 4 of this walk into a 2 and keeps the child bit.
        for (At = i; At != INDEX_NONE && (Marks(At) & 4); At = Nodes(At).iPlane)
            Marks(At) = (BYTE)((Marks(At) & ~4) | 2);
    }
    return 1;
}

#undef MODEL_FAULT

/*-----------------------------------------------------------------------------
	After loading.
-----------------------------------------------------------------------------*/

void UModel::PostLoad()
{
    // Appends each node's index to the list of its surface. ProcessReflectSurf reads that list, so
    // this has to be complete before the surface loop.
    for (INT i = 0; i < Nodes.Num(); i++)
        new (Surfs(Nodes(i).iSurf).Nodes) INT(i);
    UPrimitive::PostLoad();
    // The old capacity is asked for again, so the list can be refilled without growing.
    ReflectSurfs.Empty(ReflectSurfs.Capacity);
    for (INT i = 0; i < Surfs.Num(); i++)
    {
        FBspSurf& Surf = Surfs(i);
        ProcessReflectSurf(this, Surf);
        if (!Surf.ReflectInfo)
            continue;
        // The edge lines can be computed only now that the positions have been copied.
        for (INT k = 0; k < Surf.ReflectInfo->Count; k++)
            BuildEdgeLines(Surf.ReflectInfo->Polys[k]);
        ReflectSurfs.AddItem(i);
    }
    LightMaps.Empty();
    DynamicLightMaps.Empty();
    // This needs the section vertices, so it comes before they are emptied. After that
    // ProcessReflectSurf could not copy its positions again either.
    for (INT i = 0; i < Nodes.Num(); i++)
        PreCachePS2BspNode(this, Nodes(i), i);
    // The packets hold the geometry now.
    for (FBspSection& Section : Sections)
        Section.Vertices.Vertices.Empty();
}

/*-----------------------------------------------------------------------------
	Bounds and leaves.
-----------------------------------------------------------------------------*/

void UModel::BuildBound()
{
    // Without source polygons the box is reset through FBox(0) and there are no points to enclose.
    if (!Polys || !Polys->Element.Num())
    {
        BoundingBox = FBox(0);
        return;
    }
    // This local list hides the model's own Points: the bounds come from the brush polygons, not
    // from the BSP geometry.
    TArray<FVector> Points;
    for (const FPoly& Poly : Polys->Element)
        for (INT i = 0; i < Poly.NumVertices; i++)
            Points.AddItem(Poly.Vertex[i]);
    BoundingBox = FBox(Points.GetTypedData(), Points.Num());
    BoundingSphere = FSphere(Points.GetTypedData(), Points.Num());
}

void UModel::BoxLeaves(FBox Box, TArray<INT>& OutLeaves)
{
    stKvProfStats[KVPROF_BoxLeaves].start();
    // The walk takes the box as a centre and half sizes: Min 0 and Max 10 on an axis give centre 5
    // and extent 5.
    const FVector Extent = (Box.Max - Box.Min) * 0.5f;
    const FVector Origin = Box.Min + Extent;
    // Emptied without giving back its buffer, which the next leaves reuse
    // (the indices need no destruction).
    OutLeaves.Count = 0;
    if (Nodes.Num())
        BoxLeavesRecurse(this, 0, Origin, Extent, OutLeaves);
    stKvProfStats[KVPROF_BoxLeaves].stop();
}

// Adds the leaves the box reaches from iNode downwards. In spite of its name it loops over an
// explicit stack, so a deep tree costs no call depth.
void BoxLeavesRecurse(UModel* Model, INT iNode, FVector Origin, FVector Extent, TArray<INT>& Leaves)
{
    // The buffer is scratch space that only grows, so its old contents are dropped. One entry per
    // node is enough, as a node of a tree is stacked once at most.
    if (NodeCache.Num() < Model->Nodes.Num())
    {
        NodeCache.Empty(Model->Nodes.Num());
        NodeCache.Add(Model->Nodes.Num());
    }
    INT* Stack = NodeCache.GetTypedData();
    INT Top = 0;
    Stack[Top++] = iNode;
    while (Top)
    {
        const FBspNode& Node = Model->Nodes(Stack[--Top]);
        // Push is how far the box reaches along the plane's normal. With extent (10, 20, 30) and
        // normal (0, 0, 1) it is 30: a centre 12 in front reaches both sides, one 40 in front only
        // the front.
        const FLOAT Push = fabsf(Node.Plane.X * Extent.X) + fabsf(Node.Plane.Y * Extent.Y) +
                           fabsf(Node.Plane.Z * Extent.Z);
        const FLOAT Dist = Node.Plane.PlaneDot(Origin);
        if (Dist < Push)
        {
            // A leaf counts only where the tree ends on that side; with neither a child nor a
            // leaf, nothing is added.
            if (Node.iBack != INDEX_NONE)
                Stack[Top++] = Node.iBack;
            else if (Node.iLeaf[0] != INDEX_NONE)
                Leaves.AddItem(Node.iLeaf[0]);
        }
        if (Dist > -Push)
        {
            if (Node.iFront != INDEX_NONE)
                Stack[Top++] = Node.iFront;
            else if (Node.iLeaf[1] != INDEX_NONE)
                Leaves.AddItem(Node.iLeaf[1]);
        }
    }
}

// Collects the nodes whose plane the box touches and whose normal passes the direction test.
// Nothing is tested against the polygons' outlines here, so the result holds candidates for the
// caller to narrow down.
void BoxPointMultiCheckWorker(UModel* Model, INT iNode, FVector Location, FVector Extent, FVector Direction,
                              TArray<INT>& Result, FLOAT Threshold)
{
    if (iNode == INDEX_NONE)
        return;
    // A sound model is a tree: each node is stacked at most once.
    if (NodeCache.Num() < Model->Nodes.Num())
    {
        NodeCache.Empty(Model->Nodes.Num());
        NodeCache.Add(Model->Nodes.Num());
    }
    INT* Stack = NodeCache.GetTypedData();
    INT Top = 0;
    Stack[Top++] = iNode;
    while (Top)
    {
        const INT Index = Stack[--Top];
        const FBspNode& Node = Model->Nodes(Index);
        const FPlane& P = Node.Plane;
        const FLOAT Push = fabsf(P.X * Extent.X) + fabsf(P.Y * Extent.Y) + fabsf(P.Z * Extent.Z);
        const FLOAT Dist = P.PlaneDot(Location);
        INT Next[2] = {INDEX_NONE, INDEX_NONE}; // walked first, then second
        // A box clear of the plane cannot touch a polygon lying on it, so only the child on its
        // side is followed and the coplanar chain is skipped.
        if (Dist > Push)
            Next[0] = Node.iFront;
        else if (Dist < -Push)
            Next[0] = Node.iBack;
        else
        {
            // The chain begins with the node itself. Its other members add only themselves; the
            // children walked are those of the first node.
            for (INT iLink = Index; iLink != INDEX_NONE; iLink = Model->Nodes(iLink).iPlane)
            {
                const FPlane& L = Model->Nodes(iLink).Plane;
                // Keeps surfaces that face against Direction. With Direction (0, 0, -1) and
                // Threshold 0 a floor with normal (0, 0, 1) gives -1 and is kept, while a ceiling
                // gives 1 and is not.
                if (L.X * Direction.X + L.Y * Direction.Y + L.Z * Direction.Z < Threshold)
                    Result.AddItem(iLink);
            }
            Next[0] = Node.iFront;
            Next[1] = Node.iBack;
        }
        // The second side is stacked first, so the front side is taken off and walked before the
        // back, which sets the order of Result.
        if (Next[1] != INDEX_NONE)
            Stack[Top++] = Next[1];
        if (Next[0] != INDEX_NONE)
            Stack[Top++] = Next[0];
    }
}

// Finds the nodes that may lie in a convex volume, first by its box and then by its planes, whose
// front sides face inwards. Answers how many indices Result holds.
INT UModel::ConvexVolumeMultiCheck(FBox& Box, FPlane* Planes, INT NumPlanes, FVector Direction, TArray<INT>& Result,
                                   FLOAT Threshold)
{
    Result.Empty();
    if (!Nodes.Num())
        return 0;
    const FVector Centre = (Box.Min + Box.Max) * 0.5f;
    // The half size is enlarged by a tenth, 50 becoming 55, so polygons right at the edge of the
    // box are not lost before the plane test.
    const FVector Extent = (Box.Max - Box.Min) * 0.5f * 1.1f;
    BoxPointMultiCheckWorker(this, 0, Centre, Extent, Direction, Result, Threshold);
    // The index moves on only when an entry is kept, since Remove brings the next one into its
    // place.
    for (INT i = 0; i < Result.Num();)
    {
        const FBspNode& Node = Nodes(Result(i));
        UBOOL bKeep = 1;
        // Surfaces with PF_Invisible skip the plane test and stay in the result.
        if (!(Surfs(Node.iSurf).PolyFlags & 0x1))
            for (INT p = 0; p < NumPlanes && bKeep; p++)
            {
                // One vertex strictly in front is enough for a plane, and only a polygon with none
                // is dropped. The test is cautious: a polygon outside near a corner can pass every
                // plane separately and remain.
                UBOOL bInFront = 0;
                for (INT k = 0; k < Node.NumVertices && !bInFront; k++)
                    bInFront = Planes[p].PlaneDot(Points(Verts(Node.iVertPool + k).pVertex)) > 0.0f;
                bKeep = bInFront;
            }
        if (bKeep)
            i++;
        else
            Result.Remove(i);
    }
    return Result.Num();
}

DWORD UModel::SurfaceFlagsOfNode(INT iNode) const
{
    // A bad index answers 0, which callers cannot tell from a surface without flags.
    if (iNode < 0 || iNode >= Nodes.Num())
        return 0;
    const INT iSurf = Nodes(iNode).iSurf;
    return iSurf >= 0 && iSurf < Surfs.Num() ? Surfs(iSurf).PolyFlags : 0;
}

/*-----------------------------------------------------------------------------
	Brush outlines.
-----------------------------------------------------------------------------*/

UShader* UModel::BrushWireframeShader = nullptr;

namespace
{
// The line colour of a drawn brush. A brush that is neither static nor a
// volume (a mover) takes the static brushes' colours.
FColor BrushLineColor(const ABrush* Brush, const UEngine* Engine)
{
    // The order is the priority: a volume ignores its own brush colour, and a brush with its own
    // colour ignores the CSG operation.
    if (Brush->IsA(AVolume::StaticClass()))
        return Engine->VolumeBrushColor;
    if (Brush->bUseBrushColor)
        return Brush->BrushColor;
    switch (Brush->CsgOperation)
    {
    case CSG_Subtract:
        return Engine->SubtractBrushColor;
    case CSG_Add:
        // The first matching flag decides, so flags 0x4000008 take the colour of 0x4000000 and not
        // that of 0x8.
        if (Brush->BrushPolyFlags & 0x4000000)
            return Engine->BrushColorFlag4000000;
        if (Brush->BrushPolyFlags & 0x8)
            return Engine->BrushColorFlag8;
        if (Brush->BrushPolyFlags & 0x20)
            return Engine->BrushColorFlag20;
        return Engine->AddBrushColor;
    default:
        return Engine->OtherBrushColor;
    }
}
} // namespace

// Draws the source polygons of a brush as lines; the BSP nodes play no part. Owner must carry an
// ABrush, as the cast result is used directly.
void UModel::Render(FDynamicActor* Owner, FLevelSceneNode* SceneNode, FRenderInterface* RI)
{
    ABrush* Brush = Cast<ABrush>(Owner->Actor);
    const UBOOL bStaticBrush = Brush->Brush && Brush->bStatic;
    const UBOOL bVolume = Brush->IsA(AVolume::StaticClass());
    UViewport* Viewport = SceneNode->Viewport;
    // An ordinary static brush shows only in a wireframe view or when highlighted, while volumes
    // and movers are drawn in every view.
    if (bStaticBrush && !bVolume && !Viewport->IsWire() && !Brush->bHighlighted)
        return;

    FColor Color = BrushLineColor(Brush, Viewport->GetOuterUClient()->Engine);
    // Full brightness needs both the highlight and the viewport's show flag. Otherwise each
    // channel is halved, alpha too: (200, 100, 50, 255) becomes (100, 50, 25, 127).
    if (!(Brush->bHighlighted && Viewport->Actor && (Viewport->Actor->ShowFlags & 0x20000)))
        Color = FColor(Color.R >> 1, Color.G >> 1, Color.B >> 1, Color.A >> 1);

    FMatrix LocalToWorld = Brush->LocalToWorld();
    // The polygon vertices are sent in the brush's own space, so the transform has to be set
    // before the lines are drawn.
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    RI->EnableLighting(0, 1, 0, nullptr, 0, FSphere(FVector(0, 0, 0), 0.0f));
    // The shader is made on first use and serves every model from then on. Registration is given
    // the address of the static pointer, not the object alone.
    if (!BrushWireframeShader)
    {
        BrushWireframeShader = ConstructObject<UShader>(UShader::StaticClass());
        KeepUntilCollected((UObject**)&BrushWireframeShader);
        BrushWireframeShader->bRunTime = 1;
    }
    RI->SetMaterial(BrushWireframeShader, nullptr, nullptr);

    // Each polygon is drawn as a closed loop, the modulo leading the last vertex back to the
    // first: with four vertices, j = 3 joins 3 to 0. An edge shared by two polygons is drawn
    // twice.
    FLineBatcher Lines(RI, 0, 0);
    if (Polys)
        for (const FPoly& Poly : Polys->Element)
            for (INT j = 0; j < Poly.NumVertices; j++)
                Lines.DrawLine(Poly.Vertex[j], Poly.Vertex[(j + 1) % Poly.NumVertices], Color);
    // Sends the collected lines while the transform and material set above still apply.
    Lines.Flush(0);
}
