// The sample mission's spoken orders: the speech kit's data files, the
// team pawns' two voice lines, the player's talk button and the order it
// hears, and the follower's answer.
#include "tools/GamePackages.h"
#include "tools/SampleDisc.h"

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "sound/XnSound.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/ScriptClassWriter.h"

namespace
{
using T = FScriptType;
using P = FScriptParm;

// Talk and order natives of the player controller, the pawn's voice line.
constexpr INT StartVoiceRecord = 3505, StopVoiceRecord = 3506, RegisterCallback = 3509, PlayVoicesPriority = 2726,
              PlayVoices = 2730;
// The voice lines' slot, and the priorities of the order and its answer.
constexpr BYTE VoiceSlot = 6, OrderPriority = 1, AnswerPriority = 2;

// Finds functions only; fields and parameters go through NeedProp.
UFunction* Need(UStruct* Owner, const char* Name)
{
    UFunction* F = FindField<UFunction>(Owner, Name);
    if (!F)
        appErrorf("Write the core's and the engine's scripts before the sample mission's voices (%s)", Name);
    return F;
}

// Owner may be a function as well as a class, since parameters and locals are fields of their
// function; Phrase and Team are found that way.
UProperty* NeedProp(UStruct* Owner, const char* Name)
{
    UProperty* P = FindField<UProperty>(Owner, Name);
    if (!P)
        appErrorf("Write the engine's scripts before the sample mission's voices (%s)", Name);
    return P;
}

// Note = Note $ Text $ Local $ "\"" (a class default).
void AppendNote(FScriptAssembler& A, UProperty* Note, const char* Text, UProperty* Local)
{
    const INT Concat = Need(UObject::StaticClass(), "Concat_StringString")->NativeIndex;
    // Three calls are opened in a row and each EndParms closes the innermost, which gives ((Note $
    // Text) $ Local) $ quote. With the phrase go, the player's note grows from SampleMission:
    // player's voice to SampleMission: player's voice, heard "go".
    A.Let().Token(EX_DefaultVariable).Object(Note).Native(Concat).Native(Concat).Native(Concat);
    A.Token(EX_DefaultVariable).Object(Note).Token(EX_StringConst).Str(Text).EndParms();
    // Local has to be a parameter or local of the very function this code is written to.
    A.Local(Local).EndParms();
    A.Token(EX_StringConst).Str("\"").EndParms();
}

// Pawn.PlayVoices(SampleTalvern(Pawn).<Line>, 6, Priority, 0, false, Delay);
void SayLine(FScriptAssembler& A, UProperty* Line, BYTE Priority, FLOAT Delay)
{
    UProperty* const Pawn = NeedProp(AController::StaticClass(), "Pawn");
    // The class to cast to is taken from the property's outer, so Line must be declared on the
    // pawn class itself and not inherited from a parent.
    UClass* const Talvern = (UClass*)Line->GetOuter();
    A.Token(EX_Context).Token(EX_DynamicCast).Object(Talvern).Instance(Pawn);
    A.ContextMember(0, [&] {
        // Arguments are evaluated on the controller even though the call is made on the pawn, so
        // the pawn must be named and cast a second time to reach its line.
        A.Native(PlayVoices).Token(EX_Context).Token(EX_DynamicCast).Object(Talvern).Instance(Pawn);
        A.ContextMember(8, [&] { A.Instance(Line); });
        A.Token(EX_ByteConst).Byte(VoiceSlot).Token(EX_ByteConst).Byte(Priority).Token(EX_ByteConst).Byte(0);
        A.Token(EX_False).Token(EX_FloatConst).Float(Delay).EndParms();
    });
}
} // namespace

bool WriteSampleVoiceData()
{
    // The folders have to be there before the files are saved into them.
    GFileManager->MakeDirectory("VRDATA/LNG", 1);
    GFileManager->MakeDirectory("VRDATA/CTX", 1);
    const char* const Files[] = {"VRDATA/LNG/ENU.LNG", "VRDATA/CTX/ORDER_EN.CTX", "VRDATA/CTX/ORDER_EN.GCD",
                                 "VRDATA/CTX/ORDER_EN.WRD"};
    for (const char* Name : Files)
    {
        // The kit only checks that each block is there.
        TArray<BYTE> Block;
        // Stops at the terminating zero without storing it, so each file holds 11 bytes.
        for (const char* At = "XnVoiceData"; *At; At++)
            Block.AddItem((BYTE)*At);
        // The first failed save ends the work with false; files already written stay on the disc.
        if (!appSaveArrayToFile(Block, Name, GFileManager))
            return false;
    }
    return true;
}

