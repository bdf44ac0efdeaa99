// The game's native classes' properties: gameplay settings, weapons, the
// player controller, interactive objects, decals, scripted sequences, game
// options, the game manager and infos, the command rose and soft bodies.
#include "tools/GameScript.h"

namespace GameScript
{
// The settings the damage rolls read, from the configuration.
void GameplaySettingsMembers(FScriptClassWriter& W)
{
    // Each line ties a script property to the C++ member of the same name. The 1 is the element
    // count; it is written out because the flags come after it. With PF_Config the value is read
    // from the configuration, so the C++ name is also the key there.
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iBackupSearchValue, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceHead, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceBody, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iWoundChanceLimbs, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerDamageMultAlt, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTeamAIDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTerroristDamageMult, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iArmoredTerroristDamageMult, T::Int(), 1, PF_Config);
    // These have four elements each. The 4 is written by hand and not taken from the array, so it
    // must be changed together with the C++ member: too large a count would let script write past
    // the array.
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerAltPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTeamAIPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iTerroristPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iArmoredTerroristPartMult, T::Int(), 4, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iPlayerLastClipRefill, T::Int(), 1, PF_Config);
    // Nine floats that differ only in name and place, declared by one loop. The compiler checks
    // the member given to STRUCT_OFFSET but not the string beside it, so a rename must be made in
    // both.
    for (auto [Name, Offset] :
         {std::pair("m_fSightBase", STRUCT_OFFSET(UKvGameplaySettings, m_fSightBase)),
          std::pair("m_fSightObservationScale", STRUCT_OFFSET(UKvGameplaySettings, m_fSightObservationScale)),
          std::pair("m_fSightMovingWalk", STRUCT_OFFSET(UKvGameplaySettings, m_fSightMovingWalk)),
          std::pair("m_fSightMovingRun", STRUCT_OFFSET(UKvGameplaySettings, m_fSightMovingRun)),
          std::pair("m_fSeenMovingWalk", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenMovingWalk)),
          std::pair("m_fSeenMovingRun", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenMovingRun)),
          std::pair("m_fSeenDark", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenDark)),
          std::pair("m_fSeenDim", STRUCT_OFFSET(UKvGameplaySettings, m_fSeenDim)),
          std::pair("m_fTeamReloadRate", STRUCT_OFFSET(UKvGameplaySettings, m_fTeamReloadRate))})
        W.Prop(Name, Offset, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fDamagePerWound, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fHitIndicatorTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fMapRatingFactors, T::Float(), 8, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fHUDFlickerRecoveryTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerSpeed, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerLength, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourTeamTail, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourTeamHead, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourOtherTail, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_TracerColourOtherHead, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iNameScoreThreshold, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_iNameScoreFull, T::Int(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fNameOffsetStanding, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fNameOffsetCrouched, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_ObserverCentreColour, T::Struct(CoreStruct("Color")), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fGrenadeMaxSpeed, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fWeaponSwayMove, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fWeaponSwayLook, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fTracerMinInterval, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fRadarEdgeBlinkPeriod, T::Float(), 1, PF_Config);
    XN_SCRIPT_MEMBER(W, UKvGameplaySettings, m_fRadarFadeTime, T::Float(), 1, PF_Config);
    XN_SCRIPT_BOOL(W, UKvGameplaySettings, m_bAimAssistZoomed, PF_Config);
}

void EngineWeaponMembers(FScriptClassWriter& W)
{
    // None of the members declared here has PF_Config, so they are not read from the
    // configuration. The enumerated ones are plain bytes with no enumeration attached: script gets
    // their numbers but not the names of their values.
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_eWeaponCategory, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_eArmsPose, T::Byte());
    // The type has to follow the C++ member's width, not its i prefix. These two counts are bytes,
    // 0 to 255; declared as Int, script would read and write four bytes at the offset and disturb
    // the members behind it.
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbBulletsInWeapon, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbBulletsShown, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iReserveOnEmpty, T::Int());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_iNbOfClips, T::Int());
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bShowParticlesPending);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bScopedWeapon);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bJustFired);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bNoMuzzleLight);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bRefillLastClip);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bOneHandedPose);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bNoWeaponSway);
    XN_SCRIPT_BOOL(W, AKvEngineWeapon, m_bHalfWeaponSway);
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_fZoomLevel, T::Float());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_vFPWeaponOffset, T::Struct(CoreStruct("Vector")));
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_szWeaponName, T::Str());
    XN_SCRIPT_MEMBER(W, AKvEngineWeapon, m_szWeaponShortName, T::Str());
}

void WeaponsMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_iTracerFrequency, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_iBulletCount, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_eRateOfFire, T::Byte());
    XN_SCRIPT_BOOL(W, AKvWeapons, m_bAutoSoundPlaying);
    XN_SCRIPT_BOOL(W, AKvWeapons, m_bLastClipRefilled);
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleStationary, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleMoving, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fReticuleAimed, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fEffectiveAccuracy, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fMuzzleEnergy, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fRange, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyStand, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyWalk, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyMoveTeam, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fAccuracyMove, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fStabilityTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvWeapons, m_fRecoilPerShot, T::Float());
    // Adds the HUD's part to the same writer, so script sees one class with both sets. Without the
    // call those properties would not be declared here.
    HudWeaponMembers(W);
    // A weapon is carried, not drawn in the world.
    AKvWeapons& Defaults = W.Defaults<AKvWeapons>();
    // Defaults is a reference to the class's default object, so these two writes give each new
    // weapon its starting values. Writing to a copy would leave the class as it was.
    Defaults.DrawType = 0;
    Defaults.bHidden = 1;
}

void HostageMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvHostage, m_eIdleTransition, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvHostage, m_iPositionAnim, T::Byte());
    // The numbers in these names have gaps, such as from 1 to 4 and from 8 to 12, so a flag's
    // place in this list says nothing of its number.
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag0);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag1);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bType3SpecialAnim);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag4);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag5);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag7);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag8);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag12);
    XN_SCRIPT_BOOL(W, AKvHostage, m_bHostageFlag13);
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pHostageMgr, T::Object(AKvHostageMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pHostageAI, T::Object(AKvHostageAI::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_pEscort, T::Object(APawn::StaticClass()));
    // XN_SCRIPT_DIM takes the element count from the C++ array, so these three follow it when its
    // size changes.
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aRunAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aRunAnims));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aWalkAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aWalkAnims));
    XN_SCRIPT_MEMBER(W, AKvHostage, m_aTurnAnims, T::Name(), XN_SCRIPT_DIM(AKvHostage, m_aTurnAnims));
    // Set in the class defaults, so a hostage carries its type from the moment it exists and no
    // spawning code has to assign it.
    W.Defaults<AKvHostage>().PawnType = PAWN_Hostage;
}

// The player controller's pawn as the game's, which script sets; the
// controller turns in place with the level's moves.
void PlayerControllerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bFirstPersonWeapon);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bUseStoredEye);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bWeaponSwayMove);
    XN_SCRIPT_BOOL(W, AKvPlayerController, m_bWeaponSwayLook);
    HudPlayerControllerFlags(W);
    XN_SCRIPT_MEMBER(W, AKvPlayerController, m_pPawn, T::Object(AKvPawn::StaticClass()));
    HudPlayerControllerMembers(W);
    // Unreal's move code refuses an actor whose bMovable is clear, so without this default the
    // controller's turns would have no effect.
    W.Defaults<AKvPlayerController>().bMovable = 1;
}

