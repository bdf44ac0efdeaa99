// Version forms, narrowed fields, construction and reference walks of the
// engine's stored records.
#include <gtest/gtest.h>

#include "core/XnCacheID.h"
#include "materials/XnFont.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "mesh/XnTerrain.h"
#include "physics/XnFPoly.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "physics/XnStaticMeshCollision.h"
#include "render/XnStoredVertices.h"
#include "softbody/XnSoftBody.h"
#include "tests/fixtures/RecordArchive.h"

namespace
{
// Little-endian bytes built field by field, for stored forms written by hand.
struct FBytes
{
    // The append methods add here in stored order and return *this, so a chain of calls reads from
    // left to right as the record's layout.
    std::vector<BYTE> B;
    // The cast keeps the low eight bits, which lets U16 and U32 hand their value down whole and
    // shift the rest: U32(0x12345602) appends 02 56 34 12.
    FBytes& U8(DWORD V)
    {
        B.push_back((BYTE)V);
        return *this;
    }
    FBytes& U16(DWORD V) { return U8(V).U8(V >> 8); }
    FBytes& U32(DWORD V) { return U16(V).U16(V >> 16); }
    FBytes& F32(FLOAT F)
    {
        DWORD V;
        appMemcpy(&V, &F, 4);
        return U32(V);
    }
    FBytes& Floats(INT N, FLOAT F = 0.0f)
    {
        for (INT i = 0; i < N; i++)
            F32(F);
        return *this;
    }
    FBytes& Zeros(INT N)
    {
        for (INT i = 0; i < N; i++)
            U8(0);
        return *this;
    }
    TArray<BYTE> Array() const { return ArrayOf(B); }
};

FRecordVersions Versions(INT Package, INT Licensee)
{
    FRecordVersions V;
    V.Package = Package;
    V.Licensee = Licensee;
    return V;
}

// Fails the test on a read error and, with ExpectEnd, unless the reader stops exactly at the last
// byte. A field read too wide or left out thus shows up even when no expectation looks at it.
template <typename T>
void Load(const TArray<BYTE>& Bytes, T& Value, FRecordVersions V = FRecordVersions(), bool ExpectEnd = true)
{
    FRecordReader Reader(Bytes, V);
    Reader << Value;
    EXPECT_FALSE(Reader.ErrorFlag);
    if (ExpectEnd)
    {
        EXPECT_EQ(Reader.Offset, Bytes.Count);
    }
}

template <typename T>
std::vector<BYTE> Save(T& Value, FRecordVersions V = FRecordVersions())
{
    FRecordWriter Writer(V);
    Writer << Value;
    return BytesOf(Writer.Bytes);
}

// Turns a number into a recognisable address for the reference walks, which compare pointers. No
// object stands behind it, so it must not be dereferenced.
UObject* Obj(DWORD Value)
{
    return (UObject*)(uintptr_t)Value;
}
} // namespace

TEST(RecordCacheIds, OneCounterServesEveryKind)
{
    // As after start-up (a restart in place restores the counter).
    GCacheIndex = 0;
    // Declared and asked in the same order, the three show the shared counter above the low byte
    // and their kind in it: 0xE1 is count 0 of kind 0xE1, 0x1E0 is count 1 of kind 0xE0, 0x2E2 is
    // count 2 of kind 0xE2.
    FBspSection Section;
    FStaticLightMapTexture Texture;
    FRawIndexBuffer Indices;
    EXPECT_EQ(Section.Vertices.GetCacheId(), 0xE1u);
    EXPECT_EQ(Texture.GetCacheId(), 0x1E0u);
    EXPECT_EQ(Indices.GetCacheId(), 0x2E2u);

    TArray<FBspSection> Sections;
    TArray<BYTE> Two = FBytes()
                           .U8(2)
                           .U8(0).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFF)
                           .U8(0).U32(0).U32(0).U32(0).U32(0).U32(0xFFFFFFFF)
                           .Array();
    Load(Two, Sections);
    ASSERT_EQ(Sections.Num(), 2);
    // Both sections were stored with identical bytes, so the differing ids cannot come from the
    // file: each element takes its own count and shares the kind in the low byte.
    EXPECT_NE(Sections(0).Vertices.CacheId, Sections(1).Vertices.CacheId);
    EXPECT_EQ(Sections(0).Vertices.CacheId & 0xFF, 0xE1u);
    EXPECT_EQ(Sections(1).Vertices.CacheId & 0xFF, 0xE1u);
}

