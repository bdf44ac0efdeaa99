// The sample player's script: its weapon choice, its controller and kit,
// and the sample mission's game.
#include "tools/GameScript.h"

namespace GameScript
{
// The sample player's weapons: declares on his controller's class
// ShouldDrawWeapon (always), the exec function CycleWeapon (L1) and
// ThrowGrenade; answers ThrowGrenade.
UFunction* WriteSampleWeaponChoice(FScriptClassWriter& W)
{
    FScriptAssembler Always;
    Always.Return().Token(EX_True);
    Always.Return().Nothing();
    W.Function("ShouldDrawWeapon", {{"ReturnValue", T::Bool(), P::Return}}, &Always);
    W.Function("CycleWeapon", {}, nullptr, FUNC_Exec);
    return W.Function("ThrowGrenade", {{"Shell", T::Object(AActor::StaticClass()), P::Local}});
}

// CycleWeapon: the holstered weapon and the one in hand change places,
// through the pawn's pending weapon; the controller's class default
// "WeaponNote" keeps the category and rounds of the weapon now in hand:
//     if (Holstered != None)
//     {
//         Pawn.PendingWeapon = Holstered; Holstered = Pawn.EngineWeapon;
//         Pawn.EngineWeapon = Pawn.PendingWeapon; Pawn.PendingWeapon = None;
//         default.WeaponNote = "SampleMission: player takes a weapon of category "
//             $ string(int(KvWeapons(Pawn.EngineWeapon).m_eWeaponCategory)) $ ", "
//             $ string(int(KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon)) $ " in hand";
//     }
// ThrowGrenade: a grenade in hand that is not yet thrown flies from before
// the pawn's chest along the controller's rotation at 2000 units a second
// (faster than the settings allow: the shell bounds its speed as it flies),
// and "WeaponNote" gains the speed it was thrown at:
//     if (int(KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon) != 0)
//     {
//         KvWeapons(Pawn.EngineWeapon).m_iNbBulletsInWeapon = 0;
//         Shell = Spawn(class'KvSampleGrenadeShell', Pawn,, Pawn.Location + vect(0, 0, 24)
//             + 40 * vector(Rotation), Rotation);
//         Shell.Velocity = 2000 * vector(Rotation);
//         default.WeaponNote = default.WeaponNote $ ", thrown at " $ string(VSize(Shell.Velocity));
//     }
void WriteSampleWeaponChoiceBodies(UClass* Class)
{
    constexpr BYTE ByteToInt = 58, FloatToString = 85, RotatorToVector = 57;
    constexpr INT AddVectorVector = 215, MultiplyFloatVector = 213, VSize = 225;
    UClass* const Actor = AActor::StaticClass();
    UProperty* const Pawn = FindField<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Pending = FindField<UProperty>(APawn::StaticClass(), "PendingWeapon");
    UProperty* const Category = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_eWeaponCategory");
    UProperty* const Clip = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_iNbBulletsInWeapon");
    UProperty* const Location = FindField<UProperty>(Actor, "Location");
    UProperty* const Rotation = FindField<UProperty>(Actor, "Rotation");
    UProperty* const Velocity = FindField<UProperty>(Actor, "Velocity");
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UClass* const ShellClass = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleGrenadeShell");
    UProperty* const Holstered = FindField<UProperty>(Class, "Holstered");
    UProperty* const WeaponNote = FindField<UProperty>(Class, "WeaponNote");
    UFunction* const Cycle = FindField<UFunction>(Class, "CycleWeapon");
    UFunction* const Throw = FindField<UFunction>(Class, "ThrowGrenade");
    if (!Pawn || !Weapon || !Pending || !Category || !Clip || !Location || !Rotation || !Velocity || !Spawn ||
        !Concat || !Itoa || !NotEqualInts || !NotEqualObjects || !ShellClass || !Holstered || !WeaponNote || !Cycle ||
        !Throw)
        appErrorf("Write the engine's and the weapons' scripts before the sample player's weapons");
    UProperty* const Shell = FindField<UProperty>(Throw, "Shell");

    // Pawn.<Member>, and a member of the weapon in the pawn's hand.
    auto OfPawn = [&](FScriptAssembler& A, UProperty* Member) {
        A.Token(EX_Context).Instance(Pawn);
        A.ContextMember(8, [&] { A.Instance(Member); });
    };
    auto OfWeapon = [&](FScriptAssembler& A, UProperty* Member, BYTE Size) {
        A.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
        OfPawn(A, Weapon);
        A.ContextMember(Size, [&] { A.Instance(Member); });
    };

    FScriptAssembler Swap;
    Swap.Token(EX_JumpIfNot);
    const INT NoOther = Swap.Hole();
    Swap.Native(NotEqualObjects->NativeIndex).Instance(Holstered).Token(EX_NoObject).EndParms();
    Swap.Let();
    OfPawn(Swap, Pending);
    Swap.Instance(Holstered);
    Swap.Let().Instance(Holstered);
    OfPawn(Swap, Weapon);
    Swap.Let();
    OfPawn(Swap, Weapon);
    OfPawn(Swap, Pending);
    Swap.Let();
    OfPawn(Swap, Pending);
    Swap.Token(EX_NoObject);
    Swap.Let().Token(EX_DefaultVariable).Object(WeaponNote);
    for (INT i = 0; i < 4; i++)
        Swap.Native(Concat->NativeIndex);
    Swap.Token(EX_StringConst).Str("SampleMission: player takes a weapon of category ");
    Swap.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Swap, Category, 1);
    Swap.EndParms().EndParms();
    Swap.Token(EX_StringConst).Str(", ").EndParms();
    Swap.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Swap, Clip, 1);
    Swap.EndParms().EndParms();
    Swap.Token(EX_StringConst).Str(" in hand").EndParms();
    Swap.Patch(NoOther, Swap.Here());
    Swap.Return().Nothing();
    Swap.WriteTo(Cycle);

    FScriptAssembler Toss;
    auto Ahead = [&](FLOAT Scale) {
        Toss.Native(MultiplyFloatVector).Token(EX_FloatConst).Float(Scale);
        Toss.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation).EndParms();
    };
    Toss.Token(EX_JumpIfNot);
    const INT Spent = Toss.Hole();
    Toss.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt);
    OfWeapon(Toss, Clip, 1);
    Toss.Token(EX_IntZero).EndParms();
    Toss.Let();
    OfWeapon(Toss, Clip, 1);
    Toss.Token(EX_ByteConst).Byte(0);
    Toss.Let().Local(Shell).Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(ShellClass).Instance(Pawn);
    Toss.Nothing();
    Toss.Native(AddVectorVector).Native(AddVectorVector);
    Toss.Token(EX_Context).Instance(Pawn);
    Toss.ContextMember(12, [&] { Toss.Instance(Location); });
    Toss.Token(EX_VectorConst).Float(0).Float(0).Float(24).EndParms();
    Ahead(40.0f);
    Toss.EndParms();
    Toss.Instance(Rotation).Nothing().EndParms();
    Toss.Let().Token(EX_Context).Local(Shell);
    Toss.ContextMember(12, [&] { Toss.Instance(Velocity); });
    Ahead(2000.0f);
    Toss.Let().Token(EX_DefaultVariable).Object(WeaponNote).Native(Concat->NativeIndex);
    Toss.Native(Concat->NativeIndex).Token(EX_DefaultVariable).Object(WeaponNote);
    Toss.Token(EX_StringConst).Str(", thrown at ").EndParms();
    Toss.Token(EX_PrimitiveCast).Byte(FloatToString).Native(VSize).Token(EX_Context).Local(Shell);
    Toss.ContextMember(12, [&] { Toss.Instance(Velocity); });
    Toss.EndParms().EndParms();
    Toss.Patch(Spent, Toss.Here());
    Toss.Return().Nothing();
    Toss.WriteTo(Throw);
}

