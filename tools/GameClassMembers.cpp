// The game's native classes' properties: the weapons list, replication
// infos, pawns, AI controllers, ladders, doors, deployment zones, hostages and
// terrorists.
#include "tools/GameScript.h"

namespace GameScript
{
// The sample disc's weapons catalogue: the sample rifle, the older
// template's MP5 and the sample grenade.
void SampleWeaponsList(TArray<FWeaponClass>& List)
{
    // Each row is one weapon, and the loop below takes its bounds from the table, so a weapon is
    // added by adding a row. The five figures fill Stats from the front. Were WEAPON_STATS larger
    // than five, the language would set the remaining entries to zero; were it smaller, the table
    // would not compile.
    const struct
    {
        // A package name and a class name joined by a dot. It is kept as text, so a misspelt path
        // still compiles, and filling the list does not look the class up.
        const char* Path;
        BYTE Category;
        BYTE Stats[WEAPON_STATS];
    } Entries[] = {
        {"KvWeapons.KvSampleRifle", WCAT_Rifle, {60, 50, 70, 0, 40}},
        {"Kv3rdWeapons.KvSampleMP5", WCAT_Rifle, {50, 40, 80, 1, 60}},
        {"KvWeapons.KvSampleGrenade", WCAT_Grenade, {90, 10, 0, 0, 20}},
    };
    // Rows are appended in table order and the list is not emptied first. On an empty list the
    // rifle lands at index 0, the MP5 at 1 and the grenade at 2; a second call on the same list
    // would append the same three again at 3 to 5.
    for (const auto& Entry : Entries)
    {
        // AddZeroed returns the index of the new element, which is then fetched by reference. The
        // reference points into the array's own storage, and the next append may move that
        // storage, so it must not be kept beyond this pass. The zeroed element also leaves Extra
        // as an empty string, since the table has no column for it.
        FWeaponClass& Record = List(List.AddZeroed());
        Record.ClassName = Entry.Path;
        Record.Category = Entry.Category;
        // A built-in array cannot be assigned as a whole, so the figures are copied one by one.
        // For the rifle, Stats becomes 60, 50, 70, 0, 40.
        for (INT i = 0; i < WEAPON_STATS; i++)
            Record.Stats[i] = Entry.Stats[i];
    }
}

// The catalogue's record, declared by the weapons list.
UStruct* GWeaponClassStruct = nullptr;

// Works in a fixed order: declare the record struct, describe its fields, declare the array whose
// element type is that struct, then put the sample catalogue into the class defaults. The array's
// type is built from the struct pointer, so the struct has to exist before it.
void PackageWeaponsListMembers(FScriptClassWriter& W)
{
    // Kept in a global rather than a local, so the struct stays reachable after this function
    // returns. It is null until this line has run, and anything that builds a type from it has to
    // come later.
    GWeaponClassStruct = W.NewStruct("WeaponClass");
    {
        // The struct is given its native size, so a script array of these records steps through
        // memory by the same distance as the native TArray. Using sizeof keeps the two equal when
        // a field is added to FWeaponClass.
        FScriptStructWriter S(GWeaponClassStruct, (INT)sizeof(FWeaponClass));
        // The script type is written by hand beside the field. If the field's C++ type changes,
        // this argument must change with it, or script and native code would read the same bytes
        // differently.
        XN_SCRIPT_MEMBER(S, FWeaponClass, ClassName, T::Str());
        XN_SCRIPT_MEMBER(S, FWeaponClass, Category, T::Byte());
        // A fixed-size array inside the record. The type describes one element, and the dimension
        // is taken from the field itself, so a change of WEAPON_STATS is picked up here without an
        // edit.
        XN_SCRIPT_MEMBER(S, FWeaponClass, Stats, T::Byte(), XN_SCRIPT_DIM(FWeaponClass, Stats));
        XN_SCRIPT_MEMBER(S, FWeaponClass, Extra, T::Str());
        // Ends the description of the record. It comes after the last field and before the struct
        // is used as an element type below.
        S.Finish();
    }
    // A TArray needs its own macro: its length belongs to each object at run time, so only the
    // element type is given and no dimension.
    XN_SCRIPT_ARRAY(W, UKvPackageWeaponsList, m_aWeaponClasses, T::Struct(GWeaponClassStruct));
    // Fills the class defaults rather than one object, so a newly made list starts out with the
    // three sample weapons.
    SampleWeaponsList(W.Defaults<UKvPackageWeaponsList>().m_aWeaponClasses);
}

// The least forms' fields, as their script declares them.
// What the lobby's player list reads of a player.
void PlayerReplicationInfoMembers(FScriptClassWriter& W)
{
    using R = APlayerReplicationInfo;
    XN_SCRIPT_MEMBER(W, R, PlayerName, T::Str());
    XN_SCRIPT_MEMBER(W, R, PlayerXUID, T::Str());
    XN_SCRIPT_MEMBER(W, R, Ping, T::Int());
    XN_SCRIPT_MEMBER(W, R, Kills, T::Int());
    XN_SCRIPT_MEMBER(W, R, Team, T::Int());
    // Declared as a byte, unlike the counters above, which are full integers. Native code and
    // script have to keep to 0 to 255 here.
    XN_SCRIPT_MEMBER(W, R, PlayerState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, StatusFlags, T::Byte());
}

// Describes the pawn's radar and name fields to script. Each line binds one native field, so a
// field added to the class stays unknown to script until it gets a line here.
void PawnReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, PawnState, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarUpdateCount, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, LastRadarUpdateTime, T::Float());
    // The vector type is fetched by name from the core structs instead of being declared again, so
    // this field has the same script type as the other vectors in these classes.
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, RadarLocation, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, AKvPawnReplicationInfo, m_szPawnName, T::Str());
}

