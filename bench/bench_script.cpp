// The script machine against Lua 5.4 and plain C++: a counting loop summing
// 0..N-1 (N = 10^6) and N calls of a script function with an out parameter,
// each written by hand in bytecode, in Lua source and in C++; and N rounds of
// vector natives (add, rotate by a rotator, dot) against the same in C++.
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
constexpr INT LoopCount = 1000000;
constexpr INT CallCount = 1000000;

// The core's natives the code calls, by their script numbers.
enum
{
    NATIVE_Less_IntInt = 150,
    NATIVE_AddEqual_IntInt = 161,
    NATIVE_AddAdd_PreInt = 163,
    NATIVE_Add_IntInt = 146,
    NATIVE_AddEqual_FloatFloat = 184,
    NATIVE_Add_VectorVector = 215,
    NATIVE_Dot_VectorVector = 219,
    NATIVE_GreaterGreater_VectorRotator = 276,
};

// The vector loop's data: V = (V + D) >> R; S += V dot D.
const FVector VectorStart(1.f, 2.f, 3.f);
const FVector VectorStep(0.5f, -0.25f, 1.f);
const FRotator VectorTurn(100, 2000, 300);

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
UFunction* NewFunction(const char* Name)
{
    return (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), UBenchScriptObj::StaticClass(),
                                                      FName(Name));
}
template <class T>
T* Parm(UFunction* F, const char* Name, DWORD Flags = 0)
{
    T* P = AddProp<T>(F, Name);
    P->PropertyFlags |= PF_Parm | Flags;
    return P;
}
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
    const INT Exit = A.Hole();
    A.Native(NATIVE_Less_IntInt).Local(I).Local(N).EndParms();
    Write();
    A.Native(NATIVE_AddAdd_PreInt).Local(I).EndParms();
    A.Jump(Loop);
    A.Patch(Exit, A.Here());
}

struct FScriptWorld
{
    UObject* Obj;
    UFunction* Sum;
    UFunction* CallLoop;
    UFunction* VectorLoop;

    FScriptWorld()
    {
        FName::StaticInit();
        UObject::StaticInit();
        GIsScriptable = 1;
        Obj = UObject::StaticConstructObject(UBenchScriptObj::StaticClass());

        {
            Sum = NewFunction("SumBelow");
            UProperty* N = Parm<UIntProperty>(Sum, "N");
            Parm<UIntProperty>(Sum, "ReturnValue", PF_ReturnParm);
            UProperty* I = AddProp<UIntProperty>(Sum, "I");
            UProperty* S = AddProp<UIntProperty>(Sum, "S");
            FScriptAssembler A;
            A.Let().Local(S).Token(EX_IntZero);
            CountedLoop(A, I, N, [&] { A.Native(NATIVE_AddEqual_IntInt).Local(S).Local(I).EndParms(); });
            A.Return().Local(S);
            Finish(Sum, A);
        }
        UFunction* Bump = NewFunction("Bump");
        {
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
                A.Let().Local(R).Token(EX_FinalFunction).Object(Bump).Local(X).Token(EX_IntConstByte).Byte(3).EndParms();
            });
            A.Return().Native(NATIVE_Add_IntInt).Local(R).Local(X).EndParms();
            Finish(CallLoop, A);
        }
        {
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
            V->Struct = D->Struct = Vector;
            R->Struct = Rotator;
            FScriptAssembler A;
            A.Let().Local(S).Token(EX_FloatConst).Float(0.f);
            A.Let().Local(V).Token(EX_VectorConst).Float(VectorStart.X).Float(VectorStart.Y).Float(VectorStart.Z);
            A.Let().Local(D).Token(EX_VectorConst).Float(VectorStep.X).Float(VectorStep.Y).Float(VectorStep.Z);
            A.Let().Local(R).Token(EX_RotationConst).Int(VectorTurn.Pitch).Int(VectorTurn.Yaw).Int(VectorTurn.Roll);
            CountedLoop(A, I, N, [&] {
                A.Let().Local(V).Native(NATIVE_GreaterGreater_VectorRotator);
                A.Native(NATIVE_Add_VectorVector).Local(V).Local(D).EndParms();
                A.Local(R).EndParms();
                A.Native(NATIVE_AddEqual_FloatFloat).Local(S);
                A.Native(NATIVE_Dot_VectorVector).Local(V).Local(D).EndParms();
                A.EndParms();
            });
            A.Return().Local(S);
            Finish(VectorLoop, A);
        }
    }

    INT Run(UFunction* F, INT N)
    {
        INT Block[4] = {N, 0, 0, 0};
        Obj->ProcessEvent(F, Block);
        return Block[1];
    }
    FLOAT RunVectors(INT N)
    {
        INT Block[4] = {N, 0, 0, 0};
        Obj->ProcessEvent(VectorLoop, Block);
        FLOAT S;
        memcpy(&S, &Block[1], sizeof(S));
        return S;
    }
};

