// The sprite emitter: quads written into the device's particle patches (runs
// of patches, tags and counts, corners, texture cells, colours), its facings,
// spin and sub-images, when it draws nothing, the state it leaves, its heat
// points; and the particle vertex streams and index buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/Vu1ParticlePatch.h"
#include "core/FOutputDevice.h"
#include "materials/XnMaterial.h"
#include "materials/particles/XnParticleSystem.h"
#include "materials/particles/XnSpriteEmitter.h"
#include "ps2render/XnPS2Primitives.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/geometry/XnPS2SkeletalMesh.h"
#include "render/scene/FSceneNode.h"
#include "tests/fixtures/DeviceChain.h"
#include "tests/fixtures/RecordingRenderInterface.h"
#include "tests/ps2render/DeviceFrameFixture.h"

namespace
{
// Keeps GError's messages without ending the run.
class FSpriteErrors : public FOutputDeviceError
{
public:
    std::vector<std::string> Messages;
    void Serialize(const char* V, EName) override { Messages.emplace_back(V); }
    // Left empty so that an error raised inside a draw comes back to the test, which then reports
    // the message.
    void HandleError() override {}
};

// One vertex as decoded from a patch: position, texture coordinates and four whole-number colour
// channels with alpha last.
struct FReadVertex
{
    FVector P;
    FLOAT S, T;
    INT C[4];
};
// Count is kept just as it was written, while V holds 64 vertices at most, so a wrong count still
// shows up in the tests.
struct FReadPatch
{
    DWORD TagId;
    INT Count;
    std::vector<FReadVertex> V;
};

// The runs of particle patches the frame's chain calls, in order.
std::vector<std::vector<FReadPatch>> PatchRuns()
{
    std::vector<std::vector<FReadPatch>> Runs;
    for (const FChainEntry& Entry : ReadDeviceChain())
    {
        DWORD Tag[4];
        // The comma expression copies the tag only once the entry is known to be a call. A patch
        // is then told by its tag's quadword count, which leaves out the tag itself, and by the
        // tag's fourth word; other calls in the chain are passed over.
        if (!Entry.bCall || (std::memcpy(Tag, Entry.At, 16), (Tag[0] & 0xFFFF) != VU1_PARTICLE_PATCH_QWORDS - 1) ||
            Tag[3] != 0x6CC18000u)
            continue;
        std::vector<FReadPatch>& Run = Runs.emplace_back();
        // Patches of a run lie one after another in memory. The limit of 16 stops the walk if no
        // closing tag turns up.
        for (const BYTE* Patch = Entry.At; Run.size() < 16; Patch += VU1_PARTICLE_PATCH_BYTES)
        {
            FReadPatch& P = Run.emplace_back();
            DWORD Word;
            std::memcpy(&Word, Patch, 4);
            // The shift binds tighter than the mask, so this takes bits 28 to 30 of the first
            // word, the id of a DMA tag.
            P.TagId = Word >> 28 & 7;
            std::memcpy(&P.Count, Patch + 16, 4);
            // Clamped so that a bad count cannot send the reads beyond 64 vertices.
            for (INT v = 0; v < std::clamp(P.Count, 0, 64); v++)
            {
                // Vertices start after 32 bytes and take 48 each, so vertex 2 is at byte 128.
                // Within one, the position is at 0, S and T at 16 and 20, and the colours at 32.
                const BYTE* At = Patch + 32 + 48 * v;
                FReadVertex& R = P.V.emplace_back();
                FLOAT Position[3];
                std::memcpy(Position, At, 12);
                R.P = FVector(Position[0], Position[1], Position[2]);
                std::memcpy(&R.S, At + 16, 4);
                std::memcpy(&R.T, At + 20, 4);
                std::memcpy(R.C, At + 32, 16);
            }
            if (P.TagId == VU1_PARTICLE_TAG_RET)
                break;
        }
    }
    return Runs;
}

// The largest distance of a quad's corners from L along each axis.
FVector Extents(const FReadVertex* Quad, const FVector& L)
{
    // Zero along an axis means that all four corners share L's coordinate there: a flat quad has
    // one such axis, a collapsed one has three. Which corner lies where isn't told by this.
    FVector E(0, 0, 0);
    for (INT v = 0; v < 4; v++)
        for (INT a = 0; a < 3; a++)
            E[a] = std::max(E[a], fabsf(Quad[v].P[a] - L[a]));
    return E;
}

void ExpectExtents(const FVector& Got, const FVector& Want, const std::string& What)
{
    for (INT a = 0; a < 3; a++)
        EXPECT_NEAR(Got[a], Want[a], 1e-3f) << What << " axis " << a;
}

// Records what the emitter asks of the render interface, with the vision
// bypass flag as each call finds it.
class FSpriteRecorder : public FRecordingRenderInterface
{
public:
    void EnableLighting(INT UseDynamic, INT UseStatic, INT Modulate2X, FBaseTexture* Lightmap, INT LightingOnly,
                        FSphere LitSphere) override
    {
        // Written ahead of the base class's own record, so each EnableLighting in Calls is
        // preceded by the flag's value at that moment.
        Record("bypass %d", (INT)bPassThrough);
        FRecordingRenderInterface::EnableLighting(UseDynamic, UseStatic, Modulate2X, Lightmap, LightingOnly,
                                                  LitSphere);
    }
};

class SpriteEmitterTest : public FDeviceFrameTest
{
protected:
    AEmitter* Owner = nullptr;
    USpriteEmitter* E = nullptr;
    UTexture* Texture = nullptr;
    std::vector<UObject*> Made;