TEST(RecordModel, LeafIgnoresItsTrailingPlacesOnLoad)
{
    TArray<FLeaf> Leaves;
    // The compact index 0x81 has its sign bit set over the value 1, so it reads as -1. The 0x05
    // and the two words behind it are consumed but dropped, which is why saving writes zeros in
    // their places.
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
    // Bit 0 of the first word and bit 31 of the second are zones 0 and 63, the two ends of an
    // 8-byte mask. The flags 0xE3 lose their top three bits and become 0x03.
    Old.Floats(4, 1.0f).U32(0x00000001).U32(0x80000000).U8(0xE3);
    for (INT i = 0; i < 7; i++)
        Old.U8(i);
    Old.Floats(8).U8(1).U8(2).U8(3).U32(4).U32(5).U32(0xAAAAAAAA).U32(0xBBBBBBBB);
    FBspNode Node;
    Load(Old.Array(), Node, Versions(95, 8));
    EXPECT_EQ(Node.NodeFlags, 0x03);
    EXPECT_TRUE(Node.ZoneMask.Contains(0));
    EXPECT_TRUE(Node.ZoneMask.Contains(63));
    EXPECT_EQ(Node.ZoneMask.Words[2] | Node.ZoneMask.Words[3], 0u);
    // The old form has none of these three, so they must come out as -1; the filler words would
    // show here if they were taken for fields.
    EXPECT_EQ(Node.iSection, -1);
    EXPECT_EQ(Node.iFirstVertex, -1);
    EXPECT_EQ(Node.iLightMap, -1);
    EXPECT_EQ(Node.iLeaf[1], 5);
    EXPECT_EQ(Node.iRenderBound, 6);

    // A stored zone mask longer than sixteen bytes: the rest is ignored.
    FBytes Long;
    // Byte 15 is 0x80, so its top bit is zone 15 * 8 + 7 = 127, the last one held. The four 0xFF
    // bytes must still be stepped over for the reader to end at the right place.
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
    // The word 0x12345602 narrows to its low byte, FloorIndexDown 2. The 7 is CircumstantialType,
    // 0xDDDDDDDD is passed over, and 1 and 16.0 are bCircumstantial and LightMapScale.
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
    // Seventeen vertices need 51 floats; 200 follow, so the failure comes from the count and not
    // from running out of bytes.
    TArray<BYTE> TooMany = FBytes().U8(17).Floats(200).Array();
    FRecordReader Reader(TooMany);
    Reader << Poly;
    EXPECT_TRUE(Reader.CriticalErrorFlag);
    EXPECT_EQ(Poly.NumVertices, 0);

    // Version 77: pans folded into the base; no light-map scale stored.
    FBytes Old;
    // U is (2, 0, 0) and its pan is 4, so the base moves by 4 / 4 = 1 times U, from 0 to -2. V is
    // zero, and its zero length must not spoil the result.
    Old.U8(0).Floats(3).Floats(3).F32(2.0f).Floats(2).Floats(3).U32(0).U32(0).U32(0).U32(0).U8(0).U8(0);
    Old.U16(4).U16(0);
    FPoly P;
    // Preset to something other than 32 to show that loading replaces a scale the old form lacks.
    P.LightMapScale = 8.0f;
    Load(Old.Array(), P, Versions(77, 5));
    EXPECT_FLOAT_EQ(P.Base.X, -2.0f) << "base moved by pan / |U|^2 along U";
    EXPECT_EQ(P.LightMapScale, 32.0f);
}