FScriptWorld& World()
{
    static FScriptWorld Instance;
    return Instance;
}

struct FLua
{
    lua_State* L;
    FLua()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaL_dostring(L, "function SumBelow(n) local s = 0 local i = 0 while i < n do s = s + i i = i + 1 end return s end\n"
                         "local function bump(x, y) x = x + y return x, x + 100 end\n"
                         "function CallBump(n) local x = 0 local r = 0 local i = 0 "
                         "while i < n do x, r = bump(x, 3) i = i + 1 end return r + x end");
    }
    ~FLua() { lua_close(L); }
    lua_Integer Run(const char* Name, INT N)
    {
        lua_getglobal(L, Name);
        lua_pushinteger(L, N);
        lua_call(L, 1, 1);
        const lua_Integer R = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return R;
    }
};

FLua& Lua()
{
    static FLua Instance;
    return Instance;
}

void BM_ScriptSumLoop(benchmark::State& State)
{
    FScriptWorld& W = World();
    for (auto _ : State)
        benchmark::DoNotOptimize(W.Run(W.Sum, LoopCount));
}
void BM_LuaSumLoop(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Lua().Run("SumBelow", LoopCount));
}
void BM_CppSumLoop(benchmark::State& State)
{
    for (auto _ : State)
    {
        INT S = 0;
        for (INT i = 0; i < LoopCount; i++)
        {
            benchmark::DoNotOptimize(i);
            S = (INT)((DWORD)S + (DWORD)i);
        }
        benchmark::DoNotOptimize(S);
    }
}

__attribute__((noinline)) INT CppBump(INT& X, INT Y)
{
    X += Y;
    return X + 100;
}
void BM_ScriptOutCall(benchmark::State& State)
{
    FScriptWorld& W = World();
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
    {
        INT X = 0, R = 0;
        for (INT i = 0; i < CallCount; i++)
        {
            R = CppBump(X, 3);
            benchmark::DoNotOptimize(R);
        }
        benchmark::DoNotOptimize(R + X);
    }
}

// The same loop in C++ through the same math: the vector rotated by the unit
// system composed with the rotator.
__attribute__((noinline)) FLOAT CppVectorLoop(INT N)
{
    FVector V = VectorStart;
    FLOAT S = 0.f;
    for (INT i = 0; i < N; i++)
    {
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
    if (W.RunVectors(1000) != CppVectorLoop(1000))
        State.SkipWithError("script and C++ disagree");
    for (auto _ : State)
        benchmark::DoNotOptimize(W.RunVectors(LoopCount));
}
void BM_CppVectorLoop(benchmark::State& State)
{
    for (auto _ : State)
    {
        INT N = LoopCount;
        benchmark::DoNotOptimize(N);
        benchmark::DoNotOptimize(CppVectorLoop(N));
    }
}

BENCHMARK(BM_ScriptSumLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaSumLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CppSumLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScriptOutCall)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaOutCall)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CppOutCall)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScriptVectorLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CppVectorLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"summing loop (10^6) vs Lua 5.4", "BM_ScriptSumLoop", "BM_LuaSumLoop", 2.0},
                          {"summing loop (10^6) vs C++", "BM_ScriptSumLoop", "BM_CppSumLoop"},
                          {"call with out parameter (10^6) vs Lua 5.4", "BM_ScriptOutCall", "BM_LuaOutCall", 2.0},
                          {"call with out parameter (10^6) vs C++", "BM_ScriptOutCall", "BM_CppOutCall"},
                          {"vector add, dot, rotate (10^6) vs C++", "BM_ScriptVectorLoop", "BM_CppVectorLoop"}});
}
