// Skinning on the main processor: the per-bone skinning frames, the model's
// command stream run into skinned vertices, the instance's vertex queries
// and skinned stream, the mesh-to-world transform, the render bounds, and the
// three vertex streams of skeletal meshes.
#include "mesh/XnSkeletalMeshInstance.h"
#include "mesh/XnSkelAnim.h"
#include "world/XnActor.h"

#include <xmmintrin.h>

/*-----------------------------------------------------------------------------
	Vertex streams.
-----------------------------------------------------------------------------*/

INT FAnimMeshVertexStream::GetComponents(FVertexComponent* Components)
{
    return GetPositionNormalUVComponents(Components);
}

void FAnimMeshVertexStream::GetStreamData(void* Dest)
{
    // An empty stream copies nothing, so the array's data pointer is not used.
    if (const INT Bytes = GetSize())
        appMemcpy(Dest, Vertices.GetData(), Bytes);
}

// Gives a pointer into the array, not a copy, so it holds only until Vertices is resized.
// FirstVertex is not checked.
void FAnimMeshVertexStream::GetRawStreamData(void** Dest, INT FirstVertex)
{
    *Dest = &Vertices.GetTypedData()[FirstVertex];
}

INT FAnimMeshVertexStream::GetPartialSize()
{
    // The limit is compared with the array again here, since Vertices may have shrunk after it was
    // set.
    return bPartial && PartialSize < Vertices.Num() ? PartialSize : Vertices.Num();
}

// A negative size removes the limit, while 0 is a real limit of no vertices. With 100 vertices, 40
// returns 40, 250 returns 100, and -1 returns 100 with the limit off.
INT FAnimMeshVertexStream::SetPartialSize(INT Size)
{
    if (Size < 0)
    {
        PartialSize = 0;
        bPartial = 0;
        return Vertices.Num();
    }
    PartialSize = Size < Vertices.Num() ? Size : Vertices.Num();
    bPartial = 1;
    return PartialSize;
}

INT FSkinVertexStream::GetSize()
{
    // In callback mode the count comes from the owner's current model, so the size changes with
    // its LodIndex; without an owner it is 0.
    return (INT)sizeof(FAnimMeshVertex) * (bUseCallback ? (SkinOwner ? SkinOwner->ActiveVertStreamSize() : 0)
                                                        : Vertices.Num());
}

INT FSkinVertexStream::GetComponents(FVertexComponent* Components)
{
    return GetPositionNormalUVComponents(Components);
}

// Dest must have room for GetSize bytes: in callback mode the owner skins its whole current model
// straight into it.
void FSkinVertexStream::GetStreamData(void* Dest)
{
    if (bUseCallback && SkinOwner)
        SkinOwner->MeshSkinVertsCallback(Dest);
    else if (Vertices.Num())
        appMemcpy(Dest, Vertices.GetData(), Vertices.Num() * (INT)sizeof(FAnimMeshVertex));
}

// Null in callback mode, as the vertices exist only once GetStreamData has computed them.
void FSkinVertexStream::GetRawStreamData(void** Dest, INT FirstVertex)
{
    *Dest = bUseCallback ? nullptr : &Vertices.GetTypedData()[FirstVertex];
}

INT FVSSkinVertexStream::GetComponents(FVertexComponent* Components)
{
    // The order has to match the vertex's layout in memory, because GetStreamData copies the
    // vertices as raw bytes.
    Components[0] = {CT_Float3, FVF_Position};
    Components[1] = {CT_SkinNormal, FVF_Normal};
    Components[2] = {CT_Float2, FVF_TexCoord0};
    Components[3] = {CT_Color, FVF_TexCoord1};
    Components[4] = {CT_Float3, FVF_TexCoord2};
    return 5;
}

void FVSSkinVertexStream::GetStreamData(void* Dest)
{
    if (const INT Bytes = GetSize())
        appMemcpy(Dest, Vertices.GetData(), Bytes);
}

void FVSSkinVertexStream::GetRawStreamData(void** Dest, INT FirstVertex)
{
    *Dest = &Vertices.GetTypedData()[FirstVertex];
}

/*-----------------------------------------------------------------------------
	Skinning.
-----------------------------------------------------------------------------*/