// Declares the two sound fields and creates the sounds, but doesn't join them.
// SampleTalvernVoiceDefaults does that later on the default object, so it must run after this one.
void SampleTalvernVoices(FScriptClassWriter& W)
{
    UPackage* const Game = (UPackage*)W.Class()->GetOuter();
    UProperty* const Order = W.Prop("m_OrderLine", -1, T::Object(USound::StaticClass()));
    UProperty* const Answer = W.Prop("m_AnswerLine", -1, T::Object(USound::StaticClass()));
    (void)Order;
    (void)Answer;
    for (const char* Name : {"SampleOrderLine", "SampleAnswerLine"})
    {
        // The package is the outer, because SampleTalvernVoiceDefaults looks there for the sounds
        // under these same names.
        USound* const Line = ConstructObject<USound>(USound::StaticClass(), Game, FName(Name));
        Line->TypeName = FName("OvixEvent");
        // Both lines carry the same event, so the two sounds differ only in name.
        Line->EventId = SampleSpeechEvent;
    }
}

// Needs the fields from SampleTalvernVoices to have their offsets, since the pointers are written
// straight into the default object's memory.
void SampleTalvernVoiceDefaults(UClass* Class)
{
    UPackage* const Game = (UPackage*)Class->GetOuter();
    UObject* const Defaults = Class->GetDefaultObject();
    // The lines are heard across the room.
    ((AActor*)Defaults)->AudibleRadius = 5000.0f;
    *(USound**)((BYTE*)Defaults + NeedProp(Class, "m_OrderLine")->Offset) = FindObject<USound>(Game, "SampleOrderLine");
    *(USound**)((BYTE*)Defaults + NeedProp(Class, "m_AnswerLine")->Offset) =
        FindObject<USound>(Game, "SampleAnswerLine");
}

// Gives only the signatures; SamplePlayerVoiceBodies looks the functions and their parameters up
// by name and fills in the code.
void SamplePlayerVoice(FScriptClassWriter& W)
{
    W.Prop("VoiceNote", -1, T::Str());
    // FUNC_Exec lets a key binding or console command call the function by name.
    W.Function("WantToTalk", {}, nullptr, FUNC_Exec);
    W.Function("StopTalking", {}, nullptr, FUNC_Exec);
    W.Function("VoiceOrder", {{"Phrase", T::Str()}, {"Team", T::Object(AKvTalvernTeam::StaticClass()), P::Local}});
    W.Function("ClientPlayVoices", {{"Source", T::Object(AActor::StaticClass())},
                                    {"Line", T::Object(USound::StaticClass())},
                                    {"Slot", T::Byte()},
                                    {"Priority", T::Byte()},
                                    {"bWaitToFinish", T::Bool()},
                                    {"Delay", T::Float()}});
}