TEST(RecordStaticMesh, CollisionIndicesKeepTheirLowBits)
{
    TArray<FStaticMeshCollisionTriangle> Triangles;
    // Material index 256 and vertex index 65541 as compact indices.
    FBytes B;
    // 0x45 holds 5 in its low six bits and announces more; the next two bytes add a multiple of
    // 65536, so sixteen bits keep 5. 0x40 0x04 is 4 << 6 = 256, whose low byte is 0.
    B.U8(1).Floats(16).U8(1).U8(2).U8(0x45).U8(0x80).U8(0x20).U8(0x40).U8(0x04);
    Load(B.Array(), Triangles);
    ASSERT_EQ(Triangles.Num(), 1);
    EXPECT_EQ(Triangles(0).VertexIndices[2], 5);
    EXPECT_EQ(Triangles(0).MaterialIndex, 0);
}

TEST(RecordStaticMesh, TriangleChannelsAndColours)
{
    FStaticMeshTriangle T;
    T.Vertices[0] = T.Vertices[1] = T.Vertices[2] = FVector(0, 0, 0);
    T.NumUVs = 2;
    // Memory is indexed by corner, then channel, but the file holds all corners of channel 0
    // before channel 1. This pair therefore lands at offset 64, not 48.
    T.UVs[0][1] = {1, 2};
    T.Colors[0] = FColor(10, 20, 30, 40);
    const std::vector<BYTE> Bytes = Save(T);
    ASSERT_EQ(Bytes.size(), 108u);
    // Channel 1 starts at 36 + 4 + 24; corner 0 comes first.
    FLOAT U;
    appMemcpy(&U, &Bytes[64], 4);
    EXPECT_EQ(U, 1.0f);
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + 88, Bytes.begin() + 92), (std::vector<BYTE>{10, 20, 30, 40}));

    TArray<BYTE> TooMany = FBytes().Floats(9).U32(9).Floats(200).Array();
    FStaticMeshTriangle Loaded;
    FRecordReader Reader(TooMany);
    Reader << Loaded;
    EXPECT_TRUE(Reader.CriticalErrorFlag);
}

TEST(RecordStaticMesh, LoadedSectionTakesEveryStoredValue)
{
    TArray<FStaticMeshSection> Sections;
    Load(FBytes().U8(1).U32(0).U16(0).U16(0).U16(0).U16(0).U16(0).Array(), Sections);
    EXPECT_EQ(Sections(0).MinVertexIndex, 0);
    EXPECT_EQ(Sections(0).MaxVertexIndex, 0);
    FStaticMeshSection Fresh;
    EXPECT_EQ(Fresh.MinVertexIndex, 0xFFFF);
}

TEST(RecordLightMaps, TextureSizesAndPalette)
{
    // Lazy loading is on to show that loading this texture overrides it and puts the global back
    // afterwards.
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
    // The older form lacks the palette, 256 * 4 = 1024 bytes, and both sizes, 2 * 4 = 8; loading
    // then falls back to 512 by 512.
    EXPECT_EQ(OldBytes.size(), Current.size() - 1024 - 8);
    Load(ArrayOf(OldBytes), Old, Versions(118, 21));
    EXPECT_EQ(Old.SizeX, 512);
    EXPECT_EQ(Old.SizeY, 512);
    GLazyLoad = 0;
}