    void SetUp() override
    {
        FDeviceFrameTest::SetUp();
        F.Controller->FieldOfView = 90.0f;
        F.Controller->RenderMode = 5;
        F.Viewport->SizeX = F.Viewport->SizeY = 256;
        RI->Lock(F.Viewport);
        RI->SetViewport(0, 0, 256, 256);
        HideParticles = 0;
        // Starts an empty frame. Tests that draw several cases repeat this before each one, so
        // that PatchRuns finds the runs of that case alone.
        CurrentDeferredRenderer().InitializeFrame();
        Owner = New<AEmitter>();
        Owner->Initialize();
        Made.push_back(Owner->ParticleMaterial);
        Texture = NewTexture();
        E = New<USpriteEmitter>();
        E->Texture = Texture;
        E->bZTest = 1;
    }
    void TearDown() override
    {
        // Global and device state that tests change is put back here, so that it doesn't carry
        // over into the next test.
        gGlowReflectOnlyMode = 0;
        RI->HotAir.NumControls = 0;
        for (auto It = Made.rbegin(); It != Made.rend(); ++It)
            delete *It;
        RemoveAllTextureCache();
        FDeviceFrameTest::TearDown();
    }
    template <class T>
    T* New()
    {
        T* Object = ConstructObject<T>(T::StaticClass(), (UObject*)UObject::GetTransientPackage());
        Made.push_back(Object);
        return Object;
    }
    UTexture* NewTexture()
    {
        UTexture* T = New<UTexture>();
        T->Format = TEXF_RGBA8;
        T->Init(8, 8);
        return T;
    }
    // Count live particles, 30 units apart along Y from L, of size 10 and
    // one colour, in a pool of Count x Spacing slots (the others dead).
    void Live(INT Count, FVector L = FVector(0, 0, 0), INT Spacing = 1)
    {
        // Initialize sizes the pool and must come first, as the loop then overwrites its slots.
        // Live(10, L, 2) makes 20 slots with the even ones alive; dead slot 3 shares the place of
        // live slot 2.
        E->Initialize(Count * Spacing);
        E->Owner = Owner;
        for (INT i = 0; i < Count * Spacing; i++)
        {
            FParticle& P = E->Particles(i);
            P = FParticle{};
            // Equal old and new locations mean no motion, so facings that follow motion collapse
            // unless a test moves OldLocation.
            P.Location = P.OldLocation = L + FVector(0, 30.0f * (FLOAT)(i / Spacing), 0);
            P.Size = FVector(10, 10, 10);
            // Odd channel values show how halving rounds: 255 becomes 127, 7 becomes 3 and 201
            // becomes 100.
            P.Color = FColor(255, 128, 7, 201);
            P.MaxLifetime = 1.0f;
            // No cell of its own, so with a grid set the cell is picked by age.
            P.Subdivision = -1;
            P.Flags = i % Spacing ? 0u : (DWORD)PTF_Active;
        }
        // Includes the dead slots, while Draw is expected to return the live ones alone.
        E->ActiveParticles = Count * Spacing;
    }
    // The camera 200 units back along -X, looking along +X.
    INT Draw(INT Glow = 0, FRenderInterface* Through = nullptr)
    {
        FCameraSceneNode Node(F.Viewport, F.Controller, FVector(-200, 0, 0), FRotator(0, 0, 0), 90.0f);
        // Set on the real device even when a recorder takes the emitter's own calls.
        RI->SetTransform(TT_WorldToCamera, Node.WorldToCamera);
        return E->RenderParticles(nullptr, &Node, nullptr, Through ? Through : RI, Glow);
    }
    // The one quad drawn.
    std::vector<FReadVertex> Quad()
    {
        // Anything but one run of one patch with four vertices is a failure. Four blank vertices
        // are returned then, so callers can go on indexing without a check.
        const auto Runs = PatchRuns();
        if (Runs.size() != 1 || Runs[0].size() != 1 || Runs[0][0].V.size() != 4)
        {
            ADD_FAILURE() << "not one quad";
            return std::vector<FReadVertex>(4);
        }
        return Runs[0][0].V;
    }
};
} // namespace

