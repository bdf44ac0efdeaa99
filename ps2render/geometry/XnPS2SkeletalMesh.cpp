/*
 * Converts the first LOD of a skinned mesh into VU1 patches and the DMA chains that feed them. The
 * skinning stream is decoded into wedges, points, influences and faces; each section's faces are
 * packed into patches within the bone, vertex and corner limits; the patches go into the section's
 * data, and the matrix refs and patch calls into the mesh's PrecacheData. The source geometry is
 * dropped afterwards, so a conversion needs it loaded. The mesh's chain holds offsets and serves
 * as a template: PreCachePS2SkeletalMeshInstance copies it and turns them into addresses, and so
 * has to run after the mesh's conversion.
 */
#include "ps2render/geometry/XnPS2SkeletalMesh.h"

#include <cmath>
#include <cstring>

#include "console/Addr32.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"

namespace
{
enum
{
    SKIN_END = (INT)0xFFFFFFFF,
    // The stream's writer stores bones in units of 8 (the byte offset of a
    // 64-byte frame divided by 8); reuse entries in units of 6 floats.
    SKIN_BONE_UNIT = 8,
    SKIN_REUSE_UNIT = 6,
    NO_BONE = 255,
    // The first matrix's qword in a patch's VU1 buffer, right after the seven header and command
    // qwords.
    MATRIX_CACHE = 7,
    MAX_PATCH_BONES = 6,
    BONE_MATRIX_BYTES = 64,
    MEMDEBUG_SkeletalPrecache = 12,
    MEMDEBUG_SkeletalPackets = 37,
};

// A lazy array emptied for good: nothing loads it again.
template <typename T>
void Drop(TLazyArray<T>& Array)
{
    // Detached while LoaderArchive still names the loader; clearing the pointer first would leave
    // the archive holding this array.
    if (Array.LoaderArchive)
        Array.LoaderArchive->DetachLazyLoader(&Array);
    Array.LoaderArchive = nullptr;
    Array.LoaderPosition = 0;
    Array.Empty();
}

// Decodes the stream vertex by vertex, then builds faces from the index buffer and checks the
// sections against them. A fault returns at once with the arrays partly filled, which
// TestSkeletalMesh clears; Fault is worded to complete its warning.
bool RebuildFromStream(USkeletalMesh& Mesh, FStaticLODModel& M, const char*& Fault, INT& Value)
{
    const TArray<DWORD>& Stream = M.SkinCommands;
    // Capped at 255 so that bone numbers stay within 0-254 and fit a byte, with 255 left to mean
    // none.
    const INT Bones = Mesh.RefBones.Num() < NO_BONE ? Mesh.RefBones.Num() : NO_BONE;
    TArray<INT> Reuse;
    INT NextPoint = 0;
    for (INT At = 0;;)
    {
        if (At >= Stream.Num())
            return Fault = "ends before its end word", Value = At, false;
        const DWORD W = Stream(At);
        // Tested before the reuse case, because the end word has 0xF in its top bits too.
        if (W == (DWORD)SKIN_END)
            break;
        // A reuse is three words: the entry, U and V. It makes a new wedge on an earlier point, so
        // one position can carry several texture coordinates. Entries count only kept vertices: a
        // low part of 12 means entry 2.
        if (W >> 28 == 0xF)
        {
            const DWORD Entry = (W & 0x0FFFFFFFu) / SKIN_REUSE_UNIT;
            if (At + 3 > Stream.Num())
                return Fault = "ends before its end word", Value = At, false;
            if (Entry >= (DWORD)Reuse.Num())
                return Fault = "repeats a vertex it did not keep", Value = (INT)Entry, false;
            FMeshWedge Wedge;
            Wedge.PointIndex = (_WORD)Reuse((INT)Entry);
            std::memcpy(&Wedge.U, &Stream(At + 1), 4);
            std::memcpy(&Wedge.V, &Stream(At + 2), 4);
            M.Wedges.AddItem(Wedge);
            At += 3;
            continue;
        }
        // Bits 28-30 hold the influence count less one and bit 31 marks a vertex kept for reuse. A
        // kept vertex can have at most seven influences, as eight would read as the 0xF of a
        // reuse.
        const INT n = (INT)((W >> 28) & 7) + 1;
        if (At + n + 2 > Stream.Num())
            return Fault = "ends before its end word", Value = At, false;
        // New vertices take the skin points in order, and the point number must fit the 16 bits of
        // PointIndex.
        if (NextPoint >= M.SkinPoints.Num() || NextPoint > 0xFFFF)
            return Fault = "has more new vertices than skin points", Value = M.SkinPoints.Num(), false;
        const INT Point = NextPoint++;
        M.Points.AddItem(M.SkinPoints(Point).Point);
        FMeshWedge Wedge;
        Wedge.PointIndex = (_WORD)Point;
        std::memcpy(&Wedge.U, &Stream(At + n), 4);
        std::memcpy(&Wedge.V, &Stream(At + n + 1), 4);
        M.Wedges.AddItem(Wedge);
        for (INT k = 0; k < n; k++)
        {
            const DWORD Word = Stream(At + k);
            FVertInfluence I;
            // The low 12 bits serve both as the bone and as the tail of the weight, which they
            // shift by less than 1/65536. The first word 0x18000010 means two influences, a weight
            // of about 0.5 and bone 0x10 / 8 = 2.
            I.Weight = n == 1 ? 1.0f : (FLOAT)(Word & 0x0FFFFFFFu) * (1.0f / 268435456.0f);
            I.PointIndex = (_WORD)Point;
            I.BoneIndex = (_WORD)((Word & 0xFFFu) / SKIN_BONE_UNIT);
            if (I.BoneIndex >= Bones)
                return Fault = "names a bone the mesh does not have", Value = I.BoneIndex, false;
            M.Influences.AddItem(I);
        }
        if (W >> 31)
            Reuse.AddItem(Point);
        At += n + 2;
    }
    const TArray<_WORD>& Indices = M.SmoothIndexBuffer.Indices;
    // One or two indices left over at the end make no face.
    for (INT i = 0; i + 3 <= Indices.Num(); i += 3)
    {
        FMeshFace Face;
        for (INT k = 0; k < 3; k++)
        {
            Face.WedgeIndex[k] = Indices(i + k);
            if (Face.WedgeIndex[k] >= M.Wedges.Num())
                return Fault = "has a face on a wedge it does not make", Value = Face.WedgeIndex[k], false;
        }
        M.Faces.AddItem(Face);
    }
    // PlanSection indexes Faces by section without a check of its own and relies on this one.
    for (const FSkelMeshSection& Section : M.SmoothSections)
        if (Section.FirstFace + Section.TotalFaces > M.Faces.Num())
            return Fault = "has a section past its faces", Value = Section.FirstFace + Section.TotalFaces, false;
    return true;
}

// The unit normal of a skin point's packed word.
FVector UnpackedNormal(DWORD Packed)
{
    // Ten bits per component, X lowest. 0 maps to -511.5 / 512 and 1023 to +511.5 / 512, so the
    // range is symmetric and the result is scaled to unit length afterwards.
    FVector N(((FLOAT)(Packed & 0x3FF) - 511.5f) / 512.0f, ((FLOAT)((Packed >> 10) & 0x3FF) - 511.5f) / 512.0f,
              ((FLOAT)((Packed >> 20) & 0x3FF) - 511.5f) / 512.0f);
    const FLOAT Size2 = N.SizeSquared();
    return Size2 < 1e-7f ? N : N * (1.0f / std::sqrt(Size2));
}

// The qwords the section's array gives a patch (its data takes 14 + 2N +
// 2 ceil(N / 2) + A / 8 of them).
INT PatchSlotQwords(const UsedPatchData& P)
{
    // C is never below N, since a corner adds at most one wedge, so N + C covers the 2N qwords of
    // positions and weights. Two triangles sharing an edge (N 4, C 6) get 14 + 4 + 6 + 4 + 1 = 29
    // qwords and use 27.
    const INT N = P.NumWedges, C = P.NumCorners;
    return 14 + N + C + 2 * ((N + 1) / 2) + RoundUp(C, 8) / 8;
}

// Per point: its first four influences' weights and bones (255 none).
struct FPointInfluences
{
    TArray<FLOAT> Weights;
    TArray<BYTE> Bones;
};

// Places left unfilled keep weight 0 and bone 255; the bones cannot start at 0 because that is a
// real bone. The bone bytes serve twice: PlanSection counts a patch's matrices from them and
// WritePatch looks the matrices up.
FPointInfluences CollectInfluences(const FStaticLODModel& M)
{
    FPointInfluences Out;
    Out.Weights.AddZeroed(4 * M.Points.Num());
    Out.Bones.Add(4 * M.Points.Num());
    if (Out.Bones.Num())
        std::memset(Out.Bones.GetData(), NO_BONE, (size_t)Out.Bones.Num());
    TArray<BYTE> Count;
    Count.AddZeroed(M.Points.Num());
    for (const FVertInfluence& I : M.Influences)
        if (I.PointIndex < M.Points.Num() && Count(I.PointIndex) < 4)
        {
            const INT At = 4 * I.PointIndex + Count(I.PointIndex)++;
            Out.Weights(At) = I.Weight;
            Out.Bones(At) = (BYTE)I.BoneIndex;
        }
    return Out;
}

// Writes patch P at Patch and its refs and call at Chain.
void WritePatch(const FStaticLODModel& M, const FPointInfluences& Influences, const UsedPatchData& P, BYTE* Patch,
                FVU1QWdata*& Chain, INT MatrixBase)
{
    const INT B = P.NumBones, N = P.NumWedges, C = P.NumCorners, A = RoundUp(C, 8);
    // The clearing supplies the padding: strip entries from C up to A, and the unused bytes after
    // an odd number of normals or UVs.
    std::memset(Patch, 0, (size_t)PatchSlotQwords(P) * 16);
    // Addresses within the buffer half: matrices from 7, four qwords each, then five qwords per
    // vertex, then the strip entries. With 2 bones and 4 vertices the records start at 15 and the
    // entries at 35.
    const DWORD Records = MATRIX_CACHE + 4 * (DWORD)B, Entries = Records + VU1_RECORD_STRIDE_5 * (DWORD)N;
    PutWords(Patch + 16, VU1_PATCH_COMMANDS, MATRIX_CACHE, Records, Entries);
    PutWords(Patch + 32, Entries + (DWORD)A, 91, 0, 0);
    const BYTE Half = (BYTE)((N + 1) / 2);
    const BYTE Sizes[8] = {(BYTE)N, Half, Half, (BYTE)N, 5, 0, (BYTE)N, (BYTE)A};
    // Must follow the PutWords at 32, whose last two words it overwrites.
    std::memcpy(Patch + 40, Sizes, 8);
    const DWORD Stride = VU1_RECORD_STRIDE_5;
    PutWords(Patch + 48, VU1_COMMAND_SKIN, 0, (DWORD)N, Stride);
    PutWords(Patch + 64, VU1_COMMAND_TRANSFORM, 0, (DWORD)N, Stride);
    PutWords(Patch + 80, VU1_COMMAND_LIGHT, 0, (DWORD)N, Stride);
    PutWords(Patch + 96, VU1_COMMAND_STRIP, 0, (DWORD)C | 0x8000, Stride);
    PutWords(Patch + 112, VU1_COMMAND_END, 0, 0, 0);

    FVU1StaticMeshPatch& Out = *reinterpret_cast<FVU1StaticMeshPatch*>(Patch);
    const DWORD Cycle = VifStcycl(1, VU1_RECORD_STRIDE_5);
    // Each unpack fills its own qwords of every five-qword record: 0 the position, 1 and 2 the
    // normal and the matrix addresses, 3 the UVs, 4 the weights. STCYCL skips the qwords that
    // belong to the others.
    PutWords(Out.GetDMATag2(), 0, 0, Cycle, VifUnpack(3, 0, (DWORD)N, Records, true));
    PutWords(Out.GetDMATag3(), 0, 0, VifStcycl(2, VU1_RECORD_STRIDE_5), VifUnpack(3, 2, 2 * (DWORD)N, Records + 1, true));
    PutWords(Out.GetDMATag4(), 0, 0, Cycle, VifUnpack(3, 0, (DWORD)N, Records + 4, true));
    PutWords(Out.GetDMATag5(), 0, 0, Cycle, VifUnpack(1, 0, (DWORD)N, Records + 3, true));
    PutWords(Out.GetStripTag(), 0, 0, VifStcycl(1, 1), VifUnpack(0, 1, (DWORD)A, Entries, true, false, true));
    BYTE* const Last = Out.GetLastQword();
    PutWords(Last, 0, 0, 0, VIFCODE_MSCNT);
    // The count takes in everything after the tag up to and including the MSCNT qword, so it can
    // be written only once Last is known.
    const QWORD Tag = DmaTag(DMATAG_RET, (DWORD)((Last - Patch) / 16));
    PutWords(Patch, (DWORD)Tag, (DWORD)(Tag >> 32), VIFCODE_FLUSHA, VifUnpack(3, 0, 7, 0, true));

    // Every patch starts with no matrices. The loop below appends a ref to Chain when it first
    // meets a bone, so all refs precede the call written at the end and the matrices are in the
    // buffer before the program runs on it.
    INT Cache[UsedPatchData::MAX_BONES];
    for (INT& Slot : Cache)
        Slot = -1;
    BYTE* const Positions = Out.GetPositions();
    BYTE* const Normals = Out.GetNormals();
    // The colour area carries the four skinning weights here.
    BYTE* const Weights = Out.GetColors();
    BYTE* const UVs = Out.GetUVs();
    for (INT i = 0; i < N; i++)
    {
        const FMeshWedge& Wedge = M.Wedges(P.Wedges[i]);
        const INT Point = Wedge.PointIndex;
        PutVector(Positions + 16 * i, M.SkinPoints(Point).Point, 0.0f);
        const FVector Normal = UnpackedNormal(M.SkinPoints(Point).Normal.Packed);
        BYTE* const Bytes = Normals + 8 * i;
        Bytes[0] = NormalByte(Normal.X), Bytes[1] = NormalByte(Normal.Y), Bytes[2] = NormalByte(Normal.Z);
        for (INT k = 0; k < 4; k++)
        {
            const BYTE Bone = Influences.Bones(4 * Point + k);
            // The address of the bone's matrix in the buffer: slot 2 gives 7 + 8 = 15. A missing
            // influence gets 0, and its weight is 0 as well.
            Bytes[4 + k] = Bone == NO_BONE ? 0
                                           : (BYTE)(MATRIX_CACHE +
                                                    4 * FindMatrixCacheIndex(Cache, Bone, B, Chain, MatrixBase));
            PutFloat(Weights + 16 * i + 4 * k, Influences.Weights(4 * Point + k));
        }
        PutFloat(UVs + 8 * i, Wedge.U);
        PutFloat(UVs + 8 * i + 4, Wedge.V);
    }
    BYTE* const Strip = Out.GetStripEntries();
    for (INT k = 0; k < C; k++)
    {
        // Triangles are sent as a strip in which only every third vertex draws, so neighbouring
        // triangles do not join.
        const _WORD Entry = (_WORD)((VU1_OUTPUT_VERTICES + VU1_OUTPUT_STRIDE * P.Corners[k]) |
                                    (k % 3 != 2 ? VU1_STRIP_NO_DRAW : 0));
        std::memcpy(Strip + 2 * k, &Entry, 2);
    }
    const QWORD Call = DmaTag(DMATAG_CALL, 0, PtrToAddr32(Patch));
    Chain->W[0] = (DWORD)Call, Chain->W[1] = (DWORD)(Call >> 32), Chain->W[2] = Chain->W[3] = 0;
    Chain++;
}

// The patches of one section, filled face by face.
void PlanSection(USkeletalMesh& Mesh, const FSkelMeshSection& Section, TArray<BYTE>& PointBones,
                 TArray<UsedPatchData>& Patches)
{
    // Greedy packing: each patch starts at the first unplaced face and takes every later one that
    // still fits, even after some were refused. Placed keeps a face from being drawn twice.
    FStaticLODModel& M = Mesh.LodModels(0);
    TArray<BYTE> Placed;
    Placed.AddZeroed(Section.TotalFaces);
    // The faces before Open are all placed.
    for (INT Open = 0;;)
    {
        while (Open < Section.TotalFaces && Placed(Open))
            Open++;
        UsedPatchData Patch;
        for (INT f = Open; f < Section.TotalFaces && Patch.NumCorners < UsedPatchData::MAX_CORNERS; f++)
            if (!Placed(f) && IsFaceUsable(Mesh, M.Faces(Section.FirstFace + f), Patch, PointBones))
                Placed(f) = 1;
        // Nothing was taken, so either no face is left or none of the rest fits even an empty
        // patch. Returning here also keeps the loop from running forever.
        if (Patch.NumCorners == 0)
            return;
        Patches.AddItem(Patch);
    }
}

void DropGeometry(USkeletalMesh& Mesh)
{
    FMemDebugScope MemDebug(MEMDEBUG_SkeletalPackets);
    for (FStaticLODModel& M : Mesh.LodModels)
    {
        Drop(M.Influences);
        Drop(M.Wedges);
        Drop(M.Faces);
        Drop(M.Points);
        M.SkinPoints.Empty();
        M.SmoothIndexBuffer.Indices.Empty();
        M.RigidIndexBuffer.Indices.Empty();
        M.SkinStream.Vertices.Empty();
        M.ExtraIndices.Empty();
    }
    Drop(Mesh.RawPoints);
    Drop(Mesh.RawWedges);
    Drop(Mesh.RawFaces);
    Drop(Mesh.RawInfluences);
}
} // namespace

