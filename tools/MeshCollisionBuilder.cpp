#include "tools/MeshCollisionBuilder.h"

#include <cmath>
#include <map>
#include <tuple>

namespace
{
constexpr _WORD NoNode = 0xFFFF;
// Corners nearer a splitting plane than this count as on it.
constexpr FLOAT OnPlane = 1e-4f;
// Unit normals nearer one another than this (or its opposite) are one plane.
constexpr FLOAT SameNormal = 0.99999f;

using FTriangle = FMeshCollisionBuilder::FTriangle;

// Adds triangles to a mesh: shared vertices, the plane, the edge planes.
struct FMeshWriter
{
    UStaticMesh* Mesh;
    std::map<std::tuple<FLOAT, FLOAT, FLOAT>, INT> Shared;

    INT Add(const FTriangle& Source)
    {
        FStaticMeshCollisionTriangle& T = *new (Mesh->CollisionTriangles) FStaticMeshCollisionTriangle();
        const FVector Stored[3] = {Source.C, Source.B, Source.A};
        for (INT C = 0; C < 3; C++)
        {
            auto [It, bNew] =
                Shared.insert({{Stored[C].X, Stored[C].Y, Stored[C].Z}, Mesh->VertexStream.Vertices.Num()});
            if (bNew)
                new (Mesh->VertexStream.Vertices) FStaticMeshVertex{Stored[C], FVector(0, 0, 0)};
            T.VertexIndices[C] = (_WORD)It->second;
            Mesh->BoundingBox += Stored[C];
        }
        T.MaterialIndex = Source.Material;
        T.Plane = FPlane(Stored[2], Stored[1], Stored[0]);
        // Each edge's plane holds the edge and the normal, facing away from
        // the third corner.
        for (INT E = 0; E < 3; E++)
        {
            const FVector P = Stored[E], Q = Stored[(E + 1) % 3], R = Stored[(E + 2) % 3];
            FVector N = ((Q - P) ^ static_cast<const FVector&>(T.Plane)).SafeNormal();
            if ((N | (R - P)) > 0.0f)
                N = -N;
            T.EdgePlanes[E] = FPlane(N, N | P);
        }
        return Mesh->CollisionTriangles.Num() - 1;
    }

