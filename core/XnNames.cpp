/*
 * Expands the fixed-name list into a table of index, flags and text, marking each name native.
 */
#include "core/XnNames.h"

#include "core/XnName.h"

const FFixedName GFixedNames[] = {
#define REGISTER_NAME(Num, Name) {Num, NAMEF_Native, #Name},
#define REGISTER_KEYWORD(Num, Name) {Num, NAMEF_Native | NAMEF_Keyword, #Name},
#include "core/XnNames.inl"
#undef REGISTER_KEYWORD
#undef REGISTER_NAME
};

const INT GFixedNameCount = ARRAY_COUNT(GFixedNames);
