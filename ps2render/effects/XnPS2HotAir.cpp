/*
 * Makes the air shimmer by redrawing the finished frame through a mesh whose texture coordinates
 * are shaken anew each time. Init builds the mesh once as a ready GIF packet; during the frame
 * AddControlPosition raises amplitudes in Grid; Render copies the frame aside, lets FillGrid patch
 * just the coordinates in the packet, and sends it by reference. Render also resets the frame's
 * spots, so it has to run every frame, haze or not. Grid, Sprites and the two grid sizes belong
 * together and change only in Init.
 */
#include "ps2render/effects/XnPS2HotAir.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/Addr32.h"
#include "console/Gs.h"
#include "core/FMalloc.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPS2TextureCache.h"
#include "ps2render/XnPSX2RenderInterface.h"

INT GRID_NUM_X = 0, GRID_NUM_Y = 0;

namespace
{
// Screen pixels per camera unit of a spot's radius at depth 1, and the
// smallest spot (pixels) that makes haze.
FLOAT ratio = 300.0f, min_width = 50.0f;

// The qwords of a cell and where a vertex's ST lies in one.
enum
{
    // The offsets follow the order of the writes in Draw2DSprite: PRIM 0, ST 1, RGBAQ 2, XYZ2 3,
    // then ST and XYZ2 in turn. FillGrid patches by them, so the two must change together.
    CELL_QWORDS = 10,
    CELLS_FIRST_QWORD = 3,
    ST_TOP_LEFT = 1,
    ST_TOP_RIGHT = 4,
    ST_BOTTOM_LEFT = 6,
    ST_BOTTOM_RIGHT = 8,
};
// The bits of 1.0 in RGBAQ's upper half, where Q lies. The GS divides S and T by Q, so 1.0 leaves
// them as given.
constexpr QWORD HazeQOne = (QWORD)0x3F800000 << 32;
constexpr DWORD HotAirMemoryTag = 29;

QWORD StBits(FLOAT S, FLOAT T)
{
    return (QWORD)std::bit_cast<DWORD>(S) | (QWORD)std::bit_cast<DWORD>(T) << 32;
}

// Cell 2 starts at qword 3 + 10 x 2 = 23, byte 368.
BYTE* CellAt(const SpriteList& Sprites, INT Cell)
{
    return Sprites.Packet + 16 * (CELLS_FIRST_QWORD + CELL_QWORDS * Cell);
}

// The undistorted coordinate of vertex column or row i.
FLOAT PlainST(INT i)
{
    // The frame copy is bound as a 1024 x 1024 texture, so vertex 32, at pixel 512, has the
    // coordinate 0.5.
    return (FLOAT)(16 * i) / 1024.0f;
}
} // namespace

void SpriteList::Draw2DSprite(INT* Rect, FLOAT* TopST, FLOAT* BottomST, DWORD Colour, bool bTextured, INT Index)
{
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    LastIndex = Index;
    WritePtr = CellAt(*this, Index);
    auto Put = [this](DWORD Reg, QWORD Value) {
        PutQword(WritePtr, Value, Reg);
        WritePtr += 16;
    };
    const INT Dx = 2048 - RI.Width / 2, Dy = 2048 - RI.Height / 2;
    auto Xyz = [](INT X, INT Y) { return (QWORD)(X & 0xFFFF) | (QWORD)(Y & 0xFFFF) << 16 | (QWORD)0xFFFFFFFF << 32; };
    // Writing PRIM starts a new strip, so a cell's four vertices make two triangles and do not
    // join up with the cell before.
    Put(GS_REG_PRIM, bTextured ? 0x5C : 0x4C);
    Put(GS_REG_ST, StBits(TopST[0], TopST[1]));
    Put(GS_REG_RGBAQ, Colour | HazeQOne);
    Put(GS_REG_XYZ2, Xyz(16 * (Rect[0] + Dx), 16 * (Rect[1] + Dy)));
    Put(GS_REG_ST, StBits(TopST[2], TopST[3]));
    Put(GS_REG_XYZ2, Xyz(16 * (Rect[2] + Dx), 16 * (Rect[1] + Dy)));
    Put(GS_REG_ST, StBits(BottomST[0], BottomST[1]));
    Put(GS_REG_XYZ2, Xyz(16 * (Rect[0] + Dx), 16 * (Rect[3] + Dy)));
    Put(GS_REG_ST, StBits(BottomST[2], BottomST[3]));
    Put(GS_REG_XYZ2, Xyz(16 * (Rect[2] + Dx), 16 * (Rect[3] + Dy)));
}

