// Feeds damaged terrains to their loader, then runs what a loaded terrain
// goes through: PostLoad, map start (sectors, grid, device packets) and
// line and point checks. The first byte picks the heightmap's format and
// size; then come edits (offset high and low byte, value) to the stored
// forms of a sample terrain's sectors and terrain, then the checks. Object
// references are one byte each, indexing a small table (none, the terrain,
// the heightmap, the four sectors). Every run loads into freshly made
// objects; those of earlier runs are collected now and then.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/XnName.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "mesh/XnTerrainInfo.h"
#include "world/XnActCol.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT NUM_OBJECTS = 7;
UObject* Objects[NUM_OBJECTS];

const FFuzzTables Tables{nullptr, 0, Objects, NUM_OBJECTS};

ATerrainInfo* Terrain;
UTexture* Map;
UMaterial* Material;
TArray<BYTE> StoredTerrain, StoredSectors[4];

// A fresh sample: a 16 x 16 sloped heightmap, one layer, four blank sectors
// for the stored forms to fill (as a package load constructs them).
void MakeSample()
{
    Map = ConstructObject<UTexture>(UTexture::StaticClass());
    Map->Format = TEXF_G16;
    Map->Init(16, 16);
    _WORD* Heights = (_WORD*)Map->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 256; i++)
        Heights[i] = (_WORD)(30000 + (i % 16) * 300 + (i / 16) * 90);
    Terrain = ConstructObject<ATerrainInfo>(ATerrainInfo::StaticClass());
    Terrain->TerrainMap = Map;
    Terrain->TerrainScale = FVector(64, 64, 64);
    Terrain->TerrainLayers[0].LayerMaterial = Material;
    Terrain->TerrainLayers[0].AlphaTexture = Map;
    Terrain->TerrainLayers[0].ScaleU = Terrain->TerrainLayers[0].ScaleV = 1.0f;
    Objects[1] = Terrain;
    Objects[2] = Map;
    for (INT s = 0; s < 4; s++)
        Objects[3 + s] = ConstructObject<UTerrainSector>(UTerrainSector::StaticClass(), Terrain);
}

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    // Every run's objects take new object names: names made after start-up
    // take heap blocks (freed when their objects are collected), not the
    // fixed pool.
    g_UseNamePool = 0;
    Material = ConstructObject<UConstantColor>(UConstantColor::StaticClass());
    Material->AddToRoot();
    // Started as at map start, so its stored forms carry the state frame.
    MakeSample();
    Terrain->InitExecution();
    for (INT s = 0; s < 4; s++)
    {
        Objects[3 + s] = Terrain->TerrainSectors(s);
        FFuzzWriter Writer(Tables);
        Terrain->TerrainSectors(s)->Serialize(Writer);
        StoredSectors[s] = Writer.Bytes;
    }
    FFuzzWriter Writer(Tables);
    Terrain->Serialize(Writer);
    StoredTerrain = Writer.Bytes;
}

// Loads the stored forms into the sample's own objects.
void Load(TArray<BYTE> (&Sectors)[4], const TArray<BYTE>& Stored)
{
    for (INT s = 0; s < 4; s++)
    {
        FFuzzReader Reader(Tables, Sectors[s].GetTypedData(), Sectors[s].Num());
        Objects[3 + s]->Serialize(Reader);
    }
    FFuzzReader Reader(Tables, (const BYTE*)Stored.GetData(), Stored.Num());
    Terrain->Serialize(Reader);
}

struct FBytes
{
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    BYTE Next() { return At < Size ? Data[At++] : 0; }
    FLOAT Coord() { return (FLOAT)(INT)(signed char)Next() * 8.0f; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 4096)
        return 0;
    StartOnce();
    // Each run loads into a sample of its own; earlier ones are collected.
    MakeSample();
    FBytes In{Data, Size};
    // The heightmap: format and size against its data.
    static const BYTE Formats[] = {TEXF_G16, TEXF_P8, TEXF_P4, TEXF_L8, TEXF_RGBA8, TEXF_DXT1};
    const BYTE Form = In.Next();
    Map->Format = Formats[Form % 6];
    Map->USize = (Form & 0x40) ? 16 + In.Next() % 64 : 16;
    Map->VSize = (Form & 0x80) ? In.Next() % 40 : 16;

    TArray<BYTE> Sectors[4] = {StoredSectors[0], StoredSectors[1], StoredSectors[2], StoredSectors[3]};
    TArray<BYTE> Stored = StoredTerrain;
    for (INT Edits = In.Next() % 24; Edits > 0; Edits--)
    {
        const BYTE Which = In.Next();
        TArray<BYTE>& Bytes = Which % 5 == 4 ? Stored : Sectors[Which % 5];
        const INT Offset = (In.Next() << 8 | In.Next()) % (Bytes.Num() + 1);
        const BYTE Value = In.Next();
        if (Offset < Bytes.Num())
            Bytes(Offset) = Value;
        else if (Which & 0x80)
            Bytes.Remove(Bytes.Num() / 2, Bytes.Num() - Bytes.Num() / 2);
    }
    try
    {
        Load(Sectors, Stored);
        Terrain->PostLoad();
        if (Form & 0x20)
            Terrain->InitExecution();
        else
            Terrain->PostLoadGame();
    }
    catch (const char*)
    {
        // Refused: the terrain was emptied.
    }
    while (In.At + 7 <= In.Size)
    {
        const BYTE Kind = In.Next();
        const FVector Start(In.Coord(), In.Coord(), In.Coord());
        const FVector End(In.Coord(), In.Coord(), In.Coord() - 300.0f);
        const FVector Extent((FLOAT)(Kind & 7) * 4.0f, (FLOAT)(Kind & 7) * 4.0f, (FLOAT)((Kind >> 3) & 7) * 4.0f);
        FCheckResult Hit(1.0f);
        if (Kind & 0x40)
            Terrain->PointCheck(Hit, Start, Extent, Kind >> 7);
        else
            Terrain->LineCheck(Hit, End, Start, Extent, Kind >> 7);
        Terrain->GetLayerAlpha(In.Next(), In.Next(), 0, nullptr);
    }
    static INT Runs = 0;
    if (++Runs % 64 == 0)
        UObject::CollectGarbage(0);
    return 0;
}
