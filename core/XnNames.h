// Fixed names of the global name table: each value is the name's fixed index
// (the table itself is in XnNames.inl, its texts and flags in XnNames.cpp).
#pragma once

#include "core/CoreTypes.h"

enum EName : INT
{
#define REGISTER_NAME(Num, Name) NAME_##Name = Num,
#define REGISTER_KEYWORD(Num, Name) NAME_##Name = Num,
#include "core/XnNames.inl"
#undef REGISTER_KEYWORD
#undef REGISTER_NAME
};

// Every fixed index lies below this; the first name added at run time gets it.
enum { NAME_FixedLimit = 841 };

// One fixed name as start-up registers it.
struct FFixedName
{
    INT Index;
    DWORD Flags;
    const char* Text;
};

// The fixed names in index order, and how many there are.
extern const FFixedName GFixedNames[];
extern const INT GFixedNameCount;
