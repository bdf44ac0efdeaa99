/*
 * Builds a surface's light map from one-bit shadow bitmaps and keeps the result in the memory
 * cache. GetTextureData looks up the entry; when it is new or a bitmap's flag is unset, it fills
 * the texels with the zone's ambient colour and passes each usable bitmap through
 * SmoothLightBitmap, Illuminate and MergeLightMap, in that order. These three share the
 * rectangle's inclusive corners and do no bounds checks, so LightBitmapFits must accept a bitmap
 * first. Working buffers come from GSceneMem and are released after each light, while the finished
 * texels stay in the cache entry.
 */
#include "render/lighting/XnLightMap.h"

#include <cmath>
#include <cstring>

#include "core/XnCache.h"
#include "core/XnCoords.h"
#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "physics/XnModel.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// Light effects of the light-map code.
enum : BYTE
{
    LME_TorchWaver = 4,
    LME_FireWaver = 5,
    LME_WaterShimmer = 6,
    LME_Spot = 8,
    LME_Disco = 9,
    LME_Interference = 10,
    LME_StaticSpot = 12,
    LME_NonIncidence = 13,
    LME_Shell = 14,
    LME_Unused16 = 16,
    LME_Cylinder = 17,
    LME_Rotor = 18,
    LME_Directional = 20,
};
// Surface flag: lit from both sides.
constexpr DWORD SURF_TwoSided = 0x100;
constexpr DOUBLE Pi = 3.14159265358979323846;

// The low 8 bits of an intensity's integer, rounded toward minus infinity; a
// value that is not finite gives 0.
BYTE LowByte(DOUBLE V)
{
    // Written as a negated range test so that a NaN, which fails every comparison, also ends here;
    // the bounds keep the cast below within 64 bits.
    if (!(V > -1e15 && V < 1e15))
        return 0;
    // The value wraps instead of being limited: 256 gives 0, 300 gives 44 and -1 gives 255. A
    // caller that needs a limit must apply it first.
    return (BYTE)(SQWORD)std::floor(V);
}

// Sine and cosine of an angle in 1/65536 turn, and of one in radians, through
// the engine's sine table.
FLOAT TableSin(DOUBLE Angle)
{
    // 4294967296 is 65536 whole turns, so the remainder is the same angle and a large finite angle
    // still fits the cast.
    return GMath.SinLookup((INT)(SQWORD)std::fmod(Angle, 4294967296.0));
}
FLOAT TableCos(DOUBLE Angle)
{
    return GMath.CosLookup((INT)(SQWORD)std::fmod(Angle, 4294967296.0));
}
FLOAT RadCos(DOUBLE Radians)
{
    return TableCos(Radians * 65536.0 / (2.0 * Pi));
}
} // namespace

QWORD LightMapCacheId(INT ModelIndex, INT Index, INT ZoneIndex)
{
    // Model 2, entry 3, zone 5 gives 0x0000000200030518. The fields stay apart as long as
    // ZoneIndex is below 256 and Index below 65536.
    return ((QWORD)(DWORD)ModelIndex << 32) + (QWORD)(DWORD)Index * 65536 + (QWORD)(DWORD)ZoneIndex * 256 + 0x18;
}

bool LightBitmapFits(const FLightMap& M, const FLightBitmap& B, bool bDirectional)
{
    // The corners are inclusive, so the largest valid MaxX is SizeX - 1.
    if (B.MinX < 0 || B.MinY < 0 || B.MaxX >= M.SizeX || B.MaxY >= M.SizeY || B.MinX > B.MaxX || B.MinY > B.MaxY)
        return false;
    // Illuminate's directional branch loops over the whole light map but writes into a buffer
    // sized by the rectangle; a smaller rectangle would be overrun.
    if (bDirectional && (B.MinX || B.MinY || B.MaxX != M.SizeX - 1 || B.MaxY != M.SizeY - 1))
        return false;
    // A single row is taken as fully visible and its bits are not read.
    if (B.MinY == B.MaxY)
        return true;
    // Widened to 64 bits so that the products below cannot overflow before they are compared.
    const SQWORD Width = (SQWORD)B.MaxX - B.MinX + 1, Height = (SQWORD)B.MaxY - B.MinY + 1;
    // A rectangle 20 texels wide needs a Stride of at least 3 (24 bits). The last test keeps the
    // smoothed size, 8 bytes per bitmap byte, within the INT that SmoothLightBitmap computes it
    // in.
    return B.Stride > 0 && B.SizeY >= Height && Width <= 8 * (SQWORD)B.Stride &&
           (SQWORD)B.Bits.Num() >= (SQWORD)B.Stride * B.SizeY && 8 * (SQWORD)B.Stride * B.SizeY <= 0x7FFFFFFF;
}

