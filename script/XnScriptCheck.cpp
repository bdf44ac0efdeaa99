// The check of loaded bytecode: a walk over each function's and state's
// code that follows the interpreter's own reading of it (a call's arguments
// run to its end-of-parameters token, a bool variable holds its inner
// variable, a delegate call its arguments) and gives every expression the
// kind of value it writes. A value may only be written where a value of its
// kind and size belongs; a token that names an object must name one of the
// kind it needs; jumps, cases, labels and iterator ends must land on a
// statement; and the code must end in a statement that does not fall
// through.
#include "script/XnScriptCheck.h"

#include <cstdarg>
#include <unordered_set>
#include <vector>

#include "core/XnAddr.h"
#include "core/XnAnsi.h"
#include "core/XnMath.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "script/XnScriptPrivate.h"

namespace
{
// Indexed by native number and filled by RegisterNativeDeclaration; an entry stays null until a
// native class declares that number. Call sites of numbered natives are checked against the
// function held here, not against the one they name.
UFunction* GNativeDeclarations[EX_NativeCount];
// Storing the parameter index plus one keeps parameter 0 apart from no skip at all: index 1 is
// held as 2, and Call compares its argument counter with the entry less one.
BYTE GNativeSkippedParm[EX_NativeCount]; // 1 + the parameter behind the skip offset; 0 for none
// Set to 1 for the numbers that may stand behind an iterator token; Statement refuses the others
// there.
BYTE GIteratorNative[EX_NativeCount];

// The kinds of value an expression writes.
enum EKind : BYTE
{
    K_None,    // writes nothing
    K_Byte,    // one byte
    K_Int,     // four bytes
    K_Bool,    // a 32-bit word, 0 or 1
    K_Float,   // four bytes
    K_Name,    // a name index
    K_Object,  // an object pointer
    K_String,  // an FString
    K_Delegate,
    K_Struct,  // a struct value
    K_Array,   // a dynamic array
    K_Other,   // any other property's value (fixed arrays, maps)
    K_Vector,  // the twelve bytes of a vector constant or conversion
    K_Rotator, // the twelve bytes of a rotator constant or conversion
};

// What is known of a value while its expression is walked. Constants and conversions give a Kind
// but leave Property null, so code that uses Property must allow for that. A default FType is the
// value that writes nothing.
struct FType
{
    BYTE Kind = K_None;
    // The element count of a fixed-size variable. Indexing sets it back to 1, and most places that
    // take a single value demand 1.
    INT Dim = 1;
    UStruct* Struct = nullptr;     // K_Struct
    UProperty* Property = nullptr; // the property that describes the value, when there is one
    UClass* Class = nullptr;       // K_Object: the class the value is declared to be
    UClass* MetaClass = nullptr;   // K_Object holding a class: the class it derives from
};

// The answer of Expr. Designator travels outward with the type, so an enclosing assignment, out
// argument or member access can tell a variable from a computed value.
struct FExpr
{
    FType Type;
    UBOOL Designator = 0;   // leaves the variable it names in GPropAddr
    // A dynamic array's length: read as an int, but no variable to pass out
    // or to take a bool (its address is the array's).
    UBOOL LengthTarget = 0;
};

// Plain numbers are told apart by size alone, so int, bool and float can stand in for each other;
// an undivided array of them is not plain.
UBOOL IsPlain(const FType& T)
{
    return T.Dim == 1 && (T.Kind == K_Byte || T.Kind == K_Int || T.Kind == K_Bool || T.Kind == K_Float);
}

// Reduces a property to the description the rules compare. A null property gives K_None, which
// lets a function without a return value and an unresolved operand share one path.
FType TypeOf(UProperty* P)
{
    FType T;
    if (!P)
        return T;
    T.Property = P;
    T.Dim = P->ArrayDim;
    if (Cast<UBoolProperty>(P))
        T.Kind = K_Bool;
    else if (Cast<UByteProperty>(P))
        T.Kind = K_Byte;
    else if (Cast<UIntProperty>(P))
        T.Kind = K_Int;
    else if (Cast<UFloatProperty>(P))
        T.Kind = K_Float;
    else if (Cast<UNameProperty>(P))
        T.Kind = K_Name;
    else if (Cast<UStrProperty>(P))
        T.Kind = K_String;
    else if (UClassProperty* C = Cast<UClassProperty>(P))
    {
        // Class properties are tested ahead of object properties so that the MetaClass is kept;
        // ClassContext, New and Spawn take the class of their result from it. A missing MetaClass
        // falls back to UObject.
        T.Kind = K_Object;
        T.Class = UClass::StaticClass();
        T.MetaClass = C->MetaClass ? C->MetaClass : UObject::StaticClass();
    }
    else if (UObjectProperty* O = Cast<UObjectProperty>(P))
    {
        T.Kind = K_Object;
        T.Class = O->PropertyClass ? O->PropertyClass : UObject::StaticClass();
    }
    else if (Cast<UDelegateProperty>(P))
        T.Kind = K_Delegate;
    else if (UStructProperty* S = Cast<UStructProperty>(P))
    {
        // A struct property without its struct becomes K_Other, so a K_Struct made here has a
        // non-null Struct, which HostSize and NeedsDestroy dereference unchecked.
        T.Kind = S->Struct ? K_Struct : K_Other;
        T.Struct = S->Struct;
    }
    else if (UArrayProperty* A = Cast<UArrayProperty>(P))
        T.Kind = A->Inner ? K_Array : K_Other;
    else
        T.Kind = K_Other;
    return T;
}

// The bytes the value takes in memory, which may differ from its size in the code. An int variable
// with Dim 8 gives 4 * 8 = 32; a value of kind K_None gives 0.
INT HostSize(const FType& T)
{
    INT One = 0;
    switch (T.Kind)
    {
    case K_Byte:
        One = 1;
        break;
    case K_Int:
    case K_Bool:
    case K_Float:
        One = 4;
        break;
    case K_Name:
        One = (INT)sizeof(FName);
        break;
    case K_Object:
        One = (INT)sizeof(UObject*);
        break;
    case K_String:
        One = (INT)sizeof(FString);
        break;
    case K_Delegate:
        One = (INT)sizeof(FScriptDelegate);
        break;
    case K_Struct:
        One = T.Struct->PropertiesSize;
        break;
    case K_Array:
        One = (INT)sizeof(FArray);
        break;
    case K_Other:
        // The element size the property records is the one measure for kinds without a fixed
        // layout; without a property the size counts as 0.
        One = T.Property ? T.Property->ElementSize : 0;
        break;
    case K_Vector:
    case K_Rotator:
        One = 12;
        break;
    default:
        return 0;
    }
    return One * T.Dim;
}

// Declared ahead because the two comparisons call each other: an array type compares its inner
// properties, and those compare their types.
UBOOL PropertyTypesEqual(UProperty* A, UProperty* B, INT Depth);

// Requires the same kind and element count first. Structs match by identity, so two structs with
// equal members but separate definitions differ; arrays and other compound kinds go on to their
// properties.
UBOOL TypesEqual(const FType& A, const FType& B, INT Depth = 0)
{
    if (A.Kind != B.Kind || A.Dim != B.Dim)
        return 0;
    switch (A.Kind)
    {
    case K_Struct:
        return A.Struct == B.Struct;
    case K_Array:
        return PropertyTypesEqual(A.Property->GetArrayInner(), B.Property->GetArrayInner(), Depth + 1);
    case K_Other:
        return PropertyTypesEqual(A.Property, B.Property, Depth + 1);
    default:
        return 1;
    }
}

// Values of two properties share one layout: same kind, and for compound
// kinds the same parts.
UBOOL PropertyTypesEqual(UProperty* A, UProperty* B, INT Depth)
{
    if (A == B)
        return 1;
    // Two null properties have already matched as equal above; one null makes them differ. The
    // depth limit ends the recursion: containers nested deeper than 16 levels count as different.
    if (!A || !B || Depth > 16)
        return 0;
    const FType TA = TypeOf(A), TB = TypeOf(B);
    // TypesEqual compares the kinds itself, so a B of another kind is turned down there. What
    // remains below is K_Other on A's side.
    if (TA.Kind != K_Other)
        return TypesEqual(TA, TB, Depth);
    // The class test comes before the casts below: once both properties are of one class, a
    // successful cast of A also holds for B.
    if (TB.Kind != K_Other || A->GetClass() != B->GetClass() || A->ElementSize != B->ElementSize ||
        A->ArrayDim != B->ArrayDim)
        return 0;
    if (UFixedArrayProperty* FA = Cast<UFixedArrayProperty>(A))
    {
        UFixedArrayProperty* FB = (UFixedArrayProperty*)B;
        return FA->Count == FB->Count && PropertyTypesEqual(FA->Inner, FB->Inner, Depth + 1);
    }
    if (UMapProperty* MA = Cast<UMapProperty>(A))
    {
        UMapProperty* MB = (UMapProperty*)B;
        return PropertyTypesEqual(MA->KeyProperty, MB->KeyProperty, Depth + 1) &&
               PropertyTypesEqual(MA->ValueProperty, MB->ValueProperty, Depth + 1);
    }
    // A struct or array property without its part, or a kind of its own.
    return 0;
}

// A struct that the twelve bytes of a vector or rotator fill: named so,
// large enough, and holding nothing that needs destroying.
UBOOL TakesTwelveBytes(UStruct* S, const char* Name)
{
    // The struct may be larger than twelve bytes here; ConversionReads adds its own upper limit
    // where the struct is read into a local.
    return S && S->PropertiesSize >= 12 && !S->ConstructChain && !appStricmp(S->GetName(), Name);
}

// Whether a value of kind V may be written where a value of kind Slot
// belongs: the same kind, or plain numbers no larger than the slot, or a
// vector or rotator constant into its struct. Nothing fits anywhere.
UBOOL Assignable(const FType& V, const FType& Slot)
{
    // This is why an omitted value, written as EX_Nothing, passes wherever Assignable is the sole
    // test; callers that need a real value test for K_None themselves.
    if (V.Kind == K_None)
        return 1;
    // A byte fits an int slot (1 <= 4), but an int does not fit a byte slot (4 <= 1 fails), as
    // writing it would run over the three bytes behind. Int, bool and float fit each other, all
    // being 4.
    if (IsPlain(V) && IsPlain(Slot))
        return HostSize(V) <= HostSize(Slot);
    // The constant writes twelve bytes and has no struct of its own, so it cannot go through
    // TypesEqual. The struct's name decides: a vector constant does not fit a struct named
    // Rotator, although the sizes agree.
    if (V.Kind == K_Vector || V.Kind == K_Rotator)
        return Slot.Kind == K_Struct && Slot.Dim == 1 &&
               TakesTwelveBytes(Slot.Struct, V.Kind == K_Vector ? "Vector" : "Rotator");
    return TypesEqual(V, Slot);
}

// Tells whether dropping the value without destroying it would lose something it owns. Statement
// uses it for values that no one takes.
UBOOL NeedsDestroy(const FType& T)
{
    switch (T.Kind)
    {
    case K_String:
    case K_Array:
        return 1;
    case K_Struct:
        // The chain holds the members that need construction and destruction, so a struct of plain
        // numbers has none and can be dropped as it is.
        return T.Struct->ConstructChain != nullptr;
    case K_Other:
    case K_Object:
        // For these kinds the property's flag decides; a value without a property, such as an
        // object constant, needs no destruction.
        return T.Property && (T.Property->PropertyFlags & PF_NeedsConstruct);
    default:
        return 0;
    }
}

// Structs, arrays, delegates and undivided fixed arrays are left out, both as the switch value and
// as a case value.
UBOOL IsSwitchable(const FType& T)
{
    return T.Dim == 1 && (IsPlain(T) || T.Kind == K_Name || T.Kind == K_Object || T.Kind == K_String);
}

// The tokens of constants, which leave no variable behind.
UBOOL IsConstant(BYTE Token)
{
    // The test rests on the numbering of the tokens: the constants lie between EX_IntConst and
    // EX_NoObject, with EX_NativeParm among them as the exception. A token added inside that range
    // would count as a constant here.
    return (Token >= EX_IntConst && Token <= EX_NoObject && Token != EX_NativeParm) || Token == EX_IntConstByte ||
           Token == EX_UnicodeStringConst || Token == EX_DelegateProperty;
}

// A null Base sets no condition and passes even with a null C; a null C fails against a real Base.
UBOOL ClassIsChildOf(UClass* C, UClass* Base)
{
    return !Base || (C && C->IsChildOf(Base));
}

// The parameters of a function (its leading children), the return value
// apart.
struct FParms
{
    // Holds the parameters in the order of their arguments, without the return value, so that
    // argument i belongs to List[i].
    UProperty* List[256];
    INT Num = 0;
    UProperty* Return = nullptr;
    // Counts the parameters flagged as out; Call holds the number against MAX_OUT_PARMS.
    INT Outs = 0;

