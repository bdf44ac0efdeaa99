/*
 * Reads and writes static light maps, hands their texels to the renderer, and attaches projections
 * to BSP nodes. A page of texels holds indices into its model's light maps, which are resolved
 * through the page's level when asked for. The two attach methods of the model gather a node's
 * polygon into a shared scratch list, cut it with one six-plane clipper, and copy the outcome into
 * the node or the light projector. Since those scratch lists are file-wide, a clip must be
 * finished and copied out before the next begins.
 */
#include "physics/XnModelLight.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/XnClient.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "world/XnLevel.h"

// Lowest archive version that stores a page's SizeX and SizeY; with older data the two fields keep
// the values they had before the read.
static constexpr INT VER_LIGHTMAP_TEXTURE_SIZES = 119;
static constexpr INT VER_LIGHTMAP_PALETTE = 122;

// A reference kept as stored, whatever its class (a page's "level" is stored
// as its model), through a UObject* of its own: a collector may cut it out.
template <class T>
static void StoredReference(FArchive& Ar, T*& Field)
{
    UObject* Object = reinterpret_cast<UObject*>(Field);
    Ar << Object;
    Field = reinterpret_cast<T*>(Object);
}

FArchive& operator<<(FArchive& Ar, FLightBitmap& B)
{
    StoredReference(Ar, B.LightActor);
    Ar << B.Bits;
    return Ar << B.MinX << B.MinY << B.Stride << B.MaxX << B.MaxY << B.SizeX << B.SizeY;
}

FArchive& operator<<(FArchive& Ar, FLightMap& L)
{
    // These seven go through AR_INDEX while LastValue below is passed plainly. The order of the
    // fields is the stored layout, so reordering them would misread existing levels.
    for (INT* Index : {&L.SurfIndex, &L.ZoneIndex, &L.TextureIndex, &L.OffsetX, &L.OffsetY, &L.SizeX, &L.SizeY})
        Ar << AR_INDEX(*Index);
    Ar << L.Transform << L.Pan << L.UAxis << L.VAxis << L.Bitmaps;
    StoredReference(Ar, L.Level);
    return Ar << L.LastValue;
}

FArchive& operator<<(FArchive& Ar, FStaticLightMapTexture& T)
{
    // Older archives carry no palette, and reading one from them would consume the texel data that
    // follows.
    if (Ar.Ver() >= VER_LIGHTMAP_PALETTE)
        for (FColor& C : T.Palette)
            Ar << C;
    {
        // The texels are read at once: light maps are uploaded as soon as the
        // level is loaded.
        const INT SavedHackFlags = GUglyHackFlags, SavedLazyLoad = GLazyLoad;
        GUglyHackFlags |= HACK_LoadLazyAtOnce;
        GLazyLoad = 0;
        Ar << T.Data[0] << T.Data[1];
        GUglyHackFlags = SavedHackFlags;
        GLazyLoad = SavedLazyLoad;
    }
    Ar << T.Format << T.Width << T.Height << T.Revision;
    // Once the first level has arrived with texels the second is dropped, so only one of the two
    // stays in memory after a load.
    if (Ar.Loading && T.Data[0].Num())
        T.Data[1].Empty();
    return Ar;
}

// Bytes taken by one level at full size. The 4-bit formats pack two texels to a byte, rounded up:
// 5 by 3 is 15 texels, so 8 bytes. Negative sizes count as zero, and the product is formed in 64
// bits so that large sizes can't overflow.
SQWORD FStaticLightMapTexture::TexelBytes() const
{
    const SQWORD Texels = (SQWORD)std::max(Width, 0) * std::max(Height, 0);
    return Format == TEXF_P4 || Format == TEXF_P4_PADDED ? (Texels + 1) / 2 : Texels;
}

// Distance to the next 128-byte boundary, from 1 to 128: an address ending in 48 modulo 128 gives
// 80, while an already aligned one gives 128, not 0. The array therefore needs room for this
// offset on top of the texels.
INT FStaticLightMapTexture::AlignedTexelOffset() const
{
    return 128 - (INT)(reinterpret_cast<uintptr_t>(Data[0].GetData()) & 127);
}

void* FStaticLightMapTexture::GetRawTextureData(INT)
{
    // Answers null unless the array holds the offset and the whole level, so the caller never gets
    // a pointer with too few bytes behind it.
    if (!Data[0].GetData() || Data[0].Num() < AlignedTexelOffset() + TexelBytes())
        return nullptr;
    return (BYTE*)Data[0].GetData() + AlignedTexelOffset();
}

