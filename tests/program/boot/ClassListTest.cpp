// The class registration list and the script-event names.
#include <gtest/gtest.h>

#include <string>

#include "core/XnClass.h"
#include "engine/XnEventNames.h"
#include "program/ClassList.h"

TEST(ClassList, HoldsTheFixedOrderUnderEachGroupsPackage)
{
    EXPECT_STREQ(GNativeClassList[0].Name, "AMutator");
    EXPECT_STREQ(GNativeClassList[NATIVE_CLASS_COUNT - 1].Name, "AKvActionSpot");
    INT Engine = 0, Built = 0;
    for (const FNativeClassEntry& Entry : GNativeClassList)
    {
        Engine += std::string(Entry.Package) == "Engine";
        if (!Entry.Register)
            continue;
        Built++;
        UClass* Class = Entry.Register();
        ASSERT_TRUE(Class) << Entry.Name;
        EXPECT_STREQ(Class->GetName(), Entry.Name + 1);
        EXPECT_STREQ(Class->GetOuter()->GetName(), Entry.Package) << Entry.Name;
    }
    EXPECT_EQ(Engine, 166 + 1 + 8 + 13 + 4);
    EXPECT_GT(Built, 100);
    // Game classes of the "Engine" group register under it.
    const auto Find = [](const char* Name) {
        for (const FNativeClassEntry& Entry : GNativeClassList)
            if (std::string(Entry.Name) == Name)
                return &Entry;
        return (const FNativeClassEntry*)nullptr;
    };
    EXPECT_STREQ(Find("AKvFootStep")->Package, "Engine");
    EXPECT_STREQ(Find("UKvGameOptions")->Package, "Engine");
    EXPECT_STREQ(Find("UPSX2Client")->Package, "PSX2Drv");
}

TEST(EventNames, AreFoundOrAddedOnceEach)
{
    InitScriptEventNames();
    EXPECT_EQ(KvENGINE_StopAttack, KvGAMEPLAY_StopAttack);
    EXPECT_STREQ(*KvENGINE_PostRender, "PostRender");
    const FName Before = KvWEAPONS_SetGadgetStaticMesh;
    InitScriptEventNames();
    EXPECT_EQ(KvWEAPONS_SetGadgetStaticMesh, Before);
}
