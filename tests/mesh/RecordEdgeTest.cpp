// Version forms, narrowed fields and construction of the meshes' and
// animations' stored records.
#include <gtest/gtest.h>

#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnStaticMesh.h"
#include "physics/XnStaticMeshCollision.h"
#include "tests/fixtures/RecordBytes.h"

// Indices are stored in the variable-length compact form but held in narrower fields, so a stored
// value that is too large loses its high bits on loading instead of raising an error.
TEST(RecordStaticMesh, CollisionIndicesKeepTheirLowBits)
{
    TArray<FStaticMeshCollisionTriangle> Triangles;
    // Material index 256 and vertex index 65541 as compact indices.
    FBytes B;
    // One triangle: sixteen plane floats, then vertex indices 1, 2 and the three bytes 0x45 0x80
    // 0x20, then the material as 0x40 0x04. A first byte holds six value bits, with 0x40 meaning
    // that more follow; later bytes hold seven. The 0x20 therefore lands above bit 15 and only the
    // 5 survives, while 4 << 6 = 256 leaves 0 in a byte.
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
    // The corner is the first subscript and the channel the second, whereas the stored form puts
    // all corners of channel 0 before those of channel 1.
    T.UVs[0][1] = {1, 2};
    T.Colors[0] = FColor(10, 20, 30, 40);
    const std::vector<BYTE> Bytes = Save(T);
    // 36 for the corners, 4 for NumUVs, 2 * 24 for the channels, 12 for the colours and 8 for the
    // material index and smoothing mask.
    ASSERT_EQ(Bytes.size(), 108u);
    // Channel 1 starts at 36 + 4 + 24; corner 0 comes first.
    FLOAT U;
    appMemcpy(&U, &Bytes[64], 4);
    EXPECT_EQ(U, 1.0f);
    // The colours follow both channels: 36 + 4 + 48 = 88.
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + 88, Bytes.begin() + 92), (std::vector<BYTE>{10, 20, 30, 40}));

    // Nine channels would need 216 bytes and 800 follow, so the error has to come from the count
    // itself and not from running out of data.
    TArray<BYTE> TooMany = FBytes().Floats(9).U32(9).Floats(200).Array();
    FStaticMeshTriangle Loaded;
    FRecordReader Reader(TooMany);
    Reader << Loaded;
    EXPECT_TRUE(Reader.CriticalErrorFlag);
}

TEST(RecordStaticMesh, LoadedSectionTakesEveryStoredValue)
{
    TArray<FStaticMeshSection> Sections;
    // A stored zero must replace the 0xFFFF that a new section starts with, which the last check
    // confirms as the default.
    Load(FBytes().U8(1).U32(0).U16(0).U16(0).U16(0).U16(0).U16(0).Array(), Sections);
    EXPECT_EQ(Sections(0).MinVertexIndex, 0);
    EXPECT_EQ(Sections(0).MaxVertexIndex, 0);
    FStaticMeshSection Fresh;
    EXPECT_EQ(Fresh.MinVertexIndex, 0xFFFF);
}

TEST(RecordAnimation, OldTracksConvertTheirKeys)
{
    FBytes B;
    B.U32(5);
    // Old tracks hold plain floats: two quaternions of four, two positions of three and three key
    // times, each list behind its count.
    B.U8(2).F32(1.0f).F32(-1.0f).F32(0.5f).F32(0.0f).Floats(4, 0.25f);
    B.U8(2).F32(12.345f).F32(400.0f).F32(-0.5f).Floats(3);
    B.U8(3).F32(3.9f).F32(300.0f).F32(3000000000.0f);
    AnalogTrack T;
    *new (T.KeyTimes) BYTE = 77; // replaced, not appended to
    Load(B.Array(), T, Versions(123, 18));
    EXPECT_EQ(T.Flags, 5u);
    ASSERT_EQ(T.KeyQuats.Num, 2);
    // Quaternion parts are scaled by 32767 and truncated: 0.5 gives 16383.5, kept as 16383, and
    // 0.25 gives 8191.
    EXPECT_EQ(T.KeyQuats(0).X, 32767);
    EXPECT_EQ(T.KeyQuats(0).Y, -32767);
    EXPECT_EQ(T.KeyQuats(0).Z, 16383);
    EXPECT_EQ(T.KeyQuats(1).W, 8191);
    ASSERT_EQ(T.KeyPositions.Num, 2);
    // Positions are scaled by 100 and cut to 16 bits: 12.345 becomes 1234, and 400 becomes 40000,
    // which wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(T.KeyPositions(0).X, 1234);
    EXPECT_EQ(T.KeyPositions(0).Y, -25536);
    EXPECT_EQ(T.KeyPositions(0).Z, -50);
    ASSERT_EQ(T.KeyTimes.Num, 3);
    // Times keep the low byte of their whole part: 3.9 gives 3 and 300 gives 300 - 256 = 44.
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
    // In order: three floats, the track time, ChunkByte and ChunkWord as 32-bit values, a list
    // with the single entry -1, an empty track list, and a last track with zero flags and three
    // empty key lists.
    B.Floats(3).F32(2.0f).U32(0x1234).U32(7).U8(1).U32(0xFFFFFFFF).U8(0).U32(0).U8(0).U8(0).U8(0);
    Load(B.Array(), Chunk);
    EXPECT_EQ(Chunk.ChunkByte, 0x34);
    EXPECT_EQ(Chunk.ChunkWord, 7u);
    Chunk.ChunkByte = 200;
    const std::vector<BYTE> Saved = Save(Chunk);
    // ChunkByte starts at 12 + 4 = 16. 200 has its top bit set and must be widened with zeros, not
    // with its sign.
    EXPECT_EQ(std::vector<BYTE>(Saved.begin() + 16, Saved.begin() + 20), (std::vector<BYTE>{200, 0, 0, 0}));

    struct FRateCase
    {
        FLOAT Rate;
        BYTE Expected;
    };
    for (const FRateCase& C : {FRateCase{30.0f, 30}, FRateCase{7.9f, 7}, FRateCase{300.0f, 44}})
    {
        FMeshAnimSeq Seq;
        // Both frame numbers are stored in 32 bits and kept in 16: 0x10001 leaves 1, and 70000 -
        // 65536 = 4464. The rate is a stored float cut to a byte, so 300 leaves 44.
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
    // The target is word 23 of the 29. 0.25 is 0x3E800000 and 2.0 is 0x40000000, both
    // little-endian, so swapped fields would show here.
    const INT Target = 23 * 4;
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + Target, Bytes.begin() + Target + 8),
              (std::vector<BYTE>{0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40}));
}