void InteractiveObjectMembers(FScriptClassWriter& W)
{
    // The struct is made first because m_StateList below needs it as its element type. The name is
    // the one script knows, without the F of the C++ type.
    UStruct* State = W.NewStruct("stDamageState");
    {
        // The struct gets the size of the C++ type and not the sum of the two members declared
        // here. Script then steps through m_StateList by the same stride as C++, even if the C++
        // type holds padding or more fields.
        FScriptStructWriter S(State, (INT)sizeof(FstDamageState));
        XN_SCRIPT_MEMBER(S, FstDamageState, StateSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(S, FstDamageState, StateStopSound, T::Object(USound::StaticClass()));
        // Comes before the struct is used as a type, so that m_StateList is declared with its
        // element type complete.
        S.Finish();
    }
    using O = AKvInteractiveObject;
    XN_SCRIPT_BOOL(W, O, m_bDoorPathFlagOff1);
    XN_SCRIPT_BOOL(W, O, m_bDoorPathFlagOff2);
    XN_SCRIPT_BOOL(W, O, m_bHitByTrace2000);
    XN_SCRIPT_MEMBER(W, O, m_fEditorSphereRadius, T::Float());
    XN_SCRIPT_MEMBER(W, O, m_fEditorSphereShown, T::Float());
    XN_SCRIPT_MEMBER(W, O, m_fNextAnimationTimer, T::Float());
    // The growing arrays take an element type but no count, since their length is part of the
    // value. The action list has UObject as its element type, so it is not limited to actors.
    XN_SCRIPT_ARRAY(W, O, m_ActionList, T::Object(UObject::StaticClass()));
    XN_SCRIPT_ARRAY(W, O, m_MaterialList, T::Object(UMaterial::StaticClass()));
    XN_SCRIPT_ARRAY(W, O, m_NameList, T::Name());
    XN_SCRIPT_ARRAY(W, O, m_StateList, T::Struct(State));
    XN_SCRIPT_ARRAY(W, O, m_ActorList, T::Object(AActor::StaticClass()));
    XN_SCRIPT_MEMBER(W, O, CurrentDamageState, T::Int());
    // A cleared object would hold 0 here; -1 keeps a new object from starting out in state 0
    // before one has been chosen.
    W.Defaults<O>().CurrentDamageState = -1;
    // No animation timer runs until script sets one.
    W.Defaults<O>().m_fNextAnimationTimer = -1.0f;
}

void IOObjectMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_BOOL(W, AKvIOObject, bAmbienceCandidate);
}

void RotatingDoorMembers(FScriptClassWriter& W)
{
    using D = AKvIORotatingDoor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, D, m_iMaxOpening, T::Int());
    // Yaw is a whole number in Unreal, with 65536 to the full turn, so a door that starts a
    // quarter turn round holds 16384. That is why the type is Int and not Float.
    XN_SCRIPT_MEMBER(W, D, m_iYawInit, T::Int());
    XN_SCRIPT_BOOL(W, D, m_bNoPassage);
    XN_SCRIPT_BOOL(W, D, m_bOpenTowardNormal);
    XN_SCRIPT_BOOL(W, D, m_bIsDoorLocked);
    XN_SCRIPT_BOOL(W, D, m_bIsDoorClosed);
    XN_SCRIPT_MEMBER(W, D, m_DoorActorA, T::Object(AKvDoor::StaticClass()));
    XN_SCRIPT_MEMBER(W, D, m_DoorActorB, T::Object(AKvDoor::StaticClass()));
    // The elements have the type that the door natives 2018 and 2019 take as Charge, so an entry
    // can be passed to them without a cast.
    XN_SCRIPT_ARRAY(W, D, m_BreachAttached, T::Object(AKvAbstractBullet::StaticClass()));
    XN_SCRIPT_MEMBER(W, D, m_vDoorNormal, Vector);
    XN_SCRIPT_MEMBER(W, D, m_vDoorCentre, Vector);
    XN_SCRIPT_MEMBER(W, D, DoorSound, T::Object(USound::StaticClass()));
}

void SoundVolumeMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbience, T::Object(USound::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvSoundVolume, VolumeAmbienceAlternate, T::Object(USound::StaticClass()));
}

void WallHitMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_eNoiseType, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_eHitType, T::Byte());
    XN_SCRIPT_BOOL(W, AKvWallHit, m_bPlaySound);
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_ImpactSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_ExitSound, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_RicochetSound, T::Object(USound::StaticClass()));
    // ClassOf and not Object: the member holds a class, AEmitter or one of its subclasses, and not
    // an emitter that already exists.
    XN_SCRIPT_MEMBER(W, AKvWallHit, m_SparksClass, T::ClassOf(AEmitter::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvWallHit, m_DecalTextures, T::Object(UTexture::StaticClass()));
}

void GrenadeDecalMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvGrenadeDecal, m_DecalTexture, T::Object(UTexture::StaticClass()));
}

void BulletFizzMembers(FScriptClassWriter& W)
{
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_fFizzLength, T::Float());
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_fFizzTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzStart, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzEnd, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzPosition, Vector);
    XN_SCRIPT_MEMBER(W, AKvBulletFizz, m_vFizzDirection, Vector);
}

void FootStepMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fDuration, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fTrailDuration, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_fTrailLength, T::Float());
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_LeftPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_RightPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_LeftTrailPrint, T::Object(UTexture::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvFootStep, m_RightTrailPrint, T::Object(UTexture::StaticClass()));
}

void DecalMembers(FScriptClassWriter& W)
{
    // Besides declaring members, this function changes a default at its end. It adds two bits to
    // ProjectorFlags with an or, not an assignment, so the flags that the defaults hold already
    // stay on.
    XN_SCRIPT_BOOL(W, AKvDecal, m_bDecalInUse);
    XN_SCRIPT_BOOL(W, AKvDecal, m_bDecalScaling);
    XN_SCRIPT_MEMBER(W, AKvDecal, m_fScaleTime, T::Float());
    XN_SCRIPT_MEMBER(W, AKvDecal, m_fScaleValue, T::Float());
    // A decal projects onto the level's surfaces and the meshes that take
    // projectors.
    W.Defaults<AKvDecal>().ProjectorFlags |= AProjector::bOntoBsp | AProjector::bOntoActors;
}

void DecalGroupMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_eDecalType, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_iNbDecals, T::Int());
    XN_SCRIPT_MEMBER(W, AKvDecalGroup, m_iNextDecal, T::Int());
    XN_SCRIPT_BOOL(W, AKvDecalGroup, m_bActive);
    XN_SCRIPT_ARRAY(W, AKvDecalGroup, m_Decals, T::Object(AKvDecal::StaticClass()));
}

void DecalManagerMembers(FScriptClassWriter& W)
{
    // A fixed array with a slot for each decal type. The count comes from DECAL_TypeCount and not
    // from the member, so the C++ array has to be sized by the same value. The wall hits beneath
    // are a growing array and need no count.
    XN_SCRIPT_MEMBER(W, AKvDecalManager, m_DecalGroups, T::Object(AKvDecalGroup::StaticClass()), DECAL_TypeCount);
    XN_SCRIPT_ARRAY(W, AKvDecalManager, m_WallHits, T::Object(AKvWallHit::StaticClass()));
}

void ScriptedSequenceMembers(FScriptClassWriter& W)
{
    // The tag is a name, which can be stored before the pawn exists; ScriptedPawn is a reference
    // to an actor. They are separate values, and setting one does not by itself set the other.
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawnTag, T::Name());
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, ScriptedPawn, T::Object(APawn::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, m_fLeaveScriptingRadius, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedSequence, m_ControlledTag, T::Name());
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions2, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions3, T::Object(UKvScriptedAction::StaticClass()));
    XN_SCRIPT_ARRAY(W, AKvScriptedSequence, m_aActions4, T::Object(UKvScriptedAction::StaticClass()));
}

void ScriptedActionMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvScriptedAction, m_szActionString, T::Str());
}

void GotoActionSpotMembers(FScriptClassWriter& W)
{
    // Typed as AActor although the name speaks of an action spot, so script has to cast it before
    // it can use members of AKvActionSpot.
    XN_SCRIPT_MEMBER(W, UKvACTION_GotoActionSpot, m_ActionSpot, T::Object(AActor::StaticClass()));
}

void MoveToPointMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, UKvACTION_MoveToPoint, m_Point, T::Object(AActor::StaticClass()));
}

void ScriptedControllerMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_eFireState, T::Byte());
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bScriptedAttack);
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bFireAtWill);
    XN_SCRIPT_BOOL(W, AKvScriptedController, m_bNeedClearShot);
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fLeaveCheckTimer, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fAttackTimer, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fBurstTimeMin, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fBurstTimeMax, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fPauseTimeMin, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_fPauseTimeMax, T::Float());
    XN_SCRIPT_MEMBER(W, AKvScriptedController, m_pSequence, T::Object(AKvScriptedSequence::StaticClass()));
}

