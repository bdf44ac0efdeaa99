// The conversions of the PrimitiveCast token: each reads its operand in the
// frame's object into a zeroed local of the source type.
#include "core/XnAnsi.h"
#include "core/XnArchiveFields.h"
#include "core/XnProp.h"
#include "core/XnCoords.h"
#include "script/XnNative.h"

namespace
{
// Values of 2^31 and more convert as unsigned; then the low 8 bits.
BYTE FloatToByteValue(FLOAT F) { return (BYTE)(appTruncDword(F) & 0xFF); }

// appAtof of the text and of the text after each of the next two commas.
void ParseThree(const char* Text, FLOAT* Out, INT* IntOut)
{
    // At turns null at the first missing comma and stays null, so the remaining components become
    // 0: "1,2" gives 1, 2, 0.
    const char* At = Text;
    for (INT i = 0; i < 3; i++)
    {
        if (i > 0)
        {
            const char* Comma = At ? strchr(At, ',') : nullptr;
            At = Comma ? Comma + 1 : nullptr;
        }
        // Each caller passes one of the two outputs: Out for a vector, IntOut for a rotator.
        if (Out)
            Out[i] = At ? appAtof(At) : 0.f;
        if (IntOut)
            IntOut[i] = At ? appAtoi(At) : 0;
    }
}

// Goes through FString's assignment, so Result has to be a string the caller has already set up.
void WriteString(void* Result, const char* Text) { *(FString*)Result = Text; }
} // namespace

void UObject::execRotatorToVector(FFrame& Stack, void* Result)
{
    FRotator R(0, 0, 0);
    Stack.Step(Stack.Object, &R);
    const FVector V = R.Vector();
    // Copies exactly three floats, whatever the size of FVector is here.
    memcpy(Result, &V, sizeof(FLOAT) * 3);
}

