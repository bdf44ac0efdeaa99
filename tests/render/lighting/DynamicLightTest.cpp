/*
 * Checks how a light actor's settings and the level's time become the colour, position and flags
 * of a light record, and how strongly that record lights a point. The tests share a fixture of one
 * level, one light and one palette; they change the actor or the clock, build a new FDynamicLight
 * and read its fields or call SampleIntensity. The actor has to be set up first, because the
 * record takes its values when constructed. Flicker and strobe lights also depend on state outside
 * the actor: the random sequence and the last strobe flip. The final test reads the precomputed
 * falloff and bitmap filter tables directly.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/XnAnsi.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "render/lighting/FDynamicLight.h"
#include "tests/fixtures/LevelFixture.h"
#include "world/XnEngineClasses.h"

namespace
{
// A level with one light actor and a palette texture whose entry i is
// (R i, G 1, B 0), except the entries made black.
struct FLightFixture : FLevelFixture
{
    AActor* Light;
    UTexture* PaletteTexture;

    FLightFixture()
    {
        Light = Spawn<AActor>(FVector(0, 0, 0), nullptr, ALevelTestActor::StaticClass());
        Light->LightType = 1;
        // Together with a level brightness of 1 this gives a scale of exactly 1, so the expected
        // colours below are the bare factors of each light type.
        Light->LightBrightness = 255.0f;
        // Saturation runs backwards: 255 gives white, and 0 gives the pure hue.
        Light->LightSaturation = 255;
        Light->LightRadius = 3.0f; // reach 100
        Info->Brightness = 1.0f;
        Info->TimeSeconds = 0.0f;
        PaletteTexture = ConstructObject<UTexture>(UTexture::StaticClass(), Level);
        PaletteTexture->Palette = ConstructObject<UPalette>(UPalette::StaticClass(), Level);
        for (INT i = 0; i < 256; i++)
            PaletteTexture->Palette->Colors.AddItem(FColor((BYTE)i, 1, 0, 255));
    }

    // The palette entry a palette light used, from its brightness multiplier.
    static INT EntryOf(const FDynamicLight& L)
    {
        // Inverts the palette light's brightness. The colour's length is K = 2.8 x (2R + 3G + B) /
        // 1536, and with G 1 and B 0 that is 2.8 x (2i + 3) / 1536. Entry 35 gives 73 x 2.8 / 1536
        // = 0.133, which turns back into 73 and then 35. A light without colour gives -1.5,
        // rounded to -2, so it cannot be mistaken for an entry.
        const FLOAT K = std::sqrt(L.Color.X * L.Color.X + L.Color.Y * L.Color.Y + L.Color.Z * L.Color.Z);
        return (INT)std::lround((K * 1536.0f / 2.8f - 3.0f) / 2.0f);
    }
};

void ExpectColor(const FPlane& C, FLOAT R, FLOAT G, FLOAT B, FLOAT A, const char* What)
{
    EXPECT_NEAR(C.X, R, 1e-4f) << What;
    EXPECT_NEAR(C.Y, G, 1e-4f) << What;
    EXPECT_NEAR(C.Z, B, 1e-4f) << What;
    EXPECT_NEAR(C.W, A, 1e-4f) << What;
}
} // namespace

TEST(DynamicLight, TypesGiveTheirBrightness)
{
    FLightFixture F;
    struct FCase
    {
        const char* Name;
        // Phase counts 256ths of a turn, so 64 is a quarter. The pulse is 0.6 + 0.39 x sine, from
        // 0.21 to 0.99; the subtle one is 0.9 + 0.09 x sine, from 0.81 to 0.99.
        BYTE Type, Phase, Period;
        FLOAT Time, K;
    } Cases[] = {
        {"steady", 1, 0, 0, 0.0f, 1.0f},
        {"pulse at angle 0", 2, 0, 0, 0.0f, 0.6f},
        {"pulse at a quarter turn", 2, 64, 0, 0.0f, 0.99f},
        {"pulse at three quarters", 2, 192, 0, 0.0f, 0.21f},
        {"subtle pulse at a quarter turn", 7, 64, 0, 0.0f, 0.99f},
        {"subtle pulse at three quarters", 7, 192, 0, 0.0f, 0.81f},
        // A period of 9 makes the angle 35 x 65536 / 10 per second: 229.4
        // after 1/1000 s (odd), 458.8 after 2/1000 s (even).
        {"blink on an even count", 3, 0, 9, 0.002f, 1.0f},
        {"blink off on an odd count", 3, 0, 9, 0.001f, 0.0f},
        {"type 0", 0, 0, 0, 0.0f, 0.0f},
        {"type 6", 6, 0, 0, 0.0f, 0.0f},
        {"type 10", 10, 0, 0, 0.0f, 0.0f},
    };
    for (const FCase& C : Cases)
    {
        F.Light->LightType = C.Type;
        F.Light->LightPhase = C.Phase;
        F.Light->LightPeriod = C.Period;
        F.Info->TimeSeconds = C.Time;
        const FDynamicLight L(F.Light);
        ExpectColor(L.Color, C.K, C.K, C.K, C.K, C.Name);
    }

    // Brightness and the level's scale multiply all four components; the hue
    // and saturation choose the colour.
    F.Light->LightType = 1;
    F.Light->LightBrightness = 127.5f;
    F.Info->Brightness = 0.5f;
    // 127.5 / 255 is a half, and the level's half makes it 0.25.
    ExpectColor(FDynamicLight(F.Light).Color, 0.25f, 0.25f, 0.25f, 0.25f, "half of half");
    F.Light->LightBrightness = 255.0f;
    F.Info->Brightness = 1.0f;
    F.Light->LightSaturation = 0;
    F.Light->LightHue = 0;
    ExpectColor(FDynamicLight(F.Light).Color, 1, 0, 0, 1, "hue 0 fully saturated");
}

TEST(DynamicLight, AnimatedAnglesHoldForAnyLevelTime)
{
    // A pulse a quarter turn on and a blink, both of period 3: ordinary
    // times give the angle's own values (negative ones truncated towards
    // zero, so -12.5 s blinks off); huge times, however far beyond a 64-bit
    // count, reduce by whole turns to count 0, and so do times that are not
    // finite. (The sanitizer build checks that no conversion overflows.)
    FLightFixture F;
    const FLOAT Inf = std::numeric_limits<FLOAT>::infinity();
    const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
    struct FCase
    {
        // At 12.5 s the pulse has made 12.5 x 35 / 3 = 145.83 turns, and the phase brings it to
        // 146.08. The sine there is 0.5, so the value is 0.6 + 0.39 x 0.5 = 0.795. The 0.6 of the
        // huge and non-finite times is the sine of angle 0: the phase is lost along with the time,
        // or it would be 0.99.
        FLOAT Time, Pulse, Blink;
    } Cases[] = {
        {0.0f, 0.99f, 1}, {12.5f, 0.794957f, 0}, {-3.0f, 0.99f, 1}, {-12.5f, 0.795086f, 0},
        {1e9f, 0.404914f, 1}, {1e38f, 0.6f, 1}, {-1e38f, 0.6f, 1}, {NaN, 0.6f, 1}, {Inf, 0.6f, 1}, {-Inf, 0.6f, 1},
    };
    for (const FCase& C : Cases)
    {
        F.Info->TimeSeconds = C.Time;
        F.Light->LightType = 2;
        F.Light->LightPhase = 64;
        F.Light->LightPeriod = 3;
        EXPECT_NEAR(FDynamicLight(F.Light).Color.X, C.Pulse, 1e-4f) << "pulse at " << C.Time;
        F.Light->LightType = 3;
        F.Light->LightPhase = 0;
        // A blink divides by its period plus one, where the pulse divides by the period itself, so
        // 2 here gives the same divisor of 3.
        F.Light->LightPeriod = 2;
        EXPECT_EQ(FDynamicLight(F.Light).Color.X, C.Blink) << "blink at " << C.Time;
        // The palette loop's entry comes from the same kind of count.
        F.Light->LightType = 9;
        F.Light->Skins.Empty();
        F.Light->Skins.AddItem(F.PaletteTexture);
        const INT Entry = FLightFixture::EntryOf(FDynamicLight(F.Light));
        // The entry is taken modulo 255, so 255 itself is out of range. The lower bound also
        // catches a light that found no colour.
        EXPECT_TRUE(Entry >= 0 && Entry < 255) << "palette loop at " << C.Time;
        F.Light->Skins.Empty();
    }
}

TEST(DynamicLight, FlickerDrawsFromTheRandomNumbers)
{
    FLightFixture F;
    F.Light->LightType = 4;
    INT Seen[2] = {0, 0};
    for (INT Seed = 1; Seed < 40; Seed++)
    {
        appRandInit(Seed);
        const FLOAT R = appFrand();
        // Seeding again replays the number just drawn, so the light must take its brightness from
        // the first draw after the seed. An extra draw before it would break the match.
        appRandInit(Seed);
        const FLOAT K = FDynamicLight(F.Light).Color.X;
        EXPECT_FLOAT_EQ(K, R < 0.5f ? 0.0f : R) << "r " << R;
        // Index 1 counts the draws below a half, which turn the light off, and index 0 those that
        // are used as the brightness.
        Seen[R < 0.5f]++;
    }
    EXPECT_TRUE(Seen[0] && Seen[1]) << "both halves drawn";
}

TEST(DynamicLight, StrobeLightsFlipTogetherOncePerLevelTime)
{
    FLightFixture F;
    F.Light->LightType = 5;
    AActor* Other = F.Spawn<AActor>(FVector(0, 0, 0), nullptr, ALevelTestActor::StaticClass());
    Other->LightType = 5;
    Other->LightBrightness = 255.0f;
    Other->LightSaturation = 255;
    F.Info->TimeSeconds = 7.0f;
    // The strobe's on or off state is shared and may carry over from earlier lights, so the first
    // value is not assumed; the rest is checked against it.
    const FLOAT First = FDynamicLight(F.Light).Color.X;
    EXPECT_EQ(FDynamicLight(Other).Color.X, First) << "same frame";
    EXPECT_EQ(FDynamicLight(F.Light).Color.X, First) << "remade in the same frame";
    F.Info->TimeSeconds = 7.02f;
    // The other light is asked first this time: whichever record is made first at a new level time
    // flips the state, and those after it at the same time follow.
    EXPECT_EQ(FDynamicLight(Other).Color.X, 1.0f - First) << "next frame";
    EXPECT_EQ(FDynamicLight(F.Light).Color.X, 1.0f - First);
}

TEST(DynamicLight, PaletteLightsPickTheirEntry)
{
    FLightFixture F;
    F.Light->Skins.AddItem(F.PaletteTexture);
    // The class default's life span is the full life against which the actor's remaining life is
    // measured. The default object is shared by the whole class, so its value is saved and put
    // back.
    AActor* Default = (AActor*)F.Light->GetClass()->GetDefaultObject();
    const FLOAT SavedLife = Default->LifeSpan;
    Default->LifeSpan = 10.0f;

    F.Light->LightType = 8;
    const struct
    {
        FLOAT Life;
        // The entry is 255 x (1 - life / 10), truncated and kept within the palette: 5 s left
        // gives 127.5, so 127, and 20 s left would be negative, so it stays at 0.
        INT Entry;
    } Once[] = {{10.0f, 0}, {0.0f, 255}, {5.0f, 127}, {20.0f, 0}};
    for (const auto& C : Once)
    {
        F.Light->LifeSpan = C.Life;
        const FDynamicLight L(F.Light);
        EXPECT_EQ(FLightFixture::EntryOf(L), C.Entry) << "life span " << C.Life;
        // This type leaves the fourth component at 0 even when the colour itself is lit.
        EXPECT_EQ(L.Color.W, 0.0f);
    }
    Default->LifeSpan = SavedLife;

    // With period 0 the entry is (35 x 256 x time) AND 255, modulo 255: m/256
    // seconds give 35m exactly. 234 gives 254; 117 gives 255, which wraps to 0.
    F.Light->LightType = 9;
    F.Light->LightPeriod = 0;
    F.Light->LightPhase = 0;
    const struct
    {
        INT Sixteenths;
        INT Entry;
    } Loop[] = {{234, 254}, {117, 0}, {1, 35}};
    for (const auto& C : Loop)
    {
        // Dividing by 256 is exact in floating point, so truncation cannot slip to the entry
        // below. For 234 the product is 8190, and 8190 AND 255 is 254.
        F.Info->TimeSeconds = C.Sixteenths / 256.0f;
        EXPECT_EQ(FLightFixture::EntryOf(FDynamicLight(F.Light)), C.Entry) << C.Sixteenths;
    }

    // A black entry gives no colour and no light, for both types.
    F.PaletteTexture->Palette->Colors(254) = FColor(0, 0, 0, 255);
    F.Info->TimeSeconds = 234 / 256.0f;
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "black loop entry");
    // A life span of 0 selects the last entry, so that is the one to blacken for the other type.
    // The full life has to be set again, since it was restored above.
    F.PaletteTexture->Palette->Colors(255) = FColor(0, 0, 0, 255);
    F.Light->LightType = 8;
    F.Light->LifeSpan = 0.0f;
    Default->LifeSpan = 10.0f;
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "black once entry");
    Default->LifeSpan = SavedLife;
}

TEST(DynamicLight, APaletteLightWithoutAPaletteGivesNoLight)
{
    FLightFixture F;
    F.Light->LightType = 9;
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "no skins");
    F.Light->Skins.AddItem(nullptr);
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "a null skin");
    F.Light->Skins(0) = ConstructObject<UTexture>(UTexture::StaticClass(), F.Level);
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "a texture without a palette");
    // A shader can sit in the skin list but is not a texture, so it has no palette to read.
    F.Light->Skins(0) = ConstructObject<UShader>(UShader::StaticClass(), F.Level);
    ExpectColor(FDynamicLight(F.Light).Color, 0, 0, 0, 0, "no texture");
}

TEST(DynamicLight, EffectsPlaceTheRecordAndTheFlags)
{
    FLightFixture F;
    F.Light->Location = FVector(10, 20, 30);
    F.Light->Rotation = FRotator(0, 16384, 0); // facing +Y
    const struct
    {
        BYTE Effect;
        // A placed light gets a position and a radius, an aimed one gets a direction, and the part
        // that does not apply stays zero. Effect 20 is aimed alone, while 8 and 12 need both.
        bool bPlaced, bAimed;
    } Cases[] = {{0, true, false}, {20, false, true}, {8, true, true}, {12, true, true}, {13, true, false}};
    for (const auto& C : Cases)
    {
        F.Light->LightEffect = C.Effect;
        const FDynamicLight L(F.Light);
        EXPECT_EQ(L.Position, C.bPlaced ? FVector(10, 20, 30) : FVector(0, 0, 0)) << (INT)C.Effect;
        EXPECT_FLOAT_EQ(L.Radius, C.bPlaced ? 100.0f : 0.0f) << (INT)C.Effect;
        EXPECT_NEAR(L.Direction.Y, C.bAimed ? 1.0f : 0.0f, 1e-4f) << (INT)C.Effect;
    }
    const struct
    {
        bool bDynamic, bDirty, bNotBaked;
        // Changed is set when the lighting is dirty or not baked, but a dynamic light leaves it 0
        // even with both.
        INT Dynamic, Changed;
    } Flags[] = {{false, false, false, 0, 0}, {true, true, true, 1, 0}, {false, true, false, 0, 1},
                 {false, false, true, 0, 1}};
    for (const auto& C : Flags)
    {
        F.Light->bLightIsDynamic = C.bDynamic;
        F.Light->bLightingDirty = C.bDirty;
        F.Light->bLightNotBaked = C.bNotBaked;
        const FDynamicLight L(F.Light);
        EXPECT_EQ(L.Dynamic, C.Dynamic);
        EXPECT_EQ(L.Changed, C.Changed);
    }
    // A null actor is accepted and gives a black record that can still be sampled.
    const FDynamicLight None(nullptr);
    ExpectColor(None.Color, 0, 0, 0, 0, "no actor");
    EXPECT_EQ(None.SampleIntensity(FVector(0, 0, 0), FVector(0, 0, 1)), 0.0f);
}

TEST(DynamicLight, SampleIntensityByEffect)
{
    FLightFixture F;
    F.Light->Rotation = FRotator(-16384, 0, 0); // pointing down
    F.Light->LightCone = 128;
    const FVector Up(0, 0, 1), Down(0, 0, -1), Side(1, 0, 0);
    const FLOAT R = 100.0f;
    struct FCase
    {
        const char* Name;
        BYTE Effect;
        FVector Point, Normal;
        // Full strength is 2. A point light falls off as 1 - 3d² + 2d³ with d = distance / 100, so
        // half way gives 2 x 0.5 = 1, times the cosine to the normal. The cylinder uses the
        // squared distance from its axis, 2 x (1 - 0.25) = 1.5 at 50. Effect 13 uses 2 x sqrt(1.02
        // - d), which has not faded to zero when the radius cuts it off.
        FLOAT Expected;
    } Cases[] = {
        {"directional, facing it", 20, {5, 5, -50}, Up, 2.0f},
        {"directional, perpendicular", 20, {5, 5, -50}, Side, 0.0f},
        {"directional, facing away", 20, {5, 5, -50}, Down, 0.0f},
        {"cylinder, straight below within reach", 17, {0, 0, -99}, Side, 2.0f},
        {"cylinder, at its reach", 17, {0, 0, -100}, Up, 0.0f},
        {"cylinder, off the axis", 17, {50, 0, 0}, Up, 1.5f},
        {"no incidence, near", 13, {0, 0, -1}, Up, 2.0f * std::sqrt(1.01f)},
        {"no incidence, just inside", 13, {0, 0, -99.9f}, Up, 2.0f * std::sqrt(1.02f - 0.999f)},
        {"no incidence, facing away", 13, {0, 0, -10}, Down, 0.0f},
        {"point, half way", 0, {0, 0, -50}, Up, 1.0f},
        {"point, slanted", 0, {0, 0, -50}, FVector(0.6f, 0, 0.8f), 0.8f},
        {"point, at its radius", 0, {0, 0, -R}, Up, 0.0f},
        {"point, facing away", 0, {0, 0, -50}, Down, 0.0f},
        {"spot, on its axis", 8, {0, 0, -50}, Up, 1.0f},
        {"spot, outside the cone", 12, {50, 0, -10}, Up, 0.0f},
        {"spot, behind", 8, {0, 0, 50}, Down, 0.0f},
    };
    for (const FCase& C : Cases)
    {
        F.Light->LightEffect = C.Effect;
        const FDynamicLight L(F.Light);
        EXPECT_NEAR(L.SampleIntensity(C.Point, C.Normal), C.Expected, 1e-3f) << C.Name;
    }
    // A spot light of cone 0 gives nothing anywhere; one of 192 lights part
    // way to its axis.
    F.Light->LightEffect = 8;
    F.Light->LightCone = 0;
    // The point lies on the axis, where a spot is strongest, so a zero here comes from the cone
    // alone.
    EXPECT_EQ(FDynamicLight(F.Light).SampleIntensity(FVector(0, 0, -50), Up), 0.0f);
    F.Light->LightCone = 192;
    // The light points straight down and the normal straight up, so u serves both as the cosine of
    // incidence and as the cosine to the axis. The cone is 192 / 256 = 0.75, and light begins
    // where u exceeds 0.25. Here u is 0.981, the cone factor 0.974 squared, and the result about
    // 0.90.
    const FLOAT u = 50.0f / std::sqrt(50.0f * 50.0f + 10.0f * 10.0f), c = 0.75f;
    const FLOAT d = std::sqrt(2600.0f) / R;
    const FLOAT Base = 2.0f * u * (1.0f - 3.0f * d * d + 2.0f * d * d * d);
    EXPECT_NEAR(FDynamicLight(F.Light).SampleIntensity(FVector(10, 0, -50), Up), Base * std::pow((u - (1 - c)) / c, 2.0f),
                1e-3f);
}

TEST(LightingTables, FalloffAndBitmapFilter)
{
    EXPECT_EQ(LightingTables.Falloff[4095], 0.0f);
    // Entry i stands for a squared distance of (i + 1) / 4096, so entry 1023 is half the radius:
    // (1 - 0.75 + 0.25) / 0.5 = 1. The last entry is the full radius and must be exactly 0.
    const DOUBLE S = std::sqrt(1024.0 / 4096.0);
    EXPECT_NEAR(LightingTables.Falloff[1023], (1 - 3 * S * S + 2 * S * S * S) / S, 1e-6);
    // A fully lit window: every byte is its row's sum over the three bits.
    const DWORD Lit[4] = {0x46464646, 0x72727272, 0x46464646, 0};
    for (INT Row = 0; Row < 4; Row++)
        EXPECT_EQ(LightingTables.BitmapFilter[127][Row], Lit[Row]) << Row;
    // Bit 2 alone is texel 0's centre and texel 1's left neighbour (64 and 40
    // of 320 in the middle row, 40 and 24 in the outer ones).
    EXPECT_EQ(LightingTables.BitmapFilter[4][1], 0x1F33u);
    EXPECT_EQ(LightingTables.BitmapFilter[4][0], 0x131Fu);
}
