// The BSP model: construction, emptying, its stored form and the checks a
// loaded model must pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/fixtures/BuilderRooms.h"
#include "tests/fixtures/RecordBytes.h"
#include "world/XnEngineClasses.h"

namespace
{
// A room with two solid boxes (one face split in two coplanar pieces) and
// two zones: every kind of record the builder makes.
UModel* SampleRoom()
{
    FBspBuilder Builder;
    Builder.Room = FBox(FVector(-200, -200, 0), FVector(200, 200, 300));
    FBuilderBox Crate(FBox(FVector(-150, -150, 0), FVector(-50, -50, 100)));
    Crate.Faces[BF_PosX].PolyFlags = 0x80;
    // The face at X = -50 spans Y from -150 to -50 and Z from 0 to 100. The cut at -100 can only
    // fall on Y, and it halves the face.
    Crate.SplitFace = BF_PosX;
    Crate.SplitAt = -100;
    // The two pieces carry different flags, so mixing up their surfaces would show in a
    // comparison.
    Crate.SplitSurface.PolyFlags = 0x40000;
    Builder.Solids.push_back(Crate);
    Builder.Solids.push_back(FBuilderBox(FBox(FVector(50, 50, 20), FVector(120, 90, 60))));
    Builder.Zones.push_back({FBox(FVector(0, -200, 0), FVector(200, 200, 300)), 1});
    return Builder.Build();
}

void ExpectSameModel(UModel* A, UModel* B)
{
    // The counts are asserted before each loop because the loop indexes both models. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(A->Nodes.Num(), B->Nodes.Num());
    for (INT i = 0; i < A->Nodes.Num(); i++)
    {
        const FBspNode &N = A->Nodes(i), &M = B->Nodes(i);
        // All fields share one check, so a failure names the node but not the field. A field added
        // to the node is covered only once it is listed here.
        EXPECT_TRUE(N.Plane == M.Plane && N.ZoneMask == M.ZoneMask && N.iVertPool == M.iVertPool &&
                    N.iSurf == M.iSurf && N.iBack == M.iBack && N.iFront == M.iFront && N.iPlane == M.iPlane &&
                    N.iCollisionBound == M.iCollisionBound && N.iRenderBound == M.iRenderBound &&
                    N.iSection == M.iSection && N.iFirstVertex == M.iFirstVertex && N.iLightMap == M.iLightMap &&
                    N.iLeaf[0] == M.iLeaf[0] && N.iLeaf[1] == M.iLeaf[1] &&
                    N.ExclusiveSphereBound == M.ExclusiveSphereBound && N.iZone[0] == M.iZone[0] &&
                    N.iZone[1] == M.iZone[1] && N.NumVertices == M.NumVertices && N.NodeFlags == M.NodeFlags)
            << "node " << i;
    }
    ASSERT_EQ(A->Surfs.Num(), B->Surfs.Num());
    for (INT i = 0; i < A->Surfs.Num(); i++)
    {
        const FBspSurf &S = A->Surfs(i), &T = B->Surfs(i);
        // Material and Actor are compared as pointers, so a loaded surface must refer to the very
        // same objects and not to equal copies.
        EXPECT_TRUE(S.Material == T.Material && S.PolyFlags == T.PolyFlags && S.pBase == T.pBase &&
                    S.vNormal == T.vNormal && S.vTextureU == T.vTextureU && S.vTextureV == T.vTextureV &&
                    S.iBrushPoly == T.iBrushPoly && S.Actor == T.Actor && S.Plane == T.Plane &&
                    S.LightMapScale == T.LightMapScale && S.FloorIndexDown == T.FloorIndexDown &&
                    S.FloorIndexUp == T.FloorIndexUp && S.CircumstantialType == T.CircumstantialType &&
                    S.bCircumstantial == T.bCircumstantial)
            << "surface " << i;
    }
    auto SameInts = [](const TArray<INT>& X, const TArray<INT>& Y) {
        return std::vector<INT>(X.begin(), X.end()) == std::vector<INT>(Y.begin(), Y.end());
    };
    EXPECT_TRUE(SameInts(A->LeafHulls, B->LeafHulls));
    ASSERT_EQ(A->Points.Num(), B->Points.Num());
    for (INT i = 0; i < A->Points.Num(); i++)
        EXPECT_EQ(A->Points(i), B->Points(i));
    ASSERT_EQ(A->Vectors.Num(), B->Vectors.Num());
    for (INT i = 0; i < A->Vectors.Num(); i++)
        EXPECT_EQ(A->Vectors(i), B->Vectors(i));
    ASSERT_EQ(A->Verts.Num(), B->Verts.Num());
    for (INT i = 0; i < A->Verts.Num(); i++)
        EXPECT_TRUE(A->Verts(i).pVertex == B->Verts(i).pVertex && A->Verts(i).iSide == B->Verts(i).iSide);
    ASSERT_EQ(A->Leaves.Num(), B->Leaves.Num());
    for (INT i = 0; i < A->Leaves.Num(); i++)
        EXPECT_TRUE(A->Leaves(i).iZone == B->Leaves(i).iZone && A->Leaves(i).iPermeating == B->Leaves(i).iPermeating);
    ASSERT_EQ(A->Sections.Num(), B->Sections.Num());
    for (INT i = 0; i < A->Sections.Num(); i++)
    {
        const FBspSection &S = A->Sections(i), &T = B->Sections(i);
        EXPECT_TRUE(S.NumNodes == T.NumNodes && S.Material == T.Material && S.PolyFlags == T.PolyFlags &&
                    S.iLightMapTexture == T.iLightMapTexture && S.Vertices.Revision == T.Vertices.Revision);
        ASSERT_EQ(S.Vertices.Vertices.Num(), T.Vertices.Vertices.Num());
        // Vertices are compared byte for byte, which is stricter than comparing floats: 0.0 and
        // -0.0 would count as different.
        for (INT k = 0; k < S.Vertices.Vertices.Num(); k++)
            EXPECT_EQ(appMemcmp(&S.Vertices.Vertices(k), &T.Vertices.Vertices(k), sizeof(FBspVertex)), 0);
    }
    EXPECT_EQ(A->RootOutside, B->RootOutside);
    EXPECT_EQ(A->Linked, B->Linked);
    EXPECT_EQ(A->NumSharedSides, B->NumSharedSides);
    // Only the zones in use are compared. Entries at or past NumZones may differ without failing.
    ASSERT_EQ(A->NumZones, B->NumZones);
    for (INT i = 0; i < A->NumZones; i++)
        EXPECT_TRUE(A->Zones[i].ZoneActor == B->Zones[i].ZoneActor &&
                    A->Zones[i].Connectivity == B->Zones[i].Connectivity &&
                    A->Zones[i].Visibility == B->Zones[i].Visibility && A->Zones[i].ZoneValue == B->Zones[i].ZoneValue);
    // The same list object is expected on both sides, because the model stores a reference to it.
    // The polygons themselves are not compared here.
    EXPECT_EQ(A->Polys, B->Polys);
    EXPECT_TRUE(A->BoundingBox.Min == B->BoundingBox.Min && A->BoundingBox.Max == B->BoundingBox.Max &&
                A->BoundingBox.IsValid == B->BoundingBox.IsValid);
    EXPECT_TRUE(A->BoundingSphere == B->BoundingSphere);
}

// The message of a failed load after the model's name, with the model left
// empty; "" when it loads.
std::string LoadFailure(const TArray<BYTE>& Bytes)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    FRecordReader Reader(Bytes);
    try
    {
        Model->Serialize(Reader);
    }
    catch (const char* Error)
    {
        // Counts are never negative, so a zero sum means that each of these arrays is empty.
        EXPECT_EQ(Model->Nodes.Num() + Model->Surfs.Num() + Model->LeafHulls.Num() + Model->Leaves.Num(), 0);
        EXPECT_EQ(Model->NumZones, 0);
        const std::string Name = std::string(Model->GetFullName()) + ": ";
        const std::string Message = Error;
        EXPECT_EQ(Message.compare(0, Name.size(), Name), 0) << Message;
        // The length is clamped because substr throws when the start lies past the end, which a
        // message shorter than the name would cause.
        return Message.substr(std::min(Name.size(), Message.size()));
    }
    return "";
}
} // namespace

