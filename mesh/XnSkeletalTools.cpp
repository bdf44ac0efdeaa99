// The skeletal mesh's model tools: level-of-detail models generated from the
// raw mesh (progressive reduction, first-use renumbering, normals, the
// skinning command stream, index buffer and sections), the conversion of old
// data into the raw arrays, and the mesh bounds from the raw points. Stored
// data is not trusted: indices past their arrays are dropped or fall back to
// the first element, and collapse chains are walked a bounded number of steps.
#include <algorithm>

#include "core/FOutputDevice.h"
#include "core/XnNames.h"
#include "mesh/XnSkeletalMesh.h"
#include "mesh/XnSkeletalMeshInstance.h"

namespace
{
// The first command word of a wedge holds, from the top, the store bit, the influence count less
// one in three bits, sixteen bits of weight and twelve bits of bone offset. With at most seven
// influences the count field stays at 6 or below, so the top nibble of such a word reaches 0xE at
// most and 0xF stays free to mark reuse.
constexpr DWORD SKIN_STREAM_END = 0xFFFFFFFFu;
constexpr DWORD SKIN_REUSE = 0xF0000000u;
constexpr DWORD SKIN_STORE = 0x80000000u;
// Reads as one influence of full weight on bone 0: count field 0, weight 0xFFFF, bone offset 0.
constexpr DWORD SKIN_NO_INFLUENCE = 0x0FFFF000u;
constexpr INT SKIN_MAX_INFLUENCES = 7;
// Compares above the lower point numbers, so the sort moves the influences of dropped points to
// the end, behind the runs the skinning stream reads.
constexpr _WORD DROPPED_POINT = 0xFFFF;
// Section face fields are 16-bit.
constexpr INT MAX_MODEL_FACES = 0xFFFF;

// One component of a normalised vector as 10 bits (NaN as 0).
DWORD PackNormalComponent(FLOAT C)
{
    // The negated compare also catches NaN, which fails every ordered comparison and would
    // otherwise reach the integer conversion.
    if (!(C >= -1.0f))
        C = appIsNan(C) ? 0.0f : -1.0f;
    else if (C > 1.0f)
        C = 1.0f;
    // Maps -1 to 0, 0 to 511 and 1 to 1022, so the result fits ten bits and zero has an exact
    // code.
    return (DWORD)appTrunc(511.5f + 511.0f * C) & 0x3FFu;
}

// The small term under the root keeps a zero vector from dividing by zero; it packs as 511 in each
// component. It also shortens very small vectors: a length of 0.01 is scaled by about 70.7 and
// comes out near 0.71 instead of 1.
FMeshNorm PackNormal(const FVector& V)
{
    const FLOAT Scale = 1.0f / appSqrt(V.SizeSquared() + 0.0001f);
    FMeshNorm N;
    N.Packed = PackNormalComponent(V.X * Scale) | (PackNormalComponent(V.Y * Scale) << 10) |
               (PackNormalComponent(V.Z * Scale) << 20);
    return N;
}

// Accumulates each triangle's unnormalised normal on its three points.
// Triangles reaching past the wedges or points are left out.
template <class FaceArray, class PointOf>
void AccumulateNormals(const FaceArray& Faces, const TArray<FMeshWedge>& Wedges, INT NumPoints, PointOf Point,
                       TArray<FVector>& Sums)
{
    Sums.Empty(NumPoints);
    // The sums must start at zero because the loop below adds to them; a point no triangle uses
    // keeps a zero sum.
    Sums.AddZeroed(NumPoints);
    for (const auto& F : Faces)
    {
        INT P[3];
        UBOOL bInside = 1;
        for (INT k = 0; k < 3; k++)
        {
            const INT W = F.WedgeIndex[k];
            // A wedge past the array yields NumPoints, which fails the range test on the next
            // line, so one flag covers both kinds of bad index.
            P[k] = W < Wedges.Num() ? Wedges(W).PointIndex : NumPoints;
            bInside &= P[k] < NumPoints;
        }
        if (!bInside)
            continue;
        const FVector P0 = Point(P[0]), P1 = Point(P[1]), P2 = Point(P[2]);
        // The cross product's length is twice the triangle's area, so large triangles weigh more
        // in a point's normal. The operand order fixes the side: points (0,0,0), (1,0,0), (0,1,0)
        // give (0,0,-1).
        const FVector N = (P0 - P1) ^ (P2 - P0);
        for (INT k = 0; k < 3; k++)
            Sums(P[k]) += N;
    }
}

// Counts the influences of Point that start exactly at Cursor. It does not search: a cursor on
// another point or past the end gives 0, so callers must keep the list sorted by point and the
// cursor at the start of a run.
INT CountRunOf(const TArray<FVertInfluence>& Influences, INT Cursor, INT Point)
{
    INT n = 0;
    while (Cursor + n < Influences.Num() && Influences(Cursor + n).PointIndex == Point)
        n++;
    return n;
}

// Empties the seven raw arrays after reading them from the package.
void LoadRawArrays(USkeletalMesh& Mesh)
{
    // Each call here is a Load and nothing is cleared; ReconstructRawMesh does its own emptying
    // after this returns.
    Mesh.RawPoints.Load();
    Mesh.RawNormals.Load();
    Mesh.RawWedges.Load();
    Mesh.RawFaces.Load();
    Mesh.RawInfluences.Load();
    Mesh.RawWedgeCollapse.Load();
    Mesh.RawFaceLevels.Load();
}
} // namespace

