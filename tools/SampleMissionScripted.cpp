// The sample mission's scripted sequence: one walk to a point, taken by the
// first terrorist the wave sends in.
#include "core/XnPackage.h"
#include "game/objects/XnKvDeploymentZone.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/pawns/XnKvAIController.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
using T = FScriptType;

// The AI controller's move to a place.
constexpr INT MoveToPosition = 2201;
// Goes out as the byte right after EX_PrimitiveCast, where it picks the conversion that turns
// Pawn.Location into text for the note.
constexpr BYTE VectorToString = 88;

// Callers use the result at once, for its offset or native index, so a name that can't be found
// has to end here, in an error that names it.
template <class TField>
TField* Need(UStruct* Owner, const char* Name)
{
    TField* Field = FindField<TField>(Owner, Name);
    if (!Field)
        appErrorf("Write the engine's and the game's scripts before the sample scripted walk (%s)", Name);
    return Field;
}
} // namespace

// Call this once the wave's KvDZonePoint actors are in the map: the loop at the end tags only
// points already in the level's list, and one added later would send in terrorists that match no
// sequence.
void AddSampleScriptedSequence(FMapWriter& Map, FLOAT Floor)
{
    const FName Tag("SampleScripted");
    AKvScriptedSequence* Sequence = (AKvScriptedSequence*)Map.Add(AKvScriptedSequence::StaticClass(), "SampleSequence");
    Sequence->Location = FVector(900, 900, Floor + 48.0f);
    // FollowScript searches for sequences by Pawn.Tag, so this has to be the same name that the
    // spawn points get below.
    Sequence->Tag = Tag;
    Sequence->m_ControlledTag = Tag;
    AActor* Point = Map.Add(AKeypoint::StaticClass(), "SampleScriptPoint");
    Point->Location = FVector(700, 800, Floor + 48.0f);
    // The action has the sequence as its outer and is reached through m_aActions; unlike the
    // keypoint, it is not added to the map as an actor.
    UKvACTION_MoveToPoint* Walk = (UKvACTION_MoveToPoint*)UObject::StaticConstructObject(
        UKvACTION_MoveToPoint::StaticClass(), Sequence, FName("SampleWalk"));
    Walk->m_Point = Point;
    // FollowScript reads element 0 and no other, so the walk must stay the first action in the
    // list.
    Sequence->m_aActions.AddItem(Walk);
    // The wave's terrorists carry the sequence's tag.
    for (AActor* Actor : Map.Level->Actors)
        if (AKvDZonePoint* Spawning = Cast<AKvDZonePoint>(Actor))
            Spawning->m_TerroristTag = Tag;
}

// Declares the fields, the FollowScript signature and the code of the Scripted state. FollowScript
// gets its body from SampleWaveScriptedBodies, which finds these members by name, so this has to
// run first and the names must agree.
void SampleWaveScripted(FScriptClassWriter& W)
{
    W.Prop("ScriptedPoint", -1, T::Object(AActor::StaticClass()));
    W.Prop("ScriptedWalks", -1, T::Int());
    UProperty* const Note = W.Prop("ScriptNote", -1, T::Str());
    // Sequence is the foreach variable, held as a local, so FollowScript is called without
    // arguments.
    W.Function("FollowScript", {{"Sequence", T::Object(AKvScriptedSequence::StaticClass()), FScriptParm::Local}});
    (void)Note;
    // Begin:
    //     MoveToPosition(ScriptedPoint.Location, Pawn.Rotation);
    //     default.ScriptNote = "SampleMission: scripted terrorist at " $ string(Pawn.Location);
    UProperty* const Point = Need<UProperty>(W.Class(), "ScriptedPoint");
    UProperty* const Pawn = Need<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Location = Need<UProperty>(AActor::StaticClass(), "Location");
    UProperty* const Rotation = Need<UProperty>(AActor::StaticClass(), "Rotation");
    UFunction* const Concat = Need<UFunction>(UObject::StaticClass(), "Concat_StringString");
    FScriptAssembler Walk;
    Walk.Native(MoveToPosition).Token(EX_Context).Instance(Point);
    // The number given to ContextMember is the size in bytes of the value read through the object:
    // 12 for a vector of three floats or a rotator of three ints, 8 for an object pointer, 0 where
    // a call's result is not used.
    Walk.ContextMember(12, [&] { Walk.Instance(Location); });
    Walk.Token(EX_Context).Instance(Pawn);
    Walk.ContextMember(12, [&] { Walk.Instance(Rotation); });
    Walk.EndParms();
    // The note goes to the class default and replaces the "no scripted walk" text set by
    // SampleWaveScriptedBodies, so the default tells whether any controller got past the move.
    Walk.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat->NativeIndex);
    Walk.Token(EX_StringConst).Str("SampleMission: scripted terrorist at ");
    Walk.Token(EX_PrimitiveCast).Byte(VectorToString).Token(EX_Context).Instance(Pawn);
    // Read after the move statement, so the note holds where the pawn stands then, not the
    // location of the point it was sent to.
    Walk.ContextMember(12, [&] { Walk.Instance(Location); });
    Walk.EndParms();
    // State code needs an explicit stop, or execution would run on past the last statement.
    Walk.Token(EX_Stop);
    // The name has to match the one FollowScript hands to GotoState.
    W.State("Scripted", Walk);
}

