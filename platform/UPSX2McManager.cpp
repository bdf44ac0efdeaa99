/*
 * Keeps a record of the memory card up to date and saves and loads the user configuration on it.
 * Tick first collects a finished information request through WaitStatus, which passes it to
 * CardInfoDone, and then CheckStatus counts down or sends the next request. File work and card
 * commands block, and call WaitStatus(1) first so that no poll is outstanding when they send
 * requests of their own. The poll fills Cards, which Exec and SaveINIToMC consult. A slot number
 * picks the record, while the requests go to one fixed port and slot.
 */
#include "platform/UPSX2McManager.h"

#include <bit>

#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnMem.h"
#include "core/XnNames.h"
#include "core/XnPSX2.h"
#include "core/XnParse.h"
#include "platform/FArchiveFileReaderMC.h"
#include "platform/FArchiveFileWriter.h"
#include "platform/FArchiveFileWriterMC.h"

// Called by LoadINIFromMC after a successful load, when set.
void (*GMcReloadUserConfig)() = nullptr;

namespace
{
const char* const GameTitle = "Talvern Prime";
const char* const IconFileName = "ostralu.ico";

// Stores the float's bit pattern in little-endian order: 0.5f is 0x3F000000 and gives the bytes 00
// 00 00 3F.
void PutFloat(BYTE* P, FLOAT V)
{
    appPutLE32(P, std::bit_cast<DWORD>(V));
}

// The configuration file the cache reads for "user.ini" (the user file),
// when it is cached or exists.
FConfigFile* UserConfigFile()
{
    // The cast gives null when GConfig is null or another kind of cache; callers then treat the
    // user configuration as missing.
    FConfigCacheIni* Ini = dynamic_cast<FConfigCacheIni*>(GConfig);
    return Ini ? Ini->Find("user.ini", 0) : nullptr;
}
} // namespace

UPSX2McManager::UPSX2McManager() : Cards(), Current(-1), Pending(0), InfoType(0), InfoFree(0), InfoFormat(0)
{
}

UPSX2McManager::~UPSX2McManager()
{
    // A request in flight was given the addresses of InfoType, InfoFree and InfoFormat, so it has
    // to end before these members go away.
    WaitStatus(1);
}

void UPSX2McManager::Init(UPSX2Client* Client)
{
    (void)Client;
    for (FCardRecord& Card : Cards)
    {
        Card.Polled = 0;
        Card.Present = 0;
        Card.Countdown = 0;
    }
    Current = -1;
    Pending = 0;
    sceMcInit();
}

void UPSX2McManager::Tick()
{
    // Collecting comes first: CheckStatus does nothing while a request is pending, so this order
    // lets a finished poll start its countdown in the same tick.
    WaitStatus(0);
    CheckStatus();
}

void UPSX2McManager::CheckStatus()
{
    if (Pending)
        return;
    Current = -1;
    // A countdown of 2 uses up two calls, and the third sends the request.
    if (Cards[0].Countdown > 0)
    {
        Cards[0].Countdown--;
        return;
    }
    Current = 0;
    // When the request is not accepted, Pending stays 0 and the next tick tries again.
    if (sceMcGetInfo(CARD_PORT, CARD_SLOT, &InfoType, &InfoFree, &InfoFormat) == 0)
        Pending = 1;
}

void UPSX2McManager::WaitStatus(INT Block)
{
    if (!Pending)
        return;
    INT Cmd = 0, Result = 0;
    // With Block set this returns only once the request has ended; otherwise it looks and leaves a
    // running request for a later tick.
    const INT State = sceMcSync(Block ? sceMcSyncWait : sceMcSyncCheck, &Cmd, &Result);
    if (State == sceMcExecRun)
        return;
    // Must be cleared before CardInfoDone, which opens and deletes files: CreateFileReader calls
    // WaitStatus(1) again, and that call has to return at once.
    Pending = 0;
    if (State == sceMcExecFinish && Cmd == sceMcFuncNoCardInfo && Current >= 0 && Current < MAX_CARDS)
        CardInfoDone(Result);
}

