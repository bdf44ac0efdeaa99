// The HUD sample's command rose: its script class and object, the HUD
// drawing it and the player opening it and giving his team an order
// through it.
#include "core/XnPackage.h"
#include "core/XnProp.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "menu/interaction/XnKvInteractionRoseDesVents.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/HudPackages.h"
#include "tools/ScriptClassWriter.h"

namespace
{
using T = FScriptType;
using P = FScriptParm;

// Numbers by which the bytecode names native functions. Each must match the number its function is
// registered under, or the script calls a different one.
constexpr INT NativeDrawRose = 3522;
constexpr INT NativeMultiplyFloats = 171, NativeAddFloats = 174, NativeSubtractFloats = 175;
constexpr INT NativeEqualInts = 154, NativeAddInts = 146, NativeConcat = 112;

// The rose's directions, up, right, down, left: their labels and the team
// action each orders (the HUD's order label names it).
const char* const RoseLabels[4] = {"REGROUP", "HOLD", "FOLLOW", "COVER"};
// Indexed by direction like RoseLabels, so the two arrays must be changed together: index 2 shows
// FOLLOW and sends 5.
const BYTE RoseActions[4] = {6, 2, 5, 4};

// Finds a script field by name and ends in a fatal error instead of returning null, so callers use
// the result unchecked. It serves classes and functions alike, because a function's parameters and
// locals are its fields.
template <class C>
C* NeedField(UStruct* Owner, const char* Name)
{
    C* Field = FindField<C>(Owner, Name);
    if (!Field)
        appErrorf("Write the engine's and the game's scripts before the command rose: no %s", Name);
    return Field;
}
} // namespace