TEST(Model, ConstructedModelAndItsStoredForm)
{
    UModel* Model = ConstructObject<UModel>(UModel::StaticClass());
    EXPECT_EQ(Model->RootOutside, 1);
    EXPECT_EQ(Model->NumSharedSides, 4);
    EXPECT_EQ(Model->NumZones, 0);
    EXPECT_EQ(Model->Polys, nullptr);
    EXPECT_FALSE(Model->BoundingBox.IsValid);
    // All MAX_ZONES entries are checked although NumZones is 0. Each zone starts connected only to
    // itself and able to see every zone.
    for (INT i = 0; i < UModel::MAX_ZONES; i++)
    {
        FZoneBits Own;
        Own.Set(i);
        ASSERT_TRUE(Model->Zones[i].Connectivity == Own) << i;
        for (DWORD Word : Model->Zones[i].Visibility.Words)
            ASSERT_EQ(Word, 0xFFFFFFFFu);
    }

    // After the primitive part: five empty arrays, 4 shared sides, no
    // zones, a null Polys, four empty arrays, RootOutside 1, Linked, three
    // empty arrays.
    UPrimitive* Primitive = ConstructObject<UPrimitive>(UPrimitive::StaticClass());
    // The length of the base class part is measured on a plain primitive, so the expected bytes
    // below cover only what the model adds after it.
    FRecordWriter PrimitiveWriter;
    Primitive->Serialize(PrimitiveWriter);
    const INT PrimitivePart = PrimitiveWriter.Bytes.Num();
    const std::vector<BYTE> Saved = BytesOf(SaveModel(Model));
    // Guards the iterator arithmetic below, which would run past the end if the model saved no
    // more than the primitive.
    ASSERT_GT((INT)Saved.size(), PrimitivePart);
    EXPECT_EQ(std::vector<BYTE>(Saved.begin() + PrimitivePart, Saved.end()),
              FBytes().Zeros(5).U32(4).U32(0).U32(0).Zeros(4).U32(1).U32(0).Zeros(3).B);
}