// Orders by point ascending, then weight descending, then bone ascending. The first key makes each
// point's influences one run; the second puts the heaviest first, so cutting a run to seven in
// CreateSkinningStream drops the lightest. The bone settles equal weights, which keeps the result
// independent of input order.
INT CompareBoneWeight(const FVertInfluence* A, const FVertInfluence* B)
{
    if (A->PointIndex != B->PointIndex)
        return A->PointIndex > B->PointIndex ? 1 : -1;
    if (A->Weight != B->Weight)
        return A->Weight < B->Weight ? 1 : -1;
    if (A->BoneIndex != B->BoneIndex)
        return A->BoneIndex > B->BoneIndex ? 1 : -1;
    return 0;
}

// Rebuilds one packed normal per raw point from the faces around it. A mesh without faces keeps
// the normals it has, since there is nothing to derive new ones from.
void CalculateRawNormals(USkeletalMesh* Mesh)
{
    if (Mesh->RawFaces.Num() == 0)
        return;
    TArray<FVector> Sums;
    AccumulateNormals(Mesh->RawFaces, Mesh->RawWedges, Mesh->RawPoints.Num(),
                      [Mesh](INT p) { return Mesh->RawPoints(p); }, Sums);
    Mesh->RawNormals.Empty(Sums.Num());
    for (const FVector& S : Sums)
        Mesh->RawNormals.AddItem(PackNormal(S));
}

// Does the same for a built model, writing into its skin points. Run it after the points are
// renumbered, as wedges and skin points must agree by then.
void RecalculateNormals(FStaticLODModel* M)
{
    TArray<FVector> Sums;
    AccumulateNormals(M->Faces, M->Wedges, M->SkinPoints.Num(), [M](INT p) { return M->SkinPoints(p).Point; },
                      Sums);
    for (INT p = 0; p < Sums.Num(); p++)
        M->SkinPoints(p).Normal = PackNormal(Sums(p));
}

// Brings a model back to an empty state so that GenerateLodModel can refill it in place. The index
// buffers lose their indices but keep their Revision, which CreateSkinningStream later advances
// for the smooth one.
void LODModelErase(FStaticLODModel* M)
{
    M->SkinCommands.Empty();
    M->SkinPoints.Empty();
    M->StreamVertexCount = 0;
    M->SmoothSections.Empty();
    M->RigidSections.Empty();
    M->SmoothIndexBuffer.Indices.Empty();
    M->RigidIndexBuffer.Indices.Empty();
    M->SkinStream.Vertices.Empty();
    M->ExtraIndices.Empty();
    M->Influences.Empty();
    M->Wedges.Empty();
    M->Faces.Empty();
    M->Points.Empty();
    M->DisplayFactor = M->SwitchMargin = 0.0f;
    M->SharedVertexCount = M->MaxInfluences = 0;
    M->LodAux[0] = M->LodAux[1] = 0;
}

