// Skinning a model's command stream, the instance's vertex queries and the
// three vertex streams of skeletal meshes.
#include <gtest/gtest.h>

#include "PoseFixture.h"
#include "materials/XnMaterial.h"

namespace
{
// Bone * 8 fills the low 12 bits and the weight, as 0 to 65535, bits 12 to 27, which leaves the
// top four bits for the command flags. Influence(1, 1.0f) is 0x0FFFF008 and Influence(0, 0.5f)
// rounds 32767.5 up to 0x08000000. A bone above 511 would run into the weight.
DWORD Influence(INT Bone, FLOAT Weight)
{
    return (DWORD)(Bone * 8) | ((DWORD)std::lround(Weight * 65535.0f) << 12);
}

// An arm of two bones (0 at the origin, 1 at (10, 0, 0)) and one model:
// point 0 on bone 0, point 1 on bone 1, point 2 half on each; point 1 is
// used by three wedges (one store, two copies).
struct FArm
{
    USkeletalMesh* Mesh;
    AAnimTestActor* Actor;
    USkeletalMeshInstance* Instance;

    FArm()
    {
        Mesh = NewMeshObject<USkeletalMesh>();
        AddBone(Mesh, "Root", 0);
        AddBone(Mesh, "Elbow", 0).Position = FVector(10, 0, 0);
        Mesh->LocalScale = FVector(1, 1, 1);
        // Placement new on the array appends an element and hands back its address, so M is the
        // element inside LodModels and not a copy.
        FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
        const FVector Points[] = {FVector(5, 0, 0), FVector(15, 0, 0), FVector(10, 0, 2)};
        for (const FVector& P : Points)
        {
            FSkinPoint& S = *new (M.SkinPoints) FSkinPoint();
            S.Point = P;
            S.Normal.Set(FVector(0, 0, 1));
        }
        // Appends one command: its influence or copy words, then U and V as raw float bits. The
        // command stream and the UVs share one DWORD array, so the word order here is the format
        // the skinning loop walks.
        auto Add = [&](std::initializer_list<DWORD> Words, FLOAT U, FLOAT V) {
            for (DWORD W : Words)
                M.SkinCommands.AddItem(W);
            M.SkinCommands.AddItem(Bits(U));
            M.SkinCommands.AddItem(Bits(V));
        };
        // No store flag is set. The weight bits are 0, yet the tests expect bone 0 at full weight:
        // a single influence ignores its stored weight.
        Add({(DWORD)0 /* one influence, bone 0, weight bits 0 */}, 0.1f, 0.2f);
        Add({0x80000000u | Influence(1, 1.0f)}, 0.3f, 0.4f);       // store: slot 0
        // Flag 0x1 announces a second influence word before the UVs, so this command is four words
        // long where the others take three.
        Add({0x10000000u | Influence(0, 0.5f), Influence(1, 0.5f)}, 0.5f, 0.6f);
        Add({0xF0000000u | 0u}, 0.7f, 0.8f);                      // copy slot 0
        Add({0xF0000000u | 0u}, 0.9f, 1.0f);
        // End mark of the stream. Skinning stops here, as the test with nothing but this word in
        // the stream shows.
        M.SkinCommands.AddItem(0xFFFFFFFFu);
        // Five wedges come out of three points: three skinned commands and two copies. Skin()
        // sizes its buffer to the same five, so adding a command means changing both.
        M.StreamVertexCount = 5;
        // One slot is enough, as one command carries the store flag and both copies name slot 0.
        M.SharedVertexCount = 1;
        Actor = NewMeshObject<AAnimTestActor>();
        Actor->DrawType = DT_Mesh;
        Actor->Mesh = Mesh;
        Actor->DrawScale = 1;
        Actor->DrawScale3D = FVector(1, 1, 1);
        Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Actor));
    }

    std::vector<FAnimMeshVertex> Skin()
    {
        std::vector<FAnimMeshVertex> Out(5);
        INT Unused = 0;
        // 48 is the byte stride from one output vertex to the next, the same figure
        // TheThreeStreams expects of the vertex streams.
        ComputeSkinVerts(Mesh, Instance, Out.data(), 48, Unused);
        return Out;
    }
};

