// The stored render resources: their constructed values, their stored forms
// (loading and saving by one routine), the class constant behind the data
// size and the refusal of the abstract classes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/resources/XnRenderResources.h"
#include "tests/fixtures/NameArchive.h"

namespace
{
template <class T>
T* NewResource()
{
    return ConstructObject<T>(T::StaticClass());
}

// Runs the object's own Serialize into memory and returns everything it wrote, the common part
// included.
TArray<BYTE> Stored(UObject* Object)
{
    FNameWriter Writer;
    Object->Serialize(Writer);
    return Writer.Bytes;
}

// The bytes after the common record (a native object without script
// properties stores only the None name that ends its tags).
std::vector<BYTE> Record(UObject* Object)
{
    // The object is stored twice, once in full and once through the base class only. The length of
    // the second gives the number of leading bytes to skip.
    const TArray<BYTE> Bytes = Stored(Object);
    FNameWriter Common;
    Object->UObject::Serialize(Common);
    return std::vector<BYTE>(Bytes.begin() + Common.Bytes.Num(), Bytes.end());
}

// Lays out each value as four bytes, lowest first: 0x11223344 becomes 44 33 22 11.
std::vector<BYTE> Words(std::initializer_list<DWORD> Values)
{
    std::vector<BYTE> Out;
    for (DWORD V : Values)
        for (INT i = 0; i < 4; i++)
            Out.push_back((BYTE)(V >> (8 * i)));
    return Out;
}

// Reads stored bytes into a new object, or into the given one when a test needs to see what
// happens to existing contents. The offset check demands that loading uses up every byte, so a
// size mismatch between saving and loading shows here.
template <class T>
T* Loaded(const TArray<BYTE>& Bytes, T* Into = nullptr)
{
    T* Object = Into ? Into : NewResource<T>();
    FNameReader Reader(Bytes);
    Object->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Reader.Offset, Bytes.Num());
    return Object;
}
} // namespace

TEST(RenderResources, StreamsConstructWithTheirClassValues)
{
    struct FCase
    {
        UVertexStreamBase* Stream;
        // Stride is the element's size in memory, which can exceed its stored size: a vector takes
        // 16 bytes in memory and 12 when stored.
        INT Stride, Kind;
    } Cases[] = {
        {NewResource<UVertexStreamVECTOR>(), 16, 1},   {NewResource<UVertexStreamCOLOR>(), 4, 2},
        {NewResource<UVertexStreamUV>(), 8, 3},        {NewResource<UVertexBuffer>(), 64, 4},
        {NewResource<UVertexStreamPosNormTex>(), 48, 5},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Stream->GetClass()->GetName());
        EXPECT_EQ(C.Stream->Stride, C.Stride);
        EXPECT_EQ(C.Stream->StreamKind, C.Kind);
        EXPECT_EQ(C.Stream->StreamFlags, 0u);
        EXPECT_EQ(C.Stream->ResourceWord, 0u);
        EXPECT_EQ(C.Stream->GetDataSize(), 0);
        EXPECT_EQ(C.Stream->GetClass()->GetSuperClass(), UVertexStreamBase::StaticClass());
        // An empty stream: the common record, its four words and a count 0.
        C.Stream->ResourceWord = 0x11223344;
        // Values that differ from the stride and kind, so that words stored in the wrong order are
        // noticed.
        C.Stream->StreamFlags = 7;
        // The stored order is the resource word, stride, flags and kind.
        std::vector<BYTE> Expected = Words({0x11223344, (DWORD)C.Stride, 7, (DWORD)C.Kind});
        // A count of zero takes a single byte.
        Expected.push_back(0);
        EXPECT_EQ(Record(C.Stream), Expected);
        delete C.Stream;
    }
}