TEST(Model, EmptyModelKeepsZoneValuesAndReleasesProjections)
{
    UModel* Model = SampleRoom();
    Model->Zones[1].ZoneValue = 77;
    Model->Zones[1].ZoneActor = ConstructObject<AZoneInfo>(AZoneInfo::StaticClass());
    // One render record held by two of the model's nodes and one other.
    FProjectorRenderInfo* Shared =
        new (appMalloc(sizeof(FProjectorRenderInfo), "Test")) FProjectorRenderInfo;
    // Set by hand to match the holders: one for each of the two nodes and one for the test. The
    // test's own reference keeps the record alive, so its count can still be read after the nodes
    // let go.
    Shared->ReferenceCount = 3;
    for (INT iNode : {0, 3})
    {
        FBspNodeProjectorInfo* Info = new (Model->Nodes(iNode).Projectors) FBspNodeProjectorInfo;
        Info->RenderInfo = Shared;
        new (Info->Vertices) FVector(1, 2, 3);
    }

    // Must drop exactly one reference for each node, 3 - 2 = 1. Dropping more would free the
    // record before the next line reads it.
    Model->EmptyModel(1, 1);
    EXPECT_EQ(Shared->ReferenceCount, 1);
    EXPECT_EQ(Model->Nodes.Num() + Model->Surfs.Num() + Model->Vectors.Num() + Model->Points.Num(), 0);
    EXPECT_EQ(Model->Verts.Num() + Model->LeafHulls.Num() + Model->Leaves.Num() + Model->Sections.Num(), 0);
    ASSERT_NE(Model->Polys, nullptr);
    EXPECT_EQ(Model->Polys->Element.Num(), 0);
    EXPECT_EQ(Model->Polys->GetFlags() & OF_Transactional, (DWORD)OF_Transactional);
    EXPECT_EQ(Model->Polys->GetOuter(), Model->GetOuter());
    EXPECT_EQ(Model->NumZones, 0);
    EXPECT_EQ(Model->NumSharedSides, 4);
    // Emptying treats the two zone fields differently: the value outlives it while the actor
    // reference is cleared.
    EXPECT_EQ(Model->Zones[1].ZoneValue, 77u);
    EXPECT_EQ(Model->Zones[1].ZoneActor, nullptr);

    // Without EmptySurfInfo the surfaces stay; without EmptyPolys, Polys.
    UModel* Other = SampleRoom();
    // The first model's list is borrowed so that Polys is not null, and an unchanged pointer shows
    // that the call left it alone.
    UPolys* Polys = Model->Polys;
    Other->Polys = Polys;
    const INT Surfaces = Other->Surfs.Num();
    Other->EmptyModel(0, 0);
    EXPECT_EQ(Other->Surfs.Num(), Surfaces);
    EXPECT_EQ(Other->Polys, Polys);

    // Destroying a model releases its projections too.
    UModel* Holder = SampleRoom();
    new (Holder->Nodes(1).Projectors) FBspNodeProjectorInfo;
    Holder->Nodes(1).Projectors(0).RenderInfo = Shared;
    // Storing the pointer does not count the reference, so it is added here: 2 before the model is
    // destroyed, 1 after.
    Shared->ReferenceCount++;
    Holder->ConditionalDestroy();
    EXPECT_EQ(Shared->ReferenceCount, 1);
    // Gives up the test's own reference, the last one, so the record must not be used after this.
    ReleaseProjectorRenderInfo(Shared);
}