    explicit FParms(UFunction* F)
    {
        UField* Field = F->Children;
        for (INT i = 0; i < F->ParameterCount && Field; i++, Field = Field->Next)
        {
            // The cast is unchecked: the first ParameterCount children of a function are taken to
            // be its parameters.
            UProperty* P = (UProperty*)Field;
            if (P->PropertyFlags & PF_ReturnParm)
                Return = P;
            else
                List[Num++] = P;
            if (P->PropertyFlags & PF_OutParm)
                Outs++;
        }
    }
};

// The conversions of PrimitiveCast: the kind each reads and writes.
struct FConversion
{
    BYTE From, To;
};
// A number without a row, such as 70, answers K_None for both sides. Expr takes that as an unknown
// conversion and does not compare the operand's kind.
FConversion Conversion(INT Number)
{
    switch (Number)
    {
    case 57: return {K_Rotator, K_Vector};
    case 58: return {K_Byte, K_Int};
    case 59: return {K_Byte, K_Bool};
    case 60: return {K_Byte, K_Float};
    case 61: return {K_Int, K_Byte};
    case 62: return {K_Int, K_Bool};
    case 63: return {K_Int, K_Float};
    case 64: return {K_Bool, K_Byte};
    case 65: return {K_Bool, K_Int};
    case 66: return {K_Bool, K_Float};
    case 67: return {K_Float, K_Byte};
    case 68: return {K_Float, K_Int};
    case 69: return {K_Float, K_Bool};
    case 71: return {K_Object, K_Bool};
    case 72: return {K_Name, K_Bool};
    case 73: return {K_String, K_Byte};
    case 74: return {K_String, K_Int};
    case 75: return {K_String, K_Bool};
    case 76: return {K_String, K_Float};
    case 77: return {K_String, K_Vector};
    case 78: return {K_String, K_Rotator};
    case 79: return {K_Vector, K_Bool};
    case 80: return {K_Vector, K_Rotator};
    case 81: return {K_Rotator, K_Bool};
    case 82: return {K_Byte, K_String};
    case 83: return {K_Int, K_String};
    case 84: return {K_Bool, K_String};
    case 85: return {K_Float, K_String};
    case 86: return {K_Object, K_String};
    case 87: return {K_Name, K_String};
    case 88: return {K_Vector, K_String};
    case 89: return {K_Rotator, K_String};
    default: return {K_None, K_None};
    }
}

// Whether a value fits the local a conversion reads its operand into.
UBOOL ConversionReads(BYTE From, const FType& V)
{
    switch (From)
    {
    case K_Byte:
    case K_Int:
    case K_Bool:
    case K_Float:
        return V.Kind == K_None || (IsPlain(V) && HostSize(V) <= 4);
    case K_Vector:
        // Read into an FVector.
        return V.Kind == K_None || V.Kind == K_Vector ||
               (V.Kind == K_Struct && V.Dim == 1 && TakesTwelveBytes(V.Struct, "Vector") &&
                V.Struct->PropertiesSize <= (INT)sizeof(FVector));
    case K_Rotator:
        return V.Kind == K_None || V.Kind == K_Rotator ||
               (V.Kind == K_Struct && V.Dim == 1 && TakesTwelveBytes(V.Struct, "Rotator") &&
                V.Struct->PropertiesSize <= (INT)sizeof(FRotator));
    default:
        // For strings, names and objects a single value of the very kind is needed; an undivided
        // array of them would write past the local.
        return V.Kind == K_None || (V.Kind == From && V.Dim == 1);
    }
}

// One walk over the code of one node. Statement and Expr call each other's helpers and move a
// shared offset forward, while jumps, cases and dropped values are collected in the members and
// settled by CheckAll once the statement starts are known.
class FScriptCheck
{
public:
    // Checking: every rule is enforced and statements are recorded;
    // otherwise only the kind of an already checked expression is wanted.
    FScriptCheck(UStruct* InNode, UBOOL InChecking)
        : Node(InNode), Base(InNode->Script.GetTypedData()), Num(InNode->Script.Num()), Checking(InChecking)
    {
        Function = Cast<UFunction>(Node);
        // Climbs from the node itself, so a state counts as its own State and a class as its own
        // Owner. The climb ends at the first class met.
        for (UObject* Outer = Node; Outer; Outer = Outer->GetOuter())
        {
            // Keeps the innermost state. A UClass is itself a UState and passes the first cast, so
            // it is singled out; otherwise class code would look like state code and Resolve would
            // search the class as a state.
            if (!State)
                if (UState* S = Cast<UState>(Outer))
                    if (!Cast<UClass>(S))
                        State = S;
            if (UClass* C = Cast<UClass>(Outer))
            {
                Owner = C;
                break;
            }
        }
    }