// Mixes three kinds of state: small byte codes, flags, and the timer and references that go with
// them. The byte fields wrap past 255, so a wider code would need a new type both here and in the
// native class.
void SoundReplicationInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_iSoundVariant, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_u8ReplicatedSound, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_u8ReplicatedSwitches, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eSurfaceSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eMovementSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eZoneSwitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_eLastWeaponSound, T::Byte());
    // Flags go through a macro of their own that takes no type argument. A field moved between
    // flag and byte in the native class must also change macro here.
    XN_SCRIPT_BOOL(W, AKvSoundReplicationInfo, m_bSoundPlayed);
    XN_SCRIPT_BOOL(W, AKvSoundReplicationInfo, m_bShotOnAutoStop);
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_fLocationPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_fLocationTimer, T::Float());
    // An object reference names the class it may hold. Only the class object is needed for that,
    // so the pawn's own members need not have been described yet.
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_PawnOwner, T::Object(AKvPawn::StaticClass()));
    // Typed as the root object class, so the declaration puts no limit on the kind of object. Code
    // that expects a particular sound class has to check or cast.
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_WeaponSoundSet, T::Object(UObject::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvSoundReplicationInfo, m_vReplicatedLocation, T::Struct(CoreStruct("Vector")));
}

// Gives script a member's health, name and location together with a link back to the team actor.
// The period and timer are separate floats, so the interval can stay fixed while the timer runs.
void TeamMemberReplicationInfoMembers(FScriptClassWriter& W)
{
    using M = AKvTeamMemberReplicationInfo;
    XN_SCRIPT_MEMBER(W, M, m_eHealthState, T::Byte());
    XN_SCRIPT_MEMBER(W, M, m_iTeamID, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_TeamManagerRef, T::Object(AKvTalvernTeam::StaticClass()));
    XN_SCRIPT_MEMBER(W, M, m_fUpdatePeriod, T::Float());
    XN_SCRIPT_MEMBER(W, M, m_fUpdateTimer, T::Float());
    XN_SCRIPT_MEMBER(W, M, m_vLocation, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, M, m_szName, T::Str());
}