// The game options: every option a configuration value, so the profile
// defaults reset them. The options screen binds its rows to properties by
// name: those carry the rows' names ("InvertMouse", "XAxisSensitivity", ...)
// and the appearance's ("AppearanceSet", "AppearanceHead"); its pop-ups
// write enumerated values by their names.
void GameOptionsMembers(FScriptClassWriter& W)
{
    using O = UKvGameOptions;
    // The place in the list is the value: HeadSetOnly is 0, SpeakersOnly 1 and Both 2. A new name
    // belongs at the end, because one put in earlier would shift the values after it.
    UEnum* AudioOutput = W.Enum("EGameOptionsAudioOutput", {FName("AUDIOOUTPUT_HeadSetOnly"),
                                                             FName("AUDIOOUTPUT_SpeakersOnly"), FName("AUDIOOUTPUT_Both")});
    // Counted from 0 as above, so All is 0, CoopStory 3 and SharpShooter 7. The order has to agree
    // with the code that reads the byte.
    UEnum* GameTypeFilter =
        W.Enum("EGameTypeSearchFilter",
               {FName("GTSEARCH_All"), FName("GTSEARCH_AllCoop"), FName("GTSEARCH_AllAdversarial"),
                FName("GTSEARCH_CoopStory"), FName("GTSEARCH_CoopTerroristHunt"), FName("GTSEARCH_DeathMatch"),
                FName("GTSEARCH_TeamDeathMatch"), FName("GTSEARCH_SharpShooter")});
    // Here All comes last and is 2, while it is 0 in the game type filter, so a zero byte means
    // All there but NonDedicated here.
    UEnum* ServerFilter = W.Enum("EServerSearchFilter", {FName("SERVERSEARCH_NonDedicated"),
                                                         FName("SERVERSEARCH_Dedicated"), FName("SERVERSEARCH_All")});
    // A member, with the element count of an array member.
#define XN_OPTION(Member, Type)                                                                                    \
    W.Prop(#Member, STRUCT_OFFSET(O, Member), Type, std::max<INT>(1, std::extent_v<decltype(O::Member)>), PF_Config)
    // A member under the options screen's name for it.
#define XN_NAMED_OPTION(Name, Member, Type) W.Prop(Name, STRUCT_OFFSET(O, Member), Type, 1, PF_Config)
    // For a member that is not an array std::extent_v gives 0, which std::max raises to 1; an
    // array gives its own length. One macro thus serves both. It turns the member's name into the
    // string, so renaming the C++ member also renames the script property.
    XN_OPTION(CustomMissionGameType, T::Byte());
    XN_OPTION(CustomMissionDifficulty, T::Byte());
    XN_OPTION(m_eCampaignDifficulty, T::Byte());
    // Only the string is visible to script. Renaming the C++ member leaves the property's name
    // alone, but a change to the string breaks the options screen's binding and leaves a value
    // saved under the old name unread.
    XN_NAMED_OPTION("XAxisSensitivity", m_byTurnSensitivity, T::Byte());
    XN_NAMED_OPTION("YAxisSensitivity", m_byLookUpSensitivity, T::Byte());
    XN_OPTION(SplitXAxisSensitivity1, T::Byte());
    XN_OPTION(SplitYAxisSensitivity1, T::Byte());
    XN_OPTION(SplitXAxisSensitivity2, T::Byte());
    XN_OPTION(SplitYAxisSensitivity2, T::Byte());
    XN_OPTION(m_bySoundVolume, T::Byte());
    XN_OPTION(m_byScriptByte10, T::Byte());
    XN_OPTION(m_byVoiceVolume, T::Byte());
    XN_OPTION(m_byMusicVolume, T::Byte());
    // EnumByte is stored as a byte like the others but attaches the names made above. A plain Byte
    // would give the pop-ups no names to write.
    XN_NAMED_OPTION("AudioOutputVoice", m_eAudioOutput, T::EnumByte(AudioOutput));
    // The C++ name speaks of servers, but this member holds the game type filter. The server
    // filter is the first of the script's bytes, declared next.
    XN_NAMED_OPTION("m_eQuickSearchGameType", m_eServerSearchFilter, T::EnumByte(GameTypeFilter));
    // The first of the script's bytes is the quick search's server filter.
    W.Prop("m_eQuickSearchServerType", STRUCT_OFFSET(O, m_aScriptBytes), T::EnumByte(ServerFilter), 1, PF_Config);
    // The rest of the array, starting one byte on and one element shorter, so that the first byte
    // is not declared twice. Script index 0 is therefore C++ index 1: with an array of 8, script
    // would see 7, and its index 6 would be C++ index 7.
    W.Prop("m_aScriptBytes", STRUCT_OFFSET(O, m_aScriptBytes) + 1, T::Byte(), std::extent_v<decltype(O::m_aScriptBytes)> - 1,
           PF_Config);
    XN_OPTION(m_eActorGameType, T::Byte());
    XN_OPTION(m_byGamma, T::Byte());
    XN_NAMED_OPTION("AppearanceSet", m_byAppearance, T::Byte());
    XN_NAMED_OPTION("AppearanceHead", m_byHead, T::Byte());
    XN_OPTION(m_eMapRotationGameType, T::Byte());
    XN_OPTION(m_eCoopMapListGameType, T::Byte());
    XN_OPTION(m_eAdvMapListGameType, T::Byte());
    XN_OPTION(SplitControllerScheme1, T::Int());
    XN_OPTION(SplitControllerScheme2, T::Int());
    XN_OPTION(m_iMaxPlayers, T::Int());
    XN_OPTION(m_iSessionValue, T::Int());
    XN_OPTION(m_iLanguage, T::Int());
    XN_OPTION(m_iRoundTime, T::Int());
    XN_OPTION(m_iRoundsPerMatch, T::Int());
    XN_OPTION(m_iTimeBetweenRounds, T::Int());
    XN_OPTION(m_iSessionDifficulty, T::Int());
    // Flags 8 to 10 are the script's own: the voice masking and the quick
    // search's choices.
    const struct
    {
        const char* Name;
        // A bit number and not a mask; the loop below does the shift. It must be below 32 and used
        // once, or two options would share a bit.
        INT Flag;
    } Flags[] = {
        {"InvertMouse", GOFLAG_InvertLookUp},
        {"ControllerVibration", GOFLAG_Vibration},
        {"SplitControllerVibration1", GOFLAG_SplitControllerVibration1},
        {"SplitControllerVibration2", GOFLAG_SplitControllerVibration2},
        {"SplitInvertMouse1", GOFLAG_SplitInvertMouse1},
        {"SplitInvertMouse2", GOFLAG_SplitInvertMouse2},
        {"VoiceMasking", 8},
        {"AppearOffline", 9},
        {"m_bQuickSearchIncludeOversized", 10},
        {"DisplayHUD", GOFLAG_HudRadar},
        {"bDedicatedServer", GOFLAG_DedicatedServer},
        {"bFriendlyFire", GOFLAG_FriendlyFire},
        {"bPunishTeamKillers", GOFLAG_PunishTeamKillers},
        {"bVoiceChat", GOFLAG_VoiceChat},
        {"bLockTeams", GOFLAG_LockTeams},
        {"bGrenadeLaunchers", GOFLAG_GrenadeLaunchers},
        {"bThermalVision", GOFLAG_ThermalVision},
        {"bAutoTeamBalance", GOFLAG_AutoTeamBalance},
        {"bFewerDecals", GOFLAG_FewerDecals},
    };
    // These options share the one word m_Flags: the offset is the same and the mask picks the bit.
    // VoiceMasking with 8 gets 1 << 8, which is 256; AppearOffline gets 512 and
    // m_bQuickSearchIncludeOversized 1024.
    for (const auto& Flag : Flags)
        W.Bool(Flag.Name, STRUCT_OFFSET(O, m_Flags), 1u << Flag.Flag, PF_Config);
    XN_OPTION(m_aScriptValues, T::Int());
    XN_OPTION(LastCustomMission, T::Str());
    XN_OPTION(m_aPlayerSetup, T::Str());
    XN_OPTION(m_aAdvMapList, T::Str());
    XN_OPTION(m_aCoopMapList, T::Str());
    XN_OPTION(m_szServerName, T::Str());
#undef XN_NAMED_OPTION
#undef XN_OPTION
}

// The game manager's campaign and training lists come from the
// configuration; its mission texts and lists reach script by number.
void GameManagerMembers(FScriptClassWriter& W)
{
    // These natives have their signatures written out here; GameNativeParms has no case for their
    // numbers. The numbers must be those the native code is registered under, or script would not
    // reach the right function.
    constexpr INT NativeGetLocalizedMissionName = 2897, NativeGetAvailableMissions = 2903;
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aCampaignMissions, T::Str(), PF_Config);
    XN_SCRIPT_ARRAY(W, UKvAbstractGameManager, m_aTrainingMissions, T::Str(), PF_Config);
    // Written by hand, the result has the form that GameNativeParms builds: the name ReturnValue,
    // the Return flag and the last place.
    W.Function("GetLocalizedMissionName", {{"Map", T::Str()}, {"ReturnValue", T::Str(), P::Return}}, nullptr,
               FUNC_Native, NativeGetLocalizedMissionName);
    W.Function("GetAvailableMissions", {{"Missions", T::StrArray(), P::Out}, {"GameType", T::Byte()}}, nullptr,
               FUNC_Native, NativeGetAvailableMissions);
    // The end of a mission, which the practice game reports.
    W.Function("EndMissionReached", {}, nullptr, FUNC_Native, 2894);
}

