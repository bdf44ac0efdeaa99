// The heat-vision and night-vision proxies over a recording interface: what
// each forwards, changes or drops, the night colours, the heat frame set-up
// and the heat material choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "core/FMalloc.h"
#include "core/XnCoords.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnVisionProxies.h"
#include "materials/XnMaterial.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/PSX2RenderHeat.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"
#include "tests/fixtures/RecordingRenderInterface.h"

// A material that can be constructed (the base class cannot).
class UTestHeatMaterial : public UMaterial
{
    // Supplies the StaticClass that the Make helper of the fixture below hands to ConstructObject.
    DECLARE_CLASS(UTestHeatMaterial, UMaterial, 0, Engine)
public:
    UTestHeatMaterial() {}
};
IMPLEMENT_CLASS(UTestHeatMaterial)

// A modifier two classes below UModifier.
class UTestDeepModifier : public UFinalBlend
{
    // Deriving from UFinalBlend puts a class between this one and UModifier, so a check that
    // compares only the exact class or its direct parent would miss it.
    DECLARE_CLASS(UTestDeepModifier, UFinalBlend, 0, Engine)
public:
    UTestDeepModifier() {}
};
IMPLEMENT_CLASS(UTestDeepModifier)

namespace
{
using FCalls = std::vector<std::string>;

// Calls each operation of the interface once with fixed arguments.
struct FOperation
{
    // Also the key that ExpectOperations looks up among the dropped and changed operations, so it
    // must be spelled as it is there; a name found in neither is expected to be forwarded
    // unchanged.
    const char* Name;
    // Returns what the operation answers. The entries for void operations use a comma expression
    // to return 0, so one signature serves both kinds.
    std::function<INT(FRenderInterface&)> Call;
};

// SetTransform takes its matrix by non-const reference, so the table needs a named object to pass.
FMatrix GMatrix;

// The arguments are mostly distinct where their order matters, as in DrawPrimitive with 1, 2, 3,
// 4, so swapped ones show up in the recorded text. The expected texts for changed operations are
// worked out from these values, so changing an argument here means changing those too.
const FOperation Operations[] = {
    {"PushState", [](FRenderInterface& R) { return (R.PushState(), 0); }},
    {"PopState", [](FRenderInterface& R) { return (R.PopState(), 0); }},
    {"SetRenderTarget", [](FRenderInterface& R) { return R.SetRenderTarget(nullptr); }},
    {"SetViewport", [](FRenderInterface& R) { return (R.SetViewport(1, 2, 3, 4), 0); }},
    {"Clear", [](FRenderInterface& R) { return (R.Clear(1, FColor(0, 0, 0, 0), 0, 0.0f, 0, 0), 0); }},
    {"PushHit", [](FRenderInterface& R) { return (R.PushHit(nullptr, 0), 0); }},
    {"PopHit", [](FRenderInterface& R) { return (R.PopHit(0, 0), 0); }},
    {"SetCullMode", [](FRenderInterface& R) { return (R.SetCullMode(CM_Mirrored), 0); }},
    {"SetAmbientLight", [](FRenderInterface& R) { return (R.SetAmbientLight(FColor(1, 2, 3, 4)), 0); }},
    {"EnableLighting",
     [](FRenderInterface& R) { return (R.EnableLighting(0, 1, 1, nullptr, 1, FSphere(FVector(1, 2, 3), 4)), 0); }},
    {"SetLight", [](FRenderInterface& R) { return (R.SetLight(3, nullptr), 0); }},
    {"SetDistanceFog", [](FRenderInterface& R) { return (R.SetDistanceFog(1, 1.0f, 2.0f, FColor(1, 2, 3, 4)), 0); }},
    {"SetGlobalColor", [](FRenderInterface& R) { return (R.SetGlobalColor(FColor(1, 2, 3, 4)), 0); }},
    {"SetTransform", [](FRenderInterface& R) { return (R.SetTransform(TT_WorldToCamera, GMatrix), 0); }},
    {"SetMaterial", [](FRenderInterface& R) { return R.SetMaterial(nullptr, nullptr, nullptr); }},
    {"SetConstantColorMaterial",
     [](FRenderInterface& R) { return R.SetConstantColorMaterial(nullptr, FColor(0, 0, 0, 0), nullptr, nullptr); }},
    {"SetStencilOp", [](FRenderInterface& R)
     { return (R.SetStencilOp(ECompareFunction(0), 0, 0, EStencilOp(0), EStencilOp(0), EStencilOp(0), 0), 0); }},
    {"SetPrecacheMode", [](FRenderInterface& R) { return (R.SetPrecacheMode(EPrecacheMode(1)), 0); }},
    {"SetZBias", [](FRenderInterface& R) { return (R.SetZBias(15), 0); }},
    {"IncrementZBias", [](FRenderInterface& R) { return (R.IncrementZBias(), 0); }},
    {"SetVertexStreams", [](FRenderInterface& R) { return R.SetVertexStreams(EVertexShader(0), nullptr, 2); }},
    {"SetDynamicStream", [](FRenderInterface& R) { return R.SetDynamicStream(EVertexShader(0), nullptr); }},
    {"SetIndexBuffer", [](FRenderInterface& R) { return R.SetIndexBuffer(nullptr, 7); }},
    {"SetDynamicIndexBuffer", [](FRenderInterface& R) { return R.SetDynamicIndexBuffer(nullptr, 7); }},
    {"DrawPrimitive", [](FRenderInterface& R) { return (R.DrawPrimitive(PT_TriangleFan, 1, 2, 3, 4), 0); }},
    {"DrawPrimitiveOrtho",
     [](FRenderInterface& R) { return (R.DrawPrimitiveOrtho(PT_SpriteList, 0, 1, 0, 0, 8, 8), 0); }},
    {"SetLightBeamActor", [](FRenderInterface& R) { return (R.SetLightBeamActor(nullptr), 0); }},
    {"SetSkinningInfo", [](FRenderInterface& R) { return (R.SetSkinningInfo(nullptr, nullptr), 0); }},
    {"SetPolygonOffset", [](FRenderInterface& R) { return (R.SetPolygonOffset(1.0f, 2.0f), 0); }},
    {"SetOutputMask", [](FRenderInterface& R) { return (R.SetOutputMask(1, 1, 1, 0), 0); }},
    {"SetAlphaModulateMode", [](FRenderInterface& R) { return (R.SetAlphaModulateMode(1, 128), 0); }},
    {"SetDetailTexture", [](FRenderInterface& R) { return (R.SetDetailTexture(nullptr), 0); }},
    {"SetCurrentMeshModifier", [](FRenderInterface& R) { return (R.SetCurrentMeshModifier(nullptr), 0); }},
    {"SetRenderTargetGlowTexture", [](FRenderInterface& R) { return (R.SetRenderTargetGlowTexture(64, 64), 0); }},
    {"GlowPostProcessing", [](FRenderInterface& R) { return (R.GlowPostProcessing(64, 64), 0); }},
    {"StartBumpProcessing", [](FRenderInterface& R) { return R.StartBumpProcessing(1.0f); }},
    {"SetBumpProcessingPass", [](FRenderInterface& R) { return (R.SetBumpProcessingPass(1), 0); }},
    {"EndBumpProcessing", [](FRenderInterface& R) { return (R.EndBumpProcessing(), 0); }},
    {"StartFurProcessing", [](FRenderInterface& R) { return R.StartFurProcessing(nullptr); }},
    {"SetFurPass", [](FRenderInterface& R) { return (R.SetFurPass(1), 0); }},
    {"EndFurProcessing", [](FRenderInterface& R) { return (R.EndFurProcessing(), 0); }},
    {"SetRenderTargetShadowTexture", [](FRenderInterface& R) { return (R.SetRenderTargetShadowTexture(nullptr), 0); }},
    {"ShadowPostProcessing", [](FRenderInterface& R) { return (R.ShadowPostProcessing(), 0); }},
    {"PushFullScreenDrawMode", [](FRenderInterface& R) { return (R.PushFullScreenDrawMode(), 0); }},
    {"PopFullScreenDrawMode", [](FRenderInterface& R) { return (R.PopFullScreenDrawMode(), 0); }},
    {"UpdateOceanTexture", [](FRenderInterface& R) { return (R.UpdateOceanTexture(nullptr), 0); }},
    {"SetOceanMaterial", [](FRenderInterface& R) { return (R.SetOceanMaterial(nullptr), 0); }},
    {"SetClipRect", [](FRenderInterface& R) { return (R.SetClipRect(-0.5f, -0.25f, 0.5f, 1.0f), 0); }},
};

// What reaches the wrapped interface from one call through a proxy.
FCalls Through(FRenderInterface& Proxy, FRecordingRenderInterface& Real, const FOperation& Op, INT* Result = nullptr)
{
    // Drops what earlier operations left, so the returned list holds only the calls this one
    // caused.
    Real.Calls.clear();
    const INT R = Op.Call(Proxy);
    if (Result)
        *Result = R;
    return Real.Calls;
}

// A forwarded call reaches the wrapped interface as made, and its answer
// comes back.
void ExpectForwarded(const FOperation& Op, const FCalls& Got, INT Result)
{
    // Makes the same call directly on a fresh recorder and takes its text and answer as the
    // expected ones, so forwarded operations need no expected line written out by hand.
    FRecordingRenderInterface Real;
    const INT Expected = Op.Call(Real);
    EXPECT_EQ(Got, Real.Calls);
    EXPECT_EQ(Result, Expected);
}

// Operations that neither proxy passes on.
const std::vector<std::string> DroppedByBoth = {"SetRenderTarget",       "DrawPrimitiveOrtho",
                                                "SetOutputMask",         "SetRenderTargetGlowTexture",
                                                "GlowPostProcessing",    "StartBumpProcessing",
                                                "SetBumpProcessingPass", "EndBumpProcessing",
                                                "StartFurProcessing",    "SetFurPass",
                                                "EndFurProcessing",      "SetRenderTargetShadowTexture",
                                                "ShadowPostProcessing",  "PushFullScreenDrawMode",
                                                "PopFullScreenDrawMode"};

// Runs every operation through the proxy: the dropped ones reach nothing and
// answer 0, the changed ones reach the wrapped interface as the calls given,
// and every other one is forwarded as made.
void ExpectOperations(FRenderInterface& Proxy, FRecordingRenderInterface& Real, std::vector<std::string> Dropped,
                      const std::map<std::string, FCalls>& Changed)
{
    for (const FOperation& Op : Operations)
    {
        // Names the operation in a failure message, since the same checks run for the whole table.
        SCOPED_TRACE(Op.Name);
        INT Result = -1;
        const FCalls Got = Through(Proxy, Real, Op, &Result);
        // For a changed operation only the recorded calls are compared; its answer is not checked.
        const auto Change = Changed.find(Op.Name);
        // This test comes first, so a name listed as both dropped and changed is treated as
        // dropped.
        if (std::find(Dropped.begin(), Dropped.end(), Op.Name) != Dropped.end())
        {
            EXPECT_TRUE(Got.empty());
            EXPECT_EQ(Result, 0);
        }
        else if (Change != Changed.end())
            EXPECT_EQ(Got, Change->second);
        else
            ExpectForwarded(Op, Got, Result);
    }
}

TEST(VisionProxies, StartWithTheWholeEffectStateClear)
{
    FNightVisionRIProxy Night;
    FHeatVisionRIProxy Heat;
    EXPECT_EQ(Night.GetEffectFlags(), 0);
    // The OR of two integers is 0 only when both are 0, so one check covers both levels.
    EXPECT_EQ(Night.HeatIntensity | Night.MotionBlurIntensity, 0);
    EXPECT_EQ(Night.RenderInterface, nullptr);
    EXPECT_EQ(Heat.GetEffectFlags(), 0);
    EXPECT_EQ(Heat.HeatIntensity | Heat.MotionBlurIntensity, 0);
    EXPECT_EQ(Heat.Light, nullptr);
}

TEST(VisionProxies, NightForwardsAllButItsChangesAndTheDroppedPasses)
{
    FRecordingRenderInterface Real;
    FNightVisionRIProxy Night;
    Night.RenderInterface = &Real;
    // Ambient light becomes twice each channel plus 64, so 1, 2, 3 turn into 66, 68, 70, with
    // alpha set to 255. EnableLighting keeps its arguments except LightingOnly, which goes from 1
    // to 0.
    ExpectOperations(Night, Real, DroppedByBoth,
                     {{"SetAmbientLight", {"SetAmbientLight(66, 68, 70, 255)"}},
                      {"EnableLighting", {"EnableLighting(0, 1, 1, none, 0, 1 2 3 4)"}}});
}

TEST(VisionProxies, HeatForwardsAllButItsChangesAndTheDroppedCalls)
{
    FRecordingRenderInterface Real;
    FHeatVisionRIProxy Heat;
    Heat.RenderInterface = &Real;
    // A copy, because the shared list is const and also serves the night test. SetMaterial is not
    // added to it: it sits among the changed operations with an empty call list, which demands
    // that nothing reaches the wrapped interface but leaves its answer open.
    std::vector<std::string> Dropped = DroppedByBoth;
    Dropped.insert(Dropped.end(),
                   {"SetAmbientLight", "SetLight", "SetDistanceFog", "SetGlobalColor", "SetLightBeamActor"});
    // A material goes to the heat table instead (below).
    ExpectOperations(Heat, Real, Dropped,
                     {{"EnableLighting", {"EnableLighting(1, 0, 0, none, 0, 0 0 0 0)"}}, {"SetMaterial", {}}});

    // Vertex shader 5 is drawn with 8; others pass.
    Real.Calls.clear();
    Heat.SetVertexStreams(EVertexShader(5), nullptr, 1);
    Heat.SetVertexStreams(EVertexShader(4), nullptr, 1);
    EXPECT_EQ(Real.Calls, (FCalls{"SetVertexStreams(8, 1)", "SetVertexStreams(4, 1)"}));
}

TEST(VisionProxies, NightBrightensAmbientChannelsClampedToAByte)
{
    // Each colour channel becomes 2 x value + 64, held at 255: 50 gives 164, 95 gives 254, 96
    // would give 256 and stops at 255. Alpha comes out as 255 whether the input has 10, 0 or 255.
    const struct
    {
        FColor In;
        const char* Out;
    } Cases[] = {
        {FColor(100, 50, 0, 10), "SetAmbientLight(255, 164, 64, 255)"},
        {FColor(0, 0, 0, 0), "SetAmbientLight(64, 64, 64, 255)"},
        {FColor(95, 96, 255, 255), "SetAmbientLight(254, 255, 255, 255)"},
    };
    FRecordingRenderInterface Real;
    FNightVisionRIProxy Night;
    Night.RenderInterface = &Real;
    for (const auto& C : Cases)
    {
        Real.Calls.clear();
        Night.SetAmbientLight(C.In);
        EXPECT_EQ(Real.Calls, FCalls{C.Out});
    }
}

TEST(VisionProxies, NightBrightensALightForTheCallOnly)
{
    FRecordingRenderInterface Real;
    FNightVisionRIProxy Night;
    Night.RenderInterface = &Real;
    FDynamicLight Light(nullptr);
    // Half intensity reaches the wrapped interface as 1.25, so light colours are not capped at 1
    // as the ambient bytes are capped at 255. W is 0.75 before and after.
    Light.Color = FPlane(0.5f, 0.5f, 0.5f, 0.75f);
    Night.SetLight(2, &Light);
    // A null light switches a slot off and has no colour to brighten, so it has to pass through
    // without being dereferenced.
    Night.SetLight(3, nullptr);
    Night.EnableLighting(1, 1, 1, nullptr, 1, FSphere(FVector(1, 2, 3), 4));
    EXPECT_EQ(Real.Calls, (FCalls{"SetLight(2, 1.25 1.25 1.25 0.75)", "SetLight(3, none)",
                                  "EnableLighting(1, 1, 1, none, 0, 1 2 3 4)"}));
    // The caller's light must hold its own colour again after the call; if the brightened value
    // stayed, handing over the same light again would brighten it a second time.
    EXPECT_EQ(Light.Color.X, 0.5f);
    EXPECT_EQ(Light.Color.Y, 0.5f);
    EXPECT_EQ(Light.Color.Z, 0.5f);
    EXPECT_EQ(Light.Color.W, 0.75f);
}

// The device the heat calls reach: it keeps the heat state and the
// materials bound through it.
class FHeatDevice : public FPSX2RenderInterface
{
public:
    // Keeps null entries as well, so a bind of no material can be told from no bind at all.
    std::vector<UMaterial*> Bound;
    INT SetMaterial(UMaterial* Material, FString*, UMaterial**) override
    {
        Bound.push_back(Material);
        return 1;
    }
};

// Separates the two places a heat call can end up: Real records what the proxy forwards, while
// Device, reached through the global PSX2RenderInterface, receives the heat table state and its
// material binds. A test can therefore tell which way a material went.
class HeatProxyTest : public ::testing::Test
{
protected:
    FRecordingRenderInterface Real;
    FHeatVisionRIProxy Heat;
    FHeatDevice Device;

