// The engine package's level info (its game types) and game info.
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
// The game types as the level info's script knows them: type, class, mode
// in the level's table (0: not listed), name, and what kind of game it is.
enum
{
    // Each kind is one bit, so a game type can be of several kinds at once: the co-op story is 1 +
    // 2 + 16 = 19.
    KIND_Squad = 1,
    KIND_Cooperative = 2,
    KIND_Adversarial = 4,
    KIND_TeamAdversarial = 8,
    KIND_Multiplayer = 16,
};
// One row feeds two places: the switches of the game-type events, and the level info's default
// GameTypeTable, where only rows with a mode appear.
struct FSampleGameType
{
    BYTE Type;
    const char* Class;
    BYTE Mode;
    const char* Name;
    INT Kinds;
};
// Class names and types must both stay unique, because the switches look rows up in either
// direction and the first match answers. Type 0 has to stay free, as it is the answer for an
// unknown class. A row with no kinds, such as type 4, makes every predicate false.
const FSampleGameType SampleGameTypes[] = {
    {1, "KvGame.KvStoryModeGame", 1, "Story", KIND_Squad},
    {2, "KvGame.KvPracticeModeGame", 1, "Practice", KIND_Squad},
    {3, "KvGame.KvCoopStoryModeGame", 2, "Co-op story", KIND_Squad | KIND_Cooperative | KIND_Multiplayer},
    {4, "KvGame.KvTerroristHuntGame", 1, "Terrorist hunt", 0},
    {5, "KvGame.KvCoopTerroristHuntGame", 2, "Co-op terrorist hunt", KIND_Cooperative | KIND_Multiplayer},
    {6, "KvGame.KvDeathMatch", 3, "Survival", KIND_Adversarial | KIND_Multiplayer},
    {7, "KvGame.KvTeamDeathMatchGame", 3, "Team survival", KIND_Adversarial | KIND_TeamAdversarial | KIND_Multiplayer},
    {8, "KvGame.KvSharpShooterGame", 3, "Sharpshooter", KIND_Adversarial | KIND_Multiplayer},
    {9, "KvGame.KvSharpShooterGameForSplitScreen", 0, "Split-screen sharpshooter", KIND_Adversarial},
    {10, "KvGame.KvTerroristHuntGameForSplitScreen", 0, "Split-screen terrorist hunt", 0},
    {11, "KvGame.KvPracticeModeGameForSplitScreen", 0, "Split-screen practice", KIND_Squad},
    {12, "KvGame.KvNoRules", 3, "No rules", KIND_Adversarial | KIND_Multiplayer},
};
// The order matters: the predicate at place i is declared as event 3 + i, and WriteGameTypeEvents
// gives it its body by that same place.
const std::pair<const char*, INT> GameTypePredicates[] = {
    {"IsGameTypeSquad", KIND_Squad},
    {"IsGameTypeCooperative", KIND_Cooperative},
    {"IsGameTypeAdversarial", KIND_Adversarial},
    {"IsGameTypeTeamAdversarial", KIND_TeamAdversarial},
    {"IsGameTypeMultiplayer", KIND_Multiplayer},
};

// The level info's game-type events, bodies to come (WriteGameTypeEvents):
// the class, the game type of a class, the name, then the predicates.
std::vector<UFunction*> DeclareGameTypeEvents(FScriptClassWriter& W)
{
    // WriteSwitchBody finds this parameter by the name "GameType", so each function that switches
    // on the byte has to share it.
    const FScriptParm Type{"GameType", T::Byte()};
    // The events are handed on by position: 0 the class name, 1 the type of a class, 2 the display
    // name, and the predicates from 3. A new event put in between would shift the bodies onto the
    // wrong functions.
    std::vector<UFunction*> Events;
    Events.push_back(W.Function("GetGameTypeClassName", {Type, {"ReturnValue", T::Str(), P::Return}}));
    Events.push_back(W.Function("GetEKvGameTypeFromClassName",
                                {{"ClassName", T::Str()}, {"ReturnValue", T::Byte(), P::Return}}));
    Events.push_back(W.Function("GetGameNameLocalization", {Type, {"ReturnValue", T::Str(), P::Return}}));
    for (const auto& Predicate : GameTypePredicates)
    {
        std::vector<FScriptParm> Parms{Type};
        // This predicate alone takes a second parameter. It is added before the return value, and
        // the switch built for the predicate reads GameType only.
        if (appStricmp(Predicate.first, "IsGameTypeMultiplayer") == 0)
            Parms.push_back({"Extra", T::Int()});
        Parms.push_back({"ReturnValue", T::Bool(), P::Return});
        Events.push_back(W.Function(Predicate.first, Parms));
    }
    return Events;
}