TEST(RecordAnimation, OldTracksConvertTheirKeys)
{
    FBytes B;
    B.U32(5);
    // Scaled by 32767 and cut toward zero: 0.5 gives 16383.5 and stays 16383.
    B.U8(2).F32(1.0f).F32(-1.0f).F32(0.5f).F32(0.0f).Floats(4, 0.25f);
    // Scaled by 100 into signed 16 bits: 400.0 becomes 40000, which wraps to 40000 - 65536 =
    // -25536.
    B.U8(2).F32(12.345f).F32(400.0f).F32(-0.5f).Floats(3);
    // Cut to a whole number, then to its low byte: 300 becomes 44. 3e9 does not fit a signed
    // 32-bit integer, and converting it there directly is undefined in C++, so the conversion has
    // to go through a type that holds it.
    B.U8(3).F32(3.9f).F32(300.0f).F32(3000000000.0f);
    AnalogTrack T;
    *new (T.KeyTimes) BYTE = 77; // replaced, not appended to
    Load(B.Array(), T, Versions(123, 18));
    EXPECT_EQ(T.Flags, 5u);
    ASSERT_EQ(T.KeyQuats.Num, 2);
    EXPECT_EQ(T.KeyQuats(0).X, 32767);
    EXPECT_EQ(T.KeyQuats(0).Y, -32767);
    EXPECT_EQ(T.KeyQuats(0).Z, 16383);
    EXPECT_EQ(T.KeyQuats(1).W, 8191);
    ASSERT_EQ(T.KeyPositions.Num, 2);
    EXPECT_EQ(T.KeyPositions(0).X, 1234);
    EXPECT_EQ(T.KeyPositions(0).Y, -25536);
    EXPECT_EQ(T.KeyPositions(0).Z, -50);
    ASSERT_EQ(T.KeyTimes.Num, 3);
    EXPECT_EQ(T.KeyTimes(0), 3);
    EXPECT_EQ(T.KeyTimes(1), 44);
    EXPECT_EQ(T.KeyTimes(2), 0x00) << "3e9 = 0xB2D05E00";

    // The current form: no key times means no block.
    AnalogTrack Empty;
    Load(FBytes().U32(0).U8(0).U8(0).U8(0).Array(), Empty, Versions(123, 19));
    EXPECT_EQ(Empty.KeyTimes.Data, nullptr);
    EXPECT_EQ(Empty.KeyTimes.Num, 0);
}

TEST(RecordAnimation, NarrowedFieldsKeepTheirLowBits)
{
    MotionChunk Chunk;
    FBytes B;
    B.Floats(3).F32(2.0f).U32(0x1234).U32(7).U8(1).U32(0xFFFFFFFF).U8(0).U32(0).U8(0).U8(0).U8(0);
    Load(B.Array(), Chunk);
    EXPECT_EQ(Chunk.ChunkByte, 0x34);
    EXPECT_EQ(Chunk.ChunkWord, 7u);
    Chunk.ChunkByte = 200;
    const std::vector<BYTE> Saved = Save(Chunk);
    // Widened without a sign: a signed byte would save 200 as C8 FF FF FF.
    EXPECT_EQ(std::vector<BYTE>(Saved.begin() + 16, Saved.begin() + 20), (std::vector<BYTE>{200, 0, 0, 0}));

    struct FRateCase
    {
        FLOAT Rate;
        BYTE Expected;
    };
    for (const FRateCase& C : {FRateCase{30.0f, 30}, FRateCase{7.9f, 7}, FRateCase{300.0f, 44}})
    {
        FMeshAnimSeq Seq;
        // Frame numbers keep sixteen bits, so 0x10001 gives 1 and 70000 gives 70000 - 65536 =
        // 4464.
        Load(FBytes().U32(0).U32(0).U8(0).U32(0x10001).U32(70000).U8(0).F32(C.Rate).Array(), Seq);
        EXPECT_EQ(Seq.FrameRate, C.Expected) << C.Rate;
        EXPECT_EQ(Seq.FirstFrame, 1);
        EXPECT_EQ(Seq.FrameCount, 4464);
    }
}

TEST(RecordAnimation, ChannelStoresTheFadeTargetBeforeItsTime)
{
    MeshAnimChannel C;
    C.BlendToAlphaTarget = 0.25f;
    C.BlendToAlphaTime = 2.0f;
    const std::vector<BYTE> Bytes = Save(C);
    ASSERT_EQ(Bytes.size(), 29u * 4);
    // 0.25 is 0x3E800000 and 2.0 is 0x40000000, so the bytes show which of the two comes first.
    const INT Target = 23 * 4;
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + Target, Bytes.begin() + Target + 8),
              (std::vector<BYTE>{0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40}));
}

