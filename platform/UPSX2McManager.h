// The memory-card manager: watches the card in the first port through the
// console's memory-card library, one asynchronous request at a time, so that
// the menus always know whether a card is there, formatted, of the right
// type, holding the game's save directory, and how much room it has. It
// makes the save directory, gives card files as archives, keeps the user
// configuration on the card and answers the card's console commands.
//
// Every card operation goes to port 0, slot 0; the slot numbers that the
// operations take select a card record, not a card. Only CheckStatus starts
// a request of its own; every other operation first finishes it and then
// works synchronously.
#pragma once

#include "console/MemoryCard.h"
#include "core/CoreTypes.h"
#include "core/XnString.h"

class FArchive;
class FOutputDevice;
class UPSX2Client;

// The save directory's code, and the files in it.
#define MC_SAVE_DIR "/BESLES-00042"
#define MC_ICON_SYS MC_SAVE_DIR "/icon.sys"
#define MC_ICON_FILE MC_SAVE_DIR "/ostralu.ico"
// The user configuration, in a file of its own: the memory-card screens keep
// their index in MC_SAVE_DIR "/BESLES-00042".
#define MC_USER_CONFIG MC_SAVE_DIR "/user.ini"

// Reloads the configuration of every object whose configuration file is
// "User" after LoadINIFromMC has read the card's copy. The object system
// installs it; until then nothing is reloaded.
extern void (*GMcReloadUserConfig)();

class UPSX2McManager
{
public:
    enum
    {
        MAX_CARDS = 4,
        COUNTDOWN_PRESENT = 20, // polls skipped after a card was seen
        COUNTDOWN_EMPTY = 50,   // polls skipped after an empty port
        ICON_SYS_SIZE = 964,
        CONFIG_FILE_SIZE = 65536, // the stored user configuration, zero-padded
        MODE_WRITE = 514,         // create and write only
        MODE_READ = 1,
        CARD_PORT = 0, // the library's port and slot of every operation
        CARD_SLOT = 0,
    };

    // One card's state as the last poll saw it.
    struct FCardRecord
    {
        INT Polled;      // a poll of this card has completed
        INT Present;     // a card is inserted
        INT Formatted;
        INT WrongType;   // not a PlayStation 2 card
        INT HasGameData; // the save directory's icon description opens
        INT Countdown;   // polls to skip before the next one
        INT Free;        // free space as the library reports it; 0 when unformatted or absent
    };

    FCardRecord Cards[MAX_CARDS];
    INT Current; // the record being polled; -1 for none
    INT Pending; // a request is outstanding
    INT InfoType, InfoFree, InfoFormat;

    UPSX2McManager();
    // Finishes an outstanding request: the library writes its outputs here.
    ~UPSX2McManager();
    UPSX2McManager(const UPSX2McManager&) = delete;
    UPSX2McManager& operator=(const UPSX2McManager&) = delete;

    // Clears the records and starts the library. Client is not kept.
    void Init(UPSX2Client* Client);
    // Every frame: WaitStatus(0), then CheckStatus().
    void Tick();
    // Starts the next poll of card 0 once its countdown has run out.
    void CheckStatus();
    // Finishes the outstanding request: Block 1 waits for it, 0 only looks.
    void WaitStatus(INT Block);

    // Whether the save directory's icon description opens for reading.
    UBOOL HasGameData(INT Slot);
    // Makes the save directory with its icon description and icon file.
    UBOOL SetupMcDirectory(INT Slot);
    // Copies the file Src, read through GFileManager, to the card file Dst.
    UBOOL CopyToMc(INT Slot, const char* Src, const char* Dst);
    // A writer of the card file (Flags is the open mode), or null.
    FArchive* CreateFileWriter(INT Slot, const char* Filename, DWORD Flags, FOutputDevice* Error);
    // A reader of the card file, or null. Flags is not used.
    FArchive* CreateFileReader(INT Slot, const char* Filename, DWORD Flags, FOutputDevice* Error);
    // The user configuration to the card and back.
    UBOOL SaveINIToMC(INT Slot);
    UBOOL LoadINIFromMC(INT Slot);
    // "MemCardGetState", "FormatMemoryCard", "UnFormatMemoryCard",
    // "SaveMemoryCard", "LoadMemoryCard". True when handled.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar);

    // The 964-byte icon description of the save directory.
    static void BuildIconSys(BYTE (&Out)[ICON_SYS_SIZE]);
    // The name a writer of Filename writes under until it closes.
    static FString NewFileName(const char* Filename);
    // Starts a request by calling Start and waits for its result; a
    // refusal's error when it is not accepted. A request outstanding from
    // another user of the library is finished first.
    template <typename F>
    static INT Request(F&& Start)
    {
        INT Started = Start();
        if (Started == sceMcRefusedBusy)
        {
            sceMcSync(sceMcSyncWait, nullptr, nullptr);
            Started = Start();
        }
        if (Started < 0)
            return Started;
        INT Result = sceMcResDeniedPermit;
        sceMcSync(sceMcSyncWait, nullptr, &Result);
        return Result;
    }

private:
    // The record of Slot, or null for a slot out of range.
    FCardRecord* Record(INT Slot) { return Slot >= 0 && Slot < MAX_CARDS ? &Cards[Slot] : nullptr; }
    // The outcome of a finished sceMcGetInfo on the current record.
    void CardInfoDone(INT Result);
    // The card number after a console command; -1 when out of range.
    static INT CommandCard(const char* Str);
};
