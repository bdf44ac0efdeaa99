// Linking records from nothing: in a child process whose engine records do
// not exist yet (see main).
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "WorldTestSupport.h"
#include "core/XnPackage.h"
#include "world/OffEngDummy.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"

namespace
{
int Failures = 0;
// Counts a failure and goes on, so one run reports several. The parent process learns of them
// through the exit code.
void Check(bool Condition, const char* What)
{
    if (!Condition)
    {
        fprintf(stderr, "failed: %s\n", What);
        Failures++;
    }
}

// Only searches, in whatever package. StaticClass() would create the missing record and spoil the
// check.
UClass* FindClass(const char* Name)
{
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, Name);
}

void LinkFromNothing()
{
    Check(!FindClass("Actor") && !FindClass("Controller"), "no engine records at first");
    // Asking for the most derived class alone must bring its superclasses into being. Chain lists
    // them root first, so Chain[i - 1] is the expected superclass of Chain[i].
    UClass* Camera = ACamera::StaticClass();
    UClass* Chain[] = {FindClass("Actor"), FindClass("Controller"), FindClass("PlayerController"), Camera};
    for (INT i = 0; i < 4; i++)
    {
        Check(Chain[i] != nullptr, "every record of the chain exists");
        if (!Chain[i])
            continue;
        Check(strcmp(Chain[i]->GetOuter()->GetName(), "Engine") == 0, "in package Engine");
        Check(i == 0 || Chain[i]->GetSuperClass() == Chain[i - 1], "linked to its superclass");
        // Registered root first: earlier slots of the object table.
        Check(i == 0 || (Chain[i - 1] && Chain[i - 1]->GetIndex() < Chain[i]->GetIndex()), "root first");
    }
    // Counted after the camera chain exists, so the later growth comes from the other classes.
    const INT Objects = UObject::GObjObjects.Num();
    Check(AController::StaticClass() == Chain[1], "the same record again");
    RegisterEngineClasses();
    Check(AController::StaticClass() == Chain[1], "the list finds it made");
    Check(!FindClass("KvAbstractSoundReplicationInfo"), "the sound replication base waits for first use");
    Check(UObject::GObjObjects.Num() > Objects, "the list made the rest");
    Check(AKvAbstractSoundReplicationInfo::StaticClass() == FindClass("KvAbstractSoundReplicationInfo"),
          "made on first use");
    Check(strcmp(AUdpBeacon::StaticClass()->GetOuter()->GetName(), "IpDrv") == 0, "stubs in IpDrv");
    // Leaves without running exit handlers or static destructors; status 0 is what the test
    // expects.
    _exit(Failures ? 1 : 0);
}
} // namespace

TEST(FreshRecordsDeathTest, LinkingASubclassFirstMakesItsChainRootFirst)
{
    // This style runs the test program anew for the child instead of continuing from a plain fork,
    // so records made in the parent are not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LinkFromNothing(), ::testing::ExitedWithCode(0), "");
}
