// The script machine against idiomatic Lua 5.4 and plain C++ on the same
// work: an integer loop (the sum of i*i mod 7, mod written as t-(t/7)*7 as
// script has no integer %), string concatenation, recursive fib, calls of a
// script function with an out parameter, and rounds of vector natives (add,
// rotate by a rotator, dot). The script side is bytecode written by hand;
// each pair's results are checked equal before timing.
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include "bench/support/BenchMain.h"
#include "core/XnMath.h"
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "script/XnNative.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
// The integer loop stops below 46,341 so that i*i fits 32 bits: script ints
// wrap there and Lua's do not.
constexpr INT IntLoopCount = 46340;
// Every round joins 7 and 5 characters, so the summed length here comes to 1,200,000, well within
// a 32-bit INT.
constexpr INT ConcatCount = 100000;
// fib(25) is 75,025, reached through 242,785 calls, since a call with an argument of 2 or more
// makes two more.
constexpr INT FibArgument = 25;
constexpr INT CallCount = 1000000;
constexpr INT VectorCount = 100000;

// The core's natives the code calls, by their script numbers.
enum
{
    // The bytecode holds the bare number and no name, so a value here that differs from the core's
    // own numbering would call a different native without any complaint at build time.
    NATIVE_Concat_StringString = 112,
    NATIVE_Len = 125,
    NATIVE_Multiply_IntInt = 144,
    NATIVE_Divide_IntInt = 145,
    NATIVE_Add_IntInt = 146,
    NATIVE_Subtract_IntInt = 147,
    NATIVE_Less_IntInt = 150,
    NATIVE_AddEqual_IntInt = 161,
    NATIVE_AddAdd_PreInt = 163,
    NATIVE_AddEqual_FloatFloat = 184,
    NATIVE_Add_VectorVector = 215,
    NATIVE_Dot_VectorVector = 219,
    NATIVE_GreaterGreater_VectorRotator = 276,
};

// The concatenation's operands.
const char* const ConcatLeft = "Hello, ";
const char* const ConcatRight = "world";

// The vector loop's data: V = (V + D) >> R; S += V dot D.
const FVector VectorStart(1.f, 2.f, 3.f);
const FVector VectorStep(0.5f, -0.25f, 1.f);
const FRotator VectorTurn(100, 2000, 300);

// An empty script class with two uses: it is the outer of the functions built below, and its one
// instance is the object they run on.
class UBenchScriptObj : public UObject
{
    DECLARE_CLASS(UBenchScriptObj, UObject, 0, BenchPkg)
public:
    UBenchScriptObj() {}
};
} // namespace

IMPLEMENT_CLASS(UBenchScriptObj)

namespace
{
// First step of three. The caller then adds properties and assembles the code, and Finish joins
// them. The object exists from here on, so bytecode can refer to the function before its own code
// is written.
UFunction* NewFunction(const char* Name)
{
    return (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), UBenchScriptObj::StaticClass(),
                                                      FName(Name));
}
// Adds a property that belongs to the parameter block rather than to the locals. Functions started
// from C++ must declare N first, because Run and RunConcat write N at offset 0 of the block.
template <class T>
T* Parm(UFunction* F, const char* Name, DWORD Flags = 0)
{
    T* P = AddProp<T>(F, Name);
    P->PropertyFlags |= PF_Parm | Flags;
    return P;
}
// Call this once the last property is added and its struct, if it has one, is set: linking lays
// the properties out, and Run and RunConcat later read the offsets that result.
void Finish(UFunction* F, const FScriptAssembler& A)
{
    FArchive Ar;
    F->Link(Ar, 1);
    F->CountParameters();
    F->Bind();
    A.WriteTo(F);
}

