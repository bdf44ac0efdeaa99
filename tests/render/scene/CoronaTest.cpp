/*
 * Checks which lights get a corona slot, how slots fade and are freed, and what geometry finally
 * reaches the device. Tests of fading run whole frames: lights are offered, RenderCoronas turns
 * the time since LastTime into a fade step, and the slot table is inspected. Tests of appearance
 * write a slot directly and draw it with a step of zero, so its brightness stays put. A capturing
 * device copies the vertices out of the bound stream at each draw. The renderer, the clock and the
 * night vision flag are globals, so each test starts by resetting the renderer and clock and ends
 * by clearing up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "SceneFixture.h"
#include "console/host/ClockControl.h"
#include "core/XnPSX2.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/scene/FCoronaRender.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/ProfileCounts.h"

extern INT GNightVisionActive;

namespace
{
// What reached the device: the corona vertices of every batch drawn and the
// corners of every flare tile, in canvas pixels.
class FCoronaCapture : public FPassRecorder
{
public:
    // One DrawPrimitive call: the texture behind the blend material and a copy of the vertices as
    // they stood when it was drawn.
    struct FBatch
    {
        UMaterial* Texture;
        std::vector<FCoronaVertex> Vertices;
    };
    std::vector<FBatch> Batches;
    std::vector<FVector> TileCorners; // X, Y of each sprite vertex
    // The draw calls name neither stream nor material, so the last ones set are remembered here
    // and looked up when a draw arrives. A stream must therefore be set before the first draw.
    FVertexStream* Stream = nullptr;
    UMaterial* Material = nullptr;

    INT SetDynamicStream(EVertexShader Shader, FVertexStream* InStream) override
    {
        Stream = InStream;
        return FPassRecorder::SetDynamicStream(Shader, InStream);
    }
    INT SetMaterial(UMaterial* InMaterial, FString* Error, UMaterial** ErrorMaterial) override
    {
        Material = InMaterial;
        return FPassRecorder::SetMaterial(InMaterial, Error, ErrorMaterial);
    }
    void DrawPrimitive(EPrimitiveType Type, INT First, INT Count, INT Min, INT Max) override
    {
        FPassRecorder::DrawPrimitive(Type, First, Count, Min, Max);
        // Coronas are drawn with a UFinalBlend around their texture; it is unwrapped so that a
        // test can compare Texture with the one it gave the light. The vertex count comes from the
        // stream's size in bytes: 192 / 32 is 6, one quad.
        FBatch Batch{Material && Material->IsA(UFinalBlend::StaticClass()) ? ((UFinalBlend*)Material)->Material : Material,
                     std::vector<FCoronaVertex>(Stream->GetSize() / sizeof(FCoronaVertex))};
        Stream->GetStreamData(Batch.Vertices.data());
        Batches.push_back(Batch);
    }
    void DrawPrimitiveOrtho(EPrimitiveType Type, INT A, INT Length, INT B, INT C, INT U, INT V) override
    {
        FPassRecorder::DrawPrimitiveOrtho(Type, A, Length, B, C, U, V);
        void* Data;
        Stream->GetRawStreamData(&Data, 0);
        const QWORD* Packet = (const QWORD*)Data;
        // The cast is valid only while the bound stream is a canvas, which holds for the ortho
        // draws of the lens flares.
        for (INT i = 0; i < ((FCanvasUtil*)Stream)->NumVertices; i++)
        {
            // Counted in 16-byte units, 4 come before the first vertex and each vertex takes 3,
            // the last of them holding its position; the factor 2 turns that into 8-byte steps, so
            // vertex 0 is at Packet[12] and vertex 1 at Packet[18]. X and Y are 16-bit values in
            // sixteenths of a pixel, offset by 28672: 33792 gives (33792 - 28672) / 16 = 320.
            const QWORD Xyz = Packet[2 * (4 + 3 * i + 2)];
            TileCorners.push_back(FVector(((FLOAT)(Xyz & 0xFFFF) - 28672.0f) / 16.0f,
                                          ((FLOAT)((Xyz >> 16) & 0xFFFF) - 28672.0f) / 16.0f, 0.0f));
        }
    }
};

// The corona renderer over a scene fixture's level, on a stopped virtual
// clock (appSeconds stays 0: each frame's step is set through LastTime).
class CoronaTest : public ::testing::Test
{
protected:
    FSceneFixture F;
    FCoronaCapture RI;
    UTexture* Glow = nullptr;

    void SetUp() override
    {
        if (!GGlobalTempObjects)
            GGlobalTempObjects = ConstructObject<UGlobalTempObjects>(UGlobalTempObjects::StaticClass());
        ClockStart(CLOCK_Virtual);
        GCoronaRender.Reset();
        // Set by hand, because a level reset leaves the counters where they stand, and tests rely
        // on the first light offered landing in VisibleLights[0].
        GCoronaRender.NumVisibleLights = 0;
        GCoronaRender.NextFreeSlot = 0;
        Glow = NewTexture(8);
        F.Viewport->RI = &RI;
    }
    void TearDown() override
    {
        // The slots point at actors of this fixture's level, so none may be left for the next test
        // to find.
        GCoronaRender.Reset();
        GNightVisionActive = 0;
        ClockStart(CLOCK_Real);
    }
    UTexture* NewTexture(INT Size)
    {
        UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), F.Package);
        T->Format = TEXF_RGBA8;
        T->Init(Size, Size);
        return T;
    }
    // A corona light of the glow texture at Location.
    template <class T = ALight>
    T* Light(FVector Location)
    {
        T* A = F.Spawn<T>(Location);
        A->bCorona = 1;
        A->Skins.AddItem(Glow);
        A->CoronaBrightness = 1.0f;
        // Far above any size computed here, so the limit takes effect only in a test that lowers
        // it. The equal scales below keep the quad facing the screen.
        A->MaxCoronaSize = 100000.0f;
        A->DrawScale = 1.0f;
        A->DrawScale3D = FVector(1, 1, 1);
        return A;
    }
    // One frame of Step seconds: the lights are seen, the coronas fade,
    // take the offers and are drawn.
    void Frame(FCameraSceneNode& Node, std::initializer_list<AActor*> Seen, FLOAT Step)
    {
        // The clock stands still, so moving LastTime back is what makes the renderer see Step
        // seconds gone by. The fade is 3 times the step: a step of 0.05 / 3 fades by 0.05.
        GCoronaRender.LastTime = (FLOAT)appSeconds() - Step;
        // The list outlives a frame, so it is emptied first; otherwise a light left out of Seen
        // would still count as seen.
        for (AActor*& Entry : GCoronaRender.VisibleLights)
            Entry = nullptr;
        GCoronaRender.NumVisibleLights = 0;
        for (AActor* A : Seen)
            GCoronaRender.AddVisibleLight(A);
        GCoronaRender.RenderCoronas(&Node, &RI);
    }
    const FCoronaSlot* SlotOf(const AActor* A)
    {
        // The result points into the renderer's own table, so a test may keep it and watch the
        // slot change over later frames. A must not be null, since a free slot's Actor is null and
        // would match.
        for (const FCoronaSlot& Slot : GCoronaRender.Coronas)
            if (Slot.Actor == A)
                return &Slot;
        return nullptr;
    }
    // A full-bright slot of A whose line check is not due.
    void Fill(INT Index, AActor* A)
    {
        FCoronaSlot& Slot = GCoronaRender.Coronas[Index];
        Slot.Actor = A;
        // The index has to be the actor's place in the level's list: a slot whose index does not
        // lead to its actor is freed at the next render, before it is drawn.
        Slot.ActorIndex = F.Level->Actors.FindItem(A);
        Slot.Brightness = 1.0f;
        Slot.Position = A->Location;
        // Long enough that no test using Fill reaches a line check, so bOccluded stays as set
        // below.
        Slot.TraceCountdown = 100.0f;
        Slot.bOccluded = 0;
        Slot.GlowLight = A->IsA(AKvGlowLight::StaticClass()) ? (AKvGlowLight*)A : nullptr;
    }
    // Draws the filled slots without fading them.
    void Draw()
    {
        RI.Batches.clear();
        FCameraSceneNode Node = F.Camera();
        // A step of zero: brightness neither falls nor rises, and a slot that disappears was freed
        // outright and did not fade away.
        GCoronaRender.LastTime = (FLOAT)appSeconds();
        GCoronaRender.RenderCoronas(&Node, &RI);
    }
};

TEST_F(CoronaTest, OnlyALiveCoronaLightWithATextureSkinGetsASlot)
{
    const struct
    {
        const char* What;
        // Breaks one condition on an otherwise good light. Other is a constant colour, a material
        // that is not a texture.
        void (*Spoil)(ALight*, UMaterial* Other);
    } Cases[] = {
        {"no skins", [](ALight* A, UMaterial*) { A->Skins.Empty(); }},
        {"a first skin that is no texture", [](ALight* A, UMaterial* Other) { A->Skins(0) = Other; }},
        {"a null first skin", [](ALight* A, UMaterial*) { A->Skins(0) = nullptr; }},
        {"no corona flag", [](ALight* A, UMaterial*) { A->bCorona = 0; }},
        {"pending kill", [](ALight* A, UMaterial*) { A->bDeleteMe = 1; }},
    };
    UMaterial* Colour = ConstructObject<UConstantColor>(UConstantColor::StaticClass(), F.Package);
    FCameraSceneNode Node = F.Camera();
    for (const auto& C : Cases)
    {
        ALight* A = Light(FVector(500, 0, 0));
        C.Spoil(A, Colour);
        GCoronaRender.AddCoronaLight(&Node, A, 0.05f);
        EXPECT_EQ(SlotOf(A), nullptr) << C.What;
        A->bDeleteMe = 0;
    }
    ALight* Good = Light(FVector(500, 0, 0));
    GCoronaRender.AddCoronaLight(&Node, Good, 0.05f);
    ASSERT_NE(SlotOf(Good), nullptr);
    // A new slot starts at twice the fade passed in, 2 x 0.05.
    EXPECT_FLOAT_EQ(SlotOf(Good)->Brightness, 0.1f);
    EXPECT_EQ(SlotOf(Good)->ActorIndex, F.Level->Actors.FindItem(Good));
}

TEST_F(CoronaTest, ACoronaFadesInWhileSeenAndOutWhileHidden)
{
    // The slots' countdowns run on the engine's LastDeltaSeconds, not on the step given to Frame,
    // so a stand-alone engine is put in place to control them.
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    UEngine* const OldEngine = g_pEngine;
    g_pEngine = Engine;
    Engine->LastDeltaSeconds = 1.0f; // every frame's line check is due
    ALight* A = Light(FVector(500, 0, 0));
    FCameraSceneNode Node = F.Camera();
    const FLOAT Fade = 0.05f;

    Frame(Node, {A}, Fade / 3.0f);
    ASSERT_NE(SlotOf(A), nullptr);
    const FCoronaSlot* Slot = SlotOf(A);
    EXPECT_NEAR(Slot->Brightness, 0.1f, 1e-5f) << "2 x Fade on the first sight";
    Frame(Node, {A}, Fade / 3.0f);
    EXPECT_NEAR(Slot->Brightness, 0.15f, 1e-5f) << "-Fade, then +2 x Fade";
    // Each frame adds a net 0.05, so 30 frames would lead from 0.15 to 1.65 without the cap.
    for (INT i = 0; i < 30; i++)
        Frame(Node, {A}, Fade / 3.0f);
    EXPECT_FLOAT_EQ(Slot->Brightness, 1.0f) << "capped at 1";

    // Behind a wall: the slot stays and dims; seen again, it brightens from
    // where it was.
    F.Level->bLineBlocked = 1;
    // Blocked frames only subtract: 1 - 4 x 0.05 = 0.8.
    for (INT i = 0; i < 4; i++)
        Frame(Node, {A}, Fade / 3.0f);
    EXPECT_EQ(SlotOf(A), Slot);
    EXPECT_NEAR(Slot->Brightness, 0.8f, 1e-4f);
    EXPECT_EQ(Slot->bOccluded, 1);
    F.Level->bLineBlocked = 0;
    Frame(Node, {A}, Fade / 3.0f);
    EXPECT_EQ(SlotOf(A), Slot);
    EXPECT_NEAR(Slot->Brightness, 0.85f, 1e-4f);
    // Not seen any more: gone once it reaches 0, 17 frames on.
    for (INT i = 0; i < 16; i++)
        Frame(Node, {}, Fade / 3.0f);
    // 0.85 - 16 x 0.05 leaves 0.05, so the slot is still held.
    EXPECT_EQ(Slot->Actor, A);
    // The 17th frame takes off the last 0.05; one more allows for a rounding remainder just above
    // 0.
    Frame(Node, {}, Fade / 3.0f);
    Frame(Node, {}, Fade / 3.0f);
    EXPECT_EQ(SlotOf(A), nullptr);

    // The global is put back before the engine is deleted, so it never points at freed memory.
    g_pEngine = OldEngine;
    delete Engine;
}

TEST_F(CoronaTest, LineChecksAreSpreadByEachSlotsCountdown)
{
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    UEngine* const OldEngine = g_pEngine;
    g_pEngine = Engine;
    Engine->LastDeltaSeconds = 0.1f;
    ALight* A = Light(FVector(500, 0, 0));
    FCameraSceneNode Node = F.Camera();
    Frame(Node, {A}, 0.01f); // the new slot's check
    Frame(Node, {A}, 0.01f); // due at once: a new slot's countdown is 0
    const FLOAT Countdown = SlotOf(A)->TraceCountdown;
    // A check that has been made draws a new countdown from this range, so lights first seen
    // together do not all trace again in the same frame.
    EXPECT_GE(Countdown, 0.33f);
    EXPECT_LT(Countdown, 0.66f);
    EXPECT_EQ(F.Level->LineChecks, 2);
    // Blocked from now on, but the last check's answer holds until the
    // countdown runs out.
    F.Level->bLineBlocked = 1;
    INT Frames = 0;
    // A countdown below 0.66 runs out within 7 frames of 0.1, so the limit of 10 only stops a loop
    // that would never end.
    while (F.Level->LineChecks == 2 && Frames < 10)
    {
        Frame(Node, {A}, 0.01f);
        Frames++;
    }
    // A countdown of 0.45 takes 5 frames. The small subtraction keeps one that is a whole number
    // of frames, such as 0.4, from being rounded up to an extra frame by float error.
    EXPECT_EQ(Frames, (INT)std::ceil(Countdown / 0.1f - 1e-4f));
    EXPECT_EQ(SlotOf(A)->bOccluded, 1);
    g_pEngine = OldEngine;
    delete Engine;
}

TEST_F(CoronaTest, TheSixtyFifthLightOverwritesTheFirstAndTheOther64AreOffered)
{
    std::vector<ALight*> Lights;
    for (INT i = 0; i < 65; i++)
        Lights.push_back(Light(FVector(500, (FLOAT)i, 0)));
    FCameraSceneNode Node = F.Camera();
    GCoronaRender.LastTime = (FLOAT)appSeconds() - 0.01f;
    for (ALight* A : Lights)
        GCoronaRender.AddVisibleLight(A);
    // The list holds 64 entries and its count wraps round: the 65th light went into entry 0 and
    // the count stands at 1 again.
    EXPECT_EQ(GCoronaRender.NumVisibleLights, 1);
    EXPECT_EQ(GCoronaRender.VisibleLights[0], Lights[64]);
    EXPECT_EQ(GCoronaRender.VisibleLights[63], Lights[63]);
    GCoronaRender.AddVisibleLight(Lights[64]);
    EXPECT_EQ(GCoronaRender.NumVisibleLights, 1) << "already there";
    GCoronaRender.RenderCoronas(&Node, &RI);
    EXPECT_EQ(SlotOf(Lights[0]), nullptr);
    for (INT i = 1; i < 65; i++)
        EXPECT_NE(SlotOf(Lights[i]), nullptr) << i;
    // All 64 slots are taken: a newly seen light waits for one to free.
    ALight* Late = Light(FVector(500, 0, 0));
    GCoronaRender.AddCoronaLight(&Node, Late, 0.1f);
    EXPECT_EQ(SlotOf(Late), nullptr);
}

TEST_F(CoronaTest, AGoneLightFreesItsSlotAndLeavesTheVisibleLights)
{
    ALight* Kept = Light(FVector(500, 0, 0));
    ALight* Moved = Light(FVector(500, 50, 0));
    ALight* Dead = Light(FVector(500, 100, 0));
    Fill(0, Kept);
    Fill(1, Moved);
    Fill(2, Dead);
    // The three slots differ only in how their index relates to the level's list: right, beyond
    // the end, and negative.
    GCoronaRender.Coronas[1].ActorIndex = F.Level->Actors.Num(); // past the list
    // A dead entry: its name index lies past the name table's end.
    const FName DeadName = Dead->GetFName();
    const INT Past = FName::Names.Num() + 10;
    std::memcpy((void*)&Dead->Name, &Past, sizeof(Past));
    GCoronaRender.AddVisibleLight(Dead);
    GCoronaRender.Coronas[2].ActorIndex = -1;
    Draw();
    // The real name goes back before anything else, such as the teardown of the objects, looks it
    // up.
    std::memcpy((void*)&Dead->Name, &DeadName, sizeof(FName));
    EXPECT_EQ(GCoronaRender.Coronas[0].Actor, Kept);
    EXPECT_EQ(GCoronaRender.Coronas[1].Actor, nullptr);
    EXPECT_EQ(GCoronaRender.Coronas[2].Actor, nullptr);
    EXPECT_EQ(GCoronaRender.VisibleLights[0], nullptr) << "the dead light left the list";
    // One batch of six vertices is a single quad, Kept's; the freed slots added nothing.
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(RI.Batches[0].Vertices.size(), 6u);
}

TEST_F(CoronaTest, TheColourFollowsHueSaturationAndBrightness)
{
    const struct
    {
        // Hue runs round the circle in a byte, with red at 0 and 255, green at 85 and blue at 170.
        // Saturation runs backwards: 0 is the pure colour and 255 is white.
        BYTE Hue, Saturation;
        FLOAT Brightness;
        // Night vision doubles the brightness before the cap: 0.25 becomes 0.5 and gives 127,
        // while 0.75 becomes 1.5 and is held at 255.
        INT bNightVision;
        FColor Expected;
    } Cases[] = {
        {0, 0, 1.0f, 0, FColor(255, 0, 0, 0)},       {85, 0, 1.0f, 0, FColor(0, 255, 0, 0)},
        {170, 0, 1.0f, 0, FColor(0, 0, 255, 0)},     {255, 0, 1.0f, 0, FColor(255, 0, 0, 0)},
        {0, 255, 1.0f, 0, FColor(255, 255, 255, 0)}, {0, 0, 0.5f, 0, FColor(127, 0, 0, 0)},
        {0, 0, 0.25f, 1, FColor(127, 0, 0, 0)},      {0, 0, 0.75f, 1, FColor(255, 0, 0, 0)},
    };
    for (const auto& C : Cases)
    {
        ALight* A = Light(FVector(500, 0, 0));
        A->LightHue = C.Hue;
        A->LightSaturation = C.Saturation;
        A->CoronaBrightness = C.Brightness;
        GNightVisionActive = C.bNightVision;
        Fill(0, A);
        Draw();
        ASSERT_EQ(RI.Batches.size(), 1u);
        const FColor Got = RI.Batches[0].Vertices[0].Color;
        EXPECT_EQ(Got, C.Expected) << (INT)C.Hue << " " << (INT)C.Saturation << " " << C.Brightness << " "
                                   << (INT)Got.R << "," << (INT)Got.G << "," << (INT)Got.B << "," << (INT)Got.A;
    }
}

TEST_F(CoronaTest, QuadsAreSizedByDistanceAndLimitedByTheActorsSizes)
{
    // The camera at the origin looks along +X: screen right is world +Y,
    // screen down world -Z.
    const struct
    {
        const char* What;
        FLOAT Distance;
        UBOOL bFixedSize;
        FLOAT Least, Greatest;
        // Half the quad's side. Normally it shrinks with distance as 131072 / distance: 256 at
        // 512, 128 at 1024. With bFixedSize it is 0.512 x distance, the distance held between 10
        // and 10000, so 5 counts as 10 and gives 5.12, and 20000 gives 5120.
        FLOAT HalfSize;
    } Cases[] = {
        {"512 away", 512.0f, 0, 0.0f, 100000.0f, 256.0f},
        {"1024 away", 1024.0f, 0, 0.0f, 100000.0f, 128.0f},
        {"above the greatest size", 512.0f, 0, 0.0f, 100.0f, 100.0f},
        {"below the least size", 512.0f, 0, 300.0f, 100000.0f, 300.0f},
        {"fixed size, 2000 away", 2000.0f, 1, 0.0f, 100000.0f, 1024.0f},
        {"fixed size, nearer than 10", 5.0f, 1, 0.0f, 100000.0f, 5.12f},
        {"fixed size, beyond 10000", 20000.0f, 1, 0.0f, 100000.0f, 5120.0f},
    };
    for (const auto& C : Cases)
    {
        AKvGlowLight* A = Light<AKvGlowLight>(FVector(C.Distance, 0, 0));
        A->bFixedSize = C.bFixedSize;
        A->MinCoronaSize = C.Least;
        A->MaxCoronaSize = C.Greatest;
        Fill(0, A);
        Draw();
        ASSERT_EQ(RI.Batches.size(), 1u) << C.What;
        const std::vector<FCoronaVertex>& V = RI.Batches[0].Vertices;
        ASSERT_EQ(V.size(), 6u);
        // P - R - U, P + R - U, P + R + U: R along screen right, U down.
        const FVector R = (V[1].Position - V[0].Position) * 0.5f, U = (V[2].Position - V[1].Position) * 0.5f;
        EXPECT_NEAR(R.Y, C.HalfSize, C.HalfSize * 1e-4f) << C.What;
        EXPECT_NEAR(U.Z, -C.HalfSize, C.HalfSize * 1e-4f) << C.What;
        EXPECT_NEAR(R.X, 0.0f, 1e-3f) << C.What;
        // Vertices 0 and 2 are opposite corners, so their midpoint is the quad's centre and must
        // be the light's own position.
        const FVector Centre = (V[0].Position + V[2].Position) * 0.5f;
        EXPECT_NEAR((Centre - A->Location).Size(), 0.0f, 1e-3f * C.Distance) << C.What;
        // Two triangles make the quad, so the corners on the shared diagonal appear twice: vertex
        // 3 repeats vertex 0 and vertex 4 repeats vertex 2.
        const FLOAT UV[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (INT i = 0; i < 6; i++)
            EXPECT_TRUE(V[i].U == UV[i][0] && V[i].V == UV[i][1]) << C.What << " " << i;
    }
}

TEST_F(CoronaTest, UnequalDrawScalesTurnTheQuadWithTheActor)
{
    const struct
    {
        FVector Scale3D;
        // The quad follows the actor's rotation only when its scales differ and none is zero or
        // negative; the last two cases have unequal scales but fail on Z.
        UBOOL bActorOriented;
    } Cases[] = {
        {FVector(2, 1, 1), 1},
        {FVector(1, 1, 1), 0},
        {FVector(2, 1, 0), 0},
        {FVector(2, 1, -1), 0},
    };
    for (const auto& C : Cases)
    {
        ALight* A = Light(FVector(512, 0, 0));
        A->DrawScale3D = C.Scale3D;
        A->Rotation = FRotator(0, 0, 0);
        Fill(0, A);
        Draw();
        ASSERT_EQ(RI.Batches.size(), 1u);
        const std::vector<FCoronaVertex>& V = RI.Batches[0].Vertices;
        // The quad's whole edge, not half as in the sizing test: 2 x 256 at this distance, times
        // the X scale, so 1024 for a scale of 2.
        const FVector R = V[1].Position - V[0].Position;
        // Actor-oriented: R along the actor's X axis (toward the viewer's
        // line of sight here); screen-facing: along screen right.
        if (C.bActorOriented)
        {
            EXPECT_NEAR(R.X, 2.0f * 256.0f * 2.0f, 1e-2f);
            EXPECT_NEAR(R.Y, 0.0f, 1e-3f);
        }
        else
        {
            EXPECT_NEAR(R.X, 0.0f, 1e-3f);
            EXPECT_NEAR(R.Y, 2.0f * 256.0f * C.Scale3D.X, 1e-2f);
        }
    }
}

TEST_F(CoronaTest, SlotsOfOneTextureDrawInOneBatch)
{
    UTexture* Other = NewTexture(4);
    ALight* Lights[4];
    for (INT i = 0; i < 4; i++)
    {
        Lights[i] = Light(FVector(500, 20.0f * i, 0));
        Fill(i, Lights[i]);
    }
    // Changing slot 2 splits the run. Only neighbouring slots share a batch and nothing is sorted
    // by texture, so slot 3 starts a third batch although its texture is the first one's.
    Lights[2]->Skins(0) = Other;
    Draw();
    ASSERT_EQ(RI.Batches.size(), 3u);
    EXPECT_EQ(RI.Batches[0].Texture, Glow);
    EXPECT_EQ(RI.Batches[0].Vertices.size(), 12u);
    EXPECT_EQ(RI.Batches[1].Texture, Other);
    EXPECT_EQ(RI.Batches[2].Texture, Glow);
    EXPECT_GE(RI.Index("SetStencilOp(8, 0x80, 0x80, 1, 1, 1, 0x80)"), 0);
    EXPECT_GE(RI.Index("EnableLighting(0, 1, 0, none, 0, 0 0 0 0)"), 0);
    EXPECT_GE(RI.Index("DrawPrimitive(0, 1, 4, -1, -1)"), 0) << "two quads of the first batch";
    UFinalBlend* Blend = (UFinalBlend*)RI.Material;
    EXPECT_EQ(Blend->FrameBufferBlending, 4);
    // Coronas neither test nor write depth, since whether one is hidden comes from the line
    // checks.
    EXPECT_TRUE(!Blend->bZWrite && !Blend->bZTest && !Blend->bAlphaTest && Blend->bTwoSided && Blend->bRunTime);
}

TEST_F(CoronaTest, GlowLightsDimOffTheirAxisAndWithDistance)
{
    const struct
    {
        const char* What;
        // Rotations have 65536 units to a turn. A yaw of 32768 points the light back along -X at
        // the viewer, and another 8192 turns it 45 degrees aside, where 255 x cos 45 is about 180.
        FRotator Rotation;
        UBOOL bDirectional;
        UBOOL bFade;
        // The light is 500 away: with a fade distance of 1000 half the brightness remains, 127,
        // and with 400 nothing does.
        FLOAT FadeDistance;
        BYTE Red; // 0 when not drawn
    } Cases[] = {
        {"facing the viewer", FRotator(0, 32768, 0), 1, 0, 0.0f, 255},
        {"turned 45 degrees, a 90-degree cone", FRotator(0, 32768 + 8192, 0), 1, 0, 0.0f, 180},
        {"turned away", FRotator(0, 0, 0), 1, 0, 0.0f, 0},
        {"turned away, not directional", FRotator(0, 0, 0), 0, 0, 0.0f, 255},
        {"half its fade distance away", FRotator(0, 0, 0), 0, 1, 1000.0f, 127},
        {"beyond its fade distance", FRotator(0, 0, 0), 0, 1, 400.0f, 0},
    };
    for (const auto& C : Cases)
    {
        AKvGlowLight* A = Light<AKvGlowLight>(FVector(500, 0, 0));
        A->Rotation = C.Rotation;
        A->bDirectionalCorona = C.bDirectional;
        A->ConeAngle = 90.0f;
        A->bFadeWithDistance = C.bFade;
        A->FadeDistance = C.FadeDistance;
        Fill(0, A);
        RI.Batches.clear();
        // Done step by step instead of through Draw, which builds its own node and would leave no
        // chance to set the view actor.
        FCameraSceneNode Node = F.Camera();
        Node.ViewActor = F.Viewer; // at the origin
        GCoronaRender.LastTime = (FLOAT)appSeconds();
        GCoronaRender.RenderCoronas(&Node, &RI);
        if (!C.Red)
            EXPECT_TRUE(RI.Batches.empty()) << C.What;
        else
        {
            ASSERT_EQ(RI.Batches.size(), 1u) << C.What;
            EXPECT_NEAR(RI.Batches[0].Vertices[0].Color.R, C.Red, 1) << C.What;
        }
        // A corona too dim to draw keeps its slot, so it can show again as soon as the viewer or
        // the light turns.
        EXPECT_EQ(GCoronaRender.Coronas[0].Actor, A) << "skipped, not freed: " << C.What;
    }
}

TEST_F(CoronaTest, CarriedGlowLightsShowOnlyUnderNightVisionAndNeverToTheCarrier)
{
    APawn* Mine = F.Spawn<APawn>(FVector(0, 0, 0));
    APawn* Theirs = F.Spawn<APawn>(FVector(600, 0, 0));
    F.Viewer->Pawn = Mine;
    const struct
    {
        const char* What;
        // A null carrier makes it a fixed light, which needs no night vision. For a carried one
        // the pawn is compared with the viewer's own, which counts as another's once the view is
        // from behind.
        APawn* Carrier;
        INT bNightVision;
        UBOOL bBehindView;
        UBOOL bSlot;
    } Cases[] = {
        {"another pawn's, plain view", Theirs, 0, 0, 0},
        {"another pawn's, night vision", Theirs, 1, 0, 1},
        {"the viewer's own, night vision", Mine, 1, 0, 0},
        {"the viewer's own, third person", Mine, 1, 1, 1},
        {"a fixed glow light", nullptr, 0, 0, 1},
    };
    for (const auto& C : Cases)
    {
        GCoronaRender.Reset();
        AKvGlowLight* A = Light<AKvGlowLight>(FVector(500, 0, 0));
        A->CarrierPawn = C.Carrier;
        GNightVisionActive = C.bNightVision;
        F.Viewer->bBehindView = C.bBehindView;
        FCameraSceneNode Node = F.Camera();
        GCoronaRender.AddCoronaLight(&Node, A, 0.1f);
        EXPECT_EQ(SlotOf(A) != nullptr, (bool)C.bSlot) << C.What;
    }
    // A carried glow's slot goes as soon as night vision is off.
    AKvGlowLight* A = Light<AKvGlowLight>(FVector(500, 0, 0));
    A->CarrierPawn = Theirs;
    A->FadeRate = 1.0f;
    Fill(5, A);
    GNightVisionActive = 0;
    // Draw's step is zero, so the slot is taken away at once, without a fade.
    Draw();
    EXPECT_EQ(GCoronaRender.Coronas[5].Actor, nullptr);
    F.Viewer->bBehindView = 0;
    F.Viewer->Pawn = nullptr;
}

TEST_F(CoronaTest, AChildViewHandlesItsZonesLightsAndTheTopLevelDrawsThem)
{
    ALight* Sky = Light(FVector(500, 0, 0));
    ALight* Elsewhere = Light(FVector(500, 50, 0));
    Sky->Region.ZoneNumber = 1;
    Elsewhere->Region.ZoneNumber = 2;
    FCameraSceneNode Parent = F.Camera();
    FLevelSceneNode Child(&Parent, 1, FMatrix::Identity);
    ASSERT_EQ(Child.ViewZone, 1);
    // The step of the last top-level call holds for the child view.
    GCoronaRender.LastTime = (FLOAT)appSeconds() - 0.01f;
    FProfileCounts Counts;
    // Besides drawing, this top-level call stores its step of 0.01, which the child call further
    // down uses.
    GCoronaRender.RenderCoronas(&Parent, &RI);
    EXPECT_EQ(Counts.Added({KVPROF_SetupCoronas, KVPROF_DrawCoronas}), (std::vector<INT>{1, 1}));
    RI.Batches.clear();
    GCoronaRender.AddVisibleLight(Sky);
    GCoronaRender.AddVisibleLight(Elsewhere);
    // Counting starts afresh, so the figures below are the child call's alone: a setup but no
    // draw.
    Counts.Restart();
    GCoronaRender.RenderCoronas(&Child, &RI);
    EXPECT_TRUE(RI.Batches.empty()) << "a child view never draws";
    EXPECT_EQ(Counts.Added({KVPROF_SetupCoronas, KVPROF_DrawCoronas}), (std::vector<INT>{1, 0}));
    ASSERT_NE(SlotOf(Sky), nullptr);
    // The child takes only lights whose zone is its ViewZone, 1; this one is in zone 2.
    EXPECT_EQ(SlotOf(Elsewhere), nullptr);
    // The mark tells the top-level call that a child view looks after this slot's brightness.
    EXPECT_EQ(SlotOf(Sky)->bChildNode, 1);
    EXPECT_NEAR(SlotOf(Sky)->Brightness, 0.06f, 1e-4f) << "2 x the last top-level step x 3";
    // The top-level call neither fades nor brightens it, but draws it.
    GCoronaRender.Reset();
    Fill(0, Sky);
    GCoronaRender.Coronas[0].bChildNode = 1;
    GCoronaRender.Coronas[0].Brightness = 0.06f;
    GCoronaRender.AddVisibleLight(Sky);
    // The step is deliberately not zero: treated as its own, the slot would lose 0.03 and gain
    // 0.06, ending at 0.09.
    GCoronaRender.LastTime = (FLOAT)appSeconds() - 0.01f;
    GCoronaRender.RenderCoronas(&Parent, &RI);
    EXPECT_NEAR(SlotOf(Sky)->Brightness, 0.06f, 1e-4f);
    EXPECT_EQ(RI.Batches.size(), 1u);
}

TEST_F(CoronaTest, LensFlaresLieOnTheLineThroughTheScreenCentre)
{
    UTexture* Flare = NewTexture(32);
    ALight* A = Light(FVector(500, 100, 50));
    A->LensflareMaterial = Flare;
    FCameraSceneNode Node = F.Camera();
    const FPlane Screen = Node.Project(A->Location);
    // From the projection's -1 to 1 to pixels of a 640 by 448 canvas, with Y turned over because
    // screen rows run downwards, plus half a pixel. The next line negates both coordinates, which
    // mirrors the point through the centre.
    const FLOAT PX = (Screen.X + 1.0f) * 320.0f + 0.5f, PY = (1.0f - Screen.Y) * 224.0f + 0.5f;
    const FLOAT MX = (1.0f - Screen.X) * 320.0f + 0.5f, MY = (1.0f + Screen.Y) * 224.0f + 0.5f;
    Fill(3, A);

    // An empty array draws nothing.
    GCoronaRender.RenderLensflares(&Node, &RI);
    EXPECT_TRUE(RI.TileCorners.empty());
    EXPECT_EQ(RI.Count("DrawPrimitiveOrtho"), 0);

    // The first number places the element on the line: -1 is the light itself, 0 the screen centre
    // and 1 the mirrored point. The second is the tile's full side in pixels.
    FLensflareDeclare On{-1.0f, 64.0f, FColor(255, 255, 255, 255)};
    FLensflareDeclare Mirrored{1.0f, 16.0f, FColor(255, 255, 255, 255)};
    A->Lensflare.AddItem(On);
    A->Lensflare.AddItem(Mirrored);
    FProfileCounts Counts;
    GCoronaRender.RenderLensflares(&Node, &RI);
    EXPECT_EQ(Counts.Added({KVPROF_SetupCoronas, KVPROF_DrawCoronas}), (std::vector<INT>{1, 1})) << "the one light";
    ASSERT_EQ(RI.TileCorners.size(), 4u);
    // Each tile is a sprite of two corners, half its side either way from its centre: 32 for the
    // first and 8 for the second.
    const FLOAT Expected[4][2] = {{PX - 32, PY - 32}, {PX + 32, PY + 32}, {MX - 8, MY - 8}, {MX + 8, MY + 8}};
    for (INT i = 0; i < 4; i++)
    {
        // Positions are stored in sixteenths of a pixel, so they may be off by up to 0.0625.
        EXPECT_NEAR(RI.TileCorners[i].X, Expected[i][0], 0.07f) << i;
        EXPECT_NEAR(RI.TileCorners[i].Y, Expected[i][1], 0.07f) << i;
    }
    EXPECT_EQ(RI.Count("DrawPrimitiveOrtho"), 1) << "one canvas for the light's elements";

    // Not a light, or a light without a flare material: nothing.
    A->LensflareMaterial = nullptr;
    RI.TileCorners.clear();
    GCoronaRender.RenderLensflares(&Node, &RI);
    EXPECT_TRUE(RI.TileCorners.empty());
    // A light gone from its level's list loses its slot here too.
    A->LensflareMaterial = Flare;
    // The flare pass checks the slot's index for itself, so it does not depend on RenderCoronas
    // having run first.
    GCoronaRender.Coronas[3].ActorIndex = -1;
    GCoronaRender.RenderLensflares(&Node, &RI);
    EXPECT_TRUE(RI.TileCorners.empty());
    EXPECT_EQ(GCoronaRender.Coronas[3].Actor, nullptr);
}

TEST_F(CoronaTest, ALevelResetForgetsTheCoronasOnly)
{
    ALight* A = Light(FVector(500, 0, 0));
    Fill(7, A);
    GCoronaRender.AddVisibleLight(A);
    // Values a reset would not produce, so that finding them afterwards proves they were left
    // alone.
    GCoronaRender.LastTime = 12.5f;
    GCoronaRender.NextFreeSlot = 3;
    F.Info->ResetLevelInNative();
    EXPECT_EQ(GCoronaRender.Coronas[7].Actor, nullptr);
    EXPECT_EQ(GCoronaRender.VisibleLights[0], nullptr);
    EXPECT_EQ(GCoronaRender.LastTime, 12.5f);
    EXPECT_EQ(GCoronaRender.NextFreeSlot, 3);
    // Its virtual operations still work.
    FCoronaRender* Render = &GCoronaRender;
    Render->AddVisibleLight(A);
    // Entry 1, not 0: the reset emptied the entries but left NumVisibleLights at 1.
    EXPECT_EQ(GCoronaRender.VisibleLights[1], A);
}

TEST_F(CoronaTest, TheVertexStreamHandsOverItsVertices)
{
    FCoronaVertexStream Stream;
    FCoronaVertexStream Next;
    EXPECT_NE(Stream.GetCacheId(), Next.GetCacheId());
    // The low byte is the same for every corona stream checked here, so the ids can differ only in
    // the bits above it.
    EXPECT_EQ(Stream.GetCacheId() & 0xFF, 0xE1u);
    Stream.NumVertices = 6;
    Stream.Vertices[5].U = 0.5f;
    // The size covers the vertices in use, 6 x 32 bytes, not the whole array.
    EXPECT_EQ(Stream.GetSize(), 192);
    EXPECT_EQ(Stream.GetStride(), 32);
    EXPECT_EQ(Stream.GetRevision(), 1);
    FVertexComponent Components[4];
    ASSERT_EQ(Stream.GetComponents(Components), 3);
    void* Raw;
    Stream.GetRawStreamData(&Raw, 5);
    // The raw pointer leads straight into the stream's array at the vertex asked for, so no copy
    // is made and it is good only while the stream exists.
    EXPECT_EQ(Raw, &Stream.Vertices[5]);
}
} // namespace