// A switch on the function's parameter (the byte "GameType", or the string
// "ClassName" for a value size of 0): Cases writes the cases (each with
// WriteCase), then the default returns what Default writes.
template <class FCases, class FDefault>
void WriteSwitchBody(UFunction* Function, BYTE ValueSize, FCases Cases, FDefault Default)
{
    // Both callbacks write into this one assembler, in the order the script runs: the switch and
    // its operand, the cases, then the default. The function must already have its parameters,
    // since the operand is looked up on it.
    FScriptAssembler A;
    A.Token(EX_Switch).Byte(ValueSize).Local(FindField<UProperty>(Function, ValueSize ? "GameType" : "ClassName"));
    Cases(A);
    // A case normally holds the offset of the next case. 0xFFFF in that place marks the default,
    // which ends the chain, so it has to come after all the cases.
    A.Token(EX_Case).Word(0xFFFF);
    // This writes only the start of the return statement. Default must then write exactly one
    // expression, the value returned.
    A.Return();
    Default(A);
    A.Return().Nothing(); // the closing return the compiler adds
    A.WriteTo(Function);
}

// One case: its value, then (unless it falls through) the answer returned.
template <class FValue, class FAnswer>
void WriteCase(FScriptAssembler& A, FValue Value, FAnswer Answer, bool bFallThrough = false)
{
    A.Token(EX_Case);
    // A value that does not match sends the script to the next case, whose place is known only
    // after this case's answer has been written. The hole keeps room for that offset.
    const INT Next = A.Hole();
    Value(A);
    // Without a return the script runs on into the case that follows, so several values can share
    // one answer. The last case of such a run must not fall through, or it would run into the
    // default.
    if (!bFallThrough)
    {
        A.Return();
        Answer(A);
    }
    // The offset is patched for a falling case too, because it is still followed when the value
    // does not match.
    A.Patch(Next, A.Here());
}

// The stand-in's answers: the class, type and name of each game type, and
// the predicates by the kinds (false, empty or 0 past the table).
void WriteGameTypeEvents(const std::vector<UFunction*>& Events)
{
    // These helpers return small writers of one constant, which serve equally as a case's value, a
    // case's answer or a default. They capture the byte or the pointer by value, so they stay
    // usable after the helper has returned.
    auto ByteValue = [](BYTE V) { return [V](FScriptAssembler& A) { A.Token(EX_ByteConst).Byte(V); }; };
    auto StrValue = [](const char* S) { return [S](FScriptAssembler& A) { A.Token(EX_StringConst).Str(S); }; };
    auto Empty = [](FScriptAssembler& A) { A.Token(EX_StringConst).Str(""); };
    // Type to class: 1 answers "KvGame.KvStoryModeGame", and a type outside the table answers the
    // empty string.
    WriteSwitchBody(
        Events[0], 1,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, ByteValue(Type.Type), StrValue(Type.Class));
        },
        Empty);
    // The reverse lookup, class to type. A value size of 0 makes the switch read the string
    // ClassName, so the constants change sides: the class is now the case's value and the type its
    // answer.
    WriteSwitchBody(
        Events[1], 0,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, StrValue(Type.Class), ByteValue(Type.Type));
        },
        ByteValue(0));
    // Type to display name, in the same shape as the first switch: 6 answers "Survival".
    WriteSwitchBody(
        Events[2], 1,
        [&](FScriptAssembler& A) {
            for (const FSampleGameType& Type : SampleGameTypes)
                WriteCase(A, ByteValue(Type.Type), StrValue(Type.Name));
        },
        Empty);
    for (size_t i = 0; i < std::size(GameTypePredicates); i++)
    {
        const INT Kind = GameTypePredicates[i].second;
        // The matching types are gathered first because a case must know whether another follows
        // it. For the squad kind they are 1, 2, 3 and 11.
        std::vector<BYTE> Types;
        for (const FSampleGameType& Type : SampleGameTypes)
            if (Type.Kinds & Kind)
                Types.push_back(Type.Type);
        WriteSwitchBody(
            Events[3 + i], 1,
            [&](FScriptAssembler& A) {
                // All but the last type fall through to the last one's return of true. For the
                // squad kind, 1, 2 and 3 fall through and 11 returns. For the team adversarial
                // kind 7 is the only type, so t + 1 < 1 is false and it returns at once. A kind
                // without types would leave just the default, false.
                for (size_t t = 0; t < Types.size(); t++)
                    WriteCase(A, ByteValue(Types[t]), [](FScriptAssembler& B) { B.Token(EX_True); },
                              t + 1 < Types.size());
            },
            [](FScriptAssembler& A) { A.Token(EX_False); });
    }
}