    UStruct* Node;
    const BYTE* Base;
    INT Num;
    UBOOL Checking;
    UFunction* Function = nullptr;
    UState* State = nullptr; // the state the code lives in, if any
    UClass* Owner = nullptr; // the class the running object is an instance of

    // Does not return: appErrorf ends the load with the node's full name and the code offset. Code
    // behind a failed rule therefore does not run while checking.
    [[noreturn]] void Fail(INT At, const char* Fmt, ...) XN_PRINTF(3, 4)
    {
        char Why[512];
        va_list Args;
        va_start(Args, Fmt);
        appVsnprintf(Why, sizeof(Why), Fmt, Args);
        va_end(Args);
        char Name[2 * STATIC_STRING_SIZE];
        appErrorf("Bad script in %s at %04X: %s", GetFullNameSafe(Node, Name), At, Why);
    }
    // Does nothing when not checking. The code after a Require must therefore still cope with a
    // null property, class or function, which explains the null tests that seem needless behind
    // it.
    void Require(UBOOL Condition, INT At, const char* Why)
    {
        if (Checking && !Condition)
            Fail(At, "%s", Why);
    }

    // Object operands are stored in the code as 32-bit addresses and turned back into pointers
    // here; At is the offset of the operand, not of its token.
    UObject* Object(INT At) const { return Addr32ToPtr<UObject>(Read32(Base + At)); }

    // A property that a linked struct places: one on its property chain.
    UBOOL OnChain(UStruct* S, UProperty* P)
    {
        // Without checking, the code has been through the rules already, so the chain is not
        // searched again.
        if (!Checking)
            return 1;
        if (!S || !P)
            return 0;
        if (Linked.count(P))
            return 1;
        for (UProperty* It = S->PropertyChain; It; It = It->PropertyChainNext)
            if (It == P)
            {
                Linked.insert(P);
                return 1;
            }
        return 0;
    }

    // The class that owns an instance variable; null when P is none.
    UClass* InstanceOwner(UProperty* P)
    {
        // The property's outer must be a class: a struct's member or a function's local has
        // another kind of outer and gives null.
        UClass* C = P ? Cast<UClass>(P->GetOuter()) : nullptr;
        return C && OnChain(C, P) ? C : nullptr;
    }

    // The property named by the operand of the token at Start.
    UProperty* PropertyOperand(INT Start)
    {
        // The operand follows the one-byte token, hence Start + 1. The caller moves the offset
        // over it.
        UProperty* P = Cast<UProperty>(Object(Start + 1));
        Require(P != nullptr, Start, "the operand is no property");
        return P;
    }

    // The number rule for indexes, conditions, counts and flags: nothing or one plain value of at
    // most four bytes passes. E is handed back unchanged.
    FExpr Plain(INT At, const FExpr& E)
    {
        Require(E.Type.Kind == K_None || (IsPlain(E.Type) && HostSize(E.Type) <= 4), At, "a number is needed here");
        return E;
    }

    // Moves At behind the expression. Context is the class whose variables and functions the
    // expression names; it differs from Owner inside a context expression.
    FExpr Expr(INT& At, UClass* Context);
    FExpr Call(INT& At, UFunction* Declaration, INT Number);
    UFunction* Resolve(FName Name, UClass* Context, UBOOL Global);
    void Statement(INT& At);
    void DebugInfo(INT& At);
    void CheckAll();
    void CheckNativeScript();
    void CheckOverrides();

    // Offsets that must be statements, and what each must hold.
    struct FTarget
    {
        INT From, To;
        BYTE Token; // the token the target must hold; 0xFF for any
    };
    std::vector<FTarget> Targets;
    // One byte per offset of the code, set to 1 where a statement starts; offsets inside a
    // statement stay 0.
    std::vector<BYTE> IsStatement;
    // A switch as met in the walk: where it stands, where its first case stands, and the type its
    // case values must fit.
    struct FSwitch
    {
        INT At, FirstCase;
        FType Type;
    };
    std::vector<FSwitch> Switches;
    // Pairs the offset of a case token with the type of its value. A case without a value has no
    // entry.
    std::vector<std::pair<INT, FType>> CaseTypes;
    std::unordered_set<UProperty*> Linked;
    // The statements whose value must be destroyed after them, as offset and property; CheckScript
    // hands the list to the node.
    TArray<FScriptDiscard> Discards;