HotAirPS2::~HotAirPS2()
{
    if (Grid)
        appFree(Grid);
    if (Sprites.Packet)
        appFree(Sprites.Packet);
}

void HotAirPS2::Init()
{
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    NumControls = 0;
    bActive = 0;
    GRID_NUM_X = RI.Width / 16 + 1;
    GRID_NUM_Y = RI.Height / 16 + 1;
    FMemDebugScope Scope(HotAirMemoryTag);
    if (Grid)
        appFree(Grid);
    if (Sprites.Packet)
        appFree(Sprites.Packet);
    Grid = (FLOAT*)appMalloc((unsigned)(GRID_NUM_X * GRID_NUM_Y) * sizeof(FLOAT), "hotair");
    std::memset(Grid, 0, (size_t)(GRID_NUM_X * GRID_NUM_Y) * sizeof(FLOAT));
    Sprites.NumCells = (GRID_NUM_X - 1) * (GRID_NUM_Y - 1);
    // A 512 x 512 screen has 32 x 32 = 1024 cells and needs 10243 qwords.
    Sprites.Qwords = CELL_QWORDS * Sprites.NumCells + CELLS_FIRST_QWORD;
    Sprites.Packet = (BYTE*)appMalloc((unsigned)Sprites.Qwords * 16, "hotair");
    Sprites.LastIndex = 0;
    BYTE* P = Sprites.Packet;
    // One A+D loop with the end-of-packet bit clear, since the cells' tag follows in the same
    // packet; that second tag sets it.
    PutQword(P, 0x1000000000000001ull, 0xE);
    PutQword(P + 16, 0x58, GS_REG_PRMODE);
    PutQword(P + 32, (QWORD)Sprites.NumCells | (QWORD)1 << 15 | (QWORD)CELL_QWORDS << 60, 0xEEEEEEEEEEEull);
    Sprites.WritePtr = P + 48;
    PreRender();
}

void HotAirPS2::PreRender()
{
    const INT Across = GRID_NUM_X - 1, Down = GRID_NUM_Y - 1;
    for (INT y = 0; y < Down; y++)
        for (INT x = 0; x < Across; x++)
        {
            INT Rect[4] = {16 * x, 16 * y, 16 * (x + 1), 16 * (y + 1)};
            FLOAT Top[4] = {PlainST(x), PlainST(y), PlainST(x + 1), PlainST(y)};
            FLOAT Bottom[4] = {PlainST(x), PlainST(y + 1), PlainST(x + 1), PlainST(y + 1)};
            Sprites.Draw2DSprite(Rect, Top, Bottom, 0x80808080, true, x + y * Across);
        }
}

