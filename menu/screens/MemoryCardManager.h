// MemoryCardManager: the game's thin layer over the platform's card manager,
// one for the whole run, made at start-up before any menu. It holds the
// memory-card menu's state and gives the save data whole-file reads and
// writes inside the save directory, the card's state, a damage check and
// formatting. Every operation works on the card in the first port (the
// port arguments are 0) and is synchronous: it first finishes any card
// query the platform manager has outstanding.
#pragma once

#include "core/CoreTypes.h"

class UPSX2McManager;

// The platform's card manager, made with the singleton and owned by it.
extern UPSX2McManager* gMcManager;

class MemoryCardManager
{
public:
    // The save directory, and the index file inside it (named alike).
    static constexpr const char* SaveDirectory = "BESLES-00042";
    // A card path "/directory/name" longer than this is refused.
    enum { MAX_PATH = 64 };

    // The memory-card menu's state (its MC_ constants); 0 at start.
    INT state = 0;
    // While false the menu's page handler neither polls the card nor runs
    // its state machine.
    BYTE active = 0;

    // The singleton; null until Create.
    static MemoryCardManager* mMemoryCardManager;

    // Makes the singleton and gMcManager (started with no client) once;
    // later calls answer the same one.
    static MemoryCardManager* Create();

    // True when a console memory card is in the port; its free space (1 KB
    // clusters) and whether it is formatted go to the outputs.
    bool CheckMCardState(int port, int& freeSpace, int& formatted);
    // True when the save directory's "icon.sys" exists.
    bool CheckValidEntry(int port);
    // Makes the save directory (an existing one is accepted) with its icon
    // description and icon file.
    bool CreateGameDirectory(int port);
    // True when the file of the save directory opens for reading.
    bool FindFiles(int port, const char* name);
    // The whole file in a new byte buffer (new[]; the caller frees it) and
    // its size; null and size 0 for a missing, empty or unreadable file.
    BYTE* OpenLoadBuffer(int port, const char* name, int* size);
    // Replaces the file with exactly size bytes; false when it could not be
    // opened or written (the card then keeps the file as it was).
    bool SaveFile(int port, const char* name, const void* data, unsigned int size);
    // True when the save directory has "icon.sys" but no index.
    bool CheckCorruptData();
    // Formats the card; true when it was formatted.
    bool FormatMCard(int port);

    // "/directory/name" into Out; false when it does not fit.
    static bool CardPath(const char* name, char (&Out)[MAX_PATH]);

private:
    MemoryCardManager() = default;
};