// The pawn family's state, as native code reads and writes it.
void PawnMembers(FScriptClassWriter& W)
{
    // These three types are built once and reused by the references, vectors and rotators near the
    // end of this function.
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
    const FScriptType Actor = T::Object(AActor::StaticClass());
    // Several pending actions are held in a fixed array, with its length taken from the native
    // field. The two byte indexes below it count in and out separately.
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSpecialPendingAction, T::Byte(), XN_SCRIPT_DIM(AKvPawn, m_eSpecialPendingAction));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iPendingActionIn, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iPendingActionOut, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iTeamPosition, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eLastWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSeenWeaponAnimArms, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eLastHitPart, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_eSideLookDir, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iRandomWaitAnim, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iBasicWaitsLeft, T::Byte());
    // Despite its prefix this is a whole byte and not a flag, so it goes through the member macro
    // with a byte type. Treating it like the flags below would describe the wrong storage.
    XN_SCRIPT_MEMBER(W, AKvPawn, m_bOnFire, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iHealthPoints, T::Int());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_iEyeBone, T::Int());
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsClimbingStairs);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bStairsUpward);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsClimbingLadder);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoWaitAnim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bIsKneeling);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bZoomedView);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoWeaponPose);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoTerroOption7);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponAnimOnce);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bResetUpperBody);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bResetUpperBodyDone);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponAnimHeld);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponPoseLocked);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bReloadingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWeaponPoseToggle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bChangingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenReloading);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenChangingWeapon);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenWeaponPoseToggle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTargetClose);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bLastWeaponRaised);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPeekPending);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPeekTransition);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTrackActorAim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPlayingSpecialAnim);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPlayingWeaponAction);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bPawnSpecificAnimOn);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bKeepChannel1);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoCircumstantialAction);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bWaitAfterStop);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSkipMoving);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTerroOption0);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bTerroOption1);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeenOnce);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSideLook);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoRandomWait);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bSeePlayerEventFlag);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHearPlayerEventFlag);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bArmored);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bJawOpen);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bLipSynching);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabbed);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bRelaxedIdle);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabFiring);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bHostageGrabWaiting);
    XN_SCRIPT_BOOL(W, AKvPawn, m_bNoHitBlur);
    for (auto [Name, Offset] :
         {std::pair("m_fSkillAssault", STRUCT_OFFSET(AKvPawn, m_fSkillAssault)),
          std::pair("m_fSkillDemolitions", STRUCT_OFFSET(AKvPawn, m_fSkillDemolitions)),
          std::pair("m_fSkillElectronics", STRUCT_OFFSET(AKvPawn, m_fSkillElectronics)),
          std::pair("m_fSkillSniper", STRUCT_OFFSET(AKvPawn, m_fSkillSniper)),
          std::pair("m_fSkillStealth", STRUCT_OFFSET(AKvPawn, m_fSkillStealth)),
          std::pair("m_fSkillSelfControl", STRUCT_OFFSET(AKvPawn, m_fSkillSelfControl)),
          std::pair("m_fSkillLeadership", STRUCT_OFFSET(AKvPawn, m_fSkillLeadership)),
          std::pair("m_fSkillObservation", STRUCT_OFFSET(AKvPawn, m_fSkillObservation)),
          std::pair("m_fWeaponBlockTime", STRUCT_OFFSET(AKvPawn, m_fWeaponBlockTime)),
          std::pair("m_fWalkingSpeed", STRUCT_OFFSET(AKvPawn, m_fWalkingSpeed)),
          std::pair("m_fRunningSpeed", STRUCT_OFFSET(AKvPawn, m_fRunningSpeed)),
          std::pair("m_fCrouchWalkingSpeed", STRUCT_OFFSET(AKvPawn, m_fCrouchWalkingSpeed)),
          std::pair("m_fCrouchRunningSpeed", STRUCT_OFFSET(AKvPawn, m_fCrouchRunningSpeed)),
          std::pair("m_fPeekingRatio", STRUCT_OFFSET(AKvPawn, m_fPeekingRatio)),
          std::pair("m_fInvulnerableUntil", STRUCT_OFFSET(AKvPawn, m_fInvulnerableUntil)),
          std::pair("m_fNextMovementNoiseTime", STRUCT_OFFSET(AKvPawn, m_fNextMovementNoiseTime)),
          std::pair("m_fFiringPointTime", STRUCT_OFFSET(AKvPawn, m_fFiringPointTime)),
          std::pair("m_fViewRotationTime", STRUCT_OFFSET(AKvPawn, m_fViewRotationTime)),
          std::pair("m_fWeaponUpTime", STRUCT_OFFSET(AKvPawn, m_fWeaponUpTime)),
          std::pair("m_fLeftFootTrail", STRUCT_OFFSET(AKvPawn, m_fLeftFootTrail)),
          std::pair("m_fRightFootTrail", STRUCT_OFFSET(AKvPawn, m_fRightFootTrail)),
          std::pair("m_fLipSyncLastTime", STRUCT_OFFSET(AKvPawn, m_fLipSyncLastTime)),
          std::pair("m_fLipSyncInterval", STRUCT_OFFSET(AKvPawn, m_fLipSyncInterval)),
          std::pair("m_fEffectTime", STRUCT_OFFSET(AKvPawn, m_fEffectTime))})
        W.Prop(Name, Offset, T::Float());
    // Declared as a plain actor, not as AKvLadder, so the type alone does not promise a ladder.
    // The door on the next line is narrower and accepts only AKvDoor and classes derived from it.
    XN_SCRIPT_MEMBER(W, AKvPawn, m_pLadder, Actor);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_Door, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_TrackedActor, Actor);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_LipSyncSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_SoundRepInfo, T::Object(AKvSoundReplicationInfo::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_WeaponAnimName, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_StandWaitAnim, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_SeePlayerEvent, T::Name());
    XN_SCRIPT_MEMBER(W, AKvPawn, m_HearPlayerEvent, T::Name());
    // Holds a class and not a spawned object: the footstep class or one derived from it. Left and
    // right are separate, so each foot can leave a different mark.
    XN_SCRIPT_MEMBER(W, AKvPawn, m_LeftFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_RightFootStepClass, T::ClassOf(AKvFootStep::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvPawn, m_vStairsDirection, Vector);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rLastHitDirection, Rotator);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rPrevRotationOffset, Rotator);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_vFiringStartPoint, Vector);
    XN_SCRIPT_MEMBER(W, AKvPawn, m_rViewRotation, Rotator);
    // Pawns turn toward where they are asked to face; the eye bone is
    // looked up on first use. The standing size (crouching and reaching a
    // point compare with it).
    W.Defaults<AKvPawn>().bRotateToDesired = 1;
    // The engine's collision height is measured from the centre, so these two values make a
    // cylinder 48 units wide and 96 units tall.
    W.Defaults<AKvPawn>().CollisionRadius = 24.0f;
    W.Defaults<AKvPawn>().CollisionHeight = 48.0f;
    // Minus one stands for "not looked up yet". Zero could not serve, because it is a valid index
    // for the first bone of a skeleton.
    W.Defaults<AKvPawn>().m_iEyeBone = -1;
    // The firing point is worked out at its first use, also at level time 0.
    W.Defaults<AKvPawn>().m_fFiringPointTime = -1.0f;
}

