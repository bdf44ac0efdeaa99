// The skeletal mesh resource: its stored form with lazy arrays and version
// switches, the checks of a loaded skeleton and model, and what PostLoad
// makes of the models.
#include <gtest/gtest.h>

#include <functional>

#include "MeshFixture.h"
#include "core/XnStandIns.h"

namespace
{
// The load runs inside the constructor, so a test only has to look at Error, which stays empty
// when the record was accepted. Tests that call Load() on a lazy array keep this object alive
// until then.
struct FLoadedMesh
{
    // Source must stay declared ahead of Reader: members are built in declaration order, and
    // Reader is constructed from Source.
    TArray<BYTE> Source;
    FRecordReader Reader;
    USkeletalMesh* Mesh;
    std::string Error;

    FLoadedMesh(const std::vector<BYTE>& Bytes, FRecordVersions V = FRecordVersions())
        : Source(ArrayOf(Bytes)), Reader(Source, V), Mesh(NewMeshObject<USkeletalMesh>())
    {
        Error = LoadObject(Mesh, Reader);
    }
};
} // namespace

TEST(SkeletalMesh, RoundTripsWithItsLazyArraysOnDisc)
{
    USkeletalMesh* Mesh = MakeTwoBoneMesh();
    const std::vector<BYTE> Bytes = SaveObject(Mesh);

    FLoadedMesh L(Bytes);
    ASSERT_EQ(L.Error, "");
    // Reaching the end of the bytes shows that the load consumed the whole record, including the
    // parts it put off.
    EXPECT_EQ(L.Reader.Offset, L.Source.Num());
    // The load must leave this global at 0, or it would affect the loads after it.
    EXPECT_EQ(GLazyLoad, 0);
    USkeletalMesh* Loaded = L.Mesh;
    ASSERT_EQ(Loaded->RefBones.Num(), 2);
    EXPECT_EQ(Loaded->RefBones(1).Name, FName("Tip"));
    ASSERT_EQ(Loaded->LodModels.Num(), 1);
    FStaticLODModel& M = Loaded->LodModels(0);
    ASSERT_EQ(M.ExtraIndices.Num(), 2);
    // ExtraIndices is not a lazy array, so its values are there without a Load().
    EXPECT_EQ(M.ExtraIndices(0), 7);
    EXPECT_EQ(M.ExtraIndices(1), 8);
    // Raw and model arrays wait for their Load().
    EXPECT_EQ(M.Points.Num(), 0);
    EXPECT_EQ(Loaded->RawPoints.Num(), 0);
    EXPECT_FALSE(Loaded->RawFaces.IsLoaded());
    M.Points.Load();
    Loaded->RawPoints.Load();
    ASSERT_EQ(M.Points.Num(), 2);
    EXPECT_EQ(M.Points(1), FVector(10, 0, 0));
    EXPECT_EQ(Loaded->RawPoints.Num(), 2);
    // Loaded, the mesh saves the same bytes.
    M.Wedges.Load(), M.Faces.Load(), M.Influences.Load();
    // Each lazy array has to be loaded before the save below; an unloaded one still counts 0
    // elements, as RawPoints did above.
    Loaded->RawWedges.Load(), Loaded->RawFaces.Load(), Loaded->RawInfluences.Load();
    Loaded->RawWedgeCollapse.Load(), Loaded->RawFaceLevels.Load();
    EXPECT_EQ(SaveObject(Loaded), Bytes);

    // With the hack flag the arrays are read at once.
    GUglyHackFlags |= HACK_LoadLazyAtOnce;
    // The flag matters only while this constructor runs. It is cleared before the checks, because
    // a failing ASSERT leaves the test and would leave the flag set for later tests.
    FLoadedMesh AtOnce(Bytes);
    GUglyHackFlags &= ~HACK_LoadLazyAtOnce;
    ASSERT_EQ(AtOnce.Error, "");
    EXPECT_EQ(AtOnce.Mesh->RawPoints.Num(), 2);
    EXPECT_EQ(AtOnce.Mesh->LodModels(0).Wedges.Num(), 2);
}

TEST(SkeletalMesh, OldVersionsWriteNoSkipPositions)
{
    USkeletalMesh* Mesh = MakeTwoBoneMesh();
    // The fixture mesh has one model, so 6 + 4 = 10 arrays are affected and the older record is 40
    // bytes shorter.
    const size_t Current = SaveObject(Mesh).size();
    // Six raw arrays and four per model lose their 4-byte position.
    EXPECT_EQ(SaveObject(Mesh, Versions(61, 21)).size(), Current - 10 * 4);
    // 61 and 62 lie on the two sides of the switch, so 62 must already give the full size.
    EXPECT_EQ(SaveObject(Mesh, Versions(62, 21)).size(), Current);
}

