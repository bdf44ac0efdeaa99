#include "ps2render/geometry/XnPS2StaticMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/Addr32.h"
#include "console/Kernel.h"
#include "core/FMalloc.h"
#include "core/XnMem.h"
#include "mesh/XnStaticMesh.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/geometry/XnPS2PatchWriting.h"
#include "ps2render/geometry/XnVU1StaticMeshPatch.h"

BYTE g_bNeedReusePS2Data = 0;

namespace
{
enum
{
    // A patch is cut once it would reach 32 vertices or 46 positions.
    PLAN_MAX_POSITIONS = 46,
    // The qwords of a patch besides its blocks: the tag, two header qwords,
    // four vertex commands, four block tags and the last qword.
    PATCH_FIXED_QWORDS = 12,
};

// One patch of a section's plan.
struct FStripPatch
{
    INT First, Count; // strip positions
    INT N;            // distinct vertices met, the cut position's included
    INT Fillers;
};

// The strip of one section: position i reads index First + i.
struct FStrip
{
    const _WORD* Index;
    INT Length;

    // Whether the triangle closing at position i has three different
    // vertices.
    bool Real(INT i) const
    {
        const _WORD A = Index[i - 2], B = Index[i - 1], C = Index[i];
        return A != B && B != C && A != C;
    }
    // Whether position p lies in no real triangle of the patch First..Last.
    bool Filler(INT p, INT First, INT Last) const
    {
        for (INT j = p; j <= p + 2; j++)
            if (j - 2 >= First && j <= Last && Real(j))
                return false;
        return true;
    }
};

// Cuts the strip into patches. The distinct-vertex list empties at each
// patch start; a patch ends before position i when i would make it 46
// positions long or bring the list to 32 vertices (the next one starts at
// i - 3 rounded down to even), else at the strip's end. The fillers of a cut
// patch are counted over all its positions; the last patch's final three
// are not examined.
INT PlanStrip(const FStrip& Strip, FStripPatch* Out, INT MaxOut)
{
    INT Patches = 0;
    INT Start = 0;
    _WORD Seen[VU1_PATCH_MAX_VERTICES];
    INT SeenCount = 0;
    for (INT i = 0; i < Strip.Length && Patches < MaxOut; i++)
    {
        const _WORD V = Strip.Index[i];
        bool Known = false;
        for (INT k = 0; k < SeenCount && !Known; k++)
            Known = Seen[k] == V;
        if (!Known)
            Seen[SeenCount++] = V;
        const bool Cut = i - Start == PLAN_MAX_POSITIONS || SeenCount == VU1_PATCH_MAX_VERTICES;
        if (!Cut && i != Strip.Length - 1)
            continue;
        FStripPatch& P = Out[Patches++];
        P.First = Start;
        P.Count = Cut ? i - Start : Strip.Length - Start;
        P.N = SeenCount;
        P.Fillers = 0;
        const INT Last = P.First + P.Count - 1;
        const INT Examined = Cut ? Last : Last - 3;
        for (INT p = P.First; p <= Examined; p++)
            P.Fillers += Strip.Filler(p, P.First, Last);
        if (!Cut)
            break;
        Start = (i - 3) & ~1;
        SeenCount = 0;
        i = Start - 1;
    }
    return Patches;
}

INT StripEntriesSize(const FStripPatch& P)
{
    return RoundUp(P.Count - P.Fillers, 8);
}

// The qwords of a patch as written: a patch without strip entries has no
// strip tag either.
INT PatchQwords(const FStripPatch& P)
{
    const INT A = StripEntriesSize(P);
    return PATCH_FIXED_QWORDS - (A ? 0 : 1) + P.N + (3 * P.N + 15) / 16 + (P.N + 1) / 2 + A / 8;
}

// Writes patch P of the strip at Patch.
void EmitPatch(const UStaticMesh& Mesh, const FStrip& Strip, const FStripPatch& P, BYTE* Patch)
{
    const INT First = P.First, Last = P.First + P.Count - 1, N = P.N;
    INT Slot[VU1_PATCH_MAX_VERTICES]; // vertex index of each used slot
    INT Used = 0;
    _WORD Entries[PLAN_MAX_POSITIONS + 1];
    INT E = 0;
    for (INT p = First; p <= Last; p++)
    {
        if (Strip.Filler(p, First, Last))
            continue;
        const INT V = Strip.Index[p];
        INT s = 0;
        while (s < Used && Slot[s] != V)
            s++;
        if (s == Used)
            Slot[Used++] = V;
        const bool Draw = (E >= 2 && p - 2 >= First && Strip.Real(p)) || p == Last;
        Entries[E++] = (_WORD)((VU1_OUTPUT_VERTICES + VU1_OUTPUT_STRIDE * s) | (Draw ? 0 : VU1_STRIP_NO_DRAW));
    }
    const INT A = StripEntriesSize(P);
    const INT Qwords = PatchQwords(P);
    const INT NormalQwords = (3 * N + 15) / 16, UVQwords = (N + 1) / 2;
    std::memset(Patch, 0, (size_t)Qwords * 16);

    // The header: the ret tag, then the two data qwords and the commands.
    const QWORD Tag = DmaTag(DMATAG_RET, (DWORD)(Qwords - 1));
    PutWords(Patch, (DWORD)Tag, (DWORD)(Tag >> 32), VifStcycl(1, 1), VifUnpack(3, 0, 2 + 4, 0, true));
    const DWORD Strips = VU1_PATCH_RECORDS + VU1_PATCH_STRIDE * N;
    PutWords(Patch + 16, VU1_PATCH_COMMANDS, VU1_PATCH_RECORDS, VU1_PATCH_RECORDS, Strips);
    PutWords(Patch + 32, Strips + A, 91, 0, 0);
    const BYTE Sizes[8] = {(BYTE)N, (BYTE)NormalQwords, (BYTE)UVQwords, 0, 4, 0, (BYTE)N, (BYTE)A};
    std::memcpy(Patch + 40, Sizes, 8);
    PutWords(Patch + 48, VU1_COMMAND_TRANSFORM, 0, (DWORD)Used, VU1_PATCH_STRIDE);
    PutWords(Patch + 64, VU1_COMMAND_LIGHT, 0, (DWORD)Used, VU1_PATCH_STRIDE);
    PutWords(Patch + 80, VU1_COMMAND_STRIP, 0, (DWORD)E | 0x8000, VU1_PATCH_STRIDE);
    PutWords(Patch + 96, VU1_COMMAND_END, 0, 0, 0);

    FVU1StaticMeshPatch& Out = *reinterpret_cast<FVU1StaticMeshPatch*>(Patch);
    PutWords(Out.GetDMATag2(), 0, 0, VifStcycl(1, 4), VifUnpack(3, 0, N, VU1_PATCH_RECORDS, true));
    PutWords(Out.GetDMATag3(), 0, 0, VifStcycl(1, 4), VifUnpack(2, 2, N, VU1_PATCH_RECORDS + 1, true));
    PutWords(Out.GetDMATag5(), 0, 0, VifStcycl(1, 4), VifUnpack(1, 0, N, VU1_PATCH_RECORDS + 3, true));

    // The UVs are moved by the middle of their range, in whole units.
    const TArray<FStaticMeshVertex>& Vertices = Mesh.VertexStream.Vertices;
    const TArray<FStaticMeshUV>* UVs = Mesh.UVStreams.Num() ? &Mesh.UVStreams(0).Vertices : nullptr;
    auto UVOf = [&](INT V) { return UVs && V < UVs->Num() ? (*UVs)(V) : FStaticMeshUV{}; };
    FLOAT MinU = 1024000.0f, MaxU = -1024000.0f, MinV = 1024000.0f, MaxV = -1024000.0f;
    for (INT s = 0; s < Used; s++)
    {
        const FStaticMeshUV UV = UVOf(Slot[s]);
        MinU = std::fmin(MinU, UV.U), MaxU = std::fmax(MaxU, UV.U);
        MinV = std::fmin(MinV, UV.V), MaxV = std::fmax(MaxV, UV.V);
    }
    const FLOAT Cu = std::trunc((MinU + MaxU) * 0.5f), Cv = std::trunc((MinV + MaxV) * 0.5f);

    BYTE* const Positions = Out.GetPositions();
    BYTE* const Normals = Out.GetNormals();
    BYTE* const UVBlock = Out.GetUVs();
    for (INT s = 0; s < N; s++)
    {
        BYTE* Position = Positions + 16 * s;
        if (s >= Used)
        {
            PutFloat(Position + 12, -1.0f);
            continue;
        }
        const FStaticMeshVertex& V = Vertices(Slot[s]);
        PutFloat(Position, V.Position.X);
        PutFloat(Position + 4, V.Position.Y);
        PutFloat(Position + 8, V.Position.Z);
        PutFloat(Position + 12, (FLOAT)Slot[s]);
        Normals[3 * s] = NormalByte(V.Normal.X);
        Normals[3 * s + 1] = NormalByte(V.Normal.Y);
        Normals[3 * s + 2] = NormalByte(V.Normal.Z);
        const FStaticMeshUV UV = UVOf(Slot[s]);
        PutFloat(UVBlock + 8 * s, UV.U - Cu);
        PutFloat(UVBlock + 8 * s + 4, UV.V - Cv);
    }
    if (A)
    {
        PutWords(Out.GetStripTag(), 0, 0, VifStcycl(1, 1),
                 VifUnpack(0, 1, A, Strips, true, false, true));
        std::memcpy(Out.GetStripEntries(), Entries, (size_t)E * 2);
    }
    PutWords(Out.GetLastQword(), 0, 0, 0, VIFCODE_MSCNT);
}

// Whether the section's strip lies in the index buffer and indexes only
// vertices; warns naming the mesh and the section when not.
bool StripIsSound(const UStaticMesh& Mesh, INT SectionIndex, const FStaticMeshSection& Section)
{
    const INT Length = Section.NumPrimitives + 2;
    const TArray<_WORD>& Indices = Mesh.IndexBuffer.Indices;
    const char* Fault = nullptr;
    INT Bad = 0;
    if (Section.FirstIndex + Length > Indices.Num())
        Fault = "runs past the index buffer";
    else
        for (INT i = Section.FirstIndex; i < Section.FirstIndex + Length && !Fault; i++)
            if (Indices(i) >= Mesh.VertexStream.Vertices.Num())
                Fault = "indexes past the vertices", Bad = Indices(i);
    if (!Fault)
        return true;
    GLog->Logf(NAME_Warning, "%s: section %i's strip %s (index %i of %i vertices); it has no PS2 data",
               Mesh.GetFullName(), SectionIndex, Fault, Bad, Mesh.VertexStream.Vertices.Num());
    return false;
}

// The bytes of a section's block as its patches lie.
INT SectionBlockBytes(void* Block)
{
    FVU1StaticMeshPatch* Patch = SectionFirstPatch(Block);
    for (INT i = 0, Count = SectionPatchCount(Block); i < Count; i++)
        Patch = Patch->Next();
    return (INT)(reinterpret_cast<BYTE*>(Patch) - static_cast<BYTE*>(Block));
}

void PrecacheSection(UStaticMesh& Mesh, INT SectionIndex)
{
    FStaticMeshSection& Section = Mesh.Sections(SectionIndex);
    if (Section.PS2Data && !g_bNeedReusePS2Data)
        return;
    if (!StripIsSound(Mesh, SectionIndex, Section))
        return;
    const FStrip Strip{&Mesh.IndexBuffer.Indices(Section.FirstIndex), Section.NumPrimitives + 2};
    // At most one patch a position (each takes three or more positions
    // beyond the previous one's start); the plan is scratch memory.
    FMemStackMark Mark(GMem);
    FStripPatch* const Plan = NewZeroed<FStripPatch>(GMem, Strip.Length);
    const INT Patches = PlanStrip(Strip, Plan, Strip.Length);
    INT Bytes = 16;
    for (INT i = 0; i < Patches; i++)
        Bytes += 16 * PatchQwords(Plan[i]);
    // A block being reused keeps its place when the plan fills it exactly.
    if (Section.PS2Data && SectionBlockBytes(Section.PS2Data) != Bytes)
    {
        appFree(Section.PS2Data);
        Section.PS2Data = nullptr;
    }
    if (!Section.PS2Data)
        Section.PS2Data = appMalloc((unsigned)Bytes, "StaticMesh PS2Data");
    BYTE* Block = static_cast<BYTE*>(Section.PS2Data);
    PutWords(Block, (DWORD)Patches, 0, 0, 0);
    BYTE* At = Block + 16;
    for (INT i = 0; i < Patches; i++)
    {
        EmitPatch(Mesh, Strip, Plan[i], At);
        At += 16 * PatchQwords(Plan[i]);
    }
    FlushCache(0);
    Mark.Pop();
}
} // namespace

