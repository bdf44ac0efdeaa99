// Feeds damaged convex volumes to their loader, then asks what a loaded
// volume answers (render box, containment under a plain and a mirroring
// transform) and saves it again. The first byte picks the form: the rest
// taken as a stored volume, or as edits (offset high and low byte, value)
// to the stored form of a sound cube.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/XnCoords.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "physics/XnConvexVolume.h"
#include "world/XnEngineClasses.h"

namespace
{
TArray<BYTE> SoundCube;

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    UConvexVolume* Cube = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass());
    const FVector Normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const FVector& N : Normals)
    {
        FConvexVolumeFace& Face = *new (Cube->Faces) FConvexVolumeFace();
        Face.Plane = FPlane(N.X, N.Y, N.Z, 32.0f);
        Face.Vertices.AddItem(N * 32.0f);
        Face.Vertices.AddItem(N * 16.0f);
    }
    *new (Cube->Edges) FConvexVolumeEdge() = {{0, 1, 2, 3}};
    Cube->LocalBox = FBox(FVector(-32, -32, -32), FVector(32, 32, 32));
    FFuzzWriter Writer({});
    Cube->Serialize(Writer);
    SoundCube = Writer.Bytes;
    delete Cube;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    TArray<BYTE> Bytes;
    if (Data[0] & 1)
        for (size_t i = 1; i < Size; i++)
            Bytes.AddItem(Data[i]);
    else
    {
        Bytes = SoundCube;
        for (size_t i = 1; i + 2 < Size; i += 3)
            Bytes((((INT)Data[i] << 8) | Data[i + 1]) % Bytes.Num()) = Data[i + 2];
    }
    // One name for every run's volume: made-up names would fill the name pool.
    UConvexVolume* Volume = ConstructObject<UConvexVolume>(UConvexVolume::StaticClass(),
                                                           (UObject*)UObject::GetTransientPackage(), FName("FuzzVolume"));
    FFuzzReader Reader({}, Bytes.GetTypedData(), Bytes.Num());
    try
    {
        Volume->Serialize(Reader);
    }
    catch (const char*)
    {
        // A refused volume: what it keeps must still be sound to use.
    }
    (void)Volume->GetRenderBoundingBox(nullptr);
    const FMatrix Mirror = FScaleMatrix(FVector(-2, 1, 1)) * FTranslationMatrix(FVector(5, 0, 0));
    for (size_t i = 1; i + 2 < Size && i < 48; i += 3)
    {
        const FVector Point((FLOAT)Data[i] - 128.0f, (FLOAT)Data[i + 1] - 128.0f, (FLOAT)Data[i + 2] - 128.0f);
        Volume->IsPointInside(Point, FMatrix::Identity);
        Volume->IsPointInside(Point, Mirror);
    }
    FFuzzWriter Writer({});
    Volume->Serialize(Writer);
    delete Volume;
    return 0;
}