INT FStaticLightMapTexture::GetFirstMip()
{
    return UTexture::__Client && UTexture::__Client->LightmapDetail ? 1 : 0;
}

// Copies the level's bytes as stored, ignoring the requested stride and format, so Dest must have
// room for the whole array. The texels are let go afterwards and a later call has to load them
// again. If nothing could be loaded, Dest stays untouched.
void FStaticLightMapTexture::GetTextureData(INT MipIndex, void* Dest, INT, ETextureFormat, UBOOL)
{
    TLazyArray<BYTE>& Texels = Data[MipIndex ? 1 : 0];
    if (!Texels.Num())
        Texels.Load();
    if (Texels.Num())
        std::memcpy(Dest, Texels.GetData(), (size_t)Texels.Num());
    Texels.Unload();
    Texels.Empty();
}

void FStaticLightMapTexture::FreeTextureData(INT MipIndex)
{
    Data[MipIndex ? 1 : 0].Empty();
}

// Both offsets are optional outputs. The answer points into the model's own array, so it's good
// only until that array is resized; a missing model or an index out of range on either side gives
// null.
FLightMap* FLightMapTexture::GetChild(INT i, INT* OffsetX, INT* OffsetY)
{
    UModel* Model = Level ? Level->Model : nullptr;
    if (!Model || i < 0 || i >= LightMaps.Num() || LightMaps(i) < 0 || LightMaps(i) >= Model->LightMaps.Num())
        return nullptr;
    FLightMap& Child = Model->LightMaps(LightMaps(i));
    if (OffsetX)
        *OffsetX = Child.OffsetX;
    if (OffsetY)
        *OffsetY = Child.OffsetY;
    // Asking for a child also changes it: its Level is overwritten with that of the page.
    Child.Level = Level;
    return &Child;
}

// An estimate at four bytes a texel whatever Format says, so it's larger than TexelBytes: 256 by
// 256 counts 262144 bytes.
INT FLightMapTexture::MemFootprint()
{
    const INT Width = StaticTexture.Width;
    return (Width > 0 ? 4 * Width * StaticTexture.Height : 0) + 4 * LightMaps.Capacity + (INT)sizeof(FLightMapTexture);
}

FArchive& operator<<(FArchive& Ar, FLightMapTexture& T)
{
    StoredReference(Ar, T.Level);
    Ar << T.LightMaps << T.CacheId << T.Revision << T.StaticTexture;
    if (Ar.Ver() >= VER_LIGHTMAP_TEXTURE_SIZES)
        Ar << T.SizeX << T.SizeY;
    return Ar;
}

/*-----------------------------------------------------------------------------
	Projections on the BSP nodes.
-----------------------------------------------------------------------------*/

#include "materials/XnMaterial.h"
#include "physics/XnModel.h"
#include "render/projectors/AKvLightProjector.h"

namespace
{
// The scratch lists of the clip: kept between calls so that a warm clip
// allocates nothing.
TArray<FLOAT> GClipDistances;
TArray<FVector> GClipPoints;
TArray<FLightProjectorVertex> GClipLightVertices;

const FVector& PositionOf(const FVector& V)
{
    return V;
}
const FVector& PositionOf(const FLightProjectorVertex& V)
{
    return V.Position;
}

FVector Crossing(const FVector& B, const FVector& A, FLOAT T)
{
    return B + (A - B) * T;
}
// The texture coordinates move by the same T as the position, so the texture stays in place on the
// clipped polygon.
FLightProjectorVertex Crossing(const FLightProjectorVertex& B, const FLightProjectorVertex& A, FLOAT T)
{
    return {B.Position + (A.Position - B.Position) * T, B.U + (A.U - B.U) * T, B.V + (A.V - B.V) * T};
}
} // namespace