    void Target(INT From, INT To, BYTE Token = 0xFF)
    {
        if (Checking)
            Targets.push_back({From, To, Token});
    }
};

// Finds the function a call by name would reach, judged from the class alone where the object's
// state is not known. CheckOverrides demands one signature of the versions, so a version found
// here can stand for the one that runs.
UFunction* FScriptCheck::Resolve(FName Name, UClass* Context, UBOOL Global)
{
    if (!Context)
        return nullptr;
    // State functions are considered for calls on the running object's own class. They are
    // searched from the innermost state through the states it extends, before the class; a global
    // call skips them.
    if (!Global && Context == Owner)
        for (UState* S = State; S; S = Cast<UState>(S->SuperField))
            if (UFunction* F = Cast<UFunction>(S->FindHashedField(Name)))
                return F;
    return Cast<UFunction>(Context->FindHashedField(Name));
}

// The record is the token, twelve bytes that begin with the version, and a text ended by a zero
// byte. With an empty text that makes 1 + 12 + 1 = 14 bytes.
void FScriptCheck::DebugInfo(INT& At)
{
    const INT Start = At++;
    Require(At + 12 <= Num, Start, "debug information runs past the end");
    Require((INT)Read32(Base + At) == DEBUG_INFO_VERSION, Start, "debug information of an unknown version");
    At += 12;
    while (At < Num && Base[At])
        At++;
    Require(At < Num, Start, "debug information runs past the end");
    At++;
}

// The arguments of a call up to its end-of-parameters token, checked
// against the parameters of Declaration; answers the kind of its value.
// Without a declaration (only when not checking) the arguments are walked.
FExpr FScriptCheck::Call(INT& At, UFunction* Declaration, INT Number)
{
    const INT Start = At;
    if (!Declaration)
    {
        while (At < Num && Base[At] != EX_EndFunctionParms)
        {
            // The skip token and its two-byte offset stand in front of the argument they cover,
            // three bytes in total, and are stepped over to reach it.
            if (Base[At] == EX_Skip)
                At += 3;
            Expr(At, Owner);
        }
        At++;
        if (At < Num && Base[At] == EX_DebugInfo)
            DebugInfo(At);
        return {};
    }
    FParms Parms(Declaration);
    FType FirstArgument;
    Require(Parms.Outs <= MAX_OUT_PARMS, Start, "the function has too many out parameters");
    // A function called without a native number passes 0 and has no skipped argument, whatever the
    // table holds.
    const INT Skipped = Number ? GNativeSkippedParm[Number] : 0;
    INT i = 0;
    for (;;)
    {
        Require(At < Num, Start, "a call runs past the end");
        if (Base[At] == EX_EndFunctionParms)
            break;
        // There may be fewer arguments than parameters, since the end token is accepted at any
        // count, but not more: List[i] would lie past the declared ones.
        Require(i < Parms.Num, At, "too many arguments");
        const FType Slot = TypeOf(Parms.List[i]);
        // The stored index is one too high by design, so an entry of 2 makes the argument with i
        // == 1 the skipped one.
        if (Skipped && i == Skipped - 1)
        {
            // The native jumps over the rest: the skipped argument and the
            // end of the parameters.
            Require(Base[At] == EX_Skip && At + 3 <= Num, At, "the argument needs its skip offset");
            const INT Skip = Read16(Base + At + 1);
            At += 3;
            const INT ArgStart = At;
            const FExpr Arg = Expr(At, Owner);
            Require(Assignable(Arg.Type, Slot), ArgStart, "the argument is of the wrong kind");
            // The offset counts from the start of the argument to behind the end token. An
            // argument of 5 bytes, such as a local variable with its token and operand, leaves At
            // on the end token, and the offset must be 5 + 1 = 6. Another value would make the
            // native resume in the middle of some expression.
            Require(At < Num && Base[At] == EX_EndFunctionParms && Skip == At + 1 - ArgStart, ArgStart,
                    "the skip offset does not match its argument");
            At++;
            // Leaves before the look for debug information that the ordinary end of a call makes.
            return {TypeOf(Parms.Return)};
        }
        if (Base[At] == EX_Nothing)
        {
            // An omitted argument takes up its parameter's place, so the next argument is still
            // compared with its own parameter.
            At++;
            i++;
            continue;
        }
        const INT ArgStart = At;
        // Arguments are computed by the running object, so they are read against Owner even when
        // the call itself is made on another object.
        const FExpr Arg = Expr(At, Owner);
        if (i == 0)
            FirstArgument = Arg.Type;
        // An out argument's value comes back through the parameter's type,
        // to the variable the argument left in GPropAddr: a variable of
        // exactly that kind, or a constant (which leaves none); any other
        // expression may leave the last variable it read there.
        if (Parms.List[i]->PropertyFlags & PF_OutParm)
        {
            if (Arg.Designator)
                Require(TypesEqual(Arg.Type, Slot) && !Arg.LengthTarget, ArgStart,
                        "the out argument is of the wrong kind");
            else
                Require(IsConstant(Base[ArgStart]) && Assignable(Arg.Type, Slot), ArgStart,
                        "an out argument is no variable");
        }
        else
            Require(Assignable(Arg.Type, Slot), ArgStart, "the argument is of the wrong kind");
        i++;
    }
    // Reached when the end token came up before the skipped argument did; such an operator would
    // have run without the offset it needs.
    Require(!Skipped, Start, "the operator needs its skip offset");
    At++;
    // The call looks at the byte behind its end for debug information.
    Require(At < Num, At - 1, "a call ends the code");
    if (At < Num && Base[At] == EX_DebugInfo)
        DebugInfo(At);
    FExpr Result;
    Result.Type = TypeOf(Parms.Return);
    // As the compiler types it: Spawn yields an object of the class it is
    // given.
    if (Result.Type.Kind == K_Object && Declaration->GetFName() == FName(NAME_Spawn) && FirstArgument.MetaClass)
        Result.Type.Class = FirstArgument.MetaClass;
    return Result;
}

FExpr FScriptCheck::Expr(INT& At, UClass* Context)
{
    const INT Start = At;
    Require(At < Num, Start, "an expression runs past the end");
    // Any byte from EX_ExtendedNative up is a call by native number; lower bytes are tokens of the
    // language and go to the switch below.
    const INT Token = Base[At++];
    if (Token >= EX_ExtendedNative)
    {
        INT Number = Token;
        if (Token < EX_FirstNative)
        {
            // Numbers above 255 take two bytes, the first giving the multiple of 256. The token
            // EX_ExtendedNative + 1 followed by 44 means 1 * 256 + 44 = 300. A result below
            // EX_FirstNative is refused, since that range belongs to the tokens.
            Number = (Token - EX_ExtendedNative) * 256 + Base[At++];
            Require(Number >= EX_FirstNative, Start, "an extended native number names a token");
        }
        UFunction* Declaration = GNativeDeclarations[Number];
        Require(Declaration != nullptr, Start, "the native is declared by no native class");
        // The native runs on the object of Context, so that class must derive from the one that
        // declares the native.
        Require(!Declaration || ClassIsChildOf(Context, Declaration->GetOwnerClass()), Start,
                "the native belongs to another class");
        return Call(At, Declaration, Number);
    }
    FExpr E;
    switch (Token)
    {
    case EX_LocalVariable:
    case EX_NativeParm:
    {
        UProperty* P = PropertyOperand(Start);
        Require(Function && OnChain(Function, P), Start, "not a local variable of this function");
        At += 4;
        E.Type = TypeOf(P);
        // A native parameter is read like a local but does not count as a variable, so it cannot
        // be assigned to or passed to an out parameter.
        E.Designator = Token == EX_LocalVariable;
        return E;
    }
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    {
        UProperty* P = PropertyOperand(Start);
        UClass* PropertyOwner = InstanceOwner(P);
        Require(PropertyOwner != nullptr, Start, "not a variable of a class");
        // The variable's place is counted from the start of the object, so the object must be of
        // the owning class or one derived from it.
        Require(ClassIsChildOf(Context, PropertyOwner), Start, "a variable of another class");
        At += 4;
        E.Type = TypeOf(P);
        E.Designator = 1;
        // As the compiler types it: an object's Class is a class of its own
        // static class.
        if (P && P->GetFName() == FName(NAME_Class) && E.Type.MetaClass && Context)
            E.Type.MetaClass = Context;
        return E;
    }
    case EX_BoolVariable:
    {
        // Behind the token stands a variable token with a four-byte operand, five bytes together,
        // and the operand must be a bool property.
        Require(At + 5 <= Num && Base[At] <= EX_DefaultVariable && Cast<UBoolProperty>(Object(At + 1)), Start,
                "a bool variable needs a bool property");
        // The inner type is dropped, but its walk still applies the local or instance rules to the
        // variable and moves At behind it.
        Expr(At, Context);
        E.Type.Kind = K_Bool;
        E.Designator = 1;
        return E;
    }
    case EX_Nothing:
        return E;
    case EX_Assert:
        // Steps over the two-byte operand in front of the condition.
        At += 2;
        Plain(At, Expr(At, Owner));
        return E;
    case EX_EatString:
    {
        const FExpr V = Expr(At, Context);
        // The string is consumed: the answer keeps K_None, so the statement has nothing left to
        // destroy.
        Require(V.Type.Kind == K_String && V.Type.Dim == 1, Start, "not a string");
        return E;
    }
    case EX_Let:
    {
        // The target comes first in the code, then the value. An expression that is no variable,
        // such as a constant or a call's result, is turned down because there is no place to write
        // to.
        const FExpr Target = Expr(At, Owner);
        Require(Target.Designator, Start, "the target is no variable");
        const INT ValueAt = At;
        const FExpr Value = Expr(At, Owner);
        if (Target.LengthTarget)
            Plain(ValueAt, Value);
        else
            Require(Assignable(Value.Type, Target.Type), ValueAt, "the value is of the wrong kind");
        return E;
    }
    case EX_LetBool:
    {
        const FExpr Target = Expr(At, Owner);
        Require(Target.Designator && Target.Type.Kind == K_Bool && !Target.LengthTarget, Start,
                "the target is no bool variable");
        // The value need not be a bool; another plain number passes as well.
        Plain(At, Expr(At, Owner));
        return E;
    }
    case EX_LetDelegate:
    {
        const FExpr Target = Expr(At, Owner);
        Require(Target.Designator && Target.Type.Kind == K_Delegate && Target.Type.Dim == 1, Start,
                "the target is no delegate variable");
        const FExpr Value = Expr(At, Owner);
        Require(Value.Type.Kind == K_Delegate && Value.Type.Dim == 1, Start, "the value is no delegate");
        return E;
    }
    case EX_DynArrayElement:
    case EX_DynArrayLength:
    case EX_DynArrayInsert:
    case EX_DynArrayRemove:
    {
        // The index of an element stands before the array, while the two numbers of an insert or
        // remove stand behind it. Numbers are read against Owner and the array against Context, as
        // the running object computes the index even for another object's array.
        if (Token == EX_DynArrayElement)
            Plain(At, Expr(At, Owner));
        const FExpr Array = Expr(At, Context);
        Require(Array.Designator && Array.Type.Kind == K_Array && Array.Type.Dim == 1, Start,
                "not a dynamic array variable");
        if (Token == EX_DynArrayInsert || Token == EX_DynArrayRemove)
        {
            Plain(At, Expr(At, Owner));
            Plain(At, Expr(At, Owner));
            return E;
        }
        if (Token == EX_DynArrayLength)
        {
            // The length reads as an int and may be assigned, but LengthTarget keeps it out of out
            // arguments, bool assignments and statements on their own.
            E.Type.Kind = K_Int;
            E.Designator = 1;
            E.LengthTarget = 1;
            return E;
        }
        // The element has the type of the array's inner property. The property can be missing when
        // not checking, and the type is then K_None.
        E.Type = Array.Type.Property ? TypeOf(Array.Type.Property->GetArrayInner()) : FType();
        E.Designator = 1;
        return E;
    }
    case EX_ArrayElement:
    {
        Plain(At, Expr(At, Owner));
        const FExpr Variable = Expr(At, Context);
        Require(Variable.Designator && !Variable.LengthTarget, Start, "not a variable");
        E = Variable;
        // Picks one element: a variable of Dim 8 becomes a single value, so it can stand where one
        // value is needed. The element keeps the variable's kind and its Designator.
        E.Type.Dim = 1;
        return E;
    }
    case EX_New:
    {
        // Four operands follow in fixed order: outer, name, flags, class. Each may be left out
        // with EX_Nothing, which has the kind K_None.
        const INT OuterAt = At;
        const FExpr Outer = Expr(At, Owner);
        Require(Outer.Type.Kind == K_None || (Outer.Type.Kind == K_Object && Outer.Type.Dim == 1), OuterAt,
                "the outer is no object");
        const FExpr Name = Expr(At, Owner);
        Require(Name.Type.Kind == K_None || (Name.Type.Kind == K_String && Name.Type.Dim == 1), OuterAt,
                "the name is no string");
        Plain(At, Expr(At, Owner));
        const INT ClassAt = At;
        const FExpr Class = Expr(At, Owner);
        Require(Class.Type.Kind == K_None || (Class.Type.Kind == K_Object && Class.Type.Dim == 1), ClassAt,
                "the class is no object");
        E.Type.Kind = K_Object;
        // The new object has the class that the class operand is limited to; without that limit no
        // more than UObject is known.
        E.Type.Class = Class.Type.MetaClass ? Class.Type.MetaClass : UObject::StaticClass();
        return E;
    }
    case EX_Context:
    case EX_ClassContext:
    {
        // A context may be chained, so its object is looked up in the current Context; the class
        // of a class context is computed by the running object.
        const FExpr Object = Expr(At, Token == EX_Context ? Context : Owner);
        Require(Object.Type.Kind == K_Object && Object.Type.Dim == 1, Start, "the context is no object");
        // The object expression decides which members the inner expression may name: the object's
        // declared class, or for a class context the class held by the value.
        UClass* Inner = Token == EX_Context ? Object.Type.Class : Object.Type.MetaClass;
        if (!Inner)
            Inner = UObject::StaticClass();
        Require(At + 3 <= Num, Start, "a context runs past the end");
        const INT Skip = Read16(Base + At);
        const INT Size = Base[At + 2];
        At += 3;
        const INT InnerStart = At;
        E = Expr(At, Inner);
        // The offset must cover the inner expression exactly. For an instance variable, one token
        // byte and four operand bytes, it must be 5; another value would resume inside or behind
        // the wrong expression.
        Require(At - InnerStart == Skip, Start, "the skip offset does not match the expression");
        // The size byte may be smaller than the value but not larger, as whoever acts on it would
        // otherwise touch memory beyond the value.
        Require(Size <= HostSize(E.Type), Start, "the value size is larger than the value");
        return E;
    }
    case EX_MetaCast:
    case EX_DynamicCast:
    {
        UClass* To = Cast<UClass>(Object(At));
        Require(To != nullptr, Start, "the cast names no class");
        At += 4;
        const INT ValueAt = At;
        const FExpr Value = Expr(At, Owner);
        Require(Value.Type.Kind == K_Object && Value.Type.Dim == 1, ValueAt, "the value is no object");
        E.Type.Kind = K_Object;
        if (Token == EX_MetaCast)
        {
            // The result is a class, so its own type is UClass and the class named by the cast
            // goes into MetaClass.
            E.Type.Class = UClass::StaticClass();
            E.Type.MetaClass = To;
        }
        else
            E.Type.Class = To;
        return E;
    }
    case EX_Self:
        E.Type.Kind = K_Object;
        // Inside a context expression this is the object of that context, not the one running the
        // code.
        E.Type.Class = Context ? Context : UObject::StaticClass();
        return E;
    case EX_VirtualFunction:
    case EX_GlobalFunction:
    {
        const FName Name((EName)(INT)Read32(Base + At));
        At += 4;
        UFunction* F = Resolve(Name, Context, Token == EX_GlobalFunction);
        Require(F != nullptr, Start, "the function is not found");
        // For a numbered native the arguments are checked against the registered declaration,
        // which is what runs, and not against the function found by name.
        UFunction* Declaration = F ? EffectiveFunction(F) : nullptr;
        Require(!F || Declaration != nullptr, Start, "the native is declared by no native class");
        return Call(At, Declaration, F ? F->NativeIndex : 0);
    }
    case EX_FinalFunction:
    {
        UFunction* F = Cast<UFunction>(Object(At));
        Require(F != nullptr, Start, "the call names no function");
        At += 4;
        UFunction* Declaration = F ? EffectiveFunction(F) : nullptr;
        Require(!F || Declaration != nullptr, Start, "the native is declared by no native class");
        Require(!Declaration || ClassIsChildOf(Context, Declaration->GetOwnerClass()), Start,
                "a function of another class");
        return Call(At, Declaration, F ? F->NativeIndex : 0);
    }
    case EX_DelegateFunction:
    {
        // The token has two four-byte operands, the first being the delegate property. Its
        // Function supplies the parameters the arguments are held against.
        UDelegateProperty* P = Cast<UDelegateProperty>(Object(At));
        Require(P && P->Function, Start, "the call names no delegate");
        UClass* PropertyOwner = InstanceOwner(P);
        Require(PropertyOwner != nullptr && ClassIsChildOf(Context, PropertyOwner), Start,
                "a delegate of another class");
        At += 8;
        return Call(At, P ? P->Function : nullptr, 0);
    }
    case EX_DelegateProperty:
        At += 4;
        E.Type.Kind = K_Delegate;
        return E;
    case EX_IntConst:
        // Constant operands are stepped over without being read. An operand cut off by the end of
        // the code leaves At beyond Num, which the next bounds test or the final At == Num
        // comparison catches.
        At += 4;
        E.Type.Kind = K_Int;
        return E;
    case EX_FloatConst:
        At += 4;
        E.Type.Kind = K_Float;
        return E;
    case EX_StringConst:
        while (At < Num && Base[At])
            At++;
        // Steps over the closing zero. If the code ended without one, At is now Num + 1 and cannot
        // pass as a proper end.
        At++;
        E.Type.Kind = K_String;
        return E;
    case EX_UnicodeStringConst:
        // Characters are two bytes wide, and both must be zero to end the text: a Latin letter has
        // one zero byte of its own.
        while (At + 1 < Num && (Base[At] || Base[At + 1]))
            At += 2;
        At += 2;
        E.Type.Kind = K_String;
        return E;
    case EX_ObjectConst:
    {
        UObject* Value = Object(At);
        At += 4;
        E.Type.Kind = K_Object;
        // A constant that is itself a class also fills MetaClass below, so Spawn, New and class
        // contexts know exactly which class is meant.
        E.Type.Class = Value ? Value->GetClass() : UObject::StaticClass();
        if (UClass* AsClass = Cast<UClass>(Value))
            E.Type.MetaClass = AsClass;
        return E;
    }
    case EX_NameConst:
        At += 4;
        E.Type.Kind = K_Name;
        return E;
    case EX_RotationConst:
        At += 12;
        E.Type.Kind = K_Rotator;
        return E;
    case EX_VectorConst:
        At += 12;
        E.Type.Kind = K_Vector;
        return E;
    case EX_ByteConst:
        At += 1;
        E.Type.Kind = K_Byte;
        return E;
    case EX_IntConstByte:
        At += 1;
        // One byte in the code but a four-byte int when evaluated, so it does not fit a byte slot.
        E.Type.Kind = K_Int;
        return E;
    case EX_IntZero:
    case EX_IntOne:
        E.Type.Kind = K_Int;
        return E;
    case EX_True:
    case EX_False:
        E.Type.Kind = K_Bool;
        return E;
    case EX_NoObject:
        E.Type.Kind = K_Object;
        E.Type.Class = UObject::StaticClass();
        return E;
    case EX_StructCmpEq:
    case EX_StructCmpNe:
    {
        UStruct* S = Cast<UStruct>(Object(At));
        // States and functions are structs by inheritance and are ruled out, as their properties
        // are not the members of a value.
        Require(S && !Cast<UState>(S) && !Cast<UFunction>(S), Start, "the comparison names no struct");
        At += 4;
        FType Slot;
        Slot.Kind = K_Struct;
        Slot.Struct = S;
        for (INT i = 0; i < 2; i++)
        {
            const INT ValueAt = At;
            const FExpr V = Expr(At, Context);
            // Unlike an assignment, a comparison cannot do without a value, so K_None is refused
            // before Assignable would let it pass.
            Require(V.Type.Kind != K_None && S && Assignable(V.Type, Slot), ValueAt, "not a value of the struct");
        }
        E.Type.Kind = K_Bool;
        return E;
    }
    case EX_StructMember:
    {
        UProperty* Member = PropertyOperand(Start);
        UStruct* S = Member ? Cast<UStruct>(Member->GetOuter()) : nullptr;
        Require(S && !Cast<UState>(S) && !Cast<UFunction>(S) && OnChain(S, Member), Start,
                "not a member of a struct");
        At += 4;
        FType Slot;
        Slot.Kind = K_Struct;
        Slot.Struct = S;
        const INT ValueAt = At;
        const FExpr V = Expr(At, Context);
        Require(V.Type.Kind != K_None && S && Assignable(V.Type, Slot), ValueAt, "not a value of the struct");
        E.Type = TypeOf(Member);
        // A member is a variable exactly when the struct it is taken from is one: a member of a
        // variable can be assigned to, a member of a function's result cannot.
        E.Designator = V.Designator;
        return E;
    }
    case EX_PrimitiveCast:
    {
        // The conversion number is one byte behind the token, and the operand follows it.
        const FConversion C = Conversion(Base[At++]);
        const INT ValueAt = At;
        const FExpr V = Expr(At, Owner);
        // An unknown conversion stops the program before it reads anything.
        if (C.From != K_None)
            Require(ConversionReads(C.From, V.Type), ValueAt, "the conversion reads another kind");
        E.Type.Kind = C.To;
        return E;
    }
    default:
        // Tokens that stand for statements, such as jumps and cases, end up here, as do unknown
        // ones. When not checking, the walk goes on behind the single token byte.
        Require(0, Start, "the token cannot stand inside an expression");
        return E;
    }
}

// Walks one statement and moves At behind it by at least one byte, which is what lets the loop in
// CheckAll come to an end. Tokens without a case here are expressions used as statements.
void FScriptCheck::Statement(INT& At)
{
    const INT Start = At;
    const INT Token = Base[At];
    switch (Token)
    {
    case EX_Return:
    {
        Require(Function != nullptr, Start, "a return outside a function");
        At++;
        // An expression follows the token even when nothing is returned; EX_Nothing then stands in
        // its place.
        const FExpr V = Expr(At, Owner);
        FParms Parms(Function);
        if (Parms.Return)
            Require(Assignable(V.Type, TypeOf(Parms.Return)), Start, "the value returned is of the wrong kind");
        else
            Require(V.Type.Kind == K_None, Start, "a value returned by a function that returns none");
        if (At < Num && Base[At] == EX_DebugInfo)
            DebugInfo(At);
        return;
    }
    case EX_Jump:
        Require(At + 3 <= Num, Start, "a jump runs past the end");
        // The target is an absolute offset in the code and is noted for later, since it may lie
        // ahead.
        Target(Start, Read16(Base + At + 1));
        At += 3;
        return;
    case EX_JumpIfNot:
        Require(At + 3 <= Num, Start, "a jump runs past the end");
        Target(Start, Read16(Base + At + 1));
        At += 3;
        Plain(At, Expr(At, Owner));
        return;
    case EX_Stop:
    case EX_IteratorPop:
    case EX_IteratorNext:
        At++;
        return;
    case EX_GotoLabel:
    {
        At++;
        const FExpr Label = Expr(At, Owner);
        Require(Label.Type.Kind == K_Name && Label.Type.Dim == 1, Start, "the label is no name");
        return;
    }
    case EX_Switch:
    {
        // Steps over the token and the size byte to the value.
        At += 2;
        Require(At <= Num, Start, "a switch runs past the end");
        const INT Size = Base[Start + 1];
        const FExpr V = Expr(At, Owner);
        // A size of 0 stands for a string: a string with another size, or another kind with size
        // 0, would be compared in the wrong way.
        Require(IsSwitchable(V.Type) && (Size == 0) == (V.Type.Kind == K_String), Start,
                "a switch over a value it cannot compare");
        // The first case must follow the value directly, because its offset is where the chain of
        // cases starts.
        Require(At < Num && Base[At] == EX_Case, Start, "a switch without cases");
        Switches.push_back({Start, At, V.Type});
        return;
    }
    case EX_Case:
    {
        Require(At + 3 <= Num, Start, "a case runs past the end");
        const _WORD Next = Read16(Base + At + 1);
        At += 3;
        // 0xFFFF marks the last case of a chain, which has no value behind it; others hold the
        // offset of the next case and then their value.
        if (Next != 0xFFFF)
        {
            const FExpr V = Expr(At, Owner);
            Require(IsSwitchable(V.Type), Start, "a case value the switch cannot compare");
            CaseTypes.push_back({Start, V.Type});
        }
        return;
    }
    case EX_LabelTable:
        At++;
        // Entries are four bytes of name and four of offset, closed by one named None whose offset
        // is ignored. A table with two labels takes 1 + 3 * 8 = 25 bytes.
        for (;;)
        {
            Require(At + 8 <= Num, Start, "a label table runs past the end");
            const INT Name = (INT)Read32(Base + At);
            const INT Offset = (INT)Read32(Base + At + 4);
            At += 8;
            if (Name == NAME_None)
                return;
            Require(Offset >= 0 && Offset < Num, Start, "a label outside the code");
            Target(Start, Offset);
        }
    case EX_Iterator:
    {
        At++;
        const INT CallAt = At;
        const INT CallToken = At < Num ? Base[At] : 0;
        INT Number = CallToken;
        // Decodes the number as Expr does, without moving At, so that the native can be looked up
        // before the call is walked.
        if (CallToken >= EX_ExtendedNative && CallToken < EX_FirstNative && At + 1 < Num)
            Number = (CallToken - EX_ExtendedNative) * 256 + Base[At + 1];
        // The token behind an iterator must itself be a call by native number, and the number one
        // registered through GRegisterIteratorNative.
        Require(CallToken >= EX_ExtendedNative && GIteratorNative[Number], Start, "an iterator without its native");
        Expr(At, Owner);
        Require(At + 2 <= Num, CallAt, "an iterator runs past the end");
        // The two bytes behind the call name the end of the loop, which must hold an iterator pop
        // so that leaving the loop also removes the iterator.
        Target(Start, Read16(Base + At), EX_IteratorPop);
        At += 2;
        return;
    }
    case EX_DebugInfo:
        DebugInfo(At);
        return;
    default:
    {
        const FExpr V = Expr(At, Owner);
        // The value of a statement goes to a scratch buffer, so it must not be larger than that;
        // the room is the larger of the greatest return value and the fixed scratch size.
        const INT Room = GLargestReturnValue > SCRIPT_STATEMENT_SCRATCH ? GLargestReturnValue
                                                                        : (INT)SCRIPT_STATEMENT_SCRATCH;
        Require(HostSize(V.Type) <= Room && !V.LengthTarget, Start, "a statement whose value has no room");
        // The value a statement drops is destroyed after it.
        if (Checking && NeedsDestroy(V.Type))
        {
            // Destroying the value later needs a property that knows how, or the knowledge that it
            // is a string. A string is therefore recorded with a null property.
            Require(V.Type.Kind == K_String || V.Type.Property, Start, "a statement whose value is lost");
            Discards.AddItem({Start, V.Type.Property && V.Type.Kind != K_String ? V.Type.Property : nullptr});
        }
        return;
    }
    }
}

// A native function run as an event reads its parameters from its own code:
// one native-parameter token each, then the end it steps over and a byte it
// looks at.
void FScriptCheck::CheckNativeScript()
{
    FParms Parms(Function);
    INT At = 0;
    for (INT i = 0; i < Parms.Num; i++)
    {
        // The tokens must name the parameters in their declared order, five bytes each. With two
        // parameters they stand at 0 and 5, At ends at 10, and the code needs at least 12 bytes.
        Require(At + 5 <= Num && Base[At] == EX_NativeParm && Object(At + 1) == Parms.List[i], At,
                "the parameters of a native event are not in its code");
        At += 5;
    }
    Require(Num - At >= 2 && Base[At + 1] != EX_DebugInfo, At, "the code of a native event ends too soon");
}

void FScriptCheck::CheckAll()
{
    if (Function && (Function->FunctionFlags & FUNC_Native))
    {
        // Numbered natives never run their own code; by name, only natives
        // of native classes are bound.
        if (!Function->NativeIndex && Owner && IsNativeRecord(Owner))
            CheckNativeScript();
        return;
    }
    if (!Num)
        return;
    IsStatement.assign(Num, 0);
    INT At = 0;
    INT Last = 0;
    while (At < Num)
    {
        IsStatement[At] = 1;
        // Remembers the start of the statement, so that after the loop the last one can be judged
        // by its token.
        Last = At;
        Statement(At);
    }
    Require(At == Num, Last, "the code runs past its end");
    const INT End = Base[Last];
    // The last statement must leave the code or go elsewhere. A conditional jump is missing here
    // because it falls through when its condition holds, and a goto counts in state code alone.
    const UBOOL Stops = End == EX_Return || End == EX_Jump || End == EX_Stop || End == EX_LabelTable ||
                        End == EX_IteratorPop || End == EX_IteratorNext ||
                        (End == EX_GotoLabel && !Function);
    Require(Stops, Last, "the code runs past its end");
    // Now that the statement starts are known, the collected targets can be tested: the offset
    // must lie in the code, start a statement and, for an iterator, hold the pop token.
    for (const FTarget& T : Targets)
        Require(T.To < Num && IsStatement[T.To] && (T.Token == 0xFF || Base[T.To] == T.Token), T.From,
                "the jump lands inside an expression");
    for (const FSwitch& S : Switches)
    {
        // The cases are read in a chain that only moves forward.
        INT Case = S.FirstCase;
        for (;;)
        {
            // Tested for each link before its next offset is read, so the chain cannot lead out of
            // the code or into an expression.
            Require(Case < Num && IsStatement[Case] && Base[Case] == EX_Case, S.At, "a case chain is broken");
            const _WORD Next = Read16(Base + Case + 1);
            if (Next == 0xFFFF)
                break;
            // Entries are looked up by offset. The value must fit the switch's type: an int case
            // on a byte switch fails, as 4 bytes do not fit into 1.
            for (const auto& C : CaseTypes)
                if (C.first == Case)
                    Require(Assignable(C.second, S.Type), Case, "a case value of another kind than its switch");
            // With each link strictly ahead of the one before, the loop must end; a link to itself
            // or backwards would circle for ever.
            Require(Next > Case, Case, "a case chain runs backwards");
            Case = Next;
        }
    }
    if (UState* S = Cast<UState>(Node))
        if (S->LabelTableOffset != 0xFFFF)
            Require(S->LabelTableOffset >= 1 && S->LabelTableOffset <= Num && IsStatement[S->LabelTableOffset - 1] &&
                        Base[S->LabelTableOffset - 1] == EX_LabelTable,
                    S->LabelTableOffset, "the label table is not where the state says");
}

void FScriptCheck::CheckOverrides()
{
    // A call by name reaches whichever version the object's class and state
    // hold: every version takes and returns the same kinds.
    if (!Function || !Owner)
        return;
    // Null for a numbered native without a declaration; the comparison then fails as soon as
    // another version exists.
    UFunction* Own = EffectiveFunction(Function);
    for (UClass* C = Owner; C; C = C->GetSuperClass())
    {
        // Looks the name up in one class or state and holds what it finds against this function,
        // skipping the function itself.
        auto Compare = [&](UState* Holder) {
            UFunction* Other = Cast<UFunction>(Holder->FindHashedField(Function->GetFName()));
            if (Other && Other != Function)
            {
                UFunction* Theirs = EffectiveFunction(Other);
                Require(Own && Theirs && SameSignature(Own, Theirs), 0,
                        "the function's parameters differ from a version it overrides");
            }
        };
        // Both the class and the states among its children are visited, for the owner and each
        // class above it, since a state may bring a version of its own.
        Compare(C);
        for (UField* Field = C->Children; Field; Field = Field->Next)
            if (UState* S = Cast<UState>(Field))
                Compare(S);
    }
}
} // namespace