void BuildSkinningFrames(const USkeletalMeshInstance* Instance, const USkeletalMesh* Mesh, TArray<FCoords>& Frames)
{
    // One frame per bone the commands may name; a pose not evaluated yet (or
    // made for another skeleton) skins with the reference pose: the unit frame.
    const INT Posed = Instance->CachedBoneCoords.Num() <= Mesh->RefPoseInverse.Num() ? Instance->CachedBoneCoords.Num() : 0;
    // A pose with more bones than RefPoseInverse counts as none, so Posed is then 0. With 60
    // reference bones and no pose, this makes 60 unit frames.
    const INT Count = Posed > Mesh->RefBones.Num() ? Posed : Mesh->RefBones.Num();
    // The array's storage is kept for the next call.
    Frames.Reset();
    // Add leaves the new entries unset; the two loops below fill 0..Posed-1 and Posed..Count-1,
    // which covers them all.
    Frames.Add(Count);
    for (INT b = 0; b < Posed; b++)
    {
        const FCoords& S = Instance->CachedBoneCoords(b);
        const FCoords& R = Mesh->RefPoseInverse(b);
        FCoords& K = Frames(b);
        // Each frame applies the inverse reference pose and then the current pose, so a bone still
        // in its reference pose leaves its points where they are. With unit axes, R.Origin (-10,
        // 0, 0) and S.Origin (10, 5, 0) give K.Origin (0, 5, 0), and a point at (10, 0, 0) moves
        // to (10, 5, 0).
        K.Origin = S.Origin + FVector(S.XAxis | R.Origin, S.YAxis | R.Origin, S.ZAxis | R.Origin);
        // A point's new X is its dot product with XAxis plus Origin.X, so each combined axis is
        // the sum of R's axes weighted by the components of S's axis.
        K.XAxis = R.XAxis * S.XAxis.X + R.YAxis * S.XAxis.Y + R.ZAxis * S.XAxis.Z;
        K.YAxis = R.XAxis * S.YAxis.X + R.YAxis * S.YAxis.Y + R.ZAxis * S.YAxis.Z;
        K.ZAxis = R.XAxis * S.ZAxis.X + R.YAxis * S.ZAxis.Y + R.ZAxis * S.ZAxis.Z;
    }
    for (INT b = Posed; b < Count; b++)
        Frames(b) = GMath.IdentityCoords;
}

namespace
{
// Its top four bits are 15, the same as a copy record's, so the loop has to test for the end
// before it looks at the record type.
constexpr DWORD SKIN_End = 0xFFFFFFFFu;
// This is 1 / (65535 * 4096): a weight of 0xFFFF in bits 12 to 27 scales to 1 and 0x8000 to about
// 0.5. The bone field in the low 12 bits is not masked off, but adds less than 0.00002.
constexpr FLOAT SKIN_WeightScale = 3.725347e-09f;

// A blended frame as FCoords lays one out: origin, then the X, Y and Z
// axes, a quadword each (the fourth float unused, 0).
struct FBlend
{
    __m128 O = _mm_setzero_ps(), X = _mm_setzero_ps(), Y = _mm_setzero_ps(), Z = _mm_setzero_ps();
};

// Bone 5 is stored as 40 and gives byte 320, the start of the sixth 64-byte frame. Twelve bits
// reach bone 511, and the offset is not checked against the array here.
inline const FCoords& FrameOf(const BYTE* Frames, DWORD Word)
{
    // The bone field is the bone index times 8: times 8 again, the frame's
    // byte offset.
    return *(const FCoords*)(Frames + ((Word & 0xFFFu) << 3));
}

// Adds W times the frame into the blend (a weighted sum of frames applied
// once is the weighted sum of the frames' results), four floats at a time:
// each lane takes the same multiply and add as one float would.
inline void AddFrame(FBlend& B, const FCoords& K, FLOAT Weight)
{
    const __m128 W = _mm_set1_ps(Weight);
    // Each load takes four floats, which relies on the padding after each vector in FCoords. The
    // unaligned form is used, so the array's storage needs no 16-byte alignment.
    B.O = _mm_add_ps(B.O, _mm_mul_ps(W, _mm_loadu_ps(&K.Origin.X)));
    B.X = _mm_add_ps(B.X, _mm_mul_ps(W, _mm_loadu_ps(&K.XAxis.X)));
    B.Y = _mm_add_ps(B.Y, _mm_mul_ps(W, _mm_loadu_ps(&K.YAxis.X)));
    B.Z = _mm_add_ps(B.Z, _mm_mul_ps(W, _mm_loadu_ps(&K.ZAxis.X)));
}

inline FVector UnpackNormal(DWORD Packed)
{
    // Each component has ten bits centred on 511: 511 gives 0, 0 gives -511 and 1023 gives 512.
    // The subtraction wraps in unsigned arithmetic and the cast to INT brings the sign back. The
    // result is not of unit length.
    return FVector((FLOAT)(INT)((Packed & 0x3FFu) - 511u), (FLOAT)(INT)(((Packed >> 10) & 0x3FFu) - 511u),
                   (FLOAT)(INT)(((Packed >> 20) & 0x3FFu) - 511u));
}
} // namespace