// Reorders faces greedily so that neighbours follow each other: from the face placed last it takes
// the unplaced face with the best score. Every step scans all faces, so the cost grows with the
// square of their number. The first face keeps its place.
void CoherenceFaceSort(FStaticLODModel* M)
{
    const INT NumFaces = M->Faces.Num();
    if (NumFaces < 2)
        return;
    TArray<BYTE> Seen, Placed;
    Seen.AddZeroed(M->Wedges.Num() > 0 ? M->Wedges.Num() : 0);
    Placed.AddZeroed(NumFaces);
    TArray<FMeshFace> Order;
    Order.Empty(NumFaces);
    INT Last = 0;
    Order.AddItem(M->Faces(0));
    for (INT Step = 0; Step < NumFaces - 1; Step++)
    {
        const FMeshFace C = M->Faces(Last);
        // Marking the current face's wedges before scoring means a shared corner earns both
        // bonuses below.
        Placed(Last) = 1;
        for (const _WORD W : C.WedgeIndex)
            if (W < Seen.Num())
                Seen(W) = 3;
        // Starting below zero lets a face with score 0 win, so a step finds a successor even when
        // nothing matches.
        INT Best = -1, BestScore = -1;
        for (INT f = 0; f < NumFaces; f++)
        {
            if (Placed(f))
                continue;
            const FMeshFace& F = M->Faces(f);
            // A face of the same material gets 16 per corner shared with the current face and 3
            // per corner used before. One that shares an edge and brings a new third corner scores
            // 2 * 16 + 2 * 3 = 38; one with three old but unshared corners scores 9. Another
            // material scores 0.
            INT Score = 0;
            if (F.MaterialIndex == C.MaterialIndex)
                for (const _WORD W : F.WedgeIndex)
                {
                    for (const _WORD CW : C.WedgeIndex)
                        Score += W == CW ? 16 : 0;
                    Score += W < Seen.Num() ? Seen(W) : 0;
                }
            // The strict compare gives ties to the lowest face index.
            if (Score > BestScore)
                Best = f, BestScore = Score;
        }
        Order.AddItem(M->Faces(Best));
        Last = Best;
    }
    // The faces are written back after the last step because Placed and Last refer to the old
    // positions throughout.
    for (INT f = 0; f < NumFaces; f++)
        M->Faces(f) = Order(f);
}

// Renumbers wedges and points in the order the faces first use them and drops those no face uses.
// Influences follow their points, are sorted into runs and scaled to a sum of one. New points are
// thereby numbered in the order of their first wedge, which is what lets CreateSkinningStream read
// the influences with a single forward cursor.
void ModelDataReSort(FStaticLODModel* M)
{
    const INT NumWedges = M->Wedges.Num(), NumPoints = M->SkinPoints.Num();
    TArray<INT> NewWedge, NewPoint;
    NewWedge.Add(NumWedges);
    NewPoint.Add(NumPoints);
    // -1 marks a wedge or point that has no new number yet.
    for (INT& W : NewWedge)
        W = -1;
    for (INT& P : NewPoint)
        P = -1;
    TArray<FMeshWedge> Wedges;
    TArray<FSkinPoint> SkinPoints;
    // Faces were chosen with every corner inside the wedges and every wedge's
    // point inside the points.
    for (FMeshFace& F : M->Faces)
        for (_WORD& Corner : F.WedgeIndex)
        {
            // The first use of a wedge copies it to the new list, later uses find its number. If
            // the first face has corners 7, 2 and 9, they become 0, 1 and 2, and a second face's
            // corner 2 becomes 1.
            if (NewWedge(Corner) < 0)
            {
                const INT Point = M->Wedges(Corner).PointIndex;
                if (NewPoint(Point) < 0)
                {
                    NewPoint(Point) = SkinPoints.Num();
                    SkinPoints.AddItem(M->SkinPoints(Point));
                }
                // The copy is changed, not the source, since M->Wedges is still read under the old
                // numbering until the loop ends.
                FMeshWedge W = M->Wedges(Corner);
                W.PointIndex = (_WORD)NewPoint(Point);
                NewWedge(Corner) = Wedges.AddItem(W);
            }
            Corner = (_WORD)NewWedge(Corner);
        }
    M->Wedges.Empty(Wedges.Num());
    for (const FMeshWedge& W : Wedges)
        M->Wedges.AddItem(W);
    // Normals travel inside the skin points, while Points gets a plain copy of the positions in
    // the same order.
    M->SkinPoints = SkinPoints;
    M->Points.Empty(SkinPoints.Num());
    for (const FSkinPoint& P : SkinPoints)
        M->Points.AddItem(P.Point);

    // An influence whose point is out of range or unused is marked rather than removed.
    for (FVertInfluence& I : M->Influences)
        I.PointIndex = I.PointIndex < NumPoints && NewPoint(I.PointIndex) >= 0 ? (_WORD)NewPoint(I.PointIndex)
                                                                               : DROPPED_POINT;
    std::stable_sort(M->Influences.begin(), M->Influences.end(),
                     [](const FVertInfluence& A, const FVertInfluence& B) { return CompareBoneWeight(&A, &B) < 0; });
    for (INT Start = 0; Start < M->Influences.Num();)
    {
        const INT Run = CountRunOf(M->Influences, Start, M->Influences(Start).PointIndex);
        // Weights of 0.25 and 0.25 sum to 0.5 and become 0.5 each. A run that sums to zero is left
        // alone, as it cannot be scaled.
        FLOAT Sum = 0.0f;
        for (INT i = Start; i < Start + Run; i++)
            Sum += M->Influences(i).Weight;
        if (Sum != 1.0f && Sum != 0.0f)
            for (INT i = Start; i < Start + Run; i++)
                M->Influences(i).Weight /= Sum;
        Start += Run;
    }
}