// The AI controllers' state that native code reads and writes.
void AIControllerMembers(FScriptClassWriter& W)
{
    // Gets -1 in the defaults below. A plain zero could be taken for the first entry of a list
    // that counts from zero.
    XN_SCRIPT_MEMBER(W, AKvAIController, m_iRouteCacheIndex, T::Int());
    XN_SCRIPT_MEMBER(W, AKvAIController, m_pawn, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvAIController, m_OpenDoorStateData, T::Int());
    // The state to go back to is stored as a name, which is how script states are identified. The
    // integer above travels with it as the data for the door state.
    XN_SCRIPT_MEMBER(W, AKvAIController, m_OpenDoorReturnState, T::Name());
    XN_SCRIPT_BOOL(W, AKvAIController, m_bNoBackupCalls);
    // The controller marks the end of a route to a point by moving there.
    W.Defaults<AKvAIController>().m_iRouteCacheIndex = -1;
    W.Defaults<AKvAIController>().bMovable = 1;
}

// Describes the terrorist controller. Much of its state is references: to its pawn, its manager,
// its attack spot and to other controllers of the same class for backup.
void TerroristAIMembers(FScriptClassWriter& W)
{
    using A = AKvTerroristAI;
    XN_SCRIPT_MEMBER(W, A, m_eAlertState, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iBackupCallID, T::Int());
    XN_SCRIPT_MEMBER(W, A, m_iBackupCount, T::Int());
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseTypes1And4);
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseType2);
    XN_SCRIPT_BOOL(W, A, m_bHearsNoiseType3);
    XN_SCRIPT_BOOL(W, A, m_bSpawnedByWave);
    XN_SCRIPT_BOOL(W, A, m_bAimWhileGrabbing);
    // The class refers to itself here and in the backup list below. That works while its members
    // are still being described, because only the class object is asked for.
    XN_SCRIPT_MEMBER(W, A, m_pBackupCaller, T::Object(A::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pTerrorist, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pTerroristMgr, T::Object(UKvTerroristMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_pAttackSpot, T::Object(AKvActionSpot::StaticClass()));
    // A fixed number of navigation points, unlike the backup list on the next line, which can
    // grow. Code that records a node has to stay within the field's own length.
    XN_SCRIPT_MEMBER(W, A, m_aVisitedNodes, T::Object(ANavigationPoint::StaticClass()), XN_SCRIPT_DIM(A, m_aVisitedNodes));
    XN_SCRIPT_ARRAY(W, A, m_BackupList, T::Object(A::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_szDebugState, T::Str());
}

// The team member's controller and its team, as script reads and writes them.
void TalvernAIMembers(FScriptClassWriter& W)
{
    using A = AKvTalvernAI;
    // Built once for the five location fields at the end of this function.
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, m_eFormation, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_ePawnOrientation, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_eEntryRoomLayout, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iEntryLookSlot, T::Byte());
    XN_SCRIPT_MEMBER(W, A, m_iLookSide, T::Int());
    XN_SCRIPT_BOOL(W, A, m_bLowerWeapon);
    XN_SCRIPT_BOOL(W, A, m_bSweepPause);
    XN_SCRIPT_BOOL(W, A, m_bSweepBack);
    XN_SCRIPT_BOOL(W, A, m_bTurnToNoise);
    XN_SCRIPT_MEMBER(W, A, m_fLookSweep, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fAttackPeriod, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fAttackTimer, T::Float());
    XN_SCRIPT_MEMBER(W, A, m_fBurstLength, T::Float());
    // The controller holds its pawn by the narrow team-member type, while the member it keeps pace
    // with is any AKvPawn and the actor it holds its orientation from is any actor.
    XN_SCRIPT_MEMBER(W, A, m_TalvernPawn, T::Object(AKvTalvern::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_TeamManager, T::Object(AKvTalvernTeam::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_PaceMember, T::Object(AKvPawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_HoldOrientationActor, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, A, m_vGrenadeTarget, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vDangerLocation, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vHeardNoiseLocation, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vPreEntryPointA, Vector);
    XN_SCRIPT_MEMBER(W, A, m_vPreEntryPointB, Vector);
}

// Describes the team actor: its formation distances, order flags, members and current door. The
// last call lets the HUD code add its own fields to the same class.
void TalvernTeamMembers(FScriptClassWriter& W)
{
    using M = AKvTalvernTeam;
    XN_SCRIPT_MEMBER(W, M, m_eEntryOrder, T::Byte());
    XN_SCRIPT_MEMBER(W, M, m_iMemberCount, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_iFormationDistance, T::Int());
    XN_SCRIPT_MEMBER(W, M, m_iDiagonalDistance, T::Int());
    XN_SCRIPT_BOOL(W, M, m_bSkipLeaderSlot);
    XN_SCRIPT_BOOL(W, M, m_bTeamHoldOrder);
    // The slots are typed as plain pawns, so code that needs team-member state must cast first.
    // The array has a fixed length and the member count is a separate field, so the two must be
    // kept in step when a member joins or leaves.
    XN_SCRIPT_MEMBER(W, M, m_Team, T::Object(APawn::StaticClass()), XN_SCRIPT_DIM(M, m_Team));
    XN_SCRIPT_MEMBER(W, M, m_Door, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, M, m_rTeamDirection, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, M, m_vNoiseLocation, T::Struct(CoreStruct("Vector")));
    // The same writer is handed on, so a member name already used above must not be declared again
    // there.
    HudTeamMembers(W);
}

// A ladder is described by its ends. Each end is an actor of the same class, told apart by the top
// flag and linked to its partner through m_OtherEnd.
void LadderMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvLadder, m_bIsTopOfLadder);
    XN_SCRIPT_BOOL(W, AKvLadder, m_bBlockedBeyond);
    XN_SCRIPT_MEMBER(W, AKvLadder, m_OtherEnd, T::Object(AKvLadder::StaticClass()));
}

// The volume names both ends directly. Both references have the same type, so only the field tells
// top from bottom, and swapping them would still compile.
void LadderVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvLadderVolume, m_TopLadder, T::Object(AKvLadder::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvLadderVolume, m_BottomLadder, T::Object(AKvLadder::StaticClass()));
}

void BlockingVolumeMembers(FScriptClassWriter& W)
{
    // Actors in general and players have separate flags, so script can change one without touching
    // the other.
    XN_SCRIPT_BOOL(W, AKvBlockingVolume, m_bEnabledBlockActors);
    XN_SCRIPT_BOOL(W, AKvBlockingVolume, m_bEnabledBlockPlayers);
}

void DoorMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDoor, m_eRoomLayout, T::Byte());
    // Refers to another actor of this same class, while the rotating door below is a different
    // class. The two references are therefore not interchangeable.
    XN_SCRIPT_MEMBER(W, AKvDoor, m_CorrespondingDoor, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvDoor, m_RotatingDoor, T::Object(AKvIORotatingDoor::StaticClass()));
}

