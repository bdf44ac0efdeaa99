#include "mesh/XnTerrainInfo.h"

#include "world/XnActCol.h"

#include <type_traits>

IMPLEMENT_CLASS(UTerrainSector)
IMPLEMENT_CLASS(ATerrainInfo)

void ATerrainInfo::Serialize(FArchive& Ar)
{
    AInfo::Serialize(Ar);
    if (Ar.IsLoading() || Ar.IsSaving())
        return;
    const auto Reference = [&Ar](auto*& Object) {
        UObject* Seen = (UObject*)Object;
        Ar << Seen;
        Object = (std::remove_reference_t<decltype(Object)>)Seen;
    };
    for (UTerrainSector*& Sector : Sectors)
        Reference(Sector);
    Reference(TerrainMap);
    for (FTerrainLayer& Layer : Layers)
        Reference(Layer.Texture);
}

UBOOL ATerrainInfo::LineCheck(FCheckResult& Result, FVector End, FVector Start, FVector Extent, INT)
{
    const FLOAT Surface = Location.Z + Extent.Z;
    if (!(Start.Z >= Surface && End.Z < Surface))
        return 1;
    Result.Time = (Start.Z - Surface) / (Start.Z - End.Z);
    Result.Location = Start + (End - Start) * Result.Time;
    Result.Normal = FVector(0, 0, 1);
    Result.Actor = this;
    return 0;
}

UBOOL ATerrainInfo::PointCheck(FCheckResult& Result, FVector Point, FVector Extent, INT ExtraNodeFlags)
{
    const FVector Up(0, 0, Extent.Z);
    if (LineCheck(Result, Point - Up, Point + Up, FVector(Extent.X, Extent.Y, 0), ExtraNodeFlags))
        return 1;
    Result.Location.Z += Extent.Z;
    return 0;
}
