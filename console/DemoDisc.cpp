#include "console/DemoDisc.h"

#include <cstdio>
#include <cstdlib>

void sceeDemoEnd()
{
    std::printf("sceeDemoEnd\n");
    std::fflush(nullptr);
    std::_Exit(EXIT_DemoEnd);
}