// Describes what a zone knows about the terrorists it places: how many, with which options, looks,
// events and templates, and which hostages and spots belong to it. The template struct is declared
// midway because the array after it needs it.
void DeploymentZoneMembers(FScriptClassWriter& W)
{
    using Z = AKvDeploymentZone;
    XN_SCRIPT_MEMBER(W, Z, m_eAlertLevel, T::Byte());
    XN_SCRIPT_MEMBER(W, Z, m_iGroupID, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMinTerrorist, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxTerrorist, T::Int());
    // Nine separate flags, numbered 0 to 8, and not an array, so they cannot be looped over by
    // index from script. The pawn has flags of the same name for 0 and 1, and the terrorist for 2,
    // 3 and 4.
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption0);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption1);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption2);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption3);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption4);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption5);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption6);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption7);
    XN_SCRIPT_BOOL(W, Z, m_bTerroOption8);
    XN_SCRIPT_BOOL(W, Z, m_bFirstInitDone);
    XN_SCRIPT_BOOL(W, Z, m_bKeepKneelingTerrorists);
    XN_SCRIPT_BOOL(W, Z, m_bWatchTerrorists);
    XN_SCRIPT_BOOL(W, Z, m_bSeePlayerEventFlag);
    XN_SCRIPT_BOOL(W, Z, m_bHearPlayerEventFlag);
    XN_SCRIPT_MEMBER(W, Z, m_Skin0, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_Skin1, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_Mesh, T::Object(UMesh::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_TerroristTag, T::Name());
    // The two event names here and the two flags above have counterparts with the same names on
    // AKvPawn. Renaming one side would break that match.
    XN_SCRIPT_MEMBER(W, Z, m_SeePlayerEvent, T::Name());
    XN_SCRIPT_MEMBER(W, Z, m_HearPlayerEvent, T::Name());
    // Holds plain group numbers, not references, so a number can stay in the list when no zone has
    // that group.
    XN_SCRIPT_ARRAY(W, Z, m_aiBackupGroups, T::Int());
    XN_SCRIPT_ARRAY(W, Z, m_aHostages, T::Object(AKvHostage::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aHostageAI, T::Object(AKvHostageAI::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aActionSpots, T::Object(AKvActionSpot::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aTerrorists, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aAddedHostages, T::Object(AKvHostage::StaticClass()));
    // A local is enough here, as the struct is used only by the template array below, while the
    // weapons record is kept in a global.
    UStruct* Slot = W.NewStruct("STTemplate");
    {
        // Templates lie one after another in the zone, so element n starts n times this size from
        // the first. A wrong size would leave element 0 readable and shift the others.
        FScriptStructWriter S(Slot, (INT)sizeof(FSTTemplate));
        XN_SCRIPT_MEMBER(S, FSTTemplate, m_szName, T::Str());
        XN_SCRIPT_MEMBER(S, FSTTemplate, m_iChance, T::Int());
        S.Finish();
    }
    // Combines both forms: a struct as element type and a fixed dimension read from the field. It
    // must follow the Finish call, when the struct's fields are complete.
    XN_SCRIPT_MEMBER(W, Z, m_Templates, T::Struct(Slot), XN_SCRIPT_DIM(Z, m_Templates));
    XN_SCRIPT_MEMBER(W, Z, m_vPreviousLocation, T::Struct(CoreStruct("Vector")));
}

void DZoneRectangleMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZoneRectangle, m_fWidth, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDZoneRectangle, m_fDepth, T::Float());
}

void DZoneCircleMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZoneCircle, m_fRadius, T::Float());
}