// "SamplePlayerController": the sample mission's player. Possess takes the
// pawn (the engine's possession, a player's pawn) and reads the gameplay
// settings; PlayerMove accelerates it along the view
// by the stick's forward and sideways axes and the keys' (NativeProcessMove),
// turns the body and the look by the turn axes and the mouse's
// (SubUpdateRotation) and keeps where
// the pawn stands and where it looks in its class default
// "PawnNote" (script cannot write to the log). It carries a second weapon,
// "Holstered", which CycleWeapon swaps for the one in hand; holding fire
// fires the weapon in hand or, for a grenade, throws it (ThrowGrenade). Its
// first-person weapon is drawn and sways with both sticks.
UClass* WriteSamplePlayerController(UPackage* Game)
{
    constexpr BYTE RotatorToVector = 57, VectorToString = 88, RotatorToString = 89;
    constexpr INT AddVectorVector = 215, MultiplyFloatVector = 213, AddRotatorRotator = 316, PawnPossessedBy = 1882;
    FScriptClassWriter W(Game, "SamplePlayerController", AKvPlayerController::StaticClass());
    UProperty* Note = W.Prop("PawnNote", -1, T::Str());
    UProperty* ShotNote = W.Prop("ShotNote", -1, T::Str());
    // The pawn's eyes (where its shots start) follow it every player tick.
    W.Defaults<AKvPlayerController>().m_bUseStoredEye = 1;
    W.Defaults<AKvPlayerController>().m_bFirstPersonWeapon = 1;
    W.Defaults<AKvPlayerController>().m_bWeaponSwayMove = 1;
    W.Defaults<AKvPlayerController>().m_bWeaponSwayLook = 1;
    W.Prop("Holstered", -1, T::Object(AActor::StaticClass()));
    W.Prop("WeaponNote", -1, T::Str());
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    UFunction* Possess = W.Function("Possess", {{"aPawn", T::Object(APawn::StaticClass())}});
    UFunction* PlayerMove = W.Function("PlayerMove", {{"DeltaTime", T::Float()},
                                                      {"NewAccel", Vector, P::Local},
                                                      {"KeptTurn", T::Float(), P::Local},
                                                      {"KeptLookUp", T::Float(), P::Local}});
    UFunction* const Throw = WriteSampleWeaponChoice(W);
    SamplePlayerVoice(W);
    W.Finish();
    WriteSampleWeaponChoiceBodies(W.Class());
    UClass* Controller = AController::StaticClass();
    UClass* Player = APlayerController::StaticClass();
    UProperty* const Pawn = FindField<UProperty>(Controller, "Pawn");
    // The fire button (R1, the left mouse button) holds it.
    UProperty* const Fire = FindField<UProperty>(Controller, "bFire");
    UProperty* const Forward = FindField<UProperty>(Player, "aForward");
    UProperty* const Strafe = FindField<UProperty>(Player, "aStrafe");
    // The keyboard's forward axis and the mouse's axes.
    UProperty* const BaseY = FindField<UProperty>(Player, "aBaseY");
    UProperty* const MouseX = FindField<UProperty>(Player, "aMouseX");
    UProperty* const MouseY = FindField<UProperty>(Player, "aMouseY");
    UProperty* const Turn = FindField<UProperty>(Player, "aTurn");
    UProperty* const LookUp = FindField<UProperty>(Player, "aLookUp");
    UFunction* const AddFloats = FindField<UFunction>(UObject::StaticClass(), "Add_FloatFloat");
    UFunction* const MultiplyFloats = FindField<UFunction>(UObject::StaticClass(), "Multiply_FloatFloat");
    UProperty* const Rotation = FindField<UProperty>(AActor::StaticClass(), "Rotation");
    UProperty* const Location = FindField<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const IsPlayer = FindField<UProperty>(APawn::StaticClass(), "bIsPlayer");
    UProperty* const GamePawn = FindField<UProperty>(AKvPlayerController::StaticClass(), "m_pPawn");
    UFunction* const ViewRotation = FindField<UFunction>(AKvPawn::StaticClass(), "KvGetViewRotation");
    UFunction* const Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* const NotEqualInts = FindField<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UFunction* const Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Clip = FindField<UProperty>(AKvEngineWeapon::StaticClass(), "m_iNbBulletsInWeapon");
    UFunction* const FireBullet = FindField<UFunction>(AKvWeapons::StaticClass(), "NativeServerFireBullet");
    UFunction* const NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Pawn || !Fire || !Forward || !Strafe || !BaseY || !MouseX || !MouseY || !Turn || !LookUp || !AddFloats ||
        !MultiplyFloats || !Rotation || !Location || !IsPlayer || !GamePawn || !ViewRotation || !Concat || !NotEqualInts ||
        !Itoa || !Weapon || !Clip || !FireBullet || !NotEqualObjects)
        appErrorf("Write the engine's and the weapons' scripts before the sample player controller");

    // Pawn = aPawn; aPawn.PawnPossessedBy(self); aPawn.bIsPlayer = true;
    FScriptAssembler Take;
    UProperty* const Taken = FindField<UProperty>(Possess, "aPawn");
    Take.Let().Instance(Pawn).Local(Taken);
    Take.Token(EX_Context).Local(Taken);
    Take.ContextMember(0, [&] { Take.Native(PawnPossessedBy).Token(EX_Self).EndParms(); });
    Take.Token(EX_LetBool).Token(EX_Context).Local(Taken);
    Take.ContextMember(4, [&] { Take.Instance(IsPlayer); });
    Take.Token(EX_True);
    // UpdateSettings(): the gameplay settings from the configuration.
    Take.Native(1982).EndParms();
    Take.Return().Nothing();
    Take.WriteTo(Possess);

    FScriptAssembler Move;
    UProperty* const DeltaTime = FindField<UProperty>(PlayerMove, "DeltaTime");
    UProperty* const NewAccel = FindField<UProperty>(PlayerMove, "NewAccel");
    // KeptTurn = aTurn; KeptLookUp = aLookUp; aTurn += aMouseX * 8; aLookUp += aMouseY * 8;
    // (a pixel of the mouse turns the look by about a quarter of a degree;
    // the rates are the pad's, which only it sets, so the mouse's part is
    // taken off again after the turn)
    const std::pair<UProperty*, UProperty*> Rates[] = {{Turn, MouseX}, {LookUp, MouseY}};
    const UProperty* Kept[] = {FindField<UProperty>(PlayerMove, "KeptTurn"), FindField<UProperty>(PlayerMove, "KeptLookUp")};
    for (INT i = 0; i < 2; i++)
    {
        Move.Let().Local(Kept[i]).Instance(Rates[i].first);
        Move.Let().Instance(Rates[i].first).Native(AddFloats->NativeIndex).Instance(Rates[i].first);
        Move.Native(MultiplyFloats->NativeIndex).Instance(Rates[i].second).Token(EX_FloatConst).Float(8.0f);
        Move.EndParms().EndParms();
    }
    // NewAccel = (aForward + aBaseY) * vector(Rotation) + aStrafe * vector(Rotation + rot(0, 16384, 0));
    Move.Let().Local(NewAccel).Native(AddVectorVector);
    Move.Native(MultiplyFloatVector).Native(AddFloats->NativeIndex).Instance(Forward).Instance(BaseY).EndParms();
    Move.Token(EX_PrimitiveCast).Byte(RotatorToVector).Instance(Rotation);
    Move.EndParms();
    Move.Native(MultiplyFloatVector).Instance(Strafe).Token(EX_PrimitiveCast).Byte(RotatorToVector);
    Move.Native(AddRotatorRotator).Instance(Rotation).Token(EX_RotationConst).Int(0).Int(16384).Int(0).EndParms();
    Move.EndParms();
    Move.EndParms();
    // NativeProcessMove(DeltaTime, NewAccel, rot(0, 0, 0)); SubUpdateRotation(DeltaTime, 0);
    Move.Native(4003).Local(DeltaTime).Local(NewAccel).Token(EX_RotationConst).Int(0).Int(0).Int(0).EndParms();
    Move.Native(4080).Local(DeltaTime).Token(EX_FloatConst).Float(0).EndParms();
    // aTurn = KeptTurn; aLookUp = KeptLookUp;
    for (INT i = 0; i < 2; i++)
        Move.Let().Instance(Rates[i].first).Local(Kept[i]);
    // if (bFire != 0)
    // {
    //     if (KvGrenadeWeapon(Pawn.EngineWeapon) != None) { ThrowGrenade(); } else {
    //     KvWeapons(Pawn.EngineWeapon).NativeServerFireBullet(0);
    //     default.ShotNote = "SampleMission: player fired, " $ string(int(KvWeapons(Pawn.EngineWeapon)
    //         .m_iNbBulletsInWeapon)) $ " rounds left";
    // }
    constexpr BYTE ByteToInt = 58;
    auto PawnWeapon = [&] {
        Move.Token(EX_DynamicCast).Object(AKvWeapons::StaticClass()).Token(EX_Context).Instance(Pawn);
        Move.ContextMember(8, [&] { Move.Instance(Weapon); });
    };
    Move.Token(EX_JumpIfNot);
    const INT NotFiring = Move.Hole();
    Move.Native(NotEqualInts->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Instance(Fire);
    Move.Token(EX_IntZero).EndParms();
    Move.Token(EX_JumpIfNot);
    const INT Firearm = Move.Hole();
    Move.Native(NotEqualObjects->NativeIndex).Token(EX_DynamicCast).Object(AKvGrenadeWeapon::StaticClass());
    Move.Token(EX_Context).Instance(Pawn);
    Move.ContextMember(8, [&] { Move.Instance(Weapon); });
    Move.Token(EX_NoObject).EndParms();
    Move.Token(EX_FinalFunction).Object(Throw).EndParms();
    Move.Token(EX_Jump);
    const INT Thrown = Move.Hole();
    Move.Patch(Firearm, Move.Here());
    Move.Token(EX_Context);
    PawnWeapon();
    Move.ContextMember(0, [&] { Move.Native(FireBullet->NativeIndex).Token(EX_FloatConst).Float(0).EndParms(); });
    Move.Let().Token(EX_DefaultVariable).Object(ShotNote);
    Move.Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Move.Token(EX_StringConst).Str("SampleMission: player fired, ");
    Move.Native(Itoa->NativeIndex).Token(EX_PrimitiveCast).Byte(ByteToInt).Token(EX_Context);
    PawnWeapon();
    Move.ContextMember(1, [&] { Move.Instance(Clip); });
    Move.EndParms().EndParms();
    Move.Token(EX_StringConst).Str(" rounds left").EndParms();
    Move.Patch(NotFiring, Move.Here());
    Move.Patch(Thrown, Move.Here());
    // default.PawnNote = "SampleMission: player at " $ string(Pawn.Location) $ ", looking "
    //     $ string(m_pPawn.KvGetViewRotation());
    Move.Let().Token(EX_DefaultVariable).Object(Note);
    Move.Native(Concat->NativeIndex).Native(Concat->NativeIndex).Native(Concat->NativeIndex);
    Move.Token(EX_StringConst).Str("SampleMission: player at ");
    Move.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    Move.ContextMember(12, [&] { Move.Instance(Location); });
    Move.EndParms();
    Move.Token(EX_StringConst).Str(", looking ").EndParms();
    Move.Token(EX_PrimitiveCast).Byte(RotatorToString).Token(EX_Context).Instance(GamePawn);
    Move.ContextMember(12, [&] { Move.Native(ViewRotation->NativeIndex).EndParms(); });
    Move.EndParms();
    Move.Return().Nothing();
    Move.WriteTo(PlayerMove);
    return W.Class();
}

