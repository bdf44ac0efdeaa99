#include "AimFixture.h"

#include <cstdio>
#include <iterator>

#include "mesh/XnMeshAnimation.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/SkinnedMeshBuilder.h"

IMPLEMENT_CLASS(URumbleViewport)

std::map<std::string, UBOOL> GAimAnswers;

namespace
{
// The comma depends on what was written last, so the first number after "(" gets none: 0.5 and 1
// give "SetRumble(0.5,1)". The %g format drops trailing zeros.
std::string PadText(const char* Call, std::initializer_list<FLOAT> Values)
{
    std::string Text = Call;
    Text += "(";
    char Number[32];
    for (FLOAT V : Values)
    {
        snprintf(Number, sizeof(Number), "%s%g", Text.back() == '(' ? "" : ",", V);
        Text += Number;
    }
    return Text + ")";
}

// Records the role and not the object's name, so expected strings do not depend on how spawned
// objects are numbered.
std::string Who(UObject* Context)
{
    return Context->IsA(AController::StaticClass()) ? "PC" : "Pawn";
}

void RecordAim(UObject* Context, FFrame& Stack, const std::string& Parm = "")
{
    GLevelEvents.push_back(Who(Context) + "." + Stack.Node->GetName() + Parm);
}

std::string RotatorText(const FRotator& R)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "(%d,%d,%d)", R.Pitch, R.Yaw, R.Roll);
    return Text;
}

void IgnoreAim(UObject*, FFrame&, void*) {}

void RecordAimPlain(UObject* Context, FFrame& Stack, void*)
{
    RecordAim(Context, Stack);
}

void RecordAimRotator(UObject* Context, FFrame& Stack, void*)
{
    // Reads the rotator at the front of the parameters. FaceRotation also has a float after it,
    // which is left out of the record.
    RecordAim(Context, Stack, RotatorText(EventParms<FRotator>(Stack)));
}

// A question: recorded, answered from GAimAnswers (the answer follows any
// rotator argument).
void AnswerAim(UObject* Context, FFrame& Stack, void*)
{
    const std::string Name = Stack.Node->GetName();
    // The return value lies in Locals behind the parameters. PassedYawLimit has a rotator first,
    // so its answer is written sizeof(FRotator) further on; the other questions take no parameter
    // and answer at offset 0.
    const bool bRotator = Name == "PassedYawLimit";
    RecordAim(Context, Stack, bRotator ? RotatorText(EventParms<FRotator>(Stack)) : "");
    // A question with no entry in the map is answered false, so a test sets just the answers it
    // wants to be true.
    const auto Answer = GAimAnswers.find(Name);
    *(UBOOL*)(Stack.Locals + (bRotator ? sizeof(FRotator) : 0)) = Answer != GAimAnswers.end() && Answer->second;
}

} // namespace

void AddAimEvents()
{
    static const UBOOL Ready = [] {
        UClass* PC = AKvPlayerController::StaticClass();
        UClass* Pawn = AKvPawn::StaticClass();
        // What spawning the tests' actors raises.
        for (UClass* Class : {PC, AKvEngineWeapon::StaticClass(), APlayerController::StaticClass(),
                              APlayerReplicationInfo::StaticClass(), AGameReplicationInfo::StaticClass(),
                              AKvTerroristAI::StaticClass()})
            AddLevelEvents(Class);
        for (const char* Name : {"HandleDiagonalStrafing", "ResetPeeking", "ServerStartOpeningDoor",
                                 "ServerStartClosingDoor", "ServerStopControllingDoor", "UpdateWeatherEmitter"})
            AddEventStandIn(PC, Name, 0, &RecordAimPlain);
        AddEventStandIn(PC, "PlayerIsFiring", sizeof(UBOOL), &AnswerAim);
        // The size covers the parameters and the return value together. AnswerAim writes behind
        // the rotator, so leaving out the UBOOL would put the answer past the end of the block.
        AddEventStandIn(PC, "PassedYawLimit", sizeof(FRotator) + sizeof(UBOOL), &AnswerAim);
        AddEventStandIn(Pawn, "GunShouldFollowHead", sizeof(UBOOL), &AnswerAim);
        AddEventStandIn(Pawn, "SetRotationOffset", sizeof(FRotator), &RecordAimRotator);
        AddEventStandIn(Pawn, "FaceRotation", sizeof(FRotator) + sizeof(FLOAT), &RecordAimRotator);
        // The engine's player tick and frame tick ask for these.
        AddEventStandIn(PC, "PlayerMove", sizeof(FLOAT), &IgnoreAim);
        AddEventStandIn(PC, "Tick", sizeof(FLOAT), &IgnoreAim);
        AddEventStandIn(PC, "InitInputSystem", 0, &IgnoreAim);
        return 1;
    }();
    (void)Ready;
}

namespace
{
const char* const LookBones[] = {"Kv_Head",       "Kv_Neck",      "Kv_Spine",  "Kv_Spine1",
                                 "Kv_Spine2",     "Kv_R_Clavicle", "Kv_L_Clavicle", "Kv_L_Forearm",
                                 "Kv_L_Hand",     "Kv_R_Hand",    "Kv_PonyTail1", "Kv_Jaw"};

// Returns null when no director exists for the bone, which the callers turn into their marker
// values.
const MeshBoneDirector* FindDirector(const USkeletalMeshInstance* Instance, const char* Name)
{
    for (INT i = 0; i < Instance->BoneDirectors.Num(); i++)
        if (Instance->BoneDirectors(i).BoneName == NativeStyleName(Name))
            return &Instance->BoneDirectors(i);
    return nullptr;
}
} // namespace