// -1 marks an unused place.
UsedPatchData::UsedPatchData()
{
    for (INT& B : Bones)
        B = -1;
    for (INT& W : Wedges)
        W = -1;
    for (INT& C : Corners)
        C = -1;
}

// Answers 1 when the first LOD's arrays have been rebuilt from its stream. They are dropped first
// because the rebuilding appends to them, and because a lazy load would otherwise bring back the
// stored ones.
UBOOL TestSkeletalMesh(USkeletalMesh& Mesh)
{
    if (!Mesh.LodModels.Num())
        return 0;
    FStaticLODModel& M = Mesh.LodModels(0);
    Drop(M.Influences);
    Drop(M.Wedges);
    Drop(M.Faces);
    Drop(M.Points);
    // A model without a stream has nothing to skin.
    if (!M.SkinCommands.Num())
        return 0;
    const char* Fault = nullptr;
    INT Value = 0;
    if (RebuildFromStream(Mesh, M, Fault, Value))
        return 1;
    GLog->Logf(NAME_Warning, "%s: its skinning stream %s (%i); it has no PS2 chain", Mesh.GetFullName(), Fault,
               Value);
    // The stream is dropped with what it made, so a later draw does not try
    // it again.
    M.SkinCommands.Empty();
    M.Influences.Empty();
    M.Wedges.Empty();
    M.Faces.Empty();
    M.Points.Empty();
    return 0;
}