TEST_F(SpriteEmitterTest, LiveParticlesFillRunsOfPatchesOfSixteenAndManyDrawInBatches)
{
    // Four vertices a particle and 16 particles a patch give at most 64 vertices; ten patches make
    // a run, so 160 particles fill one. With 161 a second run starts for a single quad, and 330 is
    // 160 + 160 + 10, whose last patch has 40 vertices.
    const struct
    {
        INT Live, Spacing;
        std::vector<std::vector<INT>> Runs; // vertex counts of each run's patches
    } Cases[] = {
        {1, 1, {{4}}},
        {16, 1, {{64}}},
        {17, 1, {{64, 4}}},
        {10, 2, {{40}}}, // dead slots between them take no room
        {160, 1, {std::vector<INT>(10, 64)}},
        {161, 1, {std::vector<INT>(10, 64), {4}}},
        {330, 1, {std::vector<INT>(10, 64), std::vector<INT>(10, 64), {40}}},
    };
    FSpriteErrors Errors;
    FOutputDeviceError* const Kept = GError;
    // GError is swapped for the whole loop, so any error raised while patches are reserved or
    // filled fails the test at the end.
    GError = &Errors;
    for (const auto& C : Cases)
    {
        CurrentDeferredRenderer().InitializeFrame();
        Live(C.Live, FVector(0, 0, 0), C.Spacing);
        EXPECT_EQ(Draw(), C.Live) << C.Live;
        // RenderData is set only for the length of a draw and must be null again afterwards.
        EXPECT_EQ(E->RenderData, nullptr);
        const auto Runs = PatchRuns();
        ASSERT_EQ(Runs.size(), C.Runs.size()) << C.Live;
        // Runs on across patches and runs. Particles are 30 apart and a corner is at most 10 off
        // its centre, so a tolerance of 12 is enough to tell each from its neighbours.
        INT Particle = 0;
        for (size_t r = 0; r < Runs.size(); r++)
        {
            ASSERT_EQ(Runs[r].size(), C.Runs[r].size()) << C.Live << " run " << r;
            for (size_t p = 0; p < Runs[r].size(); p++)
            {
                const FReadPatch& Patch = Runs[r][p];
                EXPECT_EQ(Patch.Count, C.Runs[r][p]) << C.Live << " run " << r << " patch " << p;
                // The last patch of a run has DMA tag id 6, ret, which goes back to the caller;
                // the ones before it have 1, cnt, which carries on with what follows in memory.
                EXPECT_EQ(Patch.TagId, p + 1 == Runs[r].size() ? 6u : 1u) << C.Live << " run " << r << " patch " << p;
                // Every live particle once, in slot order.
                for (size_t v = 0; v < Patch.V.size(); v += 4, Particle++)
                    EXPECT_NEAR(Patch.V[v].P.Y, 30.0f * (FLOAT)Particle, 12.0f) << C.Live << " particle " << Particle;
            }
        }
        EXPECT_EQ(Particle, C.Live);
    }
    GError = Kept;
    EXPECT_TRUE(Errors.Messages.empty()) << Errors.Messages.front();
}