TEST(RecordSkeletalMesh, InMemoryArchivesCarryMoreThanPackages)
{
    FSkelMeshSection Section;
    Section.SectionData.AddItem(1);
    Section.SectionData.AddItem(2);
    EXPECT_EQ(Save(Section).size(), 18u);
    FRecordVersions Memory;
    Memory.Persistent = 0;
    // The 3 extra bytes are SectionData's count and its two items, which a package leaves out.
    EXPECT_EQ(Save(Section, Memory).size(), 18u + 3);

    FLODMeshSection Lod;
    new (Lod.Stream.Vertices) FAnimMeshVertex();
    Lod.IndexBuffer.Indices.AddItem(1);
    FLODMeshSection Loaded;
    Load(ArrayOf(Save(Lod)), Loaded);
    EXPECT_EQ(Loaded.Stream.Vertices.Num(), 0);
    EXPECT_EQ(Loaded.IndexBuffer.Indices.Num(), 0);
}

TEST(RecordSkeletalMesh, ReloadingModelsDetachesTheOldLazyArrays)
{
    TArray<FStaticLODModel> Models;
    new (Models) FStaticLODModel();
    Models(0).Points.AddItem(FVector(1, 2, 3));
    const std::vector<BYTE> Bytes = Save(Models);

    GLazyLoad = 1;
    const TArray<BYTE> Source = ArrayOf(Bytes);
    FRecordReader Reader(Source);
    TArray<FStaticLODModel> Loaded;
    Reader << Loaded;
    ASSERT_EQ(Reader.Loaders.size(), 4u);
    EXPECT_EQ(Loaded(0).Points.Num(), 0) << "waiting for Load";
    Loaded(0).Points.Load();
    EXPECT_EQ(Loaded(0).Points.Num(), 1);

    // Reading again into a filled array destroys the old model, whose four loaders must leave the
    // reader; otherwise eight would be listed, half of them belonging to freed arrays.
    Reader.Seek(0);
    Reader << Loaded;
    EXPECT_EQ(Reader.Loaders.size(), 4u) << "the old models' loaders are gone";
    for (FLazyLoader* Loader : Reader.Loaders)
        EXPECT_GT(Loader->LoaderPosition, 0);
    GLazyLoad = 0;
}

TEST(RecordProjectors, ReferenceWalkSkipsExpiredProjections)
{
    FProjectorRenderInfo Live, Expired;
    Live.Material = Obj(0x10), Live.Projector = Obj(0x20);
    Expired.Material = Obj(0x30), Expired.Projector = Obj(0x40);
    Expired.Expires = (FLOAT)(appSeconds() - 10.0);

    FTerrainSectorProjectorInfo Infos[2];
    Infos[0].RenderInfo = &Live;
    Infos[1].RenderInfo = &Expired;
    FReferenceCollector Collector;
    for (FTerrainSectorProjectorInfo& Info : Infos)
        Collector << Info;
    EXPECT_EQ(Collector.References, (std::vector<UObject*>{Obj(0x10), Obj(0x20)}));

    FBspNode Node;
    FBspNodeProjectorInfo& Entry = *new (Node.Projectors) FBspNodeProjectorInfo();
    Entry.RenderInfo = &Live;
    new (Entry.Vertices) FVector(1, 1, 1);
    // Appending can move the array's storage, so Entry is filled before this and must not be used
    // after it.
    FBspNodeProjectorInfo& Gone = *new (Node.Projectors) FBspNodeProjectorInfo();
    Gone.RenderInfo = &Expired;
    new (Gone.Vertices) FVector(2, 2, 2);
    new (Gone.Vertices) FVector(3, 3, 3);
    FReferenceCollector NodeCollector;
    NodeCollector << Node;
    EXPECT_EQ(NodeCollector.References, (std::vector<UObject*>{Obj(0x10), Obj(0x20)}));
    // The entry list and the live entry's one vertex; nothing of the expired
    // entry's polygon.
    EXPECT_EQ(NodeCollector.CountedNum, 2 * sizeof(FBspNodeProjectorInfo) + sizeof(FVector));

    TArray<FProjectorRelativeRenderInfo> Relative;
    new (Relative) FProjectorRelativeRenderInfo();
    Relative(0).RenderInfo = &Expired;
    FReferenceCollector RelativeCollector;
    RelativeCollector << Relative;
    EXPECT_TRUE(RelativeCollector.References.empty());
    EXPECT_EQ(Save(Relative), std::vector<BYTE>{1}) << "only the count reaches a file";

    FFontPage Page;
    Page.Material = Obj(0x50);
    FReferenceCollector PageCollector;
    PageCollector << Page;
    EXPECT_EQ(PageCollector.References, (std::vector<UObject*>{nullptr, Obj(0x50)}));
    EXPECT_EQ(Save(Page).size(), 5u);
}