// Tries to add the face to the patch and answers whether it fitted. The work is done on a copy
// that replaces Patch only after all three corners pass, so a refused face leaves no bones or
// wedges behind.
UBOOL IsFaceUsable(USkeletalMesh& Mesh, FMeshFace& Face, UsedPatchData& Patch, TArray<BYTE>& PointBones)
{
    const FStaticLODModel& M = Mesh.LodModels(0);
    // (A full corner list takes no face: known before the copy.)
    if (Patch.NumCorners == UsedPatchData::MAX_CORNERS)
        return 0;
    UsedPatchData P = Patch;
    for (const _WORD W : Face.WedgeIndex)
    {
        // PointBones has four bytes per point, so the point's last byte must lie within it.
        if (W >= M.Wedges.Num() || 4 * (M.Wedges(W).PointIndex + 1) > PointBones.Num())
            return 0;
        const INT Point = M.Wedges(W).PointIndex;
        for (INT k = 0; k < 4; k++)
        {
            const INT Bone = PointBones(4 * Point + k);
            if (Bone == NO_BONE)
                continue;
            INT b = 0;
            while (b < P.NumBones && P.Bones[b] != Bone)
                b++;
            if (b == P.NumBones && P.NumBones < UsedPatchData::MAX_BONES)
                P.Bones[P.NumBones++] = Bone;
        }
        // A wedge already in the patch is shared: its slot is used again and only the corner list
        // grows.
        INT Slot = 0;
        while (Slot < P.NumWedges && P.Wedges[Slot] != W)
            Slot++;
        bool Full = false;
        if (Slot == P.NumWedges)
        {
            if (P.NumWedges == UsedPatchData::MAX_WEDGES)
                Full = true;
            else
                P.Wedges[P.NumWedges++] = W;
        }
        if (P.NumBones > MAX_PATCH_BONES || Full || P.NumCorners == UsedPatchData::MAX_CORNERS)
            return 0;
        P.Corners[P.NumCorners++] = Slot;
    }
    Patch = P;
    return 1;
}

