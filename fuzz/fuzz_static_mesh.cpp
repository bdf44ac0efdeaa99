// Runs point, line and swept-box checks against static meshes whose
// collision data are damaged: the first bytes pick a builder mesh (cube,
// sphere, grid or loose triangles, as a tree or a chain) and the owner's
// placement, then come edits to its triangle and node records (any index
// may go out of range, nodes may loop or share subtrees, vertices may go),
// then the queries.
// With bit 7 of the first byte set, the stored form of a small mesh takes
// edits (offset high and low byte, value) up to a zero byte, and is loaded
// (bit 6: as a collision-only mesh, which keeps its indices); its source
// triangles are read, a projector is clipped to it and the bytes after the
// zero load as an actor's instance of it, whose lighting is recalculated
// and whose colour chain the device builds (a collision-only mesh is
// converted for the device first) and draws through DMA, VIF1 and VU1.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/XnCache.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "render/projectors/AProjector.h"
#include "render/lighting/XnStaticMeshRender.h"
#include "mesh/XnPrimitive.h"
#include "physics/XnStaticMeshCollision.h"
#include "console/Addr32.h"
#include "console/host/DmaHost.h"
#include "console/host/GsHost.h"
#include "console/host/Vu1Host.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2FrameState.h"
#include "ps2render/geometry/XnPS2StaticMesh.h"
#include "ps2render/geometry/XnVU1StaticMeshEnv.h"
#include "ps2render/vu1/XnVU1Programs.h"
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

FName Names[1];
UObject* Objects[3];
const FFuzzTables Tables{Names, 1, Objects, 3};
TArray<BYTE> StoredMesh;
AProjector* Projector;

// Eight corners of a box, strip and list sections, colours, a UV stream,
// two source triangles and a tag, stored.
void StoreSampleMesh()
{
    UStaticMesh* Sample = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    for (INT i = 0; i < 8; i++)
    {
        FStaticMeshVertex V;
        V.Position = FVector(i & 1 ? 10.0f : -10.0f, i & 2 ? 10.0f : -10.0f, i & 4 ? 20.0f : 0.0f);
        V.Normal = FVector(0, 0, 1);
        Sample->VertexStream.Vertices.AddItem(V);
        Sample->ColorStream.Colors.AddItem(FColor(i, i, i, 255));
    }
    for (const _WORD Index : {0, 1, 2, 3, 6, 7, 4, 5, 6})
        Sample->IndexBuffer.Indices.AddItem(Index);
    FStaticMeshSection* Strip = new (Sample->Sections) FStaticMeshSection;
    Strip->IsStrip = 1, Strip->NumPrimitives = 4, Strip->MinVertexIndex = 0, Strip->MaxVertexIndex = 7;
    FStaticMeshSection* List = new (Sample->Sections) FStaticMeshSection;
    List->FirstIndex = 6, List->NumPrimitives = 1, List->MinVertexIndex = 4, List->MaxVertexIndex = 6;
    FStaticMeshUVStream* UVs = new (Sample->UVStreams) FStaticMeshUVStream;
    UVs->Vertices.AddZeroed(8);
    for (INT t = 0; t < 2; t++)
        new (Sample->RawTriangles) FStaticMeshTriangle;
    Sample->RawTriangles(1).NumUVs = 2;
    new (Sample->Tags) FTags;
    Sample->UseStrips = 1;
    FFuzzWriter Writer(Tables);
    Sample->Serialize(Writer);
    StoredMesh = Writer.Bytes;
    delete Sample;
}

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    GCache.Init(1 << 20, 256, nullptr, 0);
    Mesh = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass());
    Mesh->UseSimpleBoxCollision = 0;
    Owner = (AActor*)UObject::StaticConstructObject(AActor::StaticClass());
    Owner->DrawScale = 1.0f;
    Owner->StaticMesh = Mesh;
    Owner->DrawType = DT_StaticMesh;
    Names[0] = NAME_None;
    Objects[0] = nullptr;
    Objects[1] = Mesh;
    Objects[2] = Owner;
    StoreSampleMesh();
    Projector = (AProjector*)UObject::StaticConstructObject(AProjector::StaticClass());
    Projector->Rotation = FRotator(-16384, 0, 0);
    for (FPlane& Plane : Projector->VolumePlanes)
        Plane = FPlane(0, 0, 0, -1);
    Projector->ProjectionRecord = new (appMalloc(sizeof(FProjectorRenderInfo), "FuzzProjector")) FProjectorRenderInfo;
    Projector->ProjectionRecord->ReferenceCount = 1;
}

