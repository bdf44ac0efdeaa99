// Bytecode through archives: sizes in memory and on disc, and the fatal
// errors of damaged code.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "tests/fixtures/NameArchive.h"

namespace
{
UStruct* WithCode(const FScriptAssembler& A)
{
    UStruct* S = MakeStruct("ExprHolder");
    A.WriteTo(S);
    return S;
}

// Walks every expression of the struct's code with Ar; answers the offset
// reached.
INT WalkAll(UStruct* S, FArchive& Ar)
{
    // SerializeExpr takes the offset by reference and moves it past one whole expression. The loop
    // ends only because each call moves it forward.
    INT Code = 0;
    while (Code < S->Script.Num())
        S->SerializeExpr(Code, Ar);
    return Code;
}
} // namespace

TEST(SerializeExpr, InMemorySizesOfExpressions)
{
    // Sizes count the token byte plus its operands in memory, where an object or a name takes 4
    // bytes. A label is a name and an offset, 8 bytes, and a closing None entry makes three for
    // two labels. The string "AB" has a 16-bit terminator. A case of 0xFFFF is the default and has
    // no expression after it, which leaves 3 bytes.
    struct
    {
        const char* What;
        FScriptAssembler Code;
        INT Size;
    } Cases[] = {
        {"return of int zero", FScriptAssembler().Return().Token(EX_IntZero), 2},
        {"object constant", FScriptAssembler().Token(EX_ObjectConst).Object(UObject::StaticClass()), 5},
        {"label table of two labels",
         FScriptAssembler().LabelTable({{FName("Begin"), 0}, {FName("Second"), 0}}), 1 + 3 * 8},
        {"16-bit string", FScriptAssembler().Token(EX_UnicodeStringConst).UStr("AB"), 1 + 3 * 2},
        {"extended native", FScriptAssembler().Byte(0x61).Byte(0x05).Token(EX_IntOne).EndParms(), 4},
        {"default case", FScriptAssembler().Token(EX_Case).Word(0xFFFF), 3},
        {"delegate function then next expression",
         FScriptAssembler().Token(EX_DelegateFunction).Object(UObject::StaticClass()).Name(FName("Go")), 9},
    };
    for (auto& C : Cases)
    {
        UStruct* S = WithCode(C.Code);
        FArchive Walk;
        INT Code = 0;
        S->SerializeExpr(Code, Walk);
        EXPECT_EQ(Code, C.Size) << C.What;
    }
}

TEST(SerializeExpr, ReferencesTravelAsArchiveIndicesAndComeBackWhole)
{
    FScriptAssembler A;
    A.Return().Token(EX_IntZero);
    A.Token(EX_ObjectConst).Object(UObject::StaticClass());
    A.Token(EX_NameConst).Name(FName("Begin"));
    A.Token(EX_StringConst).Str("text");
    UStruct* Source = WithCode(A);

    FNameWriter Writer;
    // The offset counts bytes in memory even while writing, so it matches the code size although
    // fewer bytes reach the archive.
    EXPECT_EQ(WalkAll(Source, Writer), (INT)A.Code.size());
    // The return is 04 25 on disc too; the object and the name take their
    // compact indices there, not 4 bytes.
    ASSERT_GE(Writer.Bytes.Num(), 2);
    EXPECT_EQ(Writer.Bytes(0), 0x04);
    EXPECT_EQ(Writer.Bytes(1), 0x25);
    EXPECT_LT(Writer.Bytes.Num(), (INT)A.Code.size());

    UStruct* Loaded = MakeStruct("ExprLoaded");
    // The code array must have its full size in memory before reading: WalkAll stops at its
    // length, and the reader fills the bytes in place.
    Loaded->Script.AddZeroed((INT)A.Code.size());
    FNameReader Reader(Writer.Bytes);
    EXPECT_EQ(WalkAll(Loaded, Reader), (INT)A.Code.size());
    EXPECT_FALSE(Reader.ErrorFlag);
    // Equality byte for byte shows that the object and the name were turned back from indices into
    // the same references.
    EXPECT_EQ(std::vector<BYTE>(Loaded->Script.GetTypedData(), Loaded->Script.GetTypedData() + Loaded->Script.Num()),
              A.Code);
}