void WriteLevelInfo(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    // Classes that add nothing of their own to the script are written by a temporary writer and
    // finished at once.
    FScriptClassWriter(XN_NATIVE_SCRIPT(AInfo)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(ABrush));
        XN_SCRIPT_MEMBER(W, ABrush, PortalActor, T::Object(AActor::StaticClass()));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(AVolume)).Finish();
    {
        // A level's physics: gravity and the limits of falling and walking.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(APhysicsVolume));
        XN_SCRIPT_MEMBER(W, APhysicsVolume, Priority, T::Int());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, GroundFriction, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, TerminalVelocity, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, FluidFriction, T::Float());
        XN_SCRIPT_MEMBER(W, APhysicsVolume, Gravity, T::Struct(Core.Vector));
        // The reference points at the class's default values, seen as the native type. They are
        // set before Finish, as in the other classes here.
        APhysicsVolume& Defaults = W.Defaults<APhysicsVolume>();
        Defaults.GroundFriction = 8.0f;
        Defaults.TerminalVelocity = 2500.0f;
        Defaults.FluidFriction = 0.3f;
        // Z points up, so the negative value pulls down.
        Defaults.Gravity = FVector(0, 0, -950);
        // A temporary FEvents is enough for a single event; classes with several keep a named one.
        FEvents{W, Options.bNativeEvents}("PhysicsChangedFor", {{"Other", T::Object(AActor::StaticClass())}});
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(ADefaultPhysicsVolume)).Finish();
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(AZoneInfo));
        XN_SCRIPT_BOOL(W, AZoneInfo, bTerrainZone);
        XN_SCRIPT_BOOL(W, AZoneInfo, bAltSoundZone);
        XN_SCRIPT_ARRAY(W, AZoneInfo, Oceans, T::Object(AEOceanInfo::StaticClass()));
        XN_SCRIPT_ARRAY(W, AZoneInfo, LightProjectors, T::Object(AKvLightProjector::StaticClass()));
        XN_SCRIPT_MEMBER(W, AZoneInfo, SkyZone, T::Object(AZoneInfo::StaticClass()));
        W.Finish();
    }
    FScriptClassWriter(XN_NATIVE_SCRIPT(ASkyZoneInfo)).Finish();
    WriteWarpZoneScript();
    FScriptClassWriter(XN_NATIVE_SCRIPT(AAntiPortalActor)).Finish();
    // The game's scripted sequences derive from these.
    FScriptClassWriter(XN_NATIVE_SCRIPT(AKeypoint)).Finish();
    FScriptClassWriter(XN_NATIVE_SCRIPT(AAIScript)).Finish();
    // This writer stays open to the end of the function, because the struct, the HUD's members,
    // the events and the defaults below all go into the same class.
    FScriptClassWriter W(XN_NATIVE_SCRIPT(ALevelInfo));
    XN_SCRIPT_MEMBER(W, ALevelInfo, NetMode, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, HubStackDepth, T::Int());
    XN_SCRIPT_BOOL(W, ALevelInfo, bPathsRebuilt);
    XN_SCRIPT_BOOL(W, ALevelInfo, bBegunPlay);
    XN_SCRIPT_BOOL(W, ALevelInfo, bHighDetailMode);
    XN_SCRIPT_BOOL(W, ALevelInfo, bStartup);
    XN_SCRIPT_BOOL(W, ALevelInfo, bUseTrainingTextures);
    // The vision byte as one number (bit 6 bAllowPostRender), so that "SET
    // LevelInfo VisionFlags" switches vision.
    XN_SCRIPT_MEMBER(W, ALevelInfo, VisionFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TimeDilation, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, Brightness, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TimeSeconds, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, VoiceChatManager, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, Pauser, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, Game, T::Object(AGameInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, NavigationPointList, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_ActionSpotList, T::Object(AKvActionSpot::StaticClass()));
    // The count comes from the native array, so script and native code agree on its length.
    XN_SCRIPT_MEMBER(W, ALevelInfo, TerroristClasses, T::ClassOf(AActor::StaticClass()),
                     XN_SCRIPT_DIM(ALevelInfo, TerroristClasses));
    XN_SCRIPT_ARRAY(W, ALevelInfo, DeploymentZones, T::Object(AActor::StaticClass()));
    XN_SCRIPT_ARRAY(W, ALevelInfo, ScriptedControllers, T::Object(AController::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, m_DecalManager, T::Object(AActor::StaticClass()));
    // 64 masks of 64 bits: two script integers each.
    W.Prop("LinkedZones", STRUCT_OFFSET(ALevelInfo, LinkedZones), T::Int(), 2 * XN_SCRIPT_DIM(ALevelInfo, LinkedZones));
    XN_SCRIPT_MEMBER(W, ALevelInfo, SoundFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, ComputerName, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, EngineVersion, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, MinCompatibleVersion, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, DefaultGameClass, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, NextTravelURL, T::Str());
    XN_SCRIPT_MEMBER(W, ALevelInfo, TerroristClassNames, T::Str(), XN_SCRIPT_DIM(ALevelInfo, TerroristClassNames));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ActionState, T::Byte());
    XN_SCRIPT_BOOL(W, ALevelInfo, bLowFrameRate);
    XN_SCRIPT_BOOL(W, ALevelInfo, bVeryLowFrameRate);
    XN_SCRIPT_BOOL(W, ALevelInfo, bTravelItems);
    XN_SCRIPT_BOOL(W, ALevelInfo, bNoPrecachePass);
    // Set by a map whose player may give orders by voice.
    XN_SCRIPT_MEMBER(W, ALevelInfo, bTalkEnabled, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, ActivityState, T::Byte());
    XN_SCRIPT_MEMBER(W, ALevelInfo, SwitchCountdown, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, RenderFlags, T::Byte());
    using FGameTypeEntry = ALevelInfo::FGameTypeEntry;
    // The struct has to be made and finished before the table below can use it as its element
    // type.
    UStruct* Entry = W.NewStruct("GameTypeEntry");
    {
        // The native size is passed in so that the script steps through the table's rows at the
        // same distance as native code does.
        FScriptStructWriter S(Entry, (INT)sizeof(FGameTypeEntry));
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, GameType, T::Byte());
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, GameMode, T::Byte());
        XN_SCRIPT_MEMBER(S, FGameTypeEntry, Name, T::Str());
        S.Finish();
    }
    XN_SCRIPT_MEMBER(W, ALevelInfo, GameTypeTable, T::Struct(Entry), XN_SCRIPT_DIM(ALevelInfo, GameTypeTable));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ScopeBlurMask, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, ScopeBlurAdd, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, ALevelInfo, MotionBlurIntensity, T::Int());
    XN_SCRIPT_MEMBER(W, ALevelInfo, EffectAmount, T::Float());
    XN_SCRIPT_MEMBER(W, ALevelInfo, FloorTagLow, T::Int());
    XN_SCRIPT_MEMBER(W, ALevelInfo, FloorTagHigh, T::Int());
    HudLevelMembers(W);
    FEvents Event{W, Options.bNativeEvents};
    Event("ResetLevel", {{"bClearDynamic", T::Int()}, {"bResetOnly", T::Int()}});
    // The functions are declared while the class is still open, and the list is kept so that their
    // bodies can be written after Finish.
    const std::vector<UFunction*> GameTypeEvents = DeclareGameTypeEvents(W);
    // A factor of 1 leaves time at its normal speed.
    W.Defaults<ALevelInfo>().TimeDilation = 1.0f;
    // Zone ambient and light colours at their own strength.
    W.Defaults<ALevelInfo>().Brightness = 1.0f;
    // The world is drawn (the menus clear it while their pages are up).
    W.Defaults<ALevelInfo>().bAllowPostRender = 1;
    // The level's BSP model collides as the level info.
    W.Defaults<ALevelInfo>().bWorldGeometry = 1;
    // The game types the levels offer: the single-player ones (mode 1),
    // the cooperative and the adversarial ones.
    INT Row = 0;
    // Row counts only the rows that are filled, so skipped types leave no gaps: types 1 to 8 take
    // rows 0 to 7, 9 to 11 have mode 0 and are passed over, and 12 takes row 8. GameTypeTable must
    // have room for every type with a mode, nine at present, since Row is not checked against its
    // length.
    for (const FSampleGameType& Type : SampleGameTypes)
        if (Type.Mode)
        {
            FGameTypeEntry& Defaults = W.Defaults<ALevelInfo>().GameTypeTable[Row++];
            Defaults.GameType = Type.Type;
            Defaults.GameMode = Type.Mode;
            Defaults.Name = Type.Name;
        }
    W.Finish();
    // The bodies go to the functions by their place in the list, so it must be passed on exactly
    // as DeclareGameTypeEvents returned it.
    WriteGameTypeEvents(GameTypeEvents);
}