// The byte is zero-extended, so the result lies between 0 and 255.
void UObject::execByteToInt(FFrame& Stack, void* Result)
{
    P_GET_BYTE(B);
    *(INT*)Result = B;
}
// A bool result is a 4-byte word, so all of it is written, with 0 or 1.
void UObject::execByteToBool(FFrame& Stack, void* Result)
{
    P_GET_BYTE(B);
    *(DWORD*)Result = B != 0;
}
void UObject::execByteToFloat(FFrame& Stack, void* Result)
{
    P_GET_BYTE(B);
    *(FLOAT*)Result = B;
}
// Keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
void UObject::execIntToByte(FFrame& Stack, void* Result)
{
    P_GET_INT(I);
    *(BYTE*)Result = (BYTE)((DWORD)I & 0xFF);
}
void UObject::execIntToBool(FFrame& Stack, void* Result)
{
    P_GET_INT(I);
    *(DWORD*)Result = I != 0;
}
// A float holds 24 significant bits, so large ints are rounded: 16777217 becomes 16777216.
void UObject::execIntToFloat(FFrame& Stack, void* Result)
{
    P_GET_INT(I);
    *(FLOAT*)Result = (FLOAT)I;
}
// Only bit 0 is taken, so the byte is 0 or 1.
void UObject::execBoolToByte(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(B);
    *(BYTE*)Result = B & 1;
}
void UObject::execBoolToInt(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(B);
    *(INT*)Result = B & 1;
}
void UObject::execBoolToFloat(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(B);
    *(FLOAT*)Result = (B & 1) ? 1.f : 0.f;
}
// The fraction goes first and the high bits after it: 300.7 becomes 300, then 44.
void UObject::execFloatToByte(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(F);
    *(BYTE*)Result = FloatToByteValue(F);
}
void UObject::execFloatToInt(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(F);
    *(INT*)Result = appTrunc(F);
}
// An exact test without truncation: 0.25 is true although its int cast is 0. Negative zero is
// false.
void UObject::execFloatToBool(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(F);
    *(DWORD*)Result = F != 0.f;
}
// Tests for null only; whether the object is pending kill is not asked.
void UObject::execObjectToBool(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UObject, O);
    *(DWORD*)Result = O != nullptr;
}
void UObject::execNameToBool(FFrame& Stack, void* Result)
{
    P_GET_NAME(N);
    *(DWORD*)Result = N != FName(NAME_None);
}
// Parses a whole int before cutting it to a byte, so "300" gives 44.
void UObject::execStringToByte(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    *(BYTE*)Result = (BYTE)((DWORD)appAtoi(*S) & 0xFF);
}
void UObject::execStringToInt(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    *(INT*)Result = appAtoi(*S);
}
void UObject::execStringToBool(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    // The English words are accepted beside the texts in GTrue and GFalse. Text that matches none
    // of them is judged by its number, so "2" is true.
    if (appStricmp(*S, "True") == 0 || appStricmp(*S, GTrue) == 0)
        *(DWORD*)Result = 1;
    else if (appStricmp(*S, "False") == 0 || appStricmp(*S, GFalse) == 0)
        *(DWORD*)Result = 0;
    else
        *(DWORD*)Result = appAtoi(*S) != 0;
}
void UObject::execStringToFloat(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    *(FLOAT*)Result = appAtof(*S);
}
void UObject::execStringToVector(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    // Writes three floats in a row over Result, so the vector's components must lie next to each
    // other in text order.
    ParseThree(*S, (FLOAT*)Result, nullptr);
}
void UObject::execStringToRotator(FFrame& Stack, void* Result)
{
    P_GET_STR(S);
    // Components are parsed as ints, so a fraction is dropped: "1.9,2,3" gives 1, 2, 3.
    ParseThree(*S, nullptr, (INT*)Result);
}
// False only when all three components are exactly zero; there is no tolerance.
void UObject::execVectorToBool(FFrame& Stack, void* Result)
{
    FVector V(0, 0, 0);
    Stack.Step(Stack.Object, &V);
    *(DWORD*)Result = V.X != 0.f || V.Y != 0.f || V.Z != 0.f;
}
void UObject::execVectorToRotator(FFrame& Stack, void* Result)
{
    FVector V(0, 0, 0);
    Stack.Step(Stack.Object, &V);
    *(FRotator*)Result = V.Rotation();
}
// The angles are joined by OR and only the low 16 bits are tested: a lone pitch of 65536 is false,
// 65537 is true.
void UObject::execRotatorToBool(FFrame& Stack, void* Result)
{
    FRotator R(0, 0, 0);
    Stack.Step(Stack.Object, &R);
    // Whole turns count as no rotation.
    *(DWORD*)Result = ((DWORD)R.Pitch | (DWORD)R.Yaw | (DWORD)R.Roll) & 0xFFFF ? 1 : 0;
}
void UObject::execByteToString(FFrame& Stack, void* Result)
{
    P_GET_BYTE(B);
    *(FString*)Result = FString::Printf("%i", B);
}
void UObject::execIntToString(FFrame& Stack, void* Result)
{
    P_GET_INT(I);
    *(FString*)Result = FString::Printf("%i", I);
}
void UObject::execBoolToString(FFrame& Stack, void* Result)
{
    P_GET_UBOOL(B);
    // Tests the whole word, so any nonzero value gives the true text.
    WriteString(Result, B ? GTrue : GFalse);
}
// Two decimals are kept, so 0.004 prints as 0.00 and cannot be read back.
void UObject::execFloatToString(FFrame& Stack, void* Result)
{
    P_GET_FLOAT(F);
    *(FString*)Result = FString::Printf("%.2f", F);
}
// The operand is still evaluated, because that moves the code past it; the result is the same
// fixed text for any object.
void UObject::execObjectToString(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UObject, O);
    WriteString(Result, "ObjectToStringBlocked");
}
// As for objects, the name is read only to get past its expression.
void UObject::execNameToString(FFrame& Stack, void* Result)
{
    P_GET_NAME(N);
    WriteString(Result, "NameToStringBlocked");
}
// Writes the comma form that ParseThree reads, so execStringToVector restores the value to two
// decimals.
void UObject::execVectorToString(FFrame& Stack, void* Result)
{
    FVector V(0, 0, 0);
    Stack.Step(Stack.Object, &V);
    *(FString*)Result = FString::Printf("%.2f,%.2f,%.2f", V.X, V.Y, V.Z);
}
// A negative angle comes out as its positive equivalent: -16384 prints as 49152.
void UObject::execRotatorToString(FFrame& Stack, void* Result)
{
    FRotator R(0, 0, 0);
    Stack.Step(Stack.Object, &R);
    // Each angle as its unsigned 16-bit value.
    *(FString*)Result = FString::Printf("%i,%i,%i", R.Pitch & 0xFFFF, R.Yaw & 0xFFFF, R.Roll & 0xFFFF);
}
