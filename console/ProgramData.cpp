/*
 * Finds the program's restorable static data and copies it to host memory and back. The table
 * queries and ProgramGlobalsTake first call Load, which fills the shared GData from the linker's
 * marks and from the symbol table in /proc/self/exe, then filters and sorts the symbols.
 * ProgramGlobalsTake turns the regions into a list of runs and copies each run into one block.
 * ProgramGlobalsRestore walks the same list the other way, so it has an effect only after a take.
 */
#include "console/ProgramData.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/Fatal.h"

// The two runs of restored data, marked by the linker (console/ProgramData.ld);
// weak, so that an executable linked without the script has none.
extern "C" char __xn_data_start[] __attribute__((weak));
extern "C" char __xn_data_stop[] __attribute__((weak));
extern "C" char __xn_bss_start[] __attribute__((weak));
extern "C" char __xn_bss_stop[] __attribute__((weak));

// Under AddressSanitizer every global is followed by a poisoned red zone:
// the snapshot then copies the globals one by one, never the zones between.
#if defined(__SANITIZE_ADDRESS__)
#define XN_PROGRAM_DATA_BY_SYMBOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XN_PROGRAM_DATA_BY_SYMBOL 1
#endif
#endif
#ifndef XN_PROGRAM_DATA_BY_SYMBOL
#define XN_PROGRAM_DATA_BY_SYMBOL 0
#endif
#if XN_PROGRAM_DATA_BY_SYMBOL
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Half-open: End is one past the last byte. A null Begin marks a run that the executable lacks.
struct FRegion
{
    BYTE* Begin;
    BYTE* End;
};

// A run of restored bytes and where the snapshot holds it.
struct FRun
{
    BYTE* Address;
    size_t Size;
    size_t Offset;
};

// Built once, on first use, in host memory (std::malloc: the engine's
// operator new would place it in the engine heap). Never freed.
struct FProgramData
{
    bool Loaded = false;
    FRegion Regions[2] = {};
    FProgramGlobal* Symbols = nullptr; // every data symbol
    INT NumSymbols = 0;
    FProgramGlobal* Globals = nullptr; // the restored ones, by address
    INT NumGlobals = 0;
    // A second order over Globals, so that ids can be searched by bisection while Globals itself
    // stays sorted by address.
    INT* ById = nullptr; // indices into Globals, by id
    BYTE BuildId[64] = {};
    INT BuildIdSize = 0;
    // The snapshot.
    FRun* Runs = nullptr;
    INT NumRuns = 0;
    BYTE* Snapshot = nullptr;
};

FProgramData GData;

// Never answers null: failure is fatal. A size of 0 asks for one byte, because malloc(0) may
// itself return null and would then look like a failure.
void* HostAlloc(size_t Size)
{
    void* Block = std::malloc(Size ? Size : 1);
    if (!Block)
        ConsoleFatalf("Out of host memory for the program's symbol table (%zu bytes)", Size);
    return Block;
}

// Loops because pread may deliver fewer bytes than asked. Reaching the end of the file early
// counts as failure, so true means that the whole buffer is filled.
bool ReadAt(int Fd, void* Buffer, size_t Size, off_t Offset)
{
    BYTE* P = static_cast<BYTE*>(Buffer);
    while (Size > 0)
    {
        const ssize_t Got = pread(Fd, P, Size, Offset);
        if (Got <= 0)
            return false;
        P += Got;
        Size -= (size_t)Got;
        Offset += Got;
    }
    return true;
}

// A section's bytes, read whole; null when out of the file.
BYTE* ReadSection(int Fd, const Elf64_Shdr& Section, off_t FileSize)
{
    // The offset is checked first, so the subtraction in the size check cannot wrap below zero.
    if (Section.sh_type == SHT_NOBITS || Section.sh_offset > (Elf64_Off)FileSize ||
        Section.sh_size > (Elf64_Xword)FileSize - Section.sh_offset)
        return nullptr;
    BYTE* Bytes = static_cast<BYTE*>(HostAlloc(Section.sh_size + 1));
    if (!ReadAt(Fd, Bytes, Section.sh_size, (off_t)Section.sh_offset))
    {
        std::free(Bytes);
        return nullptr;
    }
    // The extra byte ends a string table's last name even when the file does not, so strcmp and
    // strlen stop inside the block.
    Bytes[Section.sh_size] = 0;
    return Bytes;
}