TEST(Model, BuilderModelLoadsBackEqualAndTight)
{
    UModel* Built = SampleRoom();
    Built->Linked = 1;
    Built->Zones[1].ZoneValue = 5;
    // Bit 100 lies past the first 64, so it comes back only if the full 128-bit mask is stored.
    // The values set above also differ from what a new model holds, so a field that is not stored
    // would show.
    Built->Zones[1].Connectivity.Set(100);
    UModel* Loaded = LoadModel(SaveModel(Built));
    ExpectSameModel(Built, Loaded);

    // Loaded arrays are tight: shrinking moves nothing.
    const void* NodesAt = Loaded->Nodes.GetData();
    Loaded->ShrinkModel();
    EXPECT_EQ(Loaded->Nodes.GetData(), NodesAt);
    EXPECT_EQ(Loaded->Nodes.Capacity, Loaded->Nodes.Num());

    // A brush keeps its polygon list (loaded through its own reference).
    UModel* Brush = BoxBrush();
    ExpectSameModel(Brush, LoadModel(SaveModel(Brush)));
}

TEST(Model, OldLicenseeZoneMasksHoldSixtyFourZones)
{
    // Surfaces are saved in the current form only: a model of zones alone.
    UModel* Built = ConstructObject<UModel>(UModel::StaticClass());
    Built->NumZones = 2;
    Built->Zones[1].Connectivity.Set(3);
    // One bit on each side of the old limit: 3 fits in the first 64 and must survive, while 100
    // does not and must be lost.
    Built->Zones[1].Connectivity.Set(100);
    // A new zone sees everything, so the mask is cleared first. Bit 64 is the first that the old
    // form has no room for.
    Built->Zones[1].Visibility = FZoneBits();
    Built->Zones[1].Visibility.Set(64);
    const INT Old = SaveModel(Built, Versions(123, 8)).Num();
    const INT Current = SaveModel(Built, Versions(123, 21)).Num();
    // Two zones with two masks each make four masks. Each grows from 8 bytes to 4 + 16 = 20, which
    // is 12 more, or 48 in all.
    EXPECT_EQ(Current - Old, 12 * 4) << "a count and 16 bytes a mask from licensee 9, 8 bytes before";

    // The reader is given the same versions as the writer, since they decide how many bytes a mask
    // takes.
    UModel* Loaded = LoadModel(SaveModel(Built, Versions(123, 8)), Versions(123, 8));
    EXPECT_TRUE(Loaded->Zones[1].Connectivity.Contains(3));
    EXPECT_FALSE(Loaded->Zones[1].Connectivity.Contains(100));
    // Bit 64 would be bit 0 of word 2. The OR is zero only if both words are zero, so neither lost
    // nor stray bits appear there.
    EXPECT_EQ(Loaded->Zones[1].Visibility.Words[2] | Loaded->Zones[1].Visibility.Words[1], 0u);
}

