// Kernel calls without a clock of their own.
#pragma once

// The process's exit code when the program starts another executable: the
// host has none to run, so it prints what would run and ends.
enum { EXIT_LoadExec = 20 };

// Writes back and invalidates the data cache (0) or the instruction cache
// (2). Host memory is coherent: nothing to do.
void FlushCache(int Operation);

// Starts the executable Filename with Argc arguments in place of the
// program. Prints "LoadExecPS2" with the executable and each argument in
// double quotes on one line, then ends the process with EXIT_LoadExec.
[[noreturn]] void LoadExecPS2(const char* Filename, int Argc, char* Argv[]);