// Updates the record of card Current from the poll's result. A result that fits none of the
// branches changes only Polled; the countdown is then still 0, so the next tick asks again.
void UPSX2McManager::CardInfoDone(INT Result)
{
    FCardRecord& Card = Cards[Current];
    // The same card as last time, but the record says none: a new card.
    if (Result == sceMcResSucceed && !Card.Present)
        Result = InfoFormat ? sceMcResChangedCard : sceMcResNoFormat;

    if (Result == sceMcResSucceed)
    {
        // The free space is taken over only from a formatted card.
        if (InfoFormat)
            Card.Free = InfoFree;
        Card.Countdown = COUNTDOWN_PRESENT;
    }
    else if (Result == sceMcResChangedCard)
    {
        Card.Present = 1;
        Card.Formatted = 1;
        Card.WrongType = InfoType != sceMcTypePS2;
        Card.Countdown = COUNTDOWN_PRESENT;
        Card.Free = InfoFree;
        // The presence of MC_ICON_SYS stands for a save on the card; the reader is opened only to
        // find that out.
        FArchive* Reader = CreateFileReader(Current, MC_ICON_SYS, 0, GLog);
        Card.HasGameData = Reader != nullptr;
        delete Reader;
        // A save cut short on this card (taken out or swapped meanwhile)
        // left its partial new file: the old file is whole, the new one goes.
        for (const char* Name : {MC_USER_CONFIG, MC_ICON_SYS, MC_ICON_FILE})
        {
            const FString Stale = NewFileName(Name);
            Request([&] { return sceMcDelete(CARD_PORT, CARD_SLOT, *Stale); });
        }
    }
    else if (Result == sceMcResNoFormat)
    {
        // Asked again: a card formatted meanwhile is taken up by the next poll.
        Result = Request([this] { return sceMcGetInfo(CARD_PORT, CARD_SLOT, &InfoType, &InfoFree, &InfoFormat); });
        if (InfoFormat)
            return;
        Card.Present = 1;
        Card.Formatted = 0;
        Card.WrongType = InfoType != sceMcTypePS2;
        Card.Countdown = COUNTDOWN_PRESENT;
        Card.Free = 0;
        // Nothing survives on an unformatted card, whatever the record said.
        Card.HasGameData = 0;
    }
    else if (Result <= sceMcResNoCard)
    {
        if (Card.Present)
            Card.Free = 0;
        // With Present at 0, a later plain success is handled as a new card and the whole record
        // is filled again.
        Card.Present = 0;
        Card.Countdown = COUNTDOWN_EMPTY;
    }
    Card.Polled = 1;
}

// Asks the card itself by opening MC_ICON_SYS, and so blocks; the record's field of the same name
// is neither read nor updated.
UBOOL UPSX2McManager::HasGameData(INT Slot)
{
    FArchive* Reader = CreateFileReader(Slot, MC_ICON_SYS, 0, GNull);
    delete Reader;
    return Reader != nullptr;
}

