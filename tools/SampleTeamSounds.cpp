// The sample team members' sounds: their weapons' shots and their steps.
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

// Appends script bytecode to an assembler the caller owns, giving the team members a sound actor
// of their own and a footstep sound. Both functions first look up script fields by name and stop
// through appErrorf when one is absent, so the engine's and the pawns' scripts have to be written
// earlier. Neither appends a return, so the caller can add further statements and must close the
// function itself.
void SampleTalvernSoundActor(FScriptAssembler& Begin)
{
    UFunction* const Spawn = FindField<UFunction>(AActor::StaticClass(), "Spawn");
    UFunction* const Load = FindField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    UProperty* const Info = FindField<UProperty>(AKvPawn::StaticClass(), "m_SoundRepInfo");
    UProperty* const Owner = FindField<UProperty>(AKvSoundReplicationInfo::StaticClass(), "m_PawnOwner");
    if (!Spawn || !Load || !Info || !Owner)
        appErrorf("Write the engine's and the pawns' scripts before the sample team member");
    // m_SoundRepInfo = KvSoundReplicationInfo(Spawn(class<Actor>(
    //     DynamicLoadObject("KvGame.SampleTerroristSoundInfo", class'Class'))));
    // m_SoundRepInfo.m_PawnOwner = self;
    // (the sound actor's class is written after the team's pawn)
    Begin.Let().Instance(Info).Token(EX_DynamicCast).Object(AKvSoundReplicationInfo::StaticClass());
    Begin.Native(Spawn->NativeIndex).Token(EX_MetaCast).Object(AActor::StaticClass());
    Begin.Token(EX_FinalFunction).Object(Load).Token(EX_StringConst).Str("KvGame.SampleTerroristSoundInfo");
    Begin.Token(EX_ObjectConst).Object(UClass::StaticClass()).Nothing().EndParms();
    // Spawn's other parameters are left out, each marked by its own Nothing before EndParms closes
    // the call.
    for (INT i = 0; i < 5; i++)
        Begin.Nothing();
    Begin.EndParms();
    // This has to follow the spawn: it reads m_SoundRepInfo back as the context in which
    // m_PawnOwner is set.
    Begin.Let().Token(EX_Context).Instance(Info);
    Begin.ContextMember(8, [&] { Begin.Instance(Owner); });
    Begin.Token(EX_Self);
}

void SampleTalvernStepSound(FScriptAssembler& Heard, UPackage* Game)
{
    UFunction* const Play = FindField<UFunction>(AActor::StaticClass(), "PlaySound");
    if (!Play)
        appErrorf("Write the engine's script before the sample team member");
    // The sound is created inside Game, so the object constant below points into that package.
    USound* const Step = ConstructObject<USound>(USound::StaticClass(), Game, FName("SampleStepSound"));
    Step->TypeName = FName("OvixEvent");
    Step->EventId = SampleFootstepEvent;
    // PlaySound(Sound'SampleStepSound', 3);
    Heard.Native(Play->NativeIndex).Token(EX_ObjectConst).Object(Step).Token(EX_ByteConst).Byte(3).EndParms();
}