// Each bitmap row is spread into the output rows above, at and below it, so an output row is
// complete only once the bitmap row after it has been processed. The result covers all SizeY rows,
// which may be more than the rectangle has.
BYTE* SmoothLightBitmap(const FLightBitmap* Bitmap, INT MinX, INT MinY, INT MaxX, INT MaxY)
{
    if (!Bitmap || MinY == MaxY)
    {
        const INT Count = (MaxX - MinX + 1) * (MaxY - MinY + 1);
        BYTE* Visible = New<BYTE>(GSceneMem, Count, 16);
        std::memset(Visible, 255, (size_t)Count);
        return Visible;
    }
    const INT Stride = Bitmap->Stride, Rows = Bitmap->SizeY;
    // Each output row holds 8 texels per bitmap byte, as two words.
    DWORD* Out = NewZeroed<DWORD>(GSceneMem, 2 * Stride * Rows, 16);
    // Sums of packed bytes never carry into the next byte: with every bit set, the three kernel
    // rows give 70 + 114 + 70 = 254.
    const DWORD(*Filter)[4] = LightingTables.BitmapFilter;
    for (INT y = 0; y < Rows; y++)
    {
        const BYTE* Row = &Bitmap->Bits(y * Stride);
        // At the first and last row the neighbour pointer falls back to the row itself, which
        // repeats the edge and keeps the writes inside the buffer.
        DWORD* Above = Out + 2 * Stride * (y > 0 ? y - 1 : 0);
        DWORD* Here = Out + 2 * Stride * y;
        DWORD* Below = Out + 2 * Stride * (y + 1 < Rows ? y + 1 : y);
        // Bits 2..9 of T: the byte's 8 texels; 0, 1 the two before; 10, 11
        // the two after (the row's ends repeated).
        DWORD T = (DWORD)Row[0] * 1024 + ((Row[0] & 1) ? 0x300 : 0);
        for (INT x = 0; x < Stride; x++)
        {
            // The shift brings the current byte down to bits 2..9 and leaves the previous byte's
            // last two texels in bits 0 and 1. Bits 10 and up are then empty, so adding the next
            // byte cannot disturb them.
            T >>= 8;
            T += x + 1 < Stride ? (DWORD)Row[x + 1] * 1024 : ((T & 0x200) ? 0xC00 : 0);
            // Low covers texels 0..3 and High, four bits further on, texels 4..7; both windows
            // include the neighbours on either side.
            const DWORD* Low = Filter[T & 127];
            const DWORD* High = Filter[(T >> 4) & 127];
            *Above++ += Low[0];
            *Here++ += Low[1];
            *Below++ += Low[2];
            *Above++ += High[0];
            *Here++ += High[1];
            *Below++ += High[2];
        }
    }
    // Reading the words as bytes relies on little-endian order, where packed byte j is texel j.
    return reinterpret_cast<BYTE*>(Out);
}

