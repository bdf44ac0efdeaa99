// The ocean program (id 10). The ocean block unpacks to data 0-208 (byte
// offset B at B / 16 - 1): the local-to-camera rows (0-3), the sizes A and
// B (4), the centre V and the word Q (5), the cell counts N1, N2 as integers
// (6), the projection centre and scale (7), the frame size (8), the colour
// (9), the texture size (10), the first GIF tag and the vertex template
// (11, 12), the 28 x 28 wave heights (13-208). Entry 0 (the block's MSCALF)
// draws the whole grid: N1 x N2 cells from (-A/2, -B/2), row by row; corner
// (i, j) has the texture coordinates (i TW / N1, j TH / N2), a cell's
// corners' U raised by the heights k, k + 1, k + 29 and k + 28 (k = 28 (j
// mod 28) + i mod 28, wrapping past 783). A cell is left out when Q's low 16
// bits are set and its first corner is not closer than A/2 to V, when its
// first corner lies deeper than -2048 behind the camera or another behind
// it, or when a projected corner is more than 1024 pixels from the frame's
// corner. Two triangles a drawn cell, (c0, c1, c2) and (c2, c3, c0), each
// vertex as UV (16 U, 16 V) and XYZ2 (16 (x' + 2048 - width / 2), 16 (y' +
// 2048 - height / 2), 1048576 / z); packets of at most 30 cells, each the
// first tag with the colour, then the template with the vertex count and
// EOP, built in two buffers by turns.
#include "console/Fatal.h"
#include "console/vu1/Vu1Programs.h"

#include <cmath>
#include <cstring>

