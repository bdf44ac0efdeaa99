#include "WorldTestSupport.h"

#include "world/XnEngineClasses.h"

void StartWorldTests()
{
    RegisterEngineClasses();
    UObject::StaticInit();
}
