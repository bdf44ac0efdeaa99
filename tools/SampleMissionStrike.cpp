// The sample mission's struck-down terrorist falls.
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/SampleDisc.h"
#include "world/XnEngineClasses.h"

// Adds to a function body under assembly the two calls that make a pawn fall: animation channel 12
// is blended in at full weight, then StandDeathBack plays on it. Ending the body and writing it
// out is left to the caller.
void SampleStrikeFalls(FScriptAssembler& Strike, UProperty* Pawn)
{
    UFunction* const Blend = FindField<UFunction>(AActor::StaticClass(), "AnimBlendParams");
    UFunction* const Play = FindField<UFunction>(AActor::StaticClass(), "PlayAnim");
    if (!Blend || !Play)
        appErrorf("Write the engine's script before the sample mission's wave controller");
    // Pawn.AnimBlendParams(12, 1.0);  (the whole body, over its movement)
    Strike.Token(EX_Context).Instance(Pawn);
    Strike.ContextMember(0, [&] {
        // Channel 12 here and in PlayAnim must agree, or the fall would play on a channel that was
        // not blended in.
        Strike.Token(EX_FinalFunction).Object(Blend).IntConst(12).Token(EX_FloatConst).Float(1.0f);
        Strike.Nothing().Nothing().Nothing().EndParms();
    });
    // Pawn.PlayAnim('StandDeathBack', 1.0, 0.1, 12);
    Strike.Token(EX_Context).Instance(Pawn);
    Strike.ContextMember(0, [&] {
        Strike.Native(Play->NativeIndex).Token(EX_NameConst).Name(FName("StandDeathBack"));
        Strike.Token(EX_FloatConst).Float(1.0f).Token(EX_FloatConst).Float(0.1f).IntConst(12).EndParms();
    });
}
