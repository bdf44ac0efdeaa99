/*
 * Keeps a few text grids in a fixed table for the host to read back; drawing them does nothing
 * here. A handle is the table index plus one, which leaves 0 free to mean failure. Calls resolve
 * it through ConsoleOf, so a closed or out-of-range handle makes them do nothing or answer empty.
 */
#include "console/DevConsole.h"

#include "console/KeptState.h"
#include "console/host/DevConsoleHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
enum
{
    MAX_CONSOLES = 4,
    MAX_SIDE = 256,
};

struct FConsole
{
    bool Open;
    DWORD X, Y, Columns, Rows;
    DWORD Column, Row; // cursor
    // Rows are packed Columns apart, not MAX_SIDE: in a 40-column console row 2 starts at offset
    // 80.
    char Text[MAX_SIDE * MAX_SIDE];
};

XN_KEPT FConsole GConsoles[MAX_CONSOLES];

FConsole* ConsoleOf(INT Handle)
{
    if (Handle < 1 || Handle > MAX_CONSOLES || !GConsoles[Handle - 1].Open)
        return nullptr;
    return &GConsoles[Handle - 1];
}

void NewLine(FConsole& C)
{
    C.Column = 0;
    if (++C.Row < C.Rows)
        return;
    // The ranges overlap, hence memmove. With a single row nothing moves and the row is just
    // blanked.
    std::memmove(C.Text, C.Text + C.Columns, (size_t)C.Columns * (C.Rows - 1));
    std::memset(C.Text + (size_t)C.Columns * (C.Rows - 1), ' ', C.Columns);
    C.Row = C.Rows - 1;
}

} // namespace

void sceDevVif0Reset() {}
void sceDevVu0Reset() {}
void sceDevConsInit() {}

INT sceDevConsOpen(DWORD X, DWORD Y, DWORD Columns, DWORD Rows)
{
    if (Columns < 1 || Columns > MAX_SIDE || Rows < 1 || Rows > MAX_SIDE)
        return 0;
    for (INT i = 0; i < MAX_CONSOLES; i++)
    {
        FConsole& C = GConsoles[i];
        if (C.Open)
            continue;
        C.Open = true;
        C.X = X;
        C.Y = Y;
        C.Columns = Columns;
        C.Rows = Rows;
        // Open and the size must be set by now, since the clear looks the console up by its
        // handle.
        sceDevConsClear(i + 1);
        return i + 1;
    }
    return 0;
}

void sceDevConsClose(INT Console)
{
    if (FConsole* C = ConsoleOf(Console))
        C->Open = false;
}

void sceDevConsClear(INT Console)
{
    if (FConsole* C = ConsoleOf(Console))
    {
        std::memset(C->Text, ' ', sizeof(C->Text));
        C->Column = C->Row = 0;
    }
}

void sceDevConsLocate(INT Console, DWORD Column, DWORD Row)
{
    if (FConsole* C = ConsoleOf(Console))
    {
        C->Column = Column < C->Columns ? Column : C->Columns - 1;
        C->Row = Row < C->Rows ? Row : C->Rows - 1;
    }
}

void sceDevConsPrintf(INT Console, const char* Format, ...)
{
    FConsole* C = ConsoleOf(Console);
    if (!C || !Format)
        return;
    char Text[1024];
    va_list Args;
    va_start(Args, Format);
    // Output beyond 1023 characters is cut off.
    std::vsnprintf(Text, sizeof(Text), Format, Args);
    va_end(Args);
    for (const char* P = Text; *P; P++)
    {
        if (*P == '\n')
        {
            NewLine(*C);
            continue;
        }
        // The wrap waits for the next character, so Column may rest at Columns: text that exactly
        // fills the last row does not scroll until more is written.
        if (C->Column == C->Columns)
            NewLine(*C);
        C->Text[C->Row * C->Columns + C->Column++] = *P;
    }
}

void sceDevConsDraw(INT) {}

std::string DevConsHostRow(INT Console, INT Row)
{
    const FConsole* C = ConsoleOf(Console);
    if (!C || Row < 0 || (DWORD)Row >= C->Rows)
        return std::string();
    // Always Columns long, trailing blanks included; an empty string therefore means a bad handle
    // or row.
    return std::string(C->Text + (size_t)Row * C->Columns, C->Columns);
}

bool DevConsHostGeometry(INT Console, DWORD& X, DWORD& Y, DWORD& Columns, DWORD& Rows)
{
    const FConsole* C = ConsoleOf(Console);
    if (!C)
        return false;
    X = C->X;
    Y = C->Y;
    Columns = C->Columns;
    Rows = C->Rows;
    return true;
}

void DevConsHostReset()
{
    for (FConsole& C : GConsoles)
        C.Open = false;
}
