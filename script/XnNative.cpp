// The native-function tables and the registrations of the core's tokens,
// conversions and native functions. Every registration is made here, so
// linking the tables links every handler with them.
#include "script/XnNative.h"

#include "core/XnAnsi.h"
#include "core/XnCommandlet.h"
#include "core/XnPackage.h"
#include "script/XnCoreNativeList.h"

// Builds the dispatch tables that the interpreter indexes by token or conversion number, and the
// tables that find the same handlers by name. Static initialisers do the work: macros expand each
// list into a handler object and a registration call, and both public registration functions end
// in one shared routine that fills the table, checks the number and stores the handler. Conflicts
// are only recorded at that stage; a later check raises the error. Name lookups walk separate
// null-terminated arrays and are hooked into UPackage.
Native GNatives[EX_NativeCount];
Native GCasts[EX_CastCount];
INT GNativeDuplicate = 0;
INT GCastDuplicate = 0;
// Needed because 0 in GNativeDuplicate also means no conflict: registering number 0 twice leaves
// that variable at 0, and only this flag shows it.
UBOOL GNativeDuplicateZero = 0;
UBOOL GCastDuplicateZero = 0;

namespace
{
// Doubles as the mark of a free slot. Its value is an address constant, set before any dynamic
// initialiser runs, so registrations in other source files can rely on it whatever order the files
// initialise in.
const Native Undefined = &NativeThunk<UObject, &UObject::execUndefined>;

// Fills a table with the fallback handler on its first use.
void FillOnce(Native* Table, INT Count, UBOOL& Done)
{
    if (Done)
        return;
    Done = 1;
    // FFrame::Step calls GNatives[Token] without a null test, so each slot must hold something
    // callable.
    for (INT i = 0; i < Count; i++)
        Table[i] = Undefined;
}

// Shared body of both registration functions; the caller passes the table with its own size, fill
// flag and conflict records, so natives and conversions never mix. The last registration of a
// number wins.
BYTE Register(Native* Table, INT Count, UBOOL& Filled, INT& Duplicate, UBOOL& DuplicateZero, INT Number,
              const Native& Handler)
{
    // Comes before the -1 test, so a name-only registration still fills the table, and before the
    // store, so a later fill cannot wipe out a handler.
    FillOnce(Table, Count, Filled);
    if (Number == -1)
        return 0;
    // Refused numbers leave the table untouched. For example, conversion 255 is outside 0..254, so
    // it is recorded and dropped.
    if (Number < 0 || Number >= Count)
    {
        Duplicate = Number;
        return 0;
    }
    // Any earlier registration counts, even one of the same handler. The slot is still overwritten
    // below.
    if (Table[Number] != Undefined)
    {
        // Keeps the latest conflict only: after 5 and then 9 are registered twice, 9 is reported.
        Duplicate = Number;
        if (Number == 0)
            DuplicateZero = 1;
    }
    // The integer operators evaluate a nested operator in place only while its slot equals the
    // expected handler, so replacing one here also turns that shortcut off.
    Table[Number] = Handler;
    return 0;
}

// Zero before any dynamic initialiser runs, so the first registration from any source file
// triggers the fill.
UBOOL GNativesFilled = 0;
UBOOL GCastsFilled = 0;
} // namespace

BYTE GRegisterNative(INT Number, const Native& Handler)
{
    return Register(GNatives, EX_NativeCount, GNativesFilled, GNativeDuplicate, GNativeDuplicateZero, Number, Handler);
}

BYTE GRegisterCast(INT Number, const Native& Handler)
{
    return Register(GCasts, EX_CastCount, GCastsFilled, GCastDuplicate, GCastDuplicateZero, Number, Handler);
}

// Registrations run during static initialisation, so they only leave a record; the error is raised
// here. A native conflict is tested before a conversion conflict.
void CheckNativeDuplicates()
{
    if (GNativeDuplicate || GNativeDuplicateZero)
        appErrorf("Duplicate native registered: %i", GNativeDuplicate);
    if (GCastDuplicate || GCastDuplicateZero)
        appErrorf("Duplicate cast registered: %i", GCastDuplicate);
}

/*-----------------------------------------------------------------------------
	Registrations.
-----------------------------------------------------------------------------*/

