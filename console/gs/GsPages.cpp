// The pages of local memory a rectangle of a buffer takes.
#include "console/gs/GsWorkers.h"

void GsRectPages(FGsPages& P, const FGsLayout& L, DWORD Base, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1)
{
    if (X0 > X1 || Y0 > Y1)
        return;
    // Coordinates wrap at 2048: a rectangle past it takes the whole width.
    if (X1 - X0 >= GS_COORD_MASK || X1 > GS_COORD_MASK || X0 < 0)
        X0 = 0, X1 = GS_COORD_MASK;
    if (Y1 - Y0 >= GS_COORD_MASK || Y1 > GS_COORD_MASK || Y0 < 0)
        Y0 = 0, Y1 = GS_COORD_MASK;
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    // A base inside a page puts the page's blocks across two pages.
    const bool Straddles = Base % GS_PAGE_BLOCKS != 0;
    const DWORD First = Base / GS_PAGE_BLOCKS;
    for (DWORD Row = (DWORD)Y0 >> L.PageShiftY; Row <= (DWORD)Y1 >> L.PageShiftY; Row++)
        for (DWORD Column = (DWORD)X0 >> L.PageShiftX; Column <= (DWORD)X1 >> L.PageShiftX; Column++)
        {
            const DWORD Page = First + Row * PagesPerRow + Column;
            P.Add(Page % GS_PAGE_COUNT);
            if (Straddles)
                P.Add((Page + 1) % GS_PAGE_COUNT);
        }
}

bool GsRectSharesMemory(const FGsLayout& L, DWORD Bw, INT X0, INT Y0, INT X1, INT Y1)
{
    if (X0 > X1 || Y0 > Y1)
        return false;
    const DWORD PagesPerRow = (Bw * 64 + (1u << L.PageShiftX) - 1) >> L.PageShiftX;
    const DWORD Row0 = (DWORD)Y0 >> L.PageShiftY, Row1 = (DWORD)Y1 >> L.PageShiftY;
    const DWORD Column0 = (DWORD)X0 >> L.PageShiftX, Column1 = (DWORD)X1 >> L.PageShiftX;
    // Columns past the buffer's width are the next row of pages.
    if (Row1 > Row0 && Column1 >= PagesPerRow)
        return true;
    // Past 4 MB, memory starts again.
    return (Row1 - Row0) * PagesPerRow + (Column1 - Column0) + 1 > GS_PAGE_COUNT;
}
