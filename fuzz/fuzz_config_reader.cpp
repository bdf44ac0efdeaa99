// Feeds arbitrary text to the configuration file reader, looks up the
// sections and keys it found (and a few it did not), writes the file's text
// and reads that back: every section, key and value must come back exactly,
// in the same order.
#include <cstddef>
#include <cstdint>

#include "core/FConfigCacheIni.h"

namespace
{
// Every lookup of a stored pair must find a pair of that key; the last one
// of a key is what a single lookup gives.
void Query(const FConfigFile& File)
{
    for (FConfigFile::TConstIterator Section(File); Section; ++Section)
    {
        const FConfigSection* Found = File.Find(*Section.Key());
        if (!Found)
            __builtin_trap();
        for (FConfigSection::TConstIterator Pair(*Found); Pair; ++Pair)
        {
            const FString* Value = Found->Find(*Pair.Key());
            if (!Value)
                __builtin_trap();
            TArray<FString> Values;
            Found->MultiFind(Pair.Key(), Values);
            if (Values.Num() == 0 || appStrcmp(**Value, *Values(Values.Num() - 1)) != 0)
                __builtin_trap();
        }
        (void)Found->Find("Language");
    }
    (void)File.Find("Engine.Engine");
    (void)File.Find("");
}

// Whether B holds exactly A's sections, keys and values, in A's order.
bool SameContents(const FConfigFile& A, const FConfigFile& B)
{
    if (A.Num() != B.Num())
        return false;
    FConfigFile::TConstIterator SectionB(B);
    for (FConfigFile::TConstIterator SectionA(A); SectionA; ++SectionA, ++SectionB)
    {
        if (!SectionB || appStrcmp(*SectionA.Key(), *SectionB.Key()) != 0)
            return false;
        if (SectionA.Value().Num() != SectionB.Value().Num())
            return false;
        FConfigSection::TConstIterator PairB(SectionB.Value());
        for (FConfigSection::TConstIterator PairA(SectionA.Value()); PairA; ++PairA, ++PairB)
        {
            if (!PairB || appStrcmp(*PairA.Key(), *PairB.Key()) != 0 ||
                appStrcmp(*PairA.Value(), *PairB.Value()) != 0)
                return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    TArray<char> Text;
    Text.Add((INT)Size + 1);
    appMemcpy(&Text(0), Data, (INT)Size);
    Text((INT)Size) = 0;

    FConfigFile File;
    File.ReadText(&Text(0));
    Query(File);

    const FString Written = File.WriteText();
    // Every section is written, each once.
    if ((File.Num() == 0) != (Written.Len() == 0))
        __builtin_trap();
    FConfigFile Again;
    Again.ReadText(*Written);
    Query(Again);
    if (!SameContents(File, Again))
        __builtin_trap();
    // Written again, the text is the same.
    if (appStrcmp(*Again.WriteText(), *Written) != 0)
        __builtin_trap();
    return 0;
}