// A frame in the skinning form: O + (P|X, P|Y, P|Z).
FVector Apply(const FCoords& C, const FVector& P)
{
    // Each component is the dot product of P with one axis, and the origin is added last. With
    // unit axes and origin (10, 0, 0), the point (5, 0, 0) gives (15, 0, 0).
    return C.Origin + FVector(P | C.XAxis, P | C.YAxis, P | C.ZAxis);
}
} // namespace

TEST(Skinning, ABentArmMatchesAPlainPaletteLoop)
{
    FArm A;
    // 16384 is a quarter turn, as a full one is 65536. The turn is about Z, so the elbow's point
    // moves within the XY plane.
    A.Instance->SetBoneRotation(FName("Elbow"), FRotator(0, 16384, 0), 0, 1.0f, 0);
    A.Instance->SetBoneLocation(FName("Root"), FVector(1, 2, 3), 1.0f);
    // The pose changed above, so the tick moves on before the frame is asked for.
    GTicks++;
    INT Count = 0;
    // No vertex buffer and a count of 0: the call is made for the pose it leaves in
    // CachedBoneCoords, which the loop below reads.
    A.Instance->GetFrame(A.Actor, nullptr, nullptr, 0, Count, 2);
    const std::vector<FAnimMeshVertex> Out = A.Skin();

    // Per wedge: the reference inverse, then the pose, weighted.
    struct FInfluence
    {
        INT Bone;
        FLOAT Weight;
    };
    // Two influences weigh as their words say (the bone bits included).
    auto Weight = [](DWORD Word) { return (FLOAT)(Word & 0x0FFFFFFFu) * 3.725347e-09f; };
    // Expected bones and weights in stream order. Lone influences and copies weigh exactly 1; the
    // two halves go through the word's bits, 0x08000000 giving about 0.5000076 and not 0.5.
    const std::vector<std::vector<FInfluence>> Wedges = {
        {{0, 1}}, {{1, 1}}, {{0, Weight(Influence(0, 0.5f))}, {1, Weight(Influence(1, 0.5f))}}, {{1, 1}}, {{1, 1}}};
    // Source point of each wedge. The two copies at the end go back to point 1, the one the store
    // command skinned.
    const INT PointOf[] = {0, 1, 2, 1, 1};
    const FLOAT UV[][2] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}, {0.9f, 1.0f}};
    for (INT w = 0; w < 5; w++)
    {
        const FSkinPoint& P = A.Mesh->LodModels(0).SkinPoints(PointOf[w]);
        FVector Position(0, 0, 0), Normal(0, 0, 0);
        // Unpacks three 10-bit fields, X lowest, each less 511, so components run from -511 to
        // 512. The vector is left at that length, as the skinned normals are too.
        const FVector N((FLOAT)((P.Normal.Packed & 0x3FF) - 511.0f), (FLOAT)(((P.Normal.Packed >> 10) & 0x3FF) - 511.0f),
                        (FLOAT)(((P.Normal.Packed >> 20) & 0x3FF) - 511.0f));
        for (const FInfluence& I : Wedges[w])
        {
            const FCoords& S = A.Instance->CachedBoneCoords(I.Bone);
            const FCoords& R = A.Mesh->RefPoseInverse(I.Bone);
            // R must come first: it takes the point from the reference pose into the bone's own
            // space, and S carries it out to the posed place. For bone 1 the point (15, 0, 0)
            // becomes 5 units from the elbow before the turn.
            Position += Apply(S, Apply(R, P.Point)) * I.Weight;
            FCoords SA = S, RA = R;
            // With the origins cleared the same two steps turn the normal without moving it; a
            // direction must not pick up the bones' offsets.
            SA.Origin = RA.Origin = FVector(0, 0, 0);
            Normal += Apply(SA, Apply(RA, N)) * I.Weight;
        }
        for (INT i = 0; i < 3; i++)
        {
            EXPECT_NEAR(Out[w].Position[i], Position[i], 1e-4) << w;
            // Looser than the position's tolerance because normal components can be in the
            // hundreds, where float rounding is coarser.
            EXPECT_NEAR(Out[w].Normal[i], Normal[i], 1e-2) << w;
        }
        // Exact comparison works since the UVs travel through the stream as unchanged bits.
        EXPECT_EQ(Out[w].U, UV[w][0]);
        EXPECT_EQ(Out[w].V, UV[w][1]);
    }
    // The elbow's point swung a quarter turn about the elbow.
    EXPECT_NEAR((Out[1].Position - A.Instance->CachedBoneCoords(1).Origin).Size(), 5.0f, 1e-4);
    // The 5 units that lay along X now lie along Y. The absolute value accepts either sense of the
    // turn.
    EXPECT_GT(std::fabs(Out[1].Position.Y - Out[0].Position.Y), 4.0f);
    // The copies carry the stored wedge's position and normal.
    EXPECT_EQ(Out[3].Position, Out[1].Position);
    EXPECT_EQ(Out[4].Normal, Out[1].Normal);
}