// while (I < N) { Body; ++I; } around the body the caller writes.
template <class Body>
void CountedLoop(FScriptAssembler& A, UProperty* I, UProperty* N, Body&& Write)
{
    A.Let().Local(I).Token(EX_IntZero);
    const INT Loop = A.Here();
    A.Token(EX_JumpIfNot);
    // The exit address is unknown until the body has been written, so room is left for it here and
    // Patch fills it in at the end.
    const INT Exit = A.Hole();
    A.Native(NATIVE_Less_IntInt).Local(I).Local(N).EndParms();
    Write();
    A.Native(NATIVE_AddAdd_PreInt).Local(I).EndParms();
    A.Jump(Loop);
    A.Patch(Exit, A.Here());
}

// Builds the functions once and runs them from C++. The caller's N and the results travel through
// a raw parameter block on the stack. ConcatOut is kept as a field because RunConcat needs its
// offset to find the string; Bump has no field because only the bytecode of CallBump calls it.
struct FScriptWorld
{
    UObject* Obj;
    UFunction* IntLoop;
    UFunction* Concat;
    UProperty* ConcatOut;
    UFunction* Fib;
    UFunction* CallLoop;
    UFunction* VectorLoop;

    FScriptWorld()
    {
        // Names come before objects, and both before the first NewFunction, which needs an FName
        // and the class objects.
        FName::StaticInit();
        UObject::StaticInit();
        GIsScriptable = 1;
        Obj = UObject::StaticConstructObject(UBenchScriptObj::StaticClass());

        {
            // S = 0; for (I = 0; I < N; ++I) { T = I * I; S += T - (T / 7) * 7; } return S;
            IntLoop = NewFunction("IntLoop");
            UProperty* N = Parm<UIntProperty>(IntLoop, "N");
            Parm<UIntProperty>(IntLoop, "ReturnValue", PF_ReturnParm);
            UProperty* I = AddProp<UIntProperty>(IntLoop, "I");
            UProperty* S = AddProp<UIntProperty>(IntLoop, "S");
            UProperty* T = AddProp<UIntProperty>(IntLoop, "T");
            FScriptAssembler A;
            A.Let().Local(S).Token(EX_IntZero);
            CountedLoop(A, I, N, [&] {
                // Operands follow their operator, and EndParms closes the innermost open call. The
                // square is stored in T because the remainder below reads it twice.
                A.Let().Local(T).Native(NATIVE_Multiply_IntInt).Local(I).Local(I).EndParms();
                // Reads as S += T - (T / 7) * 7. With I = 4, T is 16, 16 / 7 gives 2, 2 * 7 gives
                // 14, and 2 is added to S.
                A.Native(NATIVE_AddEqual_IntInt).Local(S);
                A.Native(NATIVE_Subtract_IntInt).Local(T);
                A.Native(NATIVE_Multiply_IntInt);
                A.Native(NATIVE_Divide_IntInt).Local(T).Token(EX_IntConstByte).Byte(7).EndParms();
                // This EndParms closes the multiplication; the next two close the subtraction and
                // then the addition to S.
                A.Token(EX_IntConstByte).Byte(7).EndParms();
                A.EndParms();
                A.EndParms();
            });
            A.Return().Local(S);
            Finish(IntLoop, A);
        }
        {
            // L = 0; for (I = 0; I < N; ++I) { Out = Left $ Right; L += Len(Out); } return L;
            Concat = NewFunction("Concat");
            UProperty* N = Parm<UIntProperty>(Concat, "N");
            // Out lies between N and the return value, so the result does not directly follow N
            // here. Reading it through ReturnValueOffset works for either layout.
            ConcatOut = Parm<UStrProperty>(Concat, "Out", PF_OutParm);
            Parm<UIntProperty>(Concat, "ReturnValue", PF_ReturnParm);
            UProperty* I = AddProp<UIntProperty>(Concat, "I");
            UProperty* L = AddProp<UIntProperty>(Concat, "L");
            UProperty* Left = AddProp<UStrProperty>(Concat, "Left");
            UProperty* Right = AddProp<UStrProperty>(Concat, "Right");
            FScriptAssembler A;
            A.Let().Local(L).Token(EX_IntZero);
            // Both operands are loaded once, ahead of the loop, so the rounds measure joining and
            // not the decoding of constants. Lua likewise gets them as arguments before its loop.
            A.Let().Local(Left).Token(EX_StringConst).Str(ConcatLeft);
            A.Let().Local(Right).Token(EX_StringConst).Str(ConcatRight);
            CountedLoop(A, I, N, [&] {
                A.Let().Local(ConcatOut).Native(NATIVE_Concat_StringString).Local(Left).Local(Right).EndParms();
                // Taking the length of Out makes the sum depend on every string built: 12 is added
                // per round, so 1,000 rounds give 12,000.
                A.Native(NATIVE_AddEqual_IntInt).Local(L).Native(NATIVE_Len).Local(ConcatOut).EndParms().EndParms();
            });
            A.Return().Local(L);
            Finish(Concat, A);
        }
        {
            // if (N < 2) return N; return Fib(N - 1) + Fib(N - 2);
            Fib = NewFunction("Fib");
            UProperty* N = Parm<UIntProperty>(Fib, "N");
            Parm<UIntProperty>(Fib, "ReturnValue", PF_ReturnParm);
            FScriptAssembler A;
            A.Token(EX_JumpIfNot);
            // The target is the code after the first return, known only once that return has been
            // written.
            const INT Else = A.Hole();
            A.Native(NATIVE_Less_IntInt).Local(N).Token(EX_IntConstByte).Byte(2).EndParms();
            A.Return().Local(N);
            A.Patch(Else, A.Here());
            A.Return().Native(NATIVE_Add_IntInt);
            // Fib's own pointer goes into its code. The first EndParms ends the subtraction, and
            // the one on the next line ends the argument list of the call.
            A.Token(EX_FinalFunction).Object(Fib).Native(NATIVE_Subtract_IntInt).Local(N).Token(EX_IntOne).EndParms();
            A.EndParms();
            A.Token(EX_FinalFunction).Object(Fib);
            A.Native(NATIVE_Subtract_IntInt).Local(N).Token(EX_IntConstByte).Byte(2).EndParms();
            A.EndParms();
            // Closes the addition that was opened right after the return token, with the two
            // recursive calls as its operands.
            A.EndParms();
            Finish(Fib, A);
        }
        // Built before CallBump, whose bytecode holds a pointer to it.
        UFunction* Bump = NewFunction("Bump");
        {
            // As an out parameter, X carries the sum back to the caller's variable. With X = 0 and
            // Y = 3 the caller's X becomes 3 and the call returns 103.
            UProperty* X = Parm<UIntProperty>(Bump, "X", PF_OutParm);
            UProperty* Y = Parm<UIntProperty>(Bump, "Y");
            Parm<UIntProperty>(Bump, "ReturnValue", PF_ReturnParm);
            FScriptAssembler A;
            A.Native(NATIVE_AddEqual_IntInt).Local(X).Local(Y).EndParms();
            A.Return().Native(NATIVE_Add_IntInt).Local(X).IntConst(100).EndParms();
            Finish(Bump, A);
        }
        {
            CallLoop = NewFunction("CallBump");
            UProperty* N = Parm<UIntProperty>(CallLoop, "N");
            Parm<UIntProperty>(CallLoop, "ReturnValue", PF_ReturnParm);
            UProperty* I = AddProp<UIntProperty>(CallLoop, "I");
            UProperty* X = AddProp<UIntProperty>(CallLoop, "X");
            UProperty* R = AddProp<UIntProperty>(CallLoop, "R");
            FScriptAssembler A;
            A.Let().Local(X).Token(EX_IntZero);
            CountedLoop(A, I, N, [&] {
                // The first argument must be a variable, as Bump writes to it. X therefore grows
                // by 3 per round while R is overwritten with X + 100.
                A.Let().Local(R).Token(EX_FinalFunction).Object(Bump).Local(X).Token(EX_IntConstByte).Byte(3).EndParms();
            });
            // After N rounds X is 3N and R is 3N + 100, so the result is 6N + 100: 6,100 for the
            // 1,000 rounds of the check. A call that failed to write X back would show up here.
            A.Return().Native(NATIVE_Add_IntInt).Local(R).Local(X).EndParms();
            Finish(CallLoop, A);
        }
        {
            // The members are added in the order in which the vector and rotation constants below
            // write their components. Both structs are linked before a property refers to them.
            UStruct* Vector = MakeStruct("Vector");
            for (const char* Name : {"X", "Y", "Z"})
                AddProp<UFloatProperty>(Vector, Name);
            LinkStruct(Vector);
            UStruct* Rotator = MakeStruct("Rotator");
            for (const char* Name : {"Pitch", "Yaw", "Roll"})
                AddProp<UIntProperty>(Rotator, Name);
            LinkStruct(Rotator);

            VectorLoop = NewFunction("VectorLoop");
            UProperty* N = Parm<UIntProperty>(VectorLoop, "N");
            Parm<UFloatProperty>(VectorLoop, "ReturnValue", PF_ReturnParm);
            UProperty* I = AddProp<UIntProperty>(VectorLoop, "I");
            UProperty* S = AddProp<UFloatProperty>(VectorLoop, "S");
            UStructProperty* V = AddProp<UStructProperty>(VectorLoop, "V");
            UStructProperty* D = AddProp<UStructProperty>(VectorLoop, "D");
            UStructProperty* R = AddProp<UStructProperty>(VectorLoop, "R");
            // Must be set before Finish, since linking VectorLoop needs the size of these structs
            // to place the locals.
            V->Struct = D->Struct = Vector;
            R->Struct = Rotator;
            FScriptAssembler A;
            A.Let().Local(S).Token(EX_FloatConst).Float(0.f);
            A.Let().Local(V).Token(EX_VectorConst).Float(VectorStart.X).Float(VectorStart.Y).Float(VectorStart.Z);
            A.Let().Local(D).Token(EX_VectorConst).Float(VectorStep.X).Float(VectorStep.Y).Float(VectorStep.Z);
            A.Let().Local(R).Token(EX_RotationConst).Int(VectorTurn.Pitch).Int(VectorTurn.Yaw).Int(VectorTurn.Roll);
            CountedLoop(A, I, N, [&] {
                // The rotation is the outer call: its first operand is the sum V + D on the next
                // line, its second is R. The turned vector goes back into V, so each round starts
                // from the result of the last.
                A.Let().Local(V).Native(NATIVE_GreaterGreater_VectorRotator);
                A.Native(NATIVE_Add_VectorVector).Local(V).Local(D).EndParms();
                A.Local(R).EndParms();
                A.Native(NATIVE_AddEqual_FloatFloat).Local(S);
                // Reads V after the assignment above, so the dot product uses the turned vector,
                // as the Lua and C++ loops do.
                A.Native(NATIVE_Dot_VectorVector).Local(V).Local(D).EndParms();
                A.EndParms();
            });
            A.Return().Local(S);
            Finish(VectorLoop, A);
        }
    }