TEST(SkeletalMesh, LicenseeExtrasAreReadAndDropped)
{
    const std::vector<BYTE> Plain = SaveObject(MakeTwoBoneMesh());
    std::vector<BYTE> WithExtras = Plain;
    FBytes Extras;
    // These are 16 bytes. Each text is preceded by its length with the closing zero counted: 3 for
    // "ab" and 2 for "c".
    Extras.U32(1).U32(2).U8(1).U8(3).U8('a').U8('b').U8(0).U8(2).U8('c').U8(0);
    WithExtras.insert(WithExtras.end(), Extras.B.begin(), Extras.B.end());
    // The licensee versions bracket both switches: 8 and 14 are the first and last with the
    // extras, 7 and 15 their neighbours without.
    const struct
    {
        INT Licensee;
        bool Extras;
    } Cases[] = {{7, false}, {8, true}, {14, true}, {15, false}, {21, false}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Licensee);
        const std::vector<BYTE>& Bytes = C.Extras ? WithExtras : Plain;
        FLoadedMesh L(Bytes, Versions(123, C.Licensee));
        EXPECT_EQ(L.Error, "");
        // A load that left the 16 extra bytes unread would stop short of the end here.
        EXPECT_EQ(L.Reader.Offset, L.Source.Num());
        EXPECT_EQ(L.Mesh->LodModels.Num(), 1);
    }
}

TEST(SkeletalMesh, InMemoryMembersStayOutOfPackages)
{
    USkeletalMesh* Mesh = MakeTwoBoneMesh();
    const std::vector<BYTE> Bytes = SaveObject(Mesh);
    // The members are filled only after the reference save, so any difference in the second save
    // could come only from them.
    new (Mesh->OldVertInfIndex) VertInfIndex();
    Mesh->LodChunks[2].Word = 5;
    Mesh->LodChunks[3].IndexBuffer.Indices.AddItem(1);
    Mesh->RefPoseInverse.AddItem(FCoords());
    Mesh->PrecacheData.AddItem(9);
    EXPECT_EQ(SaveObject(Mesh), Bytes);

    FRecordVersions Memory;
    // With Persistent at 0 the record does carry these members. The load below must be given the
    // same versions, since they decide which fields are expected.
    Memory.Persistent = 0;
    const std::vector<BYTE> InMemory = SaveObject(Mesh, Memory);
    FLoadedMesh L(InMemory, Memory);
    ASSERT_EQ(L.Error, "");
    EXPECT_EQ(L.Reader.Offset, L.Source.Num());
    EXPECT_EQ(L.Mesh->OldVertInfIndex.Num(), 1);
    EXPECT_EQ(L.Mesh->LodChunks[2].Word, 5u);
    EXPECT_EQ(L.Mesh->LodChunks[3].IndexBuffer.Indices.Num(), 1);
    EXPECT_EQ(L.Mesh->RefPoseInverse.Num(), 1);
    EXPECT_EQ(L.Mesh->PrecacheData.Num(), 1);
}

TEST(SkeletalMesh, LoadRefusesWhatLaterCodeCouldNotFollow)
{
    const struct
    {
        const char* Name;
        // Damage changes one thing in a fresh, valid two-bone mesh, and Field is a piece of text
        // that the resulting error must contain.
        std::function<void(USkeletalMesh*)> Damage;
        const char* Field;
    } Cases[] = {
        {"parent after its bone",
         [](USkeletalMesh* M) {
             AddBone(M, "Third", 1);
             // The new bone has index 2, and a parent must come before its child, so 3 is refused.
             M->RefBones(2).Parent = 3;
         },
         "RefBones(2).Parent 3"},
        {"root with a parent", [](USkeletalMesh* M) { M->RefBones(0).Parent = 1; }, "RefBones(0).Parent 1"},
        {"513 bones",
         [](USkeletalMesh* M) {
             while (M->RefBones.Num() < 513)
                 AddBone(M, "Extra", 0);
         },
         "513 bones"},
        {"bone 9 of 2", [](USkeletalMesh* M) { M->LodModels(0).SkinCommands(3) = OneInfluence(9); }, "bone 9 of 2"},
        {"more points than stored", [](USkeletalMesh* M) { M->LodModels(0).SkinPoints.Remove(1); }, "SkinPoints"},
        {"a store without a slot",
         [](USkeletalMesh* M) { M->LodModels(0).SkinCommands(0) = OneInfluence(0, 1); },
         "SharedVertexCount 0"},
        {"a copy past the slots",
         [](USkeletalMesh* M) {
             // One shared slot leaves only slot 0 to copy from, and the low bits of the word below
             // point past it.
             M->LodModels(0).SharedVertexCount = 1;
             M->LodModels(0).SkinCommands(3) = 0xF0000006u;
         },
         "shared slots"},
        {"commands without their end", [](USkeletalMesh* M) { M->LodModels(0).SkinCommands.Remove(6); }, "past their end"},
        {"an influence past the end",
         [](USkeletalMesh* M) {
             TArray<DWORD>& C = M->LodModels(0).SkinCommands;
             // Of the seven words, 0 to 3 remain. Word 3 then gets a top digit of 1, which
             // announces one more influence after it, but the array ends there.
             C.Remove(4, 3);
             C(3) = 0x10000000u | OneInfluence(1);
         },
         "past their end"},
        {"more wedges than the stream", [](USkeletalMesh* M) { M->LodModels(0).StreamVertexCount = 1; }, "StreamVertexCount 1"},
        {"an index past the wedges", [](USkeletalMesh* M) { M->LodModels(0).SmoothIndexBuffer.Indices(2) = 2; }, "index buffer"},
        {"a section past its faces", [](USkeletalMesh* M) { M->LodModels(0).SmoothSections(0).FirstFace = 1; }, "section runs past"},
        {"a section past the wedges",
         [](USkeletalMesh* M) { M->LodModels(0).SmoothSections(0).MaxWedgeIndex = 2; },
         "section names a wedge"},
    };
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        USkeletalMesh* Mesh = MakeTwoBoneMesh();
        C.Damage(Mesh);
        // Saving does not check the mesh, so the damage reaches the record and the refusal has to
        // come from the load.
        FLoadedMesh L(SaveObject(Mesh));
        EXPECT_NE(L.Error.find(C.Field), std::string::npos) << L.Error;
        EXPECT_NE(L.Error.find(L.Mesh->GetName()), std::string::npos) << "names the object";
        // A refused mesh is left empty rather than half loaded, so later code finds no bones or
        // models to follow.
        EXPECT_EQ(L.Mesh->RefBones.Num(), 0);
        EXPECT_EQ(L.Mesh->LodModels.Num(), 0);
        // The failing path must restore the global as well.
        EXPECT_EQ(GLazyLoad, 0);
    }
    // Truncated data is refused too.
    std::vector<BYTE> Bytes = SaveObject(MakeTwoBoneMesh());
    Bytes.resize(Bytes.size() - 30);
    EXPECT_NE(FLoadedMesh(Bytes).Error.find("damaged"), std::string::npos);
}