// FollowScript (the wave has sent the terrorist in):
//     if (default.ScriptedWalks != 0)
//     {
//         foreach AllActors(class'KvScriptedSequence', Sequence, Pawn.Tag)
//             ScriptedPoint = KvACTION_MoveToPoint(Sequence.m_aActions[0]).m_Point;
//         if (ScriptedPoint != None) { default.ScriptedWalks = 0; GotoState('Scripted'); }
//     }
void SampleWaveScriptedBodies(UClass* Class)
{
    UObject* const Defaults = Class->GetDefaultObject();
    // ScriptedWalks lives on the class default and so is shared by all controllers of the class.
    // It starts at 1, the first terrorist with a point sets it to 0, and later ones fail the test
    // and leave at once.
    UProperty* const Walks = Need<UProperty>(Class, "ScriptedWalks");
    *(INT*)((BYTE*)Defaults + Walks->Offset) = 1;
    *(FString*)((BYTE*)Defaults + Need<UProperty>(Class, "ScriptNote")->Offset) = "SampleMission: no scripted walk";
    UFunction* const Follow = Need<UFunction>(Class, "FollowScript");
    // A local belongs to its function, so it is looked up on FollowScript and not on the class.
    UProperty* const Sequence = Need<UProperty>(Follow, "Sequence");
    UProperty* const Point = Need<UProperty>(Class, "ScriptedPoint");
    UProperty* const Pawn = Need<UProperty>(AController::StaticClass(), "Pawn");
    UProperty* const Tag = Need<UProperty>(AActor::StaticClass(), "Tag");
    UProperty* const Actions = Need<UProperty>(AKvScriptedSequence::StaticClass(), "m_aActions");
    UProperty* const Target = Need<UProperty>(UKvACTION_MoveToPoint::StaticClass(), "m_Point");
    UFunction* const AllActors = Need<UFunction>(AActor::StaticClass(), "AllActors");
    UFunction* const GotoState = Need<UFunction>(UObject::StaticClass(), "GotoState");
    UFunction* const NotEqualInts = Need<UFunction>(UObject::StaticClass(), "NotEqual_IntInt");
    UFunction* const NotEqualObjects = Need<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    FScriptAssembler Body;
    // A jump's target is written before its condition, when the address is not yet known; Hole
    // keeps the place and Patch fills it in further down.
    Body.Token(EX_JumpIfNot);
    const INT Done = Body.Hole();
    Body.Native(NotEqualInts->NativeIndex).Token(EX_DefaultVariable).Object(Walks).Token(EX_IntZero).EndParms();
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    Body.Object(AKvScriptedSequence::StaticClass()).Local(Sequence).Token(EX_Context).Instance(Pawn);
    // The tag is AllActors' last argument and limits the loop to sequences tagged like this pawn.
    Body.ContextMember(4, [&] { Body.Instance(Tag); });
    Body.EndParms();
    const INT LoopEnd = Body.Hole();
    // The code is in prefix order, so the outermost step comes first: assign to ScriptedPoint,
    // read m_Point, cast to the move action, and only then fetch element 0 from Sequence.
    Body.Let().Instance(Point).Token(EX_Context).Token(EX_DynamicCast).Object(UKvACTION_MoveToPoint::StaticClass());
    Body.Token(EX_Context).Local(Sequence);
    // For an array element the index precedes the array.
    Body.ContextMember(8, [&] { Body.Token(EX_DynArrayElement).Token(EX_IntZero).Instance(Actions); });
    Body.ContextMember(8, [&] { Body.Instance(Target); });
    Body.Token(EX_IteratorNext);
    // The loop's exit is the IteratorPop that follows, so the iterator is dropped when the actors
    // run out. There is no early exit: with two matching sequences, the later one's point stays.
    Body.Patch(LoopEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    Body.Token(EX_JumpIfNot);
    // Taken when no point was found. It skips the clearing of ScriptedWalks as well, so the one
    // walk is still there for a later terrorist.
    const INT NoPoint = Body.Hole();
    Body.Native(NotEqualObjects->NativeIndex).Instance(Point).Token(EX_NoObject).EndParms();
    Body.Let().Token(EX_DefaultVariable).Object(Walks).Token(EX_IntZero);
    // Nothing() stands for the optional label, so the state starts from its beginning.
    Body.Native(GotoState->NativeIndex).Token(EX_NameConst).Name(FName("Scripted")).Nothing().EndParms();
    Body.Patch(NoPoint, Body.Here());
    // Both jumps land on the same address, the return below.
    Body.Patch(Done, Body.Here());
    Body.Return().Nothing();
    Body.WriteTo(Follow);
}