    // Runs F on the parameter block; answers the first word after N (the
    // return value of every function here but the concatenation).
    INT Run(UFunction* F, INT N)
    {
        // The block must be large enough for the parameters and return value of any function
        // passed in. N goes to the start and the rest begins as zeros.
        alignas(16) BYTE Block[64] = {};
        memcpy(Block, &N, sizeof(N));
        Obj->ProcessEvent(F, Block);
        INT R;
        memcpy(&R, Block + F->ReturnValueOffset, sizeof(R));
        return R;
    }
    FLOAT RunVectors(INT N)
    {
        // Run returns the raw 32 bits of the float in an INT. They are copied back bit for bit; a
        // cast would convert the number instead.
        const INT R = Run(VectorLoop, N);
        FLOAT S;
        memcpy(&S, &R, sizeof(S));
        return S;
    }
    // The summed lengths; Out gets the last string.
    INT RunConcat(INT N, FString& Out)
    {
        alignas(16) BYTE Block[64] = {};
        memcpy(Block, &N, sizeof(N));
        Obj->ProcessEvent(Concat, Block);
        // The out parameter's string now belongs to the block.
        FString* Str = (FString*)(Block + ConcatOut->Offset);
        Out = *Str;
        Str->~FString();
        INT R;
        memcpy(&R, Block + Concat->ReturnValueOffset, sizeof(R));
        return R;
    }
};