TEST(SerializeExpr, DamagedCodeIsFatal)
{
    // The expected numbers follow from the code lengths. An INT constant needs 1 + 4 = 5 bytes but
    // has 2. The label table is 1 + 2 * 8 = 17 bytes long, so offset 99 lies outside. The skip
    // starts at offset 5 of 6 bytes, so 40 more cannot fit.
    struct
    {
        const char* What;
        FScriptAssembler Code;
        const char* Message;
    } Cases[] = {
        {"unknown token", FScriptAssembler().Byte(0x46), "Bad expr token 46"},
        {"jump outside", FScriptAssembler().Jump(200), "Script serialization mismatch: jump offset 200 outside 3 bytes"},
        {"unterminated string", FScriptAssembler().Token(EX_StringConst).Byte('a'),
         "Script serialization mismatch: Got 3, expected 2"},
        {"operand past the end", FScriptAssembler().Token(EX_IntConst).Byte(1), "Script serialization mismatch: Got 5, expected 2"},
        {"label outside", FScriptAssembler().Token(EX_LabelTable).Name(FName("Begin")).Int(99).Name(FName(NAME_None)).Int(0),
         "Script serialization mismatch: label offset 99 outside 17 bytes"},
        {"skip outside",
         FScriptAssembler().Token(EX_Context).Token(EX_Self).Word(40).Byte(4).Token(EX_Self),
         "Script serialization mismatch: skip of 40 bytes at 5 outside 6 bytes"},
    };
    for (auto& C : Cases)
    {
        UStruct* S = WithCode(C.Code);
        FArchive Walk;
        EXPECT_EQ(FatalMessage([&] { WalkAll(S, Walk); }), C.Message) << C.What;
    }
    // Nesting past any real script stops before the native stack does.
    FScriptAssembler Deep;
    // Each of these tokens takes an expression as its operand, so every one adds a level of
    // recursion.
    for (INT i = 0; i < 5000; i++)
        Deep.Token(EX_EatString);
    UStruct* S = WithCode(Deep);
    FArchive Walk;
    EXPECT_NE(FatalMessage([&] { WalkAll(S, Walk); }).find("nested deeper"), std::string::npos);
    INT Code = 0;
    // The same archive is used again after the failed walk, to show that the nesting count of that
    // walk does not linger.
    UStruct* Fine = WithCode(FScriptAssembler().Token(EX_EatString).Token(EX_Self));
    Fine->SerializeExpr(Code, Walk);
    EXPECT_EQ(Code, 2);
}

// Damaged code in a loaded struct is fatal to the load and is not kept: the
// collector's later walk of the struct meets no code.
TEST(SerializeExpr, DamagedCodeIsDroppedFromTheLoadedStruct)
{
    UStruct* Source = WithCode(FScriptAssembler().Token(EX_IntConst).Int(0x13572468).Token(EX_Self));
    FNameWriter Writer;
    Source->Serialize(Writer);
    // The constant 0x13572468 as stored, lowest byte first. The pattern is searched for because
    // the struct writes other data before its code.
    const BYTE Pattern[] = {0x68, 0x24, 0x57, 0x13};
    INT At = -1;
    // Starting at 1 keeps i - 1, the position of the token in front of the constant, inside the
    // buffer.
    for (INT i = 1; i + 4 <= Writer.Bytes.Num() && At < 0; i++)
        if (!memcmp(&Writer.Bytes(i), Pattern, 4))
            At = i - 1;
    ASSERT_GE(At, 0);
    Writer.Bytes(At) = 0x46;

    UStruct* Loaded = MakeStruct("ExprDamaged");
    FNameReader Reader(Writer.Bytes);
    EXPECT_EQ(FatalMessage([&] { Loaded->Serialize(Reader); }), "Bad expr token 46");
    EXPECT_EQ(Loaded->Script.Num(), 0);
    FArchive Walk;
    EXPECT_EQ(FatalMessage([&] { Loaded->Serialize(Walk); }), "");
}