// Answers the bone's slot in the patch's matrix cache. Slots fill in order and are not replaced,
// so the first empty one proves the bone is new; it is claimed and a ref that uploads the matrix
// is appended at Out, which moves on.
INT FindMatrixCacheIndex(INT* Cache, INT Bone, INT CacheSize, FVU1QWdata*& Out, INT MatrixBase)
{
    if (Bone == NO_BONE || CacheSize < 1)
        return 0;
    for (INT Slot = 0; Slot < CacheSize; Slot++)
    {
        if (Cache[Slot] == Bone)
            return Slot;
        if (Cache[Slot] == -1)
        {
            Cache[Slot] = Bone;
            // The address is an offset from the start of the chain: with MatrixBase 16, bone 3 is
            // at 16 + 192 = 208. The instance's copy adds its own base.
            const QWORD Tag = DmaTag(DMATAG_REF, 4, (DWORD)(MatrixBase + BONE_MATRIX_BYTES * Bone));
            Out->W[0] = (DWORD)Tag, Out->W[1] = (DWORD)(Tag >> 32);
            Out->W[2] = VIFCODE_NOP;
            Out->W[3] = VifUnpack(3, 0, 4, MATRIX_CACHE + 4 * (DWORD)Slot, true);
            Out++;
            return Slot;
        }
    }
    // Not reached for a planned patch, as CacheSize is the number of bones planned for it.
    return 0;
}

