/*
 * Covers a rectangle with vertical sprites 8 pixels wide, either flat-coloured or textured from a
 * source image. The entry picks the mode, and both modes build one GS packet in VU1 data memory
 * from the input qwords, kick it once and answer their own end address.
 */
#include "console/Fatal.h"
#include "console/vu1/Vu1Programs.h"

namespace
{
enum
{
    IN_TAG = 0,
    IN_COLOUR = 1,
    IN_SIZE = 2,
    IN_ORIGIN = 3,
    IN_OFFSET = 4,
    IN_STEP = 5,
    SPRITES_OUT = 100,
    ENTRY_CLEAR = 0,
    ENTRY_COPY = 34,
    END_CLEAR = 33,
    END_COPY = 85,
};

DWORD Fixed(FLOAT Pixels)
{
    return (DWORD)Vu1Ftoi0(Pixels * 16.0f);
}

// A texel coordinate in 10.4 at the texel's centre.
DWORD Centre(FLOAT Sixteenths)
{
    return (DWORD)Vu1Ftoi0(Sixteenths) + 8;
}
} // namespace

DWORD Vu1SpriteProgram(DWORD Entry)
{
    if (Entry != ENTRY_CLEAR && Entry != ENTRY_COPY)
        ConsoleFatalf("VU1 sprite program: no entry at instruction %u", Entry);
    const bool Copy = Entry == ENTRY_COPY;
    const FLOAT Height = Vu1GetF(IN_SIZE, 1), Ox = Vu1GetF(IN_ORIGIN, 0), Oy = Vu1GetF(IN_ORIGIN, 1);
    const DWORD Depth = (DWORD)Vu1Ftoi0(Vu1GetF(IN_SIZE, 2));
    INT N = Vu1Ftoi0(Vu1GetF(IN_SIZE, 3));
    // NLOOP has 15 bits, so a larger count would spill into EOP; a negative count becomes an empty
    // packet.
    N = N < 0 ? 0 : N > 0x7FFF ? 0x7FFF : N;
    const FLOAT Dx = Copy ? Vu1GetF(IN_OFFSET, 0) : 0.0f, Dy = Copy ? Vu1GetF(IN_OFFSET, 1) : 0.0f;
    const FLOAT Step = Vu1GetF(IN_STEP, 0), SourceHeight = Vu1GetF(IN_STEP, 1);

    // The tag keeps its PRIM and registers; NLOOP becomes the sprite count.
    for (INT f = 0; f < 4; f++)
        Vu1SetI(SPRITES_OUT, f, Vu1GetI(IN_TAG, f));
    // Word 0 is replaced whole, with EOP set: three sprites give 0x8003.
    Vu1SetI(SPRITES_OUT, 0, (DWORD)N | 0x8000);
    DWORD At = SPRITES_OUT + 1;
    for (INT k = 0; k < N; k++)
    {
        __builtin_memcpy(Vu1DataMemory() + (At & (VU1_DATA_QWORDS - 1)) * 16, Vu1DataMemory() + IN_COLOUR * 16, 16);
        At++;
        const FLOAT X0 = Ox + 8.0f * (FLOAT)k + Dx, Y0 = Oy + Dy;
        // U runs on from sprite to sprite: with Step 8, sprite 1 spans 136 to 264, starting where
        // sprite 0 ends.
        if (Copy)
            Vu1SetQ(At++, Centre(16.0f * (FLOAT)k * Step), 8, 0, 0);
        Vu1SetQ(At++, Fixed(X0), Fixed(Y0), Depth, 0);
        if (Copy)
            Vu1SetQ(At++, Centre(16.0f * (FLOAT)(k + 1) * Step), Centre(16.0f * SourceHeight), 0, 0);
        Vu1SetQ(At++, Fixed(X0 + 8.0f), Fixed(Y0 + Height), Depth, 0);
    }
    Vu1XgKick(SPRITES_OUT);
    return Copy ? END_COPY : END_CLEAR;
}
