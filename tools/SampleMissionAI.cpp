// The sample mission's controllers: the terrorist's and its backup, the
// team and its members' controller, the wave's and the hostage's.
#include "tools/GameScript.h"

namespace GameScript
{
// The sample terrorists' controllers hear noises of types 1, 2 and 4, not
// 3 (their pawns' hearing, the sample terrorist's defaults: in their zone,
// in the zones connected to it, and muffled noises).
void SampleTerroristHearing(FScriptClassWriter& W)
{
    AKvTerroristAI& AI = W.Defaults<AKvTerroristAI>();
    AI.m_bHearsNoiseTypes1And4 = AI.m_bHearsNoiseType2 = 1;
    AI.m_bHearsNoiseType3 = 0;
}

// "SampleMissionController": the sample mission's terrorist controller. Its
// state code patrols: it takes the next node (GetNextRandomNode), walks the
// route there (FollowPathTo) and keeps in its class default "ArrivalNote"
// (script cannot write to the log) each node it heads for and whether it
// got there, resting a second when there is no way. The first time its
// pawn sees the player ("SeePlayer") it checks the shot from its pawn's
// firing point (HaveAClearShot), fires the rifle at him when clear, keeps
// "SampleMission: terrorist sees player, " and "clear shot, fires" or "no
// clear shot" in "SightNote", and calls its group (MakeBackupList,
// CallBackupForAttack at the player's place). Every tick it keeps the
// sequence and frame its pawn's forward movement channel (4) plays in
// "WalkAnim" and "WalkFrame".
void WriteSampleMissionController(UPackage* Game)
{
    constexpr BYTE ByteToInt = 58, VectorToString = 88;
    FScriptClassWriter W(Game, "SampleMissionController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Node = W.Prop("PatrolNode", -1, T::Object(ANavigationPoint::StaticClass()));
    UProperty* const Sightings = W.Prop("Sightings", -1, T::Int());
    UProperty* const Note = W.Prop("ArrivalNote", -1, T::Str());
    UProperty* const SightNote = W.Prop("SightNote", -1, T::Str());
    UProperty* const Walk[] = {W.Prop("WalkAnim", -1, T::Name()), W.Prop("WalkFrame", -1, T::Float()),
                               W.Prop("WalkRate", -1, T::Float())};
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    UClass* const Actor = AActor::StaticClass();
    UClass* const Controller = AController::StaticClass();
    UProperty* const Location = FindField<UProperty>(Actor, "Location");
    UProperty* const MoveResult = FindField<UProperty>(Controller, "MoveResult");
    UProperty* const Pawn = FindField<UProperty>(Controller, "Pawn");
    UProperty* const Enemy = FindField<UProperty>(Controller, "Enemy");
    UProperty* const Target = FindField<UProperty>(Controller, "Target");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const EqualInts = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_IntInt");
    UFunction* const Sleep = FindField<UFunction>(Actor, "Sleep");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    UFunction* const GetAnimParams = FindField<UFunction>(Actor, "GetAnimParams");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Location || !MoveResult || !Pawn || !Enemy || !Target || !GamePawn || !Weapon || !GotoState || !Concat ||
        !EqualInts || !Sleep || !FireBullet || !GetAnimParams || !NotEqualObjects)
        appErrorf("Write the engine's and the weapons' scripts before the sample mission's controller");
    constexpr INT GetNextRandomNode = 1820, FollowPathTo = 1814, HaveAClearShot = 1827, MakeBackupList = 1822,
                  CallBackupForAttack = 1821, GetFiringStartPoint = 1860;

    // SeePlayer(Seen):
    // if (Sightings == 0)
    // {
    //     Sightings = 1;
    //     if (HaveAClearShot(m_pawn.GetFiringStartPoint(), Seen))
    //     {
    //         Enemy = Seen; Target = Seen;
    //         KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //         default.SightNote = "SampleMission: terrorist sees player, clear shot, fires";
    //     }
    //     else
    //         default.SightNote = "SampleMission: terrorist sees player, no clear shot";
    //     if (MakeBackupList())
    //         CallBackupForAttack(Seen.Location, 0);
    // }
    FScriptAssembler Sees;
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    UProperty* const Seen = FindField<UProperty>(SeePlayer, "Seen");
    Sees.Token(EX_JumpIfNot);
    const INT SeenBefore = Sees.Hole();
    Sees.Native(EqualInts->NativeIndex).Instance(Sightings).Token(EX_IntZero).EndParms();
    Sees.Let().Instance(Sightings).Token(EX_IntOne);
    Sees.Token(EX_JumpIfNot);
    const INT NoShot = Sees.Hole();
    Sees.Native(HaveAClearShot).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(12, [&] { Sees.Native(GetFiringStartPoint).EndParms(); });
    Sees.Local(Seen).EndParms();
    Sees.Let().Instance(Enemy).Local(Seen);
    Sees.Let().Instance(Target).Local(Seen);
    Sees.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(0, [&] { Sees.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Sees.Let().Token(EX_DefaultVariable).Object(SightNote);
    Sees.Token(EX_StringConst).Str("SampleMission: terrorist sees player, clear shot, fires");
    Sees.Token(EX_Jump);
    const INT Shot = Sees.Hole();
    Sees.Patch(NoShot, Sees.Here());
    Sees.Let().Token(EX_DefaultVariable).Object(SightNote);
    Sees.Token(EX_StringConst).Str("SampleMission: terrorist sees player, no clear shot");
    Sees.Patch(Shot, Sees.Here());
    Sees.Token(EX_JumpIfNot);
    const INT NoBackup = Sees.Hole();
    Sees.Native(MakeBackupList).EndParms();
    Sees.Native(CallBackupForAttack).Token(EX_Context).Local(Seen);
    Sees.ContextMember(12, [&] { Sees.Instance(Location); });
    Sees.Token(EX_ByteConst).Byte(0).EndParms();
    Sees.Patch(NoBackup, Sees.Here());
    Sees.Patch(SeenBefore, Sees.Here());
    Sees.Return().Nothing();
    Sees.WriteTo(SeePlayer);

    // Tick: if (Pawn != None) Pawn.GetAnimParams(4, default.WalkAnim, default.WalkFrame, default.WalkRate);
    FScriptAssembler Watch;
    Watch.Token(EX_JumpIfNot);
    const INT NoPawn = Watch.Hole();
    Watch.Native(NotEqualObjects->NativeIndex).Instance(Pawn).Token(EX_NoObject).EndParms();
    Watch.Token(EX_Context).Instance(Pawn);
    Watch.ContextMember(0, [&] {
        Watch.Token(EX_FinalFunction).Object(GetAnimParams).IntConst(4);
        for (UProperty* Out : Walk)
            Watch.Token(EX_DefaultVariable).Object(Out);
        Watch.EndParms();
    });
    Watch.Patch(NoPawn, Watch.Here());
    Watch.Return().Nothing();
    W.Function("Tick", {{"DeltaTime", T::Float()}}, &Watch);

    FScriptAssembler Begin;
    Begin.Native(GotoState->NativeIndex).Token(EX_NameConst).Name(FName("Patrol")).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("SetInitialState", {}, &Begin);

    // Begin:
    //     PatrolNode = GetNextRandomNode();
    //     default.ArrivalNote = default.ArrivalNote $ ", to " $ string(PatrolNode.Location);
    //     FollowPathTo(PatrolNode.Location,, PatrolNode);
    //     if (MoveResult == 1)
    //         default.ArrivalNote = default.ArrivalNote $ " reached";
    //     else
    //         Sleep(1.0);
    //     goto Begin;
    FScriptAssembler Patrol;
    auto NodeLocation = [&] {
        Patrol.Token(EX_Context).Instance(Node);
        Patrol.ContextMember(12, [&] { Patrol.Instance(Location); });
    };
    Patrol.Let().Instance(Node).Native(GetNextRandomNode).EndParms();
    Patrol.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Patrol.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", to ").EndParms();
    Patrol.Token(EX_PrimitiveCast).Byte(VectorToString);
    NodeLocation();
    Patrol.EndParms();
    Patrol.Native(FollowPathTo);
    NodeLocation();
    Patrol.Nothing().Instance(Node).EndParms();
    Patrol.Token(EX_JumpIfNot);
    const INT NotReached = Patrol.Hole();
    Patrol.Native(EqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Instance(MoveResult);
    Patrol.Token(EX_IntOne).EndParms();
    Patrol.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Patrol.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(" reached").EndParms();
    Patrol.Jump(0);
    Patrol.Patch(NotReached, Patrol.Here());
    Patrol.Native(Sleep->NativeIndex).Token(EX_FloatConst).Float(1.0f).EndParms();
    Patrol.Jump(0);
    W.State("Patrol", Patrol);
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: terrorist patrols";
}

// "SampleBackupController": the controller of the sample mission's second
// terrorist, of the first one's group. Called to attack
// ("GotoPointToAttack") it keeps "SampleMission: backup terrorist called to
// attack at " and the place in its class default "BackupNote"; it pays no
// heed to seeing the player.
void WriteSampleBackupController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88;
    FScriptClassWriter W(Game, "SampleBackupController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Note = W.Prop("BackupNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UFunction* const Attack = W.Function("GotoPointToAttack", {{"Destination", Vector},
                                                              {"Enemy", T::Object(APawn::StaticClass())}});
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    W.Finish();
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    if (!Concat)
        appErrorf("Write the core's script before the sample mission's backup controller");
    FScriptAssembler Called;
    Called.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Called.Token(EX_StringConst).Str("SampleMission: backup terrorist called to attack at ");
    Called.Token(EX_PrimitiveCast).Byte(VectorToString).Local(FindField<UProperty>(Attack, "Destination"));
    Called.EndParms();
    Called.Return().Nothing();
    Called.WriteTo(Attack);
    FScriptAssembler Ignore;
    Ignore.Return().Nothing();
    Ignore.WriteTo(SeePlayer);
}

// "SampleTeam": the player's team on the sample mission. It keeps the
// formations its member asks for ("RequestFormationChange") in its class
// default "FormationNote".
void WriteSampleTeam(UPackage* Game)
{
    constexpr BYTE ByteToInt = 58;
    FScriptClassWriter W(Game, "SampleTeam", AKvTalvernTeam::StaticClass());
    UProperty* const Note = W.Prop("FormationNote", -1, T::Str());
    UFunction* const Request = W.Function("RequestFormationChange", {{"Formation", T::Byte()}});
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: team formation requests";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    if (!Concat || !Itoa)
        appErrorf("Write the core's script before the sample team");
    // default.FormationNote = default.FormationNote $ " " $ string(int(Formation));
    FScriptAssembler Body;
    Body.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Body.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(" ").EndParms();
    Body.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    Body.Local(FindField<UProperty>(Request, "Formation")).EndParms().EndParms();
    Body.Return().Nothing();
    Body.WriteTo(Request);
}

// The sample door unlocks itself 0.8 s into play (its timer fires once):
//     m_bIsDoorLocked = false;
void SampleDoorUnlock(FScriptClassWriter& W)
{
    UProperty* const Locked = FindField<UProperty>(AKvIORotatingDoor::StaticClass(), "m_bIsDoorLocked");
    if (!Locked)
        appErrorf("Write the doors' scripts before the sample door");
    FScriptAssembler Unlock;
    Unlock.Token(EX_LetBool).Instance(Locked).Token(EX_False);
    Unlock.Return().Nothing();
    W.Function("Timer", {}, &Unlock);
    W.Defaults<AActor>().TimerRate = 0.8f;
}

// The sample team member's door: its pawn's m_Door names the node beyond
// a door on its way (the map sets it). Answers the note's property. Every half second its timer asks
// whether that door stands shut between pawn and node, and if so sends the
// controller to "OpenDoor"; the controller may open it only once it is
// unlocked. The controller keeps what happened in its class default
// "OpenDoorNote" (script cannot write to the log):
//     function Timer()
//     {
//         if (NeedToOpenDoor(m_pawn.m_Door))
//             GotoOpenDoorState(m_pawn.m_Door);
//     }
//     function bool CanOpenDoor(Actor RotatingDoor)
//     {
//         if (KvIORotatingDoor(RotatingDoor).m_bIsDoorLocked)
//             return false;
//         return true;
//     }
//     function OpenDoorFailed()
//     {
//         default.OpenDoorNote = default.OpenDoorNote $ ", door locked";
//     }
//     state OpenDoor
//     {
//     Begin:
//         default.OpenDoorNote = default.OpenDoorNote $ ", OpenDoor";
//         m_pawn.m_Door.m_RotatingDoor.SetDoorState(false);
//         MoveToward(m_pawn.m_Door);
//         default.OpenDoorNote = default.OpenDoorNote $ ", crossed to " $ string(m_pawn.Location);
//         m_pawn.m_Door = None;
//         GotoState(m_OpenDoorReturnState);
//     }
UProperty* SampleFollowerDoor(FScriptClassWriter& W)
{
    constexpr INT NativeNeedToOpenDoor = 1509, NativeGotoOpenDoorState = 1510, NativeSetDoorState = 2017,
                  NativeMoveToward = 502;
    constexpr BYTE VectorToString = 88;
    UProperty* const Pawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const ReturnState = FindField<UProperty>(AKvAIController::StaticClass(), "m_OpenDoorReturnState");
    UProperty* const DoorNode = FindField<UProperty>(AKvPawn::StaticClass(), "m_Door");
    UProperty* const Door = FindField<UProperty>(AKvDoor::StaticClass(), "m_RotatingDoor");
    UProperty* const Locked = FindField<UProperty>(AKvIORotatingDoor::StaticClass(), "m_bIsDoorLocked");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    if (!Pawn || !ReturnState || !DoorNode || !Door || !Locked || !Location || !Concat || !GotoState)
        appErrorf("Write the engine's, the pawns' and the doors' scripts before the sample team's controller");
    UProperty* const Note = W.Prop("OpenDoorNote", -1, T::Str());
    W.Defaults<AActor>().TimerRate = 0.5f;
    W.Defaults<AActor>().bTimerLoop = 1;
    auto PawnDoor = [&](FScriptAssembler& Body) {
        Body.Token(EX_Context).Instance(Pawn);
        Body.ContextMember(8, [&] { Body.Instance(DoorNode); });
    };
    auto AddToNote = [&](FScriptAssembler& Body, const char* Text) {
        Body.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
        Body.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(Text).EndParms();
    };

    FScriptAssembler Timer;
    Timer.Token(EX_JumpIfNot);
    const INT NoDoor = Timer.Hole();
    Timer.Native(NativeNeedToOpenDoor);
    PawnDoor(Timer);
    Timer.EndParms();
    Timer.Native(NativeGotoOpenDoorState);
    PawnDoor(Timer);
    Timer.EndParms();
    Timer.Patch(NoDoor, Timer.Here());
    Timer.Return().Nothing();
    W.Function("Timer", {}, &Timer);

    UFunction* const CanOpen =
        W.Function("CanOpenDoor", {{"RotatingDoor", T::Object(AActor::StaticClass())}, {"ReturnValue", T::Bool(), P::Return}});
    FScriptAssembler Ask;
    Ask.Token(EX_JumpIfNot);
    const INT Unlocked = Ask.Hole();
    Ask.Token(EX_Context).Token(EX_DynamicCast).Object(AKvIORotatingDoor::StaticClass());
    Ask.Local(FindField<UProperty>(CanOpen, "RotatingDoor"));
    Ask.ContextMember(4, [&] { Ask.Instance(Locked); });
    Ask.Return().Token(EX_False);
    Ask.Patch(Unlocked, Ask.Here());
    Ask.Return().Token(EX_True);
    Ask.Return().Nothing();
    Ask.WriteTo(CanOpen);

    FScriptAssembler Failed;
    AddToNote(Failed, ", door locked");
    Failed.Return().Nothing();
    W.Function("OpenDoorFailed", {}, &Failed);

    FScriptAssembler Open;
    AddToNote(Open, ", OpenDoor");
    Open.Token(EX_Context).Token(EX_Context);
    PawnDoor(Open);
    Open.ContextMember(8, [&] { Open.Instance(Door); });
    Open.ContextMember(0, [&] { Open.Native(NativeSetDoorState).Token(EX_False).EndParms(); });
    Open.Native(NativeMoveToward);
    PawnDoor(Open);
    Open.EndParms();
    Open.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Open.Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Open.Token(EX_StringConst).Str(", crossed to ").Token(EX_PrimitiveCast).Byte(VectorToString);
    Open.Token(EX_Context).Instance(Pawn);
    Open.ContextMember(12, [&] { Open.Instance(Location); });
    Open.EndParms().EndParms();
    Open.Let();
    PawnDoor(Open);
    Open.Token(EX_NoObject);
    Open.Native(GotoState->NativeIndex).Instance(ReturnState).Nothing().EndParms();
    W.State("OpenDoor", Open);
    return Note;
}

// "SampleTeamController": the controller of the sample mission's team
// member. Its state code follows the leader (its team's first member): the
// formation's heading is the leader's, the formation is checked
// (CheckEnvironment), the member walks to its place in it
// (GetTargetPosition, MoveToPosition) and rests half a second.
void WriteSampleTeamController(UPackage* Game)
{
    FScriptClassWriter W(Game, "SampleTeamController", AKvTalvernAI::StaticClass());
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    W.Defaults<AKvTalvernAI>().m_eFormation = FORM_Open;
    UClass* const Actor = AActor::StaticClass();
    UProperty* const Rotation = FindField<UProperty>(Actor, "Rotation");
    UProperty* const Pace = FindField<UProperty>(AKvTalvernAI::StaticClass(), "m_PaceMember");
    UProperty* const TeamManager = FindField<UProperty>(AKvTalvernAI::StaticClass(), "m_TeamManager");
    UProperty* const Members = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_Team");
    UProperty* const Heading = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_rTeamDirection");
    UFunction* const GotoState = FindField<UFunction>(UObject::StaticClass(), "GotoState");
    UFunction* const Sleep = FindField<UFunction>(Actor, "Sleep");
    if (!Rotation || !Pace || !TeamManager || !Members || !Heading || !GotoState || !Sleep)
        appErrorf("Write the engine's and the team's scripts before the sample team's controller");
    constexpr INT GetTargetPosition = 2202, CheckEnvironment = 2206, MoveToPosition = 2201;

    FScriptAssembler Begin;
    Begin.Native(GotoState->NativeIndex).Token(EX_NameConst).Name(FName("Follow")).Nothing().EndParms();
    Begin.Return().Nothing();
    W.Function("SetInitialState", {}, &Begin);

    // Begin:
    //     m_PaceMember = KvPawn(m_TeamManager.m_Team[0]);
    //     m_TeamManager.m_rTeamDirection = m_PaceMember.Rotation;
    //     CheckEnvironment();
    //     MoveToPosition(GetTargetPosition(), m_PaceMember.Rotation);
    //     Sleep(0.5);
    //     goto Begin;
    FScriptAssembler Follow;
    auto PaceRotation = [&] {
        Follow.Token(EX_Context).Instance(Pace);
        Follow.ContextMember(12, [&] { Follow.Instance(Rotation); });
    };
    Follow.Let().Instance(Pace).Token(EX_DynamicCast).Object(AKvPawn::StaticClass());
    Follow.Token(EX_Context).Instance(TeamManager);
    Follow.ContextMember(8, [&] { Follow.Token(EX_ArrayElement).Token(EX_IntZero).Instance(Members); });
    Follow.Let().Token(EX_Context).Instance(TeamManager);
    Follow.ContextMember(12, [&] { Follow.Instance(Heading); });
    PaceRotation();
    Follow.Native(CheckEnvironment).EndParms();
    Follow.Native(MoveToPosition).Native(GetTargetPosition).EndParms();
    PaceRotation();
    Follow.EndParms();
    Follow.Native(Sleep->NativeIndex).Token(EX_FloatConst).Float(0.5f).EndParms();
    Follow.Jump(0);
    W.State("Follow", Follow);
    UProperty* const DoorNote = SampleFollowerDoor(W);
    SampleFollowerOrders(W);
    W.Finish();
    SampleFollowerOrderBodies(W.Class(), FindObject<UClass>(Game, "SampleTalvern"));
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + DoorNote->Offset) = "SampleMission: follower";
}

// "SampleWaveController": the controller of the terrorists the sample
// mission's wave sends in. Sent to its action spot
// ("GotoStateAttackActionSpot"), it keeps where its pawn came in, in its class
// default "WaveNote" (script cannot write to the log); it lets the player it
// sees be until he has fired a shot, then fires back at him once when it has
// a clear shot and lets go of the trigger (and notes it). The console strikes one of them down: "set
// SampleWaveController Strikes 1" sets the class default, which the first of
// them to tick takes back as it wounds its pawn past death.
void WriteSampleWaveController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88, ByteToInt = 58;
    FScriptClassWriter W(Game, "SampleWaveController", AKvTerroristAI::StaticClass());
    SampleTerroristHearing(W);
    UProperty* const Note = W.Prop("WaveNote", -1, T::Str());
    UProperty* const Strikes = W.Prop("Strikes", -1, T::Int());
    UProperty* const Fired = W.Prop("FiredBack", -1, T::Int());
    UFunction* const Sent = W.Function("GotoStateAttackActionSpot");
    UFunction* const SeePlayer = W.Function("SeePlayer", {{"Seen", T::Object(APawn::StaticClass())}});
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    SampleWaveScripted(W);
    W.Finish();
    *(FString*)((BYTE*)W.Class()->GetDefaultObject() + Note->Offset) = "SampleMission: wave";
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const GamePawn = FindField<UProperty>(AKvAIController::StaticClass(), "m_pawn");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const Enemy = FindField<UProperty>(AController::StaticClass(), "Enemy");
    UProperty* const Target = FindField<UProperty>(AController::StaticClass(), "Target");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Bullets = FindField<UProperty>(AKvWeapons::StaticClass(), "m_iBulletCount");
    UProperty* const Health = FindField<UProperty>(APawn::StaticClass(), "HealthState");
    UProperty* const AutoSound = FindField<UProperty>(AKvWeapons::StaticClass(), "m_bAutoSoundPlaying");
    UProperty* const SoundInfo = FindField<UProperty>(AKvPawn::StaticClass(), "m_SoundRepInfo");
    UFunction* const EqualInts = FindField<UFunction>(UObject::StaticClass(), "EqualEqual_IntInt");
    UFunction* const LessInts = FindField<UFunction>(UObject::StaticClass(), "Less_IntInt");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    if (!Concat || !NotEqualInts || !Pawn || !GamePawn || !Location || !Enemy || !Target || !Weapon || !Bullets ||
        !Health || !AutoSound || !SoundInfo || !EqualInts || !LessInts || !NotEqualObjects || !FireBullet)
        appErrorf("Write the engine's and the weapons' scripts before the sample mission's wave controller");
    constexpr INT HaveAClearShot = 1827, GetFiringStartPoint = 1860, PlayWeaponSound = 2727;

    // default.WaveNote = default.WaveNote $ ", sends a terrorist from " $ string(Pawn.Location);
    FScriptAssembler Send;
    Send.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Send.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", sends a terrorist from ").EndParms();
    Send.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Send.ContextMember(12, [&] { Send.Instance(Location); });
    Send.EndParms();
    // FollowScript(): the first one sent in walks the scripted sequence of
    // its tag.
    Send.Token(EX_VirtualFunction).Name(FName("FollowScript")).EndParms();
    Send.Return().Nothing();
    Send.WriteTo(Sent);

