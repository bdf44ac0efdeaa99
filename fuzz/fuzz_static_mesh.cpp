// Runs point, line and swept-box checks against static meshes whose
// collision data are damaged: the first bytes pick a builder mesh (cube,
// sphere, grid or loose triangles, as a tree or a chain) and the owner's
// placement, then come edits to its triangle and node records (any index
// may go out of range, nodes may loop or share subtrees, vertices may go),
// then the queries.
#include <cstddef>
#include <cstdint>

#include "core/XnCache.h"
#include "mesh/XnPrimitive.h"
#include "physics/XnStaticMeshCollision.h"
#include "tools/MeshCollisionBuilder.h"
#include "world/XnActCol.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
// One mesh and one owner serve every run (new objects would each take a
// new name).
UStaticMesh* Mesh;
AActor* Owner;

void StartOnce()
{
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    GIsStarted = 1;
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    GCache.Init(1 << 20, 256, nullptr, 0);
    Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    Mesh->UseSimpleBoxCollision = 0;
    Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
    Owner->DrawScale = 1.0f;
    Owner->StaticMesh = Mesh;
    Owner->DrawType = DT_StaticMesh;
}

struct FBytes
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    BYTE Next() { return At < Size ? Data[At++] : 0; }
    _WORD Word() { return (_WORD)((Next() << 8) | Next()); }
    // -128 .. 127 units.
    FLOAT Coord() { return (FLOAT)(INT)(signed char)Next(); }
};

void Shape(FMeshCollisionBuilder& B, FBytes& In)
{
    switch (In.Next() % 4)
    {
    case 0:
        B.AddCube(FVector(0, 0, 0), 50);
        break;
    case 1:
        B.AddSphere(FVector(0, 0, 0), 60, 3 + In.Next() % 5, 4 + In.Next() % 6);
        break;
    case 2:
        B.AddGrid(FVector(-64, -64, 0), 128, 1 + In.Next() % 40);
        break;
    default:
        for (INT i = 0, Count = 1 + In.Next() % 12; i < Count; i++)
        {
            const FVector A(In.Coord(), In.Coord(), In.Coord());
            B.AddTriangle(A, FVector(In.Coord(), In.Coord(), In.Coord()), FVector(In.Coord(), In.Coord(), In.Coord()),
                          In.Next() % 4);
        }
        B.AddCube(FVector(0, 0, 0), 30);
        break;
    }
}

// One edit of the mesh's records; the value's high bits keep it mostly
// near the records' range.
void Edit(FBytes& In)
{
    const BYTE What = In.Next();
    const _WORD Value = In.Word();
    const _WORD Near = (What & 0x80) ? Value : (_WORD)(Value % 64);
    TArray<FStaticMeshCollisionTriangle>& Triangles = Mesh->CollisionTriangles;
    TArray<FStaticMeshCollisionNode>& Nodes = Mesh->CollisionNodes;
    const INT Record = In.Next();
    switch (What % 8)
    {
    case 0:
    case 1:
    case 2:
        if (Triangles.Num())
            Triangles(Record % Triangles.Num()).VertexIndices[What % 3] = Near;
        break;
    case 3:
        if (Triangles.Num())
            Triangles(Record % Triangles.Num()).MaterialIndex = (BYTE)Value;
        break;
    case 4:
        if (Nodes.Num())
            Nodes(Record % Nodes.Num()).TriangleIndex = Near;
        break;
    case 5:
        if (Nodes.Num())
            Nodes(Record % Nodes.Num()).CoplanarIndex = (What & 0x40) ? 0xFFFF : Near;
        break;
    case 6:
        if (Nodes.Num())
            Nodes(Record % Nodes.Num()).ChildIndices[(What >> 3) & 1] = (What & 0x40) ? 0xFFFF : Near;
        break;
    default:
        // Drop vertices, triangles or nodes from the end.
        if ((What >> 3) % 3 == 0 && Mesh->VertexStream.Vertices.Num())
            Mesh->VertexStream.Vertices.Remove(0, Record % Mesh->VertexStream.Vertices.Num());
        else if ((What >> 3) % 3 == 1 && Triangles.Num())
            Triangles.Remove(Triangles.Num() - 1 - Record % Triangles.Num(), 1 + Record % Triangles.Num());
        else if (Nodes.Num())
            Nodes.Remove(Nodes.Num() - 1 - Record % Nodes.Num(), 1 + Record % Nodes.Num());
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 4 || Size > 4096)
        return 0;
    StartOnce();
    FBytes In{Data, Size};
    const BYTE Form = In.Next();

    // The last run's world copy goes with its mesh data.
    GCache.Flush(0, 0, 1);
    FMeshCollisionBuilder B;
    Shape(B, In);
    B.Build(Mesh, Form & 1);

    Owner->Location = FVector(In.Coord(), In.Coord(), In.Coord());
    Owner->Rotation = FRotator(In.Word(), In.Word(), In.Word());
    auto Scale = [&]() { return (FLOAT)(1 + In.Next() % 32) / 16.0f * ((Form & 2) ? -1.0f : 1.0f); };
    Owner->DrawScale3D = FVector(Scale(), Scale(), Scale());
    Owner->bStatic = (Form >> 2) & 1;

    for (INT i = 0, Edits = In.Next() % 16; i < Edits; i++)
        Edit(In);

    while (In.At + 7 <= In.Size)
    {
        const BYTE Kind = In.Next();
        const FVector Start(In.Coord(), In.Coord(), In.Coord());
        const FVector End = Start + FVector(In.Coord(), In.Coord(), In.Coord()) * 2.0f;
        const FVector Extent((FLOAT)(Kind & 7) * 4.0f, (FLOAT)((Kind >> 3) & 7) * 4.0f, 8.0f);
        FCheckResult Hit(1.0f);
        if (Kind & 0x40)
            Mesh->PointCheck(Hit, Owner, Start, Extent, 0);
        else
            Mesh->LineCheck(Hit, Owner, End, Start, (Kind & 0x80) ? Extent : FVector(0, 0, 0), 0,
                            (Kind & 0x20) ? 0x100 : 0);
        Mesh->GetCollisionBoundingBox(Owner);
    }
    return 0;
}