TEST(SkeletalMesh, PostLoadKeepsEveryOtherModel)
{
    // The table fits dropping every other model from the last one backwards while more than two
    // remain: five models lose 4, 2 and 0, but three lose only 2.
    const struct
    {
        INT Models;
        std::vector<INT> Kept;
    } Cases[] = {{1, {0}}, {2, {0, 1}}, {3, {0, 1}}, {4, {0, 2}}, {5, {1, 3}}, {6, {0, 2, 4}}};
    for (const auto& C : Cases)
    {
        SCOPED_TRACE(C.Models);
        USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
        Mesh->LodVersion = 2;
        // DisplayFactor carries the original index, which identifies the survivors after the array
        // has closed up.
        for (INT i = 0; i < C.Models; i++)
            (new (Mesh->LodModels) FStaticLODModel())->DisplayFactor = (FLOAT)i;
        Mesh->PrecacheData.AddItem(1);
        ClearStandInCalls();
        Mesh->PostLoad();
        ASSERT_EQ(Mesh->LodModels.Num(), (INT)C.Kept.size());
        for (size_t i = 0; i < C.Kept.size(); i++)
            EXPECT_EQ(Mesh->LodModels((INT)i).DisplayFactor, (FLOAT)C.Kept[i]);
        // The stale chain went; these models have no skinning stream, so
        // the precache makes none.
        EXPECT_EQ(Mesh->PrecacheData.Num(), 0);
    }
}

TEST(SkeletalMesh, PostLoadGeneratesMissingModels)
{
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    Mesh->LodVersion = 2;
    Mesh->PostLoad();
    // Four made (factors 1, 0.5, 0.4, 0.17), the former 0 and 2 kept.
    ASSERT_EQ(Mesh->LodModels.Num(), 2);
    // Four models shrink to the former 0 and 2, as in the row for four models in the test above,
    // so the second one here has factor 0.4.
    EXPECT_EQ(Mesh->LodModels(0).DisplayFactor, 1.0f);
    EXPECT_EQ(Mesh->LodModels(1).DisplayFactor, 0.4f);
    EXPECT_EQ(Mesh->LodModels(0).SwitchMargin, 0.01f);
    EXPECT_EQ(Mesh->LodModels(0).MaxInfluences, 4);
    EXPECT_EQ(Mesh->LodModels(1).MaxInfluences, 1);

    // Model indices outside 0 to 8 are ignored; influences clamp to 1..7.
    Mesh->GenerateLodModel(9, 1.0f, 0.1f, 4, 0);
    Mesh->GenerateLodModel(-1, 1.0f, 0.1f, 4, 0);
    EXPECT_EQ(Mesh->LodModels.Num(), 2);
    // Only models 0 and 1 exist, so asking for index 3 also creates model 2 to fill the gap, which
    // makes four.
    Mesh->GenerateLodModel(3, 1.0f, 0.1f, 9, 0);
    ASSERT_EQ(Mesh->LodModels.Num(), 4);
    EXPECT_EQ(Mesh->LodModels(3).MaxInfluences, 7);
    EXPECT_GT(Mesh->MemFootprint(0), 0);
}