// Runs the current model's commands, each record making one vertex in Dest, which needs room for
// StreamVertexCount of them. Top bits of 15 mean a copy: a cache index, U and V. Otherwise there
// are one to eight influence words, then U and V, and one skin point is used up; bit 3 of the top
// also stores the result for later copies. The last two parameters are ignored.
void ComputeSkinVerts(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, void* Dest, INT, INT&)
{
    if (Inst->LodIndex < 0 || Inst->LodIndex >= Mesh->LodModels.Num())
        return;
    FStaticLODModel& L = Mesh->LodModels(Inst->LodIndex);
    TArray<FLOAT> Cache;
    // Six floats for each shared vertex: the position, then the normal.
    Cache.AddZeroed(L.SharedVertexCount * 6);
    TArray<FCoords> Frames;
    BuildSkinningFrames(Inst, Mesh, Frames);

    const BYTE* FrameBytes = (const BYTE*)Frames.GetData();
    const DWORD* Cmd = L.SkinCommands.GetTypedData();
    const DWORD* const End = Cmd + L.SkinCommands.Num();
    const FSkinPoint* Point = L.SkinPoints.GetTypedData();
    const FSkinPoint* const PointEnd = Point + L.SkinPoints.Num();
    FAnimMeshVertex* Out = (FAnimMeshVertex*)Dest;
    FAnimMeshVertex* const OutEnd = Out + L.StreamVertexCount;
    FLOAT* Slot = Cache.GetTypedData();
    FLOAT* const SlotEnd = Slot + Cache.Num();
    const FLOAT* const CacheData = Cache.GetTypedData();
    // (Loading refuses streams that break these bounds; they only guard
    // models built otherwise.)
    while (Cmd < End && *Cmd != SKIN_End && Out < OutEnd)
    {
        const DWORD First = Cmd[0];
        const DWORD Top = First >> 28;
        if (Top == 15)
        {
            const DWORD Index = First & 0x0FFFFFFFu;
            // The index counts floats, not vertices: the third shared vertex starts at 12. It must
            // name a slot filled by an earlier record, since slots not yet written hold zeros.
            if (Cmd + 3 > End || Index + 6 > (DWORD)Cache.Num())
                break;
            const FLOAT* From = CacheData + Index;
            Out->Position = FVector(From[0], From[1], From[2]);
            Out->Normal = FVector(From[3], From[4], From[5]);
            // The words hold the bits of floats, so they are copied as they are; an assignment
            // would convert them as integers.
            appMemcpy(&Out->U, Cmd + 1, 4);
            appMemcpy(&Out->V, Cmd + 2, 4);
            Cmd += 3;
            Out++;
            continue;
        }
        // Top bits of 2 mean three influences and a record of five words. Eight influences with
        // the store bit would read as 15, the copy record, so that pairing cannot be expressed.
        const INT Count = (INT)(Top & 7) + 1;
        if (Cmd + Count + 2 > End || Point >= PointEnd)
            break;
        const FVector& P = Point->Point;
        const FVector N = UnpackNormal(Point->Normal.Packed);
        FLOAT PX, PY, PZ, NX, NY, NZ;
        if (Count == 1)
        {
            // One influence: the full bone, whatever its weight bits.
            const FCoords& K = FrameOf(FrameBytes, First);
            PX = K.Origin.X + (P | K.XAxis), PY = K.Origin.Y + (P | K.YAxis), PZ = K.Origin.Z + (P | K.ZAxis);
            NX = N | K.XAxis, NY = N | K.YAxis, NZ = N | K.ZAxis;
        }
        else
        {
            FBlend B;
            // The weights are used as stored and not normalised, so a record whose weights do not
            // add up to 1 scales its vertex.
            AddFrame(B, FrameOf(FrameBytes, First), (FLOAT)(First & 0x0FFFFFFFu) * SKIN_WeightScale);
            AddFrame(B, FrameOf(FrameBytes, Cmd[1]), (FLOAT)(Cmd[1] & 0x0FFFFFFFu) * SKIN_WeightScale);
            for (INT i = 2; i < Count; i++)
                AddFrame(B, FrameOf(FrameBytes, Cmd[i]), (FLOAT)(Cmd[i] & 0x0FFFFFFFu) * SKIN_WeightScale);
            // The axes as columns: lane j of column i is axis j's component i;
            // point and normal then go through in the order one float takes,
            // PX = ((O.X + P.X * X.X) + P.Y * X.Y) + P.Z * X.Z.
            __m128 C0 = B.X, C1 = B.Y, C2 = B.Z, C3 = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(C0, C1, C2, C3);
            const __m128 Pos = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(B.O, _mm_mul_ps(_mm_set1_ps(P.X), C0)), _mm_mul_ps(_mm_set1_ps(P.Y), C1)),
                _mm_mul_ps(_mm_set1_ps(P.Z), C2));
            // The normal goes through the axes alone; adding the origin would bend it towards the
            // bone's position.
            const __m128 Nrm = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(N.X), C0), _mm_mul_ps(_mm_set1_ps(N.Y), C1)),
                _mm_mul_ps(_mm_set1_ps(N.Z), C2));
            // _mm_store_ps needs an address aligned to 16 bytes. Lanes 3 and 7 are padding and are
            // not read.
            alignas(16) FLOAT Lanes[8];
            _mm_store_ps(Lanes, Pos);
            _mm_store_ps(Lanes + 4, Nrm);
            PX = Lanes[0], PY = Lanes[1], PZ = Lanes[2], NX = Lanes[4], NY = Lanes[5], NZ = Lanes[6];
        }
        // Slots fill in the order in which storing records occur, so the indices in copy records
        // depend on the order of the stream.
        if (Top & 8)
        {
            if (Slot + 6 > SlotEnd)
                break;
            Slot[0] = PX, Slot[1] = PY, Slot[2] = PZ, Slot[3] = NX, Slot[4] = NY, Slot[5] = NZ;
            Slot += 6;
        }
        Out->Position = FVector(PX, PY, PZ);
        Out->Normal = FVector(NX, NY, NZ);
        appMemcpy(&Out->U, Cmd + Count, 4);
        appMemcpy(&Out->V, Cmd + Count + 1, 4);
        Cmd += Count + 2;
        Out++;
        Point++;
    }

    if (!Inst->bWantVisNormals)
        return;
    const INT NumPoints = L.SkinPoints.Num();
    // The influence counts are rebuilt only when the number of points changes, as it may with
    // another level of detail; otherwise just the positions and normals below are refreshed.
    if (Inst->VisNormals.Num() != NumPoints)
    {
        L.Influences.Load();
        L.Wedges.Load();
        Inst->VisNormals.Empty(NumPoints);
        Inst->VisNormals.AddZeroed(NumPoints);
        TArray<INT> Counts, FirstBones;
        Counts.AddZeroed(NumPoints);
        // Add leaves the entries unset, so each is filled with -1, which stands for a point
        // without influences.
        FirstBones.Add(NumPoints);
        for (INT i = 0; i < NumPoints; i++)
            FirstBones(i) = -1;
        for (const FVertInfluence& I : L.Influences)
            if (I.PointIndex < NumPoints)
            {
                // The count is tested before it goes up, so only a point's first influence in the
                // list sets its bone.
                if (Counts(I.PointIndex)++ == 0)
                    FirstBones(I.PointIndex) = I.BoneIndex;
            }
        // Influences are counted by point but record w belongs to wedge w, so the counts are
        // reached through the wedge's PointIndex. Wedges that share a point get the same values.
        for (INT w = 0; w < L.Wedges.Num() && w < NumPoints; w++)
        {
            const INT PointIndex = L.Wedges(w).PointIndex;
            if (PointIndex < NumPoints)
            {
                Inst->VisNormals(w).InfluenceCount = Counts(PointIndex);
                Inst->VisNormals(w).FirstBone = FirstBones(PointIndex);
            }
        }
    }
    // Reads back the vertices just written, pairing record i with stream vertex i.
    const FAnimMeshVertex* Skinned = (const FAnimMeshVertex*)Dest;
    for (INT i = 0; i < NumPoints && i < L.StreamVertexCount; i++)
    {
        Inst->VisNormals(i).Position = Skinned[i].Position;
        Inst->VisNormals(i).Normal = Skinned[i].Normal;
    }
}