// The path keeps a growable list of its nodes, and each node keeps a reference back to the path.
// Code that adds or removes a node has to update both sides.
void DZonePathMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bClosedPath);
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bSelectAllNodes);
    XN_SCRIPT_BOOL(W, AKvDZonePath, m_bSpawnNearFirst);
    XN_SCRIPT_ARRAY(W, AKvDZonePath, m_aNodes, T::Object(AKvDZonePathNode::StaticClass()));
}

void DZonePathNodeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDZonePathNode, m_fRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDZonePathNode, m_pPath, T::Object(AKvDZonePath::StaticClass()));
}

void DZonePointMembers(FScriptClassWriter& W)
{
    using Z = AKvDZonePoint;
    XN_SCRIPT_MEMBER(W, Z, m_eStance, T::Byte());
    XN_SCRIPT_BOOL(W, Z, m_bUseArea);
    XN_SCRIPT_MEMBER(W, Z, m_fAreaWidth, T::Float());
    XN_SCRIPT_MEMBER(W, Z, m_fAreaDepth, T::Float());
    // The point refers to its wave, and the wave has two lists of points, so this link too is
    // stored at both ends.
    XN_SCRIPT_MEMBER(W, Z, m_pWave, T::Object(AKvDZoneWave::StaticClass()));
    XN_SCRIPT_MEMBER(W, Z, m_vAreaCenter, T::Struct(CoreStruct("Vector")));
}