// Cuts the polygon by each plane in turn, keeping the positive side, and stops early once no
// vertices are left. Vertices exactly on a plane are kept and make no crossing, so they aren't
// doubled.
template <class TVertex>
void ClipToFrustum(TArray<TVertex>& Vertices, const FPlane* Planes)
{
    static_assert(std::is_trivially_destructible_v<TVertex>);
    for (INT p = 0; p < 6 && Vertices.Num(); p++)
    {
        const FPlane& Plane = Planes[p];
        const FVector& Normal = Plane;
        const INT Num = Vertices.Num();
        // Node polygons are short: their distances fit on the stack.
        FLOAT Local[64];
        // Distances are worked out afresh for each plane because the previous one may have changed
        // the vertices. Beyond 64 of them the shared list takes over.
        FLOAT* Dist = Local;
        if (Num > 64)
        {
            GClipDistances.Reset();
            GClipDistances.Add(Num);
            Dist = GClipDistances.GetTypedData();
        }
        UBOOL bBehind = 0;
        {
            const TVertex* V = Vertices.GetTypedData();
            for (INT i = 0; i < Num; i++)
            {
                Dist[i] = Plane.PlaneDot(PositionOf(V[i]));
                bBehind |= Dist[i] < 0.0f;
            }
        }
        // Nothing behind the plane: no crossing either.
        if (!bBehind)
            continue;
        // A crossing goes in before each vertex A whose edge from the
        // previous vertex B has its ends strictly on either side; then the
        // vertices behind the plane go. Written from the back of the array
        // grown by the crossings, so that nothing is overwritten before it
        // is read, then moved to the front.
        INT Crossings = 0;
        for (INT i = 0, Prev = Num - 1; i < Num; Prev = i++)
            Crossings += (Dist[i] > 0.0f && Dist[Prev] < 0.0f) || (Dist[i] < 0.0f && Dist[Prev] > 0.0f);
        // The first vertex needs the last one as its predecessor, but by the time the backward
        // walk gets there that slot may have been overwritten.
        const TVertex Last = Vertices(Num - 1);
        const FLOAT LastDist = Dist[Num - 1];
        if (Crossings)
            Vertices.Add(Crossings);
        // Fetched only after the Add, which may move the storage.
        TVertex* V = Vertices.GetTypedData();
        INT Write = Num + Crossings;
        // With distances -1, -1, 3, 3 there are two crossings and Write starts at 6. Vertices 3
        // and 2 go to slots 5 and 4, the crossing before 2 to slot 3, and the one before 0 to slot
        // 2. Four vertices remain, still in winding order.
        for (INT i = Num - 1; i >= 0; i--)
        {
            const TVertex A = V[i];
            const TVertex B = i ? V[i - 1] : Last;
            const FLOAT DA = Dist[i], DB = i ? Dist[i - 1] : LastDist;
            if (DA >= 0.0f)
                V[--Write] = A;
            if ((DA > 0.0f && DB < 0.0f) || (DA < 0.0f && DB > 0.0f))
            {
                // The ends lie strictly on opposite sides, so the divisor isn't zero. For the
                // plane X = 0 with B at -1 and A at 3, T is 1 / 4 and the crossing lands on X = 0.
                const FLOAT T = (Plane.W - (PositionOf(B) | Normal)) / ((PositionOf(A) - PositionOf(B)) | Normal);
                V[--Write] = Crossing(B, A, T);
            }
        }
        const INT Kept = Num + Crossings - Write;
        for (INT i = 0; i < Kept; i++)
            V[i] = V[Write + i];
        // Plain records: dropping the tail needs no destructor, and the
        // storage stays for the next clip.
        Vertices.Count = Kept;
    }
}

// The template's body lives here, so another vertex type needs its own instantiation, along with
// PositionOf and Crossing overloads.
template void ClipToFrustum<FVector>(TArray<FVector>&, const FPlane*);
template void ClipToFrustum<FLightProjectorVertex>(TArray<FLightProjectorVertex>&, const FPlane*);