// The sample player's HUD and kit beyond his rifle, in the game's Login
// (PC the controller's and P the pawn's local):
//     PC.PlayerHUD = Spawn(class'KvHUD', PC);
//     PC.PlayerHUD.PlayerOwner = PC;
//     KvHUD(PC.PlayerHUD).m_pPlayerController = PC;
//     KvWeapons(P.EngineWeapon).m_FPWeapon = Spawn(class'KvSampleRifleModel', P.EngineWeapon);
//     PC.Holstered = Spawn(class'KvSampleGrenade', P);
//     PC.Holstered.Instigator = P;
//     KvWeapons(PC.Holstered).m_FPWeapon = Spawn(class'KvSampleGrenadeModel', PC.Holstered);
void WriteSamplePlayerKit(FScriptAssembler& Body, UProperty* PC, UProperty* P, UClass* PlayerClass)
{
    UClass* const Actor = AActor::StaticClass();
    UObject* const Weapons = AKvWeapons::StaticClass()->GetOuter();
    UFunction* const Spawn = FindField<UFunction>(Actor, "Spawn");
    UProperty* const HUD = FindField<UProperty>(APlayerController::StaticClass(), "PlayerHUD");
    UProperty* const Owner = FindField<UProperty>(AHUD::StaticClass(), "PlayerOwner");
    UProperty* const GameController = FindField<UProperty>(AKvHUD::StaticClass(), "m_pPlayerController");
    UProperty* const Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Instigator = FindField<UProperty>(Actor, "Instigator");
    UProperty* const Model = FindField<UProperty>(AKvAbstractWeapon::StaticClass(), "m_FPWeapon");
    UProperty* const Holstered = FindField<UProperty>(PlayerClass, "Holstered");
    UClass* const RifleModel = FindObject<UClass>(Weapons, "KvSampleRifleModel");
    UClass* const GrenadeModel = FindObject<UClass>(Weapons, "KvSampleGrenadeModel");
    UClass* const Grenade = FindObject<UClass>(Weapons, "KvSampleGrenade");
    if (!Spawn || !HUD || !Owner || !GameController || !Weapon || !Instigator || !Model || !Holstered || !RifleModel ||
        !GrenadeModel || !Grenade)
        appErrorf("Write the engine's, the HUD's and the weapons' scripts before the sample player's kit");
    // Spawn(Class, Owner), Owner written by the caller.
    auto SpawnOf = [&](UClass* Class, auto Owner) {
        Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(Class);
        Owner();
        for (INT i = 0; i < 4; i++)
            Body.Nothing();
        Body.EndParms();
    };
    auto Member = [&](UProperty* Outer, UProperty* Inner) {
        Body.Token(EX_Context).Local(Outer);
        Body.ContextMember(8, [&] { Body.Instance(Inner); });
    };
    auto ModelOf = [&](UProperty* Outer, UProperty* Inner) {
        Body.Token(EX_Context).Token(EX_DynamicCast).Object(AKvWeapons::StaticClass());
        Member(Outer, Inner);
        Body.ContextMember(8, [&] { Body.Instance(Model); });
    };
    Body.Let();
    Member(PC, HUD);
    SpawnOf(AKvHUD::StaticClass(), [&] { Body.Local(PC); });
    // PC.PlayerHUD.PlayerOwner = PC; KvHUD(PC.PlayerHUD).m_pPlayerController = PC;
    Body.Let().Token(EX_Context);
    Member(PC, HUD);
    Body.ContextMember(8, [&] { Body.Instance(Owner); });
    Body.Local(PC);
    Body.Let().Token(EX_Context).Token(EX_DynamicCast).Object(AKvHUD::StaticClass());
    Member(PC, HUD);
    Body.ContextMember(8, [&] { Body.Instance(GameController); });
    Body.Local(PC);
    Body.Let();
    ModelOf(P, Weapon);
    SpawnOf(RifleModel, [&] { Member(P, Weapon); });
    Body.Let();
    Member(PC, Holstered);
    SpawnOf(Grenade, [&] { Body.Local(P); });
    Body.Let().Token(EX_Context);
    Member(PC, Holstered);
    Body.ContextMember(8, [&] { Body.Instance(Instigator); });
    Body.Local(P);
    Body.Let();
    ModelOf(PC, Holstered);
    SpawnOf(GrenadeModel, [&] { Member(PC, Holstered); });
}

