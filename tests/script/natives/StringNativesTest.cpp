// Text natives: slicing, searching, character codes, conversions,
// comparisons and logging.
#include "NativeTestSupport.h"

namespace
{
FArgs Str(const char* S) { return [=](FScriptAssembler& A) { StrConst(A, S); }; }
FArgs Strs(const char* S, const char* T) { return [=](FScriptAssembler& A) { StrConst(StrConst(A, S), T); }; }
FArgs StrInts(const char* S, std::vector<INT> Values)
{
    return [=](FScriptAssembler& A) {
        StrConst(A, S);
        for (INT I : Values)
            A.IntConst(I);
    };
}
} // namespace

TEST(StringNatives, SlicesConversionsAndJoins)
{
    struct
    {
        INT Native;
        FArgs Args;
        const char* Expected;
    } Cases[] = {
        {127, StrInts("abc", {1, 0x7FFFFFFF}), "bc"},  // Mid: the end wraps, read unsigned
        {127, StrInts("Hello", {1}), "ello"},          // count omitted: 65535
        {127, StrInts("Hello", {-1, 3}), ""},          // a negative start counts as huge
        {127, StrInts("abc", {3}), ""},                //
        {127, StrInts("Hello", {1, -2}), ""},          // a negative count
        {128, StrInts("abc", {-1}), ""},               // Left
        {128, StrInts("abc", {10}), "abc"},            //
        {234, StrInts("abc", {-1}), ""},               // Right
        {234, StrInts("abc", {2}), "bc"},              //
        {235, Str("mIx3d"), "MIX3D"},                  // Caps
        {236, Ints({321}), "A"},                       // Chr keeps the low 8 bits
        {236, Ints({0}), ""},                          //
        {236, Ints({256}), ""},                        //
        {1227, Ints({-5}), "-5"},                      // Itoa
        {238, Str("a\tb\xE9\x7F" "9"), "a_b_\x7F" "9"}, // RemoveInvalidChars
        {168, Strs("", ""), " "},                      // @
        {168, Strs("a", "b"), "a b"},                  //
        {112, Strs("", ""), ""},                       // $
        {112, Strs("a", "bc"), "abc"},                 //
    };
    for (const auto& C : Cases)
        EXPECT_EQ(std::string(*Eval<FString>(Call(C.Native, C.Args))), C.Expected) << "native " << C.Native;
}

TEST(StringNatives, SearchesCodesAndComparisons)
{
    struct
    {
        INT Native;
        FArgs Args;
        INT Expected;
    } Cases[] = {
        {126, Strs("abcabc", "ca"), 2},   // InStr
        {126, Strs("abc", ""), 0},        //
        {126, Strs("", "a"), -1},         //
        {126, Strs("abc", "B"), -1},      // with case
        {125, Str("abc"), 3},             // Len
        {125, Str(""), 0},                //
        {237, Str(""), 0},                // Asc
        {237, Str("\xE9x"), -23},         // signed characters
        {237, Str("A"), 65},              //
        {1228, Str(" 12abc"), 12},        // Atoi
        {1228, Str("abc"), 0},            //
        {1228, Str("-7"), -7},            //
        {122, Strs("ABC", "abc"), 0},     // ==
        {124, Strs("ABC", "abc"), 1},     // ~=
        {123, Strs("ABC", "abc"), 1},     // !=
        {115, Strs("a", "b"), 1},         // <
        {115, Strs("", "a"), 1},          //
        {116, Strs("b", "a"), 1},         // >
        {120, Strs("a", "a"), 1},         // <=
        {121, Strs("a", "b"), 0},         // >=
        {1851, Ints({0, 65535}), 1},      // ShortestAngle2D
        {1851, Ints({0, 32768}), 32768},  //
        {1851, Ints({100, -100}), 200},   //
        {1851, Ints({INT_MIN, INT_MAX}), 1},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Eval<INT>(Call(C.Native, C.Args)), C.Expected) << "native " << C.Native;

    // Objects compare by identity, names by index (case-insensitive).
    FScriptAssembler Same;
    Same.Native(114).Token(EX_Self).Token(EX_Self).EndParms();
    EXPECT_EQ(Eval<DWORD>(Same), 1u);
    FScriptAssembler NoneDiffers;
    NoneDiffers.Native(119).Token(EX_Self).Token(EX_NoObject).EndParms();
    EXPECT_EQ(Eval<DWORD>(NoneDiffers), 1u);
    FScriptAssembler Names;
    Names.Native(254).Token(EX_NameConst).Name(FName("Alpha")).Token(EX_NameConst).Name(FName("ALPHA")).EndParms();
    EXPECT_EQ(Eval<DWORD>(Names), 1u);
}