/*-----------------------------------------------------------------------------
	Declarations of natives.
-----------------------------------------------------------------------------*/

UFunction* GetNativeDeclaration(INT Number)
{
    // Number 0 stands for a function without a native number and has no declaration; numbers
    // outside the table give null as well.
    return Number > 0 && Number < EX_NativeCount ? GNativeDeclarations[Number] : nullptr;
}

// The first declaration of a number stays; later ones are ignored until it is forgotten. Functions
// without a number, or not flagged native, are passed over.
void RegisterNativeDeclaration(UFunction* Function)
{
    const INT Number = Function->NativeIndex;
    if (!Number || Number >= EX_NativeCount || !(Function->FunctionFlags & FUNC_Native) ||
        GNativeDeclarations[Number])
        return;
    UClass* Owner = Function->GetOwnerClass();
    // A script class may name a native number too, but its parameters do not decide what the
    // native reads, so it is not entered.
    if (Owner && IsNativeRecord(Owner))
        GNativeDeclarations[Number] = Function;
}

void ForgetNativeDeclaration(UFunction* Function)
{
    const INT Number = Function->NativeIndex;
    // Clears the entry if this very function holds it, so removing a function that was passed over
    // leaves the registered one in place. Another function of the same number does not move up by
    // itself.
    if (Number && Number < EX_NativeCount && GNativeDeclarations[Number] == Function)
        GNativeDeclarations[Number] = nullptr;
}

