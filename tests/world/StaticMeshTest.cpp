// The static mesh resource: its defaults and streams, its stored form and
// what loading leaves of it, damaged sections, tags, glow, bounds and the
// editor's collision switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XnStandIns.h"
#include "materials/XnMaterial.h"
#include "mesh/XnStaticMesh.h"
#include "tests/fixtures/RecordBytes.h"
#include "tests/world/WorldTestSupport.h"

namespace
{
FStaticMeshVertex Vertex(FLOAT X, FLOAT Y, FLOAT Z)
{
    FStaticMeshVertex V;
    V.Position = FVector(X, Y, Z);
    V.Normal = FVector(0, 0, 1);
    return V;
}

// A crate of eight corners: a strip section of four primitives and a list
// section of one triangle, colours, two UV streams, materials, two source
// triangles and two tags.
UStaticMesh* MakeCrate()
{
    UStaticMesh* Mesh = NewTestObject<UStaticMesh>();
    for (INT i = 0; i < 8; i++)
    {
        // The low three bits of i pick the side on x, y and z, so the eight vertices are the
        // corners of the bounding box set further down: i = 5 gives (10, -20, 40) and i = 7 gives
        // (10, 20, 40).
        Mesh->VertexStream.Vertices.AddItem(Vertex(i & 1 ? 10 : -10, i & 2 ? 20 : -20, i & 4 ? 40 : 0));
        // Each colour is computed from its index, so an entry read back after loading shows
        // whether it kept its place: index 3 must be (3, 6, 9, 200).
        Mesh->ColorStream.Colors.AddItem(FColor(i, 2 * i, 3 * i, 200));
        Mesh->SecondColorStream.Colors.AddItem(FColor(9, 9, 9, i));
    }
    // Slots 0 to 5 belong to the strip and slots 6 to 8 to the list. A strip of n primitives takes
    // n + 2 indices (4 + 2 = 6) and a list takes 3n (3), which makes the nine indices that the
    // damaged-section cases count against.
    for (const _WORD Index : {0, 1, 2, 3, 6, 7, 4, 5, 6})
        Mesh->IndexBuffer.Indices.AddItem(Index);
    Mesh->WireframeIndexBuffer.Indices.AddItem(0);
    Mesh->WireframeIndexBuffer.Indices.AddItem(1);
    // Placement new on the array appends an element and constructs it there. The pointer is used
    // up before the next append, which may move the array's storage.
    FStaticMeshSection* Strip = new (Mesh->Sections) FStaticMeshSection;
    Strip->IsStrip = 1, Strip->FirstIndex = 0, Strip->MinVertexIndex = 0, Strip->MaxVertexIndex = 7;
    Strip->NumTriangles = 4, Strip->NumPrimitives = 4;
    FStaticMeshSection* List = new (Mesh->Sections) FStaticMeshSection;
    List->FirstIndex = 6, List->MinVertexIndex = 4, List->MaxVertexIndex = 6, List->NumTriangles = 1;
    List->NumPrimitives = 1;
    for (INT s = 0; s < 2; s++)
    {
        // U holds the vertex number and V the stream number, so the two streams differ although
        // they are filled by the same loop.
        FStaticMeshUVStream* Stream = new (Mesh->UVStreams) FStaticMeshUVStream;
        Stream->CoordinateIndex = s;
        for (INT i = 0; i < 8; i++)
            Stream->Vertices.AddItem(FStaticMeshUV{(FLOAT)i, (FLOAT)s});
    }
    new (Mesh->Materials) FStaticMeshMaterial;
    new (Mesh->Materials) FStaticMeshMaterial;
    for (INT t = 0; t < 2; t++)
    {
        FStaticMeshTriangle* T = new (Mesh->RawTriangles) FStaticMeshTriangle;
        T->Vertices[0] = FVector(t, 0, 0), T->Vertices[1] = FVector(0, t, 0), T->Vertices[2] = FVector(0, 0, t);
        T->NumUVs = 2;
        // The one UV pair that is set lies in the last of the two sets, at corner 1. The load test
        // reads it back from triangle 1.
        T->UVs[1][1] = {0.5f, (FLOAT)t};
        T->MaterialIndex = t;
    }
    Mesh->BoundingBox = FBox(FVector(-10, -20, 0), FVector(10, 20, 40));
    Mesh->BoundingSphere = FSphere(FVector(0, 0, 20), 30);
    Mesh->ReservedWord = 77;
    Mesh->UseStrips = 1;
    // The two names differ in letter case alone, so a lookup that ignores case matches both and
    // has to pick one.
    for (const char* Name : {"CrateTop", "cratetop"})
    {
        FTags* Tag = new (Mesh->Tags) FTags;
        Tag->Name = FString(Name);
        Tag->Coords = FCoords(FVector(0, 0, 40), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
    }
    return Mesh;
}

// The lines logged while it lives.
struct FCapturedLog : FOutputDevice
{
    std::vector<std::string> Lines;
    // Member initialisers run before the constructor body, so this keeps the previous device
    // before GLog is replaced. The destructor puts it back, also when a failed ASSERT leaves the
    // test early.
    FOutputDevice* Kept = GLog;
    FCapturedLog() { GLog = this; }
    ~FCapturedLog() override { GLog = Kept; }
    void Serialize(const char* V, EName) override { Lines.push_back(V); }
};

// The mesh's stored bytes, and a new mesh loaded from them through Reader.
struct FStored
{
    // Members are initialised in the order they are declared, so Bytes has to stay above Reader,
    // which is built from it.
    TArray<BYTE> Bytes;
    FRecordVersions V;
    FRecordReader Reader;
    UStaticMesh* Loaded;

    // Bit 0 of LoadedFlags switches on OnlyForCollision and bit 1 OnlyForRender. Both go on the
    // new mesh before it is serialised, because they decide what loading keeps; the source mesh is
    // saved without them.
    FStored(UStaticMesh* Mesh, FRecordVersions InV = FRecordVersions(), DWORD LoadedFlags = 0)
        : Bytes(Saved(Mesh, InV)), V(InV), Reader(Bytes, InV), Loaded(NewTestObject<UStaticMesh>())
    {
        Loaded->OnlyForCollision = (LoadedFlags & 1) != 0;
        Loaded->OnlyForRender = (LoadedFlags & 2) != 0;
        Loaded->Serialize(Reader);
    }
    // Static, because it runs in the initialiser list before the other members exist. Tests also
    // call it alone to compare the stored sizes of different versions.
    static TArray<BYTE> Saved(UStaticMesh* Mesh, FRecordVersions V)
    {
        FRecordWriter Writer(V);
        Mesh->Serialize(Writer);
        return Writer.Bytes;
    }
};
} // namespace

TEST(StaticMesh, DefaultsAndStreamLayouts)
{
    UStaticMesh* Mesh = NewTestObject<UStaticMesh>();
    EXPECT_FALSE(Mesh->BoundingBox.IsValid);
    EXPECT_EQ(Mesh->BoundingSphere.W, 0.0f);
    EXPECT_TRUE(Mesh->UseSimpleBoxCollision);
    EXPECT_FALSE(Mesh->UseSimpleLineCollision || Mesh->UseVertexColor || Mesh->UseStrips || Mesh->OnlyForCollision ||
                 Mesh->OnlyForRender || Mesh->IsStairMesh);
    EXPECT_NE(Mesh->VertexStream.GetCacheId(), Mesh->ColorStream.GetCacheId());
    // The low byte is compared by itself, so the rest of the id may vary from one buffer to the
    // next.
    EXPECT_EQ(Mesh->IndexBuffer.GetCacheId() & 0xFF, 0xE2u);

    // The same array takes every stream's components. Each count is asserted before the entries
    // are read, so a stream that wrote fewer cannot pass on what the previous one left there.
    FVertexComponent C[4];
    ASSERT_EQ(Mesh->VertexStream.GetComponents(C), 2);
    EXPECT_TRUE(C[0].Type == 1 && C[0].Function == 0 && C[1].Type == 1 && C[1].Function == 1);
    EXPECT_EQ(Mesh->VertexStream.GetStride(), 32);
    ASSERT_EQ(Mesh->ColorStream.GetComponents(C), 1);
    EXPECT_TRUE(C[0].Type == 4 && C[0].Function == 3) << "the mesh's own colours";
    FRawColorStream Raw;
    ASSERT_EQ(Raw.GetComponents(C), 1);
    // The raw stream has the same Type as the mesh's own colours but Function 2 instead of 3.
    EXPECT_TRUE(C[0].Type == 4 && C[0].Function == 2);
    Raw.Colors.AddItem(FColor(1, 2, 3, 4));
    Raw.Colors.AddItem(FColor(5, 6, 7, 8));
    // The stride is the size of one colour and the size is stride times count: 4 * 2 = 8 bytes.
    EXPECT_EQ(Raw.GetStride(), 4);
    EXPECT_EQ(Raw.GetSize(), 8);
    void* Second = nullptr;
    // The second argument is the vertex to start from, so the pointer must land on the second
    // colour and not on the start of the array.
    Raw.GetRawStreamData(&Second, 1);
    EXPECT_EQ(*(FColor*)Second, FColor(5, 6, 7, 8));
    FStaticMeshUVStream UV;
    UV.CoordinateIndex = 1;
    ASSERT_EQ(UV.GetComponents(C), 1);
    EXPECT_TRUE(C[0].Type == 2 && C[0].Function == 5);
}

// Round trip with the default versions and neither of the two switches on. What comes back falls
// into three groups: fields equal to the source, fields the load empties, and source triangles
// that need a separate Load.
TEST(StaticMesh, LoadedCrateIsWhatTheConversionLeaves)
{
    UStaticMesh* Crate = MakeCrate();
    FStored S(Crate);
    UStaticMesh* L = S.Loaded;
    ASSERT_FALSE(S.Reader.ErrorFlag);
    // The reader must end exactly at the last byte. A field that is written but not read, or the
    // reverse, shows up here even if the values before it look right.
    EXPECT_EQ(S.Reader.Offset, S.Bytes.Num());

    // Kept as stored.
    ASSERT_EQ(L->Sections.Num(), 2);
    for (INT i = 0; i < 2; i++)
    {
        const FStaticMeshSection &A = Crate->Sections(i), &B = L->Sections(i);
        EXPECT_TRUE(A.IsStrip == B.IsStrip && A.FirstIndex == B.FirstIndex && A.MinVertexIndex == B.MinVertexIndex &&
                    A.MaxVertexIndex == B.MaxVertexIndex && A.NumTriangles == B.NumTriangles &&
                    A.NumPrimitives == B.NumPrimitives)
            << "section " << i;
    }
    EXPECT_NE(L->Sections(0).PS2Data, nullptr) << "a strip section with primitives gets its block";
    EXPECT_EQ(L->Sections(1).PS2Data, nullptr);
    EXPECT_EQ(L->BoundingBox.Min, Crate->BoundingBox.Min);
    EXPECT_EQ(L->BoundingBox.Max, Crate->BoundingBox.Max);
    EXPECT_EQ(L->BoundingSphere.W, 30.0f);
    ASSERT_EQ(L->VertexStream.Vertices.Num(), 8);
    EXPECT_EQ(L->VertexStream.Vertices(7).Position, FVector(10, 20, 40));
    EXPECT_EQ(L->ColorStream.Colors.Num(), 8);
    EXPECT_EQ(L->ColorStream.Colors(3), FColor(3, 6, 9, 200));
    EXPECT_EQ(L->SecondColorStream.Colors.Num(), 8);
    EXPECT_EQ(L->Materials.Num(), 0) << "materials are script properties, not native data";
    EXPECT_EQ(L->ReservedWord, 77);
    ASSERT_EQ(L->Tags.Num(), 2);
    EXPECT_EQ(L->Tags(1).Coords.Origin, FVector(0, 0, 40));
    EXPECT_TRUE(L->UseStrips);

    // Emptied by the conversion: source triangles, wireframe and section
    // indices, UV coordinates; the vertex revision is the vertex count.
    EXPECT_EQ(L->RawTriangles.Num(), 0);
    EXPECT_EQ(L->WireframeIndexBuffer.Indices.Num(), 0);
    // The sections still carry their FirstIndex values, but after this kind of load they no longer
    // point into a filled buffer.
    EXPECT_EQ(L->IndexBuffer.Indices.Num(), 0);
    ASSERT_EQ(L->UVStreams.Num(), 2);
    EXPECT_EQ(L->UVStreams(1).Vertices.Num(), 0);
    EXPECT_EQ(L->UVStreams(1).CoordinateIndex, 1);
    EXPECT_EQ(L->VertexStream.Revision, 8);

    // The source triangles wait on disc.
    L->RawTriangles.Load();
    // The count was 0 until Load ran, so code that needs the source triangles has to call Load
    // before it looks at them.
    ASSERT_EQ(L->RawTriangles.Num(), 2);
    EXPECT_EQ(L->RawTriangles(1).Vertices[2], FVector(0, 0, 1));
    EXPECT_EQ(L->RawTriangles(1).UVs[1][1].U, 0.5f);
    EXPECT_EQ(L->RawTriangles(1).MaterialIndex, 1);
}

TEST(StaticMesh, OnlyForRenderAndOnlyForCollision)
{
    // The crate has no collision data of its own. One default triangle and one default node are
    // enough to show whether a load keeps or drops them.
    UStaticMesh* Crate = MakeCrate();
    new (Crate->CollisionTriangles) FStaticMeshCollisionTriangle;
    new (Crate->CollisionNodes) FStaticMeshCollisionNode;

    FStored Render(Crate, FRecordVersions(), 2);
    // Counts cannot be negative, so a sum of 0 proves that all four arrays are empty.
    EXPECT_EQ(Render.Loaded->VertexStream.Vertices.Num() + Render.Loaded->CollisionTriangles.Num() +
                  Render.Loaded->CollisionNodes.Num() + Render.Loaded->SecondColorStream.Colors.Num(),
              0);
    EXPECT_EQ(Render.Loaded->VertexStream.Revision, 8) << "the vertex count stays known";
    EXPECT_EQ(Render.Loaded->ColorStream.Colors.Num(), 8);

    FStored Collision(Crate, FRecordVersions(), 1);
    // All nine indices stay, six of the strip and three of the list, where a load without switches
    // leaves none.
    EXPECT_EQ(Collision.Loaded->IndexBuffer.Indices.Num(), 9);
    EXPECT_EQ(Collision.Loaded->CollisionTriangles.Num(), 1);
    // This is the same strip section that gets a block in the load without switches, so the
    // missing block is due to the collision switch.
    EXPECT_EQ(Collision.Loaded->Sections(0).PS2Data, nullptr);
}

TEST(StaticMesh, OlderFormsLeaveOutTheirFields)
{
    UStaticMesh* Crate = MakeCrate();
    // The size of the newest form is the base for the comparison below; a missing four-byte field
    // must shorten the bytes by exactly 4.
    const INT Current = FStored::Saved(Crate, Versions(123, 21)).Num();
    // Licensee 17 stores no strip switch: it comes from the properties.
    EXPECT_EQ(FStored::Saved(Crate, Versions(123, 17)).Num(), Current - 4);
    // Writer and reader get the same version pair. If one side skipped a field and the other did
    // not, everything after it would be misread and the offset would miss the end.
    FStored Seventeen(Crate, Versions(123, 17));
    EXPECT_FALSE(Seventeen.Reader.ErrorFlag);
    EXPECT_EQ(Seventeen.Reader.Offset, Seventeen.Bytes.Num());
    EXPECT_EQ(Seventeen.Loaded->Tags.Num(), 2);
    // Licensee 1 stores no tags either.
    FStored One(Crate, Versions(123, 1));
    EXPECT_EQ(One.Reader.Offset, One.Bytes.Num());
    EXPECT_EQ(One.Loaded->Tags.Num(), 0);
    // Version 61 writes the source triangles without their skip offset.
    EXPECT_EQ(FStored::Saved(Crate, Versions(61, 21)).Num(), FStored::Saved(Crate, Versions(62, 21)).Num() - 4);
}

TEST(StaticMesh, SectionsOutsideTheirDataAreLoggedAndNotDrawn)
{
    struct FCase
    {
        const char* Name;
        INT IsStrip, FirstIndex, NumPrimitives;
        _WORD BadIndex; // written at index 2 unless 0
        UBOOL bKept;
    };
    // The index buffer holds nine entries. A list needs FirstIndex + 3n of them and a strip
    // FirstIndex + n + 2: the two kept cases reach exactly 9 (3 + 6 and 0 + 9), the two overruns
    // reach 12 and 10. In the last case the range fits, but slot 2 names vertex 8 while the
    // vertices end at 7.
    const FCase Cases[] = {
        {"list inside", 0, 3, 2, 0, 1},
        {"strip inside", 1, 0, 7, 0, 1},
        {"list past the buffer", 0, 3, 3, 0, 0},
        {"strip past the buffer", 1, 1, 7, 0, 0},
        {"index past the vertices", 0, 0, 1, 8, 0},
    };
    for (const FCase& C : Cases)
    {
        UStaticMesh* Mesh = MakeCrate();
        Mesh->IndexBuffer.Indices(2) = C.BadIndex ? C.BadIndex : Mesh->IndexBuffer.Indices(2);
        // With the list section gone, the altered section is the one thing that can be complained
        // about, so the number of logged lines can be checked exactly.
        Mesh->Sections.Remove(1);
        Mesh->Sections(0).IsStrip = C.IsStrip;
        Mesh->Sections(0).FirstIndex = (_WORD)C.FirstIndex;
        Mesh->Sections(0).NumPrimitives = (_WORD)C.NumPrimitives;
        // The log is replaced before FStored is built, since the load that writes the message runs
        // in its constructor.
        FCapturedLog Log;
        FStored S(Mesh);
        // A section out of range does not fail the load. The mesh comes in whole and the section
        // is disarmed by setting its primitive count to 0.
        EXPECT_FALSE(S.Reader.ErrorFlag) << C.Name;
        EXPECT_EQ(S.Loaded->Sections(0).NumPrimitives, C.bKept ? C.NumPrimitives : 0) << C.Name;
        EXPECT_EQ(S.Loaded->Sections(0).PS2Data != nullptr, (UBOOL)(C.bKept && C.IsStrip)) << C.Name;
        // This has to be an ASSERT, because the code below reads Lines[0].
        ASSERT_EQ(Log.Lines.size(), C.bKept ? 0u : 1u) << C.Name;
        if (!C.bKept)
        {
            EXPECT_NE(Log.Lines[0].find(S.Loaded->GetName()), std::string::npos) << Log.Lines[0];
        }
    }
}

TEST(StaticMesh, TagsGlowBoundsAndTheEditorsCollisionSwitch)
{
    UStaticMesh* Crate = MakeCrate();
    EXPECT_EQ(Crate->GetTag(FString("CRATETOP")), &Crate->Tags(0)) << "letter case ignored, first wins";
    EXPECT_EQ(Crate->GetTag(FString("Lid")), nullptr);
    EXPECT_EQ(Crate->GetTag(FString("")), nullptr);

    // Only the first material whose switch changed is copied.
    Crate->Materials(0).EnableCollision = 0;
    Crate->Materials(1).EnableCollision = 0;
    // Both materials now have a switch of 0 against an old value of 1. The first is brought up to
    // date, while the second still shows the difference afterwards.
    Crate->PostEditChange();
    EXPECT_EQ(Crate->Materials(0).OldEnableCollision, 0);
    EXPECT_EQ(Crate->Materials(1).OldEnableCollision, 1);

    // The extent is half the box size, (20, 40, 40) / 2, and the centre is its middle, so z runs 0
    // to 40 around 20. Both are asked for without an owner here.
    EXPECT_EQ(Crate->GetEncroachExtent(nullptr), FVector(10, 20, 20));
    EXPECT_EQ(Crate->GetEncroachCenter(nullptr), FVector(0, 0, 20));
    AActor* Owner = NewTestObject<AActor>();
    // Values that would show if the owner were applied: scaled by 3 and moved by 500, the box's
    // maximum would be (530, 60, 120) and the sphere's radius 90.
    Owner->Location = FVector(500, 0, 0);
    Owner->DrawScale = 3.0f;
    Owner->DrawScale3D = FVector(1, 1, 1);
    EXPECT_EQ(Crate->GetRenderBoundingBox(Owner).Max, FVector(10, 20, 40)) << "mesh space, whatever the owner";
    EXPECT_EQ(Crate->GetRenderBoundingSphere(Owner).W, 30.0f);

    EXPECT_FALSE(Crate->HasGlowMaterial());
    UEGlow* Glow = NewTestObject<UEGlow>();
    Glow->Material = NewTestObject<UShader>();
    // The glow goes into the second slot, so the search has to look past the first material to
    // find it.
    Crate->Materials(1).Material = Glow;
    EXPECT_TRUE(Crate->HasGlowMaterial());

    // Without a view nothing is drawn.
    Crate->Render(nullptr, nullptr, nullptr, nullptr);
}