// The light's actor must not be null. S starts at the rectangle's corner, not the light map's, and
// its rows are P bytes apart while the output rows are W bytes apart.
BYTE* Illuminate(const BYTE* S, const FBspSurf& Surf, const FLightMap* M, const FLightBitmap* Bitmap, INT MinX,
                 INT MinY, INT MaxX, INT MaxY, const FDynamicLight* D)
{
    const INT W = MaxX - MinX + 1, H = MaxY - MinY + 1;
    BYTE* Out = New<BYTE>(GSceneMem, W * H, 16);
    BYTE* O = Out;
    const INT P = Bitmap ? 8 * Bitmap->Stride : W;
    const FVector Normal(Surf.Plane.X, Surf.Plane.Y, Surf.Plane.Z);
    const AActor* A = D->Actor;
    const BYTE Effect = A->LightEffect;

    if (Effect == LME_Directional)
    {
        // Direction points away from the light, hence the negation. A one-sided surface facing
        // away gets 0; a two-sided one is lit equally from either side.
        FLOAT Dot = Normal | (-D->Direction);
        Dot = (Surf.PolyFlags & SURF_TwoSided) ? std::fabs(Dot) : (Dot > 0.0f ? Dot : 0.0f);
        for (INT y = 0; y < M->SizeY; y++)
            for (INT x = 0; x < M->SizeX; x++)
                Out[y * W + x] = LowByte(S[y * P + x] * Dot);
        return Out;
    }

    const FLOAT Radius = D->Radius;
    // At least 1, so that the divisions by R are defined for a light with no radius.
    const FLOAT R = Radius > 1.0f ? Radius : 1.0f;
    // Maps the squared distance to a table index, with the radius itself at 4093, just inside the
    // 4096 entries.
    const FLOAT K = 4093.0f / (R * R);
    // The light's height over the surface's plane relative to its radius; a
    // light without reach lights nothing.
    const FLOAT Height = Radius > 0.0f ? std::fabs((D->Position - M->Pan) | Normal) / Radius : 0.0f;
    // From the light to the centre of the rectangle's first texel; the half steps move from the
    // texel's corner to its centre.
    const FVector First = M->Pan + M->UAxis * (MinX + 0.5f) + M->VAxis * (MinY + 0.5f) - D->Position;
    // The table's division by s completes the cosine of incidence begun by Height. With radius 100
    // and the light 50 above a texel, Height is 0.5, entry 1023 (s = 0.5) is 1.0, and a visibility
    // of 254 becomes 127.
    const FLOAT* Falloff = LightingTables.Falloff;

    if (Effect != LME_TorchWaver && Effect != LME_Rotor && Effect != LME_FireWaver && Effect != LME_WaterShimmer &&
        Effect != LME_Disco && Effect != LME_Interference && Effect != LME_Unused16 && Effect != LME_Cylinder &&
        Effect != LME_Spot && Effect != LME_StaticSpot && Effect != LME_NonIncidence && Effect != LME_Shell)
    {
        // The point light: the squared normalised distance by forward
        // differences in 12-bit fixed point (64-bit, so far texels never
        // wrap into range).
        const DOUBLE KF = 4096.0 * K;
        const auto Round = [](DOUBLE X) { return (SQWORD)(X + 0.5); };
        const FVector U = M->UAxis, V = M->VAxis;
        // Q00 is the value at the row's start, Q01 the first step along x and Q02 that step's
        // constant growth; Q10 and Q20 do the same along y, and Q11 corrects the x step for each
        // row. For squares 100, 81, 64 the start is 100, the first step -19 and the growth 2.
        SQWORD Q00 = Round(KF * (First | First));
        SQWORD Q01 = 2 * Round(KF * (First | U)) + Round(KF * (U | U));
        const SQWORD Q02 = 2 * Round(KF * (U | U));
        SQWORD Q10 = 2 * Round(KF * (First | V)) + Round(KF * (V | V));
        const SQWORD Q20 = 2 * Round(KF * (V | V));
        const SQWORD Q11 = 2 * Round(KF * (U | V));
        for (INT y = 0; y < H; y++)
        {
            SQWORD Q = Q00, E = Q01;
            for (INT x = 0; x < W; x++)
            {
                const BYTE Seen = S[x];
                // 16777216 is 4096 x 4096, so a Q that passes the test always gives an index
                // inside the table.
                O[x] = Seen && Q >= 0 && Q < 16777216 ? LowByte(Seen * Height * Falloff[Q >> 12] + 0.5) : 0;
                Q += E;
                E += Q02;
            }
            S += P;
            O += W;
            // Q00 must take the current Q10 before Q10 itself grows, just as Q takes E before E
            // grows in the row above.
            Q01 += Q11;
            Q00 += Q10;
            Q10 += Q20;
        }
        return Out;
    }

    const FLOAT Time = A->Level ? A->Level->TimeSeconds : 0.0f;
    FVector Beam(0, 0, 0);
    FLOAT Cone = 0.0f;
    if (Effect == LME_Spot || Effect == LME_StaticSpot)
    {
        // The beam is read from the actor's view rotation at this moment, not from the direction
        // stored in D.
        Beam = const_cast<AActor*>(A)->GetViewRotation().Vector();
        Cone = A->LightCone / 256.0f;
    }
    FVector Vec = First;
    for (INT y = 0; y < H; y++)
    {
        for (INT x = 0; x < W; x++, Vec += M->UAxis)
        {
            const DOUBLE Q = Vec.SizeSquared(), Dist = std::sqrt(Q);
            const DOUBLE IndexF = 0.5 + K * Q;
            const BYTE Seen = S[x];
            const DOUBLE Flat = (DOUBLE)Vec.X * Vec.X + (DOUBLE)Vec.Y * Vec.Y;
            // Handled before the distance test because height does not count here: with R = 100
            // and a horizontal distance of 50, a visibility of 200 gives 150.
            if (Effect == LME_Cylinder)
            {
                const DOUBLE F = Seen * (1.0 - Flat / ((DOUBLE)R * R));
                O[x] = F > 0.0 ? LowByte(F) : 0;
                continue;
            }
            // Besides skipping shadowed texels, this keeps the table index below 4096 for every
            // effect that follows.
            if (!Seen || IndexF >= 4096.0)
            {
                O[x] = 0;
                continue;
            }
            const DOUBLE Fall = Seen * Height * Falloff[(INT)IndexF];
            DOUBLE F = 0.0;
            switch (Effect)
            {
            case LME_TorchWaver:
            {
                // A phase step is 1/64 of a turn; a period of 0 leaves the pattern standing still.
                DOUBLE A0 = 2.0 * Pi + A->LightPhase * Pi / 32.0 + (A->LightPeriod ? 35.0 * Time / A->LightPeriod : 0.0);
                // One trip around the light spans 8 Pi, and only Pi to 3 Pi is lit, so a single
                // beam a quarter turn wide sweeps round. The cosine is -1 at both limits, so the
                // beam fades to 0 at its edges.
                DOUBLE Turn = A0 + 4.0 * std::atan2((DOUBLE)Vec.X, (DOUBLE)Vec.Y);
                Turn -= 8.0 * Pi * std::floor(Turn / (8.0 * Pi));
                if (Turn < Pi || Turn > 3.0 * Pi)
                    break;
                F = 0.5 + 0.5 * RadCos(Turn);
                // Dims the beam towards the vertical axis: at a horizontal distance of 100 the
                // factor is 0.6.
                const DOUBLE T = 0.00006 * Flat;
                if (T < 1.0)
                    F *= T;
                F *= Fall;
                break;
            }
            case LME_Rotor:
            {
                // Six arms. The multiplier is whole, so the jump of atan2 by a full turn leaves no
                // seam.
                const DOUBLE Wave = 0.5 + 0.5 * RadCos(6.0 * std::atan2((DOUBLE)Vec.X, (DOUBLE)Vec.Y) + 3.5 * Time);
                const DOUBLE T = 0.0001 * Flat;
                // Near the axis the light fades from full to the arms' wave.
                F = (T >= 1.0 ? Wave : (1.0 - T) + Wave * T * T) * Fall;
                break;
            }
            case LME_FireWaver:
                // Rings 64 units apart travel outward at 35 units per second, varying the light
                // between 0.4 and 1.
                F = (0.7 + 0.3 * TableSin(1024.0 * (std::floor(Dist) - 35.0 * Time))) * Fall;
                break;
            case LME_WaterShimmer:
                F = (0.7 + 0.3 * TableSin(2048.0 * (std::floor(std::floor(Dist) / 4.0) - 35.0 * Time))) * Fall;
                break;
            case LME_Disco:
            {
                const DOUBLE Ring = std::floor(8.0 * Dist), Tm = 4000.0 * Time;
                F = (0.9 + 0.1 * TableSin(16.0 * (2.0 * Ring - Tm))) * (0.9 + 0.1 * TableCos(16.0 * (Ring + Tm))) *
                    (0.9 + 0.1 * TableSin(16.0 * (std::floor(Ring / 2.0) - Tm))) * Fall;
                break;
            }
            case LME_Interference:
            case LME_Unused16:
            {
                const DOUBLE Pitch = std::atan2(std::sqrt(Flat), (DOUBLE)Vec.Z);
                const DOUBLE B = 0.5 + 0.5 * RadCos(11.0 * Pitch + 5.0 * Time);
                if (Effect == LME_Unused16)
                {
                    F = B * Fall;
                    break;
                }
                const DOUBLE Yaw = std::atan2((DOUBLE)Vec.X, (DOUBLE)Vec.Y);
                const DOUBLE Aw = 0.5 + 0.5 * RadCos(11.0 * Yaw + 5.0 * Time);
                // Combines the two waves so that either one at 1 darkens the texel fully; two
                // halves give 0.75, leaving a quarter of the light.
                DOUBLE G = Aw + B - Aw * B;
                const DOUBLE T = 0.00005 * Flat;
                if (T < 1.0)
                    G *= T;
                F = (1.0 - G) * Fall;
                break;
            }
            case LME_Spot:
            case LME_StaticSpot:
            {
                const DOUBLE Along = Vec | Beam, Edge = 1.0 - Cone;
                // Compares squares to avoid a division. Along being positive also means Dist is
                // not 0 when it divides below.
                if (Along <= 0.0 || Along * Along <= Edge * Edge * Q)
                    break;
                // Runs from 0 at the cone's edge to 1 on its axis: a LightCone of 128 puts the
                // edge at a cosine of 0.5.
                const DOUBLE C = (Along / Dist - Edge) / Cone;
                F = C * C * Fall;
                break;
            }
            case LME_NonIncidence:
            {
                const DOUBLE Fade = 1.0 - Dist / R;
                F = Seen * (Fade > 0.0 ? Fade : 0.0);
                break;
            }
            case LME_Shell:
            {
                const DOUBLE X = Dist / R;
                if (X >= 1.0 || X <= 0.8)
                    break;
                // Brightest at 0.9 of the radius and 0 at 0.8 and 1.0; at 0.85 half the visibility
                // remains.
                F = Seen * (1.0 - 10.0 * std::fabs(X - 0.9));
                break;
            }
            default: break;
            }
            O[x] = LowByte(F);
        }
        S += P;
        O += W;
        // The inner loop has moved Vec W texels along U, so those are taken back while stepping
        // one row along V.
        Vec += M->VAxis - M->UAxis * (FLOAT)W;
    }
    return Out;
}

