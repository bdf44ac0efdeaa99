/*
 * Builds the script functions, states, actors and animated mesh that the world tests run on, and
 * the natives that count or record what script does. RegisterWorldTestNatives has to run before
 * NewRecordedEvent, because Bind finds the recorder through the lookup slot filled there. States
 * from NewActorState are entered through EnterState, either directly or from script by the
 * GotoState native. The counters and the event list are globals that nothing here clears, so a
 * test that compares them must reset them first.
 */
#include "WorldTestActor.h"

#include "WorldTestSupport.h"
#include "core/XnPackage.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnMeshAnimation.h"
#include "tests/fixtures/StructFixture.h"

IMPLEMENT_CLASS(AWorldTestActor)
IMPLEMENT_CLASS(UTestMesh)

INT GGotoStateCalls = 0;
INT GPollCalls = 0;
std::vector<std::string> GRecordedEvents;

namespace
{
void WorldGotoState(UObject* Context, FFrame& Stack, void*)
{
    // The argument and the end of the parameter list are read before the state changes, since both
    // advance the calling frame's code.
    P_GET_NAME(State);
    P_FINISH;
    GGotoStateCalls++;
    EnterState(Context, State);
}
void WorldPoll(UObject* Context, FFrame&, void*)
{
    GPollCalls++;
    Context->GetStateFrame()->LatentAction = 0;
}

// The recorder of every test event: its name and, when it has one, its
// first integer parameter.
void Recorder(UObject*, FFrame& Stack, void*)
{
    std::string Call = Stack.Node->GetName();
    // Locals begins with the first parameter, which is read as an INT whatever its type. A call of
    // Ping with 3 is recorded as "Ping(3)", without a parameter as "Ping".
    if (((UFunction*)Stack.Node)->ParameterCount)
        Call += "(" + std::to_string(*(INT*)Stack.Locals) + ")";
    GRecordedEvents.push_back(Call);
}
// The lookup hands out the address of a Native, so the function pointer needs a variable that
// outlives the call.
Native GRecorder = &Recorder;

void* TestLookup(const char* Name)
{
    // 22 is the length of the prefix, so any function name may follow it.
    return strncmp(Name, "intAWorldTestActorexec", 22) == 0 ? &GRecorder : nullptr;
}
} // namespace

INT EnterState(UObject* Object, FName State)
{
    const INT Result = Object->GotoState(State);
    if (Result == 1)
        Object->GotoLabel(FName("Begin"));
    return Result;
}

void RegisterWorldTestNatives()
{
    static bool Registered = false;
    if (Registered)
        return;
    Registered = true;
    GRegisterNative(WORLD_NATIVE_GOTOSTATE, &WorldGotoState);
    GRegisterNative(WORLD_NATIVE_POLL, &WorldPoll);
    UPackage::GNativeLookupFuncs[25] = &TestLookup;
}

UFunction* NewRecordedEvent(const char* Name, BYTE ParmCount)
{
    UClass* Class = AWorldTestActor::StaticClass();
    ForgetScriptField(Class, FName(Name));
    UFunction* F = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Class, FName(Name));
    F->FunctionFlags |= FUNC_Native;
    if (ParmCount)
        AddProp<UIntProperty>(F, "Channel")->PropertyFlags |= PF_Parm;
    FArchive Ar;
    // The order matters: the parameter has to exist before linking and counting, and the native
    // flag before Bind.
    F->Link(Ar, 1);
    F->CountParameters();
    F->Bind();
    AddScriptField(Class, F);
    return F;
}

UState* NewActorState(const char* Name, const FScriptAssembler& Code, DWORD Flags)
{
    UClass* Class = AWorldTestActor::StaticClass();
    ForgetScriptField(Class, FName(Name));
    UState* S = (UState*)UObject::StaticConstructObject(UState::StaticClass(), Class, FName(Name));
    S->IgnoreMask = ~(QWORD)0;
    S->StateFlags = Flags;
    FScriptAssembler A = Code;
    // Taken before the table is written, while Here() is still the end of the caller's code: 10
    // bytes of code give offset 11. The offset is cut to 16 bits, which limits the code's length.
    S->LabelTableOffset = (_WORD)(A.Here() + 1);
    A.LabelTable({{FName("Begin"), 0}});
    A.WriteTo(S);
    AddScriptField(Class, S);
    return S;
}

ALevelInfo* NewLevelInfo(UBOOL bBegunPlay)
{
    ALevelInfo* Info = NewTestObject<ALevelInfo>();
    Info->bBegunPlay = bBegunPlay;
    return Info;
}

AWorldTestActor* NewTestActor(ALevelInfo* Level)
{
    AWorldTestActor* Actor = NewTestObject<AWorldTestActor>();
    Actor->Level = Level;
    Actor->Role = ROLE_Authority;
    Actor->DrawScale = 1.0f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    return Actor;
}

USkeletalMesh* NewAnimatedMesh()
{
    USkeletalMesh* Mesh = NewTestObject<USkeletalMesh>();
    UMeshAnimation* Anim = NewTestObject<UMeshAnimation>();
    MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
    Chunk.TrackTime = 1;
    for (const char* Name : {"Root", "Arm"})
    {
        FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
        Bone.Name = FName(Name);
        // The bone just appended is already counted, so Num() is 2 for "Arm".
        Bone.Position = FVector(0, 0, Mesh->RefBones.Num() == 2 ? 10.0f : 0.0f);
        new (Anim->AnimBones) FNamedBone{FName(Name), 0};
        AnalogTrack& Track = *new (Chunk.Tracks) AnalogTrack();
        new (Track.KeyQuats) FQuatComp{0, 0, 0, 32767};
        new (Track.KeyPositions) FVectorComp{0, 0, (SWORD)(Mesh->RefBones.Num() == 2 ? 1000 : 0)};
        Track.UniformKeyCount = 1;
    }
    FMeshAnimSeq& Walk = *new (Anim->Sequences) FMeshAnimSeq();
    Walk.Name = FName("Walk");
    Walk.FrameCount = 20;
    Walk.FrameRate = 30;
    Mesh->DefaultAnimation = Anim;
    Mesh->LocalScale = FVector(1, 1, 1);
    return Mesh;
}