    INT NewNode(INT Triangle, const FBox& Box)
    {
        FStaticMeshCollisionNode& Node = *new (Mesh->CollisionNodes) FStaticMeshCollisionNode();
        Node.TriangleIndex = (_WORD)Triangle;
        Node.CoplanarIndex = NoNode;
        Node.ChildIndices[0] = Node.ChildIndices[1] = NoNode;
        Node.BoundingBox = Box;
        return Mesh->CollisionNodes.Num() - 1;
    }
};

FBox BoxOf(const std::vector<FTriangle>& List, size_t From = 0)
{
    FBox Box(0);
    for (size_t i = From; i < List.size(); i++)
        Box += List[i].A, Box += List[i].B, Box += List[i].C;
    return Box;
}

// A triangle of (nearly) no area has no reliable plane: as a splitter it
// would put every other triangle in its coplanar chain. Such triangles (the
// slivers a cut near a corner leaves, or degenerate ones given) cover no
// area and are left out.
UBOOL HasArea(const FTriangle& T)
{
    const FVector AB = T.B - T.A, AC = T.C - T.A, BC = T.C - T.B;
    const FLOAT Longest = std::fmax(AB.SizeSquared(), std::fmax(AC.SizeSquared(), BC.SizeSquared()));
    return (AB ^ AC).Size() > 1e-5f * Longest && Longest > 0.0f;
}

// Cuts a triangle by the plane into pieces behind and in front of it (each
// piece keeps the triangle's facing).
void Split(const FTriangle& T, const FPlane& Plane, std::vector<FTriangle>& Back, std::vector<FTriangle>& Front)
{
    const FVector V[3] = {T.A, T.B, T.C};
    const FLOAT D[3] = {Plane.PlaneDot(V[0]), Plane.PlaneDot(V[1]), Plane.PlaneDot(V[2])};
    std::vector<FVector> B, F;
    for (INT i = 0; i < 3; i++)
    {
        const INT j = (i + 1) % 3;
        if (D[i] <= 0.0f)
            B.push_back(V[i]);
        if (D[i] >= 0.0f)
            F.push_back(V[i]);
        if ((D[i] < 0.0f && D[j] > 0.0f) || (D[i] > 0.0f && D[j] < 0.0f))
        {
            const FVector Cut = V[i] + (V[j] - V[i]) * (D[i] / (D[i] - D[j]));
            B.push_back(Cut);
            F.push_back(Cut);
        }
    }
    auto Fan = [&](const std::vector<FVector>& Poly, std::vector<FTriangle>& Out) {
        for (size_t i = 1; i + 1 < Poly.size(); i++)
        {
            const FTriangle Piece{Poly[0], Poly[i], Poly[i + 1], T.Material};
            if (HasArea(Piece))
                Out.push_back(Piece);
        }
    };
    Fan(B, Back);
    Fan(F, Front);
}

// Where a triangle lies against a plane.
enum ESide
{
    SIDE_Coplanar,
    SIDE_Back,
    SIDE_Front,
    SIDE_Crossing
};

ESide SideOf(const FTriangle& T, const FPlane& Plane)
{
    const FLOAT D[3] = {Plane.PlaneDot(T.A), Plane.PlaneDot(T.B), Plane.PlaneDot(T.C)};
    const FLOAT Lo = std::fmin(D[0], std::fmin(D[1], D[2])), Hi = std::fmax(D[0], std::fmax(D[1], D[2]));
    // The walks test a chain by each member's own plane: a member must lie
    // in the splitter's plane and share its normal (either facing).
    const FVector Normal = ((T.B - T.A) ^ (T.C - T.A)).SafeNormal();
    if (Lo > -OnPlane && Hi < OnPlane && fabsf(Normal | static_cast<const FVector&>(Plane)) >= SameNormal)
        return SIDE_Coplanar;
    if (Hi < OnPlane)
        return SIDE_Back;
    if (Lo > -OnPlane)
        return SIDE_Front;
    return SIDE_Crossing;
}

FPlane PlaneOf(const FTriangle& T)
{
    return FPlane(T.A, T.B, T.C);
}

// The splitter of List: its first triangle, or when balancing, of up to 64
// candidates spread through it the one cutting fewest triangles and then
// leaving the sides most even.
size_t ChooseSplitter(const std::vector<FTriangle>& List, UBOOL bBalanced)
{
    if (!bBalanced || List.size() < 3)
        return 0;
    const size_t Step = List.size() / 64 + 1;
    size_t Best = 0;
    long long BestScore = -1;
    for (size_t c = 0; c < List.size(); c += Step)
    {
        const FPlane Plane = PlaneOf(List[c]);
        long long Cuts = 0, Back = 0, Front = 0;
        for (const FTriangle& T : List)
            switch (SideOf(T, Plane))
            {
            case SIDE_Back: Back++; break;
            case SIDE_Front: Front++; break;
            case SIDE_Crossing: Cuts++; break;
            default: break;
            }
        const long long Score = Cuts * 1000 + (Back > Front ? Back - Front : Front - Back);
        if (BestScore < 0 || Score < BestScore)
            Best = c, BestScore = Score;
    }
    return Best;
}

// The tree over List; answers its root node (NoNode when empty).
_WORD BuildTree(FMeshWriter& W, std::vector<FTriangle> List, UBOOL bBalanced)
{
    if (List.empty())
        return NoNode;
    std::swap(List[0], List[ChooseSplitter(List, bBalanced)]);
    const INT Splitter = W.Add(List[0]);
    const FPlane Plane = W.Mesh->CollisionTriangles(Splitter).Plane;
    std::vector<FTriangle> Back, Front, Coplanar;
    for (size_t i = 1; i < List.size(); i++)
    {
        const FTriangle& T = List[i];
        switch (SideOf(T, Plane))
        {
        case SIDE_Coplanar: Coplanar.push_back(T); break;
        case SIDE_Back: Back.push_back(T); break;
        case SIDE_Front: Front.push_back(T); break;
        default: Split(T, Plane, Back, Front); break;
        }
    }
    const INT Node = W.NewNode(Splitter, BoxOf(List));
    // The coplanar chain: each node's box holds the rest of the chain.
    INT Previous = Node;
    for (size_t i = 0; i < Coplanar.size(); i++)
    {
        const INT Link = W.NewNode(W.Add(Coplanar[i]), BoxOf(Coplanar, i));
        W.Mesh->CollisionNodes(Previous).CoplanarIndex = (_WORD)Link;
        Previous = Link;
    }
    const _WORD BackRoot = BuildTree(W, std::move(Back), bBalanced);
    const _WORD FrontRoot = BuildTree(W, std::move(Front), bBalanced);
    W.Mesh->CollisionNodes(Node).ChildIndices[0] = BackRoot;
    W.Mesh->CollisionNodes(Node).ChildIndices[1] = FrontRoot;
    return (_WORD)Node;
}
} // namespace

