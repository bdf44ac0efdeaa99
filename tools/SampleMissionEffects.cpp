// The sample disc's impact and print effects: the "KvSFX" package (the
// stand-in impact effects, the floor's print class and the brick's bullet
// hole), the mission room's surfaces that name them, and the player's pawn,
// whose steps leave the prints.
#include <cmath>

#include "core/XnPackage.h"
#include "game/objects/XnKvWallHit.h"
#include "game/pawns/XnKvPawn.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/XnTexture.h"
#include "mesh/XnMesh.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "script/XnStack.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnEngineClasses.h"

namespace
{
using T = FScriptType;

// A public W x H texture of 32-bit colour in Outer, texel (X, Y) from Texel
// (red, green, blue, alpha).
template <class TTexel>
UTexture* EffectTexture(UObject* Outer, const char* Name, INT W, INT H, TTexel Texel)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), Outer, FName(Name), OF_Public | OF_Standalone);
    T->Format = TEXF_RGBA8;
    T->Init(W, H);
    BYTE* Data = (BYTE*)T->Mips(0).DataArray.GetData();
    for (INT Y = 0; Y < H; Y++)
        for (INT X = 0; X < W; X++)
        {
            BYTE Rgba[4];
            Texel(X, Y, Rgba);
            StoreTexel(Data + (X + Y * W) * 4, FColor(Rgba[0], Rgba[1], Rgba[2], Rgba[3]));
        }
    return T;
}

// A print of a boot's sole, 16 x 16, toes up (V 0): the sole's oval over
// rows 1 to 9 and the heel's below. Prints are subtracted from the floor:
// the sole is the darkening (Depth, a little less in blue: a brown print),
// black around it leaves the floor as it is. The right foot's is the left's
// mirror.
UTexture* PrintTexture(UObject* Outer, const char* Name, BYTE Depth, UBOOL bRight)
{
    return EffectTexture(Outer, Name, 16, 16, [Depth, bRight](INT X, INT Y, BYTE* Out) {
        const FLOAT U = (bRight ? 15 - X : X) + 0.5f, V = Y + 0.5f;
        auto Inside = [](FLOAT U, FLOAT V, FLOAT CU, FLOAT CV, FLOAT RU, FLOAT RV) {
            const FLOAT A = (U - CU) / RU, B = (V - CV) / RV;
            return A * A + B * B <= 1.0f;
        };
        const bool bSole = Inside(U, V, 7.5f, 5.5f, 4.5f, 4.8f) || Inside(U, V, 8.5f, 12.5f, 3.2f, 2.8f);
        Out[0] = Out[1] = bSole ? Depth : 0;
        Out[2] = bSole ? (BYTE)(Depth * 3 / 4) : 0;
        Out[3] = bSole ? 255 : 0;
    });
}

// The brick wall hit keeps in its class default "KnockNote" (script cannot
// write to the log) the impact sound the audio holds as playing on it:
//     Tick: if (IsPlayingSound(self, m_ImpactSound))
//         default.KnockNote = "SampleMission: brick wall hit, impact sound playing";
void WriteKnockNote(UClass* Brick, UFunction* Tick, UProperty* Note)
{
    UFunction* const Playing = FindField<UFunction>(AActor::StaticClass(), "IsPlayingSound");
    UProperty* const Impact = FindField<UProperty>(Brick, "m_ImpactSound");
    if (!Playing || !Impact)
        appErrorf("Write the engine's and the game's scripts before the sample effects");
    FScriptAssembler Body;
    Body.Token(EX_JumpIfNot);
    const INT Silent = Body.Hole();
    Body.Native(Playing->NativeIndex).Token(EX_Self).Instance(Impact).EndParms();
    Body.Let().Token(EX_DefaultVariable).Object(Note);
    Body.Token(EX_StringConst).Str("SampleMission: brick wall hit, impact sound playing");
    Body.Patch(Silent, Body.Here());
    Body.Return().Nothing();
    Body.WriteTo(Tick);
}

} // namespace