    void SetUp() override
    {
        Heat.RenderInterface = &Real;
        PSX2RenderInterface = &Device;
        // Created only when absent and not taken down again, so the tests of this fixture share
        // one list.
        if (!GGlobalTempObjects)
            GGlobalTempObjects = Make<UGlobalTempObjects>();
    }
    // Device is a member and dies with the fixture, so the global pointer must not outlast it.
    void TearDown() override { PSX2RenderInterface = nullptr; }
    // Constructs the object without rooting it, so a garbage collection may destroy it unless
    // something else keeps it.
    template <class T> T* Make() { return ConstructObject<T>(T::StaticClass()); }
    std::string MaterialCall(UMaterial* M) { return "SetMaterial(" + FRecordingRenderInterface::MaterialText(M) + ")"; }
};

TEST_F(HeatProxyTest, OpenSetsTheHeatSceneAndCloseRestoresIt)
{
    // With each bit set, any flag that Open clears becomes visible.
    DWORD ShowFlags = 0xFFFFFFFF;
    // Carries a pointer to ShowFlags, so Open changes the local variable itself; Close later gets
    // the same variable to put it back.
    const FHeatVisionView View{&Real, &ShowFlags, 45.0f};
    ALevelInfo* Info = Make<ALevelInfo>();
    ULevel* Level = Make<ULevel>();
    // The level info goes in as the level's first actor; the light actor's Level is checked
    // against it below.
    Level->Actors.AddItem(Info);
    // A full turn is 65536 rotation units, so a yaw of 16384 is 90 degrees.
    Heat.Open(nullptr, View, Level, FRotator(0, 16384, 0));

    // The whole sequence is compared, order included. PushState has to come first so that the
    // single PopState in Close undoes the fog, lighting and light changes after it. The fog, light
    // and ambient lines also show that Open's own set-up reaches the wrapped interface, although
    // the proxy drops such calls from the scene.
    FCalls Expected = {"PushState", "SetDistanceFog(1, 350, 7000, (0, 0, 255, 0))",
                       "EnableLighting(1, 0, 0, none, 0, 0 0 0 0)", "SetLight(0, 1 1 1 1)"};
    // Slots 1 to 7 are emptied, which leaves the light in slot 0 as the only one and no scene
    // light from before.
    for (INT i = 1; i < 8; i++)
        Expected.push_back("SetLight(" + std::to_string(i) + ", none)");
    Expected.push_back("SetAmbientLight(196, 196, 196, 255)");
    EXPECT_EQ(Real.Calls, Expected);
    // Two flag bits are cleared and the rest kept: 0xFFFFFFFF becomes 0xDFBFFFFF.
    EXPECT_EQ(ShowFlags, 0xFFFFFFFFu & ~0x20400000u);
    EXPECT_TRUE(Heat.bHeatVision);
    // Shines along the view: a quarter turn of yaw looks down Y.
    ASSERT_NE(Heat.Light, nullptr);
    // Cast answers null for an object of another class, so the check after it covers both a
    // missing actor and one of the wrong type.
    ALight* LightActor = Cast<ALight>((UObject*)Heat.Light->Actor);
    ASSERT_NE(LightActor, nullptr);
    EXPECT_EQ(LightActor->Level, Info);
    EXPECT_EQ(LightActor->Rotation, FRotator(0, 16384, 0));
    // Yaw turns in the XY plane: the cosine of 90 degrees gives X = 0 and the sine gives Y = 1.
    // The tolerance allows for rounding in the trigonometry.
    EXPECT_NEAR(Heat.Light->Direction.X, 0.0f, 1e-4f);
    EXPECT_NEAR(Heat.Light->Direction.Y, 1.0f, 1e-4f);
    EXPECT_NEAR(Heat.Light->Direction.Z, 0.0f, 1e-4f);

    // The scene's own lights, ambient colour and fog change nothing.
    Real.Calls.clear();
    FDynamicLight SceneLight(nullptr);
    Heat.SetAmbientLight(FColor(1, 2, 3, 4));
    Heat.SetLight(0, &SceneLight);
    Heat.SetDistanceFog(0, 0.0f, 0.0f, FColor(0, 0, 0, 0));
    EXPECT_TRUE(Real.Calls.empty());

    Heat.Close(ShowFlags);
    EXPECT_EQ(Real.Calls, FCalls{"PopState"});
    EXPECT_EQ(ShowFlags, 0xFFFFFFFFu);

    // The light is kept from frame to frame.
    FDynamicLight* First = Heat.Light;
    // A yaw of 0 must turn the kept light back to X = 1. The same light and actor are reused, but
    // the direction is set again on each Open.
    Heat.Open(nullptr, View, Level, FRotator(0, 0, 0));
    EXPECT_EQ(Heat.Light, First);
    EXPECT_EQ((UObject*)Heat.Light->Actor, LightActor);
    EXPECT_NEAR(Heat.Light->Direction.X, 1.0f, 1e-4f);
    Heat.Close(ShowFlags);
}

TEST_F(HeatProxyTest, AfterACollectionOpenAimsANewLightActor)
{
    DWORD ShowFlags = 0;
    const FHeatVisionView View{&Real, &ShowFlags, 90.0f};
    // Its RenderInterface is not assigned here; it gets Real through the View, and the loop below
    // reads its calls from there.
    FHeatVisionRIProxy Other; // a second viewport's proxy shares the actor
    // There is no level in this test, so Open also has to work when it has no level info to give
    // the actor.
    Heat.Open(nullptr, View, nullptr, FRotator(0, 0, 0));
    Other.Open(nullptr, View, nullptr, FRotator(0, 0, 0));
    UObject* OldActor = (UObject*)Heat.Light->Actor;
    EXPECT_EQ((UObject*)Other.Light->Actor, OldActor);
    // The index is read before the collection, because afterwards OldActor may no longer be
    // dereferenced; the object table is then asked by index.
    const INT OldIndex = OldActor->GetIndex();

    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(OldIndex), nullptr);