TEST_F(SpriteEmitterTest, ACameraFacingQuadIsASquareWithItsCellCornersAndHalvedColour)
{
    Live(1, FVector(50, 20, -10));
    // Y differs from X to show that a camera-facing quad takes its half-size from X alone: 10 both
    // across and up, never 40.
    E->Particles(0).Size = FVector(10, 40, 0);
    ASSERT_EQ(Draw(), 1);
    const std::vector<FReadVertex> V = Quad();
    // Square, half-width 10, across the line of sight.
    ExpectExtents(Extents(V.data(), FVector(50, 20, -10)), FVector(0, 10, 10), "camera facing");
    // Opposite corners add up to twice the centre, so 2 x 20 along Y here and 2 x -10 along Z
    // below.
    EXPECT_NEAR(V[0].P.Y + V[3].P.Y, 40.0f, 1e-4f) << "k and k+3 opposite";
    EXPECT_NEAR(V[1].P.Z + V[2].P.Z, -20.0f, 1e-4f) << "k+1 and k+2 opposite";
    // Corners go bottom left, bottom right, top left, top right in texture terms, with T growing
    // downwards. Vertices 0 and 3 are thus one diagonal, and the two triangles share the edge from
    // 1 to 2.
    const FLOAT ST[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (INT v = 0; v < 4; v++)
    {
        EXPECT_EQ(V[v].S, ST[v][0]) << v;
        EXPECT_EQ(V[v].T, ST[v][1]) << v;
        const INT Halved[4] = {127, 64, 3, 100};
        for (INT c = 0; c < 4; c++)
            EXPECT_EQ(V[v].C[c], Halved[c]) << v << " " << c;
    }
}

TEST_F(SpriteEmitterTest, FacingsSpanTheirQuadsOrCollapseThem)
{
    // Size X, 10, is the half-width along the quad's right axis and size Y, 40, the half-height
    // along its up axis. Motion along Z therefore gives 40 on Z when up follows it, and 10 when
    // right does.
    const struct
    {
        BYTE Facing;
        FVector Normal, Motion;
        FVector Extents; // half-size along X, Y, Z; zero: collapsed
    } Cases[] = {
        {SF_FixedNormal, FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0)}, // no normal
        {SF_FixedNormal, FVector(0, 0, 5), FVector(0, 0, 0), FVector(10, 40, 0)}, // in the floor's plane
        {SF_UpAlongMotion, FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0)}, // has not moved
        {SF_UpAlongMotion, FVector(0, 0, 0), FVector(0, 0, 3), FVector(0, 10, 40)},
        {SF_RightAlongMotion, FVector(0, 0, 0), FVector(0, 0, 3), FVector(0, 40, 10)},
        {SF_NormalAlongMotion, FVector(0, 0, 0), FVector(6, 0, 0), FVector(0, 10, 40)},
        {SF_UpAlongMotionFixedNormal, FVector(1, 0, 0), FVector(0, 0, 2), FVector(0, 10, 40)},
        {SF_RightAlongMotionFixedNormal, FVector(1, 0, 0), FVector(0, 0, 2), FVector(0, 40, 10)},
        {9, FVector(0, 0, 1), FVector(0, 0, 2), FVector(0, 0, 0)}, // no such facing
    };
    for (const auto& C : Cases)
    {
        CurrentDeferredRenderer().InitializeFrame();
        E->Facing = C.Facing;
        // Has to be set before Live, which calls Initialize, where the unit normal is made.
        E->FacingNormal = C.Normal;
        Live(1);
        FParticle& P = E->Particles(0);
        P.Size = FVector(10, 40, 0);
        // Motion is the step from OldLocation to Location, so moving the old place back by it
        // gives the wanted direction.
        P.OldLocation = P.Location - C.Motion;
        // A collapsed quad is still written and counted; its corners just all fall on the
        // particle's location.
        ASSERT_EQ(Draw(), 1);
        const std::vector<FReadVertex> V = Quad();
        ExpectExtents(Extents(V.data(), P.Location), C.Extents, "facing " + std::to_string(C.Facing));
    }
    // The unit normal is made once, by Initialize; a tiny one is none.
    E->FacingNormal = FVector(3, 0, 4);
    // The length of (3, 0, 4) is 5, which gives 0.6 and 0.8.
    E->Initialize(1);
    EXPECT_NEAR(E->UnitFacingNormal.X, 0.6f, 1e-6f);
    EXPECT_NEAR(E->UnitFacingNormal.Z, 0.8f, 1e-6f);
    E->FacingNormal = FVector(1e-4f, 0, 0);
    E->Initialize(1);
    // Exactly zero, and not a small vector scaled up to unit length: the zero normal is what makes
    // a fixed-normal quad collapse.
    EXPECT_EQ(E->UnitFacingNormal.SizeSquared(), 0.0f);
}

