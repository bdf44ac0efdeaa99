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

struct FCorner
{
    DWORD U, V;
    DWORD X, Y, Z;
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
    if (N1 <= 0 || N2 <= 0)
        return 0;
    const FLOAT Dx = A / (FLOAT)N1, Dy = B / (FLOAT)N2, Radius2 = (A / 2.0f) * (A / 2.0f);
    FLOAT H[TABLE];
    for (INT k = 0; k < TABLE; k++)
        H[k] = Vu1GetF(HEIGHTS + (DWORD)(k / 4), k % 4);

    FPacket P;
    for (INT j = 0; j < N2; j++)
        for (INT i = 0; i < N1; i++)
        {
            const FLOAT X = -A / 2.0f + (FLOAT)i * Dx, Y = -B / 2.0f + (FLOAT)j * Dy;
            if (Circular && !((X - Vx) * (X - Vx) + (Y - Vy) * (Y - Vy) < Radius2))
                continue;
            const INT K = GRID * (j % GRID) + i % GRID;
            static constexpr INT CornerDx[4] = {0, 1, 1, 0}, CornerDy[4] = {0, 0, 1, 1}, Step[4] = {0, 1, 29, 28};
            FCorner C[4];
            bool Drawn = true;
            for (INT c = 0; c < 4 && Drawn; c++)
            {
                const FLOAT Px = X + (FLOAT)CornerDx[c] * Dx, Py = Y + (FLOAT)CornerDy[c] * Dy;
                FLOAT Cam[3];
                for (INT a = 0; a < 3; a++)
                    Cam[a] = Px * M[0][a] + Py * M[1][a] + M[3][a];
                if (Cam[2] < (c == 0 ? -2048.0f : 0.0f))
                {
                    Drawn = false;
                    break;
                }
                const FLOAT Sx = Cam[0] * S / Cam[2] + Cx, Sy = Cam[1] * S / Cam[2] + Cy;
                if (!(std::fabs(Sx) <= 1024.0f && std::fabs(Sy) <= 1024.0f))
                {
                    Drawn = false;
                    break;
                }
                const FLOAT U = (FLOAT)(i + CornerDx[c]) * Tw / (FLOAT)N1 + H[(K + Step[c]) % TABLE];
                const FLOAT V = (FLOAT)(j + CornerDy[c]) * Th / (FLOAT)N2;
                C[c] = {Fixed(U), Fixed(V), Fixed(Sx + Ox), Fixed(Sy + Oy), (DWORD)Vu1Ftoi0(1048576.0f / Cam[2])};
            }
            if (!Drawn)
                continue;
            static constexpr INT Order[6] = {0, 1, 2, 2, 3, 0};
            DWORD At = P.Buffer + 3 + 12 * (DWORD)P.Cells;
            for (INT v = 0; v < 6; v++, At += 2)
            {
                const FCorner& Q = C[Order[v]];
                Vu1SetQ(At, Q.U, Q.V, 0, 0);
                Vu1SetQ(At + 1, Q.X, Q.Y, Q.Z, 0);
            }
            if (++P.Cells == PACKET_CELLS)
                Send(P);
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