    // Both proxies held the collected actor. Heat opens first and must get a new one; Other must
    // then drop its old pointer too and end up with the same new actor.
    for (FHeatVisionRIProxy* Proxy : {&Heat, &Other})
    {
        Real.Calls.clear();
        Proxy->Open(nullptr, View, nullptr, FRotator(0, 16384, 0));
        UObject* NewActor = (UObject*)Proxy->Light->Actor;
        ASSERT_NE(NewActor, nullptr);
        EXPECT_TRUE(NewActor->IsA(ALight::StaticClass()));
        // Finding the actor in the object table under its own index shows that it is a live object
        // and not a pointer left from before the collection.
        EXPECT_EQ(UObject::GObjObjects(NewActor->GetIndex()), NewActor);
        // Index 3 is the fourth call of the Open sequence, after PushState, SetDistanceFog and
        // EnableLighting.
        EXPECT_EQ(Real.Calls[3], "SetLight(0, 1 1 1 1)");
        EXPECT_NEAR(Proxy->Light->Direction.Y, 1.0f, 1e-4f);
    }
    EXPECT_EQ(Heat.Light->Actor, Other.Light->Actor);
}

// Counts the blocks given back to the allocator.
class FCountingMalloc : public FMalloc
{
public:
    // The allocator that does the real work. It is not owned, and the test puts it back into
    // GMalloc when it is done.
    FMalloc* Inner;
    INT Frees = 0;
    explicit FCountingMalloc(FMalloc* InInner) : Inner(InInner) {}
    void* Malloc(unsigned int Size, const char* Tag) override { return Inner->Malloc(Size, Tag); }
    void* Realloc(void* Block, unsigned int Size, const char* Tag) override { return Inner->Realloc(Block, Size, Tag); }
    void Free(void* Block) override
    {
        // The comparison adds 1 for a real block and 0 for null, so freeing null does not count.
        Frees += Block != nullptr;
        Inner->Free(Block);
    }
};