// Local strings are read where they lie and the result reuses its target's
// storage: a target that is also an operand, or an operand another one may
// change, must still give the value of copies.
TEST(StringNatives, ConcatenationOfLocalsIntoLocals)
{
    UStrProperty* S = Vars().Str;
    UStrProperty* T = Vars().Str2;
    struct
    {
        UStrProperty* Target;
        UStrProperty* Left;
        UStrProperty* Right;
        const char* Expected;
    } Cases[] = {
        {S, S, T, "abcd"}, // target is the first operand
        {S, T, S, "cdab"}, // the second
        {S, S, S, "abab"}, // both
        {T, S, S, "abab"}, // neither: a longer old value goes
    };
    for (const auto& C : Cases)
    {
        FVarBlock Block;
        Block.At<FString>(S) = "ab";
        Block.At<FString>(T) = "cdefghijk";
        if (C.Left == T || C.Right == T)
            Block.At<FString>(T) = "cd";
        FScriptAssembler A;
        A.Let().Local(C.Target).Native(112).Local(C.Left).Local(C.Right).EndParms();
        Eval<INT>(A, &Block);
        EXPECT_EQ(std::string(*Block.At<FString>(C.Target)), C.Expected);
        // Empty with empty stays the empty string (no characters, no terminator).
        Block.At<FString>(S) = "";
        Block.At<FString>(T) = "";
        Eval<INT>(A, &Block);
        EXPECT_EQ(Block.At<FString>(C.Target).Num(), 0);
    }

    // A string constant as second operand still reads the first by value;
    // Len reads a local in place.
    FVarBlock Block;
    Block.At<FString>(S) = "xy";
    FScriptAssembler Mixed;
    Mixed.Let().Local(T).Native(112).Local(S);
    StrConst(Mixed, "z").EndParms();
    Eval<INT>(Mixed, &Block);
    EXPECT_EQ(std::string(*Block.At<FString>(T)), "xyz");
    FScriptAssembler Len;
    Len.Native(125).Local(T).EndParms();
    EXPECT_EQ(Eval<INT>(Len, &Block), 3);
}

TEST(StringNatives, WarnGoesToTheFrameAndLogWritesNothing)
{
    std::vector<std::string> Warnings;
    FScriptAssembler Warn = Call(232, Str("careful %s"));
    Eval<INT>(Warn, nullptr, nullptr, &Warnings);
    EXPECT_EQ(Warnings, std::vector<std::string>{"careful %s"});

    // Log and LogSnd (2718, two code bytes) read their optional event name.
    for (INT Native : {231, 2718})
    {
        FScriptAssembler Log;
        Log.Native(Native);
        StrConst(Log, "text").Token(EX_NameConst).Name(FName("Event")).EndParms();
        Eval<INT>(Log, nullptr, nullptr, &Warnings);
        EXPECT_TRUE(Warnings.empty()) << Native;
        Eval<INT>(Call(Native, Str("text")), nullptr, nullptr, &Warnings);
        EXPECT_TRUE(Warnings.empty()) << Native;
    }

    // The pause hook is called only when installed.
    static INT Paused = -1;
    Eval<INT>(Call(1856, Ints({1})));
    pPauseLinear = [](INT Pause) { Paused = Pause; };
    Eval<INT>(Call(1856, Ints({1})));
    pPauseLinear = nullptr;
    EXPECT_EQ(Paused, 1);
}
