// Feeds arbitrary bytes to the serialisers of the engine's stored records:
// the first byte picks the record and the versions, the rest is loaded as an
// array of it, as a package's object data would be.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "materials/XnFont.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnTerrain.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnFPoly.h"
#include "physics/XnKShapes.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "physics/XnStaticMeshCollision.h"
#include "softbody/XnSoftBody.h"

namespace
{
template <typename T>
void LoadArray(FArchive& Ar)
{
    TArray<T> Array;
    Ar << Array;
}

template <typename T>
void LoadLazy(FArchive& Ar)
{
    TLazyArray<T> Array;
    Ar << Array;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2 || Size > 1 << 16)
        return 0;
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size);
    appMemcpy(Bytes.GetData(), Data, (INT)Size);

    FBufferReader Reader(Bytes);
    BYTE Plan = 0, Versions = 0;
    Reader << Plan << Versions;
    // Old and current package and licensee versions, in and out of packages.
    static const INT PackageVersions[] = {61, 77, 92, 95, 118, 121, 123, 123};
    Reader.PackageVersion = PackageVersions[Versions & 7];
    Reader.LicenseeVersion = (Versions >> 3) & 31;
    Reader.Persistent = !(Plan & 0x80);
    GLazyLoad = Versions >> 7;

    switch (Plan & 0x3F)
    {
    case 0: LoadArray<FBspNode>(Reader); break;
    case 1: LoadArray<FBspSurf>(Reader); break;
    case 2: LoadArray<FPoly>(Reader); break;
    case 3: LoadArray<FBspSection>(Reader); break;
    case 4: LoadArray<FLeaf>(Reader); break;
    case 5: LoadArray<FLightMapTexture>(Reader); break;
    case 6: LoadArray<FLightMap>(Reader); break;
    case 7: LoadArray<FStaticLODModel>(Reader); break;
    case 8: LoadArray<MotionChunk>(Reader); break;
    case 9: LoadArray<FMeshAnimSeq>(Reader); break;
    case 10: LoadArray<FStaticMeshTriangle>(Reader); break;
    case 11: LoadLazy<FStaticMeshTriangle>(Reader); break;
    case 12: LoadArray<FStaticMeshCollisionTriangle>(Reader); break;
    case 13: LoadArray<FStaticMeshCollisionNode>(Reader); break;
    case 14: LoadArray<FConvexVolumeFace>(Reader); break;
    case 15: LoadArray<FKConvexElem>(Reader); break;
    case 16: LoadArray<FDecorationLayerData>(Reader); break;
    case 17: LoadArray<FTerrainSectorProjectorInfo>(Reader); break;
    case 18: LoadArray<FStaticMeshUVStream>(Reader); break;
    case 19: LoadArray<FFontPage>(Reader); break;
    case 20: LoadArray<FSkelMeshSection>(Reader); break;
    case 21: LoadArray<FLODMeshSection>(Reader); break;
    case 22: LoadArray<VWeightIndex>(Reader); break;
    case 23: LoadArray<MeshAnimLinkup>(Reader); break;
    case 24: LoadArray<FSBVertex>(Reader); break;
    case 25: LoadArray<FTerrainVertexStream>(Reader); break;
    case 26: LoadLazy<BYTE>(Reader); break;
    default:
    {
        AnalogTrack Track;
        Reader << Track;
        break;
    }
    }
    GLazyLoad = 0;
    return 0;
}
