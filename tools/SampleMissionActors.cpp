// The sample mission's terrorist, practice game, door and noise notes.
#include "tools/GameScript.h"

namespace GameScript
{
// "SampleMissionTerrorist": the sample mission's terrorist. Every hit is on
// the chest; the wounds lower its health points, which at 0 or below leave it
// dead; each wound and its death are kept in its class default "HitNote"
// (script cannot write to the log). Spawned by a deployment zone, it takes
// a patrolling controller, its template's weapon and its sound actor, and
// keeps its template and weapon in "SpawnNote".
void WriteSampleMissionTerrorist(UPackage* Game)
{
    UClass* const SoundInfoClass = WriteSampleTerroristSoundInfo(Game);
    FScriptClassWriter W(Game, "SampleMissionTerrorist", AKvTerrorist::StaticClass());
    UProperty* const Note = W.Prop("HitNote", -1, T::Str());
    UProperty* const SpawnNote = W.Prop("SpawnNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UClass* const ControllerClass = SampleControllerClass(Game, "SampleMissionController");
    UClass* const WaveControllerClass = SampleControllerClass(Game, "SampleWaveController");
    UFunction* const Finish =
        W.Function("FinishInitialization", {{"C", T::Object(AKvTerroristAI::StaticClass()), P::Local}});
    // As a deployment zone spawns it (the zone gives the mesh): drawn as a
    // mesh animated as it moves, walking, turning to its focus; another team
    // than the player's (1), seeing 3000 ahead, 90 degrees either side;
    // bullets hit it; 5 health points.
    {
        AKvTerrorist& D = W.Defaults<AKvTerrorist>();
        D.DrawType = DT_Mesh;
        D.bAnimateMovement = 1;
        SetSampleWalkAnims(D);
        D.Physics = PHYS_Walking;
        D.bCollideWorld = D.bMovable = 1;
        D.bTurnToFocus = 1;
        D.bCanWalk = 1;
        D.RotationRate = FRotator(0, 40000, 0);
        D.GroundSpeed = 900;
        D.AccelRate = 3000;
        D.Team = 1;
        D.EnemyTeamMask = 1u << 0;
        D.SightRadius = 3000;
        D.PeripheralVision = 0.0f;
        D.bCollideActors = D.bProjTarget = 1;
        D.m_iHealthPoints = 5;
        D.bSameZoneHearing = D.bAdjacentZoneHearing = D.bLOSHearing = D.bMuffledHearing = 1;
    }
    UFunction* const Part = W.Function("WhichBodyPartWasHit", {{"HitLocation", Vector},
                                                                {"Momentum", Vector},
                                                                {"ReturnValue", T::Byte(), P::Return}});
    UFunction* const Wounded = W.Function("SetWoundedHealthState", {{"Wounds", T::Int()}});
    UFunction* const Died = W.Function("KvDied", {{"Killer", T::Object(APawn::StaticClass())}, {"Momentum", Vector}});
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: terrorist";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Subtract = FindField<UFunction>(UObject::StaticClass(), "Subtract_IntInt");
    UFunction* const LessEqual = FindField<UFunction>(UObject::StaticClass(), "LessEqual_IntInt");
    UProperty* const Health = FindField<UProperty>(AKvPawn::StaticClass(), "m_iHealthPoints");
    UProperty* const State = FindField<UProperty>(APawn::StaticClass(), "HealthState");
    if (!Concat || !Itoa || !Subtract || !LessEqual || !Health || !State)
        appErrorf("Write the engine's script before the sample mission's terrorist");

    FScriptAssembler Chest;
    Chest.Return().Token(EX_ByteConst).Byte(1);
    Chest.Return().Nothing();
    Chest.WriteTo(Part);

    // m_iHealthPoints = m_iHealthPoints - Wounds; if (m_iHealthPoints <= 0) HealthState = 4;
    // default.HitNote = default.HitNote $ ", wounded " $ string(Wounds);
    FScriptAssembler Wound;
    UProperty* const Wounds = FindField<UProperty>(Wounded, "Wounds");
    Wound.Let().Instance(Health).Native(Subtract->NativeIndex).Instance(Health).Local(Wounds).EndParms();
    Wound.Token(EX_JumpIfNot);
    const INT Alive = Wound.Hole();
    Wound.Native(LessEqual->NativeIndex).Instance(Health).Token(EX_IntZero).EndParms();
    Wound.Let().Instance(State).Token(EX_ByteConst).Byte(4);
    Wound.Patch(Alive, Wound.Here());
    Wound.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Wound.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", wounded ").EndParms();
    Wound.Native(Itoa->NativeIndex).Local(Wounds).EndParms().EndParms();
    Wound.Return().Nothing();
    Wound.WriteTo(Wounded);

    // default.HitNote = default.HitNote $ ", KvDied";
    FScriptAssembler Death;
    Death.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Death.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", KvDied").EndParms();
    Death.Return().Nothing();
    Death.WriteTo(Died);