FScriptWorld& World()
{
    // Built on the first call and then shared. The script benchmarks call World before their timed
    // loop, so building the functions is not part of the time.
    static FScriptWorld Instance;
    return Instance;
}

// The same work as a Lua programmer would write it: numeric for loops, %,
// local functions, a vector as three numbers.
const char* const LuaSource = R"(
function IntLoop(n)
  local s = 0
  for i = 0, n - 1 do s = s + (i * i) % 7 end
  return s
end
function Concat(n, a, b)
  local l, t = 0, ""
  for i = 1, n do
    t = a .. b
    l = l + #t
  end
  return l, t
end
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function Fib(n) return fib(n) end
local function bump(x, y)
  x = x + y
  return x, x + 100
end
function CallBump(n)
  local x, r = 0, 0
  for i = 1, n do x, r = bump(x, 3) end
  return r + x
end
local sin, cos, k = math.sin, math.cos, math.pi / 32768
-- Roll about X, then pitch about Y, then yaw about Z.
local function rotate(x, y, z, pitch, yaw, roll)
  local sr, cr = sin(roll * k), cos(roll * k)
  y, z = cr * y + sr * z, cr * z - sr * y
  local sp, cp = sin(pitch * k), cos(pitch * k)
  x, z = cp * x - sp * z, sp * x + cp * z
  local sy, cy = sin(yaw * k), cos(yaw * k)
  return cy * x - sy * y, sy * x + cy * y, z