void MergeLightMap(const BYTE* L, INT MinX, INT MinY, INT MaxX, INT MaxY, const FDynamicLight* D, FColor* Texels,
                   INT Width)
{
    // Entry i of the ramp is about i times each channel, limited to 255.
    DWORD Ramp[3][256];
    const FLOAT Channels[3] = {D->Color.Z, D->Color.Y, D->Color.X}; // B, G, R
    for (INT c = 0; c < 3; c++)
    {
        FLOAT Value = Channels[c];
        // A NaN channel fails the first comparison and becomes 0.
        Value = Value > 0.0f ? (Value < 255.0f ? Value : 255.0f) : 0.0f;
        const DWORD V = (DWORD)(256.0f * Value);
        // The guard avoids counting the leading zeros of 0, which is undefined.
        const INT Log = V > 1 ? 32 - __builtin_clz(V - 1) : 0;
        const INT Shift = (32 - Log) % 32;
        // Dimmer channels get a larger shift and so keep more fraction bits. For 0.5, V is 128,
        // Log 7, Shift 25 and Step 16777216, and entry 255 becomes 127.
        const DWORD Step = (DWORD)std::floor(Value * (FLOAT)(1ull << Shift));
        for (DWORD i = 0; i < 256; i++)
        {
            const DWORD E = (i * Step) >> Shift;
            Ramp[c][i] = E < 255 ? E : 255;
        }
    }
    const INT W = MaxX - MinX + 1;
    for (INT y = MinY; y <= MaxY; y++)
    {
        FColor* Row = Texels + y * Width;
        // Shifted back by MinX so that the light map's own x indexes both the texels and the
        // intensities.
        const BYTE* In = L + (y - MinY) * W - MinX;
        for (INT x = MinX; x <= MaxX; x++)
        {
            FColor& T = Row[x];
            const BYTE I = In[x];
            const auto Add = [](BYTE& To, DWORD By) { To = (BYTE)(To + By < 255 ? To + By : 255); };
            Add(T.B, Ramp[0][I]);
            Add(T.G, Ramp[1][I]);
            Add(T.R, Ramp[2][I]);
            T.A = 255;
        }
    }
}