    // FinishInitialization, once its zone has equipped it:
    //     C = SampleMissionController(Spawn(class'SampleMissionController'));
    //     Owner = C; Controller = C; m_pTerroristAI = C;
    //     C.Pawn = self; C.m_pawn = self; C.m_pTerrorist = self;
    //     EngineWeapon = Spawn(class<Actor>(DynamicLoadObject(m_szPrimaryWeapon, class'Class')), self);
    //     EngineWeapon.Instigator = self;
    //     (its sound actor, below)
    //     default.SpawnNote = "SampleMission: zone spawned a terrorist of template " $ m_szTemplateName
    //         $ " with " $ m_szPrimaryWeapon;
    UClass* const Actor = AActor::StaticClass();
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    UProperty* const Owner = FindField<UProperty>(Actor, "Owner");
    UProperty* const Instigator = FindField<UProperty>(Actor, "Instigator");
    UProperty* const Controller = FindField<UProperty>(APawn::StaticClass(), "Controller");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const AI = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_pTerroristAI");
    UProperty* const Template = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_szTemplateName");
    UProperty* const Primary = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_szPrimaryWeapon");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Terrorist = FindField<UProperty>(AKvTerroristAI::StaticClass(), "m_pTerrorist");
    UProperty* const SoundInfo = FindField<UProperty>(AKvPawn::StaticClass(), "m_SoundRepInfo");
    UProperty* const SoundPawn = FindField<UProperty>(AKvSoundReplicationInfo::StaticClass(), "m_PawnOwner");
    if (!Spawn || !Load || !Owner || !Instigator || !Controller || !Weapon || !AI || !Template || !Primary || !Pawn ||
        !GamePawn || !Terrorist || !SoundInfo || !SoundPawn)
        appErrorf("Write the engine's and the terrorists' scripts before the sample mission's terrorist");
    UProperty* const C = FindField<UProperty>(Finish, "C");
    FScriptAssembler Init;
    // A wave's spawning point (a point zone) sends its terrorist in under a
    // wave controller; any other zone's patrols.
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UFunction* const EqualObjects = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_ObjectObject");
    UProperty* const Zone = FindField<UProperty>(AKvTerrorist::StaticClass(), "m_DZone");
    if (!NotEqualObjects || !EqualObjects || !Zone)
        appErrorf("Write the engine's and the terrorists' scripts before the sample mission's terrorist");
    auto SpawnController = [&](UClass* Class) {
        Init.Let().Local(C).Token(EX_DynamicCast).Object(AKvTerroristAI::StaticClass()).Native(Spawn->NativeIndex);
        Init.Token(EX_ObjectConst).Object(Class);
        for (INT i = 0; i < 5; i++)
            Init.Nothing();
        Init.EndParms();
    };
    Init.Token(EX_JumpIfNot);
    const INT NotWave = Init.Hole();
    Init.Native(NotEqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvDZonePoint::StaticClass());
    Init.Instance(Zone).Token(EX_NoObject).EndParms();
    SpawnController(WaveControllerClass);
    Init.Token(EX_Jump);
    const INT Spawned = Init.Hole();
    Init.Patch(NotWave, Init.Here());
    SpawnController(ControllerClass);
    Init.Patch(Spawned, Init.Here());
    for (UProperty* Own : {Owner, Controller, AI})
        Init.Let().Instance(Own).Local(C);
    for (UProperty* Back : {Pawn, GamePawn, Terrorist})
    {
        Init.Let().Token(EX_Context).Local(C);
        Init.ContextMember(8, [&] { Init.Instance(Back); });
        Init.Token(EX_Self);
    }
    Init.Let().Instance(Weapon).Native(Spawn->NativeIndex).Token(EX_MetaCast).Object(Actor);
    Init.Token(EX_FinalFunction).Object(Load).Instance(Primary);
    Init.Token(EX_ObjectConst).Object(UClass::StaticClass()).Nothing().EndParms();
    Init.Token(EX_Self);
    for (INT i = 0; i < 4; i++)
        Init.Nothing();
    Init.EndParms();
    Init.Let().Token(EX_Context).Instance(Weapon);
    Init.ContextMember(8, [&] { Init.Instance(Instigator); });
    Init.Token(EX_Self);
    //     m_SoundRepInfo = KvSoundReplicationInfo(Spawn(class'SampleTerroristSoundInfo'));
    //     m_SoundRepInfo.m_PawnOwner = self;
    Init.Let().Instance(SoundInfo).Token(EX_DynamicCast).Object(AKvSoundReplicationInfo::StaticClass());
    Init.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(SoundInfoClass);
    for (INT i = 0; i < 5; i++)
        Init.Nothing();
    Init.EndParms();
    Init.Let().Token(EX_Context).Instance(SoundInfo);
    Init.ContextMember(8, [&] { Init.Instance(SoundPawn); });
    Init.Token(EX_Self);
    // The wave keeps its own note: only another zone's terrorist writes this one.
    Init.Token(EX_JumpIfNot);
    const INT FromWave = Init.Hole();
    Init.Native(EqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvDZonePoint::StaticClass());
    Init.Instance(Zone).Token(EX_NoObject).EndParms();
    Init.Let().Token(EX_DefaultVariable).Object(SpawnNote);
    Init.Native(Concat->NativeIndex).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Init.Token(EX_StringConst).Str("SampleMission: zone spawned a terrorist of template ");
    Init.Instance(Template).EndParms();
    Init.Token(EX_StringConst).Str(" with ").EndParms();
    Init.Instance(Primary).EndParms();
    Init.Patch(FromWave, Init.Here());
    Init.Return().Nothing();
    Init.WriteTo(Finish);
}

