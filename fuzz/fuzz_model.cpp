// Feeds damaged BSP models to the model's loader, then runs the render
// device's precache of every node (also with node records the input moves),
// what a loaded model goes through (PostLoad), box-leaves queries and
// collision checks. The first byte picks
// the form: the rest taken as a stored model, or as edits (offset high and
// low byte, value) to the stored form of a builder room or brush, so every
// run starts near a sound model. Object references are one byte each,
// indexing a small table (none, a polygon list, a zone, an actor); names
// one byte too.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/XnName.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "physics/XnTrace.h"
#include "ps2render/geometry/XnPS2BspNode.h"
#include "tools/BspBuilder.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
UObject* Objects[4];

const FFuzzTables Tables{nullptr, 0, Objects, 4};

TArray<BYTE> Sound[2];

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    Objects[0] = nullptr;
    Objects[1] = UObject::StaticConstructObject(UPolys::StaticClass());
    Objects[2] = UObject::StaticConstructObject(AZoneInfo::StaticClass());
    Objects[3] = UObject::StaticConstructObject(AActor::StaticClass());

    FBspBuilder Room = RandomRoom(6, 1);
    Room.Zones.push_back({FBox(FVector(0, -1000, 0), FVector(1000, 1000, 512)), 2});
    Room.Solids[0].SplitFace = BF_PosY;
    Room.Solids[0].SplitAt = (Room.Solids[0].Box.Min.X + Room.Solids[0].Box.Max.X) * 0.5f;
    Room.Solids[0].Faces[BF_PosZ].PolyFlags = PF_Reflective;
    FBuilderBox Brush(FBox(FVector(-64, -64, -64), FVector(64, 64, 64)));
    UModel* Models[2] = {Room.Build(), BuildBrushBox(Brush)};
    Models[0]->Zones[2].ZoneActor = (AZoneInfo*)Objects[2];
    new (Models[0]->Lights) AActor*((AActor*)Objects[3]);
    Models[0]->Leaves(0).iPermeating = 0;
    for (INT i = 0; i < 2; i++)
    {
        Models[i]->Polys = i ? (UPolys*)Objects[1] : nullptr;
        FFuzzWriter Writer(Tables);
        Models[i]->Serialize(Writer);
        Sound[i] = Writer.Bytes;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    TArray<BYTE> Bytes;
    const INT Form = Data[0] % 3;
    if (Form == 0)
        for (size_t i = 1; i < Size; i++)
            Bytes.AddItem(Data[i]);
    else
    {
        Bytes = Sound[Form - 1];
        for (size_t i = 1; i + 2 < Size; i += 3)
            Bytes((((INT)Data[i] << 8) | Data[i + 1]) % Bytes.Num()) = Data[i + 2];
    }
    static const FName ModelName("FuzzModel");
    UModel* Model = (UModel*)UObject::StaticConstructObject(UModel::StaticClass(),
                                                            (UObject*)UObject::GetTransientPackage(), ModelName);
    FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
    try
    {
        Model->Serialize(Reader);
        // The render device's precache of every node, first with node
        // records the input moves (their first vertex and count, up to 32),
        // then as loaded (PostLoad).
        for (INT n = 0; n < Model->Nodes.Num(); n++)
        {
            FBspNode& Node = Model->Nodes(n);
            const INT KeptFirst = Node.iFirstVertex, KeptLightMap = Node.iLightMap;
            const BYTE KeptCount = Node.NumVertices;
            const size_t At = 1 + (size_t)(2 * n) % (Size > 2 ? Size - 2 : 1);
            if (At + 1 < Size)
            {
                // (Moved in 64 bits: a loaded first vertex may be at either end.)
                Node.iFirstVertex =
                    (INT)std::clamp<SQWORD>((SQWORD)Node.iFirstVertex + (SBYTE)Data[At], INT32_MIN, INT32_MAX);
                Node.NumVertices = (BYTE)(Data[At + 1] % 33);
                Node.iLightMap = Data[At] & 1 ? INDEX_NONE : 0;
            }
            PreCachePS2BspNode(Model, Node, n);
            Node.iFirstVertex = KeptFirst;
            Node.NumVertices = KeptCount;
            Node.iLightMap = KeptLightMap;
        }
        Model->PostLoad();
        TArray<INT> Leaves;
        for (size_t i = 1; i + 1 < Size && i < 64; i += 2)
        {
            const FVector Centre((FLOAT)Data[i] * 8.0f - 1024.0f, (FLOAT)Data[i + 1] * 8.0f - 1024.0f, 64.0f);
            const FVector Extent((FLOAT)(Data[i] & 31), (FLOAT)(Data[i + 1] & 31), 40.0f);
            Model->BoxLeaves(FBox(Centre - Extent, Centre + Extent), Leaves);
            // Collision on what loaded: lines, swept and resting boxes, zones.
            const FVector End = Centre + FVector((FLOAT)(Data[i] >> 2) * 9.0f - 288.0f, 40.0f, -20.0f);
            FCheckResult Hit(1.0f);
            Model->LineCheck(Hit, nullptr, End, Centre, FVector(0, 0, 0), Data[i] & 0x10, (DWORD)Data[i + 1] << 12);
            Model->LineCheck(Hit, nullptr, End, Centre, Extent, 0, 0);
            Model->PointCheck(Hit, nullptr, Centre, Extent, Data[i + 1]);
            Model->PointCheck(Hit, nullptr, Centre, FVector(0, 0, 0), 0);
            Model->FastLineCheck(End, Centre);
            FPointRegion Region;
            Model->PointRegion(Region, nullptr, Centre);
        }
    }
    catch (const char*)
    {
        // A refused model: what it leaves must be sound to run.
        TArray<INT> Leaves;
        Model->PostLoad();
        Model->BoxLeaves(FBox(FVector(-1, -1, -1), FVector(1, 1, 1)), Leaves);
    }
    delete Model;
    return 0;
}