/*-----------------------------------------------------------------------------
	A surface's light map through the memory cache.
-----------------------------------------------------------------------------*/

namespace
{
// The cache entry's header: where its texels and applied flags start (as
// offsets from the entry: 32-bit words cannot hold host pointers), its shape
// and a word cleared after each copy.
struct FLightMapCacheHeader
{
    DWORD TexelOffset;
    DWORD FlagOffset;
    INT Width;
    INT Height;
    INT BitmapCount;
    INT Pending;
};
// GetTextureData uses the literal 24 for the entry's size and its texel offset, so the header must
// keep this size.
static_assert(sizeof(FLightMapCacheHeader) == 24);
} // namespace

// Returns with Dest untouched when there is no model, the size is empty or the cache cannot supply
// an entry. Every path that holds an entry must unlock it before leaving.
void FLightMap::GetTextureData(INT, void* Dest, INT DestStride, ETextureFormat, UBOOL)
{
    UModel* Model = Level ? Level->Model : nullptr;
    if (!Model || !GCache.IsInitialized || SizeX <= 0 || SizeY <= 0)
        return;
    // Works only for a light map stored in the model's own array; the range check turns down
    // others.
    const INT Index = (INT)(this - Model->LightMaps.GetTypedData());
    if (Index < 0 || Index >= Model->LightMaps.Num())
        return;
    // A 16 x 8 light map with 3 bitmaps takes 24 + 512 + 12 = 548 bytes.
    const SQWORD Bytes = 24 + 4 * (SQWORD)SizeX * SizeY + 4 * (SQWORD)Bitmaps.Num();
    // An entry the cache can never hold is not asked for: the destination
    // stays as it was and the next request tries again.
    if (Bytes + 16 > GCache.MemorySize)
        return;
    const QWORD Id = LightMapCacheId(Model->GetIndex(), Index, ZoneIndex);

    FMemCache::FCacheItem* Item = nullptr;
    BYTE* Entry = GCache.Get(Id, Item, 16);
    if (Entry)
    {
        const FLightMapCacheHeader* Old = reinterpret_cast<FLightMapCacheHeader*>(Entry);
        // A changed size or bitmap count would make the stored offsets wrong, so the entry is
        // dropped and created again.
        if (Old->Width != SizeX || Old->Height != SizeY || Old->BitmapCount != Bitmaps.Num())
        {
            Item->Unlock();
            GCache.Flush(Id, 0xFFFFFFFF, 1);
            Entry = nullptr;
        }
    }
    UBOOL bDirty = 0;
    if (!Entry)
    {
        Entry = GCache.Create(Id, Item, (INT)Bytes, 16, 0);
        if (!Entry)
            return;
        FLightMapCacheHeader& New = *reinterpret_cast<FLightMapCacheHeader*>(Entry);
        New.TexelOffset = 24;
        New.FlagOffset = (DWORD)(24 + 4 * SizeX * SizeY);
        New.Width = SizeX;
        New.Height = SizeY;
        New.BitmapCount = Bitmaps.Num();
        New.Pending = 0;
        // The new entry's texels and flags are not yet filled in; marking it dirty makes the
        // rebuild write both before they are read.
        bDirty = 1;
    }
    FLightMapCacheHeader& Header = *reinterpret_cast<FLightMapCacheHeader*>(Entry);
    FColor* Texels = reinterpret_cast<FColor*>(Entry + Header.TexelOffset);
    INT* Applied = reinterpret_cast<INT*>(Entry + Header.FlagOffset);
    // A bitmap skipped in the rebuild keeps flag 0, so its light map is rebuilt at every request
    // until the light can be applied.
    for (INT i = 0; i < Bitmaps.Num() && !bDirty; i++)
        bDirty = !Applied[i];

    // The rebuild starts over from the ambient colour because additions limited to 255 cannot be
    // undone for one light.
    if (bDirty)
    {
        AActor* Ambient = ZoneIndex >= 0 && ZoneIndex < UModel::MAX_ZONES ? Model->Zones[ZoneIndex].ZoneActor : nullptr;
        if (!Ambient && Level->Actors.Num())
            Ambient = Level->Actors(0);
        AZoneInfo* Zone = Cast<AZoneInfo>(Ambient);
        const FPlane A = Zone ? FGetHSV(Zone->AmbientHue, Zone->AmbientSaturation, Zone->AmbientBrightness)
                              : FPlane(0, 0, 0, 1);
        const auto ToByte = [](FLOAT C) { return (BYTE)std::min(255, std::max(0, appTrunc(255.0f * C))); };
        // Ambient enters at half strength: a channel of 0.8 starts at 102.
        const FColor Base(ToByte(A.X * 0.5f), ToByte(A.Y * 0.5f), ToByte(A.Z * 0.5f), ToByte(A.W * 0.5f));
        for (INT i = 0; i < SizeX * SizeY; i++)
            Texels[i] = Base;

        const FBspSurf* Surf = SurfIndex >= 0 && SurfIndex < Model->Surfs.Num() ? &Model->Surfs(SurfIndex) : nullptr;
        for (INT i = 0; i < Bitmaps.Num(); i++)
        {
            const FLightBitmap& B = Bitmaps(i);
            AActor* LightActor = B.LightActor;
            Applied[i] = 0;
            // The fit test comes last because it reads the light actor's effect, and the actor may
            // be null.
            if (!Surf || !LightActor || LightActor->bLightNotBaked ||
                !LightBitmapFits(*this, B, LightActor->LightEffect == LME_Directional))
                continue;
            FMemStackMark Mark(GSceneMem);
            // Evaluated on first use and left on the actor, so later bitmaps of the same light
            // reuse the record.
            if (!LightActor->DynamicLight)
                LightActor->DynamicLight = new FDynamicLight(LightActor);
            const FDynamicLight* Light = LightActor->DynamicLight;
            const BYTE* Smooth = SmoothLightBitmap(&B, B.MinX, B.MinY, B.MaxX, B.MaxY);
            const BYTE* Lit = Illuminate(Smooth, *Surf, this, &B, B.MinX, B.MinY, B.MaxX, B.MaxY, Light);
            MergeLightMap(Lit, B.MinX, B.MinY, B.MaxX, B.MaxY, Light, Texels, SizeX);
            Applied[i] = 1;
            Mark.Pop();
        }
    }
    // Copied row by row because DestStride, in bytes, may differ from the 4 x SizeX bytes of a
    // stored row.
    for (INT y = 0; y < SizeY; y++)
        std::memcpy((BYTE*)Dest + (SQWORD)y * DestStride, Texels + y * SizeX, 4 * (size_t)SizeX);
    Header.Pending = 0;
    // Released only after the copy, since Texels points into the entry.
    Item->Unlock();
}

INT FLightMap::MemFootprint()
{
    // Counts 4 bytes for each dynamic light slot reserved, whether used or not.
    INT Bytes = (INT)sizeof(FLightMap) + 4 * DynamicLights.Capacity;
    for (FLightBitmap& B : Bitmaps)
        Bytes += B.MemFootprint();
    return Bytes;
}