// Needs Init to have run, and the saved matrices to be those Position belongs to. The distance to
// earlier spots is measured before the transform, the size on screen after it.
void HotAirPS2::AddControlPosition(const FVector& Position, FLOAT Radius)
{
    if (NumControls == MAX_CONTROLS || !Grid)
        return;
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const FVector P = (SavedLocalToWorld * SavedWorldToCamera).TransformFVector(Position);
    // Keeps the divisions by P.Z below away from zero and from points behind the eye.
    if (P.Z < 0.1f)
        return;
    for (INT i = 0; i < NumControls; i++)
    {
        const FLOAT Reach = Radius + Controls[i].Radius;
        if ((Position - Controls[i].Position).SizeSquared() < Reach * Reach / 16.0f)
            return;
    }
    // Stored before the size test, so a spot too small to make haze still takes a slot and keeps
    // close neighbours out.
    Controls[NumControls].Position = Position;
    Controls[NumControls].Radius = Radius;
    NumControls++;
    // A radius of 20 at depth 100 gives 60 pixels, which passes; at depth 150 it gives 40 and
    // makes no haze.
    const FLOAT Size = ratio * Radius / P.Z;
    if (Size < min_width)
        return;
    bActive = 1;

    const INT W = RI.Width, H = RI.Height;
    const FLOAT X = 16.0f * (P.X * RI.ProjectionScale / P.Z + RI.ViewHalfPlus[0] + (FLOAT)((4096 - W) / 2) +
                             RI.ViewOrigin[0]);
    const FLOAT Y = 16.0f * (P.Y * RI.ProjectionScale / P.Z + RI.ViewHalfPlus[1] + (FLOAT)((4096 - H) / 2) +
                             RI.ViewOrigin[1]);
    const INT Px = (INT)(X / 16.0f - (FLOAT)(2048 - W / 2)), Py = (INT)(Y / 16.0f - (FLOAT)(2048 - H / 2));
    // The box, ten times as far above the spot as below it, in whole cells.
    const FLOAT Half = Size / 2.0f;
    // Division by 16 turns pixels into vertex numbers, and the upper bounds are exclusive. A
    // 64-pixel spot at (256, 256) covers columns 14 to 17 and rows 1 to 17, the top being cut off
    // at 1. A box wholly off the screen leaves the loops empty.
    const INT X0 = std::max(1, (INT)((FLOAT)Px - Half) / 16), Y0 = std::max(1, (INT)((FLOAT)Py - 10.0f * Half) / 16);
    const INT X1 = std::min(GRID_NUM_X - 1, (INT)((FLOAT)Px + Half) / 16);
    const INT Y1 = std::min(GRID_NUM_Y - 1, (INT)((FLOAT)Py + Half) / 16);
    // In texels of the 1024-wide copy: a 64-pixel spot adds 0.8, and overlapping spots add up to
    // no more than 5.
    const FLOAT Add = Size / 80.0f / 1024.0f, Most = 5.0f / 1024.0f;
    for (INT y = Y0; y < Y1; y++)
        for (INT x = X0; x < X1; x++)
        {
            FLOAT& A = Grid[x + y * GRID_NUM_X];
            A = std::min(A + Add, Most);
        }
}

void HotAirPS2::FillGrid()
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const INT GX = GRID_NUM_X, Across = GX - 1, Cells = Sprites.NumCells;
    // Spreads the draw over A either side of the resting coordinate. With A = 0 the result is
    // exactly that coordinate, which puts vertices shaken in an earlier frame back in place, as
    // the packet keeps its contents.
    auto Jitter = [&RI](FLOAT A, INT i) {
        const INT n = RI.NextRandom();
        return -A + 2.0f * A * (FLOAT)(n % 0x7FFFFFFF) / 2147483648.0f + PlainST(i);
    };
    // The outer rings keep their coordinates, so the picture's border stays still. The first
    // shaken vertex rests at pixel 32 and moves at most 5, so it cannot sample outside the frame.
    for (INT y = 2; y < GRID_NUM_Y - 2; y++)
        for (INT x = 2; x < GX - 2; x++)
        {
            const FLOAT A = Grid[x + y * GX];
            const FLOAT S = Jitter(A, x), T = Jitter(A, y);
            const QWORD St = StBits(S, T);
            // The four cells that share the vertex, as which of their corners.
            const INT c = x + y * Across;
            // With 32 cells across, vertex (2, 2) belongs to cells 66, 65, 34 and 33. All four
            // must get the same coordinates, or the picture would tear along their shared edges.
            const INT Cell[4] = {c, c - 1, c - Across, c - Across - 1};
            constexpr INT Corner[4] = {ST_TOP_LEFT, ST_TOP_RIGHT, ST_BOTTOM_LEFT, ST_BOTTOM_RIGHT};
            for (INT k = 0; k < 4; k++)
                if (Cell[k] >= 0 && Cell[k] < Cells)
                    std::memcpy(CellAt(Sprites, Cell[k]) + 16 * Corner[k], &St, 8);
        }
}