UPackage* WriteSampleEffects()
{
    UPackage* SFX = UObject::CreatePackage(nullptr, "KvSFX");
    // The bricks' sparks: one burst that fills its pool, then dies out; the
    // effect destroys itself (the pooled one is kept).
    FScriptClassWriter Sparks(SFX, "KvBrickSparks", AEmitter::StaticClass());
    UParticleEmitter* Burst =
        (UParticleEmitter*)UObject::StaticConstructObject(UParticleEmitter::StaticClass(), SFX, FName("BrickSparksBurst"));
    Burst->MaxParticles = 12;
    Burst->InitialSpawnRate = 60.0f;
    Burst->SpawnRate = 0.0f;
    Burst->Lifetime = {0.3f, 0.6f};
    Burst->StartVelocityRange = {{50, 150}, {-50, 50}, {-50, 50}};
    Burst->Acceleration = FVector(0, 0, -400);
    Sparks.Defaults<AEmitter>().bAutoDestroy = 1;
    Sparks.Defaults<AEmitter>().Emitters.AddItem(Burst);
    Sparks.Finish();
    // Bricks throw sparks and knock (the sound maps' step event stands in),
    // glass does neither.
    USound* Knock = ConstructObject<USound>(USound::StaticClass(), SFX, FName("BrickImpact"), OF_Public | OF_Standalone);
    Knock->TypeName = FName("OvixEvent");
    Knock->EventId = SampleFootstepEvent;
    FScriptClassWriter Brick(SFX, "KvBrickEffect", AKvWallHit::StaticClass());
    Brick.Defaults<AKvWallHit>().m_SparksClass = Sparks.Class();
    Brick.Defaults<AKvWallHit>().m_ImpactSound = Knock;
    // Heard across the room (an effect out of earshot is silenced).
    Brick.Defaults<AKvWallHit>().AudibleRadius = 2000.0f;
    UProperty* const KnockNote = Brick.Prop("KnockNote", -1, T::Str());
    UFunction* const Tick = Brick.Function("Tick", {{"DeltaTime", T::Float()}});
    Brick.Finish();
    WriteKnockNote(Brick.Class(), Tick, KnockNote);
    FScriptClassWriter(SFX, "KvGlassEffect", AKvWallHit::StaticClass()).Finish();
    // A bullet's hole in brick: a dark round pit, its rim fading out.
    EffectTexture(SFX, "BrickHole", 8, 8, [](INT X, INT Y, BYTE* Out) {
        const FLOAT R = std::sqrt((X - 3.5f) * (X - 3.5f) + (Y - 3.5f) * (Y - 3.5f));
        Out[0] = Out[1] = Out[2] = 10;
        Out[3] = R < 2.5f ? 255 : R < 3.8f ? 120 : 0;
    });
    // The floor's prints: a print lasts 30 s where it is made, a boot that
    // stepped there leaves four steps' worth of fainter ones after it, each
    // lasting 10 s.
    FScriptClassWriter Step(SFX, "KvSampleFootStep", AKvFootStep::StaticClass());
    AKvFootStep& Prints = Step.Defaults<AKvFootStep>();
    Prints.m_fDuration = 30.0f;
    Prints.m_fTrailDuration = 10.0f;
    Prints.m_fTrailLength = 4.0f;
    Prints.m_LeftPrint = PrintTexture(SFX, "FootPrintLeft", 70, 0);
    Prints.m_RightPrint = PrintTexture(SFX, "FootPrintRight", 70, 1);
    Prints.m_LeftTrailPrint = PrintTexture(SFX, "TrailPrintLeft", 35, 0);
    Prints.m_RightTrailPrint = PrintTexture(SFX, "TrailPrintRight", 35, 1);
    Step.Finish();
    SavePackageFile(SFX, "KvSFX.u");
    return SFX;
}

void DressSampleSurfaces(UMaterial* Floor, UMaterial* Brick)
{
    UPackage* SFX = FindObject<UPackage>(nullptr, "KvSFX");
    UClass* Prints = SFX ? FindObject<UClass>(SFX, "KvSampleFootStep") : nullptr;
    UClass* Impact = SFX ? FindObject<UClass>(SFX, "KvBrickEffect") : nullptr;
    UTexture* Hole = SFX ? FindObject<UTexture>(SFX, "BrickHole") : nullptr;
    if (!Prints || !Impact || !Hole)
        appErrorf("Write the sample effects before the mission's surfaces");
    // Surface kinds of the sound switch: 1 stone floor, 2 brick.
    Floor->SurfaceType = 1;
    Floor->m_pFootStepClass = Prints;
    Brick->SurfaceType = 2;
    Brick->m_pHitEffectClass = Impact;
    Brick->m_pBulletHoleTexture = Hole;
    Brick->m_fBulletHoleSize = 3.0f;
    Brick->m_eBulletHoleType = 255;
}

void AddSampleBrickLining(FMapWriter& Map, UPackage* Meshes, UMaterial* Brick, FLOAT Floor)
{
    // "ChainLink" (a box of side 6 standing on its base) stretched into a
    // lining of brick 240 wide, 12 thick and 54 high, against the pit's
    // north wall (Y 384) on the pit's floor, 64 below the walking floor.
    AStaticMeshActor* Lining = (AStaticMeshActor*)Map.Add(AStaticMeshActor::StaticClass(), "SampleBrickLining");
    Lining->DrawType = DT_StaticMesh;
    Lining->StaticMesh = FindObject<UStaticMesh>(Meshes, "ChainLink");
    if (!Lining->StaticMesh)
        appErrorf("Write the sample meshes before the brick lining");
    Lining->Location = FVector(96, 378, Floor - 64.0f);
    Lining->DrawScale3D = FVector(40, 2, 9);
    Lining->Skins.AddItem(Brick);
    Lining->Skins.AddItem(Brick);
    Lining->bCollideActors = Lining->bBlockActors = Lining->bBlockPlayers = 1;
    // Bullets stop at it as at the level's walls, with no damage event.
    Lining->bWorldGeometry = Lining->bStaticProjTarget = Lining->m_bNoBulletDamageEvent = 1;
}