TEST_F(SpriteEmitterTest, SpinTurnsTheQuadAboutTheLineOfSight)
{
    Live(1);
    E->bSpin = 1;
    FParticle& P = E->Particles(0);
    // An eighth of a turn makes the square a diamond, either way round.
    for (const FLOAT Rate : {0.0f, -100.0f})
    {
        CurrentDeferredRenderer().InitializeFrame();
        // A full turn is 65536 units, so 8192 is 45 degrees.
        P.StartSpin = FVector(8192, 0, 0);
        P.SpinRate = FVector(Rate, 0, 0);
        ASSERT_EQ(Draw(), 1);
        const std::vector<FReadVertex> V = Quad();
        // A square of half-width 10 turned by 45 degrees reaches 14.14 along Y and Z. The shape is
        // the same for a turn either way, so both rates share one expectation; X stays 0 as the
        // quad keeps facing the camera.
        ExpectExtents(Extents(V.data(), P.Location), FVector(0, 10 * std::sqrt(2.0f), 10 * std::sqrt(2.0f)),
                      "spun, rate " + std::to_string(Rate));
    }
}

TEST_F(SpriteEmitterTest, SubImagesPickTheirCellAndCrossFadeByAge)
{
    // Cells count down each column first. On the 4 x 2 grid an age of 0.6 gives 0.6 x 8 = 4.8, so
    // cell 4, which is column 2 and row 0: S 0.5 to 0.75, T 0 to 0.5. The remaining 0.8 becomes
    // the alpha when blending, 0.8 x 255 = 204, halved to 102. Without the fade the particle's own
    // 201 is halved to 100.
    const struct
    {
        const char* What;
        INT U, V, Subdivision, Start, End;
        FLOAT Time, MaxLifetime;
        UBOOL bBlend;
        // Age bounds of the steps, used in place of even ones. At 0.4 between 0.2 and 0.6 the cell
        // is 1 and the fade is half way: 127 of 255, written as 63.
        std::vector<FLOAT> Scale;
        FLOAT S0, S1, T0, T1;
        INT Alpha; // as written, halved
    } Cases[] = {
        {"by age", 4, 2, -1, 0, 0, 0.6f, 1.0f, 1, {}, 0.5f, 0.75f, 0.0f, 0.5f, 102},
        {"by age, no fade", 4, 2, -1, 0, 0, 0.6f, 1.0f, 0, {}, 0.5f, 0.75f, 0.0f, 0.5f, 100},
        {"no lifetime", 4, 2, -1, 0, 0, 0.6f, 0.0f, 1, {}, 0.0f, 1.0f, 0.0f, 1.0f, 100},
        {"its own cell", 4, 2, 5, 0, 0, 0.6f, 1.0f, 1, {}, 0.5f, 0.75f, 0.5f, 1.0f, 100},
        {"no grid", 0, 2, 5, 0, 0, 0.6f, 1.0f, 1, {}, 0.0f, 1.0f, 0.0f, 1.0f, 100},
        {"a span of cells", 4, 2, -1, 2, 6, 0.5f, 1.0f, 0, {}, 0.5f, 0.75f, 0.0f, 0.5f, 100},
        {"past the last", 4, 2, -1, 0, 0, 1.5f, 1.0f, 0, {}, 0.75f, 1.0f, 0.5f, 1.0f, 100},
        {"scaled", 2, 1, -1, 0, 0, 0.4f, 1.0f, 1, {0.2f, 0.6f, 1.0f}, 0.5f, 1.0f, 0.0f, 1.0f, 63},
        // Two equal bounds: nothing to fade through, the cell shows fully.
        {"scaled, empty step", 2, 1, -1, 0, 0, 0.0f, 1.0f, 1, {0.0f, 0.5f, 1.0f}, 0.0f, 0.5f, 0.0f, 1.0f, 127},
    };
    for (const auto& C : Cases)
    {
        CurrentDeferredRenderer().InitializeFrame();
        E->USubdivisions = C.U;
        E->VSubdivisions = C.V;
        E->SubdivisionStart = C.Start;
        E->SubdivisionEnd = C.End;
        E->bBlendSubdivisions = C.bBlend;
        E->bSubdivisionScale = !C.Scale.empty();
        // Cleared for every case, or the bounds of the one before would stay in front of the new
        // ones.
        E->SubdivisionScale.Empty();
        for (const FLOAT S : C.Scale)
            E->SubdivisionScale.AddItem(S);
        Live(1);
        // Set after Live, which resets the whole particle.
        E->Particles(0).Subdivision = C.Subdivision;
        E->Particles(0).Time = C.Time;
        E->Particles(0).MaxLifetime = C.MaxLifetime;
        ASSERT_EQ(Draw(), 1) << C.What;
        const std::vector<FReadVertex> V = Quad();
        // Vertex 0 has the low S and high T of the cell and vertex 3 the opposite pair, so two
        // corners are enough to check all four edges.
        EXPECT_FLOAT_EQ(V[0].S, C.S0) << C.What;
        EXPECT_FLOAT_EQ(V[3].S, C.S1) << C.What;
        EXPECT_FLOAT_EQ(V[3].T, C.T0) << C.What;
        EXPECT_FLOAT_EQ(V[0].T, C.T1) << C.What;
        EXPECT_EQ(V[0].C[3], C.Alpha) << C.What;
    }
    E->SubdivisionScale.Empty();
}