void PreCachePS2SkeletalMesh(USkeletalMesh& Mesh)
{
    FMemDebugScope MemDebug(MEMDEBUG_SkeletalPrecache);
    // Old results go before the stream is tested, so a mesh that fails has no chain and its
    // instances get none.
    Mesh.PrecacheData.Empty();
    if (!Mesh.LodModels.Num())
        return;
    FStaticLODModel& M = Mesh.LodModels(0);
    for (FSkelMeshSection& Section : M.SmoothSections)
    {
        Section.SectionData.Empty();
        Section.PS2PatchCount = 0;
    }
    if (!TestSkeletalMesh(Mesh))
        return;

    FPointInfluences Influences = CollectInfluences(M);
    const INT S = M.SmoothSections.Num();
    TArray<TArray<UsedPatchData>> Plans;
    Plans.AddZeroed(S);
    // One ret per section; each patch then adds a ref per bone and its call.
    INT ChainQwords = S;
    for (INT s = 0; s < S; s++)
    {
        PlanSection(Mesh, M.SmoothSections(s), Influences.Bones, Plans(s));
        for (const UsedPatchData& P : Plans(s))
            ChainQwords += P.NumBones + 1;
    }
    // The leading words are T and one chain offset per section, padded to a whole qword: 3
    // sections need 16 bytes, 4 need 32. Two banks of bone matrices follow, then the chains.
    const INT T = RoundUp(4 * (S + 1), 16);
    const INT Bones = Mesh.RefBones.Num();
    {
        FMemDebugScope Packets(MEMDEBUG_SkeletalPackets);
        Mesh.PrecacheData.AddZeroed(T + 16 * (Bones * 8 + ChainQwords));
        for (INT s = 0; s < S; s++)
        {
            INT Qwords = 0;
            for (const UsedPatchData& P : Plans(s))
                Qwords += PatchSlotQwords(P);
            // Allocated once at full size: the calls store the patches' addresses, so this data
            // must not move or be freed while a chain uses it.
            Mesh.LodModels(0).SmoothSections(s).SectionData.AddZeroed(16 * Qwords);
        }
    }
    BYTE* const Chain = Mesh.PrecacheData.GetTypedData();
    std::memcpy(Chain, &T, 4);
    FVU1QWdata* At = reinterpret_cast<FVU1QWdata*>(Chain + T + Bones * 2 * BONE_MATRIX_BYTES);
    for (INT s = 0; s < S; s++)
    {
        FSkelMeshSection& Section = M.SmoothSections(s);
        const DWORD Offset = (DWORD)(reinterpret_cast<BYTE*>(At) - Chain);
        std::memcpy(Chain + 4 * (s + 1), &Offset, 4);
        BYTE* Patch = Section.SectionData.GetTypedData();
        for (const UsedPatchData& P : Plans(s))
        {
            // Moves At past the patch's refs and call, so the next patch or the section's ret
            // follows directly.
            WritePatch(M, Influences, P, Patch, At, T);
            Patch += 16 * PatchSlotQwords(P);
        }
        Section.PS2PatchCount = (_WORD)Plans(s).Num();
        const QWORD Ret = DmaTag(DMATAG_RET, 0);
        At->W[0] = (DWORD)Ret, At->W[1] = (DWORD)(Ret >> 32), At->W[2] = At->W[3] = VIFCODE_NOP;
        At++;
    }
    // Writes the data cache back, as the DMA controller reads main memory.
    FlushCache(0);
    DropGeometry(Mesh);
}

