/*
 * Reads, writes and checks whole files in the save directory through the platform's card manager.
 * A file operation builds its path with CardPath, opens a reader or writer, and closes and deletes
 * it before returning. Create has to run first, because the other methods use gMcManager without
 * testing it.
 */
#include "menu/screens/MemoryCardManager.h"

#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "platform/UPSX2McManager.h"

UPSX2McManager* gMcManager = nullptr;
MemoryCardManager* MemoryCardManager::mMemoryCardManager = nullptr;

MemoryCardManager* MemoryCardManager::Create()
{
    // One test covers both objects: gMcManager is made together with the singleton.
    if (!mMemoryCardManager)
    {
        mMemoryCardManager = new MemoryCardManager;
        gMcManager = new UPSX2McManager;
        gMcManager->Init(nullptr);
    }
    return mMemoryCardManager;
}

bool MemoryCardManager::CardPath(const char* name, char (&Out)[MAX_PATH])
{
    // The 2 stands for the two slashes, and the >= leaves room for the ending zero. With the
    // 12-character directory a name of 49 characters fits (12 + 49 + 2 = 63), while one of 50 is
    // refused. Out is untouched on refusal.
    if (!name || appStrlen(SaveDirectory) + appStrlen(name) + 2 >= MAX_PATH)
        return false;
    appSnprintf(Out, MAX_PATH, "/%s/%s", SaveDirectory, name);
    return true;
}

bool MemoryCardManager::CheckMCardState(int, int& freeSpace, int& formatted)
{
    // The wait comes before the record is read, so the values are those of the finished query.
    gMcManager->WaitStatus(1);
    const UPSX2McManager::FCardRecord& Card = gMcManager->Cards[UPSX2McManager::CARD_PORT];
    freeSpace = Card.Free;
    formatted = Card.Formatted;
    // An unformatted card still answers true; the caller has to look at formatted.
    return Card.Present && !Card.WrongType;
}

bool MemoryCardManager::CheckValidEntry(int port)
{
    return gMcManager->HasGameData(port) != 0;
}

bool MemoryCardManager::CreateGameDirectory(int port)
{
    return gMcManager->SetupMcDirectory(port) > 0;
}

bool MemoryCardManager::FindFiles(int port, const char* name)
{
    char Path[MAX_PATH];
    if (!CardPath(name, Path))
        return false;
    FArchive* Reader = gMcManager->CreateFileReader(port, Path, UPSX2McManager::MODE_READ, GLog);
    if (!Reader)
        return false;
    Reader->Close();
    delete Reader;
    return true;
}

BYTE* MemoryCardManager::OpenLoadBuffer(int port, const char* name, int* size)
{
    *size = 0;
    char Path[MAX_PATH];
    if (!CardPath(name, Path))
        return nullptr;
    FArchive* Reader = gMcManager->CreateFileReader(port, Path, UPSX2McManager::MODE_READ, nullptr);
    if (!Reader)
        return nullptr;
    const INT Size = Reader->TotalSize();
    // An empty file counts as a missing one, so a non-null result has at least one byte.
    if (Size <= 0)
    {
        Reader->Close();
        delete Reader;
        return nullptr;
    }
    BYTE* Buffer = new BYTE[Size]();
    Reader->Serialize(Buffer, Size);
    // A file the card did not give whole is not handed on in part.
    const UBOOL Read = Reader->Close();
    delete Reader;
    if (!Read)
    {
        delete[] Buffer;
        return nullptr;
    }
    *size = Size;
    return Buffer;
}

bool MemoryCardManager::SaveFile(int port, const char* name, const void* data, unsigned int size)
{
    char Path[MAX_PATH];
    // Serialize takes a signed length, so a size above the largest INT is refused before the cast.
    if (!CardPath(name, Path) || size > 0x7FFFFFFF)
        return false;
    FArchive* Writer = gMcManager->CreateFileWriter(port, Path, 512, GLog);
    if (!Writer)
        return false;
    // With size 0 the data pointer is never used and may be null.
    if (size)
        Writer->Serialize(const_cast<void*>(data), (INT)size);
    // The writer puts the new file in place only when every piece was
    // written; a failed write leaves the old one and is reported.
    const UBOOL Written = Writer->Close();
    delete Writer;
    return Written != 0;
}

bool MemoryCardManager::CheckCorruptData()
{
    char Icon[MAX_PATH], Index[MAX_PATH];
    // Both results can go untested: the fixed names give paths of 22 and 26 characters, well
    // inside the buffer.
    CardPath("icon.sys", Icon);
    CardPath(SaveDirectory, Index);
    FArchive* Reader = gMcManager->CreateFileReader(UPSX2McManager::CARD_PORT, Icon, UPSX2McManager::MODE_READ, GNull);
    // Without the icon file there is no save data yet, which is not damage.
    if (!Reader)
        return false;
    Reader->Close();
    delete Reader;
    Reader = gMcManager->CreateFileReader(UPSX2McManager::CARD_PORT, Index, UPSX2McManager::MODE_READ, GNull);
    if (!Reader)
        return true;
    Reader->Close();
    delete Reader;
    return false;
}

bool MemoryCardManager::FormatMCard(int)
{
    return gMcManager->Exec("FormatMemoryCard", *GLog) != 0;
}