TEST(Skinning, UnposedInstancesAndPackedNormals)
{
    // Never posed: the points as stored.
    FArm A;
    // No GetFrame call comes first, so skinning runs on an instance that has no evaluated pose.
    const std::vector<FAnimMeshVertex> Out = A.Skin();
    EXPECT_EQ(Out[0].Position, FVector(5, 0, 0));
    EXPECT_EQ(Out[4].Position, FVector(15, 0, 0));
    // The two decoded weights add up to about 1.000015, which puts X near 10.00015; an exact
    // comparison would fail.
    EXPECT_NEAR(Out[2].Position.X, 10.0f, 1e-3) << "two halves";

    struct FCase
    {
        DWORD Packed;
        FVector Expected;
    };
    // The middle value, the top and the bottom of a 10-bit field: 511 gives 0, 1023 gives 512 and
    // 0 gives -511. The results are compared without being normalised.
    for (const FCase& Case : {FCase{0x1FFu | (0x1FFu << 10) | (0x1FFu << 20), FVector(0, 0, 0)},
                              FCase{0x3FFu | (0x3FFu << 10) | (0x3FFu << 20), FVector(512, 512, 512)},
                              FCase{0u, FVector(-511, -511, -511)}})
    {
        // Point 0 feeds wedge 0 through one unposed bone, so what comes out is the decoded normal
        // itself.
        A.Mesh->LodModels(0).SkinPoints(0).Normal.Packed = Case.Packed;
        EXPECT_EQ(A.Skin()[0].Normal, Case.Expected) << Case.Packed;
    }

    // An empty stream writes nothing.
    FStaticLODModel& M = A.Mesh->LodModels(0);
    // StreamVertexCount still says 5, so the end mark in the first word is what must stop the
    // work.
    M.SkinCommands.Empty();
    M.SkinCommands.AddItem(0xFFFFFFFFu);
    std::vector<FAnimMeshVertex> Blank(5);
    // A marker value: if the first vertex were written, 42 would be lost.
    Blank[0].U = 42;
    INT Unused = 0;
    ComputeSkinVerts(A.Mesh, A.Instance, Blank.data(), 48, Unused);
    EXPECT_EQ(Blank[0].U, 42.0f);
}