// "KvPracticeModeGame": the training maps' game; two seconds after play
// starts it tells the game manager that the mission's end is reached.
void WritePracticeModeGame(UPackage* Game)
{
    constexpr INT NativeEndMissionReached = 2894;
    UFunction* GetGameManager = FindField<UFunction>(AActor::StaticClass(), "GetGameManager");
    if (!GetGameManager)
        appErrorf("Write the engine's script before the practice game");
    FScriptClassWriter W(Game, "KvPracticeModeGame", AKvGameInfo::StaticClass());
    FScriptAssembler Timer;
    Timer.Token(EX_Context).Native(GetGameManager->NativeIndex).EndParms().ContextMember(
        0, [&] { Timer.Native(NativeEndMissionReached).EndParms(); });
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);
    W.Defaults<AActor>().TimerRate = 2.0f;
    W.Finish();
}

// The sample door's answer to the team's question whether it swings towards
// an actor, the swing test of the door's native side on the actor's place
// (the panel's middle 64 back from the hinge along the door's heading X, the
// panel's normal X x (0, 0, 1), both kept as the native test keeps them):
//     event bool DoorOpenTowardsActor(Actor Other, bool bCheck)
//     {
//         m_vDoorCentre = Location - 64 * vector(Rotation);
//         m_vDoorNormal = vector(Rotation) cross vect(0, 0, 1);
//         return ((m_vDoorCentre - Other.Location) dot m_vDoorNormal > 0) ^^ m_bOpenTowardNormal;
//     }
void WriteSampleDoorSwing(FScriptClassWriter& W)
{
    constexpr BYTE RotatorToVector = 57;
    constexpr INT Subtract = 216, Scale = 213, Dot = 219, Cross = 220, Greater = 177, Xor = 131;
    UClass* const Door = AKvIORotatingDoor::StaticClass();
    UProperty* const Centre = FindField<UProperty>(Door, "m_vDoorCentre");
    UProperty* const Normal = FindField<UProperty>(Door, "m_vDoorNormal");
    UProperty* const Sense = FindField<UProperty>(Door, "m_bOpenTowardNormal");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    if (!Centre || !Normal || !Sense || !Location || !Rotation)
        appErrorf("Write the doors' scripts before the sample door");
    UFunction* const Answer =
        W.Function("DoorOpenTowardsActor", {{"Other", T::Object(AActor::StaticClass())}, {"bCheck", T::Bool()},
                                            {"ReturnValue", T::Bool(), P::Return}});
    auto Heading = [&](FScriptAssembler& A) { A.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation); };
    FScriptAssembler A;
    A.Let().Instance(Centre).Native(Subtract).Instance(Location);
    A.Native(Scale).Token(EX_FloatConst).Float(64.0f);
    Heading(A);
    A.EndParms().EndParms();
    A.Let().Instance(Normal).Native(Cross);
    Heading(A);
    A.Token(EX_VectorConst).Float(0).Float(0).Float(1).EndParms();
    A.Return().Native(Xor).Native(Greater).Native(Dot).Native(Subtract).Instance(Centre);
    A.Token(EX_Context).Local(FindField<UProperty>(Answer, "Other"));
    A.ContextMember(12, [&] { A.Instance(Location); });
    A.EndParms().Instance(Normal).EndParms().Token(EX_FloatConst).Float(0.0f).EndParms().Instance(Sense).EndParms();
    A.Return().Nothing();
    A.WriteTo(Answer);
}

