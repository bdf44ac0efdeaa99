/*
 * Builds small meshes and animations in memory and turns a refused load into its message. The
 * helpers append to an array and return a reference into it, so the next append may invalidate it.
 */
#include "MeshFixture.h"

std::string LoadObject(UObject* Object, FRecordReader& Reader)
{
    try
    {
        // Only thrown C strings count as a refusal; another exception type passes through to the
        // test.
        Object->Serialize(Reader);
    }
    catch (const char* Message)
    {
        return Message;
    }
    return "";
}

FMeshBone& AddBone(USkeletalMesh* Mesh, const char* Name, INT Parent)
{
    FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
    Bone.Name = FName(Name);
    Bone.Parent = Parent;
    return Bone;
}

DWORD OneInfluence(INT Bone, UBOOL Store)
{
    // The weight sits above twelve bits that hold the bone times 8, so Bone must stay below 512.
    // Bone 1 gives 0x0FFFF008, or 0x8FFFF008 with the store flag.
    return (Store ? 0x80000000u : 0u) | (0xFFFFu << 12) | (DWORD)(Bone * 8);
}

USkeletalMesh* MakeTwoBoneMesh()
{
    USkeletalMesh* Mesh = NewMeshObject<USkeletalMesh>();
    Mesh->LodVersion = 2;
    AddBone(Mesh, "Root", 0);
    AddBone(Mesh, "Tip", 0).Position = FVector(10, 0, 0);
    FStaticLODModel& M = *new (Mesh->LodModels) FStaticLODModel();
    for (INT i = 0; i < 2; i++)
    {
        M.SkinCommands.AddItem(OneInfluence(i));
        M.SkinCommands.AddItem(0);
        M.SkinCommands.AddItem(0);
        FSkinPoint& P = *new (M.SkinPoints) FSkinPoint();
        P.Point = FVector(10.0f * i, 0, 0);
        *new (M.Wedges) FMeshWedge() = {(_WORD)i, 0.5f * i, 0};
        M.Points.AddItem(P.Point);
        Mesh->RawPoints.AddItem(P.Point);
    }
    // Closes the stream after three words for each of the two wedges.
    M.SkinCommands.AddItem(0xFFFFFFFFu);
    M.StreamVertexCount = 2;
    for (_WORD Index : {0, 1, 1})
        M.SmoothIndexBuffer.Indices.AddItem(Index);
    FSkelMeshSection& S = *new (M.SmoothSections) FSkelMeshSection();
    S.MaxWedgeIndex = 1, S.TotalFaces = 1;
    *new (M.Faces) FMeshFace() = {{0, 1, 1}, 0};
    M.DisplayFactor = 1.0f;
    M.ExtraIndices.AddItem(7);
    M.ExtraIndices.AddItem(8);
    *new (Mesh->RawFaces) VTriangle() = {{0, 1, 1}, 0, 0, 0};
    return Mesh;
}

FMeshAnimSeq& AddSequence(UMeshAnimation* Anim, const char* Name, INT Frames, INT Rate)
{
    FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
    Seq.Name = FName(Name);
    Seq.FrameCount = (_WORD)Frames;
    Seq.FrameRate = (BYTE)Rate;
    return Seq;
}
