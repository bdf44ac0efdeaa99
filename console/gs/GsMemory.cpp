#include "console/gs/GsMemory.h"

#include <array>

alignas(64) BYTE GGsLocalMemory[GS_MEMORY_SIZE];

namespace
{
// Block number of block (Bx, By) inside a page: the bits of the column and
// the row interleaved, low bit first, in the order of the layout.
constexpr DWORD BlockNumber(INT Layout, DWORD Bx, DWORD By)
{
    auto Bit = [](DWORD V, INT N) { return (V >> N) & 1; };
    DWORD N = 0;
    switch (Layout)
    {
    case GS_LAYOUT_CT32:
    case GS_LAYOUT_Z32:
    case GS_LAYOUT_T8: // bx0 by0 bx1 by1 bx2
        N = Bit(Bx, 0) | Bit(By, 0) << 1 | Bit(Bx, 1) << 2 | Bit(By, 1) << 3 | Bit(Bx, 2) << 4;
        break;
    case GS_LAYOUT_CT16:
    case GS_LAYOUT_Z16:
    case GS_LAYOUT_T4: // by0 bx0 by1 bx1 by2
        N = Bit(By, 0) | Bit(Bx, 0) << 1 | Bit(By, 1) << 2 | Bit(Bx, 1) << 3 | Bit(By, 2) << 4;
        break;
    default: // PSMCT16S: by0 bx0 by2 by1 bx1
        N = Bit(By, 0) | Bit(Bx, 0) << 1 | Bit(By, 2) << 2 | Bit(By, 1) << 3 | Bit(Bx, 1) << 4;
        break;
    }
    const bool Z = Layout == GS_LAYOUT_Z32 || Layout == GS_LAYOUT_Z16 || Layout == GS_LAYOUT_Z16S;
    return Z ? N ^ 24 : N;
}

// Unit offset of pixel (X, Y) inside its block.
constexpr DWORD InBlock(INT Bits, DWORD X, DWORD Y)
{
    // A 64-byte column holds two rows of 8 words: word x0 | y0 << 1 | x1 << 2 | x2 << 3.
    auto Word = [](DWORD Cx, DWORD Cy) { return (Cx & 1) | (Cy & 1) << 1 | ((Cx >> 1) & 1) << 2 | ((Cx >> 2) & 1) << 3; };
    switch (Bits)
    {
    case 32: return ((Y >> 1) & 3) * 16 + Word(X, Y);
    case 16: return ((Y >> 1) & 3) * 32 + Word(X & 7, Y) * 2 + ((X >> 3) & 1);
    case 8: return Y * 16 + X;
    default: return Y * 32 + X;
    }
}

constexpr FGsLayout MakeLayout(INT Layout)
{
    FGsLayout L{};
    INT BlockShiftX = 3, BlockShiftY = 3;
    switch (Layout)
    {
    case GS_LAYOUT_CT32:
    case GS_LAYOUT_Z32: L.Bits = 32, L.PageShiftX = 6, L.PageShiftY = 5, BlockShiftX = 3, BlockShiftY = 3; break;
    case GS_LAYOUT_T8: L.Bits = 8, L.PageShiftX = 7, L.PageShiftY = 6, BlockShiftX = 4, BlockShiftY = 4; break;
    case GS_LAYOUT_T4: L.Bits = 4, L.PageShiftX = 7, L.PageShiftY = 7, BlockShiftX = 5, BlockShiftY = 4; break;
    default: L.Bits = 16, L.PageShiftX = 6, L.PageShiftY = 6, BlockShiftX = 4, BlockShiftY = 3; break;
    }
    const DWORD UnitsPerBlock = 2048 / (DWORD)L.Bits;
    L.BlockUnitsShift = __builtin_ctz(UnitsPerBlock);
    L.UnitMask = (DWORD)(GS_MEMORY_SIZE * 8 / L.Bits) - 1;
    // The block number's bits of x and of y are disjoint, and so are the
    // in-block offset's: each axis's part adds on its own. The part of x is
    // taken relative to column 0 (the Z formats' XOR then stays additive).
    const DWORD Origin = BlockNumber(Layout, 0, 0);
    for (DWORD X = 0; X <= GS_COORD_MASK; X++)
    {
        const DWORD InPage = X & ((1u << L.PageShiftX) - 1);
        const DWORD Block = BlockNumber(Layout, InPage >> BlockShiftX, 0) - Origin;
        L.X[X] = ((X >> L.PageShiftX) * GS_PAGE_BLOCKS + Block) * UnitsPerBlock +
                 InBlock(L.Bits, InPage & ((1u << BlockShiftX) - 1), 0);
    }
    for (DWORD Y = 0; Y < (1u << L.PageShiftY); Y++)
        L.YInPage[Y] = BlockNumber(Layout, 0, Y >> BlockShiftY) * UnitsPerBlock +
                       InBlock(L.Bits, 0, Y & ((1u << BlockShiftY) - 1));
    return L;
}

constexpr std::array<FGsLayout, GS_LAYOUT_COUNT> MakeLayouts()
{
    std::array<FGsLayout, GS_LAYOUT_COUNT> All{};
    for (INT i = 0; i < GS_LAYOUT_COUNT; i++)
        All[i] = MakeLayout(i);
    return All;
}

constexpr std::array<FGsLayout, GS_LAYOUT_COUNT> GLayouts = MakeLayouts();

INT LayoutIndex(INT Psm)
{
    switch (Psm)
    {
    case SCE_GS_PSMCT32:
    case SCE_GS_PSMCT24: return GS_LAYOUT_CT32;
    case SCE_GS_PSMCT16: return GS_LAYOUT_CT16;
    case SCE_GS_PSMCT16S: return GS_LAYOUT_CT16S;
    case SCE_GS_PSMT8: return GS_LAYOUT_T8;
    case SCE_GS_PSMT4: return GS_LAYOUT_T4;
    case SCE_GS_PSMZ32:
    case SCE_GS_PSMZ24: return GS_LAYOUT_Z32;
    case SCE_GS_PSMZ16: return GS_LAYOUT_Z16;
    case SCE_GS_PSMZ16S: return GS_LAYOUT_Z16S;
    default: return -1;
    }
}

} // namespace