// Compares Size with the room left instead of computing Address + Size, which could wrap. For a
// region 0x1000 to 0x1100, address 0x10F8 passes with size 8 and fails with size 9.
bool InRestored(const void* Address, size_t Size)
{
    const BYTE* A = static_cast<const BYTE*>(Address);
    for (const FRegion& R : GData.Regions)
        if (R.Begin && A >= R.Begin && A <= R.End && Size <= (size_t)(R.End - A))
            return true;
    return false;
}

// FNV-1a, the identity of a build without a linker build id.
QWORD Digest(QWORD Hash, const BYTE* Bytes, size_t Size)
{
    for (size_t i = 0; i < Size; i++)
        Hash = (Hash ^ Bytes[i]) * 0x100000001B3ull;
    return Hash;
}

// Reads the symbol table and the build id of the running executable.
void ReadExecutable()
{
    const int Fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const off_t FileSize = lseek(Fd, 0, SEEK_END);
    Elf64_Ehdr Header;
    if (!ReadAt(Fd, &Header, sizeof(Header), 0) || std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 ||
        Header.e_ident[EI_CLASS] != ELFCLASS64 || Header.e_shentsize != sizeof(Elf64_Shdr) || Header.e_shnum == 0)
    {
        close(Fd);
        return;
    }
    Elf64_Shdr* Sections = static_cast<Elf64_Shdr*>(HostAlloc(sizeof(Elf64_Shdr) * Header.e_shnum));
    if (!ReadAt(Fd, Sections, sizeof(Elf64_Shdr) * Header.e_shnum, (off_t)Header.e_shoff))
    {
        std::free(Sections);
        close(Fd);
        return;
    }
    BYTE* SectionNames = Header.e_shstrndx < Header.e_shnum ? ReadSection(Fd, Sections[Header.e_shstrndx], FileSize)
                                                            : nullptr;
    for (INT i = 0; i < Header.e_shnum; i++)
    {
        const Elf64_Shdr& S = Sections[i];
        if (S.sh_type == SHT_NOTE && SectionNames && S.sh_name < Sections[Header.e_shstrndx].sh_size &&
            std::strcmp((const char*)SectionNames + S.sh_name, ".note.gnu.build-id") == 0)
        {
            BYTE* Note = ReadSection(Fd, S, FileSize);
            if (Note && S.sh_size >= sizeof(Elf64_Nhdr))
            {
                Elf64_Nhdr N;
                std::memcpy(&N, Note, sizeof(N));
                // The descriptor follows the note's name, padded to four bytes: a 4-byte name puts
                // it at 12 + 4 = 16, a 5-byte one at 12 + 8 = 20.
                const size_t DescAt = sizeof(N) + ((N.n_namesz + 3) & ~3u);
                if (N.n_type == NT_GNU_BUILD_ID && N.n_descsz > 0 && N.n_descsz <= sizeof(GData.BuildId) &&
                    DescAt + N.n_descsz <= S.sh_size)
                {
                    std::memcpy(GData.BuildId, Note + DescAt, N.n_descsz);
                    GData.BuildIdSize = (INT)N.n_descsz;
                }
            }
            std::free(Note);
        }
        if (S.sh_type != SHT_SYMTAB || S.sh_entsize != sizeof(Elf64_Sym) || S.sh_link >= Header.e_shnum)
            continue;
        Elf64_Sym* Symbols = reinterpret_cast<Elf64_Sym*>(ReadSection(Fd, S, FileSize));
        BYTE* Strings = ReadSection(Fd, Sections[S.sh_link], FileSize);
        if (!Symbols || !Strings)
        {
            std::free(Symbols);
            std::free(Strings);
            continue;
        }
        const size_t StringsSize = Sections[S.sh_link].sh_size;
        const size_t Count = S.sh_size / sizeof(Elf64_Sym);
        // Count is an upper bound, since file, function and undefined entries are skipped below.
        // NumSymbols holds the number really stored.
        GData.Symbols = static_cast<FProgramGlobal*>(HostAlloc(sizeof(FProgramGlobal) * Count));
        const char* File = "";
        QWORD Hash = 0xCBF29CE484222325ull;
        for (size_t n = 0; n < Count; n++)
        {
            const Elf64_Sym& Sym = Symbols[n];
            const char* Name = Sym.st_name < StringsSize ? (const char*)Strings + Sym.st_name : "";
            if (ELF64_ST_TYPE(Sym.st_info) == STT_FILE)
            {
                // A file entry precedes the local symbols of its source file, so the last one seen
                // names the file for the locals that follow.
                File = Name;
                continue;
            }
            // Indices from SHN_LORESERVE up are special values, such as absolute symbols, and name
            // no real section.
            if (ELF64_ST_TYPE(Sym.st_info) != STT_OBJECT || Sym.st_shndx == SHN_UNDEF || Sym.st_shndx >= SHN_LORESERVE)
                continue;
            FProgramGlobal& G = GData.Symbols[GData.NumSymbols++];
            G.Name = Name;
            G.File = ELF64_ST_BIND(Sym.st_info) == STB_LOCAL ? File : "";
            // The symbol's value is used as a run-time address without adding a load offset, so
            // the executable has to run at the addresses it was linked for.
            G.Address = reinterpret_cast<BYTE*>((uintptr_t)Sym.st_value);
            // A size that does not fit 32 bits becomes 0, which keeps the symbol in Symbols but
            // makes Load leave it out of Globals.
            G.Size = Sym.st_size <= 0xFFFFFFFFu ? (DWORD)Sym.st_size : 0;
            // Counts the skipped entries too, so an id is generally not the symbol's index in
            // Symbols.
            G.Id = (DWORD)n;
            // The terminating zero is hashed as well, so that the end of a name is part of the
            // digest.
            Hash = Digest(Hash, (const BYTE*)Name, std::strlen(Name) + 1);
            Hash = Digest(Hash, (const BYTE*)&Sym.st_value, sizeof(Sym.st_value));
            Hash = Digest(Hash, (const BYTE*)&Sym.st_size, sizeof(Sym.st_size));
        }
        std::free(Symbols); // the names stay: the symbols point into them
        // The digest stands in only if no build-id note came earlier in the section table. The
        // loop ends with this symbol table, so later sections are not looked at.
        if (GData.BuildIdSize == 0)
        {
            std::memcpy(GData.BuildId, &Hash, sizeof(Hash));
            GData.BuildIdSize = sizeof(Hash);
        }
        break;
    }
    std::free(SectionNames);
    std::free(Sections);
    close(Fd);
}

