/*
 * Calls the canvas's script natives directly with hand-assembled arguments and checks the pen, the
 * out values, the messages and the recorded tiles. A test fills an FScriptAssembler; RunNative
 * wraps it in an FNativeFrame, calls the native and checks where reading stopped. Out values are
 * named by properties of the layout from Locals() and land in an FLocalBlock, while tiles reach RI
 * through the viewport. The canvas keeps its pen, spacing, style and origin from one step of a
 * test to the next, so the expected numbers depend on the order of the steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnPackage.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/OrthoRecorder.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// A frame over assembled arguments that keeps the messages written to it.
class FNativeFrame : public FFrame
{
public:
    std::vector<std::string> Messages;
    FNativeFrame(UObject* Object, FScriptAssembler& A, BYTE* InLocals) : FFrame(Object)
    {
        // The stream is closed here, so an assembler serves one call. The EX_Nothing after the end
        // mark is a byte the native must leave unread. Code then points into the assembler's own
        // buffer, so A must outlive the frame and take no more tokens.
        A.EndParms().Token(EX_Nothing);
        Code = A.Code.data();
        Locals = InLocals;
    }
    // Drops the name argument, so the tests compare the text of a message and not its category.
    void Serialize(const char* Text, EName) override { Messages.push_back(Text); }
};

// The natives' locals: two floats for out arguments, a box and a colour.
struct FNativeLocals
{
    UStruct* Layout;
    UFloatProperty* XL;
    UFloatProperty* YL;
    UStructProperty* Box;
};
const FNativeLocals& Locals()
{
    // Built once, on the first call, and shared by every test. The static holds raw pointers that
    // a garbage collection can't see, hence AddToRoot on the layout.
    static FNativeLocals L = [] {
        FNativeLocals R;
        UStruct* Box = MakeStruct("CanvasTestBox");
        for (const char* Field : {"X", "Y", "XL", "YL"})
            AddProp<UIntProperty>(Box, Field);
        LinkStruct(Box);
        R.Layout = MakeStruct("CanvasTestLocals");
        R.XL = AddProp<UFloatProperty>(R.Layout, "XL");
        R.YL = AddProp<UFloatProperty>(R.Layout, "YL");
        R.Box = AddProp<UStructProperty>(R.Layout, "Box");
        // The struct is set before the outer layout is linked, because a struct property takes its
        // size from its struct.
        R.Box->Struct = Box;
        LinkStruct(R.Layout);
        R.Layout->AddToRoot();
        return R;
    }();
    return L;
}
struct FLocalBlock
{
    // Two floats and a box of four ints take 24 bytes, so 64 leaves room. Nothing compares this
    // size with the layout, so new fields in Locals() must still fit.
    alignas(16) BYTE Data[64] = {};
    FLOAT& XL() { return *(FLOAT*)(Data + Locals().XL->Offset); }
    FLOAT& YL() { return *(FLOAT*)(Data + Locals().YL->Offset); }
    // Points at the first of four ints, so indices 0 to 3 are X, Y, XL and YL in the order the
    // fields were added.
    INT* Box() { return (INT*)(Data + Locals().Box->Offset); }
};

FScriptAssembler& Str(FScriptAssembler& A, const char* S) { return A.Token(EX_StringConst).Str(S); }
FScriptAssembler& Float(FScriptAssembler& A, FLOAT F) { return A.Token(EX_FloatConst).Float(F); }
FScriptAssembler& Floats(FScriptAssembler& A, std::initializer_list<FLOAT> Values)
{
    for (FLOAT F : Values)
        Float(A, F);
    return A;
}
FScriptAssembler& Obj(FScriptAssembler& A, UObject* O)
{
    // A null object has a token of its own with no pointer after it.
    return O ? A.Token(EX_ObjectConst).Object(O) : A.Token(EX_NoObject);
}

// Runs a native of Self; checks that it read its arguments to their end.
template <class T, class R = INT>
R RunNative(T* Self, void (T::*Exec)(FFrame&, void*), FScriptAssembler& A, FLocalBlock* Block = nullptr,
      std::vector<std::string>* Messages = nullptr)
{
    // Without a block the frame's locals are null, so such a stream must hold no Local tokens.
    FNativeFrame Stack(Self, A, Block ? Block->Data : nullptr);
    R Result{};
    (Self->*Exec)(Stack, &Result);
    // The one byte left over is the closing EX_Nothing. An argument skipped, or one read too many,
    // leaves Code elsewhere and shows up here, even for a native that gives up early.
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    // Replaces the caller's list instead of adding to it, so one vector can serve several calls.
    if (Messages)
        *Messages = Stack.Messages;
    return Result;
}

// A canvas on a 640 x 480 viewport with a one-page font: every glyph 6 x
// 10 but 'T' (8 x 12).
class CanvasNativesTest : public ::testing::Test
{
protected:
    FOrthoRecorder RI;
    UNullViewport* Viewport = nullptr;
    UCanvas* Canvas = nullptr;
    UFont* Font = nullptr;

    void SetUp() override
    {
        // Made on first need and not taken down again, so later tests find it in place.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = Make<UGlobalTempObjects>();
        Locals();
        Viewport = NewBareObject<UNullViewport>("NativesViewport");
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Viewport->RI = &RI;
        Canvas = Make<UCanvas>();
        Canvas->Viewport = Viewport;
        // Comes after the viewport is set and sized: the tests count on a clip of 640 x 480 from
        // here.
        Canvas->Update();
        Canvas->Style = 1;
        Font = ConstructObject<UFont>(UFont::StaticClass(), UObject::GetTransientPackage(), FName("Natives_PAL"));
        // One page of 256 covers every code the loop below fills in.
        Font->CharsPerPage = 256;
        FFontPage& Page = *new (Font->Pages) FFontPage();
        Page.Texture = Make<UTexture>();
        Page.Material = Make<UFinalBlend>();
        // 'T' differs in both width and height, so a sum or a maximum that misses it gives another
        // number: "aTb" is 6 + 8 + 6 = 20 wide and 12 high.
        for (INT Code = 0; Code < 256; Code++)
            *new (Page.Characters) FFontCharacter() = {0, 0, Code == 'T' ? 8 : 6, Code == 'T' ? 12 : 10};
        Canvas->Font = Font;
    }
    void TearDown() override
    {
        delete Font;
        appFree(Viewport);
    }
};
} // namespace

TEST_F(CanvasNativesTest, TextNativesMoveThePenAndMeasure)
{
    // Style 0 draws nothing, but the carriage return still moves the pen by
    // the line height gathered so far.
    Canvas->Style = 0;
    Canvas->PosX = 30;
    Canvas->LineHeight = 12;
    FScriptAssembler A;
    Str(A, "TT");
    RunNative(Canvas, &UCanvas::execDrawText, A);
    EXPECT_FLOAT_EQ(Canvas->PosX, 0);
    EXPECT_FLOAT_EQ(Canvas->PosY, 12);
    EXPECT_FLOAT_EQ(Canvas->LineHeight, 0);
    EXPECT_TRUE(RI.Batches.empty());
    // Drawn: the block moves the pen down, and the return once more.
    Canvas->Style = 1;
    Canvas->PosY = 0;
    FScriptAssembler B;
    Str(B, "TT");
    RunNative(Canvas, &UCanvas::execDrawText, B);
    // Twelve for the line of text and twelve for the return.
    EXPECT_FLOAT_EQ(Canvas->PosY, 24);
    EXPECT_EQ(RI.Tiles().size(), 2u);
    // Without the return the pen stays after the text.
    Canvas->PosX = Canvas->PosY = 0;
    FScriptAssembler C;
    // The second argument was left out above and counted as a wish for the return; EX_False
    // declines it. The pen then stands at 8 + 8 = 16.
    Str(C, "TT").Token(EX_False);
    RunNative(Canvas, &UCanvas::execDrawText, C);
    EXPECT_FLOAT_EQ(Canvas->PosX, 16);
    EXPECT_FLOAT_EQ(Canvas->LineHeight, 12);

    // TextSize: widths and spacing summed, the canvas's spacing left out.
    Canvas->SpacingX = 5;
    FLocalBlock Block;
    FScriptAssembler D;
    // After the two out values come the width limit, where 0 means none, and the spacing. The
    // spacing follows every character, the last one too: 20 + 3 * 2 = 26.
    Str(D, "aTb").Local(Locals().XL).Local(Locals().YL).IntConst(0).IntConst(2);
    EXPECT_EQ((RunNative<UCanvas, FString>(Canvas, &UCanvas::execTextSize, D, &Block)), FString("aTb"));
    EXPECT_FLOAT_EQ(Block.XL(), 6 + 8 + 6 + 6);
    EXPECT_FLOAT_EQ(Block.YL(), 12);
    FScriptAssembler E;
    // With a limit of 15, 'a' takes 6 + 2 = 8 and 'T' would pass the limit, so the result is cut
    // to "a" and XL is the width of that part.
    Str(E, "aTb").Local(Locals().XL).Local(Locals().YL).IntConst(15).IntConst(2);
    EXPECT_EQ((RunNative<UCanvas, FString>(Canvas, &UCanvas::execTextSize, E, &Block)), FString("a"));
    EXPECT_FLOAT_EQ(Block.XL(), 8);

    // StrLen measures wrapped from the left and puts the pen back in whole
    // units.
    Canvas->SpacingX = 0;
    Canvas->PosX = 3.7f;
    Canvas->PosY = 4.2f;
    FScriptAssembler F;
    Str(F, "aT\nabc").Local(Locals().XL).Local(Locals().YL);
    RI.Batches.clear();
    RunNative(Canvas, &UCanvas::execStrLen, F, &Block);
    // The widest line counts, "abc" at 18 against "aT" at 14, while the heights add up: 12 + 10 =
    // 22.
    EXPECT_FLOAT_EQ(Block.XL(), 18);
    EXPECT_FLOAT_EQ(Block.YL(), 22);
    EXPECT_FLOAT_EQ(Canvas->PosX, 3);
    EXPECT_FLOAT_EQ(Canvas->PosY, 4);
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(CanvasNativesTest, WithoutAFontTheTextNativesSaySoAndCarryOn)
{
    Canvas->Font = nullptr;
    std::vector<std::string> Messages;
    FLocalBlock Block;
    // Nine is a marker that tells a value written as zero from one left alone. StrLen clears both;
    // TextSize, further down, leaves them as they were.
    Block.XL() = Block.YL() = 9;
    FScriptAssembler A;
    Str(A, "x").Local(Locals().XL).Local(Locals().YL);
    RunNative(Canvas, &UCanvas::execStrLen, A, &Block, &Messages);
    EXPECT_EQ(Messages, std::vector<std::string>{"StrLen: No font"});
    EXPECT_FLOAT_EQ(Block.XL(), 0);
    EXPECT_FLOAT_EQ(Block.YL(), 0);
    FScriptAssembler B;
    B.IntConst(1).IntConst(2);
    Str(B, "x").Token(EX_True).Token(EX_True).IntConst(0);
    EXPECT_EQ(RunNative(Canvas, &UCanvas::execDrawString, B, nullptr, &Messages), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"DrawString: No font"});
    Block.XL() = 9;
    FScriptAssembler C;
    Str(C, "x").Local(Locals().XL).Local(Locals().YL).IntConst(0).IntConst(0);
    RunNative<UCanvas, FString>(Canvas, &UCanvas::execTextSize, C, &Block, &Messages);
    EXPECT_EQ(Messages, std::vector<std::string>{"TextSize: No font"});
    EXPECT_FLOAT_EQ(Block.XL(), 9) << "nothing written";
    for (auto [Exec, Message] : {std::pair{&UCanvas::execDrawText, "DrawText: No font"},
                                 std::pair{&UCanvas::execDrawTextClipped, "DrawTextClipped: No font"}})
    {
        FScriptAssembler D;
        Str(D, "x");
        RunNative(Canvas, Exec, D, nullptr, &Messages);
        EXPECT_EQ(Messages, std::vector<std::string>{Message});
    }
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(CanvasNativesTest, PenColourTilesAndSegments)
{
    struct FCase
    {
        INT Alpha; // -1: left out
        FColor Expected;
    } Cases[] = {{0, FColor(255, 0, 0, 255)}, {-1, FColor(255, 0, 0, 255)}, {128, FColor(255, 0, 0, 128)}};
    for (const FCase& C : Cases)
    {
        FScriptAssembler A;
        A.Token(EX_ByteConst).Byte(255).Token(EX_ByteConst).Byte(0).Token(EX_ByteConst).Byte(0);
        // EX_Nothing holds the place of the argument left out. An alpha of 0 has the same effect
        // as none: both give 255.
        if (C.Alpha >= 0)
            A.Token(EX_ByteConst).Byte((BYTE)C.Alpha);
        else
            A.Token(EX_Nothing);
        RunNative(Canvas, &UCanvas::execSetDrawColor, A);
        EXPECT_EQ(Canvas->DrawColor, C.Expected) << C.Alpha;
    }

    // The tile native: style 0 only moves the pen; otherwise a tile at the
    // origin plus the pen, not clipped.
    UTexture* Texture = Make<UTexture>();
    Canvas->Style = 0;
    Canvas->SpacingX = 3;
    FScriptAssembler A;
    Floats(Obj(A, Texture), {40, 20, 0, 0, 64, 32});
    RunNative(Canvas, &UCanvas::execDrawTile, A);
    EXPECT_TRUE(RI.Batches.empty());
    // The pen moves by the width plus the spacing, 40 + 3, though nothing was drawn.
    EXPECT_FLOAT_EQ(Canvas->PosX, 43);
    EXPECT_FLOAT_EQ(Canvas->LineHeight, 20);
    Canvas->Style = 1;
    Canvas->OriginX = 600;
    FScriptAssembler B;
    Floats(Obj(B, Texture), {40, 20, 0, 0, 64, 32});
    RunNative(Canvas, &UCanvas::execDrawTile, B);
    ASSERT_EQ(RI.Tiles().size(), 1u);
    // Origin 600 plus the pen at 43, left there by the undrawn tile. The right edge at 683 lies
    // past the 640 of the clip.
    EXPECT_FLOAT_EQ(RI.Tiles()[0].first.X, 643);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].second.X, 683) << "beyond the clip: not clipped";
    std::vector<std::string> Messages;
    FScriptAssembler C;
    Floats(Obj(C, nullptr), {40, 20, 0, 0, 64, 32});
    RunNative(Canvas, &UCanvas::execDrawTile, C, nullptr, &Messages);
    EXPECT_EQ(Messages, std::vector<std::string>{"DrawTile: Missing Material"});

    // A segment at scale 2 of a region at (10, 20) sized 50 x 40: the region
    // is the clip, its scaled corner the origin; both come back after.
    RI.Batches.clear();
    // Origin and spacing go back to zero so that the numbers below come from the region alone.
    Canvas->OriginX = 0;
    Canvas->SpacingX = 0;
    FLocalBlock Block;
    INT* Box = Block.Box();
    Box[0] = 10, Box[1] = 20, Box[2] = 50, Box[3] = 40;
    FScriptAssembler D;
    // Position, size, texel corner, texel size and scale, in that order; the region and the
    // texture follow.
    Floats(D, {15, 25, 10, 5, 0, 0, 32, 16, 2});
    Obj(D.Local(Locals().Box), Texture);
    RunNative(Canvas, &UCanvas::execDrawStretchedTextureSegmentNative, D, &Block);
    ASSERT_EQ(RI.Tiles().size(), 1u);
    // The origin is the region's corner times the scale, (20, 40). The position within the region,
    // (15 - 10, 25 - 20), doubles to (10, 10) and the size to 20 x 10.
    EXPECT_FLOAT_EQ(RI.Tiles()[0].first.X, 20 + 10);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].first.Y, 40 + 10);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].second.X, 20 + 10 + 20);
    EXPECT_FLOAT_EQ(RI.Tiles()[0].second.Y, 40 + 10 + 10);
    EXPECT_FLOAT_EQ(Canvas->OriginX, 0);
    EXPECT_FLOAT_EQ(Canvas->OriginY, 0);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);
    EXPECT_FLOAT_EQ(Canvas->HalfClipY, 240);
    EXPECT_FLOAT_EQ(Canvas->PosX, 30) << "the pen keeps what the tile left";

    // Clipped text in a region: the same frame, text cut at its edge.
    RI.Batches.clear();
    Box[0] = 100, Box[1] = 0, Box[2] = 10, Box[3] = 40;
    FScriptAssembler E;
    Floats(E, {100, 0});
    Float(Str(E, "ab"), 1).Local(Locals().Box).Token(EX_False);
    RunNative(Canvas, &UCanvas::execClipTextNative, E, &Block);
    ASSERT_EQ(RI.Tiles().size(), 2u);
    // The first glyph covers 100 to 106. The second would end at 112 but stops at the region's
    // edge, 100 + 10.
    EXPECT_FLOAT_EQ(RI.Tiles()[1].first.X, 106);
    EXPECT_FLOAT_EQ(RI.Tiles()[1].second.X, 110);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 640);
}

TEST_F(CanvasNativesTest, VirtualSizeAndTheByNameTable)
{
    // Off (the clip is the one saved): the size waits; on: it applies.
    Canvas->SavedClipX = Canvas->ClipX;
    Canvas->SavedClipY = Canvas->ClipY;
    FScriptAssembler A;
    Floats(A, {320, 240});
    RunNative(Canvas, &UCanvas::execSetVirtualSize, A);
    EXPECT_FLOAT_EQ(Canvas->VirtualSizeX, 320);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 1);
    // Zeros ask for the size stored earlier: 640 / 320 gives a stretch of 2. The clip now differs
    // from the saved one, which is how the next SetVirtualSize knows to apply its size at once.
    Canvas->UseVirtualSize(1, 0, 0);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 2);
    FScriptAssembler B;
    Floats(B, {160, 120});
    RunNative(Canvas, &UCanvas::execSetVirtualSize, B);
    EXPECT_FLOAT_EQ(Canvas->StretchX, 4);
    EXPECT_FLOAT_EQ(Canvas->ClipX, 160);

    for (const char* Name : {"intUCanvasexecSetVirtualSize", "intUCanvasexecStrLen", "intUCanvasexecClipTextNative",
                             "intUCanvasexecDrawPortal", "intUCanvasexecDrawStretchedTextureSegmentNative"})
        EXPECT_NE(FindEngineUCanvasNative(Name), nullptr) << Name;
    // The lookup wants the whole name in its exact case. Some natives that can be called as
    // methods, such as execDrawString, have no entry in this table.
    for (const char* Name : {"intUCanvasexecDrawString", "intUCanvasexecDrawLine", "intUCanvasexecDrawCircle",
                             "intUCanvasexecEnableAlphaWrite", "intucanvasexecSetPos", "SetPos"})
        EXPECT_EQ(FindEngineUCanvasNative(Name), nullptr) << Name;
}
