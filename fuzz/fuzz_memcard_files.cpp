// Puts arbitrary bytes on a memory card as the stored user configuration (or,
// after a leading 'S', as the card's state file), then has the manager poll
// the card, load the configuration and read the file back through a card
// reader in pieces and seeks that the bytes choose.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "console/host/MemoryCardHost.h"
#include "core/FConfigCacheIni.h"
#include "core/FOutputDevice.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FFileManagerHost.h"
#include "platform/UPSX2McManager.h"

namespace
{
std::string GTop;

void Put(const std::string& Path, const uint8_t* Data, size_t Size)
{
    if (FILE* File = std::fopen(Path.c_str(), "wb"))
    {
        if (Size)
            std::fwrite(Data, 1, Size, File);
        std::fclose(File);
    }
}

void Setup()
{
    char Template[] = "/tmp/fuzz-memcard-XXXXXX";
    if (!mkdtemp(Template))
        std::abort();
    GTop = Template;
    std::atexit([] { std::filesystem::remove_all(GTop); });
    mkdir((GTop + "/disc").c_str(), 0777);
    static FFileManagerHost Disc((GTop + "/disc").c_str());
    GFileManager = &Disc;
    GConfig = FConfigCacheIni::Factory();
    GConfig->Init("System.ini", "User.ini", 1);
    GConfig->Detach("User");
    PSX2Host = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 18)
        return 0;
    if (GTop.empty())
        Setup();
    McHostReset();
    const std::string Card = GTop + "/card";
    const bool State = Size > 0 && Data[0] == 'S';
    if (State)
    {
        mkdir(Card.c_str(), 0777);
        Put(Card + "/state", Data + 1, Size - 1);
    }
    if (!McHostInsert(0, Card.c_str()))
        return 0;
    if (!State)
    {
        McHostFormat(0, true);
        mkdir((Card + "/files/BESLES-00042").c_str(), 0777);
        Put(Card + "/files/BESLES-00042/user.ini", Data, Size);
    }

    UPSX2McManager Manager;
    Manager.Init(nullptr);
    Manager.Tick();
    Manager.WaitStatus(1);
    Manager.LoadINIFromMC(0);

    if (FArchive* Reader = Manager.CreateFileReader(0, MC_USER_CONFIG, 0, GNull))
    {
        uint8_t Buffer[3000];
        for (size_t i = 0; i < Size && i < 16; i++)
        {
            const INT Piece = (Data[i] * 13) % (INT)sizeof(Buffer);
            if (Data[i] & 1)
                Reader->Seek(Data[i] * 97);
            Reader->Serialize(Buffer, Piece);
            (void)Reader->TotalSize();
            (void)Reader->AtEnd();
        }
        Reader->Close();
        delete Reader;
    }
    if (McHostOpenFiles() != 0)
        __builtin_trap();
    return 0;
}