end
function VectorLoop(n, x, y, z, dx, dy, dz, pitch, yaw, roll)
  local s = 0
  for i = 1, n do
    x, y, z = rotate(x + dx, y + dy, z + dz, pitch, yaw, roll)
    s = s + x * dx + y * dy + z * dz
  end
  return s
end
)";

// Owns one Lua state with the script above loaded into it. Only the global functions can be
// reached by name from here; fib, bump and rotate are local to the chunk. Each method pops its
// results, so the stack is as it was before the call.
struct FLua
{
    lua_State* L;
    FLua()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, LuaSource) != LUA_OK)
            appErrorf("Lua: %s", lua_tostring(L, -1));
    }
    ~FLua() { lua_close(L); }
    lua_Integer Run(const char* Name, INT N)
    {
        lua_getglobal(L, Name);
        lua_pushinteger(L, N);
        // An unprotected call: an error raised in the Lua code would end the program rather than
        // return here.
        lua_call(L, 1, 1);
        const lua_Integer R = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return R;
    }
    lua_Integer RunConcat(INT N, FString* Out)
    {
        lua_getglobal(L, "Concat");
        lua_pushinteger(L, N);
        lua_pushstring(L, ConcatLeft);
        lua_pushstring(L, ConcatRight);
        lua_call(L, 3, 2);
        // Results lie in the order returned, so the length is at -2 and the string on top at -1.
        const lua_Integer R = lua_tointeger(L, -2);
        // Copied before the pop, because the characters belong to Lua and may be collected once
        // the string is off the stack.
        if (Out)
            *Out = lua_tostring(L, -1);
        lua_pop(L, 2);
        return R;
    }
    double RunVectors(INT N)
    {
        lua_getglobal(L, "VectorLoop");
        lua_pushinteger(L, N);
        // The order must match the parameters of the Lua function: n, three start values, three
        // step values and three angles make the 10 arguments of the call.
        for (FLOAT F : {VectorStart.X, VectorStart.Y, VectorStart.Z, VectorStep.X, VectorStep.Y, VectorStep.Z})
            lua_pushnumber(L, F);
        for (INT A : {VectorTurn.Pitch, VectorTurn.Yaw, VectorTurn.Roll})
            lua_pushinteger(L, A);
        lua_call(L, 10, 1);
        const double R = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return R;
    }
};