// Writes the skinning commands, then the index buffer and the sections. Each wedge yields one
// output vertex in wedge order: its influence words, or one reuse word, followed by U and V.
// ModelDataReSort must have run first, or the influence cursor would not meet the points in order.
void CreateSkinningStream(FStaticLODModel* M, USkeletalMesh* Mesh)
{
    const INT NumWedges = M->Wedges.Num(), NumPoints = M->SkinPoints.Num();
    const INT NumBones = Mesh->RefBones.Num();
    // Per point: its wedge count, first wedge and reuse slot (0: none).
    TArray<INT> Uses, FirstWedge, Slot;
    Uses.AddZeroed(NumPoints);
    FirstWedge.Add(NumPoints);
    Slot.AddZeroed(NumPoints);
    for (INT p = 0; p < NumPoints; p++)
        FirstWedge(p) = -1;
    for (INT w = 0; w < NumWedges; w++)
    {
        const INT p = M->Wedges(w).PointIndex;
        if (p >= NumPoints)
            continue;
        Uses(p)++;
        if (FirstWedge(p) < 0)
            FirstWedge(p) = w;
    }
    // Slots need a second pass because a point's use count is known only after all wedges are
    // seen. They are numbered from 1 in the order of the points' first wedges.
    INT Slots = 0;
    for (INT w = 0; w < NumWedges; w++)
    {
        const INT p = M->Wedges(w).PointIndex;
        if (p < NumPoints && FirstWedge(p) == w && Uses(p) >= 2)
            Slot(p) = ++Slots;
    }
    M->SharedVertexCount = Slots;

    TArray<DWORD>& C = M->SkinCommands;
    C.Empty();
    INT Cursor = 0;
    for (INT w = 0; w < NumWedges; w++)
    {
        const FMeshWedge& W = M->Wedges(w);
        const INT p = W.PointIndex;
        if (p >= NumPoints)
        {
            C.AddItem(SKIN_NO_INFLUENCE);
        }
        else if (FirstWedge(p) != w)
        {
            // A later wedge refers to the stored result by offset: slot 3 gives (3 - 1) * 6 = 12.
            C.AddItem(SKIN_REUSE | (DWORD)((Slot(p) - 1) * 6));
        }
        else
        {
            const INT Run = CountRunOf(M->Influences, Cursor, p);
            const INT n = Run < SKIN_MAX_INFLUENCES ? Run : SKIN_MAX_INFLUENCES;
            // A shared point is stored even without influences, or its later
            // wedges would read a slot nothing wrote.
            const DWORD Store = Slot(p) ? SKIN_STORE : 0;
            if (n == 0)
                C.AddItem(SKIN_NO_INFLUENCE | Store);
            for (INT k = 0; k < n; k++)
            {
                const FVertInfluence& I = M->Influences(Cursor + k);
                // A bone past the skeleton falls back to bone 0.
                const DWORD Bone = I.BoneIndex < NumBones ? I.BoneIndex : 0;
                // Weight 0.5 on bone 3 gives 0x7FFF in the weight field and 24 in the low bits, so
                // 0x07FFF018. As the first of two influences it becomes 0x17FFF018, and 0x97FFF018
                // when the point is also stored.
                DWORD Word = (((DWORD)appTrunc(I.Weight * 65535.0f) & 0xFFFFu) << 12) | (Bone * 8);
                if (k == 0)
                    Word |= ((DWORD)(n - 1) << 28) | Store;
                C.AddItem(Word);
            }
            // Steps over the whole run, including influences beyond the seventh, so the cursor
            // stands at the next point's run.
            Cursor += Run;
        }
        // The coordinates go into the stream as their raw bits; an ordinary conversion to DWORD
        // would cut off the fraction.
        DWORD U, V;
        appMemcpy(&U, &W.U, 4);
        appMemcpy(&V, &W.V, 4);
        C.AddItem(U);
        C.AddItem(V);
    }
    C.AddItem(SKIN_STREAM_END);

    // Corners can serve directly as indices because stream vertices come in wedge order.
    M->SmoothIndexBuffer.Indices.Empty(M->Faces.Num() * 3);
    for (const FMeshFace& F : M->Faces)
        for (const _WORD Corner : F.WedgeIndex)
            M->SmoothIndexBuffer.Indices.AddItem(Corner);
    NextRevision(M->SmoothIndexBuffer.Revision);
    M->StreamVertexCount = NumWedges;

    M->SmoothSections.Empty();
    // A section is an unbroken run of faces with one material, so materials 0, 0, 1, 0 give three
    // sections starting at faces 0, 2 and 3. Face f matches itself, so each pass advances by at
    // least one.
    for (INT f = 0; f < M->Faces.Num();)
    {
        const _WORD Material = M->Faces(f).MaterialIndex;
        FSkelMeshSection& S = M->SmoothSections(M->SmoothSections.AddZeroed());
        S.MaterialIndex = Material;
        S.FirstFace = (_WORD)f;
        // Both bounds start at the opposite extreme so that the first corners replace them.
        INT MinWedge = NumWedges, MaxWedge = 0, End = f;
        for (; End < M->Faces.Num() && M->Faces(End).MaterialIndex == Material; End++)
            for (const _WORD Corner : M->Faces(End).WedgeIndex)
            {
                MinWedge = Corner < MinWedge ? Corner : MinWedge;
                MaxWedge = Corner > MaxWedge ? Corner : MaxWedge;
            }
        S.TotalFaces = (_WORD)(End - f);
        S.MinWedgeIndex = (_WORD)MinWedge;
        S.MaxWedgeIndex = (_WORD)MaxWedge;
        f = End;
    }
}