    // SeePlayer(Seen):
    // if (FiredBack == 0 && Pawn.HealthState < 4 && KvWeapons(Seen.EngineWeapon) != None
    //     && KvWeapons(Seen.EngineWeapon).m_iBulletCount != 0
    //     && HaveAClearShot(m_pawn.GetFiringStartPoint(), Seen))
    // {
    //     FiredBack = 1; Enemy = Seen; Target = Seen;
    //     KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //     KvWeapons(Pawn.EngineWeapon).m_bAutoSoundPlaying = false;
    //     m_pawn.m_SoundRepInfo.PlayWeaponSound(10);
    //     default.WaveNote = default.WaveNote $ ", fires back at the player";
    // }
    // (One shot, then it lets go of the trigger: the full-auto sound its shot
    // started stops, with its distance tail.)
    FScriptAssembler Sees;
    UProperty* const Seen = FindField<UProperty>(SeePlayer, "Seen");
    auto SeenWeapon = [&] {
        Sees.Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Local(Seen);
        Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    };
    INT Skips[5];
    Sees.Token(EX_JumpIfNot);
    Skips[0] = Sees.Hole();
    Sees.Native(EqualInts->NativeIndex).Instance(Fired).Token(EX_IntZero).EndParms();
    // A pawn struck down fires no more.
    Sees.Token(EX_JumpIfNot);
    Skips[4] = Sees.Hole();
    Sees.Native(LessInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(1, [&] { Sees.Instance(Health); });
    Sees.IntConst(4).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[1] = Sees.Hole();
    Sees.Native(NotEqualObjects->NativeIndex);
    SeenWeapon();
    Sees.Token(EX_NoObject).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[2] = Sees.Hole();
    Sees.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context);
    SeenWeapon();
    Sees.ContextMember(1, [&] { Sees.Instance(Bullets); });
    Sees.Token(EX_IntZero).EndParms();
    Sees.Token(EX_JumpIfNot);
    Skips[3] = Sees.Hole();
    Sees.Native(HaveAClearShot).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(12, [&] { Sees.Native(GetFiringStartPoint).EndParms(); });
    Sees.Local(Seen).EndParms();
    Sees.Let().Instance(Fired).Token(EX_IntOne);
    Sees.Let().Instance(Enemy).Local(Seen);
    Sees.Let().Instance(Target).Local(Seen);
    Sees.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(0, [&] { Sees.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Sees.Token(EX_LetBool).Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
    Sees.Token(EX_Context).Instance(Pawn);
    Sees.ContextMember(8, [&] { Sees.Instance(Weapon); });
    Sees.ContextMember(4, [&] { Sees.Instance(AutoSound); });
    Sees.Token(EX_False);
    Sees.Token(EX_Context).Token(EX_Context).Instance(GamePawn);
    Sees.ContextMember(8, [&] { Sees.Instance(SoundInfo); });
    Sees.ContextMember(0, [&] { Sees.Native(PlayWeaponSound).Token(EX_ByteConst).Byte(10).EndParms(); });
    Sees.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Sees.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", fires back at the player").EndParms();
    for (INT Skip : Skips)
        Sees.Patch(Skip, Sees.Here());
    Sees.Return().Nothing();
    Sees.WriteTo(SeePlayer);

    // if (default.Strikes != 0)
    // {
    //     default.Strikes = 0;
    //     m_pawn.SetWoundedHealthState(5);
    //     (it falls: SampleStrikeFalls)
    //     default.WaveNote = default.WaveNote $ ", one struck down";
    // }
    FScriptAssembler Strike;
    Strike.Token(EX_JumpIfNot);
    const INT Calm = Strike.Hole();
    Strike.Native(NotEqualInts->NativeIndex).Token(EX_DefaultVariable).Object(Strikes).Token(EX_IntZero).EndParms();
    Strike.Let().Token(EX_DefaultVariable).Object(Strikes).Token(EX_IntZero);
    Strike.Token(EX_Context).Instance(GamePawn);
    Strike.ContextMember(0, [&] { Strike.Token(EX_VirtualFunction).Name(FName("SetWoundedHealthState")).IntConst(5).EndParms(); });
    SampleStrikeFalls(Strike, GamePawn);
    Strike.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Strike.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(", one struck down").EndParms();
    Strike.Patch(Calm, Strike.Here());
    Strike.Return().Nothing();
    Strike.WriteTo(Tick);
}

// "SampleHostageController": the sample mission's hostage's controller. Every
// tick it keeps where its hostage stands in its class default "HostageNote"
// (script cannot write to the log).
void WriteSampleHostageController(UPackage* Game)
{
    constexpr BYTE VectorToString = 88;
    FScriptClassWriter W(Game, "SampleHostageController", AKvHostageAI::StaticClass());
    UProperty* const Note = W.Prop("HostageNote", -1, T::Str());
    UFunction* const Tick = W.Function("Tick", {{"DeltaTime", T::Float()}});
    // A controller that hears nothing does not tick.
    W.Defaults<AController>().bHearNoises = 1;
    W.Finish();
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    if (!Concat || !Pawn || !Location)
        appErrorf("Write the engine's script before the sample mission's hostage controller");
    // default.HostageNote = "SampleMission: hostage stands at " $ string(Pawn.Location);
    FScriptAssembler Stands;
    Stands.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Stands.Token(EX_StringConst).Str("SampleMission: hostage stands at ");
    Stands.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Stands.ContextMember(12, [&] { Stands.Instance(Location); });
    Stands.EndParms();
    Stands.Return().Nothing();
    Stands.WriteTo(Tick);
}

UClass* SampleControllerClass(UPackage* Game, const char* Name)
{
    UClass* Class = FindObject<UClass>(Game, Name);
    if (!Class)
        appErrorf("Write the sample mission's controllers before its terrorist");
    return Class;
}

// "SampleWeaponSoundSet": a weapon's sounds as the sound replication info
// plays them: a kind byte, the stopped mark, the owning controller and 15
// groups of four variants (group x 4 + variant). "SampleRifleSounds", the
// sample rifle's, plays the sound maps' shot as the shot, the single-shot layer
// and both distance tails.
// "SampleTerroristSoundInfo": the sound actor of the mission's terrorist,
// with that set.
UClass* WriteSampleTerroristSoundInfo(UPackage* Game)
{
    FScriptClassWriter Set(Game, "SampleWeaponSoundSet", UObject::StaticClass());
    Set.Prop("m_eSoundKind", -1, T::Byte());
    Set.Prop("m_bAutoFireStopped", -1, T::Bool());
    Set.Prop("m_Controller", -1, T::Object(AController::StaticClass()));
    UProperty* const Sounds = Set.Prop("m_aSounds", -1, T::Object(USound::StaticClass()),
                                       AKvSoundReplicationInfo::SoundGroups * AKvSoundReplicationInfo::SoundVariants);
    Set.Finish();
    UObject* const Rifle = UObject::StaticConstructObject(Set.Class(), Game, FName("SampleRifleSounds"));
    USound* const Shot = ConstructObject<USound>(USound::StaticClass(), Game, FName("SampleShot"));
    Shot->TypeName = FName("OvixEvent");
    Shot->EventId = SampleShotEvent;
    USound** const Groups = (USound**)((BYTE*)Rifle + Sounds->Offset);
    for (INT Group : {0, 1, 13, 14})
        for (INT Variant = 0; Variant < AKvSoundReplicationInfo::SoundVariants; Variant++)
            Groups[Group * AKvSoundReplicationInfo::SoundVariants + Variant] = Shot;
    FScriptClassWriter Info(Game, "SampleTerroristSoundInfo", AKvSoundReplicationInfo::StaticClass());
    Info.Defaults<AKvSoundReplicationInfo>().m_WeaponSoundSet = Rifle;
    // Heard across the room.
    Info.Defaults<AKvSoundReplicationInfo>().AudibleRadius = 5000.0f;
    Info.Finish();
    return Info.Class();
}
} // namespace GameScript
