// Version forms, narrowed fields and cache ids of the level model's and its
// light maps' stored records.
#include <gtest/gtest.h>

#include "core/XnCacheID.h"
#include "physics/XnFPoly.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "render/FRawIndexBuffer.h"
#include "tests/fixtures/RecordBytes.h"

// An id is the shared counter times 256 plus a low byte for the kind of record: counts 0, 1 and 2
// give 0x0E1, 0x1E0 and 0x2E2. The objects are declared in the order they are asked, so both steps
// run in the same sequence.
TEST(RecordCacheIds, OneCounterServesEveryKind)
{
    // As after start-up (a restart in place restores the counter).
    GCacheIndex = 0;
    FBspSection Section;
    FStaticLightMapTexture Texture;
    FRawIndexBuffer Indices;
    EXPECT_EQ(Section.Vertices.GetCacheId(), 0xE1u);
    EXPECT_EQ(Texture.GetCacheId(), 0x1E0u);
    EXPECT_EQ(Indices.GetCacheId(), 0x2E2u);

    TArray<FBspSection> Sections;
    // One count byte, then two sections of 21 bytes: an empty vertex count, four zero words and a
    // word of -1.
    TArray<BYTE> Two = FBytes()
                           .U8(2)
                           .U8(0).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFF)
                           .U8(0).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFF)
                           .Array();
    Load(Two, Sections);
    ASSERT_EQ(Sections.Num(), 2);
    EXPECT_NE(Sections(0).Vertices.CacheId, Sections(1).Vertices.CacheId);
    // The low byte alone is compared, since the upper part depends on the counter's value when the
    // array was loaded.
    EXPECT_EQ(Sections(0).Vertices.CacheId & 0xFF, 0xE1u);
    EXPECT_EQ(Sections(1).Vertices.CacheId & 0xFF, 0xE1u);
}