TEST(Skinning, VertexQueriesAndTheNormalsView)
{
    FArm A;
    std::vector<FVector> Verts(8, FVector(-1, -1, -1));
    // Count goes in as the room in the buffer, eight, and comes back as the number written, five.
    INT Count = 8;
    // Model 3 does not exist here; the query is expected to reset the index to 0 and answer from
    // the first model.
    A.Instance->LodIndex = 3;
    A.Instance->GetMeshVerts(A.Actor, Verts.data(), (INT)sizeof(FVector), Count);
    EXPECT_EQ(Count, 5);
    EXPECT_EQ(A.Instance->LodIndex, 0);
    EXPECT_EQ(Verts[1], FVector(15, 0, 0));
    // The slot after the last vertex keeps its fill value, which shows that the write stops at
    // five.
    EXPECT_EQ(Verts[5], FVector(-1, -1, -1));
    // Count 0 still evaluates the pose.
    A.Instance->CachedBoneCoords.Empty();
    A.Instance->LodIndex = 2;
    Count = 0;
    GTicks++;
    A.Instance->GetMeshVerts(A.Actor, Verts.data(), (INT)sizeof(FVector), Count);
    EXPECT_EQ(Count, 0);
    // One entry per bone: the emptied cache was filled again although no vertex was asked for.
    EXPECT_EQ(A.Instance->CachedBoneCoords.Num(), 2);
    EXPECT_EQ(A.Instance->LodIndex, 0);
    // A mesh without models: nothing.
    FArm B;
    B.Mesh->LodModels.Empty();
    Count = 3;
    B.Instance->GetMeshVerts(B.Actor, Verts.data(), (INT)sizeof(FVector), Count);
    // With no model to read, the caller's count is left as it came, so 3 here does not mean three
    // vertices.
    EXPECT_EQ(Count, 3);

    // The normals view: per point, its skinned record and its influences.
    FStaticLODModel& M = A.Mesh->LodModels(0);
    for (INT p = 0; p < 3; p++)
        *new (M.Wedges) FMeshWedge() = {(_WORD)p, 0, 0};
    *new (M.Influences) FVertInfluence() = {1.0f, 0, 0};
    *new (M.Influences) FVertInfluence() = {1.0f, 1, 1};
    *new (M.Influences) FVertInfluence() = {0.5f, 2, 1};
    *new (M.Influences) FVertInfluence() = {0.5f, 2, 0};
    // With this flag set, the next skinning pass also fills VisNormals, one record per point
    // rather than per wedge.
    A.Instance->bWantVisNormals = 1;
    const std::vector<FAnimMeshVertex> Out = A.Skin();
    ASSERT_EQ(A.Instance->VisNormals.Num(), 3);
    EXPECT_EQ(A.Instance->VisNormals(2).InfluenceCount, 2);
    // Point 2 lists bone 1 ahead of bone 0 in Influences, so the first bone follows list order and
    // not bone number.
    EXPECT_EQ(A.Instance->VisNormals(2).FirstBone, 1);
    EXPECT_EQ(A.Instance->VisNormals(0).FirstBone, 0);
    // Points 0 to 2 are also wedges 0 to 2 in this stream, which is why one index serves both
    // arrays.
    EXPECT_EQ(A.Instance->VisNormals(1).Position, Out[1].Position);
    EXPECT_EQ(A.Instance->VisNormals(2).Normal, Out[2].Normal);
}

TEST(Skinning, TheThreeStreams)
{
    FArm A;
    USkeletalMeshInstance* I = A.Instance;
    // Sized for the longer of the two declarations, five components; the first stream fills three
    // of them.
    FVertexComponent C[5];
    const FVertexComponent Three[] = {{1, 0}, {1, 1}, {2, 4}};
    const FVertexComponent Five[] = {{1, 0}, {5, 1}, {2, 4}, {4, 5}, {1, 6}};
    ASSERT_EQ(I->SkinStream.GetComponents(C), 3);
    for (INT i = 0; i < 3; i++)
        EXPECT_TRUE(C[i].Type == Three[i].Type && C[i].Function == Three[i].Function) << i;
    FStaticLODModel& M = A.Mesh->LodModels(0);
    ASSERT_EQ(M.VSSkinStream.GetComponents(C), 5);
    for (INT i = 0; i < 5; i++)
        EXPECT_TRUE(C[i].Type == Five[i].Type && C[i].Function == Five[i].Function) << i;
    EXPECT_EQ(M.VSSkinStream.GetSize(), 0);
    EXPECT_EQ(M.VSSkinStream.GetStride(), 48);

    // The instance's stream draws from its owner: no raw data, the size of
    // the current model, the data skinned on demand.
    I->SkinStream.SkinOwner = I;
    I->SkinStream.bUseCallback = 1;
    EXPECT_EQ(I->SkinStream.GetSize(), 5 * 48);
    // Starts out non-null, so a null afterwards proves that the call wrote it.
    void* Raw = &Raw;
    I->SkinStream.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, nullptr);
    std::vector<FAnimMeshVertex> Data(5);
    I->SkinStream.GetStreamData(Data.data());
    EXPECT_EQ(Data[4].Position, FVector(15, 0, 0));
    // The size follows the instance's current model; index 1 is past the single model and gives 0
    // bytes.
    I->LodIndex = 1;
    EXPECT_EQ(I->SkinStream.GetSize(), 0) << "no model 1";

    // Partial sizes of the animated stream.
    FAnimMeshVertexStream S;
    S.Vertices.AddZeroed(4);
    EXPECT_EQ(S.GetSize(), 4 * 48);
    EXPECT_EQ(S.SetPartialSize(2), 2);
    EXPECT_EQ(S.GetSize(), 2 * 48);
    // A request beyond the four vertices is cut to four, and -1 switches the partial size off
    // again, leaving the full count.
    EXPECT_EQ(S.SetPartialSize(9), 4);
    EXPECT_EQ(S.GetPartialSize(), 4);
    EXPECT_EQ(S.SetPartialSize(-1), 4);
    EXPECT_EQ(S.bPartial, 0);
    EXPECT_EQ(S.CacheId & 0xFF, 0xE1u);

    // The render bounds are the mesh's own, in mesh space.
    A.Mesh->BoundingBox = FBox(FVector(-1, -2, -3), FVector(1, 2, 3));
    A.Mesh->BoundingSphere = FSphere(FVector(0, 1, 0), 4);
    // Far from the origin on purpose: bounds that took in the actor's place would have a Max.X of
    // 101.
    A.Actor->Location = FVector(100, 0, 0);
    EXPECT_EQ(A.Mesh->GetRenderBoundingBox(A.Actor).Max, FVector(1, 2, 3));
    EXPECT_EQ(A.Mesh->GetRenderBoundingSphere(A.Actor).W, 4.0f);
}