// "SampleMissionGame": the sample mission's game. Its "Login" starts the
// level's deployment zones (FirstInit), then keeps a note
// in its class default "LoginNote" (script cannot write to the log): that
// it ran, the mission's name as the game manager localises it and how many
// story missions the manager offers. Then it spawns the player's controller
// (PlayerClass) and a team member at the player start (the level's first
// navigation point), on the floor, has the controller possess it, sets the
// controller's game pawn and returns the controller. Its class defaults
// also keep the notes of the level's noise manager. Its exec function
// "PauseESC" toggles the level's pause (the pause menu's command).
UClass* WriteSampleMissionGame(UPackage* Game, UClass* PlayerClass)
{
    FScriptClassWriter W(Game, "SampleMissionGame", AKvGameInfo::StaticClass());
    UProperty* Note = W.Prop("LoginNote", -1, T::Str());
    W.Prop("NoiseInitNote", -1, T::Str());
    W.Prop("NoiseNote", -1, T::Str());
    UFunction* Login = W.Function("Login", {{"Portal", T::Str()},
                                            {"Options", T::Str()},
                                            {"Error", T::Str(), P::Out},
                                            {"ReturnValue", T::Object(APlayerController::StaticClass()), P::Return},
                                            {"Missions", T::StrArray(), P::Local},
                                            {"PC", T::Object(PlayerClass), P::Local},
                                            {"P", T::Object(AKvTalvern::StaticClass()), P::Local},
                                            {"Zone", T::Object(AKvDeploymentZone::StaticClass()), P::Local},
                                            {"Team", T::Object(AKvTalvernTeam::StaticClass()), P::Local}});
    UFunction* PauseESC = W.Function("PauseESC", {}, nullptr, FUNC_Exec);
    W.Finish();
    UClass* Actor = AActor::StaticClass();
    UClass* Manager = UKvAbstractGameManager::StaticClass();
    UFunction* GetGameManager = FindField<UFunction>(Actor, "GetGameManager");
    UFunction* MissionName = FindField<UFunction>(Manager, "GetLocalizedMissionName");
    UFunction* AvailableMissions = FindField<UFunction>(Manager, "GetAvailableMissions");
    UFunction* Concat = FindField<UFunction>(UObject::StaticClass(), "Concat_StringString");
    UFunction* Itoa = FindField<UFunction>(UObject::StaticClass(), "Itoa");
    UFunction* Spawn = FindField<UFunction>(Actor, "Spawn");
    UFunction* Possess = FindField<UFunction>(PlayerClass, "Possess");
    UProperty* Level = FindField<UProperty>(Actor, "Level");
    UProperty* FirstPoint = FindField<UProperty>(ALevelInfo::StaticClass(), "NavigationPointList");
    UProperty* Location = FindField<UProperty>(Actor, "Location");
    UProperty* GamePawn = FindField<UProperty>(AKvPlayerController::StaticClass(), "m_pPawn");
    if (!GetGameManager || !MissionName || !AvailableMissions || !Concat || !Itoa || !Spawn || !Possess || !Level ||
        !FirstPoint || !Location || !GamePawn)
        appErrorf("Write the engine's and the manager's scripts before the sample mission's game");
    UProperty* Missions = FindField<UProperty>(Login, "Missions");
    UProperty* Zone = FindField<UProperty>(Login, "Zone");
    UFunction* AllActors = FindField<UFunction>(Actor, "AllActors");
    UFunction* FirstInit = FindField<UFunction>(AKvDeploymentZone::StaticClass(), "FirstInit");
    if (!AllActors || !FirstInit)
        appErrorf("Write the engine's and the zones' scripts before the sample mission's game");

    FScriptAssembler Body;
    // Level.m_DecalManager = Spawn(class'KvDecalManager'); (the level's
    // pools of decals: the prints among them)
    UProperty* Decals = FindField<UProperty>(ALevelInfo::StaticClass(), "m_DecalManager");
    if (!Decals)
        appErrorf("Write the level's script before the sample mission's game");
    Body.Let().Token(EX_Context).Instance(Level);
    Body.ContextMember(8, [&] { Body.Instance(Decals); });
    Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(AKvDecalManager::StaticClass());
    for (INT i = 0; i < 5; i++)
        Body.Nothing();
    Body.EndParms();
    // foreach AllActors(class'KvDeploymentZone', Zone) Zone.FirstInit();
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvDeploymentZone::StaticClass()).Local(Zone).Nothing().EndParms();
    const INT LoopEnd = Body.Hole();
    Body.Token(EX_Context).Local(Zone);
    Body.ContextMember(0, [&] { Body.Native(FirstInit->NativeIndex).EndParms(); });
    Body.Token(EX_IteratorNext);
    Body.Patch(LoopEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    // A call of the manager's function: the context, the call's size and
    // its result's size, the call.
    auto OnManager = [&](BYTE ResultSize, auto Call) {
        Body.Token(EX_Context).Native(GetGameManager->NativeIndex).EndParms().ContextMember(ResultSize, Call);
    };
    auto Text = [&](const char* S) { Body.Token(EX_StringConst).Str(S); };
    OnManager(0, [&] {
        Body.Native(AvailableMissions->NativeIndex).Local(Missions).Token(EX_ByteConst).Byte(1).EndParms();
    });
    Body.Let().Token(EX_DefaultVariable).Object(Note);
    for (INT i = 0; i < 4; i++)
        Body.Native(Concat->NativeIndex);
    Text("SampleMission: login, ");
    OnManager((BYTE)sizeof(FString), [&] {
        Body.Native(MissionName->NativeIndex);
        Text("SampleMission");
        Body.EndParms();
    });
    Body.EndParms();
    Text(", ");
    Body.EndParms();
    Body.Native(Itoa->NativeIndex).Token(EX_DynArrayLength).Local(Missions).EndParms();
    Body.EndParms();
    Text(" story missions available");
    Body.EndParms();
    UProperty* PC = FindField<UProperty>(Login, "PC");
    UProperty* P = FindField<UProperty>(Login, "P");
    // PC = SamplePlayerController(Spawn(class'SamplePlayerController'));
    Body.Let().Local(PC).Token(EX_DynamicCast).Object(PlayerClass).Native(Spawn->NativeIndex);
    Body.Token(EX_ObjectConst).Object(PlayerClass);
    for (INT i = 0; i < 5; i++)
        Body.Nothing();
    Body.EndParms();
    // P = KvTalvern(Spawn(class'SampleTalvern',,, Level.NavigationPointList.Location + vect(0, 0, -50)));
    UClass* PawnClass = FindObject<UClass>(Game, "SampleTalvern");
    if (!PawnClass)
        appErrorf("Write the sample team member before the sample mission's game");
    Body.Let().Local(P).Token(EX_DynamicCast).Object(AKvTalvern::StaticClass()).Native(Spawn->NativeIndex);
    Body.Token(EX_ObjectConst).Object(PawnClass).Nothing().Nothing();
    Body.Native(215).Token(EX_Context).Token(EX_Context).Instance(Level);
    Body.ContextMember(8, [&] { Body.Instance(FirstPoint); });
    Body.ContextMember(12, [&] { Body.Instance(Location); });
    Body.Token(EX_VectorConst).Float(0).Float(0).Float(-50).EndParms();
    Body.Nothing().Nothing().EndParms();
    // P.EngineWeapon = Spawn(class'KvSampleRifle', P); P.EngineWeapon.Instigator = P;
    UClass* Rifle = FindObject<UClass>(AKvWeapons::StaticClass()->GetOuter(), "KvSampleRifle");
    UProperty* Weapon = FindField<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* Instigator = FindField<UProperty>(Actor, "Instigator");
    if (!Rifle || !Weapon || !Instigator)
        appErrorf("Write the weapons' script before the sample mission's game");
    Body.Let().Token(EX_Context).Local(P);
    Body.ContextMember(8, [&] { Body.Instance(Weapon); });
    Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(Rifle).Local(P);
    for (INT i = 0; i < 4; i++)
        Body.Nothing();
    Body.EndParms();
    Body.Let().Token(EX_Context).Token(EX_Context).Local(P);
    Body.ContextMember(8, [&] { Body.Instance(Weapon); });
    Body.ContextMember(8, [&] { Body.Instance(Instigator); });
    Body.Local(P);
    WriteSamplePlayerKit(Body, PC, P, PlayerClass);
    // foreach AllActors(class'KvTalvernTeam', Team) Team.m_Team[0] = P; (the player leads the team)
    UProperty* Team = FindField<UProperty>(Login, "Team");
    UProperty* Members = FindField<UProperty>(AKvTalvernTeam::StaticClass(), "m_Team");
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvTalvernTeam::StaticClass()).Local(Team).Nothing().EndParms();
    const INT TeamsEnd = Body.Hole();
    Body.Let().Token(EX_Context).Local(Team);
    Body.ContextMember(8, [&] { Body.Token(EX_ArrayElement).Token(EX_IntZero).Instance(Members); });
    Body.Local(P);
    Body.Token(EX_IteratorNext);
    Body.Patch(TeamsEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    // PC.Possess(P); PC.m_pPawn = P;
    Body.Token(EX_Context).Local(PC);
    Body.ContextMember(0, [&] { Body.Token(EX_FinalFunction).Object(Possess).Local(P).EndParms(); });
    Body.Let().Token(EX_Context).Local(PC);
    Body.ContextMember(8, [&] { Body.Instance(GamePawn); });
    Body.Local(P);
    Body.Return().Local(PC);
    Body.Return().Nothing(); // the closing return the compiler adds
    Body.WriteTo(Login);

    // The pause menu's console command toggles the game's pause:
    //     exec function PauseESC()
    //     { if (Level.Pauser != None) Level.Pauser = None; else Level.Pauser = self; }
    UProperty* Pauser = FindField<UProperty>(ALevelInfo::StaticClass(), "Pauser");
    UFunction* NotEqualObjects = FindField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    if (!Pauser || !NotEqualObjects)
        appErrorf("Write the level's script before the sample mission's game");
    FScriptAssembler Toggle;
    auto LevelPauser = [&] {
        Toggle.Token(EX_Context).Instance(Level);
        Toggle.ContextMember(8, [&] { Toggle.Instance(Pauser); });
    };
    Toggle.Token(EX_JumpIfNot);
    const INT NotPaused = Toggle.Hole();
    Toggle.Native(NotEqualObjects->NativeIndex);
    LevelPauser();
    Toggle.Token(EX_NoObject).EndParms();
    Toggle.Let();
    LevelPauser();
    Toggle.Token(EX_NoObject);
    Toggle.Token(EX_Jump);
    const INT Toggled = Toggle.Hole();
    Toggle.Patch(NotPaused, Toggle.Here());
    Toggle.Let();
    LevelPauser();
    Toggle.Token(EX_Self);
    Toggle.Patch(Toggled, Toggle.Here());
    Toggle.Return().Nothing();
    Toggle.WriteTo(PauseESC);
    return W.Class();
}
} // namespace GameScript