TEST_F(SpriteEmitterTest, NothingIsReservedOrDrawnWhenThereIsNothingToDraw)
{
    // The thermal flag sits on the texture inside a modifier, so the emitter has to look through
    // the wrapper to find it.
    UModifier* Wrapper = New<UFinalBlend>();
    UTexture* Hidden = NewTexture();
    Hidden->bHiddenInThermal = 1;
    Wrapper->Material = Hidden;
    // Heat haze stays on for all the cases, so a refused draw is also shown to leave no heat
    // points.
    Owner->bHeatHaze = 1;
    const struct
    {
        const char* What;
        INT Glow;
        UMaterial* GlowMaterial;
        UMaterial* Texture;
        bool bThermal, bReflectOnly;
        INT Live;
        INT Drawn;
    } Cases[] = {
        {"glow pass without a glow material", 1, nullptr, Texture, false, false, 2, 0},
        {"glow pass", 1, Texture, Texture, false, false, 2, 2},
        {"glow reflections only", 0, nullptr, Texture, false, true, 2, 0},
        {"hidden in the thermal view", 0, nullptr, Wrapper, true, false, 2, 0},
        {"shown in the thermal view", 0, nullptr, Texture, true, false, 2, 2},
        {"no texture", 0, nullptr, nullptr, false, false, 2, 0},
        {"no live particle", 0, nullptr, Texture, false, false, 0, 0},
    };
    for (const auto& C : Cases)
    {
        CurrentDeferredRenderer().InitializeFrame();
        RI->HotAir.NumControls = 0;
        E->GlowMaterial = C.GlowMaterial;
        E->Texture = C.Texture;
        RI->bHeatVision = C.bThermal;
        gGlowReflectOnlyMode = C.bReflectOnly;
        // Even the case without live particles gets a pool of one slot, which is then killed, so
        // it tests the flag and not an empty pool.
        Live(std::max(C.Live, 1), FVector(200, -100, 0));
        if (!C.Live)
            E->Particles(0).Flags = 0;
        EXPECT_EQ(Draw(C.Glow), C.Drawn) << C.What;
        // A refused draw must not leave an empty run in the chain, so patches may be reserved only
        // after it is known that something will be drawn.
        EXPECT_EQ(PatchRuns().size(), C.Drawn ? 1u : 0u) << C.What;
        EXPECT_EQ(RI->HotAir.NumControls > 0, C.Drawn > 0) << C.What;
        EXPECT_EQ(E->RenderData, nullptr) << C.What;
        if (C.Drawn)
        {
            EXPECT_EQ(Owner->ParticleMaterial->RenderMaterial, C.Glow ? C.GlowMaterial : C.Texture) << C.What;
        }
    }
    RI->bHeatVision = 0;
}

