// The global temporary objects: every collection lets go of the registered
// objects; nothing else does.
#include <gtest/gtest.h>

#include "core/XnGarbage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"

namespace
{
TEST(GlobalTempObjects, CollectionNullsEveryReferenceAndReleasesTheList)
{
    UGlobalTempObjects* Temp = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
    static UObject* First;
    static UObject* Second;
    First = ConstructObject<UModifier>(UModifier::StaticClass());
    Second = ConstructObject<UModifier>(UModifier::StaticClass());
    const INT FirstIndex = First->GetIndex(), SecondIndex = Second->GetIndex();
    Temp->AddGlobalObject(&First);
    Temp->AddGlobalObject(&Second);

    // Another pass over the objects keeps them.
    FArchive Plain;
    Temp->Serialize(Plain);
    ASSERT_EQ(Temp->GlobalObjects.Num(), 2);
    EXPECT_NE(First, nullptr);

    const INT TempIndex = Temp->GetIndex();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(Second, nullptr);
    EXPECT_EQ(UObject::GObjObjects(FirstIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(SecondIndex), nullptr);
    EXPECT_EQ(Temp->GlobalObjects.Count, 0);
    EXPECT_EQ(Temp->GlobalObjects.Capacity, 0);
    // Rooted by its constructor.
    EXPECT_EQ(UObject::GObjObjects(TempIndex), Temp);

    // Destroying the list lets go as well.
    First = ConstructObject<UModifier>(UModifier::StaticClass());
    Temp->AddGlobalObject(&First);
    Temp->RemoveFromRoot();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(First, nullptr);
    EXPECT_EQ(UObject::GObjObjects(TempIndex), nullptr);
}
} // namespace