TEST_F(HeatProxyTest, DeletingTheProxyFreesItsLight)
{
    DWORD ShowFlags = 0;
    FCountingMalloc Counting(GMalloc);
    {
        // Lives in its own block so that its destructor runs at the closing brace, while the
        // counting allocator is in place.
        FHeatVisionRIProxy Opened;
        Opened.Open(nullptr, FHeatVisionView{&Real, &ShowFlags, 90.0f}, nullptr, FRotator(0, 0, 0));
        Opened.Close(ShowFlags);
        // Swapped in as the last statement of the block, so the count covers the destructor and
        // not the work of Open and Close. Blocks allocated earlier came from Inner, and Free
        // passes them back to Inner, so they return to the allocator that made them.
        GMalloc = &Counting;
    }
    // Put back before Counting goes out of scope, since GMalloc would otherwise point at a dead
    // local object.
    GMalloc = Counting.Inner;
    // The light is the one block the destructor gives back; its actor is a garbage-collected
    // object and is not freed here.
    EXPECT_EQ(Counting.Frees, 1);
}

TEST_F(HeatProxyTest, MaterialChoiceFollowsTheInnermostMaterial)
{
    UMaterial* Override = Make<UTestHeatMaterial>();
    UMaterial* Reference = Make<UTestHeatMaterial>();
    UTestHeatMaterial* Hot = Make<UTestHeatMaterial>();
    // A thermal material takes the place of its owner under heat vision. Outer leads to Inner,
    // Inner to Hot, and Hot to Override, so Override is what must be sent.
    Hot->ThermalMaterial = Override;
    UModifier* Inner = Make<UModifier>();
    Inner->Material = Hot;
    UModifier* Outer = Make<UModifier>();
    Outer->Material = Inner;
    // A chain that ends without a material has to give the same result as a null material: the
    // heat table at intensity 16 with no reference.
    UModifier* Empty = Make<UModifier>();
    UTestHeatMaterial* Warm = Make<UTestHeatMaterial>();
    Warm->HeatIntensity = 77;
    Warm->HeatReferenceMaterial = Reference;
    // Classes deeper in the material tree: two below the modifier, and two
    // below the material base.
    UTestDeepModifier* Blend = Make<UTestDeepModifier>();
    // The lookup must recognise a modifier by its ancestry. If Blend were taken for a plain
    // material, the walk would stop there and never find Hot's override.
    Blend->Material = Hot;
    UConstantColor* Deep = Make<UConstantColor>();
    Deep->HeatIntensity = 33;

    const struct
    {
        const char* Name;
        UMaterial* Material;
        bool bForwarded; // else the heat table is set
        UMaterial* Sent;
        bool bTableActive;
        BYTE Intensity;
        // What the device must be asked to bind, compared only in the cases that use the heat
        // table.
        UMaterial* ReferenceMaterial;
    } Cases[] = {
        {"override inside two modifiers", Outer, true, Override, false, 0, nullptr},
        {"modifier without material", Empty, false, nullptr, true, 16, nullptr},
        {"no material", nullptr, false, nullptr, true, 16, nullptr},
        {"own heat level", Warm, false, nullptr, true, 77, Reference},
        {"override inside a deeper modifier", Blend, true, Override, false, 0, nullptr},
        {"own heat level of a deeper class", Deep, false, nullptr, true, 33, nullptr},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        Real.Calls.clear();
        Device.Bound.clear();
        // Starts at the opposite of the expected value, so the check passes only if SetMaterial
        // really writes the flag.
        Device.bHeatTableActive = !C.bTableActive;
        // None of the heat table cases expects 0, so a level that was not written shows up.
        Device.HeatIntensity = 0;
        // In the heat table cases Real receives no call, so the 1 cannot have come from it.
        EXPECT_EQ(Heat.SetMaterial(C.Material, nullptr, nullptr), 1);
        EXPECT_EQ(Device.bHeatTableActive, C.bTableActive);
        if (C.bForwarded)
        {
            EXPECT_EQ(Real.Calls, FCalls{MaterialCall(C.Sent)});
            EXPECT_TRUE(Device.Bound.empty());
        }
        else
        {
            EXPECT_TRUE(Real.Calls.empty());
            EXPECT_EQ(Device.HeatIntensity, C.Intensity);
            // Null binds the device's heat reference texture (none here).
            EXPECT_EQ(Device.Bound, std::vector<UMaterial*>{C.ReferenceMaterial});
        }
    }
    // What the real interface answers for a forwarded material comes back.
    Real.MaterialResult = 0;
    // Outer is a forwarded case, so the 0 set just above must come back instead of the 1 seen in
    // the loop.
    EXPECT_EQ(Heat.SetMaterial(Outer, nullptr, nullptr), 0);
}