/*-----------------------------------------------------------------------------
	The instance's vertices and bounds.
-----------------------------------------------------------------------------*/

void USkeletalMeshInstance::GetMeshVerts(AActor* Owner, FVector* Verts, INT Stride, INT& Count)
{
    USkeletalMesh* Skel = SkelMesh();
    if (!Skel || Skel->LodModels.Num() == 0)
        return;
    // The query uses the most detailed model, whichever one is being drawn.
    const INT Total = Skel->LodModels(0).StreamVertexCount;
    TArray<FAnimMeshVertex> Scratch;
    // Sized for the whole model even when fewer vertices are asked for, because the skinning pass
    // always runs the full stream.
    Scratch.AddZeroed(Total);
    if (Count > Total)
        Count = Total;
    INT Request = Count;
    GetFrame(Owner, nullptr, nullptr, 0, Request, 1);
    // Set after the pose and before skinning, since ComputeSkinVerts picks its model by LodIndex
    // and the scratch array is sized for model 0.
    LodIndex = 0;
    INT Unused = 0;
    ComputeSkinVerts(Skel, this, Scratch.GetData(), 0, Unused);
    // Stride is in bytes, so the caller's positions may sit inside larger records: with a stride
    // of 32, vertex 3 is written at byte 96.
    for (INT i = 0; i < Count; i++)
        appMemcpy((BYTE*)Verts + (ptrdiff_t)i * Stride, &Scratch(i).Position, (INT)sizeof(FVector));
}