// This replaces the scene's depth with picture data, so later drawing can no longer be tested
// against the scene.
void HotAirPS2::BackupFrameToZBuffer()
{
    const FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const QWORD Units = (QWORD)(RI.Width / 64), Psm = RI.FramePsm;
    FlushDMA(0, 4);
    DmaAddAD(GS_REG_BITBLTBUF, (QWORD)RI.DrawnBase() * 32 | Units << 16 | Psm << 24 | (QWORD)RI.DepthBase * 32 << 32 |
                                   Units << 48 | Psm << 56);
    DmaAddAD(GS_REG_TRXPOS, 0);
    DmaAddAD(GS_REG_TRXREG, (QWORD)RI.Width | (QWORD)RI.Height << 32);
    // Direction 2 copies within GS memory. Writing this register starts the transfer, so it comes
    // after the three that describe it.
    DmaAddAD(GS_REG_TRXDIR, 2);
    DmaAddAD(GS_REG_TEX0_1, (QWORD)RI.DepthBase * 32 | Units << 14 | (QWORD)SCE_GS_PSMCT32 << 20 | (QWORD)10 << 26 |
                                (QWORD)10 << 30 | (QWORD)1 << 34);
}

void HotAirPS2::Render()
{
    if (bActive)
    {
        const FPSX2RenderInterface& RI = *PSX2RenderInterface;
        const QWORD ZBuf = RI.DepthBase | (QWORD)(RI.DepthPsm & 0xF) << 24;
        BackupFrameToZBuffer();
        FillGrid();
        FlushDMA(0, 5);
        DmaAddAD(GS_REG_TEXFLUSH, 0);
        // The depth buffer's memory is now the texture being read, so depth writes are masked, and
        // the test below passes everywhere because the values there are colours.
        DmaAddAD(GS_REG_ZBUF_1, ZBuf | (QWORD)1 << 32);
        // Texel colour x 128 / 128 + 0: blending is on in the cells' PRIM, yet the mesh replaces
        // the frame's pixels outright.
        DmaAddAD(GS_REG_ALPHA_1, 0x80000000A8ull);
        DmaAddAD(GS_REG_TEST_1, 0x30000);
        DmaAddAD(GS_REG_CLAMP_1, 5);
        // The mesh by reference, straight to the GS.
        FlushDMA(0, 2);
        CloseDmaPacket();
        const DWORD Qwc = (DWORD)Sprites.Qwords;
        // The tag only points at the mesh, so the packet must stay allocated and unchanged until
        // the DMA has read it.
        PutQword(dmaPtr, DmaTag(DMATAG_REF, Qwc, PtrToAddr32(Sprites.Packet)), VifCodes(VIFCODE_NOP, 0x50000000 | Qwc));
        dmaPtr += 16;
        OpenDmaPacket();
        FlushDMA(0, 3);
        DmaAddAD(GS_REG_CLAMP_1, 0);
        DmaAddAD(GS_REG_ZBUF_1, ZBuf);
        DmaAddAD(GS_REG_TEST_1, 0x70000);
        // The copy overwrote the texture memory above the depth buffer:
        // every slot there must be uploaded again.
        PSX2Render_FlushAllTextureCache();
    }
    if (Grid)
        std::memset(Grid, 0, (size_t)(GRID_NUM_X * GRID_NUM_Y) * sizeof(FLOAT));
    // Done on frames without haze too: otherwise small spots would pile up until the 100 slots
    // were full and new ones were refused.
    bActive = 0;
    NumControls = 0;
}
