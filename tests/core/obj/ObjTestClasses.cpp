#include "ObjTestSupport.h"

std::vector<std::string> GStaticConstructed;

IMPLEMENT_CLASS(UTestObj)
IMPLEMENT_CLASS(UTestSub)
IMPLEMENT_CLASS(UTestOther)
IMPLEMENT_CLASS(UTestAbstract)
IMPLEMENT_CLASS(UTestTransient)
IMPLEMENT_CLASS(UTestWithin)
IMPLEMENT_CLASS(UTestNoRoute)
IMPLEMENT_CLASS(ULight12)
IMPLEMENT_CLASS(UTestMid)
IMPLEMENT_CLASS(UTestDeep)
IMPLEMENT_CLASS(UTestQueued)
IMPLEMENT_CLASS(AActor)
IMPLEMENT_CLASS(ATestPawn)

void UTestMid::StaticConstructor()
{
    GStaticConstructed.push_back(GetClass()->GetName());
}

void UTestQueued::StaticConstructor()
{
    GStaticConstructed.push_back(GetClass()->GetName());
}