// Sends every section of the instance's colour chain, each after the
// static-mesh environment (a camera 100 in front, clipping on), through DMA,
// VIF1, the static-mesh program and the GS.
void DrawThroughVu1(UStaticMesh* Mesh, UStaticMeshInstance* Instance)
{
    static bool bReady = false;
    if (!bReady)
    {
        bReady = true;
        GsHostReset();
        DmaHostReset();
        Vif1Reset();
        Vu1Reset();
        ResetDmaBuffer();
        InitVU1StaticMeshEnv();
        SetEnvDepthScale(33553920.0f);
        BYTE* Env = VU1StaticMeshEnv;
        const FMatrix Camera(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 100, 1));
        std::memcpy(Env + ENV_LOCAL_TO_CAMERA, Camera.M, 64);
        SetEnvFloat(Env, ENV_CENTRE, 16.0f * 2048.0f);
        SetEnvFloat(Env, ENV_CENTRE + 4, 16.0f * 2048.0f);
        SetEnvFloat(Env, ENV_SCALE, 16.0f * 256.0f);
        SetEnvFloat(Env, ENV_SCALE + 4, 16.0f * 256.0f);
        SetEnvFloat(Env, ENV_INSTANCE_COLOUR, 1.0f);
        const FLOAT K = 8.0f / 1.2f;
        const FLOAT Planes[5][4] = {{0, 0, -1, 0}, {0, 1, -K, 0}, {0, -1, -K, 0}, {1, 0, -K, 0}, {-1, 0, -K, 0}};
        std::memcpy(Env + ENV_GUARD_PLANES, Planes, sizeof(Planes));
        SetEnvInt(Env, ENV_LAST_PLANE, 4);
        for (INT i = 0; i < 3; i++)
            SetEnvFloat(Env, ENV_TEXTURE_SCALE + 4 * i, 256.0f);
        WhichDeferredRenderer = 0;
        FDeferredRenderer& R = CurrentDeferredRenderer();
        R.InitializeFrame();
        R.AddStaticData(const_cast<BYTE*>(VU1StaticMeshCode.Packet));
        R.KickFrame();
    }
    FDeferredRenderer& R = CurrentDeferredRenderer();
    R.InitializeFrame();
    for (INT s = 0; s < Mesh->Sections.Num(); s++)
    {
        DWORD Entry;
        std::memcpy(&Entry, static_cast<BYTE*>(Instance->PS2LightingData) + 4 * s, 4);
        R.AddUniqueData(VU1StaticMeshEnv, VU1_STATIC_MESH_ENV_BYTES, 0);
        R.AddStaticData(Addr32ToPtr<BYTE>(Entry));
    }
    R.KickFrame();
}

// Loads the edited sample mesh and an instance of it; clips, relights.
void RunLoaded(FBytes& In, UBOOL bCollisionOnly)
{
    TArray<BYTE> Bytes = StoredMesh;
    while (In.At + 3 <= In.Size && In.Data[In.At])
    {
        const INT At = ((INT)In.Next() << 8) | In.Next();
        Bytes(At % Bytes.Num()) = In.Next();
    }
    In.Next();
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    static const FName MeshName("FuzzLoadedMesh"), InstanceName("FuzzLoadedInstance");
    UStaticMesh* Loaded = (UStaticMesh*)UObject::StaticConstructObject(UStaticMesh::StaticClass(), Outer, MeshName);
    Loaded->OnlyForCollision = bCollisionOnly;
    {
        FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
        Loaded->Serialize(Reader);
        if (GLazyLoad)
            __builtin_trap();
        Loaded->RawTriangles.Load();
    }
    UStaticMesh* Kept = Owner->StaticMesh;
    Owner->StaticMesh = Loaded;
    UStaticMeshInstance* Instance =
        (UStaticMeshInstance*)UObject::StaticConstructObject(UStaticMeshInstance::StaticClass(), Outer, InstanceName);
    Instance->AttachProjectorClipped(Owner, Projector);
    Instance->DetachProjectorClipped(Projector);
    {
        FFuzzReader Reader(Tables, In.Data + In.At, (INT)(In.Size - In.At));
        Instance->Serialize(Reader);
    }
    CalculateLighting(Loaded, Instance, Owner);
    // A collision-only mesh kept its strips: the device converts them here.
    if (bCollisionOnly)
        PreCachePS2StaticMesh(Loaded);
    PreCachePS2StaticMeshLighting(Loaded, Instance);
    DrawThroughVu1(Loaded, Instance);
    Instance->MemFootprint();
    Owner->StaticMesh = Kept;
    delete Instance;
    delete Loaded;
}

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
    if (Form & 0x80)
    {
        RunLoaded(In, (Form >> 6) & 1);
        return 0;
    }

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