TEST(Model, LoadRefusesWhatTheWalksWouldOverrun)
{
    // Break damages one thing in a sound model, and Field is a piece of text that the refusal must
    // contain. This ties each case to its own check and not just to any failure.
    struct FCase
    {
        const char* Name;
        std::function<void(UModel*)> Break;
        const char* Field;
    };
    // The node numbers depend on the layout that SampleRoom builds. For example, node 5 must have
    // a collision hull, so changing that room can invalidate these cases.
    const FCase Cases[] = {
        {"zones past 128", [](UModel* M) { M->NumZones = 129; }, "NumZones 129"},
        {"own child", [](UModel* M) { M->Nodes(3).iBack = 3; }, "iBack 3 is the child of another node"},
        {"root as a child", [](UModel* M) { M->Nodes(3).iFront = 0; }, "iFront 0 is no node below the root"},
        {"child past the nodes", [](UModel* M) { M->Nodes(2).iFront = M->Nodes.Num(); }, "iFront"},
        {"surface", [](UModel* M) { M->Nodes(1).iSurf = M->Surfs.Num(); }, "iSurf"},
        {"verts", [](UModel* M) { M->Nodes(1).iVertPool = M->Verts.Num() - 2; }, "iVertPool"},
        {"point", [](UModel* M) { M->Verts(0).pVertex = -1; }, "pVertex -1"},
        {"vector", [](UModel* M) { M->Surfs(0).vTextureV = M->Vectors.Num(); }, "vTextureV"},
        {"leaf", [](UModel* M) { M->Nodes(0).iLeaf[1] = M->Leaves.Num(); }, "iLeaf"},
        {"light", [](UModel* M) { M->Leaves(0).iPermeating = 0; }, "iPermeating 0 is outside the 0 lights"},
        {"node zone", [](UModel* M) { M->Nodes(0).iZone[0] = 128; }, "iZone 128"},
        {"leaf zone", [](UModel* M) { M->Leaves(0).iZone = 128; }, "iZone 128"},
        {"section", [](UModel* M) { M->Nodes(1).iSection = -2; }, "iSection -2"},
        {"section vertices", [](UModel* M) { M->Nodes(1).iFirstVertex = -1; }, "iFirstVertex -1"},
        {"too many to draw",
         [](UModel* M) {
             FBspNode& N = M->Nodes(1);
             N.NumVertices = 33;
             // Both vertex runs are moved to the start and 40 section vertices are added, so 33
             // vertices fit in the section and the count itself is what gets refused.
             N.iVertPool = 0;
             N.iFirstVertex = 0;
             for (INT i = 0; i < 40; i++)
                 M->Sections(N.iSection).Vertices.Vertices.AddItem(M->Sections(0).Vertices.Vertices(0));
         },
         "NumVertices 33"},
        {"coplanar loop", [](UModel* M) { M->Nodes(2).iPlane = 4, M->Nodes(4).iPlane = 2; }, "iPlane chain"},
        {"hull entry", [](UModel* M) { M->LeafHulls(M->Nodes(5).iCollisionBound) = M->Nodes.Num(); }, "names no"},
        {"negated hull entry", [](UModel* M) { M->LeafHulls(M->Nodes(5).iCollisionBound) = 0x40000000 | 999; },
         "names no"},
        {"hull past the array", [](UModel* M) { M->Nodes(5).iCollisionBound = M->LeafHulls.Num(); }, "runs past"},
        {"hull without its box",
         [](UModel* M) {
             // Set before the entries are appended, so it points at the first of them.
             M->Nodes(5).iCollisionBound = M->LeafHulls.Num();
             // A hull is a run of plane entries, a -1 that ends it, and six values for its box.
             // Only three values follow here, so the box would run past the array.
             for (INT Entry : {1, -1, 0, 0, 0})
                 M->LeafHulls.AddItem(Entry);
         },
         "has no box"},
        {"hull of 65 planes",
         [](UModel* M) {
             M->Nodes(5).iCollisionBound = M->LeafHulls.Num();
             for (INT i = 0; i < 65; i++)
                 M->LeafHulls.AddItem(1);
             // The end mark and a full box are still supplied, so the number of planes is the only
             // thing wrong.
             M->LeafHulls.AddItem(-1);
             for (INT i = 0; i < 6; i++)
                 M->LeafHulls.AddItem(0);
         },
         "more than 64 planes"},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh room for each case keeps one kind of damage from hiding or causing another.
        UModel* Model = SampleRoom();
        Case.Break(Model);
        const std::string Message = LoadFailure(SaveModel(Model));
        EXPECT_NE(Message.find(Case.Field), std::string::npos) << Case.Name << ": " << Message;
    }
    // A run of exactly 64 planes loads.
    UModel* Model = SampleRoom();
    // The accepting side of the limit: the same hull with one plane fewer than the refused one.
    // All entries name node 1, so repeated nodes are allowed.
    Model->Nodes(5).iCollisionBound = Model->LeafHulls.Num();
    for (INT i = 0; i < 64; i++)
        Model->LeafHulls.AddItem(1);
    Model->LeafHulls.AddItem(-1);
    for (INT i = 0; i < 6; i++)
        Model->LeafHulls.AddItem(0);
    EXPECT_EQ(LoadFailure(SaveModel(Model)), "");
    // Bytes cut short fail too.
    TArray<BYTE> Short = SaveModel(SampleRoom());
    // Cuts into the end of a sound model, so the failure comes from running out of bytes and not
    // from a bad index. LoadFailure also checks that nothing half loaded is left behind.
    Short.Remove(Short.Num() - 10, 10);
    EXPECT_NE(LoadFailure(Short).find("damaged"), std::string::npos);
}

