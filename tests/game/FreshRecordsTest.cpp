// Linking game records from nothing: in a child process whose game records
// do not exist yet (see the bring-up).
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "core/XnPackage.h"
#include "game/objects/XnKvDeploymentZone.h"

namespace
{
// Checks in a child process that asking for a subclass's record first also makes and registers its
// superclass, once. Failed checks are printed and counted here, and LinkFromNothing turns the
// count into the exit code the test expects to be 0. Its first check has to come before any
// StaticClass call, which would make the records.
int Failures = 0;
void Check(bool Condition, const char* What)
{
    if (!Condition)
    {
        fprintf(stderr, "failed: %s\n", What);
        Failures++;
    }
}

UClass* FindClass(const char* Name)
{
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, Name);
}

void LinkFromNothing()
{
    Check(!AKvDeploymentZone::StaticClassIfMade() && !AKvDZoneWave::StaticClassIfMade(), "no zone records at first");
    const INT Objects = UObject::GObjObjects.Num();
    UClass* Wave = AKvDZoneWave::StaticClass();
    UClass* Zone = FindClass("KvDeploymentZone");
    Check(Zone && Zone == AKvDeploymentZone::StaticClassIfMade(), "the superclass is made");
    Check(Wave->GetSuperClass() == Zone, "linked to its superclass");
    Check(FindClass("KvDZoneWave") == Wave, "registered at its first call");
    // Registered root first: the superclass takes the earlier slot.
    Check(Zone && Zone->GetIndex() < Wave->GetIndex(), "root first");
    const INT Made = UObject::GObjObjects.Num();
    Check(Made > Objects, "registered at once");
    Check(AKvDZoneWave::StaticClass() == Wave && AKvDeploymentZone::StaticClass() == Zone, "the same records again");
    Check(UObject::GObjObjects.Num() == Made, "nothing registered twice");
    // Ends the child at once, without running static destructors or exit handlers over the
    // half-built object system.
    _exit(Failures ? 1 : 0);
}
} // namespace

TEST(FreshRecordsDeathTest, AGameSubclassFirstMakesItsSuperclassFirst)
{
    // This style runs the test binary afresh for the child instead of only forking, so records
    // linked by earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LinkFromNothing(), ::testing::ExitedWithCode(0), "");
}