// The least forms' game state, as their scripts declare it.
void AbstractGameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_MEMBER(W, AKvAbstractGameInfo, m_pNoiseMgr, T::Object(UKvAbstractNoiseMgr::StaticClass()));
}

void GameInfoMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvGameInfo, m_aTerrorists, T::Object(AKvTerrorist::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_eDifficulty, T::Byte());
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_pMissionObjectiveMgr, T::Object(AKvMissionObjectiveMgr::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_fMissionStartTime, T::Float());
    // One byte for the whole set, not separate bools, so script has to mask out the bit it wants.
    // m_bfFlags in the replication info is declared in the same way.
    XN_SCRIPT_MEMBER(W, AKvGameInfo, m_bfGameFlags, T::Byte());
}

void MissionObjectiveMgrMembers(FScriptClassWriter& W)
{
    XN_SCRIPT_ARRAY(W, AKvMissionObjectiveMgr, m_aMissionObjectives, T::Object(UKvMissionObjectiveBase::StaticClass()));
    XN_SCRIPT_MEMBER(W, AKvMissionObjectiveMgr, m_eMissionStatus, T::Byte());
}

void WaitForEventMembers(FScriptClassWriter& W)
{
    // Names compare without regard to case in Unreal, so a tag matches however its capitals are
    // written.
    XN_SCRIPT_MEMBER(W, UKvMObjWaitForEvent, m_EventTag, T::Name());
    XN_SCRIPT_MEMBER(W, UKvMObjWaitForEvent, m_AltEventTag, T::Name());
}