// Builds the model at LodIndex from the raw arrays. Reduction 0 removes the model, 1 copies the
// usable faces, and other values collapse the mesh towards that share of its points. Faces are
// chosen under the raw numbering, then sorted if asked, renumbered, given normals and turned into
// the stream, each step relying on the one before.
void USkeletalMesh::GenerateLodModel(INT LodIndex, FLOAT Reduction, FLOAT DisplayFactor, INT MaxInfluences,
                                     INT SortFaces)
{
    if (LodIndex < 0 || LodIndex > 8)
        return;
    LoadRawArrays(*this);
    // Just the last model can go, since removing one in the middle would shift the indices of
    // those behind it.
    if (Reduction == 0.0f)
    {
        if (LodIndex == LodModels.Num() - 1)
            LodModels.Remove(LodIndex);
        return;
    }
    if (RawNormals.Num() != RawPoints.Num())
        CalculateRawNormals(this);
    // Fills any gap with empty models: index 3 with one model present adds 1, 2 and 3. The
    // reference below is taken after this, as growing the array may move its elements.
    while (LodModels.Num() <= LodIndex)
        new (LodModels) FStaticLODModel();
    FStaticLODModel& M = LodModels(LodIndex);
    LODModelErase(&M);
    M.DisplayFactor = DisplayFactor;

    const INT NumPoints = RawPoints.Num(), NumWedges = RawWedges.Num();
    // A corner the model can use: a wedge whose point exists.
    auto Usable = [&](INT W) { return W < NumWedges && RawWedges(W).PointIndex < NumPoints; };
    UBOOL bTooMany = 0;
    auto AddFace = [&](const _WORD (&Corners)[3], BYTE Material)
    {
        // Past the limit, faces are skipped and the flag set, so the warning below appears once
        // and not per face.
        if (M.Faces.Num() >= MAX_MODEL_FACES)
            return (void)(bTooMany = 1);
        FMeshFace& F = M.Faces(M.Faces.AddZeroed());
        for (INT k = 0; k < 3; k++)
            F.WedgeIndex[k] = Corners[k];
        F.MaterialIndex = Material;
    };
    if (Reduction == 1.0f)
    {
        for (const VTriangle& T : RawFaces)
            if (Usable(T.WedgeIndex[0]) && Usable(T.WedgeIndex[1]) && Usable(T.WedgeIndex[2]))
                AddFace(T.WedgeIndex, T.MaterialIndex);
    }
    else if (RawWedgeCollapse.Num())
    {
        // The target is the larger of the mesh's minimum and the requested share: 1000 points at
        // 0.25 with a minimum of 100 give 250. The negated compare lets a NaN share through to the
        // next test.
        FLOAT Target = (FLOAT)LodMinPoints();
        if (!(Target >= Reduction * (FLOAT)NumPoints))
            Target = Reduction * (FLOAT)NumPoints;
        // NaN and everything past the points keep every point.
        const INT T = !(Target < (FLOAT)NumPoints) ? NumPoints : appTrunc(0.5f + Target);
        for (INT t = 0; t < RawFaces.Num(); t++)
        {
            const VTriangle& Raw = RawFaces(t);
            // A face's level is the smallest point count at which it still exists; faces without a
            // stored level are kept.
            if (t < RawFaceLevels.Num() && RawFaceLevels(t) > T)
                continue;
            _WORD Corners[3];
            UBOOL bUsable = 1;
            for (INT k = 0; k < 3 && bUsable; k++)
            {
                INT W = Raw.WedgeIndex[k];
                if (W >= NumWedges)
                {
                    bUsable = 0;
                    break;
                }
                // A chain longer than the wedges is a cycle: it ends on wedge 0.
                for (INT Steps = 0; W != 0 && RawWedges(W).PointIndex >= T; Steps++)
                {
                    // Points numbered T and up are gone, so the corner follows the collapse links
                    // until it reaches a wedge on a lower point. With T at 250, a wedge on point
                    // 300 may lead to one on point 240. A wedge without a link goes to wedge 0,
                    // which ends the walk.
                    const INT Next = W < RawWedgeCollapse.Num() ? RawWedgeCollapse(W) : 0;
                    W = Next < NumWedges && Steps < NumWedges ? Next : 0;
                }
                // Checked after the walk, since even wedge 0 may refer to a point that does not
                // exist.
                bUsable = Usable(W);
                Corners[k] = (_WORD)W;
            }
            if (bUsable && Corners[0] != Corners[1] && Corners[0] != Corners[2])
                AddFace(Corners, Raw.MaterialIndex);
        }
    }
    if (bTooMany)
        GLog->Logf(NAME_Warning, "%s: model %i keeps the first %i triangles", GetFullName(), LodIndex, MAX_MODEL_FACES);

    // All wedges, points and influences are copied first, because the faces still use raw indices;
    // ModelDataReSort then removes what they leave unused.
    M.Wedges.Empty(NumWedges);
    for (const FMeshWedge& W : RawWedges)
        M.Wedges.AddItem(W);
    M.SkinPoints.Empty(NumPoints);
    M.Points.Empty(NumPoints);
    for (INT p = 0; p < NumPoints; p++)
    {
        FSkinPoint& P = M.SkinPoints(M.SkinPoints.AddZeroed());
        P.Point = RawPoints(p);
        if (p < RawNormals.Num())
            P.Normal = RawNormals(p);
        M.Points.AddItem(RawPoints(p));
    }
    M.Influences.Empty(RawInfluences.Num());
    for (const FVertInfluence& I : RawInfluences)
        M.Influences.AddItem(I);

    M.SwitchMargin = 0.01f;
    M.MaxInfluences = MaxInfluences < 1 ? 1 : MaxInfluences > SKIN_MAX_INFLUENCES ? SKIN_MAX_INFLUENCES : MaxInfluences;
    // Face sorting comes before renumbering because the new wedge and point order follows the face
    // order.
    if (SortFaces)
        CoherenceFaceSort(&M);
    ModelDataReSort(&M);
    RecalculateNormals(&M);
    CreateSkinningStream(&M, this);
}

