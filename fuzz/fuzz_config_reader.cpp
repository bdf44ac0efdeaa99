// Feeds arbitrary text to the configuration file reader, looks up the
// sections and keys it found (and a few it did not), writes the file's text
// and reads that back.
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
    (void)Again.WriteText();
    return 0;
}