BYTE GRegisterNativeSkip(INT Number, INT SkippedParm)
{
    // The plus one is undone in Call: for parameter 1 the entry is 2, while an untouched entry of
    // 0 means no skip.
    GNativeSkippedParm[Number] = (BYTE)(SkippedParm + 1);
    return 0;
}

BYTE GRegisterIteratorNative(INT Number)
{
    GIteratorNative[Number] = 1;
    return 0;
}

UBOOL IsNativeRecord(const UClass* Class)
{
    // The presence of the static constructor pointer is what marks a class as native.
    return Class->ClassStaticConstructor != nullptr;
}

UFunction* EffectiveFunction(UFunction* Function)
{
    // A numbered function is represented by its registered declaration, which may be null; one
    // without a number stands for itself.
    return Function->NativeIndex ? GetNativeDeclaration(Function->NativeIndex) : Function;
}

// Compares the parameters pair by pair in order, the return value included. Names and flags other
// than out and return play no part.
UBOOL SameSignature(UFunction* A, UFunction* B)
{
    if (A == B)
        return 1;
    if (A->ParameterCount != B->ParameterCount)
        return 0;
    UField* FA = A->Children;
    UField* FB = B->Children;
    for (INT i = 0; i < A->ParameterCount; i++, FA = FA->Next, FB = FB->Next)
    {
        // Children may run out before ParameterCount is reached; the functions then count as
        // different, and the loop does not follow a null Next.
        if (!FA || !FB)
            return 0;
        UProperty* PA = (UProperty*)FA;
        UProperty* PB = (UProperty*)FB;
        // The exclusive or leaves the flags in which the two differ. An out parameter against an
        // ordinary one must not match, even if the types agree, because the caller handles the two
        // differently.
        if (((PA->PropertyFlags ^ PB->PropertyFlags) & (PF_OutParm | PF_ReturnParm)) ||
            !TypesEqual(TypeOf(PA), TypeOf(PB)))
            return 0;
    }
    return 1;
}