FLua& Lua()
{
    static FLua Instance;
    return Instance;
}

// Skips the benchmark when the two sides disagree.
bool Agree(benchmark::State& State, bool Equal, const char* What)
{
    // SkipWithError only marks the run as failed and does not leave the function, so callers
    // return when the answer is false.
    if (!Equal)
        State.SkipWithError(What);
    return Equal;
}

// N must not exceed 46,341, the largest count for which i * i stays within an INT; signed overflow
// is undefined in C++.
INT CppIntLoop(INT N)
{
    INT S = 0;
    for (INT i = 0; i < N; i++)
    {
        // Forces the counter to exist in every round, which keeps the compiler from folding or
        // vectorising the loop away.
        benchmark::DoNotOptimize(i);
        const INT T = i * i;
        S += T - (T / 7) * 7;
    }
    return S;
}

void BM_ScriptIntLoop(benchmark::State& State)
{
    FScriptWorld& W = World();
    // Checked at the full count. Seven consecutive squares leave remainders that add up to 14, and
    // 46,340 is 6,620 such groups, so the three sums should be 92,680.
    if (!Agree(State, W.Run(W.IntLoop, IntLoopCount) == Lua().Run("IntLoop", IntLoopCount) &&
                          W.Run(W.IntLoop, IntLoopCount) == CppIntLoop(IntLoopCount),
               "script, Lua and C++ sums disagree"))
        return;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.Run(W.IntLoop, IntLoopCount));
}
void BM_LuaIntLoop(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().Run("IntLoop", IntLoopCount));
}
void BM_CppIntLoop(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(CppIntLoop(IntLoopCount));
}

void BM_ScriptConcat(benchmark::State& State)
{
    FScriptWorld& W = World();
    FString ScriptLast, LuaLast;
    // A short run is enough for the check: both the total length and the last string are compared,
    // so equal lengths with different text would still be caught.
    const INT ScriptSum = W.RunConcat(1000, ScriptLast);
    const lua_Integer LuaSum = Lua().RunConcat(1000, &LuaLast);
    if (!Agree(State, ScriptSum == LuaSum && appStrcmp(*ScriptLast, *LuaLast) == 0, "script and Lua strings disagree"))
        return;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.RunConcat(ConcatCount, ScriptLast));
}
void BM_LuaConcat(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().RunConcat(ConcatCount, nullptr));
}

void BM_ScriptFib(benchmark::State& State)
{
    FScriptWorld& W = World();
    if (!Agree(State, W.Run(W.Fib, FibArgument) == Lua().Run("Fib", FibArgument), "script and Lua fib disagree"))
        return;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.Run(W.Fib, FibArgument));
}
void BM_LuaFib(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().Run("Fib", FibArgument));
}

// Kept out of line so that a real call with a reference argument takes place per round, the
// counterpart of the script call.
__attribute__((noinline)) INT CppBump(INT& X, INT Y)
{
    X += Y;
    return X + 100;
}
INT CppCallLoop(INT N)
{
    INT X = 0, R = 0;
    for (INT i = 0; i < N; i++)
    {
        R = CppBump(X, 3);
        // Makes R needed in every round, not just the last, so the loop cannot be reduced to its
        // final result.
        benchmark::DoNotOptimize(R);
    }
    return R + X;
}
void BM_ScriptOutCall(benchmark::State& State)
{
    FScriptWorld& W = World();
    if (!Agree(State, W.Run(W.CallLoop, 1000) == Lua().Run("CallBump", 1000) && W.Run(W.CallLoop, 1000) == CppCallLoop(1000),
               "script, Lua and C++ calls disagree"))
        return;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.Run(W.CallLoop, CallCount));
}
void BM_LuaOutCall(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().Run("CallBump", CallCount));
}
void BM_CppOutCall(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(CppCallLoop(CallCount));
}

