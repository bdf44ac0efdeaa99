// The program's own static data on the host: which globals a restart in
// place puts back to their start-up values, the executable's symbol table
// over them, the build's identity, and the in-process snapshot itself.
//
// What is restored: every global of the engine layers (core up to program,
// function-level statics included), which the linker lays out in two runs of
// their own (console/ProgramData.ld): initialised and zero-filled data. Not
// restored: globals declared XN_KEPT (their own section), the console
// stand-ins' data, the host libraries' and the program's read-only data.
// A global added to an engine layer is restored without further ado; one
// that must carry over a restart is declared XN_KEPT.
//
// Everything here lives in host memory outside the engine heap, so an engine
// heap reset never touches it.
#pragma once

#include "console/BaseTypes.h"

// A data symbol of the executable.
struct FProgramGlobal
{
    const char* Name; // as the symbol table holds it (C++ names mangled, except plain globals)
    const char* File; // source file of a file-local symbol; "" for a global one
    BYTE* Address;
    DWORD Size;
    DWORD Id; // its index in the symbol table: the key of a stored snapshot
};

// The restored globals, in address order (symbols of size 0 left out).
INT ProgramGlobalCount();
const FProgramGlobal* ProgramGlobals();
// The restored global with that id, or null.
const FProgramGlobal* FindProgramGlobal(DWORD Id);
// Every data symbol of the executable (kept, console and host library ones
// too), in symbol-table order.
INT ProgramSymbolCount();
const FProgramGlobal* ProgramSymbols();
// Whether [Address, Address + Size) lies inside the restored data.
bool IsProgramGlobalData(const void* Address, size_t Size = 1);
// Bytes of the restored data (both runs).
size_t ProgramGlobalDataSize();

// The build's identity: the linker's build id, or a digest of the symbol
// table when the executable has none. Size bytes at the answer.
const BYTE* ProgramBuildId(INT& Size);

// The in-process snapshot: a copy of every restored global, taken once.
// Restoring copies it back (in one piece per run of data).
void ProgramGlobalsTake();
bool ProgramGlobalsTaken();
void ProgramGlobalsRestore();