TEST(Model, PolygonListStoredForm)
{
    UPolys* Polys = ConstructObject<UPolys>(UPolys::StaticClass());
    for (INT i = 0; i < 2; i++)
    {
        FPoly* Poly = new (Polys->Element) FPoly;
        Poly->NumVertices = 3;
        Poly->Vertex[1] = FVector((FLOAT)i, 2, 3);
    }
    FRecordWriter Writer;
    Polys->Serialize(Writer);
    UPolys* Empty = ConstructObject<UPolys>(UPolys::StaticClass());
    FRecordWriter EmptyWriter;
    Empty->Serialize(EmptyWriter);
    // An empty list ends with just its two 32-bit counts, so 8 bytes before its end is where the
    // object part stops and the list begins.
    const INT At = EmptyWriter.Bytes.Num() - 8;
    EXPECT_EQ(std::vector<BYTE>(Writer.Bytes.begin() + At, Writer.Bytes.begin() + At + 8),
              FBytes().U32(2).U32(2).B);

    // The stored capacity is ignored on loading; each record starts cleared
    // (licensee 5 stores no floor index: it stays 0, not the constructed -1).
    FBytes Old;
    Old.B = std::vector<BYTE>(Writer.Bytes.begin(), Writer.Bytes.begin() + At);
    // Written by hand after the real object part: one polygon, a capacity of 9, then a record with
    // a single vertex (1, 2, 3). The capacity differs from the count so that reading it as a
    // length would show.
    Old.U32(1).U32(9).U8(1).Floats(12).F32(1).F32(2).F32(3).U32(0).U32(0).U32(0).U32(0).U8(0).U8(0).F32(32);
    UPolys* Loaded = ConstructObject<UPolys>(UPolys::StaticClass());
    const TArray<BYTE> OldBytes = Old.Array();
    FRecordReader Reader(OldBytes, Versions(123, 5));
    Loaded->Serialize(Reader);
    EXPECT_FALSE(Reader.ErrorFlag);
    ASSERT_EQ(Loaded->Element.Num(), 1);
    EXPECT_EQ(Loaded->Element(0).Vertex[0], FVector(1, 2, 3));
    EXPECT_EQ(Loaded->Element(0).FloorIndexDown, 0);

    // A transaction archive gets the object part only.
    FRecordWriter Transaction, EmptyTransaction;
    Transaction.Transacting = EmptyTransaction.Transacting = 1;
    Polys->Serialize(Transaction);
    Empty->Serialize(EmptyTransaction);
    // The lists hold two polygons and none, so equal bytes mean that neither the counts nor the
    // polygons were written.
    EXPECT_EQ(BytesOf(Transaction.Bytes), BytesOf(EmptyTransaction.Bytes));
}
