// Reading 50 MB of compact indices and of 32-bit integers through
// FBufferReader, against a plain decoder over the same bytes. The reader is
// also timed through a plain FArchive reference, the path every other archive
// takes. Prints the ratios (archive time / plain decoder time) at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/support/BenchMain.h"
#include "core/FBufferArchive.h"

namespace
{
// 50 << 20 is 52,428,800 bytes, a multiple of four, so the integer set ends exactly there.
constexpr INT DataSize = 50 << 20;

enum EKind
{
    KIND_Compact,
    KIND_Int
};

// One data set at a time (the engine heap is small): compact indices of every
// stored length, or random 32-bit integers.
const TArray<BYTE>& Data(EKind Kind)
{
    // There is one static array for both kinds. Asking for the other kind refills it in place, so
    // a reference returned earlier then shows the new bytes. Current starts at -1, which matches
    // no kind, so the first call always fills.
    static TArray<BYTE> Bytes;
    static INT Current = -1;
    if (Current != Kind)
    {
        // The last compact index can start one byte short of DataSize and take five bytes, running
        // four bytes over; the 8 spare bytes cover that.
        Bytes.Empty(DataSize + 8);
        FBufferWriter Writer(Bytes);
        DWORD Seed = 12345;
        while (Writer.Offset < DataSize)
        {
            Seed = Seed * 1664525u + 1013904223u;
            if (Kind == KIND_Compact)
            {
                // Magnitudes spread over 1 to 32 bits, so every length occurs.
                const DWORD Bits = 1 + (Seed >> 27);
                // Bits is 1 to 32, so the mask shift is 0 to 31 and never the undefined 32. With
                // Seed >> 27 equal to 5, Bits is 6 and the mask 0x3F. Seed >> 1 leaves at most 31
                // bits, so the value fits an INT and can be negated.
                FCompactIndex Index{(INT)((Seed >> 1) & (0xFFFFFFFFu >> (32 - Bits)))};
                if (Seed & 1)
                    Index.Value = (INT)(0u - (DWORD)Index.Value);
                Writer << Index;
            }
            else
                Writer << Seed;
        }
        Current = Kind;
    }
    return Bytes;
}

// The first byte holds the sign (0x80), a continuation flag (0x40) and six value bits; later bytes
// add seven bits each, lowest first. The bytes 0x64 0x01 give 36 + (1 << 6) = 100, and 0xE4 0x01
// give -100. Only the start of an index is tested against End, so the data must finish on a whole
// index.
DWORD PlainCompactSum(const TArray<BYTE>& Bytes)
{
    const BYTE* P = Bytes.GetTypedData();
    const BYTE* End = P + Bytes.Num();
    DWORD Sum = 0;
    while (P < End)
    {
        const BYTE B0 = *P++;
        DWORD Value = B0 & 0x3F;
        if (B0 & 0x40)
        {
            DWORD Shift = 6;
            for (INT i = 1; i <= 4; i++)
            {
                const BYTE B = *P++;
                // Shift is 27 by the fifth byte, so its low five bits fill the DWORD. It has no
                // continuation flag, which bounds an index at five bytes.
                if (i == 4)
                {
                    Value += (DWORD)B << Shift;
                    break;
                }
                Value += (DWORD)(B & 0x7F) << Shift;
                Shift += 7;
                if (!(B & 0x80))
                    break;
            }
        }
        // Negation and sum wrap modulo 2^32, matching the cast of Index.Value to DWORD in
        // ArchiveCompactSum.
        Sum += B0 & 0x80 ? 0u - Value : Value;
    }
    return Sum;
}

DWORD PlainIntSum(const TArray<BYTE>& Bytes)
{
    const BYTE* P = Bytes.GetTypedData();
    const BYTE* End = P + Bytes.Num();
    DWORD Sum = 0;
    // The step of four meets End exactly only while the data length is a multiple of four.
    for (; P < End; P += 4)
        Sum += (DWORD)P[0] | (DWORD)P[1] << 8 | (DWORD)P[2] << 16 | (DWORD)P[3] << 24;
    return Sum;
}

// Ar and Reader must be the same object: Ar does the reading, and Reader only tells when the bytes
// run out. TArchive sets the static type that << is resolved against.
template <typename TArchive>
DWORD ArchiveCompactSum(TArchive& Ar, FBufferReader& Reader)
{
    DWORD Sum = 0;
    while (Reader.Offset < Reader.Source.Count)
    {
        FCompactIndex Index;
        Ar << Index;
        Sum += (DWORD)Index.Value;
    }
    return Sum;
}

template <typename TArchive>
DWORD ArchiveIntSum(TArchive& Ar, FBufferReader& Reader)
{
    DWORD Sum = 0;
    while (Reader.Offset < Reader.Source.Count)
    {
        INT Value;
        Ar << Value;
        Sum += (DWORD)Value;
    }
    return Sum;
}

// A wrong sum ends the whole program, so no ratio is printed for a reader that decodes wrongly.
void Check(DWORD Got, DWORD Expected, const char* What)
{
    if (Got != Expected)
    {
        std::fprintf(stderr, "%s: sum %08X, plain decoder %08X\n", What, Got, Expected);
        std::abort();
    }
}

void BM_ReaderCompact(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Compact);
    const DWORD Expected = PlainCompactSum(Bytes);
    for (auto _ : State)
    {
        // Reading uses up the offset, so each iteration needs a new reader.
        FBufferReader Reader(Bytes);
        const DWORD Sum = ArchiveCompactSum(Reader, Reader);
        benchmark::DoNotOptimize(Sum);
        Check(Sum, Expected, "reader");
    }
    // The total is computed in 64 bits because 41 passes over the data already exceed 2^31 bytes.
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

void BM_ArchiveCompact(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Compact);
    const DWORD Expected = PlainCompactSum(Bytes);
    for (auto _ : State)
    {
        FBufferReader Reader(Bytes);
        FArchive* Ar = &Reader;
        // Hides where the pointer came from, so that the compiler cannot see the FBufferReader
        // behind it and resolve virtual calls early.
        benchmark::DoNotOptimize(Ar);
        const DWORD Sum = ArchiveCompactSum(*Ar, Reader);
        benchmark::DoNotOptimize(Sum);
        Check(Sum, Expected, "archive");
    }
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

void BM_PlainCompact(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Compact);
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainCompactSum(Bytes));
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

