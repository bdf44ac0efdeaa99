#include "console/vu1/Vu1Programs.h"

FVu1Program Vu1BuiltInProgram(DWORD)
{
    return nullptr;
}