// Writes the game info's members, events and login. Login has a script body whatever bNativeEvents
// says, while the other functions go through FEvents.
void WriteGameInfo(const FEnginePackageOptions& Options)
{
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AGameInfo));
    XN_SCRIPT_MEMBER(W, AGameInfo, GameType, T::Byte());
    XN_SCRIPT_MEMBER(W, AGameInfo, RadarRule, T::Byte());
    XN_SCRIPT_MEMBER(W, AGameInfo, GameReplicationInfo, T::Object(AGameReplicationInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AGameInfo, NumPlayers, T::Int());
    XN_SCRIPT_MEMBER(W, AGameInfo, MaxPlayers, T::Int());
    HudGameInfoMembers(W);
    FEvents Event{W, Options.bNativeEvents};
    UClass* PlayerController = APlayerController::StaticClass();
    // Error is an out parameter, so the event can hand a message back to its caller. Login below
    // has one as well.
    Event("InitGame", {{"Options", T::Str()}, {"Error", T::Str(), P::Out}});
    Event("PostLogin", {{"NewPlayer", T::Object(PlayerController)}});
    Event("PreLogOut", {{"Exiting", T::Object(AController::StaticClass())}});
    Event("ResetRoundTime");
    Event("DetailChange");
    // Login spawns the player's controller and hands it back.
    FScriptAssembler Login;
    // The statement is return Spawn(class'PlayerController'), with the native call itself as the
    // value returned.
    Login.Return().Native(NativeSpawn);
    Login.Token(EX_ObjectConst).Object(PlayerController);
    // Arguments are read by position up to EndParms, so each of the five optional ones left out
    // needs its own Nothing.
    for (INT i = 0; i < 5; i++)
        Login.Nothing();
    Login.EndParms();
    Login.Return().Nothing(); // the closing return the compiler adds
    // The body is assembled before the function exists and passed in with it. That works because
    // it refers to none of Login's own parameters, unlike AddInteraction's, which has to wait for
    // its function.
    W.Function("Login",
               {{"Portal", T::Str()}, {"Options", T::Str()}, {"Error", T::Str(), P::Out},
                {"ReturnValue", T::Object(PlayerController), P::Return}},
               &Login);
    W.Finish();
}
} // namespace EngineScript