// Rebuilds the raw arrays from the old-format ones, then empties old arrays that were converted.
// The raw side is cleared first, so earlier contents do not mix with the converted data.
void USkeletalMesh::ReconstructRawMesh()
{
    LoadRawArrays(*this);
    RawPoints.Empty();
    RawNormals.Empty();
    RawWedges.Empty();
    RawFaces.Empty();
    RawInfluences.Empty();
    RawWedgeCollapse.Empty();
    RawFaceLevels.Empty();

    const INT NumBones = RefBones.Num(), NumEntries = OldBoneInfluences.Num();
    for (INT n = 0; n < OldWeightGroups.Num() && n < SKIN_MAX_INFLUENCES; n++)
    {
        const VWeightIndex& Group = OldWeightGroups(n);
        // Group n lists points with n + 1 influences each, stored one after another from
        // WeightBase. In group 2 with base 10, the first point takes entries 10 to 12 and the
        // second 13 to 15. A negative base is set to the end, so the group yields nothing.
        INT Entry = Group.WeightBase < 0 ? NumEntries : Group.WeightBase;
        // A group stops where the stored weights end.
        for (INT i = 0; i < Group.PointIndices.Num() && Entry < NumEntries; i++)
            for (INT k = 0; k < n + 1 && Entry < NumEntries; k++, Entry++)
            {
                const VBoneInfluence& Old = OldBoneInfluences(Entry);
                FVertInfluence& I = RawInfluences(RawInfluences.AddZeroed());
                I.PointIndex = Group.PointIndices(i);
                // An influence on an unknown bone stays zeroed with its point set: it adds no
                // weight, and ModelDataReSort scales the others up to one.
                if (Old.BoneIndex < NumBones)
                {
                    I.BoneIndex = Old.BoneIndex;
                    // A point with a single influence gets full weight whatever was stored; other
                    // weights map 0 to 65535 onto 0 to 1.
                    I.Weight = n == 0 ? 1.0f : (FLOAT)Old.BoneWeight / 65535.0f;
                }
            }
    }
    for (const FMeshFace& F : LodFaces)
    {
        VTriangle& T = RawFaces(RawFaces.AddZeroed());
        for (INT k = 0; k < 3; k++)
            T.WedgeIndex[k] = F.WedgeIndex[k];
        T.MaterialIndex = (BYTE)(F.MaterialIndex & 0xFF);
        T.SmoothingMask = 1;
    }
    for (const FMeshWedge& W : LodWedges)
        RawWedges.AddItem(W);
    for (const FVector& P : OldPoints)
        RawPoints.AddItem(P);
    for (const _WORD C : LodWedgeCollapse)
        RawWedgeCollapse.AddItem(C);
    for (const _WORD L : LodFaceLevels)
        RawFaceLevels.AddItem(L);
    // Needs the faces, wedges and points filled above.
    CalculateRawNormals(this);

    LodFaces.Empty();
    LodWedges.Empty();
    OldPoints.Empty();
    LodWedgeCollapse.Empty();
    OldWeightGroups.Empty();
    OldBoneInfluences.Empty();
    OldVertInfIndex.Empty();
}