void Load()
{
    if (GData.Loaded)
        return;
    // Set before the work, so a failed read of the executable is not tried again.
    GData.Loaded = true;
    // An undefined weak symbol has address null, so the region stays empty without the linker
    // script. Both regions must be set before the symbols are filtered, because InRestored reads
    // them.
    if (__xn_data_start)
        GData.Regions[0] = {(BYTE*)__xn_data_start, (BYTE*)__xn_data_stop};
    if (__xn_bss_start)
        GData.Regions[1] = {(BYTE*)__xn_bss_start, (BYTE*)__xn_bss_stop};
    ReadExecutable();

    GData.Globals = static_cast<FProgramGlobal*>(HostAlloc(sizeof(FProgramGlobal) * (size_t)GData.NumSymbols));
    for (INT i = 0; i < GData.NumSymbols; i++)
        if (GData.Symbols[i].Size > 0 && InRestored(GData.Symbols[i].Address, GData.Symbols[i].Size))
        {
            FProgramGlobal G = GData.Symbols[i];
#if XN_PROGRAM_DATA_BY_SYMBOL
            // Some compilers give a global's symbol the size of its red zone
            // too: keep the bytes before the first poisoned one.
            if (const void* Poisoned = __asan_region_is_poisoned(G.Address, G.Size))
                G.Size = (DWORD)((const BYTE*)Poisoned - G.Address);
            // Poison at the very first byte leaves nothing to copy, so the global is dropped.
            if (G.Size == 0)
                continue;
#endif
            GData.Globals[GData.NumGlobals++] = G;
        }
    // BuildRuns relies on this order: it compares each global only with the last run.
    std::sort(GData.Globals, GData.Globals + GData.NumGlobals,
              [](const FProgramGlobal& A, const FProgramGlobal& B) { return A.Address < B.Address; });
    GData.ById = static_cast<INT*>(HostAlloc(sizeof(INT) * (size_t)GData.NumGlobals));
    for (INT i = 0; i < GData.NumGlobals; i++)
        GData.ById[i] = i;
    std::sort(GData.ById, GData.ById + GData.NumGlobals,
              [](INT A, INT B) { return GData.Globals[A].Id < GData.Globals[B].Id; });
}

