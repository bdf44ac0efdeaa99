#include "WorldTestSupport.h"

#include <cstring>

#include "engine/XnEngine.h"
#include "script/XnNative.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"

Native GNativesBeforeEngine[EX_NativeCount];

void StartWorldTests()
{
    RegisterEngineClasses();
    UObject::StaticInit();
    memcpy(GNativesBeforeEngine, GNatives, sizeof(GNatives));
    RegisterEngineNatives();
    InstallEngineNativeLookups();
}