TEST(RecordModel, LeafIgnoresItsTrailingPlacesOnLoad)
{
    TArray<FLeaf> Leaves;
    // 0x81 is the compact index for -1. The nine bytes after it are given values on purpose, so
    // that the zeros saved below show they were dropped and not carried through.
    Load(FBytes().U8(1).U8(2).U8(0x81).U8(0x05).U32(0xFFFFFFFF).U32(7).Array(), Leaves);
    ASSERT_EQ(Leaves.Num(), 1);
    EXPECT_EQ(Leaves(0).iZone, 2);
    EXPECT_EQ(Leaves(0).iPermeating, -1);
    EXPECT_EQ(Save(Leaves), (std::vector<BYTE>{1, 2, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RecordModel, NodeOlderVersionsAndFlagMask)
{
    // Version 95, licensee 8: an 8-byte zone mask and two skipped words.
    FBytes Old;
    // The lowest bit of the first mask word is zone 0 and the highest bit of the second is zone
    // 63. Of the flags 0xE3 the load keeps the low bits, 0x03.
    Old.Floats(4, 1.0f).U32(0x00000001).U32(0x80000000).U8(0xE3);
    // Values below 64 fit a compact index of one byte, and as they all differ, a field read out of
    // place shows up.
    for (INT i = 0; i < 7; i++)
        Old.U8(i);
    Old.Floats(8).U8(1).U8(2).U8(3).U32(4).U32(5).U32(0xAAAAAAAA).U32(0xBBBBBBBB);
    FBspNode Node;
    Load(Old.Array(), Node, Versions(95, 8));
    EXPECT_EQ(Node.NodeFlags, 0x03);
    EXPECT_TRUE(Node.ZoneMask.Contains(0));
    EXPECT_TRUE(Node.ZoneMask.Contains(63));
    EXPECT_EQ(Node.ZoneMask.Words[2] | Node.ZoneMask.Words[3], 0u);
    EXPECT_EQ(Node.iSection, -1);
    EXPECT_EQ(Node.iFirstVertex, -1);
    EXPECT_EQ(Node.iLightMap, -1);
    EXPECT_EQ(Node.iLeaf[1], 5);
    EXPECT_EQ(Node.iRenderBound, 6);

    // A stored zone mask longer than sixteen bytes: the rest is ignored.
    FBytes Long;
    Long.U32(20).U8(0x01).Zeros(14).U8(0x80).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF);
    FZoneBits Bits;
    Load(Long.Array(), Bits);
    EXPECT_TRUE(Bits.Contains(0));
    EXPECT_TRUE(Bits.Contains(127));
    EXPECT_EQ(Bits.Words[1], 0u);
}

TEST(RecordModel, SurfaceOfLicensee6ReadsWideBytesAndSkips)
{
    FBytes Old;
    Old.U32(0).U32(0x80).U8(1).U8(2).U8(3).U8(4).U8(5).U32(0).Floats(4);
    // The wide word 0x12345602 is narrowed to its low byte, 2. The word 0xDDDDDDDD is skipped, so
    // it must not reach the fields on either side.
    Old.U32(0x12345602).U8(7).U32(0xDDDDDDDD).U8(1).F32(16.0f);
    FBspSurf Surf;
    Load(Old.Array(), Surf, Versions(123, 6));
    EXPECT_EQ(Surf.FloorIndexDown, 2);
    EXPECT_EQ(Surf.CircumstantialType, 7);
    EXPECT_EQ(Surf.bCircumstantial, 1);
    EXPECT_EQ(Surf.FloorIndexUp, -1) << "not stored before licensee version 7";
    EXPECT_EQ(Surf.LightMapScale, 16.0f);

    // Saving always takes the current form: four single bytes.
    Surf.FloorIndexUp = 3;
    EXPECT_EQ(Save(Surf, Versions(123, 6)).size(), 8u + 5 + 4 + 16 + 4 + 4);
}

TEST(RecordModel, PolygonLimitsAndOldForms)
{
    // More vertices than a polygon holds fails the load.
    FPoly Poly;
    // The 200 floats are more than 17 vertices and the vectors before them need, so the error
    // comes from the count and not from a short buffer.
    TArray<BYTE> TooMany = FBytes().U8(17).Floats(200).Array();
    FRecordReader Reader(TooMany);
    Reader << Poly;
    EXPECT_TRUE(Reader.CriticalErrorFlag);
    EXPECT_EQ(Poly.NumVertices, 0);

    // Version 77: pans folded into the base; no light-map scale stored.
    FBytes Old;
    Old.U8(0).Floats(3).Floats(3).F32(2.0f).Floats(2).Floats(3).U32(0).U32(0).U32(0).U32(0).U8(0).U8(0);
    // With U = (2, 0, 0) and a pan of 4, the base moves by 4 / 4 = 1 times U, backwards: X becomes
    // -2.
    Old.U16(4).U16(0);
    FPoly P;
    // A value other than 32 beforehand proves that the load sets the scale itself.
    P.LightMapScale = 8.0f;
    Load(Old.Array(), P, Versions(77, 5));
    EXPECT_FLOAT_EQ(P.Base.X, -2.0f) << "base moved by pan / |U|^2 along U";
    EXPECT_EQ(P.LightMapScale, 32.0f);
}

TEST(RecordLightMaps, TextureSizesAndPalette)
{
    GLazyLoad = 1;
    FLightMapTexture T;
    T.StaticTexture.Palette[0] = FColor(1, 2, 3, 4);
    T.StaticTexture.Data[0].AddItem(9);
    T.StaticTexture.Data[1].AddItem(8);
    T.SizeX = 64;
    const std::vector<BYTE> Current = Save(T);
    EXPECT_EQ(std::vector<BYTE>(Current.begin() + 17, Current.begin() + 21), (std::vector<BYTE>{1, 2, 3, 4}));

    FLightMapTexture Loaded;
    Load(ArrayOf(Current), Loaded);
    EXPECT_EQ(Loaded.SizeX, 64);
    EXPECT_EQ(Loaded.StaticTexture.Data[0].Num(), 1) << "read at once although lazy loading is on";
    EXPECT_EQ(Loaded.StaticTexture.Data[1].Num(), 0) << "the second array goes when the first has data";
    EXPECT_EQ(GLazyLoad, 1);
    EXPECT_EQ(GUglyHackFlags, 0);

    FLightMapTexture Old;
    const std::vector<BYTE> OldBytes = Save(T, Versions(118, 21));
    // The older form lacks the palette of 1024 bytes and the two sizes of four bytes; the sizes
    // then load as 512.
    EXPECT_EQ(OldBytes.size(), Current.size() - 1024 - 8);
    Load(ArrayOf(OldBytes), Old, Versions(118, 21));
    EXPECT_EQ(Old.SizeX, 512);
    EXPECT_EQ(Old.SizeY, 512);
    GLazyLoad = 0;
}
