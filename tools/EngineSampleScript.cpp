// The engine package's mission description, sound sample, soft bodies, the
// sample projector and the test classes.
#include "tools/EngineScript.h"

#include "core/XnPackage.h"
#include "engine/XnClient.h"
#include "engine/XnInput.h"
#include "engine/XnInteractionMaster.h"
#include "engine/XnViewport.h"
#include "game/XnKvGame.h"
#include "game/XnKvReplicationInfo.h"
#include "materials/particles/XnBeamEmitter.h"
#include "materials/particles/XnMeshEmitter.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSparkEmitter.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "mesh/XnAnimNotify.h"
#include "mesh/XnKvAnimInfo.h"
#include "mesh/XnMesh.h"
#include "mesh/XnMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnStaticMeshActor.h"
#include "mesh/AEOceanInfo.h"
#include "mesh/XnTerrainInfo.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tools/SampleDisc.h"
#include "script/XnStack.h"
#include "softbody/XnKvRope.h"
#include "softbody/XnSoftBodyActor.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/GamePackages.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "physics/KScript.h"
#include "physics/XnConvexVolume.h"
#include "physics/XnMover.h"
#include "physics/XnPawn.h"
#include "render/projectors/AKvLightProjector.h"

namespace EngineScript
{
// The actor script's defaults on a native actor class's defaults (the native
// default objects were made before it set them).
void ActorDefaults(AActor& Defaults)
{
    // Reads the actor class's default object at the time of the call, so the actor script's
    // defaults have to be in place first. The six fields below are all that is carried over; other
    // values, such as bHidden or bMovable, are set by the class's own writer.
    const AActor& Actor = *(AActor*)AActor::StaticClass()->GetDefaultObject();
    Defaults.Role = Actor.Role;
    Defaults.DrawScale = Actor.DrawScale;
    Defaults.DrawScale3D = Actor.DrawScale3D;
    Defaults.bKeepInActorList = Actor.bKeepInActorList;
    Defaults.LightGroups = Actor.LightGroups;
    Defaults.MaxLights = Actor.MaxLights;
}


// The mission description: its mission file's values as configuration
// properties; "Reset" empties them, "Init" loads the mission file of the
// map the file name it is given names ("X_a.INI" or "X.INI": the maps
// folder's "X.ini"; the front end's "menu" runs on the entry level, whose
// file it reads).
void WriteMissionDescription(const FEnginePackageOptions& Options)
{
    using M = UKvMissionDescription;
    FScriptClassWriter W(XN_NATIVE_SCRIPT(M));
    UStruct* Kit = W.NewStruct("OperativeEquipment");
    {
        // The record is given the native struct's size, so that consecutive elements of the
        // m_aTeamEquipment array lie as far apart in script as they do in native code.
        FScriptStructWriter S(Kit, (INT)sizeof(FOperativeEquipment));
        XN_SCRIPT_MEMBER(S, FOperativeEquipment, Items, T::Str(), XN_SCRIPT_DIM(FOperativeEquipment, Items));
        S.Finish();
    }
    UStruct* Sounds = W.NewStruct("weaponsound");
    {
        FScriptStructWriter S(Sounds, (INT)sizeof(Fweaponsound));
        // The flag is given by offset and mask: offset 0 and mask 1 make it the lowest bit of the
        // record's first word.
        S.Bool("bUsed", 0, 1);
        XN_SCRIPT_MEMBER(S, Fweaponsound, ClassName, T::Str());
        XN_SCRIPT_MEMBER(S, Fweaponsound, SoundBanks, T::Str(), XN_SCRIPT_DIM(Fweaponsound, SoundBanks));
        S.Finish();
    }
    XN_SCRIPT_MEMBER(W, M, m_aNbOfSaves, T::Int(), XN_SCRIPT_DIM(M, m_aNbOfSaves), PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bReconMission, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeA, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeB, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bOperativeC, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bSuppressedTeamKit, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bHuntSuppressed, PF_Config);
    XN_SCRIPT_BOOL(W, M, m_bMixedTerroristVoices, PF_Config);
    // The two record arrays lack PF_Config, so unlike the flags above they are not among the
    // configuration properties.
    XN_SCRIPT_MEMBER(W, M, m_aTeamEquipment, T::Struct(Kit), XN_SCRIPT_DIM(M, m_aTeamEquipment));
    XN_SCRIPT_MEMBER(W, M, m_aWeaponSounds, T::Struct(Sounds), XN_SCRIPT_DIM(M, m_aWeaponSounds));
    UProperty* MapName = XN_SCRIPT_MEMBER(W, M, m_szMapName, T::Str(), 1, PF_Config);
    UProperty* LocalizationFile = XN_SCRIPT_MEMBER(W, M, LocalizationFile, T::Str(), 1, PF_Config);
    // Described to script as four strings in a row from the native member's offset, so the native
    // storage there has to hold four strings. The split-screen equipment below is laid out the
    // same way but without PF_Config.
    W.Prop("m_PlayerEquipment", STRUCT_OFFSET(M, m_PlayerEquipment), T::Str(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, M, SplitFaceIndex1, T::Int());
    XN_SCRIPT_MEMBER(W, M, SplitFaceIndex2, T::Int());
    W.Prop("SplitPlayer1Equipment", STRUCT_OFFSET(M, SplitPlayer1Equipment), T::Str(), 4);
    W.Prop("SplitPlayer2Equipment", STRUCT_OFFSET(M, SplitPlayer2Equipment), T::Str(), 4);
    for (const auto& [Name, Number] : {std::pair{"GetMissionBriefing", 2020}, std::pair{"GetMissionDebriefing", 2021},
                                       std::pair{"GetMissionName", 2022}, std::pair{"GetMissionLocation", 2023}})
        W.Function(Name, {{"ReturnValue", T::Str(), P::Return}}, nullptr, FUNC_Native, Number);
    // Parameters and locals share one list, as both are properties of the function. The two
    // parameters come first, so the native form can take entries 0 and 1 and leave out Cut and
    // Mission, which only the script body uses.
    const std::vector<FScriptParm> InitParms = {
        {"Info", T::Object(ALevelInfo::StaticClass())},
        {"MissionFile", T::Str()},
        {"Cut", T::Int(), P::Local},
        {"Mission", T::Str(), P::Local},
    };
    // With native events both functions are declared as natives, and the work ends here because
    // there is no script body to assemble.
    if (Options.bNativeEvents)
    {
        FEvents Event{W, 1};
        Event("Reset");
        Event("Init", {InitParms[0], InitParms[1]});
        W.Finish();
        return;
    }
    // Both functions are declared without a body at first: Init's code refers to its own
    // parameters and locals, and those properties can be looked up only after the declaration.
    UFunction* Reset = W.Function("Reset");
    UFunction* Init = W.Function("Init", InitParms);
    W.Finish();

    FScriptAssembler R;
    // Reset assigns these two texts alone; the other configuration properties keep the values they
    // held.
    for (UProperty* Text : {MapName, LocalizationFile})
        R.Let().Instance(Text).Token(EX_StringConst).Str("");
    R.Return().Nothing();
    R.WriteTo(Reset);

    UProperty* File = FindField<UProperty>(Init, "MissionFile");
    UProperty* Cut = FindField<UProperty>(Init, "Cut");
    UProperty* Mission = FindField<UProperty>(Init, "Mission");
    FScriptAssembler A;
    // Emits Cut = InStr(MissionFile, Tail). InStr gives the zero-based position of the tail, or -1
    // when it is absent, and the test for less than zero relies on that.
    auto CutAt = [&](const char* Tail) {
        A.Let().Local(Cut).Native(NativeInStr).Local(File).Token(EX_StringConst).Str(Tail).EndParms();
    };
    // The longer tail is tried first because a name ending in _a.INI also contains .INI. For
    // Dock_a.INI the first search gives 4 and the mission is Dock; searching for .INI first would
    // give 6 and leave Dock_a. For Dock.INI the first search gives -1, the second gives 4, and the
    // mission is Dock again.
    CutAt("_a.INI");
    A.Token(EX_JumpIfNot);
    // The jump target comes before the condition in the code stream, so a hole is reserved and
    // patched once the end of the skipped part is known. The jump is taken when the first search
    // succeeded.
    const INT Found = A.Hole();
    A.Native(NativeLessInt).Local(Cut).Token(EX_IntZero).EndParms();
    CutAt(".INI");
    A.Patch(Found, A.Here());
    A.Let().Local(Mission).Native(NativeLeft).Local(File).Local(Cut).EndParms();
    A.Token(EX_JumpIfNot);
    // The comparison is UnrealScript's ~= operator, which ignores case, so Menu matches as well as
    // menu. Any other name jumps over the assignment of Entry.
    const INT NotMenu = A.Hole();
    A.Native(NativeComplementEqualStr).Local(Mission).Token(EX_StringConst).Str("menu").EndParms();
    A.Let().Local(Mission).Token(EX_StringConst).Str("Entry");
    A.Patch(NotMenu, A.Here());
    // Nested calls are written outermost first: LoadConfig receives (folder + Mission) +
    // extension, so Dock becomes ..\Maps\Dock.ini. The three EndParms close the inner
    // concatenation, the outer one and LoadConfig, in that order.
    A.Native(NativeLoadConfig).Native(NativeConcat);
    A.Native(NativeConcat).Token(EX_StringConst).Str("..\\Maps\\").Local(Mission).EndParms();
    A.Token(EX_StringConst).Str(".ini").EndParms().EndParms();
    A.Return().Nothing();
    A.WriteTo(Init);
}

// "SoundSampleActor": every second asks for its music (which plays on once
// started) and plays its footstep (the sound map of the level being played
// holds both).
void WriteSoundSample()
{
    // Asks for the package by name again, which returns the one already made, so the class lands
    // in the same package that is saved later.
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    UClass* Actor = AActor::StaticClass();
    FScriptClassWriter W(Engine, "SoundSampleActor", Actor);
    // An offset of -1 is passed because the class is script only, with no native member to place
    // these on.
    UProperty* Music = W.Prop("Music", -1, T::Object(USound::StaticClass()));
    UProperty* Footstep = W.Prop("Footstep", -1, T::Object(USound::StaticClass()));

    FScriptAssembler Timer;
    // PlayMusic is called through its function object, so it has to exist on the actor class by
    // now, while PlaySound below is called by native number.
    Timer.Token(EX_FinalFunction).Object(FindField<UFunction>(Actor, "PlayMusic"));
    Timer.Instance(Music).Token(EX_IntZero).EndParms();
    Timer.Native(NativePlaySound).Instance(Footstep).Token(EX_ByteConst).Byte(3).EndParms();
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);

    // The timer runs once a second; without the loop flag it would fire a single time.
    W.Defaults<AActor>().TimerRate = 1.0f;
    W.Defaults<AActor>().bTimerLoop = 1;
    // Full volume within 300 units, fading out to 2,900 (in hundredths of
    // the sound engine's distances).
    W.Defaults<AActor>().RollOffSaturation = 300.0f;
    W.Defaults<AActor>().RollOffTransition = 1000.0f;
    W.Defaults<AActor>().RollOffInaudible = 2900.0f;
    W.Finish();
}

// The soft-body actor with its natives and the
// events its body sends, the static rope's actor and the actor meant to
// hang on a body. The soft-body actors carry bHasSoftBody in their
// defaults, the rope actor bHasRope.
void WriteSoftBodies(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        using A = AKvSoftBodyActor;
        FScriptClassWriter W(XN_NATIVE_SCRIPT(A));
        UStruct* Attachment = W.NewStruct("SBAttachment");
        {
            FScriptStructWriter S(Attachment, (INT)sizeof(FSBAttachment));
            XN_SCRIPT_MEMBER(S, FSBAttachment, Actor, T::Object(AActor::StaticClass()));
            XN_SCRIPT_MEMBER(S, FSBAttachment, Vertex, T::Int());
            XN_SCRIPT_MEMBER(S, FSBAttachment, XVertex, T::Int());
            XN_SCRIPT_MEMBER(S, FSBAttachment, ZVertex, T::Int());
            S.Finish();
        }
        XN_SCRIPT_MEMBER(W, A, ExplosionHitID, T::Byte());
        XN_SCRIPT_MEMBER(W, A, HitResponse, T::Float());
        XN_SCRIPT_MEMBER(W, A, SoftBody, T::Object(UKvSoftBody::StaticClass()));
        // A dynamic array, unlike the fixed ones of the mission description, so its length is not
        // part of the class layout.
        XN_SCRIPT_ARRAY(W, A, Attachments, T::Struct(Attachment));
        XN_SCRIPT_MEMBER(W, A, ExplosionLocation, T::Struct(Core.Vector));
        XN_SCRIPT_MEMBER(W, A, ExplosionMomentum, T::Struct(Core.Vector));
        UClass* Actor = AActor::StaticClass();
        // Kept so that the body below can take the native number from the declaration instead of
        // repeating 1137.
        UFunction* const BulletHit =
            W.Function("SBBulletHit", {{"HitLocation", T::Struct(Core.Vector)}}, nullptr, FUNC_Native, 1137);
        // A bullet's hit pushes the body along the bullet:
        // event int KvTakeDamage(...) { SBBulletHit(Momentum); return 0; }
        UFunction* const TakeDamage = W.Function("KvTakeDamage", {{"Kill", T::Int()},
                                                                  {"Stun", T::Int()},
                                                                  {"InstigatedBy", T::Object(APawn::StaticClass())},
                                                                  {"HitLocation", T::Struct(Core.Vector)},
                                                                  {"Momentum", T::Struct(Core.Vector)},
                                                                  {"DamageType", T::Byte()},
                                                                  {"PreviousHits", T::Int()},
                                                                  {"ReturnValue", T::Int(), P::Return}});
        FScriptAssembler Hit;
        Hit.Native(BulletHit->NativeIndex).Local(FindField<UProperty>(TakeDamage, "Momentum")).EndParms();
        Hit.Return().Token(EX_IntZero);
        Hit.WriteTo(TakeDamage);
        W.Function("SBExplosionHit", {{"Location", T::Struct(Core.Vector)}, {"Momentum", T::Struct(Core.Vector)}},
                   nullptr, FUNC_Native, 1138);
        W.Function("RemoveAttach", {{"Actor", T::Object(Actor)}}, nullptr, FUNC_Native, 1164);
        // Only the two events below follow the option; KvTakeDamage keeps its script body either
        // way.
        FEvents Event{W, Options.bNativeEvents};
        Event("CollidedBy", {{"Other", T::Object(Actor)}});
        Event("ReplicateExplosionHit", {{"Location", T::Struct(Core.Vector)}, {"Momentum", T::Struct(Core.Vector)}});
        ActorDefaults(W.Defaults<AActor>());
        W.Defaults<AActor>().bHasSoftBody = 1;
        W.Finish();
    }
    {
        // The static rope's actor: its primitive and the tube's sizes.
        using A = AKvRopeActor;
        FScriptClassWriter W(XN_NATIVE_SCRIPT(A));
        XN_SCRIPT_MEMBER(W, A, NumSegments, T::Int());
        XN_SCRIPT_MEMBER(W, A, RopeRadius, T::Float());
        XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
        XN_SCRIPT_MEMBER(W, A, TexVLength, T::Float());
        XN_SCRIPT_MEMBER(W, A, Rope, T::Object(UKvRope::StaticClass()));
        ActorDefaults(W.Defaults<AActor>());
        W.Defaults<AActor>().bHasRope = 1;
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AKvSBAttachment));
    // The body moves it onto its vertex every step.
    ActorDefaults(W.Defaults<AActor>());
    W.Defaults<AActor>().bMovable = 1;
    W.Function("CheckSBOwner",
               {{"Dir", T::Struct(Core.Vector)},
                {"Scale", T::Float()},
                {"ReturnValue", T::Struct(Core.Vector), P::Return}},
               nullptr, FUNC_Native, 3525);
    W.Finish();
}

// "SampleProjector" and "SampleLightProjector": a projector and a light
// projector that attach themselves as play begins.
void WriteSampleProjector()
{
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    // The light projector gets no AttachProjector of its own in WriteProjectors, so for it the
    // lookup has to reach the one declared on the projector class.
    for (auto [Name, Base] : {std::pair{"SampleProjector", AProjector::StaticClass()},
                              std::pair{"SampleLightProjector", AKvLightProjector::StaticClass()}})
    {
        FScriptClassWriter W(Engine, Name, Base);
        FScriptAssembler Begin;
        Begin.Token(EX_FinalFunction).Object(FindField<UFunction>(Base, "AttachProjector")).EndParms();
        Begin.Return().Nothing();
        // The body holds that one call and does not run a parent's PostBeginPlay.
        W.Function("PostBeginPlay", {}, &Begin);
        W.Finish();
    }
}

// Script-only classes the tests use.
void WriteTestClasses()
{
    UPackage* Engine = UObject::CreatePackage(nullptr, "Engine");
    // TestGame adds nothing to the game info: it can be found under its own name and inherits the
    // rest.
    FScriptClassWriter Game(Engine, "TestGame", AGameInfo::StaticClass());
    Game.Finish();
}
} // namespace EngineScript