void GameReplicationInfoMembers(FScriptClassWriter& W)
{
    using R = AKvGameReplicationInfo;
    XN_SCRIPT_MEMBER(W, R, m_eGameType, T::Byte());
    // An Int here, while the game info's m_eDifficulty is a byte. Each follows its own C++ member,
    // so the two types must not be made alike in this place alone.
    XN_SCRIPT_MEMBER(W, R, m_iDifficulty, T::Int());
    XN_SCRIPT_MEMBER(W, R, m_bfFlags, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_eServerState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_fRemainingTime, T::Float());
    XN_SCRIPT_MEMBER(W, R, m_eGameState, T::Byte());
    XN_SCRIPT_MEMBER(W, R, m_iMatchTimeLimit, T::Int());
    HudReplicationInfoMembers(W);
    XN_SCRIPT_MEMBER(W, R, m_szHostName, T::Str());
    XN_SCRIPT_MEMBER(W, R, m_szServerName, T::Str());
    XN_SCRIPT_MEMBER(W, R, m_aszLastMatchResult, T::Str(), XN_SCRIPT_DIM(R, m_aszLastMatchResult));
    XN_SCRIPT_MEMBER(W, R, m_aMapList, T::Str(), XN_SCRIPT_DIM(R, m_aMapList));
    XN_SCRIPT_MEMBER(W, R, m_aGameTypeList, T::Str(), XN_SCRIPT_DIM(R, m_aGameTypeList));
}