void BM_ReaderInt(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Int);
    const DWORD Expected = PlainIntSum(Bytes);
    for (auto _ : State)
    {
        FBufferReader Reader(Bytes);
        const DWORD Sum = ArchiveIntSum(Reader, Reader);
        benchmark::DoNotOptimize(Sum);
        Check(Sum, Expected, "reader");
    }
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

void BM_ArchiveInt(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Int);
    const DWORD Expected = PlainIntSum(Bytes);
    for (auto _ : State)
    {
        FBufferReader Reader(Bytes);
        FArchive* Ar = &Reader;
        benchmark::DoNotOptimize(Ar);
        const DWORD Sum = ArchiveIntSum(*Ar, Reader);
        benchmark::DoNotOptimize(Sum);
        Check(Sum, Expected, "archive");
    }
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

void BM_PlainInt(benchmark::State& State)
{
    const TArray<BYTE>& Bytes = Data(KIND_Int);
    for (auto _ : State)
        benchmark::DoNotOptimize(PlainIntSum(Bytes));
    State.SetBytesProcessed((int64_t)State.iterations() * Bytes.Num());
}

// The compact benchmarks are registered together, then the integer ones, so Data switches kind
// once in a full run instead of rebuilding 50 MB for each benchmark.
BENCHMARK(BM_ReaderCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveInt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // In each row the second name is the plain decoder that the first is divided by. The names are
    // strings, so renaming a function above must be repeated here.
    return RunBenchmarks(argc, argv,
                         {{"compact indices, FBufferReader", "BM_ReaderCompact", "BM_PlainCompact"},
                          {"compact indices, through FArchive&", "BM_ArchiveCompact", "BM_PlainCompact"},
                          {"int32s, FBufferReader", "BM_ReaderInt", "BM_PlainInt"},
                          {"int32s, through FArchive&", "BM_ArchiveInt", "BM_PlainInt"}});
}