TEST_F(SpriteEmitterTest, TheDrawSetsItsTransformMaterialAndLightingAndLeavesTheBypassClear)
{
    FSpriteRecorder Recorder;
    Live(1);
    E->DrawStyle = DS_Translucent;
    E->bBlendSubdivisions = 1;
    E->bAlphaTest = 1;
    E->AlphaRef = 77;
    E->bAcceptsProjectors = 1;
    E->bZWrite = 1;
    // Set beforehand as a draw of mesh particles would leave it; the sprite draw has to clear it
    // on the shared material.
    Owner->ParticleMaterial->bMeshParticles = 1;
    ASSERT_EQ(Draw(0, &Recorder), 1);
    // The bypass is already on at the first EnableLighting and still on at the second, which turns
    // static lighting off again. It is cleared only after that, as the check below the list shows.
    const std::vector<std::string> Want = {
        "SetTransform(0, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)",
        "bypass 1",
        "EnableLighting(0, 1, 0, none, 0, 0 0 0 0)",
        "SetMaterial(" + FRecordingRenderInterface::MaterialText(Owner->ParticleMaterial) + ")",
        "bypass 1",
        "EnableLighting(0, 0, 0, none, 0, 0 0 0 0)",
    };
    EXPECT_EQ(Recorder.Calls, Want);
    EXPECT_FALSE(Recorder.bPassThrough);
    // A reference to the owner's one material, so the checks further down read what the later
    // draws wrote into it.
    const UParticleMaterial& M = *Owner->ParticleMaterial;
    EXPECT_EQ(M.DrawStyle, DS_Translucent);
    EXPECT_EQ(M.RenderMaterial, Texture);
    EXPECT_EQ(M.bBlendBetweenSubdivisions, 1);
    EXPECT_EQ(M.bParticleSwitch, 1);
    EXPECT_EQ(M.bMeshParticles, 0);
    EXPECT_EQ(M.bAlphaTest, 1);
    EXPECT_EQ(M.AlphaRef, 77);
    EXPECT_EQ(M.bAcceptsProjectors, 1);
    EXPECT_EQ(M.bZTest, 1);
    EXPECT_EQ(M.bZWrite, 1);
    EXPECT_EQ(M.bWireframe, 0);

    // Random cells never blend; the wireframe and no-material modes.
    E->bRandomSubdivision = 1;
    F.Controller->RenderMode = 1;
    ASSERT_EQ(Draw(0, &Recorder), 1);
    // bBlendSubdivisions is still 1 from above; the random choice of cells overrides it.
    EXPECT_EQ(M.bBlendBetweenSubdivisions, 0);
    EXPECT_EQ(M.bWireframe, 1);
    F.Controller->RenderMode = 7;
    ASSERT_EQ(Draw(0, &Recorder), 1);
    // The draw goes ahead and counts its particle although the material has nothing to render
    // with.
    EXPECT_EQ(M.RenderMaterial, nullptr);
}

TEST_F(SpriteEmitterTest, RelativeSpritesTurnWithTheirOwnerAndStillFaceTheCamera)
{
    Owner->Location = FVector(100, 0, 0);
    // A yaw of 45 degrees, which would show in the corners if the quad were built facing the
    // camera in local space without undoing the owner's turn.
    Owner->Rotation = FRotator(0, 8192, 0);
    E->CoordinateSystem = PCS_Relative;
    FSpriteRecorder Recorder;
    Live(1);
    ASSERT_EQ(Draw(0, &Recorder), 1);
    ASSERT_FALSE(Recorder.Calls.empty());
    // Rotation first, then translation. The other order would turn the owner's location about the
    // world origin too.
    FMatrix LocalToWorld = FRotationMatrix(Owner->Rotation) * FTranslationMatrix(Owner->Location);
    EXPECT_EQ(Recorder.Calls[0].rfind("SetTransform(0,", 0), 0u);
    // Only the translation row is compared as text; the rotation is tested through the corners
    // below.
    EXPECT_NE(Recorder.Calls[0].find(" 100 0 0 1)"), std::string::npos) << Recorder.Calls[0];
    // The corners, placed in the world, span the plane across the view.
    const std::vector<FReadVertex> V = Quad();
    FReadVertex World[4];
    for (INT v = 0; v < 4; v++)
        World[v].P = LocalToWorld.TransformFVector(V[v].P);
    // No extent along X, the view direction, even though the local corners are turned. The
    // particle is at the local origin, so its world centre is the owner's location.
    ExpectExtents(Extents(World, FVector(100, 0, 0)), FVector(0, 10, 10), "relative");
}

TEST_F(SpriteEmitterTest, HeatHazeTakesEveryDrawnParticleAtItsSize)
{
    Owner->bHeatHaze = 1;
    Live(3, FVector(200, -100, 0));
    for (INT i = 0; i < 3; i++)
        E->Particles(i).Location.Y = -100.0f + 100.0f * (FLOAT)i;
    // Its radius becomes 15, the larger of the sizes, while the others keep 10.
    E->Particles(1).Size = FVector(6, 15, 0);
    ASSERT_EQ(Draw(), 3);
    ASSERT_EQ(RI->HotAir.NumControls, 3);
    EXPECT_EQ(RI->HotAir.Controls[0].Radius, 10.0f);
    EXPECT_EQ(RI->HotAir.Controls[1].Radius, 15.0f);
    Owner->bHeatHaze = 0;
    // Emptied by hand, so that a count of 0 after the next draw shows that it added nothing.
    RI->HotAir.NumControls = 0;
    ASSERT_EQ(Draw(), 3);
    EXPECT_EQ(RI->HotAir.NumControls, 0);
}