// The runs the snapshot copies: each run of data whole, or, where red zones
// lie between the globals, each global (overlapping ones merged).
void BuildRuns()
{
    size_t Offset = 0;
    // Room for the larger need of either mode: one run per global, or one for each of the two
    // regions.
    GData.Runs = static_cast<FRun*>(HostAlloc(sizeof(FRun) * (size_t)(GData.NumGlobals + 2)));
    for (const FRegion& R : GData.Regions)
    {
        if (!R.Begin || R.End <= R.Begin)
            continue;
        if (!XN_PROGRAM_DATA_BY_SYMBOL)
            GData.Runs[GData.NumRuns++] = {R.Begin, (size_t)(R.End - R.Begin), Offset};
        else
            for (INT i = 0; i < GData.NumGlobals; i++)
            {
                const FProgramGlobal& G = GData.Globals[i];
                if (G.Address < R.Begin || G.Address >= R.End)
                    continue;
                FRun* Last = GData.NumRuns ? &GData.Runs[GData.NumRuns - 1] : nullptr;
                // Touching globals merge too. With a run at 0x1000 of 16 bytes, a global at 0x1008
                // of 16 bytes stretches it to 24, while one of 4 bytes leaves it at 16.
                if (Last && G.Address <= Last->Address + Last->Size)
                    Last->Size = std::max(Last->Size, (size_t)(G.Address + G.Size - Last->Address));
                else
                    GData.Runs[GData.NumRuns++] = {G.Address, G.Size, Offset + (size_t)(G.Address - R.Begin)};
            }
        Offset += (size_t)(R.End - R.Begin);
    }
}
} // namespace

INT ProgramGlobalCount()
{
    Load();
    return GData.NumGlobals;
}

const FProgramGlobal* ProgramGlobals()
{
    Load();
    return GData.Globals;
}

const FProgramGlobal* FindProgramGlobal(DWORD Id)
{
    Load();
    // The search gives the first id not below the key, so equality is checked afterwards: with ids
    // 5 and 9, a search for 7 lands on 9 and answers null.
    const INT* Found = std::lower_bound(GData.ById, GData.ById + GData.NumGlobals, Id,
                                        [](INT Index, DWORD Key) { return GData.Globals[Index].Id < Key; });
    return Found < GData.ById + GData.NumGlobals && GData.Globals[*Found].Id == Id ? &GData.Globals[*Found]
                                                                                  : nullptr;
}

INT ProgramSymbolCount()
{
    Load();
    return GData.NumSymbols;
}

const FProgramGlobal* ProgramSymbols()
{
    Load();
    return GData.Symbols;
}

// Tests the regions, not the symbols, so padding between globals counts as restored data.
bool IsProgramGlobalData(const void* Address, size_t Size)
{
    Load();
    return InRestored(Address, Size);
}

size_t ProgramGlobalDataSize()
{
    Load();
    size_t Size = 0;
    for (const FRegion& R : GData.Regions)
        if (R.Begin && R.End > R.Begin)
            Size += (size_t)(R.End - R.Begin);
    return Size;
}

// The bytes belong to GData and must not be freed. Size is 0 when neither a note nor a symbol
// table could be read.
const BYTE* ProgramBuildId(INT& Size)
{
    Load();
    Size = GData.BuildIdSize;
    return GData.BuildId;
}

void ProgramGlobalsTake()
{
    Load();
    // Runs and block are built on the first take only; a further take overwrites the same block
    // with the current values.
    if (!GData.Snapshot)
    {
        BuildRuns();
        GData.Snapshot = static_cast<BYTE*>(HostAlloc(ProgramGlobalDataSize()));
    }
    for (INT i = 0; i < GData.NumRuns; i++)
        std::memcpy(GData.Snapshot + GData.Runs[i].Offset, GData.Runs[i].Address, GData.Runs[i].Size);
}

bool ProgramGlobalsTaken()
{
    return GData.Snapshot != nullptr;
}

// Without an earlier take there are no runs, and nothing happens. GData must lie outside the
// restored regions, since the loop reads it while overwriting them.
void ProgramGlobalsRestore()
{
    for (INT i = 0; i < GData.NumRuns; i++)
        std::memcpy(GData.Runs[i].Address, GData.Snapshot + GData.Runs[i].Offset, GData.Runs[i].Size);
}
