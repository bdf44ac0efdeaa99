// An ocean's surface is made by the first collection that reaches the ocean
// and lives as long as the ocean does.
#include <gtest/gtest.h>

#include "core/XnGarbage.h"
#include "mesh/AEOceanInfo.h"

namespace
{
TEST(OceanCollection, TheFirstCollectionMakesTheSurfaceAndItGoesWithTheOcean)
{
    AEOceanInfo* Ocean = ConstructObject<AEOceanInfo>(AEOceanInfo::StaticClass());
    Ocean->SizeX = Ocean->SizeY = 100.0f;
    Ocean->AddToRoot();
    ASSERT_EQ(Ocean->OceanPrimitive, nullptr);
    UObject::CollectGarbage(OF_Native);
    UEOceanPrimitive* Made = Ocean->OceanPrimitive;
    ASSERT_NE(Made, nullptr);
    const INT MadeIndex = Made->GetIndex();
    EXPECT_EQ(UObject::GObjObjects(MadeIndex), Made) << "the new surface survives the collection that made it";
    EXPECT_EQ(Made->GetOuter(), Ocean);

    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(Ocean->OceanPrimitive, Made);
    EXPECT_EQ(UObject::GObjObjects(MadeIndex), Made);

    const INT OceanIndex = Ocean->GetIndex();
    Ocean->RemoveFromRoot();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(OceanIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(MadeIndex), nullptr);
}
} // namespace