TEST(SkeletalRender, MaterialsOfSlotsAndTheLightColour)
{
    FArm A;
    UMaterial* Mats[3];
    for (UMaterial*& M : Mats)
        M = NewMeshObject<UModifier>(), A.Mesh->Materials.AddItem(M);
    UMaterial* Skins[2] = {NewMeshObject<UModifier>(), NewMeshObject<UModifier>()};
    USkeletalMeshInstance* I = A.Instance;
    EXPECT_EQ(I->GetMaterial(1, nullptr), Mats[1]);
    // Slot 5 is past the three materials and falls back to slot 0.
    EXPECT_EQ(I->GetMaterial(5, nullptr), Mats[0]);
    A.Actor->Skins.AddItem(Skins[0]);
    A.Actor->Skins.AddItem(Skins[1]);
    EXPECT_EQ(I->GetMaterial(1, A.Actor), Skins[1]);
    // The skins end before slot 2, so the mesh's own material for that slot shows through.
    EXPECT_EQ(I->GetMaterial(2, A.Actor), Mats[2]);
    EXPECT_EQ(I->GetMaterial(5, A.Actor), Skins[0]) << "two skins, three materials";
    // A negative slot is treated like one that is too large: slot 0, where the actor's skin comes
    // before the mesh's material.
    EXPECT_EQ(I->GetMaterial(-1, A.Actor), Skins[0]);
    A.Mesh->Materials.Empty();
    A.Actor->Skins.Empty();
    EXPECT_EQ(I->GetMaterial(0, A.Actor), nullptr);

    struct FCase
    {
        FVector RGB, HSL;
    };
    // All three outputs are scaled to 255. Blue's hue of 240 degrees is 240 / 360 * 255 = 170, and
    // a pure colour's lightness of one half is 127.5.
    const FCase Cases[] = {
        {FVector(255, 0, 0), FVector(255, 255, 127.5f)},   // red's hue is 360 degrees, not reduced
        {FVector(0, 0, 255), FVector(170, 255, 127.5f)},
        {FVector(128, 128, 128), FVector(0, 0, 128)},
        {FVector(510, 0, 0), FVector(255, 255, 127.5f)},   // brighter than 1: clamped, not wrapped
        {FVector(255, 255, 255), FVector(0, 0, 255)},
        {FVector(0, 0, 0), FVector(0, 0, 0)},
    };
    for (const FCase& Case : Cases)
    {
        const FVector HSL = ToHSL(Case.RGB);
        for (INT i = 0; i < 3; i++)
            EXPECT_NEAR(HSL[i], Case.HSL[i], 1e-3) << Case.RGB.X << " " << Case.RGB.Y << " " << Case.RGB.Z;
    }
}