TEST(RecordSoftBody, RenderVertexBufferAnswersTheRenderer)
{
    FSBRenderVertexBuffer Buffer;
    FVertexComponent Components[4];
    EXPECT_EQ(Buffer.GetSize(), 0);
    EXPECT_EQ(Buffer.GetStride(), 48);
    ASSERT_EQ(Buffer.GetComponents(Components), 3);
    EXPECT_EQ(Components[2].Type, 2);
    EXPECT_EQ(Components[2].Function, 4);

    for (INT i = 0; i < 3; i++)
        new (Buffer.Vertices) FSBRenderVertex();
    EXPECT_EQ(Buffer.GetSize(), 144);
    void* Raw = nullptr;
    Buffer.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, Buffer.Vertices.GetData());
    Buffer.GetRawStreamData(&Raw, 2);
    // The second argument is a vertex index: 2 * 48 = 96 bytes into the array.
    EXPECT_EQ((BYTE*)Raw, (BYTE*)Buffer.Vertices.GetData() + 96);

    TArray<FSBVertex> Particles;
    new (Particles) FSBVertex();
    Particles(0).Flags = 0x80000001u;
    TArray<FSBVertex> Loaded;
    Load(ArrayOf(Save(Particles)), Loaded);
    EXPECT_EQ(Loaded(0).Flags, 0x80000001u) << "flags are stored whole";
}

TEST(RecordStreams, LayoutsAsTheRendererReadsThem)
{
    // (type, function) pairs of each stream, with its stride.
    struct FLayoutCase
    {
        const char* Name;
        FVertexStream* Stream;
        INT Stride;
        std::vector<std::pair<INT, INT>> Components;
    };
    FBspVertexStream Bsp;
    FAnimMeshVertexStream Anim;
    FSBRenderVertexBuffer SoftBody;
    FTerrainVertexStream Terrain;
    FStaticMeshUVStream UV;
    UV.CoordinateIndex = 1;
    const FLayoutCase Cases[] = {
        {"bsp", &Bsp, 48, {{1, 0}, {1, 1}, {2, 4}, {2, 5}}},
        {"anim", &Anim, 48, {{1, 0}, {1, 1}, {2, 4}}},
        {"soft body", &SoftBody, 48, {{1, 0}, {1, 1}, {2, 4}}},
        {"terrain", &Terrain, 48, {{1, 0}, {1, 1}, {4, 2}, {2, 4}}},
        {"uv", &UV, 8, {{2, 5}}},
    };
    for (const FLayoutCase& C : Cases)
    {
        // Comparing the collected vector checks the number and order of components as well as
        // their pairs; the longest case fills four of the eight.
        FVertexComponent Components[8];
        const INT Num = C.Stream->GetComponents(Components);
        std::vector<std::pair<INT, INT>> Got;
        for (INT i = 0; i < Num; i++)
            Got.emplace_back(Components[i].Type, Components[i].Function);
        EXPECT_EQ(Got, C.Components) << C.Name;
        EXPECT_EQ(C.Stream->GetStride(), C.Stride) << C.Name;
    }
}