TEST(RecordSkeletalMesh, SectionsAndModelsCarryTheirStreamsEverywhere)
{
    // Only in-memory archives carry a section's bytes...
    FSkelMeshSection Section;
    Section.SectionData.AddItem(1);
    Section.SectionData.AddItem(2);
    EXPECT_EQ(Save(Section).size(), 18u);
    FRecordVersions Memory;
    Memory.Persistent = 0;
    // The extra 3 bytes are the count and the two entries of SectionData.
    EXPECT_EQ(Save(Section, Memory).size(), 18u + 3);

    // ...while an old section's stream and index buffer, and a model's extra
    // indices, are in packages too.
    FLODMeshSection Lod;
    new (Lod.Stream.Vertices) FAnimMeshVertex();
    Lod.Stream.Vertices(0).U = 0.5f;
    Lod.Stream.Revision = 3;
    Lod.IndexBuffer.Indices.AddItem(1);
    const std::vector<BYTE> LodBytes = Save(Lod);
    // Nine words, then the vertex stream as count, one 32-byte vertex and revision, then the index
    // buffer as count, one 16-bit index and revision.
    EXPECT_EQ(LodBytes.size(), 18u + 1 + 32 + 4 + 1 + 2 + 4);
    FLODMeshSection Loaded;
    Load(ArrayOf(LodBytes), Loaded);
    ASSERT_EQ(Loaded.Stream.Vertices.Num(), 1);
    EXPECT_EQ(Loaded.Stream.Vertices(0).U, 0.5f);
    EXPECT_EQ(Loaded.Stream.Revision, 3);
    EXPECT_EQ(Loaded.IndexBuffer.Indices.Num(), 1);

    FStaticLODModel Model;
    Model.ExtraIndices.AddItem(7);
    Model.ExtraIndices.AddItem(8);
    const std::vector<BYTE> ModelBytes = Save(Model);
    // The extra indices end the model: a count of 2, then 7 and 8 in 16 bits each.
    EXPECT_EQ(std::vector<BYTE>(ModelBytes.end() - 5, ModelBytes.end()), (std::vector<BYTE>{2, 7, 0, 8, 0}));
    FStaticLODModel LoadedModel;
    Load(ArrayOf(ModelBytes), LoadedModel);
    ASSERT_EQ(LoadedModel.ExtraIndices.Num(), 2);
    EXPECT_EQ(LoadedModel.ExtraIndices(1), 8);
}

TEST(RecordSkeletalMesh, ReloadingModelsDetachesTheOldLazyArrays)
{
    TArray<FStaticLODModel> Models;
    new (Models) FStaticLODModel();
    Models(0).Points.AddItem(FVector(1, 2, 3));
    const std::vector<BYTE> Bytes = Save(Models);

    // Switched on only after saving, so the reads below leave the lazy arrays unloaded.
    GLazyLoad = 1;
    const TArray<BYTE> Source = ArrayOf(Bytes);
    FRecordReader Reader(Source);
    // Declared after Reader, so the models are destroyed first, while the reader that lists their
    // loaders still exists.
    TArray<FStaticLODModel> Loaded;
    Reader << Loaded;
    // One model registers four loaders, one for each of its lazy arrays.
    ASSERT_EQ(Reader.Loaders.size(), 4u);
    EXPECT_EQ(Loaded(0).Points.Num(), 0) << "waiting for Load";
    Loaded(0).Points.Load();
    EXPECT_EQ(Loaded(0).Points.Num(), 1);

    // Reading into the same array replaces its model. If the old lazy arrays did not take their
    // loaders off the reader's list, it would hold eight, four of them pointing into destroyed
    // models.
    Reader.Seek(0);
    Reader << Loaded;
    EXPECT_EQ(Reader.Loaders.size(), 4u) << "the old models' loaders are gone";
    for (FLazyLoader* Loader : Reader.Loaders)
        EXPECT_GT(Loader->LoaderPosition, 0);
    // The flag is global and would otherwise make later tests load lazily as well.
    GLazyLoad = 0;
}