namespace
{
namespace OceanProgram
{
enum
{
    MATRIX = 0,
    SIZES = 4,
    CENTRE = 5,
    CELLS = 6,
    VIEW = 7,
    FRAME = 8,
    COLOUR = 9,
    TEXTURE = 10,
    FIRST_TAG = 11,
    TEMPLATE = 12,
    HEIGHTS = 13,
    GRID = 28,
    TABLE = GRID * GRID,
    PACKET_CELLS = 30,
    PACKET_QWORDS = 3 + 6 * 2 * PACKET_CELLS,
    BUFFER0 = HEIGHTS + TABLE / 4,
    BUFFER1 = BUFFER0 + PACKET_QWORDS,
};

DWORD Fixed(FLOAT F)
{
    return (DWORD)Vu1Ftoi0(16.0f * F);
}

// The packet being filled: its buffer and cells.
struct FPacket
{
    DWORD Buffer = BUFFER0;
    INT Cells = 0;
};

void Send(FPacket& P)
{
    if (!P.Cells)
        return;
    const DWORD B = P.Buffer;
    for (INT f = 0; f < 4; f++)
    {
        Vu1SetI(B, f, Vu1GetI(FIRST_TAG, f));
        Vu1SetI(B + 1, f, Vu1GetI(COLOUR, f));
        Vu1SetI(B + 2, f, Vu1GetI(TEMPLATE, f));
    }
    Vu1SetI(B + 2, 0, (Vu1GetI(TEMPLATE, 0) & ~0xFFFFu) | 0x8000u | (DWORD)(6 * P.Cells));
    Vu1XgKick(B);
    P.Buffer = B == BUFFER0 ? BUFFER1 : BUFFER0;
    P.Cells = 0;
}

// A grid point seen by the camera: its camera depth, whether it projects
// within 1024 pixels of the frame's corner, its XYZ2 words.
struct FPoint
{
    FLOAT Depth;
    bool OnScreen;
    DWORD X, Y, Z;
};

// Row j of grid points (Columns + 1 of them).
void ProjectRow(const FLOAT (&M)[4][3], FLOAT X0, FLOAT Y, FLOAT Dx, INT Columns, FLOAT S, FLOAT Cx, FLOAT Cy,
                FLOAT Ox, FLOAT Oy, FPoint* Row)
{
    for (INT i = 0; i <= Columns; i++)
    {
        const FLOAT Px = X0 + (FLOAT)i * Dx;
        FLOAT Cam[3];
        for (INT a = 0; a < 3; a++)
            Cam[a] = Px * M[0][a] + Y * M[1][a] + M[3][a];
        const FLOAT Sx = Cam[0] * S / Cam[2] + Cx, Sy = Cam[1] * S / Cam[2] + Cy;
        FPoint& P = Row[i];
        P.Depth = Cam[2];
        P.OnScreen = std::fabs(Sx) <= 1024.0f && std::fabs(Sy) <= 1024.0f;
        P.X = Fixed(Sx + Ox), P.Y = Fixed(Sy + Oy), P.Z = (DWORD)Vu1Ftoi0(1048576.0f / Cam[2]);
    }
}

enum
{
    MAX_CELLS = 1024,
};

DWORD Draw()
{
    FLOAT M[4][3];
    for (INT r = 0; r < 4; r++)
        for (INT j = 0; j < 3; j++)
            M[r][j] = Vu1GetF(MATRIX + (DWORD)r, j);
    const FLOAT A = Vu1GetF(SIZES, 0), B = Vu1GetF(SIZES, 1);
    const FLOAT Vx = Vu1GetF(CENTRE, 0), Vy = Vu1GetF(CENTRE, 1);
    const bool Circular = (Vu1GetI(CENTRE, 3) & 0xFFFF) != 0;
    const INT N1 = (INT)Vu1GetI(CELLS, 0), N2 = (INT)Vu1GetI(CELLS, 1);
    const FLOAT Cx = Vu1GetF(VIEW, 0), Cy = Vu1GetF(VIEW, 1), S = Vu1GetF(VIEW, 2);
    const FLOAT Ox = 2048.0f - Vu1GetF(FRAME, 0) / 2.0f, Oy = 2048.0f - Vu1GetF(FRAME, 1) / 2.0f;
    const FLOAT Tw = Vu1GetF(TEXTURE, 0), Th = Vu1GetF(TEXTURE, 1);
    if (N1 <= 0 || N2 <= 0 || N1 > MAX_CELLS)
        return 0;
    const FLOAT Dx = A / (FLOAT)N1, Dy = B / (FLOAT)N2, Radius2 = (A / 2.0f) * (A / 2.0f);
    // The heights, the first 29 again after them (positions past 783 wrap).
    FLOAT H[TABLE + 29];
    std::memcpy(H, Vu1DataMemory() + HEIGHTS * 16, TABLE * sizeof(FLOAT));
    std::memcpy(H + TABLE, H, 29 * sizeof(FLOAT));
    // The texture's U of each grid column.
    static FLOAT GridU[MAX_CELLS + 1];
    for (INT i = 0; i <= N1; i++)
        GridU[i] = (FLOAT)i * Tw / (FLOAT)N1;

    // Two rows of grid points, the lower one carried to the next row.
    static FPoint Rows[2][MAX_CELLS + 1];
    FPoint* Lower = Rows[0];
    FPoint* Upper = Rows[1];
    ProjectRow(M, -A / 2.0f, -B / 2.0f, Dx, N1, S, Cx, Cy, Ox, Oy, Lower);
    FPacket P;
    for (INT j = 0; j < N2; j++)
    {
        const FLOAT Y = -B / 2.0f + (FLOAT)j * Dy;
        ProjectRow(M, -A / 2.0f, -B / 2.0f + (FLOAT)(j + 1) * Dy, Dx, N1, S, Cx, Cy, Ox, Oy, Upper);
        const DWORD V0 = Fixed((FLOAT)j * Th / (FLOAT)N2), V1 = Fixed((FLOAT)(j + 1) * Th / (FLOAT)N2);
        const INT Row = GRID * (j % GRID);
        for (INT i = 0; i < N1; i++)
        {
            if (Circular)
            {
                const FLOAT X = -A / 2.0f + (FLOAT)i * Dx;
                if (!((X - Vx) * (X - Vx) + (Y - Vy) * (Y - Vy) < Radius2))
                    continue;
            }
            const FPoint* const C[4] = {&Lower[i], &Lower[i + 1], &Upper[i + 1], &Upper[i]};
            if (C[0]->Depth < -2048.0f || C[1]->Depth < 0.0f || C[2]->Depth < 0.0f || C[3]->Depth < 0.0f ||
                !(C[0]->OnScreen && C[1]->OnScreen && C[2]->OnScreen && C[3]->OnScreen))
                continue;
            const INT K = Row + i % GRID;
            const DWORD U[4] = {Fixed(GridU[i] + H[K]), Fixed(GridU[i + 1] + H[K + 1]),
                                Fixed(GridU[i + 1] + H[K + 29]), Fixed(GridU[i] + H[K + 28])};
            const DWORD V[4] = {V0, V0, V1, V1};
            static constexpr INT Order[6] = {0, 1, 2, 2, 3, 0};
            DWORD At = P.Buffer + 3 + 12 * (DWORD)P.Cells;
            for (INT v = 0; v < 6; v++, At += 2)
            {
                const INT c = Order[v];
                Vu1SetQ(At, U[c], V[c], 0, 0);
                Vu1SetQ(At + 1, C[c]->X, C[c]->Y, C[c]->Z, 0);
            }
            if (++P.Cells == PACKET_CELLS)
                Send(P);
        }
        FPoint* const Swap = Lower;
        Lower = Upper;
        Upper = Swap;
    }
    Send(P);
    return 0;
}
} // namespace OceanProgram
} // namespace

DWORD Vu1OceanProgram(DWORD Entry)
{
    if (Entry != 0)
        ConsoleFatalf("VU1 ocean program: no entry at instruction %u", Entry);
    return OceanProgram::Draw();
}
