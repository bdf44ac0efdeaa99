// The engine package's interactions and their master.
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
// AddInteraction(ClassKey, optional AttachTo): loads the class the key
// names, makes an interaction of it, attaches it to the viewport given,
// makes this master its master, appends it to the global interactions and
// returns it; None when the class does not load.
FScriptAssembler AddInteractionBody(const FCoreScript& Core, UFunction* Function, UClass* Master)
{
    // The function's parameters and locals are found by name, so Function must already have them
    // and Master must already have GlobalInteractions. A renamed parameter in WriteInteractions
    // has to be renamed here too.
    UProperty* Name = FindField<UProperty>(Function, "InteractionName");
    UProperty* AttachTo = FindField<UProperty>(Function, "AttachTo");
    UProperty* NewClass = FindField<UProperty>(Function, "NewClass");
    UProperty* NewInteraction = FindField<UProperty>(Function, "NewInteraction");
    UProperty* Globals = FindField<UProperty>(Master, "GlobalInteractions");
    UClass* Interaction = UInteraction::StaticClass();

    // The first statement assembled is NewClass =
    // class<Interaction>(DynamicLoadObject(InteractionName, class'Class')). The meta cast limits
    // the result to Interaction and its subclasses. The Nothing before EndParms stands for the
    // optional last argument.
    FScriptAssembler A;
    A.Let().Local(NewClass).Token(EX_MetaCast).Object(Interaction);
    A.Token(EX_FinalFunction).Object(Core.DynamicLoadObject).Local(Name);
    A.Token(EX_ObjectConst).Object(UClass::StaticClass()).Nothing().EndParms();

    // The test is NewClass != None. The jump target is not known yet, so a hole is left for it and
    // patched once the failing branch has its place.
    A.Token(EX_JumpIfNot);
    const INT Fail = A.Hole();
    A.Native(NativeNotEqualObject).Local(NewClass).Token(EX_NoObject).EndParms();

    // In script, new takes its outer, name and flags before the class. All three are left out
    // here, and each still needs its own Nothing so that NewClass is read as the class operand.
    A.Let().Local(NewInteraction).Token(EX_New).Nothing().Nothing().Nothing().Local(NewClass);
    // Writes only the left side of an assignment, NewInteraction.Member =, and hands the assembler
    // back so that the caller appends the value. Calling it without a value after it would leave
    // the statement half written. The 8 is the size of the member reached through the context, an
    // object reference, just as OfferEachBody gives the size of its call's result.
    auto SetMember = [&](const char* Member) -> FScriptAssembler& {
        return A.Let().Token(EX_Context).Local(NewInteraction).ContextMember(
            8, [&] { A.Instance(FindField<UProperty>(Interaction, Member)); });
    };
    SetMember("ViewportOwner").Local(AttachTo);
    SetMember("Master").Token(EX_Self);
    // This is GlobalInteractions[GlobalInteractions.Length] = NewInteraction. The index operand
    // comes before the array operand, which is why Globals is written twice. Assigning one past
    // the end grows the array: with two interactions in it the index is 2, and the new one becomes
    // the third.
    A.Let().Token(EX_DynArrayElement).Token(EX_DynArrayLength).Instance(Globals).Instance(Globals).Local(NewInteraction);
    A.Return().Local(NewInteraction);
    // The hole is patched after the successful return, so the failing branch is reached by the
    // jump alone and the good path cannot run into it.
    A.Patch(Fail, A.Here());
    A.Return().Token(EX_NoObject);
    return A;
}