// The command rose's state the native draws from: the active directions,
// the highlighted one and whether it shows, the labels' font and texts.
void RoseDesVentsMembers(FScriptClassWriter& W)
{
    using R = UKvInteractionRoseDesVents;
    // Bytes and not bools, because script cannot hold an array of bools.
    XN_SCRIPT_MEMBER(W, R, m_abActive, T::Byte(), XN_SCRIPT_DIM(R, m_abActive));
    // The selection and its display are apart, so the highlight can be hidden without losing which
    // direction was chosen.
    XN_SCRIPT_MEMBER(W, R, m_iSelected, T::Int());
    XN_SCRIPT_BOOL(W, R, m_bShowSelected);
    XN_SCRIPT_MEMBER(W, R, m_LabelFont, T::Object(UFont::StaticClass()));
    XN_SCRIPT_MEMBER(W, R, m_aLabels, T::Str(), XN_SCRIPT_DIM(R, m_aLabels));
}

// The soft rope's replicated hit and sizes, and the event its bullet hits
// send; the chain's link mesh.
void SBRopeActorMembers(FScriptClassWriter& W)
{
    using A = AKvSBRopeActor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, BulletHitID, T::Byte());
    XN_SCRIPT_MEMBER(W, A, NumSegments, T::Int());
    // Two elements to match the C++ array, written by hand. The event below likewise has two ints
    // beside its impulse.
    XN_SCRIPT_MEMBER(W, A, BulletHitVertices, T::Int(), 2);
    XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, TexVLength, T::Float());
    XN_SCRIPT_MEMBER(W, A, SegmentLength, T::Float());
    XN_SCRIPT_MEMBER(W, A, RopeRadius, T::Float());
    XN_SCRIPT_MEMBER(W, A, BulletHitImpulse, Vector);
    // An event is called from C++ with its arguments laid out in this order: the vector, then two
    // ints. Change the list and the calling code together, or script reads shifted values.
    W.Event("ReplicateBulletHit", {{"Impulse", Vector}, {"A", T::Int()}, {"B", T::Int()}});
}

// The patch's replicated hit, grid, pins, texture scales and spacings, and
// the event its bullet hits send (the strip door reads the same).
void SBPatchActorMembers(FScriptClassWriter& W)
{
    using A = AKvSBPatchActor;
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    XN_SCRIPT_MEMBER(W, A, BulletHitID, T::Byte());
    XN_SCRIPT_MEMBER(W, A, NumColumns, T::Int());
    XN_SCRIPT_MEMBER(W, A, NumRows, T::Int());
    XN_SCRIPT_MEMBER(W, A, BulletHitVertices, T::Int(), 4);
    // Eight independent bits, four for corners and four for whole edges. Setting an edge's flag
    // leaves its corners' flags as they are.
    XN_SCRIPT_BOOL(W, A, bPinTopLeft);
    XN_SCRIPT_BOOL(W, A, bPinTopRight);
    XN_SCRIPT_BOOL(W, A, bPinBottomLeft);
    XN_SCRIPT_BOOL(W, A, bPinBottomRight);
    XN_SCRIPT_BOOL(W, A, bPinTopRow);
    XN_SCRIPT_BOOL(W, A, bPinBottomRow);
    XN_SCRIPT_BOOL(W, A, bPinLeftColumn);
    XN_SCRIPT_BOOL(W, A, bPinRightColumn);
    XN_SCRIPT_MEMBER(W, A, TexUScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, TexVScale, T::Float());
    XN_SCRIPT_MEMBER(W, A, ColumnSpacing, T::Float());
    XN_SCRIPT_MEMBER(W, A, RowSpacing, T::Float());
    XN_SCRIPT_MEMBER(W, A, BulletHitImpulse, Vector);
    // The same name as the rope's event but a longer list: the impulse, a count and four ints. A
    // caller must know which of the two actors it has, because the argument layouts differ.
    W.Event("ReplicateBulletHit", {{"Impulse", Vector},
                                   {"Count", T::Int()},
                                   {"A", T::Int()},
                                   {"B", T::Int()},
                                   {"C", T::Int()},
                                   {"D", T::Int()}});
}

void SBChainActorMembers(FScriptClassWriter& W)
{
    // One mesh reference for the actor and not a list, so the links cannot be given different
    // meshes through this property.
    XN_SCRIPT_MEMBER(W, AKvSBChainActor, LinkMesh, T::Object(UStaticMesh::StaticClass()));
}
} // namespace GameScript