void PreCachePS2StaticMesh(UStaticMesh* Mesh)
{
    for (INT i = 0; i < Mesh->Sections.Num(); i++)
    {
        const FStaticMeshSection& Section = Mesh->Sections(i);
        if (Section.IsStrip && Section.NumPrimitives)
            PrecacheSection(*Mesh, i);
    }

    FMemDebugScope MemDebug(MEMDEBUG_StaticMesh);
    const bool Reusing = g_bNeedReusePS2Data != 0;
    Mesh->RawTriangles.Empty();
    Mesh->WireframeIndexBuffer.Indices.Empty();
    if (!Reusing)
    {
        Mesh->IndexBuffer.Indices.Empty();
        for (FStaticMeshUVStream& Stream : Mesh->UVStreams)
            Stream.Vertices.Empty();
    }
    Mesh->VertexStream.Revision = Mesh->VertexStream.Vertices.Num();
    if (Mesh->OnlyForRender)
    {
        Mesh->CollisionTriangles.Empty();
        Mesh->CollisionNodes.Empty();
        Mesh->RawTriangles.Empty();
        Mesh->SecondColorStream.Colors.Empty();
        if (!Reusing)
            Mesh->VertexStream.Vertices.Empty();
    }
}

void PreCachePS2StaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance)
{
    const INT Sections = Mesh->Sections.Num();
    INT Bytes = RoundUp(4 * Sections, 16);
    for (FStaticMeshSection& Section : Mesh->Sections)
    {
        Bytes += 16;
        if (!Section.PS2Data)
            continue;
        FVU1StaticMeshPatch* Patch = SectionFirstPatch(Section.PS2Data);
        for (INT p = 0, Count = SectionPatchCount(Section.PS2Data); p < Count; p++, Patch = Patch->Next())
            Bytes += 16 + 4 * RoundUp(Patch->GetVertexCount(), 4);
    }
    if (Instance->PS2LightingData)
        appFree(Instance->PS2LightingData);
    BYTE* Chain = static_cast<BYTE*>(appMalloc((unsigned)Bytes, ""));
    std::memset(Chain, 0, (size_t)Bytes);
    Instance->PS2LightingData = Chain;

    const TArray<FColor>& Own = Mesh->ColorStream.Colors;
    const TArray<FColor>& Lit = Instance->ColorStream.Colors;
    BYTE* At = Chain + RoundUp(4 * Sections, 16);
    for (INT s = 0; s < Sections; s++)
    {
        const DWORD Entry = PtrToAddr32(At);
        std::memcpy(Chain + 4 * s, &Entry, 4);
        void* Block = Mesh->Sections(s).PS2Data;
        FVU1StaticMeshPatch* Patch = Block ? SectionFirstPatch(Block) : nullptr;
        for (INT p = 0, Count = Block ? SectionPatchCount(Block) : 0; p < Count; p++, Patch = Patch->Next())
        {
            const INT N = Patch->GetVertexCount(), Words = RoundUp(N, 4);
            const QWORD Tag = DmaTag(DMATAG_CALL, (DWORD)Words / 4, PtrToAddr32(Patch));
            PutWords(At, (DWORD)Tag, (DWORD)(Tag >> 32), VifStcycl(1, 4),
                     VifUnpack(3, 2, (DWORD)Words, VU1_PATCH_RECORDS + 2, true, true));
            At += 16;
            const BYTE* Positions = Patch->GetPositions();
            for (INT i = 0; i < N; i++)
            {
                FLOAT W;
                std::memcpy(&W, Positions + 16 * i + 12, 4);
                if (W == -1.0f || !(W >= 0.0f && W < 65536.0f))
                    continue;
                const INT V = (INT)W;
                const FColor Mine = Mesh->UseVertexColor && V < Own.Num() ? Own(V) : FColor(0, 0, 0, 0);
                const FColor Light = V < Lit.Num() ? Lit(V) : FColor(0, 0, 0, 0);
                const BYTE Rgba[4] = {(BYTE)std::min(Mine.R + Light.R, 240), (BYTE)std::min(Mine.G + Light.G, 240),
                                      (BYTE)std::min(Mine.B + Light.B, 240), 255};
                std::memcpy(At + 4 * i, Rgba, 4);
            }
            At += 4 * Words;
        }
        const QWORD Ret = DmaTag(DMATAG_RET, 0);
        PutWords(At, (DWORD)Ret, (DWORD)(Ret >> 32), 0, 0);
        At += 16;
    }
    FlushCache(0);
}