TEST_F(SpriteEmitterTest, TheBoxGrowsByTheLargestStartSize)
{
    // The larger bound of each axis counts, in whatever order: 3 for X and 5 for Y. The 40 along Z
    // must have no effect, and with uniform size X alone decides, giving 3.
    E->StartSizeRange = {{2, 3}, {5, 1}, {40, 40}};
    for (const UBOOL bUniform : {0, 1})
    {
        E->bUniformSize = bUniform;
        // No particles, so the box is a single point grown by the margin on both sides.
        Live(0);
        E->UpdateParticles(0.0f);
        const FLOAT Margin = E->MaxSizeScale * (bUniform ? 3.0f : 5.0f);
        EXPECT_TRUE(E->BoundingBox.IsValid);
        EXPECT_FLOAT_EQ(E->BoundingBox.Max.X - E->BoundingBox.Min.X, 2.0f * Margin) << bUniform;
    }
}

TEST_F(SpriteEmitterTest, StreamsAndIndexBuffersDeclareTheirLayoutsAndTakeFreshIds)
{
    // Two new cache ids a draw, the stream's first.
    Live(2);
    const DWORD Before = GCacheIndex;
    ASSERT_EQ(Draw(), 2);
    // Two ids for the whole draw, however many particles it has.
    EXPECT_EQ(GCacheIndex, Before + 2);

    FSpriteParticleVertexStream Sprites(E, 3, nullptr);
    // The low byte differs from the index buffer's 0xE2 below, so a stream and an index buffer
    // can't have the same id.
    EXPECT_EQ(Sprites.GetCacheId() & 0xFF, 0xE1u);
    EXPECT_EQ(Sprites.GetRevision(), 1);
    EXPECT_EQ(Sprites.GetStride(), 48);
    // Four vertices of 48 bytes make 192 for each sprite.
    EXPECT_EQ(Sprites.GetSize(), 3 * 192);
    FVertexComponent Components[8];
    ASSERT_EQ(Sprites.GetComponents(Components), 4);
    // Each row is a component's type and function, in the order of the vertex layout.
    const INT SpriteLayout[4][2] = {{1, 0}, {4, 2}, {2, 4}, {2, 5}};
    for (INT i = 0; i < 4; i++)
        EXPECT_TRUE(Components[i].Type == SpriteLayout[i][0] && Components[i].Function == SpriteLayout[i][1]) << i;
    // Starts as a pointer that isn't null, so finding null afterwards proves that the call wrote
    // it.
    void* Raw = &Raw;
    Sprites.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, nullptr) << "the device asks for the data instead";
    // Outside a draw there are no patches: nothing is written.
    std::vector<BYTE> Dest(3 * 192, 0xAB);
    // RenderData is null here, so the bytes must keep the 0xAB they were filled with.
    Sprites.GetStreamData(Dest.data());
    EXPECT_TRUE(std::all_of(Dest.begin(), Dest.end(), [](BYTE B) { return B == 0xAB; }));

    FSpriteParticleIndexBuffer Indices(2);
    EXPECT_EQ(Indices.GetCacheId() & 0xFF, 0xE2u);
    // Two quads of six indices, at two bytes each.
    EXPECT_EQ(Indices.GetSize(), 24);
    EXPECT_EQ(Indices.GetIndexSize(), 2);
    _WORD Got[12];
    Indices.GetContents(Got);
    // Each quad is two triangles over the shared edge from 1 to 2, and the second quad repeats the
    // pattern with 4 added.
    const _WORD Want[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_TRUE(std::equal(Got, Got + 12, Want));

    // A stream over its own vertices hands them out.
    FParticleVertexStream<FBeamVertex> Beams;
    ASSERT_EQ(Beams.GetComponents(Components), 3);
    EXPECT_EQ(Beams.GetStride(), 32);
    // With no vertices there is no data to point to, so Raw is set to null.
    Beams.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, nullptr);
    Beams.Vertices.AddZeroed(2);
    Beams.Vertices(1).U = 0.25f;
    EXPECT_EQ(Beams.GetSize(), 64);
    // The second argument is the first vertex wanted. The pointer leads into the stream's own
    // array, so it is good only while Vertices isn't resized.
    Beams.GetRawStreamData(&Raw, 1);
    EXPECT_EQ(Raw, &Beams.Vertices(1));
    FBeamVertex Copy[2];
    // This way the vertices are copied into the caller's buffer, which must have room for GetSize
    // bytes.
    Beams.GetStreamData(Copy);
    EXPECT_EQ(Copy[1].U, 0.25f);
}