// Declares the class and its drawing function, finishes the class, and only then fills in the
// defaults and the bytecode, which need property offsets and a default object. The core, engine
// and game scripts must exist beforehand. SampleHudPlayerRoseBodies must run afterwards, because
// it looks up the object made at the end.
UClass* WriteSampleCommandRose(UPackage* Game)
{
    UStruct* const Colour = FindObject<UStruct>(UObject::StaticClass(), "Color");
    if (!Colour)
        appErrorf("Write the core's script before the command rose");
    FScriptClassWriter W(Game, "SampleCommandRose", UKvInteractionRoseDesVents::StaticClass());
    // Used as a flag by the HUD and the player: 0 while the rose is closed, 1 while it is open.
    W.Prop("Shown", -1, T::Int());
    const FScriptType Color = T::Struct(Colour);
    UProperty* const Tile = W.Prop("TileColour", -1, Color);
    UProperty* const Active = W.Prop("ActiveColour", -1, Color);
    UProperty* const Inactive = W.Prop("InactiveColour", -1, Color);
    // One byte for each direction, stored side by side, so the defaults can be written by indexing
    // from the property's offset.
    UProperty* const Actions = W.Prop("Actions", -1, T::Byte(), 4);
    const FScriptType Float = T::Float();
    UFunction* const Label = W.Function("DrawTextCenteredInBox", {{"Canvas", T::Object(UCanvas::StaticClass())},
                                                                  {"Text", T::Str()},
                                                                  {"X", Float},
                                                                  {"Y", Float},
                                                                  {"XL", Float},
                                                                  {"YL", Float},
                                                                  {"TextXL", Float, P::Local},
                                                                  {"TextYL", Float, P::Local}});
    W.Finish();

    // The same default object is reached in two ways: members of the native class through the C++
    // type, and the properties declared above, which have no C++ member, through their offsets.
    UObject* const Defaults = W.Class()->GetDefaultObject();
    UKvInteractionRoseDesVents& Rose = *(UKvInteractionRoseDesVents*)Defaults;
    for (INT Dir = 0; Dir < 4; Dir++)
    {
        Rose.m_abActive[Dir] = 1;
        Rose.m_aLabels[Dir] = RoseLabels[Dir];
        ((BYTE*)Defaults + Actions->Offset)[Dir] = RoseActions[Dir];
    }
    Rose.m_bShowSelected = 1;
    // The rose in the HUD's amber, the labels white, the unused grey.
    *(FColor*)((BYTE*)Defaults + Tile->Offset) = FColor(230, 170, 60, 200);
    *(FColor*)((BYTE*)Defaults + Active->Offset) = FColor(255, 255, 255, 255);
    *(FColor*)((BYTE*)Defaults + Inactive->Offset) = FColor(128, 128, 128, 255);

    // DrawTextCenteredInBox(Canvas, Text, X, Y, XL, YL):
    //     Canvas.StrLen(Text, TextXL, TextYL);
    //     Canvas.SetPos(X + (XL - TextXL) * 0.5, Y + (YL - TextYL) * 0.5);
    //     Canvas.DrawText(Text);
    UFunction* const StrLen = NeedField<UFunction>(UCanvas::StaticClass(), "StrLen");
    UFunction* const SetPos = NeedField<UFunction>(UCanvas::StaticClass(), "SetPos");
    UFunction* const DrawText = NeedField<UFunction>(UCanvas::StaticClass(), "DrawText");
    auto Local = [&](const char* Name) { return NeedField<UProperty>(Label, Name); };
    UProperty *const Canvas = Local("Canvas"), *const Text = Local("Text"), *const TextXL = Local("TextXL"),
                     *const TextYL = Local("TextYL");
    FScriptAssembler Body;
    // Wraps a call so that it runs on the canvas: the expression giving the object comes first,
    // then the member expression that Call writes. The number passed to ContextMember is the size
    // of the value produced, 0 here because the results of these calls are not used.
    auto OnCanvas = [&](auto Call) {
        Body.Token(EX_Context).Local(Canvas);
        Body.ContextMember(0, Call);
    };
    // StrLen has to run first, as it fills TextXL and TextYL, which the position is worked out
    // from.
    OnCanvas([&] { Body.Token(EX_FinalFunction).Object(StrLen).Local(Text).Local(TextXL).Local(TextYL).EndParms(); });
    // Start + (Size - Measured) * 0.5
    auto Centred = [&](const char* Start, const char* Size, UProperty* Measured) {
        // Operators are written before their operands and closed by EndParms, so the three at the
        // end close the subtraction, the product and the sum. With Start 100, Size 80 and Measured
        // 20 the text begins at 100 + 60 * 0.5 = 130. Text wider than the box, say 100, begins at
        // 90 and overhangs both sides equally.
        Body.Native(NativeAddFloats).Local(Local(Start)).Native(NativeMultiplyFloats);
        Body.Native(NativeSubtractFloats).Local(Local(Size)).Local(Measured).EndParms();
        Body.Token(EX_FloatConst).Float(0.5f).EndParms().EndParms();
    };
    OnCanvas([&] {
        Body.Token(EX_FinalFunction).Object(SetPos);
        Centred("X", "XL", TextXL);
        Centred("Y", "YL", TextYL);
        Body.EndParms();
    });
    // Nothing fills the place of an optional parameter that the call leaves out.
    OnCanvas([&] { Body.Token(EX_FinalFunction).Object(DrawText).Local(Text).Nothing().EndParms(); });
    Body.Return().Nothing();
    Body.WriteTo(Label);

    // The rose the HUD draws and the player turns, shared by both.
    UObject::StaticConstructObject(W.Class(), Game, FName("SampleRose"), OF_Public | OF_Standalone);
    return W.Class();
}

// Adds its code to a body the caller is still assembling: it writes no return and does not store
// the result, so more drawing can follow. Canvas must be a parameter or local of that function,
// and Rose an object property declared with the rose's class, since the members are looked up
// there.
void SampleHudDrawsRose(FScriptAssembler& Body, UProperty* Canvas, UProperty* Rose)
{
    UClass* const RoseClass = ((UObjectProperty*)Rose)->PropertyClass;
    UProperty* const Shown = NeedField<UProperty>(RoseClass, "Shown");
    // if (Rose.Shown != 0)
    //     Rose.DrawRoseDesVents(Canvas, Rose.TileColour, Rose.ActiveColour, Rose.InactiveColour);
    constexpr INT NativeNotEqualInts = 155;
    Body.Token(EX_JumpIfNot);
    // The jump's target is not known until the guarded call has been written, so a hole is left
    // here and patched at the end with the position after the call. Control goes there when Shown
    // is 0.
    const INT Hidden = Body.Hole();
    Body.Native(NativeNotEqualInts).Token(EX_Context).Instance(Rose);
    Body.ContextMember(4, [&] { Body.Instance(Shown); });
    Body.Token(EX_IntZero).EndParms();
    Body.Token(EX_Context).Instance(Rose);
    Body.ContextMember(0, [&] {
        Body.Native(NativeDrawRose).Local(Canvas);
        // The arguments are evaluated for the HUD, not for the rose whose function is being
        // called, so each colour needs its own path through Rose.
        for (const char* Colour : {"TileColour", "ActiveColour", "InactiveColour"})
        {
            Body.Token(EX_Context).Instance(Rose);
            Body.ContextMember(4, [&] { Body.Instance(NeedField<UProperty>(RoseClass, Colour)); });
        }
        Body.EndParms();
    });
    Body.Patch(Hidden, Body.Here());
}