TEST_F(HeatProxyTest, PassThroughLetsOneMaterialAndColourByAndKeepsLighting)
{
    UTestHeatMaterial* Hot = Make<UTestHeatMaterial>();
    // Without the pass-through, Wrapped would resolve to this material; the test shows that it is
    // ignored while the flag is set.
    Hot->ThermalMaterial = Make<UTestHeatMaterial>();
    UModifier* Wrapped = Make<UModifier>();
    Wrapped->Material = Hot;

    Heat.bPassThrough = 1;
    Device.bHeatTableActive = true;
    // Lighting neither uses up the flag nor gets replaced: LightingOnly stays 1 and the sphere
    // keeps its values, where the proxy otherwise sends its own lighting.
    Heat.EnableLighting(0, 1, 1, nullptr, 1, FSphere(FVector(1, 2, 3), 4));
    EXPECT_TRUE(Heat.bPassThrough);
    // The first material uses up the flag. It is forwarded as given, as the modifier itself and
    // not its innermost material, and the heat table is switched off for it.
    Heat.SetMaterial(Wrapped, nullptr, nullptr);
    EXPECT_FALSE(Heat.bPassThrough);
    EXPECT_FALSE(Device.bHeatTableActive);
    EXPECT_EQ(Real.Calls, (FCalls{"EnableLighting(0, 1, 1, none, 1, 1 2 3 4)", MaterialCall(Wrapped)}));

    Real.Calls.clear();
    // The material above cleared the flag, so it is set again to show that a colour uses it up as
    // well: the first colour passes and the second is dropped as usual.
    Heat.bPassThrough = 1;
    Heat.SetGlobalColor(FColor(9, 8, 7, 6));
    Heat.SetGlobalColor(FColor(1, 1, 1, 1));
    EXPECT_FALSE(Heat.bPassThrough);
    EXPECT_EQ(Real.Calls, FCalls{"SetGlobalColor(9, 8, 7, 6)"});
}
} // namespace
