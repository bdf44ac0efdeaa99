// The soft body's render vertex buffer as the renderer reads it.
#include <gtest/gtest.h>

#include "softbody/XnSoftBody.h"
#include "tests/fixtures/RecordBytes.h"

TEST(RecordSoftBody, RenderVertexBufferAnswersTheRenderer)
{
    FSBRenderVertexBuffer Buffer;
    FVertexComponent Components[4];
    EXPECT_EQ(Buffer.GetSize(), 0);
    EXPECT_EQ(Buffer.GetStride(), 48);
    ASSERT_EQ(Buffer.GetComponents(Components), 3);
    EXPECT_EQ(Components[2].Type, 2);
    EXPECT_EQ(Components[2].Function, 4);

    // Three vertices at a stride of 48 bytes make 144. The second argument of GetRawStreamData
    // counts vertices, not bytes, so 2 has to land 2 * 48 = 96 bytes in.
    for (INT i = 0; i < 3; i++)
        new (Buffer.Vertices) FSBRenderVertex();
    EXPECT_EQ(Buffer.GetSize(), 144);
    void* Raw = nullptr;
    Buffer.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, Buffer.Vertices.GetData());
    Buffer.GetRawStreamData(&Raw, 2);
    EXPECT_EQ((BYTE*)Raw, (BYTE*)Buffer.Vertices.GetData() + 96);

    TArray<FSBVertex> Particles;
    new (Particles) FSBVertex();
    // The highest and the lowest bit are both set, so stored flags cut down to fewer bits would
    // fail the comparison.
    Particles(0).Flags = 0x80000001u;
    TArray<FSBVertex> Loaded;
    Load(ArrayOf(Save(Particles)), Loaded);
    EXPECT_EQ(Loaded(0).Flags, 0x80000001u) << "flags are stored whole";
}