// "SampleDoor": the sample mission's door, locked in its map. As play
// begins it shuts itself on the path network and keeps in its class
// default "DoorNote" (script cannot write to the log) the cost its first
// node then has:
//     SetDoorState(true);
//     default.DoorNote = "SampleMission: door shut and locked, node cost " $ string(m_DoorActorA.BaseCost);
void WriteSampleDoor(UPackage* Game)
{
    constexpr INT NativeSetDoorState = 2017;
    UClass* const Door = AKvIORotatingDoor::StaticClass();
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const NodeA = FindField<UProperty>(Door, "m_DoorActorA");
    UProperty* const Cost = FindField<UProperty>(ANavigationPoint::StaticClass(), "BaseCost");
    if (!Itoa || !Concat || !NodeA || !Cost)
        appErrorf("Write the engine's and the doors' scripts before the sample door");
    FScriptClassWriter W(Game, "SampleDoor", Door);
    UProperty* const Note = W.Prop("DoorNote", -1, T::Str());
    FScriptAssembler Begin;
    Begin.Native(NativeSetDoorState).Token(EX_True).EndParms();
    Begin.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Begin.Token(EX_StringConst).Str("SampleMission: door shut and locked, node cost ");
    Begin.Native(Itoa->NativeIndex).Token(EX_Context).Instance(NodeA);
    Begin.ContextMember(4, [&] { Begin.Instance(Cost); });
    Begin.EndParms().EndParms();
    Begin.Return().Nothing();
    W.Function("PostBeginPlay", {}, &Begin);
    SampleDoorUnlock(W);
    WriteSampleDoorSwing(W);
    W.Finish();
}

// The noise manager's script declares its two events; the sample mission
// fills their bodies.
void NoiseMgrMembers(FScriptClassWriter& W)
{
    W.Function("Init");
    W.Function("KvMakeNoise", {{"Type", T::Byte()}, {"Source", T::Object(AActor::StaticClass())}});
}

// The noise manager's events keep their notes in the class defaults of the
// sample mission's game, which owns the manager (script cannot write to the
// log):
//     Init: class'SampleMissionGame'.default.NoiseInitNote = "SampleMission: NoiseMgr Init";
//     KvMakeNoise: class'SampleMissionGame'.default.NoiseNote = "SampleMission: Noise " $ string(int(Type));
void WriteNoiseMgrNotes(UClass* GameClass)
{
    constexpr BYTE ByteToInt = 58;
    UClass* const Manager = UKvNoiseMgr::StaticClass();
    UFunction* const Init = FindField<UFunction>(Manager, "Init");
    UFunction* const MakeNoise = FindField<UFunction>(Manager, "KvMakeNoise");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const InitNote = FindField<UProperty>(GameClass, "NoiseInitNote");
    UProperty* const NoiseNote = FindField<UProperty>(GameClass, "NoiseNote");
    if (!Init || !MakeNoise || Init->GetOuter() != Manager || !Itoa || !Concat || !InitNote || !NoiseNote)
        appErrorf("Write the noise manager and the sample mission's game before the noise manager's notes");
    auto GameDefault = [&](FScriptAssembler& Body, UProperty* Note) {
        Body.Let().Token(EX_ClassContext).Token(EX_ObjectConst).Object(GameClass);
        Body.ContextMember((BYTE)sizeof(FString), [&] { Body.Token(EX_DefaultVariable).Object(Note); });
    };
    FScriptAssembler Started;
    GameDefault(Started, InitNote);
    Started.Token(EX_StringConst).Str("SampleMission: NoiseMgr Init");
    Started.Return().Nothing();
    Started.WriteTo(Init);
    FScriptAssembler Heard;
    GameDefault(Heard, NoiseNote);
    Heard.Native(Concat->NativeIndex).Token(EX_StringConst).Str("SampleMission: Noise ");
    Heard.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    Heard.Local(FindField<UProperty>(MakeNoise, "Type")).EndParms().EndParms();
    Heard.Return().Nothing();
    Heard.WriteTo(MakeNoise);
}
} // namespace GameScript