const FGsLayout* GsLayoutOf(INT Psm)
{
    const INT i = LayoutIndex(Psm);
    return i < 0 ? nullptr : &GLayouts[(size_t)i];
}

bool GsIsKnownFormat(INT Psm)
{
    return LayoutIndex(Psm) >= 0;
}

INT GsTransferBits(INT Psm)
{
    if (Psm == SCE_GS_PSMCT24 || Psm == SCE_GS_PSMZ24)
        return 24;
    const FGsLayout* L = GsLayoutOf(Psm);
    return L ? L->Bits : 0;
}

DWORD GsPixelAddress(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y)
{
    return GsUnitAddress(*GsLayoutOf(Psm), Base, Bw, X, Y);
}

DWORD GsReadPixel(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y)
{
    const FGsLayout& L = *GsLayoutOf(Psm);
    const DWORD A = GsUnitAddress(L, Base, Bw, X, Y);
    switch (L.Bits)
    {
    case 32: return GsTransferBits(Psm) == 24 ? GsLoad32(A) & 0xFFFFFF : GsLoad32(A);
    case 16: return GsLoad16(A);
    case 8: return GsLocalMemory()[A];
    default: return GsLoad4(A);
    }
}

void GsWritePixel(INT Psm, DWORD Base, DWORD Bw, DWORD X, DWORD Y, DWORD Value)
{
    const FGsLayout& L = *GsLayoutOf(Psm);
    const DWORD A = GsUnitAddress(L, Base, Bw, X, Y);
    switch (L.Bits)
    {
    case 32:
        if (GsTransferBits(Psm) == 24)
            Value = (GsLoad32(A) & 0xFF000000) | (Value & 0xFFFFFF);
        GsStore32(A, Value);
        break;
    case 16: GsStore16(A, Value); break;
    case 8: GsLocalMemory()[A] = (BYTE)Value; break;
    default: GsStore4(A, Value); break;
    }
}