// Tokens of the language by number (name, number).
#define XN_CORE_TOKENS(X)                                                                                            \
    X(execLocalVariable, 0) X(execInstanceVariable, 1) X(execDefaultVariable, 2) X(execSwitch, 5) X(execJump, 6)     \
    X(execJumpIfNot, 7) X(execStop, 8) X(execAssert, 9) X(execCase, 10) X(execNothing, 11) X(execGotoLabel, 13)      \
    X(execEatString, 14) X(execLet, 15) X(execDynArrayElement, 16) X(execNew, 17) X(execClassContext, 18)            \
    X(execMetaCast, 19) X(execLetBool, 20) X(execEndFunctionParms, 22) X(execSelf, 23) X(execContext, 25)            \
    X(execArrayElement, 26) X(execVirtualFunction, 27) X(execFinalFunction, 28) X(execIntConst, 29)                  \
    X(execFloatConst, 30) X(execStringConst, 31) X(execObjectConst, 32) X(execNameConst, 33)                         \
    X(execRotationConst, 34) X(execVectorConst, 35) X(execByteConst, 36) X(execIntZero, 37) X(execIntOne, 38)       \
    X(execTrue, 39) X(execFalse, 40) X(execNativeParm, 41) X(execNoObject, 42) X(execIntConstByte, 44)               \
    X(execBoolVariable, 45) X(execDynamicCast, 46) X(execIterator, 47) X(execStructCmpEq, 50)                        \
    X(execStructCmpNe, 51) X(execUnicodeStringConst, 52) X(execStructMember, 54) X(execDynArrayLength, 55)          \
    X(execGlobalFunction, 56) X(execPrimitiveCast, 57) X(execDynArrayInsert, 64) X(execDynArrayRemove, 65)          \
    X(execHighNative0, 96) X(execHighNative1, 97) X(execHighNative2, 98) X(execHighNative3, 99)                      \
    X(execHighNative4, 100) X(execHighNative5, 101) X(execHighNative6, 102) X(execHighNative7, 103)                  \
    X(execHighNative8, 104) X(execHighNative9, 105) X(execHighNative10, 106) X(execHighNative11, 107)                \
    X(execHighNative12, 108) X(execHighNative13, 109) X(execHighNative14, 110) X(execHighNative15, 111)

// Tokens registered by number but absent from the name table.
#define XN_UNNAMED_TOKENS(X) X(execDebugInfo, 66) X(execDelegateFunction, 67) X(execDelegateProperty, 68)

// Kept apart from both lists above: unlike the unnamed tokens, it also goes into the name table.
#define XN_LET_DELEGATE(X) X(execLetDelegate, 69)

// Conversions: registered in GCasts by number and as natives by name only.
#define XN_CORE_CASTS(X)                                                                                             \
    X(execRotatorToVector, 57) X(execByteToInt, 58) X(execByteToBool, 59) X(execByteToFloat, 60)                     \
    X(execIntToByte, 61) X(execIntToBool, 62) X(execIntToFloat, 63) X(execBoolToByte, 64) X(execBoolToInt, 65)      \
    X(execBoolToFloat, 66) X(execFloatToByte, 67) X(execFloatToInt, 68) X(execFloatToBool, 69)                       \
    X(execObjectToBool, 71) X(execNameToBool, 72) X(execStringToByte, 73) X(execStringToInt, 74)                     \
    X(execStringToBool, 75) X(execStringToFloat, 76) X(execStringToVector, 77) X(execStringToRotator, 78)           \
    X(execVectorToBool, 79) X(execVectorToRotator, 80) X(execRotatorToBool, 81) X(execByteToString, 82)             \
    X(execIntToString, 83) X(execBoolToString, 84) X(execFloatToString, 85) X(execObjectToString, 86)               \
    X(execNameToString, 87) X(execVectorToString, 88) X(execRotatorToString, 89)

// Token names already carry the exec prefix, so they are pasted as they stand; the function lists
// omit it and need XN_DEFINE_FUNCTION to add it.
#define XN_DEFINE_NATIVE(Func, Number) IMPLEMENT_FUNCTION(UObject, Number, Func)
XN_CORE_TOKENS(XN_DEFINE_NATIVE)
XN_UNNAMED_TOKENS(XN_DEFINE_NATIVE)
XN_LET_DELEGATE(XN_DEFINE_NATIVE)
#undef XN_DEFINE_NATIVE