// Fills the icon description at fixed byte offsets. Clearing it first leaves zeros in the gaps and
// after the names.
void UPSX2McManager::BuildIconSys(BYTE (&Out)[ICON_SYS_SIZE])
{
    appMemset(Out, 0, sizeof(Out));
    appMemcpy(Out, "PS2D", 4);
    appPutLE16(Out + 6, 24);  // where the title's second line starts, in bytes
    appPutLE32(Out + 12, 96); // background opacity
    static const DWORD Corners[4][4] = {{128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 128, 0}};
    static const FLOAT Lights[7][4] = {
        {0.5f, 0.5f, 0.5f, 0.f},     {0.f, -0.4f, -0.1f, 0.f},    {-0.5f, -0.5f, 0.5f, 0.f},  // directions
        {0.48f, 0.48f, 0.03f, 0.f},  {0.5f, 0.33f, 0.2f, 0.f},    {0.14f, 0.14f, 0.38f, 0.f}, // colours
        {0.5f, 0.5f, 0.5f, 0.f},                                                              // ambient
    };
    // Sixteen words from offset 16: the last, i = 3 and j = 3, is at 76, so the block ends at 80,
    // where the lights begin.
    for (INT i = 0; i < 4; i++)
        for (INT j = 0; j < 4; j++)
            appPutLE32(Out + 16 + (i * 4 + j) * 4, Corners[i][j]);
    // Twenty-eight floats from offset 80; the last is at 188, so they end at 192, where the title
    // begins.
    for (INT i = 0; i < 7; i++)
        for (INT j = 0; j < 4; j++)
            PutFloat(Out + 80 + (i * 4 + j) * 4, Lights[i][j]);

    enum { TITLE_CHARS = 68 / 2 };
    _WORD Title[TITLE_CHARS] = {};
    appAsciiString2Sjis((const unsigned char*)GameTitle, Title, TITLE_CHARS);
    // The 34 two-byte characters take up 68 bytes and end at 260, the first icon name.
    for (INT i = 0; i < TITLE_CHARS; i++)
        appPutLE16(Out + 192 + i * 2, Title[i]);
    // The same icon name goes into three fields, 64 bytes apart.
    for (INT Offset : {260, 324, 388})
        appMemcpy(Out + Offset, IconFileName, appStrlen(IconFileName));
}

UBOOL UPSX2McManager::SetupMcDirectory(INT Slot)
{
    if (!Record(Slot))
        return 0;
    WaitStatus(1);
    const INT Made = Request([] { return sceMcMkdir(CARD_PORT, CARD_SLOT, MC_SAVE_DIR); });
    // sceMcResNoEntry is accepted too, as the answer for a directory that already exists; setup
    // can therefore be repeated on the same card.
    if (Made != sceMcResSucceed && Made != sceMcResNoEntry)
        return 0;

    BYTE Icon[ICON_SYS_SIZE];
    BuildIconSys(Icon);
    FArchive* Writer = CreateFileWriter(Slot, MC_ICON_SYS, MODE_WRITE, GLog);
    if (!Writer)
        return 0;
    Writer->Serialize(Icon, sizeof(Icon));
    // Close gives the verdict on the whole write, so it is called and checked before the writer is
    // deleted.
    const UBOOL Written = Writer->Close();
    delete Writer;
    if (!Written)
        return 0;
    return CopyToMc(Slot, IconFileName, MC_ICON_FILE);
}

// Reads the whole source into memory before opening the writer, so a missing or unreadable source
// leaves the card's file untouched. An empty source still makes an empty file.
UBOOL UPSX2McManager::CopyToMc(INT Slot, const char* Src, const char* Dst)
{
    FArchive* Reader = GFileManager->CreateFileReader(Src, 0, GNull);
    if (!Reader)
        return 0;
    const INT Size = Reader->TotalSize();
    TArray<BYTE> Buffer;
    if (Size > 0)
    {
        Buffer.Add(Size);
        Reader->Serialize(&Buffer(0), Size);
    }
    // A source that could not be read whole is not copied.
    const UBOOL ReadOk = Size >= 0 && Reader->Close();
    delete Reader;
    if (!ReadOk)
        return 0;

    FArchive* Writer = CreateFileWriter(Slot, Dst, MODE_WRITE, GLog);
    if (!Writer)
        return 0;
    if (Size > 0)
        Writer->Serialize(&Buffer(0), Size);
    const UBOOL Written = Writer->Close();
    delete Writer;
    return Written;
}

FString UPSX2McManager::NewFileName(const char* Filename)
{
    return FString::Printf("%s~", Filename);
}