// All three lists hold the same node type, so nothing but the field name separates the full list
// from the first and other nodes. A node put in the wrong list raises no type error.
void DZoneRandomPointsMembers(FScriptClassWriter& W)
{
    using Z = AKvDZoneRandomPoints;
    XN_SCRIPT_BOOL(W, Z, m_bSelectAllNodes);
    XN_SCRIPT_BOOL(W, Z, m_bInFirstInit);
    XN_SCRIPT_ARRAY(W, Z, m_aNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aFirstNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aOtherNodes, T::Object(AKvDZoneRandomPointNode::StaticClass()));
}

// The node carries its own stance and group number and refers back to the zone that lists it.
void DZoneRandomPointNodeMembers(FScriptClassWriter& W)
{
    using N = AKvDZoneRandomPointNode;
    XN_SCRIPT_MEMBER(W, N, m_eStance, T::Byte());
    XN_SCRIPT_MEMBER(W, N, m_iGroupID, T::Int());
    XN_SCRIPT_BOOL(W, N, m_bSpawnFirst);
    XN_SCRIPT_MEMBER(W, N, m_pZone, T::Object(AKvDZoneRandomPoints::StaticClass()));
}

void DZoneWaveMembers(FScriptClassWriter& W)
{
    using Z = AKvDZoneWave;
    XN_SCRIPT_MEMBER(W, Z, m_iExtraVeteran, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iExtraElite, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iNbSpawned, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iNbToSpawn, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iSpawnThreshold, T::Int());
    XN_SCRIPT_ARRAY(W, Z, m_aSpawningPoints, T::Object(AKvDZonePoint::StaticClass()));
    XN_SCRIPT_ARRAY(W, Z, m_aStartingPoints, T::Object(AKvDZonePoint::StaticClass()));
    // The limits for batch and threshold are stored as pairs, apart from the single
    // m_iSpawnThreshold above, so changing a limit does not by itself change that value.
    XN_SCRIPT_MEMBER(W, Z, m_iMinBatch, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxBatch, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMinThreshold, T::Int());
    XN_SCRIPT_MEMBER(W, Z, m_iMaxThreshold, T::Int());
}

void HostageAIMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvHostageAI, m_pHostage, T::Object(AKvHostage::StaticClass()));
    // Any pawn is accepted here, while the controlled hostage above is held by its own class.
    XN_SCRIPT_MEMBER(W, AKvHostageAI, m_pReferencedPawn, T::Object(APawn::StaticClass()));
}

void TerroristMgrMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvTerroristMgr, m_iBackupCallCount, T::Int());
    XN_SCRIPT_ARRAY(W, UKvTerroristMgr, m_aHostageZones, T::Object(AKvDeploymentZone::StaticClass()));
}

