/*
 * Checks how a surface's light map is built, from the single steps up to the finished texels.
 * Visibility bits are smoothed into one byte per texel, those bytes become light intensities, and
 * the intensities are merged as colour over an ambient base. The first cases call these steps
 * directly with hand-made input; later ones go through GetTextureData, which delivers finished
 * texels through the shared cache. The fixture flushes that cache on entry and exit, so texels
 * from one case cannot answer for another. The last two cases cover the page that groups light
 * maps and the texels stored ahead of time.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/XnCache.h"
#include "core/XnMem.h"
#include "engine/XnClient.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "render/lighting/XnLightMap.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnEngineClasses.h"

namespace
{
// An 8 x 8 light map over a floor (normal +Z) of 16-unit texels from the
// origin, its zone's ambient grey 200, and a white point light of reach 128
// standing 32 above texel (4, 4).
struct FLightMapFixture : FLevelFixture
{
    AZoneInfo* Zone;
    AActor* Light;
    // Popped first in the destructor, so scene-stack memory taken during a case is given back in
    // one go.
    FMemStackMark Mark{GSceneMem};

    FLightMapFixture()
    {
        // The cache is global and is set up once, then kept by later fixtures. Its 1 << 20 =
        // 1,048,576 bytes matter to the oversized entry tested further down, which needs
        // 4,194,304.
        if (!GCache.IsInitialized)
            GCache.Init(1 << 20, 256, nullptr, 0);
        GCache.Flush(0, 0, 1);
        Info->Brightness = 1.0f;
        Zone = Spawn<AZoneInfo>();
        Zone->AmbientBrightness = 200;
        Zone->AmbientSaturation = 255;
        Model->Zones[5].ZoneActor = Zone;
        FBspSurf& Surf = *new (Model->Surfs) FBspSurf;
        Surf.Plane = FPlane(0, 0, 1, 0);
        FLightMap& M = *new (Model->LightMaps) FLightMap;
        M.Level = Level;
        // The base fixture may already have put surfaces in the model, so the index is that of the
        // one just appended, not 0.
        M.SurfIndex = Model->Surfs.Num() - 1;
        // Must name the slot of Model->Zones that received the zone actor above; with a slot
        // lacking one, the level info's ambient would be used.
        M.ZoneIndex = 5;
        M.SizeX = M.SizeY = 8;
        M.UAxis = FVector(16, 0, 0);
        M.VAxis = FVector(0, 16, 0);
        // Texel centres lie at 16 * x + 8, so 72 is the centre of column and row 4.
        Light = Spawn<AActor>(FVector(72, 72, 32), nullptr, ALevelTestActor::StaticClass());
        Light->LightType = 1;
        Light->LightBrightness = 255.0f;
        Light->LightSaturation = 255;
        // Inverts reach = 25 * (LightRadius + 1): a reach of 128 needs 4.12, since 25 * 5.12 =
        // 128. Cases that want another reach use the same form.
        Light->LightRadius = 128.0f / 25.0f - 1.0f;
    }
    ~FLightMapFixture()
    {
        Mark.Pop();
        for (FLightMap& M : Model->LightMaps)
            for (FLightBitmap& B : M.Bitmaps)
                if (B.LightActor)
                {
                    delete B.LightActor->DynamicLight;
                    // Several bitmaps may name one light. With the pointer cleared, the next
                    // delete meets null instead of freed memory.
                    B.LightActor->DynamicLight = nullptr;
                }
        GCache.Flush(0, 0, 1);
    }
    FLightMap& Map() { return Model->LightMaps(Model->LightMaps.Num() - 1); }
    FBspSurf& Surf() { return Model->Surfs(Map().SurfIndex); }
    // A bitmap of Light over the rectangle with every bit set.
    FLightBitmap& AddBitmap(INT MinX, INT MinY, INT MaxX, INT MaxY, AActor* Actor = nullptr)
    {
        FLightBitmap& B = *new (Map().Bitmaps) FLightBitmap;
        B.LightActor = Actor ? Actor : Light;
        B.MinX = MinX, B.MinY = MinY, B.MaxX = MaxX, B.MaxY = MaxY;
        B.SizeY = MaxY - MinY + 1;
        // Bytes per row, rounded up: columns 0..7 give 15 / 8 = 1, columns 0..8 would give 16 / 8
        // = 2.
        B.Stride = (MaxX - MinX + 8) / 8;
        for (INT i = 0; i < B.Stride * B.SizeY; i++)
            B.Bits.AddItem(0xFF);
        return B;
    }
    std::vector<FColor> Texels(INT Fill = 0x5A)
    {
        std::vector<FColor> Out(Map().SizeX * Map().SizeY);
        // Prefilled so that a texel left unwritten shows as 90 (0x5A) in its channels and cannot
        // pass for an ambient value.
        std::memset(Out.data(), Fill, Out.size() * 4);
        Map().GetTextureData(0, Out.data(), 4 * Map().SizeX, TEXF_RGBA8, 0);
        return Out;
    }
};

// The point light's intensity at a texel centre as the plain formula gives it.
DOUBLE PointIntensity(FVector Texel, FVector Light, FLOAT Radius, BYTE Seen)
{
    // Distance as a fraction of the reach. It is a divisor below, so the light must not sit
    // exactly on the texel.
    const DOUBLE S = (Texel - Light).Size() / Radius;
    if (S >= 1.0)
        return 0.0;
    const DOUBLE Height = std::fabs(Light.Z - Texel.Z) / Radius;
    // Height / S is the cosine of the incidence on a floor; the cubic falls smoothly from 1 at the
    // light to 0 at the reach. For a light 32 straight above the texel and a reach of 90, S =
    // Height = 0.356, the cubic gives 0.711, and a visibility of 255 yields about 181.
    return Seen * Height * (1 - 3 * S * S + 2 * S * S * S) / S;
}
} // namespace

TEST(LightMap, WithoutBitmapsTheZonesAmbientAtHalfStrength)
{
    FLightMapFixture F;
    for (const FColor& C : F.Texels())
        EXPECT_EQ(C, FColor(100, 100, 100, 127));
    // No zone actor: the level info's ambient light.
    F.Info->AmbientBrightness = 100;
    F.Info->AmbientSaturation = 255;
    // Zone 6 was given no actor. Texels() has already run for this map, so the case also requires
    // a changed zone index to reach the result.
    F.Map().ZoneIndex = 6;
    EXPECT_EQ(F.Texels()[0], FColor(50, 50, 50, 127));
    F.Map().ZoneIndex = 500;
    EXPECT_EQ(F.Texels()[63], FColor(50, 50, 50, 127)) << "a zone past the table";
}

TEST(LightMap, SmoothingWeighsTheNeighbourhood)
{
    FLightMapFixture F;
    FLightBitmap B;
    B.Stride = 1;
    B.SizeY = 3;
    B.MaxX = 7;
    B.MaxY = 2;
    // Only texel (2, 1) sees the light.
    B.Bits.AddItem(0);
    // 4 is 1 << 2, so the lowest bit of a byte stands for the leftmost texel.
    B.Bits.AddItem(4);
    B.Bits.AddItem(0);
    const BYTE* S = SmoothLightBitmap(&B, 0, 0, 7, 2);
    // The lit texel keeps 51, its four side neighbours get 31 and the diagonal ones 19. These nine
    // add up to 251, while full visibility gives 254 below, so one expectation cannot be derived
    // from the other by adding.
    const BYTE Expected[3][8] = {{0, 19, 31, 19, 0, 0, 0, 0}, {0, 31, 51, 31, 0, 0, 0, 0}, {0, 19, 31, 19, 0, 0, 0, 0}};
    for (INT y = 0; y < 3; y++)
        for (INT x = 0; x < 8; x++)
            EXPECT_EQ(S[y * 8 + x], Expected[y][x]) << x << "," << y;

    // Fully visible: 254 everywhere, the edges repeated.
    B.Bits(0) = B.Bits(1) = B.Bits(2) = 0xFF;
    S = SmoothLightBitmap(&B, 0, 0, 7, 2);
    for (INT i = 0; i < 24; i++)
        EXPECT_EQ(S[i], 254) << i;
    // A single row, or no bitmap, counts as fully visible.
    S = SmoothLightBitmap(&B, 2, 1, 6, 1);
    for (INT i = 0; i < 5; i++)
        EXPECT_EQ(S[i], 255);
    // With a null bitmap the rectangle alone sets the output size: 0..1 both ways is four texels,
    // and index 3 is the last.
    S = SmoothLightBitmap(nullptr, 0, 0, 1, 1);
    EXPECT_EQ(S[3], 255);
}

TEST(LightMap, PointLightFollowsTheFalloff)
{
    FLightMapFixture F;
    // A reach of 90 instead of 128 leaves the corner texel outside: it is sqrt(64 * 64 + 64 * 64 +
    // 32 * 32) = 96 away.
    F.Light->LightRadius = 90.0f / 25.0f - 1.0f;
    const FDynamicLight Light(F.Light);
    const std::vector<BYTE> Seen(64 * 8, 255);
    const BYTE* O = Illuminate(Seen.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Light);
    INT Lit = 0;
    for (INT y = 0; y < 8; y++)
        for (INT x = 0; x < 8; x++)
        {
            const FVector Centre(16 * x + 8, 16 * y + 8, 0);
            const DOUBLE Want = PointIntensity(Centre, F.Light->Location, 90.0f, 255);
            EXPECT_NEAR(O[y * 8 + x], Want, 2.0) << x << "," << y;
            Lit += O[y * 8 + x] != 0;
        }
    // The tolerance of 2 would accept a dark texel wherever the formula is small, so the count
    // makes sure that a good part of the map is really lit.
    EXPECT_GT(Lit, 30);
    EXPECT_EQ(O[0], 0) << "the far corner (96 away) is beyond the reach";

    // The same through the visibility: a texel nobody sees stays dark.
    std::vector<BYTE> Half(Seen);
    Half[4 * 8 + 4] = 0;
    O = Illuminate(Half.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Light);
    EXPECT_EQ(O[4 * 8 + 4], 0);
}

TEST(LightMap, EffectsOverTheRectangle)
{
    FLightMapFixture F;
    const std::vector<BYTE> Seen(64, 255);
    // The light lies in the floor's own plane, where the point formula's incidence is 0. Values
    // above 0 therefore show that these effects leave incidence out.
    F.Light->Location = FVector(60, 72, 0);
    F.Light->LightRadius = 64.0f / 25.0f - 1.0f;
    // The shell peaks at 0.9 of the reach and fades to 0 at a tenth to either side. At 52 of 64
    // the fraction is 0.8125, so 255 * (1 - 0.875) gives 31; at 44 of 64 it is 0.6875, below the
    // band, so 0. The cylinder at 20 gives 255 * (1 - 400 / 4096) = 230.
    struct FCase
    {
        const char* Name;
        BYTE Effect;
        INT X, Y; // texel
        INT Expected;
    } Cases[] = {
        // Along row 4 the texel centres lie 52, 36, 20, 4, 12, 28, 44, 60
        // from the light, of a reach of 64.
        {"shell, inside its band", 14, 0, 4, (INT)(255 * (1 - 10 * std::fabs(52.0 / 64.0 - 0.9)))},
        {"shell, near its outer edge", 14, 7, 4, (INT)(255 * (1 - 10 * std::fabs(60.0 / 64.0 - 0.9)))},
        {"shell, inside the band's inner edge", 14, 6, 4, 0},
        {"no incidence", 13, 1, 4, (INT)(255 * (1 - 36.0 / 64.0))},
        {"cylinder", 17, 2, 4, (INT)(255 * (1 - 20.0 * 20.0 / 4096.0))},
        {"cylinder beyond the radius", 17, 7, 0, 0},
    };
    for (const FCase& C : Cases)
    {
        F.Light->LightEffect = C.Effect;
        // Built anew for each case, after the effect is set, because the record is made from the
        // actor's fields.
        const FDynamicLight Light(F.Light);
        const BYTE* O = Illuminate(Seen.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Light);
        EXPECT_NEAR(O[C.Y * 8 + C.X], C.Expected, 1) << C.Name;
    }
    // The cylinder skips the common gate, yet the visibility multiplies it.
    std::vector<BYTE> Dark(64, 0);
    F.Light->LightEffect = 17;
    const FDynamicLight Cylinder(F.Light);
    // Index 36 is texel (4, 4), 12 from the light, which would get about 246 if it were seen.
    EXPECT_EQ(Illuminate(Dark.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Cylinder)[36], 0);

    // The turning wedge is dark where its angle leaves pi..3pi: with phase
    // and period 0 the angle is 2 pi + 4 atan2(x, y).
    F.Light->LightEffect = 4;
    // Placed on a texel corner, so no centre has x and y offsets of zero, for which the angle
    // would have no meaning.
    F.Light->Location = FVector(64, 64, 16);
    // The farthest centre is about 81 away, well within 200, so darkness here cannot come from
    // distance.
    F.Light->LightRadius = 200.0f / 25.0f - 1.0f;
    const FDynamicLight Wedge(F.Light);
    const BYTE* O = Illuminate(Seen.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Wedge);
    for (INT y = 0; y < 8; y++)
        for (INT x = 0; x < 8; x++)
        {
            const DOUBLE A = 2 * PI + 4 * std::atan2(16.0 * x + 8 - 64, 16.0 * y + 8 - 64);
            // Brings the angle into 0..8 pi, adding a turn to negative ones. For offsets (-8, -56)
            // A is about -5.72 and becomes 19.42, beyond 3 pi and so dark; for (8, 56) it is about
            // 6.85, inside the wedge, and is not checked.
            const DOUBLE Wrapped = A - 8 * PI * std::floor(A / (8 * PI));
            if (Wrapped < PI || Wrapped > 3 * PI)
            {
                EXPECT_EQ(O[y * 8 + x], 0) << x << "," << y;
            }
        }
}

TEST(LightMap, DirectionalLightAndTwoSidedSurfaces)
{
    FLightMapFixture F;
    const std::vector<BYTE> Seen(64, 200);
    F.Light->LightEffect = 20;
    // A pitch of -16384 is a quarter turn down, straight onto the floor, so the visibility of 200
    // comes through whole. Turned up, the light reaches the floor from behind and counts only with
    // flag 0x100.
    const struct
    {
        INT Pitch;
        DWORD Flags;
        INT Expected;
    } Cases[] = {{-16384, 0, 200}, {16384, 0, 0}, {16384, 0x100, 200}, {-16384, 0x100, 200}};
    for (const auto& C : Cases)
    {
        F.Light->Rotation = FRotator(C.Pitch, 0, 0);
        F.Surf().PolyFlags = C.Flags;
        const FDynamicLight Light(F.Light);
        const BYTE* O = Illuminate(Seen.data(), F.Surf(), &F.Map(), nullptr, 0, 0, 7, 7, &Light);
        EXPECT_NEAR(O[27], C.Expected, 1) << C.Pitch << " " << C.Flags;
    }
}

TEST(LightMap, MergingAddsTheRampAndSaturates)
{
    FLightMapFixture F;
    FDynamicLight Light(F.Light);
    std::vector<FColor> Texels(16, FColor(10, 20, 30, 127));
    const std::vector<BYTE> L(4, 200);
    // The 2 x 2 rectangle at (1, 2) of a 4-wide map.
    MergeLightMap(L.data(), 1, 2, 2, 3, &Light, Texels.data(), 4);
    EXPECT_EQ(Texels[2 * 4 + 1], FColor(210, 220, 230, 255));
    EXPECT_EQ(Texels[0], FColor(10, 20, 30, 127)) << "outside keeps the ambient alpha";
    MergeLightMap(L.data(), 1, 2, 2, 3, &Light, Texels.data(), 4);
    // The second merge takes 210 + 200 past the byte range, so the channel stops at 255 instead of
    // wrapping.
    EXPECT_EQ(Texels[3 * 4 + 2], FColor(255, 255, 255, 255));

    // The result is colour times intensity, held to 0..255: 2 * 200 = 400 becomes 255, and -1 *
    // 255 becomes 0.
    const struct
    {
        FLOAT C;
        BYTE I, Expected;
    } Ramp[] = {{1.0f, 77, 77}, {2.0f, 100, 200}, {2.0f, 200, 255}, {0.5f, 200, 100}, {0.0f, 255, 0}, {-1.0f, 255, 0}};
    for (const auto& C : Ramp)
    {
        Light.Color = FPlane(C.C, 0, 0, 1);
        FColor T(0, 0, 0, 0);
        MergeLightMap(&C.I, 0, 0, 0, 0, &Light, &T, 1);
        EXPECT_EQ(T.R, C.Expected) << C.C << " x " << (INT)C.I;
        EXPECT_EQ(T.G, 0);
    }
}

TEST(LightMap, BuiltOnceAndServedFromTheCache)
{
    FLightMapFixture F;
    F.AddBitmap(0, 0, 7, 7);
    const std::vector<FColor> First = F.Texels();
    EXPECT_EQ(First[0].A, 255) << "inside the rectangle";
    // At the corner the light is 96 away of 128 and adds about 13 to the ambient 100. Over texel
    // (4, 4) it would add about 215, which saturates.
    EXPECT_GT(First[0].R, 100);
    EXPECT_GT(First[4 * 8 + 4].R, First[0].R);
    EXPECT_NE(F.Light->DynamicLight, nullptr) << "the light's record is kept";

    // Nothing changed: the cached texels, not the new ambient.
    F.Zone->AmbientBrightness = 0;
    EXPECT_EQ(F.Texels(), First);

    // A light left out of baking is skipped and the map built again next time.
    AActor* Skipped = F.Spawn<AActor>(FVector(0, 0, 0), nullptr, ALevelTestActor::StaticClass());
    Skipped->bLightNotBaked = 1;
    F.AddBitmap(0, 0, 3, 3, Skipped);
    const std::vector<FColor> Rebuilt = F.Texels();
    EXPECT_NE(Rebuilt, First) << "a new shape";
    F.Zone->AmbientBrightness = 200;
    // The ambient was 0 during the last build. Its return to 200 can show only if the texels were
    // built again.
    EXPECT_NE(F.Texels(), Rebuilt) << "the skipped light rebuilds it";

    // A light map of another shape is rebuilt; the destination's stride is kept.
    F.Map().SizeX = 4;
    std::vector<FColor> Wide(8 * 8, FColor(1, 2, 3, 4));
    F.Map().GetTextureData(0, Wide.data(), 32, TEXF_RGBA8, 0);
    // The destination is 32 bytes, or 8 texels, wide while the map has 4 columns, so texels 4..7
    // are a gap that must stay as it was.
    EXPECT_EQ(Wide[4], FColor(1, 2, 3, 4)) << "past the row";
    // Alpha stays at the ambient 127: the first bitmap now reaches past the narrower map, and the
    // second belongs to the skipped light.
    EXPECT_EQ(Wide[8].A, 127) << "the next row";
}

TEST(LightMap, BadBitmapsAndEntriesWriteNothingOutside)
{
    FLightMapFixture F;
    const std::vector<FColor> Ambient = F.Texels();
    struct FCase
    {
        const char* Name;
        INT MinX, MinY, MaxX, MaxY, BitsDropped;
    } Cases[] = {
        {"past the right edge", 4, 0, 8, 7, 0},
        {"below the first row", 0, -1, 7, 7, 0},
        {"past the last row", 0, 4, 7, 9, 0},
        {"upside down", 0, 5, 7, 4, 0},
        {"bits short of the rows", 0, 0, 7, 7, 3},
    };
    for (const FCase& C : Cases)
    {
        F.Map().Bitmaps.Empty();
        // Starts from a sound bitmap and spoils the bounds or the bits afterwards; SizeY and
        // Stride keep the values of the full rectangle.
        FLightBitmap& B = F.AddBitmap(0, 0, 7, 7);
        B.MinX = C.MinX, B.MinY = C.MinY, B.MaxX = C.MaxX, B.MaxY = C.MaxY;
        B.Bits.Remove(0, C.BitsDropped);
        // Equality with the plain ambient means that a bad bitmap is dropped whole, not clipped to
        // the part that would fit.
        EXPECT_EQ(F.Texels(), Ambient) << C.Name;
    }
    // A directional bitmap must cover the whole light map.
    F.Map().Bitmaps.Empty();
    F.Light->LightEffect = 20;
    F.Light->Rotation = FRotator(-16384, 0, 0);
    F.AddBitmap(0, 0, 7, 6);
    EXPECT_EQ(F.Texels(), Ambient) << "a directional bitmap short of the map";

    // An entry larger than the cache leaves the destination as it was.
    F.Map().Bitmaps.Empty();
    F.Map().SizeX = F.Map().SizeY = 1024;
    std::vector<FColor> Big(1024 * 1024, FColor(1, 2, 3, 4));
    F.Map().GetTextureData(0, Big.data(), 4096, TEXF_RGBA8, 0);
    EXPECT_EQ(Big[0], FColor(1, 2, 3, 4));
    // So does a light map outside its level's model.
    FLightMap Stray;
    // It has a valid level but is no element of that model's LightMaps array.
    Stray.Level = F.Level;
    Stray.SizeX = Stray.SizeY = 1;
    FColor One(9, 9, 9, 9);
    Stray.GetTextureData(0, &One, 4, TEXF_RGBA8, 0);
    EXPECT_EQ(One, FColor(9, 9, 9, 9));
}

TEST(LightMapPages, TextureAnswers)
{
    FLightMapFixture F;
    FLightMap& M = F.Map();
    M.OffsetX = 24, M.OffsetY = 40;
    // Cleared so that the level found after GetChild can only have come from the page.
    M.Level = nullptr;
    EXPECT_EQ(M.GetFormat(), TEXF_RRRGGGBBB);
    EXPECT_EQ(M.GetUClamp() + M.GetVClamp(), 2);
    EXPECT_EQ(M.GetWidth(), 8);

    FLightMapTexture Page;
    Page.Level = F.Level;
    // The page holds indices into the model's light maps, not pointers, so 99 counts as a child
    // yet leads to nothing.
    Page.LightMaps.AddItem(F.Model->LightMaps.Num() - 1);
    Page.LightMaps.AddItem(99);
    Page.StaticTexture.Width = 16, Page.StaticTexture.Height = 8;
    EXPECT_EQ(Page.GetNumChildren(), 2);
    INT X = -1, Y = -1;
    EXPECT_EQ(Page.GetChild(0, &X, &Y), &M);
    EXPECT_EQ(X, 24);
    EXPECT_EQ(Y, 40);
    EXPECT_EQ(M.Level, F.Level) << "the child takes the page's level";
    EXPECT_EQ(Page.GetChild(1, &X, &Y), nullptr) << "an index past the model's light maps";
    EXPECT_EQ(Page.GetChild(2, &X, &Y), nullptr);
    // 4 bytes for each of 16 * 8 texels make 512. The index list counts by its capacity, not by
    // the entries in use.
    EXPECT_EQ(Page.MemFootprint(), 4 * 16 * 8 + 4 * Page.LightMaps.Capacity + (INT)sizeof(FLightMapTexture));
    Page.StaticTexture.Width = 0;
    EXPECT_EQ(Page.MemFootprint(), 4 * Page.LightMaps.Capacity + (INT)sizeof(FLightMapTexture));
}

TEST(LightMapPages, StaticTexelsAreCopiedAndDropped)
{
    FStaticLightMapTexture T;
    // The client pointer is global to all textures, so it is put back before the temporary client
    // is freed.
    UClient* Saved = UTexture::__Client;
    UNullClient* Client = NewBareObject<UNullClient>("LightMapClient");
    UTexture::__Client = Client;
    EXPECT_EQ(T.GetFirstMip(), 0);
    Client->LightmapDetail = 1;
    EXPECT_EQ(T.GetFirstMip(), 1);
    UTexture::__Client = nullptr;
    EXPECT_EQ(T.GetFirstMip(), 0);
    UTexture::__Client = Saved;
    appFree(Client);

    for (BYTE B : {1, 2, 3})
        T.Data[0].AddItem(B);
    T.Data[1].AddItem(7);
    BYTE Out[4] = {0, 0, 0, 0};
    T.GetTextureData(2, Out, 0, TEXF_P8, 0);
    EXPECT_EQ(Out[0], 7) << "any mip but 0 is the reduced copy";
    // A capacity of 0 shows that the memory itself was released, not merely the count reset.
    EXPECT_EQ(T.Data[1].Capacity, 0);
    T.GetTextureData(0, Out, 0, TEXF_P8, 0);
    EXPECT_EQ(Out[2], 3);
    EXPECT_EQ(T.Data[0].Num(), 0) << "dropped after the copy";
    EXPECT_EQ(T.Data[0].Capacity, 0);
    T.Data[0].AddItem(5);
    T.FreeTextureData(0);
    EXPECT_EQ(T.Data[0].Num(), 0);
}