// The same loop in C++ through the same math: the vector rotated by the unit
// system composed with the rotator.
__attribute__((noinline)) FLOAT CppVectorLoop(INT N)
{
    FVector V = VectorStart;
    FLOAT S = 0.f;
    for (INT i = 0; i < N; i++)
    {
        // Starts from the identity each round because the next line changes Turn in place; reusing
        // it would add up the turns. Building it inside the loop also counts that work, as the
        // script's native takes the bare rotator on every call.
        FCoords Turn = GMath.IdentityCoords;
        Turn *= VectorTurn;
        V = (V + VectorStep).TransformVectorBy(Turn);
        S += V | VectorStep;
    }
    return S;
}
void BM_ScriptVectorLoop(benchmark::State& State)
{
    FScriptWorld& W = World();
    // Lua turns by exact sines in doubles, the engine by its sine table in
    // floats: equal to a part in a thousand.
    const FLOAT Script = W.RunVectors(1000);
    const double LuaSum = Lua().RunVectors(1000);
    // Script and C++ must match to the last bit, so CppVectorLoop has to keep the same float
    // operations in the same order. The Lua tolerance is relative: a sum of 5,000 may differ by 5.
    if (!Agree(State, Script == CppVectorLoop(1000) && fabs(Script - LuaSum) <= 1e-3 * fabs(LuaSum),
               "script, Lua and C++ vector sums disagree"))
        return;
    for (auto _ : State)
        benchmark::DoNotOptimize(W.RunVectors(VectorCount));
}
void BM_LuaVectorLoop(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().RunVectors(VectorCount));
}
void BM_CppVectorLoop(benchmark::State& State)
{
    for (auto _ : State)
    {
        // Hides the count from the compiler, so that the call cannot be treated as one with a
        // known constant argument.
        INT N = VectorCount;
        benchmark::DoNotOptimize(N);
        benchmark::DoNotOptimize(CppVectorLoop(N));
    }
}

// BENCHMARK registers a function under its own name, and main pairs the results by those names as
// strings, so renaming a function means changing its strings there too.
#define XN_SCRIPT_BENCH(F) BENCHMARK(F)->Unit(benchmark::kMillisecond)
XN_SCRIPT_BENCH(BM_ScriptIntLoop);
XN_SCRIPT_BENCH(BM_LuaIntLoop);
XN_SCRIPT_BENCH(BM_CppIntLoop);
XN_SCRIPT_BENCH(BM_ScriptConcat);
XN_SCRIPT_BENCH(BM_LuaConcat);
XN_SCRIPT_BENCH(BM_ScriptFib);
XN_SCRIPT_BENCH(BM_LuaFib);
XN_SCRIPT_BENCH(BM_ScriptOutCall);
XN_SCRIPT_BENCH(BM_LuaOutCall);
XN_SCRIPT_BENCH(BM_CppOutCall);
XN_SCRIPT_BENCH(BM_ScriptVectorLoop);
XN_SCRIPT_BENCH(BM_LuaVectorLoop);
XN_SCRIPT_BENCH(BM_CppVectorLoop);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"integer loop (i*i mod 7) vs Lua 5.4", "BM_ScriptIntLoop", "BM_LuaIntLoop", 3.0},
                          {"integer loop (i*i mod 7) vs C++", "BM_ScriptIntLoop", "BM_CppIntLoop"},
                          {"string concatenation (10^5) vs Lua 5.4", "BM_ScriptConcat", "BM_LuaConcat", 2.0},
                          {"recursive fib(25) vs Lua 5.4", "BM_ScriptFib", "BM_LuaFib", 2.0},
                          {"call with out parameter (10^6) vs Lua 5.4", "BM_ScriptOutCall", "BM_LuaOutCall", 2.0},
                          {"call with out parameter (10^6) vs C++", "BM_ScriptOutCall", "BM_CppOutCall"},
                          {"vector add, dot, rotate (10^5) vs Lua 5.4", "BM_ScriptVectorLoop", "BM_LuaVectorLoop"},
                          {"vector add, dot, rotate (10^5) vs C++", "BM_ScriptVectorLoop", "BM_CppVectorLoop"}});
}