void UModel::AttachProjector(INT iNode, FProjectorRenderInfo* RenderInfo, FPlane* FrustumPlanes)
{
    FBspNode& Node = Nodes(iNode);
    const FLOAT Now = (FLOAT)appSeconds();
    for (INT i = 0; i < Node.Projectors.Num;)
    {
        FProjectorRenderInfo* Info = Node.Projectors(i).RenderInfo;
        if (Info && !Info->IsActive())
        {
            ReleaseProjectorRenderInfo(Info);
            Node.Projectors.Remove(i);
            // The index stays put, as the removal has moved the next entry into this slot.
            continue;
        }
        if (Info)
            Info->LastRenderTime = Now;
        i++;
    }
    new (Node.Projectors) FBspNodeProjectorInfo;
    Node.Projectors(Node.Projectors.Num - 1).RenderInfo = RenderInfo;
    if (!FrustumPlanes)
        return;

    // The node polygon, last vertex first.
    TArray<FVector>& Polygon = GClipPoints;
    Polygon.Reset();
    Polygon.Add(Node.NumVertices);
    // With NumVertices 4 and iVertPool 10, the references are read in the order 13, 12, 11, 10.
    for (INT i = 0; i < Node.NumVertices; i++)
        Polygon(i) = Points(Verts(Node.iVertPool + Node.NumVertices - 1 - i).pVertex);
    ClipToFrustum(Polygon, FrustumPlanes);
    if (!Polygon.Num())
    {
        // The entry can't stay with an empty list, since that is how a projection covering the
        // whole node is kept.
        ReleaseProjectorRenderInfo(RenderInfo);
        Node.Projectors.Remove(Node.Projectors.Num - 1);
        return;
    }
    TSArray<FVector>& Vertices = Node.Projectors(Node.Projectors.Num - 1).Vertices;
    // Realloc is given only the element size, so the count has to be set first. The copy is needed
    // because the next clip reuses the scratch list.
    Vertices.Num = Polygon.Num();
    static_cast<FSArray&>(Vertices).Realloc((INT)sizeof(FVector));
    appMemcpy(Vertices.begin(), Polygon.GetData(), Polygon.Num() * (INT)sizeof(FVector));
}

void UModel::AttachLightProjector(AKvLightProjector* LightProjector, INT iNode, FPlane* FrustumPlanes)
{
    const FBspNode& Node = Nodes(iNode);
    const FBspSurf& Surf = Surfs(Node.iSurf);
    const FVector N = Vectors(Surf.vNormal);
    const FVector Dir = LightProjector->Rotation.Vector();
    // A surface facing the light has a negative Dir | N. The limit is the sine of half the field
    // of view, because slanted rays at the edge of the cone still reach surfaces turned slightly
    // away: at 90 degrees it is about 0.707, so a value of 0.5 passes, while at 40 degrees it is
    // about 0.342 and 0.5 is refused.
    const FLOAT Limit =
        (LightProjector->ProjectorFlags & AProjector::bLightAnyFacing) ? 1.0f : appSin((FLOAT)LightProjector->ProjectionFov * 0.5f * PI / 180.0f);
    if ((Dir | N) > Limit || (Surf.PolyFlags & 0x80))
        return;
    if (!FrustumPlanes)
    {
        // The pair of -1 marks a node taken whole, with no vertices of its own in LitVertices.
        LightProjector->LitNodes.AddItem({iNode, N, -1, -1});
        return;
    }
    // Texture coordinates in the surface's texture frame, over the size of
    // the section's material; none (no section, no material, no size): 0.
    const FMatrix Frame =
        FCoords(Points(Surf.pBase), Vectors(Surf.vTextureU), Vectors(Surf.vTextureV), Vectors(Surf.vNormal)).Matrix();
    UMaterial* Material =
        Node.iSection >= 0 && Node.iSection < Sections.Num() ? Cast<UMaterial>(Sections(Node.iSection).Material) : nullptr;
    const INT USize = Material ? Material->MaterialUSize() : 0, VSize = Material ? Material->MaterialVSize() : 0;
    TArray<FLightProjectorVertex>& Polygon = GClipLightVertices;
    Polygon.Reset();
    for (INT i = Node.NumVertices - 1; i >= 0; i--)
    {
        const FVector P = Points(Verts(Node.iVertPool + i).pVertex);
        const FVector T = Frame.TransformFVector(P);
        Polygon.AddItem({P, USize ? T.X / (FLOAT)USize : 0.0f, VSize ? T.Y / (FLOAT)VSize : 0.0f});
    }
    ClipToFrustum(Polygon, FrustumPlanes);
    const INT First = LightProjector->LitVertices.Num();
    // Applied after clipping and after the texture coordinates are set, so the shift along the
    // plane's normal affects neither.
    const FVector Lift = static_cast<const FVector&>(Node.Plane) * 0.5f;
    for (FLightProjectorVertex& V : Polygon)
    {
        V.Position += Lift;
        LightProjector->LitVertices.AddItem(V);
    }
    // The range is half open: with 10 vertices already listed and 4 added, it is 10 to 14. A
    // polygon clipped to nothing still adds a record, its two bounds equal.
    LightProjector->LitNodes.AddItem({iNode, N, First, LightProjector->LitVertices.Num()});
}