#define XN_DEFINE_FUNCTION(Func, Number) IMPLEMENT_FUNCTION(UObject, Number, exec##Func)
XN_OBJECT_NATIVES(XN_DEFINE_FUNCTION)
XN_OBJECT_UNNAMED_NATIVES(XN_DEFINE_FUNCTION)
XN_OBJECT_NAMED_NATIVES(XN_DEFINE_FUNCTION)
#undef XN_DEFINE_FUNCTION

IMPLEMENT_FUNCTION(UCommandlet, -1, execMain)

#define XN_DEFINE_CAST(Func, Number)                                                                                 \
    Native intUObject##Func = &NativeThunk<UObject, &UObject::Func>;                                                 \
    static BYTE UObject##Func##Cast = GRegisterCast(Number, intUObject##Func);                                       \
    static BYTE UObject##Func##ByName = GRegisterNative(-1, intUObject##Func);
XN_CORE_CASTS(XN_DEFINE_CAST)
#undef XN_DEFINE_CAST

// Unregistered numbers still get the fallback when nothing else registers.
static BYTE GFallbackFilled = GRegisterNative(-1, Undefined);

/*-----------------------------------------------------------------------------
	Lookup by name.
-----------------------------------------------------------------------------*/

// The core's name tables: UObject's named tokens, conversions and native
// functions; UCommandlet's Main.
#define XN_TABLE_ENTRY(Func, Number) {"intUObject" #Func, &intUObject##Func},
// Adds exec to both the string and the variable, so a list name Min gives "intUObjectexecMin", the
// same pattern as the token entries.
#define XN_FUNCTION_ENTRY(Func, Number) {"intUObjectexec" #Func, &intUObjectexec##Func},
// Holds addresses of handler objects, not the functions themselves. The two unnamed lists are left
// out, so those handlers are reachable by number but a search for their names gives null.
FNativeEntry GCoreUObjectNatives[] = {XN_CORE_TOKENS(XN_TABLE_ENTRY) XN_LET_DELEGATE(XN_TABLE_ENTRY)
                                          XN_CORE_CASTS(XN_TABLE_ENTRY) XN_OBJECT_NATIVES(XN_FUNCTION_ENTRY)
                                              XN_OBJECT_NAMED_NATIVES(XN_FUNCTION_ENTRY){nullptr, nullptr}};
#undef XN_FUNCTION_ENTRY
#undef XN_TABLE_ENTRY
// execMain is registered under -1 and has no slot in GNatives, so this entry is how it is found.
FNativeEntry GCoreUCommandletNatives[] = {{"intUCommandletexecMain", &intUCommandletexecMain}, {nullptr, nullptr}};

namespace
{
// Linear search that stops at the null name, so a table without that last entry would be read past
// its end. Name must not be null.
Native* FindInTable(FNativeEntry* Table, const char* Name)
{
    for (FNativeEntry* Entry = Table; Entry->Name; Entry++)
        if (strcmp(Entry->Name, Name) == 0)
            return Entry->Handler;
    return nullptr;
}
} // namespace

Native* FindCoreUObjectNative(const char* Name)
{
    return FindInTable(GCoreUObjectNatives, Name);
}

Native* FindCoreUCommandletNative(const char* Name)
{
    return FindInTable(GCoreUCommandletNatives, Name);
}

// The core's lookups answer by name before start-up orders the rest, UObject's
// first.
static void* LookupCoreNative(const char* Name) { return FindCoreUObjectNative(Name); }
static void* LookupCommandletNative(const char* Name) { return FindCoreUCommandletNative(Name); }
// These two initialisers run in the order written, but their order against those of other source
// files is not fixed; InstallCoreNativeLookups settles the positions.
static UBOOL GCoreLookupRegistered = UPackage::RegisterNativeLookup(&LookupCoreNative);
static UBOOL GCommandletLookupRegistered = UPackage::RegisterNativeLookup(&LookupCommandletNative);

void InstallCoreNativeLookups()
{
    // Assigns the slots directly instead of registering again, so repeated calls give the same
    // result and entries from index 2 on stay as they are.
    UPackage::GNativeLookupFuncs[0] = &LookupCoreNative;
    UPackage::GNativeLookupFuncs[1] = &LookupCommandletNative;
}
