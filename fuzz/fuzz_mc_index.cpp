// Puts arbitrary bytes on a memory card as the profile index (the first
// byte chooses: bit 0 fixes the checksum line up, the rest the slot to save
// in), reads the slot tables from it, then saves a profile into a slot.
// Every table entry must stay within its area's bytes; a save either writes
// an index whose every area ends within its bytes and whose checksum holds,
// or is refused and leaves the index as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "console/host/MemoryCardHost.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardMenuManager.h"
#include "platform/FFileManagerHost.h"
#include "platform/UPSX2McManager.h"

namespace
{
using M = MemoryCardMenuManager;
std::string GTop, GIndex;

std::string Read(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void Put(const std::string& Path, const std::string& Bytes)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

void Setup()
{
    char Template[] = "/tmp/fuzz-mcindex-XXXXXX";
    if (!mkdtemp(Template))
        std::abort();
    GTop = Template;
    std::atexit([] { std::filesystem::remove_all(GTop); });
    mkdir((GTop + "/disc").c_str(), 0777);
    static FFileManagerHost Disc((GTop + "/disc").c_str());
    GFileManager = &Disc;
    McHostReset();
    if (!McHostInsert(0, (GTop + "/card").c_str()))
        std::abort();
    McHostFormat(0, true);
    MemoryCardManager::Create();
    gMcManager->CheckStatus();
    gMcManager->WaitStatus(1);
    // The directory and the ten slot files once: the inputs replace the
    // index only.
    if (!M::CreateGameData())
        std::abort();
    GIndex = GTop + "/card/files/BESLES-00042/BESLES-00042";
}

int Sum(const std::string& Bytes)
{
    int Total = 0;
    for (size_t i = 0; i < M::CHECKSUM_OFFSET && i < Bytes.size(); i++)
        Total += (unsigned char)Bytes[i];
    return Total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 8192)
        return 0;
    if (GTop.empty())
        Setup();
    std::string Index((const char*)Data + 1, Size - 1);
    if ((Data[0] & 1) && Index.size() >= (size_t)M::CHECKSUM_OFFSET + 20)
    {
        const std::string Line = "CHECKSUM=" + std::to_string(Sum(Index)) + "\n";
        Index.replace(M::CHECKSUM_OFFSET, Line.size() + 1, Line + '\0');
    }
    Put(GIndex, Index);

    M::RefreshSlotInfo();
    for (int i = 0; i < M::SLOT_COUNT; i++)
    {
        if (M::SlotState[i] > 1)
            __builtin_trap();
        for (const FString* Table : {M::SlotProfileName, M::SlotAccountName, M::SlotSaveDate, M::SlotTimePlayed,
                                     M::SlotPassword, M::SlotMission})
            if (Table[i].Len() >= M::AREA_SIZE)
                __builtin_trap();
    }

    const int Slot = (Data[0] >> 1) % M::SLOT_COUNT;
    M::iCurSlot = Slot;
    const std::string Before = Read(GIndex);
    if (M::SaveGameData(Slot))
    {
        const std::string After = Read(GIndex);
        if (After.size() != (size_t)M::INDEX_SIZE)
            __builtin_trap();
        for (int i = 0; i < M::SLOT_COUNT; i++)
            if (After.find('\0', i * M::AREA_SIZE) >= (size_t)(i + 1) * M::AREA_SIZE)
                __builtin_trap();
        if (M::RefreshSlotInfo() || !M::SlotState[Slot])
            __builtin_trap();
    }
    else if (Read(GIndex) != Before)
        __builtin_trap();
    if (McHostOpenFiles() != 0)
        __builtin_trap();
    return 0;
}