// A routing event's body: calls the interaction function Call with the
// event's parameters Args on each interaction of the offered list in order.
// With a result (the key event), the first true result is returned at once.
FScriptAssembler OfferEachBody(const FCoreScript&, UFunction* Event, const char* Call, std::initializer_list<const char*> Args)
{
    // An event passed in here must declare the list as "Interactions" and the counter as a local
    // "i". Whether it has a ReturnValue decides the shape of the whole body, so no separate flag
    // is needed.
    UProperty* List = FindField<UProperty>(Event, "Interactions");
    UProperty* Index = FindField<UProperty>(Event, "i");
    const UBOOL bResult = FindField<UProperty>(Event, "ReturnValue") != nullptr;

    FScriptAssembler A;
    A.Let().Local(Index).IntConst(0);
    // The loop's start is taken after the counter is set to 0. Jumping back to any earlier place
    // would reset the counter on every pass.
    const INT Loop = A.Here();
    // The condition i < Interactions.Length is tested before the first call, so an empty list goes
    // straight to the closing return without touching an element.
    A.Token(EX_JumpIfNot);
    const INT Done = A.Hole();
    A.Native(NativeLessInt).Local(Index).Token(EX_DynArrayLength).Local(List).EndParms();
    INT Next = 0;
    // With a result, the call written next becomes the condition of a second jump: false skips to
    // the increment, true runs into the return. Without one, the same call stands as a plain
    // statement.
    if (bResult)
    {
        A.Token(EX_JumpIfNot);
        Next = A.Hole();
    }
    // The call's result is 4 bytes, or none.
    A.Token(EX_Context).Token(EX_DynArrayElement).Local(Index).Local(List).ContextMember(bResult ? 4 : 0, [&] {
        // The function is called by name on the element, so the version in the interaction's own
        // class is the one that runs. Arguments are passed by position, so Args must follow the
        // order of the called function's parameters.
        A.Token(EX_VirtualFunction).Name(FName(Call));
        for (const char* Arg : Args)
            A.Local(FindField<UProperty>(Event, Arg));
        A.EndParms();
    });
    if (bResult)
    {
        // For a list of three whose second interaction takes the key, i = 0 answers false and
        // jumps to the increment, i = 1 answers true and returns here, and the third is not
        // called.
        A.Return().Token(EX_True);
        A.Patch(Next, A.Here());
    }
    // Next lands on this increment, so an interaction that declines a key still moves the loop on
    // to its neighbour.
    A.Let().Local(Index).Native(NativeAddInts).Local(Index).IntConst(1).EndParms();
    A.Jump(Loop);
    A.Patch(Done, A.Here());
    // The loop ends here when the list runs out. For a key event that means no interaction took
    // it, hence false.
    if (bResult)
        A.Return().Token(EX_False);
    else
        A.Return().Nothing();
    return A;
}

// The names of the input keys, "IK_" and the key's name: the keyboard's
// letters, digits and editing keys, the pad's buttons and sticks, and a
// numbered name for every other code.
std::vector<FName> InputKeyNames()
{
    std::vector<FName> Names;
    // A name's place in the list is its value in the enum, so each pass must add exactly one name,
    // even for codes without a special one. The codes run from 0 to 254, which gives 255 names.
    for (INT Code = 0; Code < 255; Code++)
    {
        char Name[32];
        const char* Special = nullptr;
        switch (Code)
        {
        case 0x00: Special = "None"; break;
        case 0x01: Special = "LeftMouse"; break;
        case 0x02: Special = "RightMouse"; break;
        case 0x08: Special = "Backspace"; break;
        case 0x09: Special = "Tab"; break;
        case 0x0D: Special = "Enter"; break;
        case 0x10: Special = "Shift"; break;
        case 0x11: Special = "Ctrl"; break;
        case 0x14: Special = "CapsLock"; break;
        case 0x1B: Special = "Escape"; break;
        case 0x20: Special = "Space"; break;
        case 0x25: Special = "Left"; break;
        case 0x26: Special = "Up"; break;
        case 0x27: Special = "Right"; break;
        case 0x28: Special = "Down"; break;
        case 0xE0: Special = "JoyX"; break;
        case 0xE1: Special = "JoyY"; break;
        case 0xE2: Special = "JoyZ"; break;
        case 0xE3: Special = "JoyR"; break;
        case 0xE4: Special = "MouseX"; break;
        case 0xE5: Special = "MouseY"; break;
        case 0xE8: Special = "JoyU"; break;
        case 0xE9: Special = "JoyV"; break;
        default: break;
        }
        if (Special)
            appSnprintf(Name, sizeof(Name), "IK_%s", Special);
        else if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z'))
            appSnprintf(Name, sizeof(Name), "IK_%c", (char)Code);
        else if (Code >= 0xC1 && Code <= 0xD7 && Code != 0xC7)
            appSnprintf(Name, sizeof(Name), "IK_Joy%i", Code - 0xC0);
        else
            appSnprintf(Name, sizeof(Name), "IK_Key%02X", Code);
        Names.push_back(FName(Name));
    }
    return Names;
}