FName NativeStyleName(const char* Text)
{
    FName Name;
    appAssignName(Name, Text);
    return Name;
}

void URumbleViewport::UpdateRealTimeSettings()
{
    PadCalls.push_back("UpdateRealTimeSettings");
}

void URumbleViewport::SetRumble(FLOAT Strength, FLOAT B)
{
    PadCalls.push_back(PadText("SetRumble", {Strength, B}));
}

void URumbleViewport::SetRumbleDuration(FLOAT Strength, FLOAT B, FLOAT Duration, INT D)
{
    PadCalls.push_back(PadText("SetRumbleDuration", {Strength, B, Duration, (FLOAT)D}));
}

FAimFixture::FAimFixture() : TPawnFixture<AKvTalvern>(EPawnController::None)
{
    AddAimEvents();
    // The answers are global, so those of an earlier test are dropped here.
    GAimAnswers.clear();
    PC = Spawn<AKvPlayerController>();
    Viewport = NewBareObject<URumbleViewport>("AimTestViewport");
    PC->Player = Viewport;
    PC->Pawn = Pawn;
    PC->m_pPawn = Pawn;
    Pawn->Controller = PC;
    Pawn->bIsPlayer = 1;
    // The instance belongs to the mesh given here. A test that gives the pawn another skeleton has
    // to read the bones through that one's instance.
    Instance = GiveLookSkeleton(Pawn);
    ClearCalls();
}

USkeletalMeshInstance* GiveLookSkeleton(AKvPawn* Pawn)
{
    // Called here as well because a pawn from another fixture may be given this skeleton.
    AddAimEvents();
    FSkinnedMeshBuilder Skeleton((INT)std::size(LookBones));
    for (INT b = 0; b < (INT)std::size(LookBones); b++)
        Skeleton.Mesh->RefBones(b).Name = NativeStyleName(LookBones[b]);
    Pawn->Mesh = Skeleton.Mesh;
    return Pawn->SkeletalInstance();
}

USkeletalMeshInstance* GiveAnimatedSkeleton(AKvPawn* Pawn, std::span<const char* const> Sequences)
{
    USkeletalMeshInstance* Instance = GiveLookSkeleton(Pawn);
    USkeletalMesh* Mesh = (USkeletalMesh*)Pawn->Mesh;
    UMeshAnimation* Anim = (UMeshAnimation*)UObject::StaticConstructObject(UMeshAnimation::StaticClass(),
                                                                          UObject::GetTransientPackage(), NAME_None);
    // Animation bones are added in the order of the mesh's bones, and the loop below adds one
    // track per bone in that same order, so an index means the same bone in all three.
    for (INT b = 0; b < Mesh->RefBones.Num(); b++)
        new (Anim->AnimBones) FNamedBone{Mesh->RefBones(b).Name, 0};
    for (const char* Name : Sequences)
    {
        // Placement new on an engine array appends one element and constructs it there. Each pass
        // adds one chunk and one sequence, which keeps the two arrays paired by index.
        MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
        Chunk.TrackTime = 1;
        for (INT b = 0; b < Mesh->RefBones.Num(); b++)
        {
            AnalogTrack& Track = *new (Chunk.Tracks) AnalogTrack();
            // A single key with no turn and no offset: the sequences exist to be found by name and
            // played, not to move a bone.
            new (Track.KeyQuats) FQuatComp{0, 0, 0, 32767};
            new (Track.KeyPositions) FVectorComp{0, 0, 0};
            Track.UniformKeyCount = 1;
        }
        FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
        Seq.Name = NativeStyleName(Name);
        // Ten frames at ten a second make each sequence last one second.
        Seq.FrameCount = 10;
        Seq.FrameRate = 10;
    }
    Mesh->DefaultAnimation = Anim;
    return Instance;
}

FRotator BoneRotation(const USkeletalMeshInstance* Instance, const char* Name)
{
    const MeshBoneDirector* D = FindDirector(Instance, Name);
    // (-1,-1,-1) marks a bone without a director, which keeps it apart from one that was set to a
    // zero rotation.
    return D ? D->TargetRotation : FRotator(-1, -1, -1);
}

AKvEngineWeapon* FAimFixture::GiveWeapon(BYTE Category, BYTE ArmsPose)
{
    AKvEngineWeapon* Weapon = Spawn<AKvEngineWeapon>();
    Weapon->m_eWeaponCategory = Category;
    Weapon->m_eArmsPose = ArmsPose;
    Pawn->EngineWeapon = Weapon;
    Pawn->bWeaponRaised = 1;
    return Weapon;
}

FRotator FAimFixture::Bone(const char* Name) const
{
    return BoneRotation(Instance, Name);
}

FLOAT BoneBlend(const USkeletalMeshInstance* Instance, const char* Name)
{
    const MeshBoneDirector* D = FindDirector(Instance, Name);
    // Negative for a bone without a director, since a blend time of 0 can be a real setting.
    return D ? D->BlendTime : -1.0f;
}

FLOAT FAimFixture::BoneBlend(const char* Name) const
{
    // The :: is needed: the member of the same name hides the free function.
    return ::BoneBlend(Instance, Name);
}

void FAimFixture::ClearBones()
{
    // Without directors the readers give their marker values again, so a test can see which bones
    // the next update sets.
    Instance->BoneDirectors.Empty();
}