TEST(RenderResources, ElementsStoreWithoutTheirPaddingWords)
{
    UVertexStreamVECTOR* Vectors = NewResource<UVertexStreamVECTOR>();
    Vectors->Data.AddItem(FVector(1, 2, 3));
    Vectors->Data.AddItem(FVector(4, 5, 6));
    const std::vector<BYTE> Bytes = Record(Vectors);
    ASSERT_EQ(Bytes.size(), 16u + 1 + 24) << "four words, the count, two elements of 12 bytes";
    FLOAT Y = 0;
    // The elements begin at byte 17. The second one's Y is 12 + 4 bytes further, at 33, an
    // unaligned place, hence the copy.
    std::memcpy(&Y, &Bytes[17 + 16], 4);
    EXPECT_EQ(Y, 5.0f) << "the second element's Y";

    // Each element type's stored size: the count, then that many bytes per
    // element.
    struct FCase
    {
        URenderResource* Resource;
        // Header is 16 for the streams, which store four words, and 4 for the skin and index
        // buffers, which store one.
        size_t Header, Element;
    };
    UVertexStreamCOLOR* Colors = NewResource<UVertexStreamCOLOR>();
    Colors->Data.AddItem(FColorHack{{10, 20, 30, 40}});
    UVertexStreamUV* UVs = NewResource<UVertexStreamUV>();
    UVs->Data.AddItem(FUV2Data{0.5f, 0.25f});
    UVertexStreamPosNormTex* PosNormTex = NewResource<UVertexStreamPosNormTex>();
    // Stored as 12 + 12 + 4 * 4 = 40 bytes.
    PosNormTex->Data.AddItem(FPosNormTexData{FVector(1, 2, 3), FVector(0, 0, 1), {1, 2, 3, 4}});
    UVertexBuffer* Buffer = NewResource<UVertexBuffer>();
    // Stored as 12 + 12 + 5 * 4 = 44 bytes.
    Buffer->Data.AddItem(FUntransformedVertex{FVector(1, 2, 3), FVector(0, 1, 0), {1, 2, 3, 4, 5}});
    USkinVertexBuffer* Skin = NewResource<USkinVertexBuffer>();
    // Stored as 12 + 12 + 10 * 4 = 64 bytes.
    Skin->Vertices.AddItem(FSkinVertex{FVector(1, 2, 3), FVector(1, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    UIndexBuffer* Indices = NewResource<UIndexBuffer>();
    // The largest 16-bit value, which would come back as -1 if it were read as signed.
    Indices->Indices.AddItem(65535);
    const FCase Cases[] = {{Colors, 16, 4},    {UVs, 16, 8}, {PosNormTex, 16, 40},
                           {Buffer, 16, 44},   {Skin, 4, 64}, {Indices, 4, 2}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Resource->GetClass()->GetName());
        EXPECT_EQ(Record(C.Resource).size(), C.Header + 1 + C.Element);
    }
    EXPECT_EQ(Record(Colors).back(), 40) << "colour bytes in memory order";

    // Round trips: an index of 65535 stays 65535; the skin vertex's last
    // word and the vertex buffer's normal come back.
    EXPECT_EQ(Loaded<UIndexBuffer>(Stored(Indices))->Indices(0), 65535);
    EXPECT_EQ(Loaded<USkinVertexBuffer>(Stored(Skin))->Vertices(0).Values[9], 10u);
    EXPECT_EQ(Loaded<UVertexBuffer>(Stored(Buffer))->Data(0).Normal, FVector(0, 1, 0));
    EXPECT_EQ(Loaded<UVertexStreamPosNormTex>(Stored(PosNormTex))->Data(0).TexData[3], 4.0f);
    for (const FCase& C : Cases)
        delete C.Resource;
    delete Vectors;
}

TEST(RenderResources, LoadingKeepsStoredWordsAndReplacesTheElements)
{
    // A stored stride and kind unlike the class's are kept; the data size
    // still counts 16 bytes per vector.
    UVertexStreamVECTOR* Odd = NewResource<UVertexStreamVECTOR>();
    // The class constructs with a stride of 16 and a kind of 1, so the values set here can only
    // come from the stored bytes.
    Odd->Stride = 12;
    Odd->StreamKind = 9;
    Odd->Data.AddItem(FVector(1, 1, 1));
    Odd->Data.AddItem(FVector(2, 2, 2));
    Odd->Data.AddItem(FVector(3, 3, 3));
    const TArray<BYTE> Bytes = Stored(Odd);

    UVertexStreamVECTOR* Into = NewResource<UVertexStreamVECTOR>();
    // More elements than are stored, so that appending (13) or leaving old ones behind (10) would
    // both show.
    for (INT i = 0; i < 10; i++)
        Into->Data.AddItem(FVector(9, 9, 9));
    Loaded(Bytes, Into);
    EXPECT_EQ(Into->Stride, 12);
    EXPECT_EQ(Into->StreamKind, 9);
    ASSERT_EQ(Into->Data.Num(), 3) << "replaced";
    // The old room for ten is not kept: the array is sized exactly to the stored count.
    EXPECT_EQ(Into->Data.Capacity, 3);
    EXPECT_EQ(Into->Data(2), FVector(3, 3, 3));
    // 3 * 16 = 48. Using the loaded stride of 12 would give 36.
    EXPECT_EQ(Into->GetDataSize(), 48);
    EXPECT_EQ(Into->GetData(), (void*)Into->Data.GetData());
    delete Odd;
    delete Into;
}

TEST(RenderResources, ACountNeedingMoreBytesThanAreLeftAllocatesNothing)
{
    UVertexStreamPosNormTex* Stream = NewResource<UVertexStreamPosNormTex>();
    Stream->Data.AddItem(FPosNormTexData{});
    // The tail is a one-byte count followed by one 40-byte element, which puts the count 41 bytes
    // from the end.
    TArray<BYTE> Bytes = Stored(Stream);
    // Two elements claimed, one stored (40 bytes short).
    Bytes(Bytes.Num() - 41) = 2;
    UVertexStreamPosNormTex* Into = NewResource<UVertexStreamPosNormTex>();
    // Read directly because Loaded expects a reader without errors.
    FNameReader Reader(Bytes);
    Into->Serialize(Reader);
    EXPECT_TRUE(Reader.ErrorFlag);
    EXPECT_TRUE(Reader.CriticalErrorFlag);
    // The count is checked against the bytes left before any room is made, so a bad count cannot
    // cause a large allocation.
    EXPECT_EQ(Into->Data.Num(), 0);
    EXPECT_EQ(Into->Data.GetData(), nullptr) << "nothing allocated";
    delete Stream;
    delete Into;
}

TEST(RenderResources, TheAbstractClassesMakeNoObject)
{
    for (UClass* Class : {URenderResource::StaticClass(), UVertexStreamBase::StaticClass()})
    {
        SCOPED_TRACE(Class->GetName());
        EXPECT_TRUE(Class->ClassFlags & CLASS_Abstract);
        // Construction of an abstract class is refused with a null result, which callers have to
        // expect.
        EXPECT_EQ(UObject::StaticConstructObject(Class, (UObject*)UObject::GetTransientPackage(), NAME_None, 0, nullptr, GNull), nullptr);
    }
    // Class names are registered without the leading U of the C++ type.
    EXPECT_STREQ(UIndexBuffer::StaticClass()->GetSuperClass()->GetName(), "RenderResource");
    EXPECT_STREQ(USkinVertexBuffer::StaticClass()->GetName(), "SkinVertexBuffer");
}