void PreCachePS2SkeletalMeshInstance(USkeletalMesh& Mesh, USkeletalMeshInstance* Instance)
{
    if (!Instance)
        return;
    FMemDebugScope MemDebug(MEMDEBUG_SkeletalPrecache);
    TArray<BYTE>& Copy = Instance->InstanceVU1Data;
    Copy.Empty();
    if (Mesh.PrecacheData.Num() < 16)
        return;
    Copy = Mesh.PrecacheData;
    BYTE* const Data = Copy.GetTypedData();
    const DWORD Base = PtrToAddr32(Data);
    DWORD T;
    std::memcpy(&T, Data, 4);
    // Words 0 to S: the matrix area, then each section's chain.
    const INT S = Mesh.LodModels.Num() ? Mesh.LodModels(0).SmoothSections.Num() : 0;
    // Limited to the T bytes of leading words, so that no matrix is changed.
    const INT Words = S + 1 < (INT)(T / 4) ? S + 1 : (INT)(T / 4);
    DWORD First = 0;
    for (INT w = 0; w < Words && 4 * w < Copy.Num(); w++)
    {
        DWORD Word;
        std::memcpy(&Word, Data + 4 * w, 4);
        // Kept before the base is added, because the loop below needs the offset. Without sections
        // it stays 0 and that loop does not run.
        if (w == 1)
            First = Word;
        Word += Base;
        std::memcpy(Data + 4 * w, &Word, 4);
    }
    // Every tag from the first section's chain on; a ref's address is an
    // offset into the chain.
    for (INT At = (INT)First; First && At + 16 <= Copy.Num(); At += 16)
    {
        DWORD Tag[2];
        std::memcpy(Tag, Data + At, 8);
        if ((Tag[0] >> 28 & 7) == DMATAG_REF)
        {
            Tag[1] += Base;
            std::memcpy(Data + At + 4, &Tag[1], 4);
        }
    }
    FlushCache(0);
    Instance->SkinStream.Vertices.Empty();
    Instance->VisNormals.Empty();
    Instance->DebugBonePositions.Empty();
}