UClass* WriteSampleTalvern(UPackage* Game)
{
    FScriptClassWriter W(Game, "SampleTalvern", AKvTalvern::StaticClass());
    UProperty* const Note = W.Prop("StepNote", -1, T::Str());
    UProperty* const Steps = W.Prop("StepCount", -1, T::Int());
    {
        AKvTalvern& D = W.Defaults<AKvTalvern>();
        D.DrawType = DT_Mesh;
        D.bAnimateMovement = 1;
        SetSampleWalkAnims(D);
        // Seen by everybody but through its own eyes.
        D.bHiddenFromOwner = 1;
        // No random idles: the patrol's draws stay the mission's own.
        D.m_bNoRandomWait = 1;
    }
    SampleTalvernVoices(W);
    UFunction* const Begin = W.Function("PostBeginPlay");
    UFunction* const Left = W.Function("LeftFootStep");
    UFunction* const Right = W.Function("RightFootStep");
    UFunction* const Switch = W.Function("PlaySurfaceSwitch");
    W.Finish();
    SampleTalvernVoiceDefaults(W.Class());
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: no footstep";
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Add = FindField<UFunction>(UObject::StaticClass(), "Add_IntInt");
    UFunction* const FootStep = FindField<UFunction>(AKvPawn::StaticClass(), "FootStep");
    UProperty* const Mesh = FindField<UProperty>(AActor::StaticClass(), "Mesh");
    UProperty* const Floor = FindField<UProperty>(APawn::StaticClass(), "FootStepMaterial");
    UProperty* const Surface = FindField<UProperty>(UMaterial::StaticClass(), "SurfaceType");
    if (!Load || !Concat || !Itoa || !Add || !FootStep || !Mesh || !Floor || !Surface)
        appErrorf("Write the engine's and the pawns' scripts before the sample team member");

    // PostBeginPlay: Mesh = Mesh(DynamicLoadObject("SampleMeshes.KvPawnMesh", class'SkeletalMesh'));
    // (the game's package is written before the meshes); then its sound
    // actor, which plays its weapon's shots.
    FScriptAssembler Dress;
    Dress.Let().Instance(Mesh).Token(EX_DynamicCast).Object(UMesh::StaticClass());
    Dress.Token(EX_FinalFunction).Object(Load).Token(EX_StringConst).Str("SampleMeshes.KvPawnMesh");
    Dress.Token(EX_ObjectConst).Object(USkeletalMesh::StaticClass()).Nothing().EndParms();
    SampleTalvernSoundActor(Dress);
    Dress.Return().Nothing();
    Dress.WriteTo(Begin);

    // LeftFootStep: FootStep('Kv_L_Foot', true); RightFootStep: FootStep('Kv_R_Foot', false);
    for (UBOOL bLeft : {1, 0})
    {
        FName Bone;
        appAssignName(Bone, bLeft ? "Kv_L_Foot" : "Kv_R_Foot");
        FScriptAssembler Body;
        Body.Native(FootStep->NativeIndex).Token(EX_NameConst).Name(Bone).Token(bLeft ? EX_True : EX_False).EndParms();
        Body.Return().Nothing();
        Body.WriteTo(bLeft ? Left : Right);
    }

    // PlaySurfaceSwitch: default.StepCount = default.StepCount + 1;
    // (then the step is heard: SampleTalvernStepSound)
    // default.StepNote = "SampleMission: team footstep " $ string(default.StepCount)
    //     $ ", PlaySurfaceSwitch, surface " $ string(FootStepMaterial.SurfaceType);
    constexpr BYTE ByteToInt = 58;
    FScriptAssembler Heard;
    Heard.Let().Token(EX_DefaultVariable).Object(Steps).Native(Add->NativeIndex);
    Heard.Token(EX_DefaultVariable).Object(Steps).Token(EX_IntOne).EndParms();
    Heard.Let().Token(EX_DefaultVariable).Object(Note);
    for (INT i = 0; i < 3; i++)
        Heard.Native(Concat->NativeIndex);
    Heard.Token(EX_StringConst).Str("SampleMission: team footstep ");
    Heard.Native(Itoa->NativeIndex).Token(EX_DefaultVariable).Object(Steps).EndParms().EndParms();
    Heard.Token(EX_StringConst).Str(", PlaySurfaceSwitch, surface ").EndParms();
    Heard.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context).Instance(Floor);
    Heard.ContextMember(1, [&] { Heard.Instance(Surface); });
    Heard.EndParms().EndParms();
    SampleTalvernStepSound(Heard, Game);
    Heard.Return().Nothing();
    Heard.WriteTo(Switch);
    return W.Class();
}