// Called by the skinned stream. Dest must hold ActiveVertStreamSize vertices, a count taken from
// the same LodIndex as the one skinned here.
void USkeletalMeshInstance::MeshSkinVertsCallback(void* Dest)
{
    if (USkeletalMesh* Skel = SkelMesh())
    {
        INT Unused = 0;
        ComputeSkinVerts(Skel, this, Dest, 0, Unused);
    }
}

INT USkeletalMeshInstance::ActiveVertStreamSize()
{
    USkeletalMesh* Skel = SkelMesh();
    // With no mesh or an index out of range the stream is empty, matching ComputeSkinVerts, which
    // then writes nothing.
    return Skel && LodIndex >= 0 && LodIndex < Skel->LodModels.Num() ? Skel->LodModels(LodIndex).StreamVertexCount : 0;
}

// Row vectors go through the factors from left to right: scale, the mesh's own rotation, the
// actor's rotation, then translation. Changing the order would, for instance, scale along the
// wrong axes.
FMatrix USkeletalMeshInstance::MeshToWorld()
{
    ULodMesh* LodMesh = Cast<ULodMesh>((UObject*)Mesh);
    if (!LodMesh || !Actor)
        return FMatrix::Identity;
    const FVector Scale = LodMesh->LocalScale * Actor->DrawScale3D * Actor->DrawScale;
    FMatrix M = FScaleMatrix(Scale);
    // A locked root uses LockedRotation in place of the actor's rotation and takes precedence over
    // bSkipMeshTransform, which leaves out the mesh's own rotation but keeps its scale.
    if (bRootMotionLocked)
        M = M * FRotationMatrix(LodMesh->LocalRotation) * FRotationMatrix(LockedRotation);
    else if (bSkipMeshTransform)
        M = M * FRotationMatrix(Actor->Rotation);
    else
        M = M * FRotationMatrix(LodMesh->LocalRotation) * FRotationMatrix(Actor->Rotation);
    M = M * FTranslationMatrix(Actor->Location + Actor->PrePivot);
    // Adds the offset as if it came before the scale and rotations, so it is in mesh units. With
    // scale 2, no rotation, offset Z 10 and the actor at Z 100, the last row becomes 100 - 20 =
    // 80, and a mesh point at Z 10 lands on 20 + 80 = 100.
    if (!bSkipMeshOffset && !bSkipMeshTransform)
    {
        const FVector Offset = -LodMesh->LocalOffset;
        for (INT j = 0; j < 3; j++)
            M.M[3][j] += Offset.X * M.M[0][j] + Offset.Y * M.M[1][j] + Offset.Z * M.M[2][j];
    }
    return M;
}

FBox USkeletalMeshInstance::GetRenderBoundingBox(const AActor*)
{
    // These are the mesh's stored bounds: neither the pose nor the actor changes them.
    return Mesh ? Mesh->BoundingBox : FBox(0);
}

FSphere USkeletalMeshInstance::GetRenderBoundingSphere(const AActor*)
{
    return Mesh ? Mesh->BoundingSphere : FSphere(FVector(0, 0, 0), 0.0f);
}

FBox USkeletalMesh::GetRenderBoundingBox(const AActor* Owner)
{
    // Asks the actor's instance first, so an instance class can answer with its own bounds; the
    // mesh's box serves when there is no instance.
    UMeshInstance* Instance = MeshGetInstance(Owner);
    return Instance ? Instance->GetRenderBoundingBox(Owner) : BoundingBox;
}

FSphere USkeletalMesh::GetRenderBoundingSphere(const AActor* Owner)
{
    // Same route as the box, so that both bounds come from the same source.
    UMeshInstance* Instance = MeshGetInstance(Owner);
    return Instance ? Instance->GetRenderBoundingSphere(Owner) : BoundingSphere;
}