// Computes the mesh's box and sphere from the raw points and then enlarges both, leaving room
// beyond the raw pose.
void USkeletalMeshInstance::MeshBuildBounds()
{
    USkeletalMesh* Mesh = SkelMesh();
    if (!Mesh)
        return;
    if (GWarn)
        GWarn->StatusUpdatef(0, 0, "Bounding skeletal mesh");
    Mesh->RawPoints.Load();
    const INT Num = Mesh->RawPoints.Num();
    // An empty array has no element 0 to point at, so null is passed with a count of 0.
    const FVector* Points = Num ? &Mesh->RawPoints(0) : nullptr;
    FBox Box(Points, Num);
    FSphere Sphere(Points, Num);
    // Taken before the box changes, so the lines below all measure from the original centre. X and
    // Y from -10 to 10 grow to -20 to 20, while Z from 0 to 100 becomes -5 to 150: the bottom
    // moves by a tenth of the half height, the top by all of it.
    const FVector C = (Box.Min + Box.Max) * 0.5f;
    Box.Min.X -= C.X - Box.Min.X;
    Box.Min.Y -= C.Y - Box.Min.Y;
    Box.Min.Z -= 0.1f * (C.Z - Box.Min.Z);
    Box.Max += Box.Max - C;
    Sphere.W *= 1.4f;
    Mesh->BoundingBox = Box;
    Mesh->BoundingSphere = Sphere;
}