// WantToTalk (L2 held): RegisterCallback(self, 'VoiceOrder'); StartVoiceRecord();
// StopTalking (L2 let go): StopVoiceRecord();
// VoiceOrder(Phrase): default.VoiceNote = default.VoiceNote $ ", heard \"" $ Phrase $ "\"";
//     the player says his order line; his team's member hears the order.
// ClientPlayVoices(...): PlayVoicesPriority(...), the line queued by priority.
void SamplePlayerVoiceBodies(UClass* Class, UClass* Talvern, UClass* Follower)
{
    UProperty* const Note = NeedProp(Class, "VoiceNote");
    *(FString*)((BYTE*)Class->GetDefaultObject() + Note->Offset) = "SampleMission: player's voice";
    FScriptAssembler Talk;
    // The callback is registered before recording starts, so the recogniser already has a receiver
    // when a phrase arrives. It is passed by name, which must stay that of the VoiceOrder function
    // declared in SamplePlayerVoice.
    Talk.Native(RegisterCallback).Token(EX_Self).Token(EX_NameConst).Name(FName("VoiceOrder")).EndParms();
    Talk.Native(StartVoiceRecord).EndParms();
    Talk.Return().Nothing();
    Talk.WriteTo(Need(Class, "WantToTalk"));
    FScriptAssembler Stop;
    Stop.Native(StopVoiceRecord).EndParms();
    Stop.Return().Nothing();
    Stop.WriteTo(Need(Class, "StopTalking"));

    UFunction* const Order = Need(Class, "VoiceOrder");
    UProperty* const Phrase = NeedProp(Order, "Phrase");
    UProperty* const Team = NeedProp(Order, "Team");
    UFunction* const AllActors = Need(AActor::StaticClass(), "AllActors");
    UProperty* const Members = NeedProp(AKvTalvernTeam::StaticClass(), "m_Team");
    UProperty* const Controller = NeedProp(APawn::StaticClass(), "Controller");
    FScriptAssembler Heard;
    AppendNote(Heard, Note, ", heard \"", Phrase);
    // The order line sits on the pawn class, so it is looked up on Talvern and not on the
    // controller's own class.
    SayLine(Heard, NeedProp(Talvern, "m_OrderLine"), OrderPriority, 0.0f);
    // foreach AllActors(class'KvTalvernTeam', Team)
    //     SampleTeamController(Team.m_Team[1].Controller).HearOrder(Phrase);
    Heard.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst);
    // Nothing() leaves out the tag, so the loop visits every team in the level.
    Heard.Object(AKvTalvernTeam::StaticClass()).Local(Team).Nothing().EndParms();
    const INT TeamsEnd = Heard.Hole();
    // Written from the outside in: the call needs the follower class, which is a cast of
    // Controller, read from the team member, read from Team. The ContextMember calls below close
    // these steps from the innermost outwards.
    Heard.Token(EX_Context).Token(EX_DynamicCast).Object(Follower).Token(EX_Context).Token(EX_Context).Local(Team);
    // Index 1 is the second place in m_Team, the one member who is given the order. m_Team is read
    // as a fixed array, hence EX_ArrayElement and not the dynamic form.
    Heard.ContextMember(8, [&] { Heard.Token(EX_ArrayElement).Token(EX_IntOne).Instance(Members); });
    Heard.ContextMember(8, [&] { Heard.Instance(Controller); });
    Heard.ContextMember(0, [&] {
        // Called by name and resolved at run time, so it has to match the HearOrder that
        // SampleFollowerOrders declares, with its single string parameter.
        Heard.Token(EX_VirtualFunction).Name(FName("HearOrder")).Local(Phrase).EndParms();
    });
    Heard.Token(EX_IteratorNext);
    // The loop leaves at the IteratorPop, which has to run before the function returns.
    Heard.Patch(TeamsEnd, Heard.Here());
    Heard.Token(EX_IteratorPop);
    Heard.Return().Nothing();
    Heard.WriteTo(Order);

    UFunction* const Play = Need(Class, "ClientPlayVoices");
    FScriptAssembler Queue;
    Queue.Native(PlayVoicesPriority);
    // The native takes its arguments by position, so this list must keep the order of the
    // ClientPlayVoices declaration.
    for (const char* Name : {"Source", "Line", "Slot", "Priority", "bWaitToFinish", "Delay"})
        Queue.Local(NeedProp(Play, Name));
    Queue.EndParms();
    Queue.Return().Nothing();
    Queue.WriteTo(Play);
}

// HearOrder is the receiving end of the player's VoiceOrder; its body comes from
// SampleFollowerOrderBodies, which must run after this.
void SampleFollowerOrders(FScriptClassWriter& W)
{
    W.Prop("OrderNote", -1, T::Str());
    W.Function("HearOrder", {{"Order", T::Str()}});
}

// HearOrder(Order): default.OrderNote = default.OrderNote $ ", ordered \"" $ Order $ "\"";
//     the member answers half a second later.
void SampleFollowerOrderBodies(UClass* Class, UClass* Talvern)
{
    UProperty* const Note = NeedProp(Class, "OrderNote");
    *(FString*)((BYTE*)Class->GetDefaultObject() + Note->Offset) = "SampleMission: follower";
    UFunction* const Hear = Need(Class, "HearOrder");
    FScriptAssembler Body;
    // Order is looked up on the function, so the text added is whatever phrase the player's
    // controller passed on.
    AppendNote(Body, Note, ", ordered \"", NeedProp(Hear, "Order"));
    // SayLine reads Pawn from the controller that runs the code, so here the follower's own pawn
    // speaks and not the player's.
    SayLine(Body, NeedProp(Talvern, "m_AnswerLine"), AnswerPriority, 0.5f);
    Body.Return().Nothing();
    Body.WriteTo(Hear);
}