// Describes a spot's cover and fire codes, its place in the navigation network and its present
// user. There is one user reference, so a spot can record only one pawn at a time.
void ActionSpotMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_eCover, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_eFire, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_iInvestigateLevel, T::Int());
    XN_SCRIPT_BOOL(W, AKvActionSpot, m_bInvestigate);
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_Anchor, T::Object(ANavigationPoint::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_pCurrentUser, T::Object(APawn::StaticClass()));
    // Links to another spot of the same class in one direction only; no reference back is
    // declared, so finding the previous spot means searching.
    XN_SCRIPT_MEMBER(W, AKvActionSpot, m_NextSpot, T::Object(AKvActionSpot::StaticClass()));
}

void TalvernMembers(FScriptClassWriter& W)
{
    // Each aim axis has a target and a present value, both bytes. A negative angle has to be
    // encoded by the code that stores it: -10 written to a byte reads back as 246.
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iTargetAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iTargetAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_bLevelAimWhenLowered, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_eGunState, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iHUDTeamPosition, T::Int());
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_iRoundsHit, T::Int());
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bSpecificAnimBackward);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bPeekLeftThrow);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bWeaponForcedDown);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bNoWaitAnimT);
    XN_SCRIPT_BOOL(W, AKvTalvern, m_bChangeAnimBackward);
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_rFiringRotation, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, AKvTalvern, m_aTalvernTexts, T::Str(), XN_SCRIPT_DIM(AKvTalvern, m_aTalvernTexts));
    HudTalvernMembers(W);
    // Set on this class's own defaults, so it marks team members without changing the plain pawn's
    // defaults.
    W.Defaults<AKvTalvern>().PawnType = PAWN_TeamMember;
    // A team member walks on the level's floor.
    AKvTalvern& Defaults = W.Defaults<AKvTalvern>();
    Defaults.Physics = PHYS_Walking;
    // Walking needs a floor to stand on, and an actor that does not collide with the world would
    // pass through the level's geometry.
    Defaults.bCollideWorld = 1;
    Defaults.bMovable = 1;
    // From rest, an acceleration of 2048 reaches the ground speed of 600 in about 0.29 seconds,
    // friction aside.
    Defaults.GroundSpeed = 600;
    Defaults.AccelRate = 2048;
    // The order is pitch, yaw, roll, with 65536 units to a full turn, so the pawn turns only about
    // the vertical axis, at roughly 220 degrees per second. It works together with
    // bRotateToDesired, which PawnMembers sets.
    Defaults.RotationRate = FRotator(0, 40000, 0);
    // Terrorists (team 1) are its enemies.
    Defaults.EnemyTeamMask = 1u << 1;
}

// Describes the terrorist pawn: codes and flags that choose its behaviour, its aim, and what it
// was spawned with. As with the team member, the last step sets the pawn type in the defaults.
void TerroristMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eAlertLevel, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_ePersonality, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eStrategy, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eSpawnStance, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eFirePosture, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_eLastFirePosture, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iAimPitch, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iAimYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iRunShootYaw, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iGroupID, T::Int());
    // The aim is kept a second time as integers, which can hold negative values that the byte
    // fields above cannot.
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iCurrentAimPitch, T::Int());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_iCurrentAimYaw, T::Int());
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bBoltRifleAnim);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bHaveFlashlight);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bSpawnedByZone);
    // The options stand in the order 3, 4, 2. Each is bound to its own field by name, so the order
    // of these lines does not mix them up.
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption3);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption4);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bTerroOption2);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bSprayFire);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bRunAndShoot);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bCarriesRPG);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bNoWeaponChannels);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bPostureOnlyFire);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bArrested);
    XN_SCRIPT_BOOL(W, AKvTerrorist, m_bLeftBlindFireEnded);
    // The controller has a matching reference to its terrorist, so the pair is linked both ways
    // and both fields must change together when a pawn gets another controller.
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_pTerroristAI, T::Object(AKvTerroristAI::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_DZone, T::Object(AKvDeploymentZone::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_SpawnSkin0, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_SpawnSkin1, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_rFiringRotation, T::Struct(CoreStruct("Rotator")));
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szTemplateName, T::Str());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szPrimaryWeapon, T::Str());
    XN_SCRIPT_MEMBER(W, AKvTerrorist, m_szGrenadeWeapon, T::Str());
    W.Defaults<AKvTerrorist>().PawnType = PAWN_Terrorist;
}
} // namespace GameScript