// Returns a writer that the caller must close and delete, or null when the slot has no record, the
// name is null or the file cannot be opened.
FArchive* UPSX2McManager::CreateFileWriter(INT Slot, const char* Filename, DWORD Flags, FOutputDevice* Error)
{
    if (!Record(Slot) || !Filename)
        return nullptr;
    WaitStatus(1);
    // The data go to a new file; the old one stays until the writer closes.
    const FString NewName = NewFileName(Filename);
    // Clears away what an earlier unfinished save may have left under the new name. The result is
    // ignored, since usually there is nothing to delete.
    Request([&] { return sceMcDelete(CARD_PORT, CARD_SLOT, *NewName); });
    const INT File = Request([&] { return sceMcOpen(CARD_PORT, CARD_SLOT, *NewName, (INT)Flags); });
    if (File < 0)
        return nullptr;
    return new ("PSX2FileWriter") FArchiveFileWriterMC(this, File, Filename, Error);
}

FArchive* UPSX2McManager::CreateFileReader(INT Slot, const char* Filename, DWORD Flags, FOutputDevice* Error)
{
    (void)Flags;
    if (!Record(Slot) || !Filename)
        return nullptr;
    WaitStatus(1);
    const INT File = Request([&] { return sceMcOpen(CARD_PORT, CARD_SLOT, Filename, MODE_READ); });
    if (File < 0)
        return nullptr;
    // Seeking to the end yields the size; the second seek goes back so that reading starts at byte
    // 0.
    const INT Size = Request([&] { return sceMcSeek(File, 0, SCE_SEEK_END); });
    if (Size < 0 || Request([&] { return sceMcSeek(File, 0, SCE_SEEK_SET); }) != 0)
    {
        // No reader exists yet to own the handle, so it is closed here.
        Request([&] { return sceMcClose(File); });
        return nullptr;
    }
    return new ("PSX2FileReader") FArchiveFileReaderMC(Error, File, Size, this);
}

UBOOL UPSX2McManager::SaveINIToMC(INT Slot)
{
    FCardRecord* Card = Record(Slot);
    if (!Card)
        return 0;
    // HasGameData becomes 1 below only after a complete save, so if this one fails midway a retry
    // goes through the setup again.
    if (!Card->HasGameData && !SetupMcDirectory(Slot))
        return 0;
    const FConfigFile* Config = UserConfigFile();
    if (!Config)
        return 0;
    const FString Text = Config->WriteText();
    // A text of exactly CONFIG_FILE_SIZE is refused as well: at least one zero must follow it,
    // because LoadINIFromMC reads it as a terminated string.
    if (Text.Len() >= CONFIG_FILE_SIZE)
    {
        GLog->Logf(NAME_Warning, "User configuration too large for the memory card (%i bytes)", Text.Len());
        return 0;
    }

    FArchive* Writer = CreateFileWriter(Slot, MC_USER_CONFIG, MODE_WRITE, GLog);
    if (!Writer)
        return 0;
    INT Written = Text.Len();
    if (Written)
        Writer->Serialize((void*)*Text, Written);
    BYTE Zeros[FArchiveFileWriterMC::PIECE_SIZE] = {};
    // Pads with zeros to exactly CONFIG_FILE_SIZE, in pieces of at most PIECE_SIZE; the last piece
    // is whatever remains.
    while (Written < CONFIG_FILE_SIZE)
    {
        const INT Piece = CONFIG_FILE_SIZE - Written < (INT)sizeof(Zeros) ? CONFIG_FILE_SIZE - Written : (INT)sizeof(Zeros);
        Writer->Serialize(Zeros, Piece);
        Written += Piece;
    }
    const UBOOL Saved = Writer->Close();
    delete Writer;
    if (Saved)
        Card->HasGameData = 1;
    return Saved;
}