UBOOL DelegateFits(UFunction* Found, UFunction* Signature)
{
    // Both sides go through their declarations, so a numbered native is compared by what it really
    // reads; if either has none, the delegate does not fit.
    UFunction* A = EffectiveFunction(Found);
    UFunction* B = EffectiveFunction(Signature);
    return A && B && SameSignature(A, B);
}

/*-----------------------------------------------------------------------------
	The check.
-----------------------------------------------------------------------------*/

void CheckScript(UStruct* Node)
{
    // Other structs are passed over. Classes are states by inheritance, so their code is checked
    // too.
    if (!Cast<UFunction>(Node) && !Cast<UState>(Node))
        return;
    FScriptCheck Check(Node, 1);
    Check.CheckOverrides();
    Check.CheckAll();
    // Reached when the rules held, as a failure does not return; the node gets a fresh list at
    // each check.
    Node->DiscardedValues = Check.Discards;
}

INT ScriptExprEnd(UStruct* Node, INT Offset)
{
    // Walks without checking, so it is meant for code that CheckScript has passed. Expr moves the
    // local copy of Offset behind the expression, and that is the answer.
    FScriptCheck Check(Node, 0);
    Check.Expr(Offset, Check.Owner);
    return Offset;
}

UClass* ScriptExprClass(UStruct* Node, const BYTE* Expr, UClass* ContextClass, UBOOL Meta)
{
    FScriptCheck Check(Node, 0);
    // Expr must point into the node's own script, as the offset is the distance from its start.
    INT At = (INT)(Expr - Check.Base);
    const FExpr E = Check.Expr(At, ContextClass);
    // Meta asks for the class a class value is limited to rather than for the class of the value;
    // where neither is known, UObject is answered instead of null.
    UClass* Result = Meta ? E.Type.MetaClass : E.Type.Class;
    return Result ? Result : UObject::StaticClass();
}