// Only declares the members. Their bodies and defaults have to wait for SampleHudPlayerRoseBodies,
// which needs the finished class with its property offsets and default object.
void SampleHudPlayerRose(FScriptClassWriter& W, UClass* RoseClass)
{
    W.Prop("m_Rose", -1, T::Object(RoseClass));
    W.Prop("RoseNote", -1, T::Str());
    // Exec functions can be run by name from input bindings; the controller layouts in
    // controllerconfig.ini bind buttons to PeekLeft and PeekRight.
    W.Function("PeekLeft", {}, nullptr, FUNC_Exec);
    W.Function("PeekRight", {}, nullptr, FUNC_Exec);
}

void SampleHudPlayerRoseBodies(UClass* Class)
{
    UProperty* const RoseProp = NeedField<UProperty>(Class, "m_Rose");
    UProperty* const Note = NeedField<UProperty>(Class, "RoseNote");
    UClass* const RoseClass = ((UObjectProperty*)RoseProp)->PropertyClass;
    UProperty* const Shown = NeedField<UProperty>(RoseClass, "Shown");
    UProperty* const Selected = NeedField<UProperty>(RoseClass, "m_iSelected");
    UProperty* const Font = NeedField<UProperty>(RoseClass, "m_LabelFont");
    UProperty* const Labels = NeedField<UProperty>(RoseClass, "m_aLabels");
    UProperty* const Actions = NeedField<UProperty>(RoseClass, "Actions");
    UProperty* const Team = NeedField<UProperty>(AKvPlayerController::StaticClass(), "m_TeamManager");
    UProperty* const Action = NeedField<UProperty>(AKvTalvernTeam::StaticClass(), "m_eTeamAction");
    UFunction* const Load = NeedField<UFunction>(UObject::StaticClass(), "DynamicLoadObject");
    // The rose is sought in the package that holds the player's class. Its pointer goes into the
    // class default, so players start out referring to this one object and its open state and
    // highlight.
    UObject* const Rose = FindObject<UObject>(Class->GetOuter(), "SampleRose");
    if (!Rose)
        appErrorf("Write the command rose before the HUD sample's player");
    *(UObject**)((BYTE*)Class->GetDefaultObject() + RoseProp->Offset) = Rose;
    *(FString*)((BYTE*)Class->GetDefaultObject() + Note->Offset) = "SampleHud: no rose order";

    // m_Rose.Member (the value follows, or is read).
    auto RoseMember = [](FScriptAssembler& A, UProperty* Rose, UProperty* Member, BYTE Size) {
        A.Token(EX_Context).Instance(Rose);
        A.ContextMember(Size, [&] { A.Instance(Member); });
    };

    // PeekLeft: the rose opens on its upper direction, or its highlight
    // steps round to the next:
    //     if (m_Rose.Shown == 0)
    //     {
    //         m_Rose.Shown = 1; m_Rose.m_iSelected = 0;
    //         m_Rose.m_LabelFont = Font(DynamicLoadObject("KvFont.Talvern8_15pt_PAL", class'Font'));
    //     }
    //     else if (m_Rose.m_iSelected == 3) m_Rose.m_iSelected = 0;
    //     else m_Rose.m_iSelected = m_Rose.m_iSelected + 1;
    {
        FScriptAssembler A;
        A.Token(EX_JumpIfNot);
        // Taken when Shown is not 0, that is when the rose is already open; it leads to the test
        // for the last direction.
        const INT Open = A.Hole();
        A.Native(NativeEqualInts);
        RoseMember(A, RoseProp, Shown, 4);
        A.Token(EX_IntZero).EndParms();
        A.Let();
        RoseMember(A, RoseProp, Shown, 4);
        A.Token(EX_IntOne);
        A.Let();
        RoseMember(A, RoseProp, Selected, 4);
        A.Token(EX_IntZero);
        A.Let();
        RoseMember(A, RoseProp, Font, 8);
        // DynamicLoadObject returns a plain object, so the cast is needed before the assignment;
        // it yields none if the loaded object is not a font.
        A.Token(EX_DynamicCast).Object(UFont::StaticClass());
        A.Token(EX_FinalFunction).Object(Load).Token(EX_StringConst).Str("KvFont.Talvern8_15pt_PAL");
        A.Token(EX_ObjectConst).Object(UFont::StaticClass()).Nothing().EndParms();
        // Skips the two branches for an open rose, which would otherwise move the highlight
        // straight after it was set to 0.
        A.Token(EX_Jump);
        const INT Done = A.Hole();
        A.Patch(Open, A.Here());
        A.Token(EX_JumpIfNot);
        const INT Step = A.Hole();
        A.Native(NativeEqualInts);
        RoseMember(A, RoseProp, Selected, 4);
        // Direction 3 wraps to 0 instead of growing to 4, so successive presses give 0, 1, 2, 3,
        // 0. This keeps m_iSelected a valid index for the four labels and actions that PeekRight
        // reads.
        A.IntConst(3).EndParms();
        A.Let();
        RoseMember(A, RoseProp, Selected, 4);
        A.Token(EX_IntZero);
        A.Token(EX_Jump);
        const INT Stepped = A.Hole();
        A.Patch(Step, A.Here());
        A.Let();
        RoseMember(A, RoseProp, Selected, 4);
        A.Native(NativeAddInts);
        RoseMember(A, RoseProp, Selected, 4);
        A.Token(EX_IntOne).EndParms();
        // The opening branch and the wrapping branch both rejoin here, at the return; the stepping
        // branch simply runs into it.
        A.Patch(Done, A.Here());
        A.Patch(Stepped, A.Here());
        A.Return().Nothing();
        A.WriteTo(NeedField<UFunction>(Class, "PeekLeft"));
    }

    // PeekRight: the highlighted order goes to the team, and the rose
    // closes:
    //     if (m_Rose.Shown != 0)
    //     {
    //         m_Rose.Shown = 0;
    //         m_TeamManager.m_eTeamAction = m_Rose.Actions[m_Rose.m_iSelected];
    //         default.RoseNote = "SampleHud: rose order " $ m_Rose.m_aLabels[m_Rose.m_iSelected];
    //     }
    {
        constexpr INT NativeNotEqualInts = 155;
        FScriptAssembler A;
        A.Token(EX_JumpIfNot);
        // With the rose closed the whole body is skipped, so a press then sends no order and
        // leaves the note as it was.
        const INT Closed = A.Hole();
        A.Native(NativeNotEqualInts);
        RoseMember(A, RoseProp, Shown, 4);
        A.Token(EX_IntZero).EndParms();
        // Closing the rose first is harmless to the steps below: they read m_iSelected, which
        // closing does not change.
        A.Let();
        RoseMember(A, RoseProp, Shown, 4);
        A.Token(EX_IntZero);
        // m_Rose.Member[m_Rose.m_iSelected]
        auto Chosen = [&](UProperty* Member, BYTE Size) {
            A.Token(EX_Context).Instance(RoseProp);
            A.ContextMember(Size, [&] {
                // The index is written before the array. It is evaluated for the player and so
                // goes through m_Rose again, while the array itself is read directly as a member
                // of the rose. With m_iSelected at 3 this gives action 4 and the label COVER.
                A.Token(EX_ArrayElement);
                RoseMember(A, RoseProp, Selected, 4);
                A.Instance(Member);
            });
        };
        A.Let().Token(EX_Context).Instance(Team);
        A.ContextMember(1, [&] { A.Instance(Action); });
        Chosen(Actions, 1);
        // The note goes to the class default, where the initial "no rose order" text was put, and
        // not to the player's own copy. A reader must therefore look at the default value to see
        // the latest order.
        A.Let().Token(EX_DefaultVariable).Object(Note).Native(NativeConcat);
        A.Token(EX_StringConst).Str("SampleHud: rose order ");
        Chosen(Labels, (BYTE)sizeof(FString));
        A.EndParms();
        A.Patch(Closed, A.Here());
        A.Return().Nothing();
        A.WriteTo(NeedField<UFunction>(Class, "PeekRight"));
    }
}