void FMeshCollisionBuilder::AddBox(const FBox& Box, BYTE Material)
{
    const FVector Center = (Box.Min + Box.Max) * 0.5f, Half = (Box.Max - Box.Min) * 0.5f;
    // For each face: its outward axis and two tangents (T1 x T2 = outward).
    const FVector Axes[6][3] = {
        {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},  {FVector(-1, 0, 0), FVector(0, 0, 1), FVector(0, 1, 0)},
        {FVector(0, 1, 0), FVector(0, 0, 1), FVector(1, 0, 0)},  {FVector(0, -1, 0), FVector(1, 0, 0), FVector(0, 0, 1)},
        {FVector(0, 0, 1), FVector(1, 0, 0), FVector(0, 1, 0)},  {FVector(0, 0, -1), FVector(0, 1, 0), FVector(1, 0, 0)},
    };
    auto Scaled = [&](const FVector& V) { return FVector(V.X * Half.X, V.Y * Half.Y, V.Z * Half.Z); };
    for (const auto& Face : Axes)
    {
        const FVector C = Center + Scaled(Face[0]), U = Scaled(Face[1]), V = Scaled(Face[2]);
        AddTriangle(C - U - V, C + U - V, C + U + V, Material);
        AddTriangle(C - U - V, C + U + V, C - U + V, Material);
    }
}

void FMeshCollisionBuilder::AddSphere(const FVector& Center, FLOAT Radius, INT Rings, INT Segments, BYTE Material)
{
    auto Point = [&](INT Ring, INT Segment) {
        // The poles are one vertex each.
        if (Ring == 0 || Ring == Rings)
            return Center + FVector(0, 0, Ring ? -Radius : Radius);
        const FLOAT Theta = 3.14159265f * (FLOAT)Ring / (FLOAT)Rings;
        // The last segment closes on the first one's vertices.
        const FLOAT Phi = 6.28318531f * (FLOAT)(Segment % Segments) / (FLOAT)Segments;
        return Center + FVector(std::sin(Theta) * std::cos(Phi), std::sin(Theta) * std::sin(Phi), std::cos(Theta)) * Radius;
    };
    for (INT R = 0; R < Rings; R++)
        for (INT S = 0; S < Segments; S++)
        {
            const FVector A = Point(R, S), B = Point(R + 1, S), C = Point(R + 1, S + 1), D = Point(R, S + 1);
            // The poles' quads are triangles.
            if (R > 0)
                AddTriangle(A, B, D, Material);
            if (R < Rings - 1)
                AddTriangle(B, C, D, Material);
        }
}

void FMeshCollisionBuilder::AddGrid(const FVector& Origin, FLOAT Size, INT Count, BYTE Material)
{
    const INT Side = (INT)std::ceil(std::sqrt((FLOAT)(Count + 1) / 2.0f));
    const FLOAT Step = Size / (FLOAT)Side;
    INT Made = 0;
    for (INT Y = 0; Y < Side && Made < Count; Y++)
        for (INT X = 0; X < Side && Made < Count; X++)
        {
            const FVector P = Origin + FVector(Step * (FLOAT)X, Step * (FLOAT)Y, 0);
            AddTriangle(P, P + FVector(Step, 0, 0), P + FVector(Step, Step, 0), Material);
            if (++Made < Count)
            {
                AddTriangle(P, P + FVector(Step, Step, 0), P + FVector(0, Step, 0), Material);
                Made++;
            }
        }
}

void FMeshCollisionBuilder::Build(UStaticMesh* Mesh, UBOOL bChain) const
{
    Mesh->VertexStream.Vertices.Empty();
    Mesh->CollisionTriangles.Empty();
    Mesh->CollisionNodes.Empty();
    Mesh->CollisionDataState = 0;
    Mesh->BoundingBox = FBox(0);
    FMeshWriter W{Mesh, {}};
    std::vector<FTriangle> Kept;
    for (const FTriangle& T : Triangles)
        if (HasArea(T))
            Kept.push_back(T);
    if (!bChain)
    {
        BuildTree(W, std::move(Kept), bBalanced);
        return;
    }
    // Each node's box holds its triangle and every later one.
    const INT Count = (INT)Kept.size();
    std::vector<FBox> Rest(Count, FBox(0));
    for (INT i = Count - 1; i >= 0; i--)
    {
        Rest[i] = BoxOf({Kept[i]});
        if (i + 1 < Count)
            Rest[i] += Rest[i + 1];
    }
    for (INT i = 0; i < Count; i++)
    {
        W.NewNode(W.Add(Kept[i]), Rest[i]);
        if (i > 0)
            Mesh->CollisionNodes(i - 1).ChildIndices[0] = (_WORD)i;
    }
}
