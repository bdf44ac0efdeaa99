// Feeds arbitrary bytes to the archive manager as "psx2game.omd": the
// trailer and directory are checked, then every item it serves is opened by
// its program name and read to its end, two readers taking turns, and once
// past the end.
#include <cstddef>
#include <cstdint>

#include "core/FBufferArchive.h"
#include "core/FOutputDevice.h"
#include "platform/FFileManagerArc.h"

namespace
{
// Serves the input as the one archive file; nothing else exists.
class FFuzzManager : public FFileManagerError
{
public:
    const TArray<BYTE>* Bytes = nullptr;

    FArchive* CreateFileReader(const char* Filename, DWORD, FOutputDevice*) override
    {
        return appStricmp(Filename, "psx2game.omd") == 0 ? new FBufferReader(*Bytes) : nullptr;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    TArray<BYTE> Bytes;
    Bytes.Add((INT)Size);
    if (Size)
        appMemcpy(Bytes.GetData(), Data, (INT)Size);
    static FFuzzManager Files;
    Files.Bytes = &Bytes;
    FFileManager* const Saved = GFileManager;
    FOutputDevice* const SavedLog = GLog;
    GFileManager = &Files;
    GLog = GNull;
    {
        FFileManagerArc Arc(&Files, "psx2game.omd");
        Arc.Init(1);
        static BYTE Out[4096];
        FArchive* Previous = nullptr;
        for (INT i = 0; i < Arc.Items.Num(); i++)
        {
            const FString Name = FromArcFilename(*Arc.Items(i).Name);
            FArchive* Reader = Arc.CreateFileReader(*Name, 0, GNull);
            if (!Reader)
                __builtin_trap(); // every listed item is served
            const INT Total = Reader->TotalSize();
            for (INT Done = 0; Done < Total;)
            {
                const INT Count = Total - Done < (INT)sizeof(Out) ? Total - Done : (INT)sizeof(Out);
                Reader->Serialize(Out, Count);
                Done += Count;
                if (Previous)
                    Previous->Serialize(Out, 1);
            }
            // Compressed items may hold anything; the others lie inside the
            // archive, and end where their size says.
            if (!appStrstr(*Name, ".lin") && !appStrstr(*Name, ".mln"))
            {
                if (Reader->ErrorFlag)
                    __builtin_trap();
                Reader->Serialize(Out, 1);
                if (!Reader->ErrorFlag || Out[0] != 0)
                    __builtin_trap();
            }
            delete Previous;
            Previous = Reader;
        }
        delete Previous;
        Arc.FindFiles("..\\*", 1, 0);
    }
    GFileManager = Saved;
    GLog = SavedLog;
    return 0;
}