// Checks everything that can fail before it changes the configuration, so a failed load leaves the
// current settings as they were.
UBOOL UPSX2McManager::LoadINIFromMC(INT Slot)
{
    if (!Record(Slot))
        return 0;
    // Without a user configuration there is nothing to take the card's text.
    FConfigFile* Config = UserConfigFile();
    if (!Config)
        return 0;
    FArchive* Reader = CreateFileReader(Slot, MC_USER_CONFIG, 0, GLog);
    if (!Reader)
        return 0;
    // The stored text and its zero padding; anything larger is not ours. The
    // text ends at the last byte at the latest.
    const INT Size = Reader->TotalSize();
    TArray<char> Text;
    // The buffer starts as zeros and at most CONFIG_FILE_SIZE - 1 bytes are read into it, so the
    // text is always terminated.
    Text.AddZeroed(CONFIG_FILE_SIZE);
    if (Size > 0 && Size <= CONFIG_FILE_SIZE)
        Reader->Serialize(&Text(0), Size < CONFIG_FILE_SIZE ? Size : CONFIG_FILE_SIZE - 1);
    const UBOOL ReadOk = Size >= 0 && Size <= CONFIG_FILE_SIZE && Reader->Close();
    delete Reader;
    if (!ReadOk)
    {
        GLog->Logf(NAME_Warning, "Damaged user configuration on the memory card");
        return 0;
    }

    // An empty text leaves the configuration alone, yet the hook still runs and the load counts as
    // done.
    if (Text(0))
    {
        if (PSX2Host)
            appSaveStringToFile(FString(&Text(0)), "memcard.ini", GFileManager);
        Config->ReadText(&Text(0));
    }
    if (GMcReloadUserConfig)
        GMcReloadUserConfig();
    return 1;
}

// Gives -1 for a number outside 0 to MAX_CARDS - 1; Exec then returns without printing an answer.
INT UPSX2McManager::CommandCard(const char* Str)
{
    const INT Card = appAtoi(Str);
    return Card >= 0 && Card < MAX_CARDS ? Card : -1;
}

UBOOL UPSX2McManager::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (ParseCommand(&Str, "MemCardGetState"))
    {
        const FCardRecord& Card = Cards[0];
        Ar.Logf("PAR%d;%d;%d;%d;%d;", Card.Present, Card.Formatted, Card.WrongType, Card.HasGameData, Card.Free);
        return 0;
    }
    const UBOOL Format = ParseCommand(&Str, "FormatMemoryCard");
    // ParseCommand moves Str past a matched command, so CommandCard reads the card number that
    // follows.
    if (Format || ParseCommand(&Str, "UnFormatMemoryCard"))
    {
        const INT N = CommandCard(Str);
        if (N < 0)
            return 1;
        FCardRecord& Card = Cards[N];
        // Only a card that is there and of the right type is ever erased; a
        // format refused is a failed one.
        if (!Card.Present || Card.WrongType)
        {
            Ar.Log("False");
            return Format ? 0 : 1;
        }
        // A poll still running is finished first, so that its result cannot overwrite the record
        // changes made below.
        WaitStatus(1);
        const INT Result = Request([Format] { return Format ? sceMcFormat(CARD_PORT, CARD_SLOT) : sceMcUnformat(CARD_PORT, CARD_SLOT); });
        if (Result != sceMcResSucceed)
        {
            Ar.Log("False");
            return Format ? 0 : 1;
        }
        Ar.Log("True");
        // The next poll examines the card afresh.
        Card.Present = 0;
        // With Present at 0, CardInfoDone treats the next plain success as a changed or
        // unformatted card and does not just refresh the free space. The countdown is not reset,
        // so that poll may be some ticks away.
        if (Format)
            Card.Polled = 0;
        return 1;
    }
    const UBOOL Save = ParseCommand(&Str, "SaveMemoryCard");
    if (Save || ParseCommand(&Str, "LoadMemoryCard"))
    {
        const INT N = CommandCard(Str);
        if (N < 0)
            return 1;
        UBOOL Done = 0;
        // Up to three tries, stopping at the first success; "False" means that all three failed.
        for (INT Try = 0; Try < 3 && !Done; Try++)
            Done = Save ? SaveINIToMC(N) : LoadINIFromMC(N);
        Ar.Log(Done ? "True" : "False");
        return 1;
    }
    return 0;
}
