// The sample weapons: the rifle, the MP5 and the grenade, and their model.
#include "tools/GameScript.h"

namespace GameScript
{
// "KvSampleRifle": the sample disc's rifle, a script class over the
// weapons' record: a clip of 30 fired full auto, 1500 energy at the muzzle,
// 50 m of range, a tracer every third bullet.
void WriteSampleRifle()
{
    FScriptClassWriter W((UPackage*)AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle",
                         AKvWeapons::StaticClass());
    AKvWeapons& Rifle = W.Defaults<AKvWeapons>();
    Rifle.m_eWeaponCategory = 3;
    Rifle.m_iNbBulletsInWeapon = 30;
    Rifle.m_iNbOfClips = 4;
    Rifle.m_eRateOfFire = 2;
    Rifle.m_fMuzzleEnergy = 1500.0f;
    Rifle.m_fRange = 50.0f;
    Rifle.m_iTracerFrequency = 3;
    Rifle.m_fAccuracyStand = 1.0f;
    Rifle.m_fAccuracyWalk = 2.0f;
    Rifle.m_fAccuracyMoveTeam = 3.0f;
    Rifle.m_fAccuracyMove = 4.0f;
    Rifle.m_fStabilityTime = 1.0f;
    // Its first-person model: ahead of the eye, to the right and below.
    Rifle.m_vFPWeaponOffset = FVector(24.0f, 7.0f, -9.0f);
    W.Finish();
}

// "Kv3rdWeapons.KvSampleMP5": the weapon of the sample disc's older
// template, in the package of the third-person weapons: the sample rifle's
// figures.
void WriteSampleMP5()
{
    UPackage* Third = UObject::CreatePackage(nullptr, "Kv3rdWeapons");
    FScriptClassWriter W(Third, "KvSampleMP5", AKvWeapons::StaticClass());
    UClass* Rifle = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle");
    if (!Rifle)
        appErrorf("Write the sample rifle before the sample MP5");
    AKvWeapons& MP5 = W.Defaults<AKvWeapons>();
    const AKvWeapons& Same = *(AKvWeapons*)Rifle->GetDefaultObject();
    MP5.m_eWeaponCategory = Same.m_eWeaponCategory;
    MP5.m_iNbBulletsInWeapon = Same.m_iNbBulletsInWeapon;
    MP5.m_iNbOfClips = Same.m_iNbOfClips;
    MP5.m_eRateOfFire = Same.m_eRateOfFire;
    MP5.m_fMuzzleEnergy = Same.m_fMuzzleEnergy;
    MP5.m_fRange = Same.m_fRange;
    MP5.m_iTracerFrequency = Same.m_iTracerFrequency;
    MP5.m_fAccuracyStand = Same.m_fAccuracyStand;
    MP5.m_fAccuracyWalk = Same.m_fAccuracyWalk;
    MP5.m_fAccuracyMoveTeam = Same.m_fAccuracyMoveTeam;
    MP5.m_fAccuracyMove = Same.m_fAccuracyMove;
    MP5.m_fStabilityTime = Same.m_fStabilityTime;
    W.Finish();
}

// The sample weapons' models are sample meshes (by default the chain link, a
// box of side 6 standing on its base), which the game's packages cannot
// refer to (the meshes are written after them): an actor's PostBeginPlay
// loads it.
//     StaticMesh = StaticMesh(DynamicLoadObject("SampleMeshes.ChainLink", class'StaticMesh'));
void LoadSampleModelMesh(FScriptClassWriter& W, const char* Path)
{
    UProperty* const Mesh = FindField<UProperty>(AActor::StaticClass(), "StaticMesh");
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    if (!Mesh || !Load)
        appErrorf("Write the engine's script before the sample weapons' models");
    FScriptAssembler Begin;
    Begin.Let().Instance(Mesh).Token(EX_DynamicCast).Object(UStaticMesh::StaticClass());
    Begin.Token(EX_FinalFunction).Object(Load).Token(EX_StringConst).Str(Path);
    Begin.Token(EX_ObjectConst).Object(UStaticMesh::StaticClass()).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("PostBeginPlay", {}, &Begin);
    AActor& Defaults = W.Defaults<AActor>();
    Defaults.DrawType = DT_StaticMesh;
    Defaults.bMovable = 1;
}

// "KvWeapons.KvSampleGrenade": the grenade the sample mission's player
// carries, thrown as "KvWeapons.KvSampleGrenadeShell"; the first-person
// models "KvSampleRifleModel" (the rifle in its owner's hands,
// "SampleMeshes.FirstPersonRifle") and "KvSampleGrenadeModel" (a small
// block) below "KvSampleWeaponModel". The shell flies as a projectile
// under gravity; every tick it keeps its speed in its class default
// "FlightNote" (script cannot write to the log):
//     default.FlightNote = "SampleMission: grenade flying at " $ string(VSize(Velocity));
void WriteSampleGrenade()
{
    UPackage* Weapons = (UPackage*)AKvWeapons::StaticClass()->GetOuter();
    {
        FScriptClassWriter W(Weapons, "KvSampleGrenade", AKvGrenadeWeapon::StaticClass());
        AKvGrenadeWeapon& Grenade = W.Defaults<AKvGrenadeWeapon>();
        Grenade.m_eWeaponCategory = WCAT_Grenade;
        Grenade.m_iNbBulletsInWeapon = 1;
        Grenade.m_iNbOfClips = 2;
        Grenade.m_vFPWeaponOffset = FVector(16.0f, 6.0f, -7.0f);
        W.Finish();
    }
    UClass* Model;
    {
        FScriptClassWriter W(Weapons, "KvSampleWeaponModel", AKvAbstractFirstPersonWeapon::StaticClass());
        LoadSampleModelMesh(W);
        // Drawn only over the view, by its weapon.
        W.Defaults<AActor>().bHidden = 1;
        W.Finish();
        Model = W.Class();
    }
    {
        // The rifle held in the owner's hands.
        FScriptClassWriter W(Weapons, "KvSampleRifleModel", Model);
        LoadSampleModelMesh(W, "SampleMeshes.FirstPersonRifle");
        W.Finish();
    }
    {
        FScriptClassWriter W(Weapons, "KvSampleGrenadeModel", Model);
        W.Defaults<AActor>().DrawScale3D = FVector(0.8f, 0.8f, 0.8f);
        W.Finish();
    }
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const Velocity = FindField<UProperty>(AActor::StaticClass(), "Velocity");
    if (!Concat || !Velocity)
        appErrorf("Write the engine's script before the sample grenade");
    constexpr BYTE FloatToString = 85;
    constexpr INT VSize = 225;
    FScriptClassWriter W(Weapons, "KvSampleGrenadeShell", AKvGrenade::StaticClass());
    UProperty* const Note = W.Prop("FlightNote", -1, T::Str());
    LoadSampleModelMesh(W);
    AActor& Shell = W.Defaults<AActor>();
    Shell.Physics = PHYS_Projectile;
    Shell.Acceleration = FVector(0.0f, 0.0f, -600.0f);
    Shell.bCollideWorld = 1;
    Shell.bIgnoreOutOfWorld = 1;
    Shell.DrawScale3D = FVector(2.0f, 2.0f, 2.0f);
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    W.Finish();
    FScriptAssembler Fly;
    Fly.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Fly.Token(EX_StringConst).Str("SampleMission: grenade flying at ");
    Fly.Token(EX_PrimitiveCast).Byte(FloatToString).Native(VSize).Instance(Velocity).EndParms();
    Fly.EndParms();
    Fly.Return().Nothing();
    Fly.WriteTo(Tick);
}
} // namespace GameScript