// Writes one class after another, each with a writer of its own that is finished before the next
// begins. The function names and parameter orders given to UInteraction and the menus are what the
// master's assembled loops call, so the two sides have to change together.
void WriteInteractions(const FCoreScript& Core, const FEnginePackageOptions& Options)
{
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteractions));
        W.Enum("EInputKey", InputKeyNames());
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteraction));
        XN_SCRIPT_BOOL(W, UInteraction, bFocusEnabled);
        XN_SCRIPT_BOOL(W, UInteraction, bFocusShown);
        XN_SCRIPT_MEMBER(W, UInteraction, ViewportOwner, T::Object(UViewport::StaticClass()));
        XN_SCRIPT_MEMBER(W, UInteraction, Master, T::Object(UInteractionMaster::StaticClass()));
        FEvents Event{W, Options.bNativeEvents};
        Event("Initialized");
        // What the master offers every interaction of a list; an interaction
        // that does not override them ignores the event.
        W.Function("KeyEvent", {{"Key", T::Byte()}, {"Action", T::Byte()}, {"Delta", T::Float()},
                                {"ReturnValue", T::Bool(), P::Return}});
        W.Function("Tick", {{"DeltaTime", T::Float()}});
        W.Function("PostRender", {{"Canvas", T::Object(UCanvas::StaticClass())}});
        W.Finish();
    }
    {
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UConsole));
        XN_SCRIPT_MEMBER(W, UConsole, ConsoleText, T::Str());
        // The script array takes its length from the native member, so the two stay in step when
        // ConsoleLines is resized.
        XN_SCRIPT_MEMBER(W, UConsole, ConsoleLines, T::Str(), XN_SCRIPT_DIM(UConsole, ConsoleLines));
        XN_SCRIPT_MEMBER(W, UConsole, ProgressMessage, T::Str());
        FEvents Event{W, Options.bNativeEvents};
        Event("NotifyLevelChange");
        Event("NotifyBeforeLevelChange");
        Event("NotifyAfterLevelChange");
        W.Finish();
    }
    {
        // The menus: their packages and sounds, and the natives the master's
        // routing reaches them through.
        FScriptClassWriter W(XN_NATIVE_SCRIPT(UKvZolvaInteraction));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, AcceptSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, BackSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_MEMBER(W, UKvZolvaInteraction, FocusSound, T::Object(USound::StaticClass()));
        XN_SCRIPT_ARRAY(W, UKvZolvaInteraction, MenuPackages, T::Str());
        // The three routed functions repeat the names and parameters of the base interaction's,
        // which lets the master's call by name reach them. They are native, so they pass no script
        // body.
        W.Function("KeyEvent",
                   {{"Key", T::Byte()}, {"Action", T::Byte()}, {"Delta", T::Float()}, {"ReturnValue", T::Bool(), P::Return}},
                   nullptr, FUNC_Native);
        W.Function("Tick", {{"DeltaTime", T::Float()}}, nullptr, FUNC_Native);
        W.Function("PostRender", {{"Canvas", T::Object(UCanvas::StaticClass())}}, nullptr, FUNC_Native);
        W.Function("DisplayEngineError", {{"Message", T::Str()}}, nullptr, FUNC_Native);
        // Placement new on the array appends an element to the class defaults, so the packages
        // keep the order of SampleMenuPackages.
        for (const char* Package : SampleMenuPackages)
            new (W.Defaults<UKvZolvaInteraction>().MenuPackages) FString(Package);
        W.Finish();
    }
    FScriptClassWriter W(XN_NATIVE_SCRIPT(UInteractionMaster));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, Client, T::Object(UClient::StaticClass()));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, MenuInteraction, T::Object(UInteraction::StaticClass()));
    XN_SCRIPT_MEMBER(W, UInteractionMaster, Console, T::Object(UInteraction::StaticClass()));
    // AddInteractionBody looks this member up by name when it assembles the append.
    XN_SCRIPT_ARRAY(W, UInteractionMaster, GlobalInteractions, T::Object(UInteraction::StaticClass()));
    // The routing events take the offered list as an array of interactions.
    FEvents Event{W, Options.bNativeEvents};
    // The list and the counter are described once and shared by the routing events. Their names
    // are the ones OfferEachBody searches for.
    const FScriptParm List{"Interactions", T::ObjectArray(UInteraction::StaticClass())};
    const FScriptParm Index{"i", T::Int(), P::Local};
    const std::vector<FScriptParm> KeyEventParms{List, {"Key", T::Byte(), P::Out}, {"Action", T::Byte(), P::Out},
                                                 {"Delta", T::Float()}, {"ReturnValue", T::Bool(), P::Return}, Index};
    const std::vector<FScriptParm> TickParms{List, {"DeltaTime", T::Float()}, Index};
    const std::vector<FScriptParm> PostRenderParms{List, {"Canvas", T::Object(UCanvas::StaticClass())}, Index};
    // With native events the three are only declared. Otherwise each is declared with the same
    // parameters and gets an assembled loop.
    if (Options.bNativeEvents)
    {
        Event("Process_KeyEvent", KeyEventParms);
        Event("Process_Tick", TickParms);
        Event("Process_PostRender", PostRenderParms);
    }
    else
    {
        // Each interaction of the list in turn; a key event ends with the
        // first that takes it.
        UFunction* KeyEvent = W.Function("Process_KeyEvent", KeyEventParms);
        // The function must exist before its body is assembled, since the body refers to the
        // function's own properties. The strings name the event's parameters in the order in which
        // KeyEvent takes them.
        OfferEachBody(Core, KeyEvent, "KeyEvent", {"Key", "Action", "Delta"}).WriteTo(KeyEvent);
        UFunction* Tick = W.Function("Process_Tick", TickParms);
        OfferEachBody(Core, Tick, "Tick", {"DeltaTime"}).WriteTo(Tick);
        UFunction* PostRender = W.Function("Process_PostRender", PostRenderParms);
        OfferEachBody(Core, PostRender, "PostRender", {"Canvas"}).WriteTo(PostRender);
    }
    Event("Process_KeyType", {List, {"Key", T::Byte(), P::Out}, {"ReturnValue", T::Bool(), P::Return}});
    Event("Process_Message", {{"Msg", T::Str()}, {"MsgLife", T::Float()}, List});
    Event("Process_PreRender", {List, {"Canvas", T::Object(UCanvas::StaticClass())}});
    Event("RemoveInteraction", {{"RemoveMe", T::Object(UInteraction::StaticClass())}});
    // AddInteraction's body refers to its own parameters and locals: the
    // function is made first, then given its body.
    UFunction* Add = W.Function("AddInteraction",
                                {{"InteractionName", T::Str()},
                                 {"AttachTo", T::Object(UPlayer::StaticClass()), P::Optional},
                                 {"ReturnValue", T::Object(UInteraction::StaticClass()), P::Return},
                                 {"NewClass", T::ClassOf(UInteraction::StaticClass()), P::Local},
                                 {"NewInteraction", T::Object(UInteraction::StaticClass()), P::Local}});
    W.Finish();
    // The class is passed along because GlobalInteractions belongs to it and not to the function.
    AddInteractionBody(Core, Add, W.Class()).WriteTo(Add);
}
} // namespace EngineScript
