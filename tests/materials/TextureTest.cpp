/*
 * Checks textures apart from any import: storing and loading their levels, the texel operations,
 * animation, level of detail, colours, palettes and the interface that rendering uses. MipChain
 * builds a texture whose levels repeat one texel, so the expected bytes can be worked out by hand.
 * FLoaded passes such a texture through a writer and a reader; levels not read at once stay empty
 * until PostLoad. Other tests change level arrays and sizes directly to reach the edge cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/XnCacheID.h"
#include "materials/XnTexture.h"
#include "tests/materials/MaterialFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/RecordBytes.h"

namespace
{
// A texture of Count levels halving from U x V, each texel of every level
// holding the bytes of Texel (Bytes per texel).
UTexture* MipChain(BYTE Format, INT U, INT V, INT Count, std::vector<BYTE> Texel)
{
    UTexture* T = Make<UTexture>();
    T->Format = Format;
    T->USize = U;
    T->VSize = V;
    T->Mips.Empty(Count);
    for (INT i = 0; i < Count; i++)
    {
        // The shift runs out for the shorter side first: at 4096 x 512, level 9 is 8 x 1 and level
        // 12 is 1 x 1. Without the floor of 1 such levels would have no texels.
        const INT W = std::max(U >> i, 1), H = std::max(V >> i, 1);
        FMipmap& Mip = *new (T->Mips) FMipmap();
        Mip.USize = W, Mip.VSize = H;
        Mip.UBits = appCeilLogTwo(W), Mip.VBits = appCeilLogTwo(H);
        const INT Size = (INT)Texel.size();
        // Texel must have as many bytes as Format needs, one for TEXF_P8 and four for TEXF_RGBA8,
        // because the array is sized from it alone.
        Mip.DataArray.Add(W * H * Size);
        for (INT t = 0; t < W * H * Size; t++)
            Mip.DataArray(t) = Texel[t % Size];
    }
    return T;
}

// A texture read back from Source's stored form, its script-stored fields
// (sizes, format, flags) copied first as a package's properties would give
// them. The reader stays with the texture for its deferred levels.
struct FLoaded
{
    TArray<BYTE> Bytes;
    FRecordReader* Reader = nullptr;
    UTexture* Texture = nullptr;

    FLoaded(UTexture* Source, INT Version = 123)
    {
        FRecordWriter Writer(Versions(Version, 0));
        Source->Serialize(Writer);
        Bytes = Writer.Bytes;
        Texture = Make<UTexture>();
        Texture->Format = Source->Format;
        Texture->USize = Source->USize;
        Texture->VSize = Source->VSize;
        Texture->bKeepAllMips = Source->bKeepAllMips;
        Texture->bProcedural = Source->bProcedural;
        // No test stores 7 here, so the values found after loading must have been written by
        // Serialize.
        Texture->LODScale = Texture->LODExtra = 7;
        Reader = new FRecordReader(Bytes, Versions(Version, 0));
        Texture->Serialize(*Reader);
        EXPECT_FALSE(Reader->ErrorFlag);
    }
    // PostLoad has to be called while this object lives, since the waiting levels are read through
    // Reader. The texture itself is not deleted here.
    ~FLoaded() { delete Reader; }
    std::string Present() const
    {
        std::string S;
        for (const FMipmap& Mip : Texture->Mips)
            S += Mip.IsPresent() ? 'x' : '.';
        return S;
    }
};
} // namespace

TEST(TextureLoading, WhichLevelsAreReadAtOnce)
{
    {
        FLoaded Big(MipChain(TEXF_P8, 1024, 1024, 11, {7}));
        EXPECT_EQ(Big.Present(), ".xxxxxxxxxx");
        Big.Texture->PostLoad();
        EXPECT_EQ(Big.Present(), "xxxxxxxxxxx");
        EXPECT_EQ(Big.Texture->Mips(0).DataArray.Num(), 1024 * 1024);
        EXPECT_EQ(Big.Texture->Mips(0).DataArray(12345), 7);
    }
    {
        // Levels 0 to 2 are above 512 wide, level 3 is read by its size,
        // level 4 is past the first four and the eight smallest start at 5.
        FLoaded Wide(MipChain(TEXF_P8, 4096, 512, 13, {1}));
        EXPECT_EQ(Wide.Present(), "...x.xxxxxxxx");
        UTexture* Keep = MipChain(TEXF_P8, 4096, 512, 13, {1});
        Keep->bKeepAllMips = 1;
        FLoaded Kept(Keep);
        EXPECT_EQ(Kept.Present(), "xxxxxxxxxxxxx");
    }
}

TEST(TextureLoading, PostLoadReordersEveryPresentColourLevel)
{
    FLoaded Colour(MipChain(TEXF_RGBA8, 256, 256, 9, {1, 2, 3, 255}));
    // With nine levels, level 0 is outside the eight smallest and waits. PostLoad has to read it
    // before reordering, or that level would keep the old byte order.
    EXPECT_EQ(Colour.Present(), ".xxxxxxxx");
    Colour.Texture->PostLoad();
    for (FMipmap& Mip : Colour.Texture->Mips)
    {
        ASSERT_EQ(Mip.DataArray.Num(), Mip.USize * Mip.VSize * 4);
        const BYTE* T = Mip.DataArray.GetTypedData();
        // The first and third bytes change places and the fourth is halved, 255 to 127. Checking
        // the last texel as well as the first catches a loop that stops short.
        const INT Last = Mip.DataArray.Num() - 4;
        EXPECT_EQ(std::vector<BYTE>(T, T + 4), (std::vector<BYTE>{3, 2, 1, 127})) << Mip.USize;
        EXPECT_EQ(std::vector<BYTE>(T + Last, T + Last + 4), (std::vector<BYTE>{3, 2, 1, 127})) << Mip.USize;
    }

    // A whole 4 x 4 texture of one level; the palette made when none is set.
    FLoaded Small(MipChain(TEXF_RGBA8, 4, 4, 1, {10, 20, 30, 200}));
    Small.Texture->PostLoad();
    EXPECT_EQ(Small.Texture->Mips(0).DataArray(60), 30);
    EXPECT_EQ(Small.Texture->Mips(0).DataArray(63), 100);
    UPalette* Grey = Small.Texture->Palette;
    ASSERT_NE(Grey, nullptr);
    EXPECT_EQ(Grey->GetOuter(), Small.Texture->GetOuter());
    ASSERT_EQ(Grey->Colors.Num(), 256);
    EXPECT_EQ(Grey->Colors(200), FColor(200, 200, 200, 0));
}

TEST(TextureLoading, VersionsClampsAndProceduralLevels)
{
    UTexture* Source = MipChain(TEXF_P8, 8, 8, 1, {5});
    Source->LODScale = 3;
    Source->LODExtra = 4;
    {
        // At 122 both fields come back as 0 although the source has 3 and 4; at 123 they are read
        // from the data.
        FLoaded Old(Source, 122);
        EXPECT_EQ(Old.Texture->LODScale, 0);
        EXPECT_EQ(Old.Texture->LODExtra, 0);
        FLoaded New(Source, 123);
        EXPECT_EQ(New.Texture->LODScale, 3);
        EXPECT_EQ(New.Texture->LODExtra, 4);
        New.Texture->UClamp = -5;
        New.Texture->VClamp = 100;
        New.Texture->PostLoad();
        EXPECT_EQ(New.Texture->UClamp, 0);
        EXPECT_EQ(New.Texture->VClamp, 8);
    }

    // Procedural texels are never stored; every level comes back zeroed at
    // its own size.
    UTexture* Procedural = MipChain(TEXF_P8, 8, 4, 2, {9});
    Procedural->bProcedural = 1;
    {
        FLoaded Back(Procedural);
        ASSERT_EQ(Back.Texture->Mips.Num(), 2);
        EXPECT_EQ(Back.Texture->Mips(0).DataArray.Num(), 32);
        EXPECT_EQ(Back.Texture->Mips(1).DataArray.Num(), 8);
        EXPECT_EQ(Back.Texture->Mips(0).DataArray(31), 0);
    }
    EXPECT_EQ(Procedural->Mips(0).DataArray(0), 0) << "saving zeroes the source's levels too";

    // A procedural level of negative size or too many texels fails the load
    // naming the texture.
    for (INT Size : {-4, 65536})
    {
        // 65536 x 65536 is 2^32, which is 0 in 32 bits and would look like a level without texels,
        // and -4 gives a negative product. Either must end in the thrown message caught below.
        Procedural->Mips(1).USize = Size;
        Procedural->Mips(1).VSize = 65536;
        try
        {
            FLoaded Bad(Procedural);
            ADD_FAILURE() << Size;
        }
        catch (const char* Message)
        {
            EXPECT_NE(std::string(Message).find("Texture"), std::string::npos) << Message;
        }
    }
}

TEST(TextureOps, ClearAndArithmeticStayWithinTheLevelsBytes)
{
    UTexture* T = MipChain(TEXF_RGBA8, 2, 2, 2, {1, 1, 1, 1});
    T->Clear(1);
    EXPECT_EQ(T->Mips(1).DataArray(0), 1);
    T->Clear(2);
    EXPECT_EQ(T->Mips(0).DataArray(15), 0);
    EXPECT_EQ(T->Mips(1).DataArray(3), 0);

    // FColor is built red first but stored blue first, so 30, 20, 10, 40 lands as 10, 20, 30, 40.
    // Byte 12 opens the last texel of the 2 x 2 level.
    T->Clear(FColor(30, 20, 10, 40));
    EXPECT_EQ(std::vector<BYTE>(&T->Mips(0).DataArray(12), &T->Mips(0).DataArray(12) + 4),
              (std::vector<BYTE>{10, 20, 30, 40}));

    // A level holding one row of an 8 x 8 texture: only its 8 texels change.
    UTexture* Short = MipChain(TEXF_RGBA8, 8, 1, 1, {0, 0, 0, 0});
    // The sizes now promise 64 texels, 256 bytes, while the array still holds 32, so Clear and
    // ArithOp have to stop at the array's end.
    Short->VSize = 8;
    Short->Mips(0).VSize = 8;
    Short->Clear(FColor(1, 2, 3, 4));
    EXPECT_EQ(Short->Mips(0).DataArray.Num(), 32);
    EXPECT_EQ(Short->Mips(0).DataArray(31), 4);
    UTexture* Source = MipChain(TEXF_RGBA8, 8, 8, 1, {9, 9, 9, 9});
    Source->Mips(0).DataArray.Remove(4, Source->Mips(0).DataArray.Num() - 4); // one texel left
    Short->ArithOp(Source, TAO_Assign);
    EXPECT_EQ(Short->Mips(0).DataArray(0), 9);
    EXPECT_EQ(Short->Mips(0).DataArray(4), 0) << "missing source texels read 0";

    // A palettised destination is left alone.
    UTexture* Indexed = MipChain(TEXF_P8, 2, 2, 1, {5});
    Indexed->Clear(FColor(1, 2, 3, 4));
    Indexed->ArithOp(Source, TAO_Assign);
    EXPECT_EQ(Indexed->Mips(0).DataArray(0), 5);
}

TEST(TextureOps, ArithmeticCombinations)
{
    // The destination is 10, 20, 30, 40 and the source 250, 5, 100, 200. Sums stop at 255 and
    // differences at 0; products are scaled and cut, so 10 * 250 / 255 = 9.8 gives 9. One minus
    // alpha is 55, and 30 * 55 / 255 = 6.5 gives 6. The four L cases place 100, the source's red
    // byte, in one channel, and the bare 10 leaves the destination as it was.
    struct FCase
    {
        INT Op;
        std::vector<BYTE> Result; // blue, green, red, alpha
    } Cases[] = {
        {TAO_Assign, {250, 5, 100, 200}},      {TAO_Add, {255, 25, 130, 240}},
        {TAO_Subtract, {0, 15, 0, 0}},         {TAO_Multiply, {9, 0, 11, 31}},
        {TAO_AssignAlpha, {200, 200, 200, 255}}, {TAO_MultiplyOneMinusAlpha, {2, 4, 6, 255}},
        {TAO_AssignLtoR, {10, 20, 100, 40}},   {TAO_AssignLtoG, {10, 100, 30, 40}},
        {TAO_AssignLtoB, {100, 20, 30, 40}},   {TAO_AssignLtoA, {10, 20, 30, 100}},
        {10, {10, 20, 30, 40}},
    };
    UTexture* Source = MipChain(TEXF_RGBA8, 1, 1, 1, {250, 5, 100, 200});
    for (const FCase& C : Cases)
    {
        UTexture* Dest = MipChain(TEXF_RGBA8, 1, 1, 1, {10, 20, 30, 40});
        Dest->ArithOp(Source, (ETextureArithOp)C.Op);
        EXPECT_EQ(std::vector<BYTE>(Dest->Mips(0).DataArray.GetTypedData(),
                                    Dest->Mips(0).DataArray.GetTypedData() + 4),
                  C.Result)
            << C.Op;
    }
    // A source of another format gives zero texels; a half-size source is
    // stretched.
    UTexture* Dest = MipChain(TEXF_RGBA8, 2, 2, 1, {10, 20, 30, 40});
    Dest->ArithOp(MipChain(TEXF_P8, 1, 1, 1, {99}), TAO_Add);
    EXPECT_EQ(Dest->Mips(0).DataArray(0), 10);
    Dest->ArithOp(Source, TAO_Assign);
    EXPECT_EQ(Dest->Mips(0).DataArray(12), 250);
}

TEST(TextureOps, InitSizesPerFormat)
{
    // Init(3, 5) rounds the sizes up to 4 x 8 but keeps 3 as the clamp. TEXF_RGBA8 and TEXF_G16
    // count the 15 texels asked for, TEXF_P4 halves 15 and cuts it to 7, and TEXF_P8 takes the
    // rounded size, 32.
    struct FCase
    {
        BYTE Format;
        INT Bytes;
    } Cases[] = {{TEXF_RGBA8, 60}, {TEXF_G16, 30}, {TEXF_P4, 7}, {TEXF_P4_PADDED, 16}, {TEXF_P8_PADDED, 16}, {TEXF_P8, 32}};
    for (const FCase& C : Cases)
    {
        UTexture* T = Make<UTexture>();
        T->Format = C.Format;
        T->Init(3, 5);
        ASSERT_EQ(T->Mips.Num(), 1);
        EXPECT_EQ(T->Mips(0).DataArray.Num(), C.Bytes) << (INT)C.Format;
        EXPECT_EQ(T->Mips(0).USize, 4);
        EXPECT_EQ(T->Mips(0).VSize, 8);
        EXPECT_EQ(T->UClamp, 3);
        EXPECT_EQ(T->VBits, 3);
    }
}

TEST(TextureAnimation, FrameTimingAndChains)
{
    UTexture* A = Make<UTexture>();
    UTexture* B = Make<UTexture>();
    A->AnimNext = B;
    A->MaxFrameRate = 200.0f; // limited to 100: 0.01 s between frames
    // 0.009 s is short of a frame; 0.002 s more makes 0.011 and steps once. The 0.001 left over is
    // dropped, as Accumulator is then 0.
    A->Tick(0.009f);
    EXPECT_EQ(A->AnimCurrent, nullptr);
    A->Tick(0.002f);
    EXPECT_EQ(A->AnimCurrent, B);
    EXPECT_EQ(A->Accumulator, 0.0f);
    A->Tick(0.011f);
    EXPECT_EQ(A->AnimCurrent, A) << "the chain starts again";

    // Without a frame-rate limit every tick steps; priming steps first.
    UTexture* C = Make<UTexture>();
    // A still links to B, so the chain is C, A, B, and three steps in one tick move to A, to B and
    // back to C. PrimeCurrent then equals PrimeCount.
    C->AnimNext = A;
    C->PrimeCount = 2;
    C->Tick(0.0f);
    EXPECT_EQ(C->AnimCurrent, C) << "two primes and one step: C, A, C";
    EXPECT_EQ(C->PrimeCurrent, 2);

    // Get updates at a new time and answers the current frame.
    UTexture* D = Make<UTexture>();
    D->AnimNext = B;
    D->bRealtime = 1;
    EXPECT_EQ(D->Get(D->LastUpdateTime, nullptr), D);
    EXPECT_EQ(D->Get(D->LastUpdateTime + 1.0f, nullptr), B);
    EXPECT_TRUE(D->bRealtimeChanged);
}

TEST(TextureDetail, DefaultLevelOfDetail)
{
    UNullClient* Client = ConstructObject<UNullClient>(UNullClient::StaticClass());
    ASSERT_EQ(UTexture::__Client, Client);
    UTexture* T = MipChain(TEXF_P8, 256, 256, 9, {0});
    // The limits act on how many of the nine levels remain: a detail of 2 with a minimum of 8 is
    // cut back to 1, as 9 - 1 = 8, and a detail of 3 with a maximum of 5 is raised to 4. LODSet 0
    // and 4 give 0 whatever the detail, and a detail of 9 stops at the last level, 8.
    struct FCase
    {
        BYTE LODSet, Detail;
        INT MinLOD, MaxLOD, Lod;
    } Cases[] = {
        {1, 2, 8, 9, 1}, {1, 2, 0, 100, 2}, {1, 3, 0, 5, 4}, {2, 1, 0, 100, 1},
        {3, 3, 0, 100, 3}, {0, 3, 0, 100, 0}, {4, 3, 0, 100, 0}, {1, 9, 0, 100, 8},
    };
    for (const FCase& C : Cases)
    {
        T->LODSet = C.LODSet;
        Client->TextureDetail = Client->SkinDetail = Client->LightmapDetail = C.Detail;
        Client->TextureMinLOD = C.MinLOD;
        Client->TextureMaxLOD = C.MaxLOD;
        EXPECT_EQ(T->DefaultLOD(), C.Lod) << (INT)C.LODSet << " " << (INT)C.Detail;
    }
    T->Mips(0).USize = 8;
    EXPECT_EQ(T->DefaultLOD(), 0) << "a top level below 9 texels";
    // Unhooking the client also keeps it from later tests. The width goes back to 256 so that the
    // 0 comes from the missing client and not from the small top level.
    UTexture::__Client = nullptr;
    T->Mips(0).USize = 256;
    EXPECT_EQ(T->DefaultLOD(), 0);
}

TEST(TextureColours, HueSaturationBrightness)
{
    // Hue is a circle of 256 steps from red: 64 is a quarter turn, half red and full green, and
    // 128 is cyan. Saturation runs backwards, 0 for the pure colour and 255 for white.
    struct FCase
    {
        BYTE H, S, V;
        FPlane Colour;
    } Cases[] = {
        {0, 0, 255, FPlane(1, 0, 0, 1)},   {0, 255, 255, FPlane(1, 1, 1, 1)},
        {128, 0, 255, FPlane(0, 1, 1, 1)}, {0, 0, 0, FPlane(0, 0, 0, 1)},
        {64, 0, 255, FPlane(0.5f, 1, 0, 1)},
    };
    for (const FCase& C : Cases)
    {
        const FPlane P = FGetHSV(C.H, C.S, C.V);
        EXPECT_NEAR(P.X, C.Colour.X, 1e-6) << (INT)C.H;
        EXPECT_NEAR(P.Y, C.Colour.Y, 1e-6) << (INT)C.H;
        EXPECT_NEAR(P.Z, C.Colour.Z, 1e-6) << (INT)C.H;
        EXPECT_EQ(P.W, 1.0f);
    }
}

TEST(TexturePalettes, AnEqualPaletteInTheSameOuterReplacesANewOne)
{
    UPackage* Here = UObject::CreatePackage(nullptr, "PaletteHere");
    UPackage* There = UObject::CreatePackage(nullptr, "PaletteThere");
    auto Palette = [](UObject* Outer, FColor C) {
        UPalette* P = Make<UPalette>(Outer);
        P->Colors.AddItem(FColor(1, 2, 3, 4));
        P->Colors.AddItem(C);
        return P;
    };
    UPalette* First = Palette(Here, FColor(5, 6, 7, 8));
    UPalette* Elsewhere = Palette(There, FColor(5, 6, 7, 8));
    EXPECT_EQ(Elsewhere->ReplaceWithExisting(), Elsewhere);
    UPalette* Other = Palette(Here, FColor(5, 6, 7, 9));
    EXPECT_EQ(Other->ReplaceWithExisting(), Other);
    UPalette* Twin = Palette(Here, FColor(5, 6, 7, 8));
    // The index must be read first, because ReplaceWithExisting deletes Twin and the pointer may
    // not be used afterwards. For the same reason Twin is left out of the deletes below.
    const INT TwinIndex = Twin->GetIndex();
    EXPECT_EQ(Twin->ReplaceWithExisting(), First);
    EXPECT_EQ(UObject::GObjObjects(TwinIndex), nullptr);
    // Nothing stays for a later test to find.
    for (UObject* Object : {(UObject*)First, (UObject*)Elsewhere, (UObject*)Other, (UObject*)Here, (UObject*)There})
        delete Object;
}

TEST(TextureResources, IdentityAndRevision)
{
    // Read before the texture is made, since the identity uses the counter's value from before
    // construction. A counter of 5 gives 0x5E0.
    const DWORD Counter = GCacheIndex;
    UTexture* T = Make<UTexture>();
    EXPECT_EQ(T->RenderInterface->GetCacheId(), ((QWORD)Counter << 8) | 0xE0);
    EXPECT_EQ(T->GetRenderInterface(), T->RenderInterface);
    EXPECT_EQ(T->RenderInterface->GetUTexture(), T);
    EXPECT_EQ(T->RenderInterface->GetTextureInterface(), T->RenderInterface);
    EXPECT_EQ(T->RenderInterface->GetCubemapInterface(), nullptr);

    T->bRealtime = 1;
    const INT Before = T->RenderInterface->GetRevision();
    EXPECT_EQ(Before, 1);
    // Asking for the revision uses up the change: the first call after the update goes up by one
    // and the second repeats the number.
    T->Update(T->LastUpdateTime + 0.5f);
    EXPECT_EQ(T->RenderInterface->GetRevision(), Before + 1);
    EXPECT_EQ(T->RenderInterface->GetRevision(), Before + 1);

    UCubemap* Cube = Make<UCubemap>();
    EXPECT_EQ(Cube->GetRenderInterface()->GetCacheId(), ((QWORD)Cube->GetIndex() << 8) | 0xE0);
    FStaticCubemap* Resource = Cube->CubemapRenderInterface;
    EXPECT_EQ(Resource->GetCubemap(), Cube);
    UTexture* Faces[2] = {Make<UTexture>(), Make<UTexture>()};
    Cube->Faces[1] = Faces[0];
    Cube->Faces[4] = Faces[1];
    // Three flags are raised, two faces and the cube itself, and each adds one to a starting
    // revision of 1, giving 4. The call clears them, so asking again changes nothing.
    Faces[0]->bRealtimeChanged = Faces[1]->bRealtimeChanged = Cube->bRealtimeChanged = 1;
    EXPECT_EQ(Resource->GetRevision(), 4);
    EXPECT_FALSE(Faces[0]->bRealtimeChanged || Faces[1]->bRealtimeChanged || Cube->bRealtimeChanged);
    EXPECT_EQ(Resource->GetRevision(), 4);
}

TEST(TextureResources, MipRangeOverThePresentLevels)
{
    UTexture* T = MipChain(TEXF_P8, 1024, 1024, 11, {1});
    FStaticTexture* R = T->RenderInterface;
    EXPECT_EQ(R->GetFirstMip(), 0);
    EXPECT_EQ(R->GetNumMips(), 11);
    T->Mips(0).DataArray.Empty();
    T->Mips(1).DataArray.Empty();
    T->Mips(10).DataArray.Empty();
    EXPECT_EQ(R->GetFirstMip(), 2);
    // This is no count: eight levels still hold data, and the value is one past the last of them,
    // level 9.
    EXPECT_EQ(R->GetNumMips(), 10);
    for (FMipmap& Mip : T->Mips)
        Mip.DataArray.Empty();
    // With no level present the first falls back to 3, eight from the end, and the number to the
    // full 11.
    EXPECT_EQ(R->GetFirstMip(), 3);
    EXPECT_EQ(R->GetNumMips(), 11);
    T->bKeepAllMips = 1;
    EXPECT_EQ(R->GetFirstMip(), 0);
    EXPECT_EQ(R->GetRawTextureData(11), nullptr);
    EXPECT_EQ(R->GetRawTextureData(-1), nullptr);
    EXPECT_EQ(R->GetWidth(), 1024);
}
