// MemoryCardMenuManager: the memory-card screens' manager. This half holds
// the profile save data: the ten slot tables the screens fill from the
// card's index and write back, and the operations that create, write and
// read the save directory's game files.
//
// On the card, in the save directory: ten slot files "Save%d.dat" of
// SLOT_FILE_SIZE bytes (a two-line text and zeros), and the index (named
// like the directory) of INDEX_SIZE bytes: ten areas of AREA_SIZE bytes,
// each empty (first byte zero) or a slot's record as key lines ending in a
// zero, then at CHECKSUM_OFFSET the line "CHECKSUM=%d" over the bytes
// before it. A record whose text (with its zero) would not fit its area is
// refused whole: nothing is written and the tables stay as they were.
#pragma once

#include "core/XnString.h"

class MNU_CPackage;
class MNU_CPageStack;
class UKvZolvaInteraction;

class MemoryCardMenuManager
{
public:
    enum
    {
        SLOT_COUNT = 10,
        SLOT_FILE_SIZE = 10240,
        AREA_SIZE = 400,
        CHECKSUM_OFFSET = SLOT_COUNT * AREA_SIZE, // 4000
        INDEX_SIZE = 4032,
    };

    // The slot tables, by slot number, for the whole run. SlotState is 1
    // for a slot the index lists.
    static BYTE SlotState[SLOT_COUNT];
    static FString SlotProfileName[SLOT_COUNT];
    static FString SlotAccountName[SLOT_COUNT];
    static FString SlotSaveDate[SLOT_COUNT];
    static FString SlotTimePlayed[SLOT_COUNT];
    static FString SlotPassword[SLOT_COUNT];
    static FString SlotMission[SLOT_COUNT];
    static INT SlotPlayerCampaign0[SLOT_COUNT];
    static INT SlotPlayerCampaign1[SLOT_COUNT];
    static INT SlotPlayerCampaign2[SLOT_COUNT];
    static INT SlotControllerScheme[SLOT_COUNT];
    static INT SlotDifficulty[SLOT_COUNT];
    // The slot chosen on the profile list; a save writes its record there.
    static INT iCurSlot;

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPackage* m_pPackage;

    MemoryCardMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction,
                          MNU_CPackage* Package);
    virtual ~MemoryCardMenuManager() {}

    // "Save%d.dat" of the slot.
    static FString GetSaveName(int slot);
    // Makes sure the save directory, the ten slot files and the index
    // exist; false when a file could not be written.
    static bool CreateGameData();
    // Writes the current profile to the slot file and, as the record of
    // iCurSlot, to the index with the other listed slots; false when it
    // was refused (a record too long for its area, a slot out of range) or
    // a write failed.
    static bool SaveGameData(int slot);
    // Reloads the tables from the index; true when the index is damaged
    // or unreadable (the tables are then empty).
    static bool RefreshSlotInfo();
    // Empties every table.
    static void ClearSlotInfo();
};

extern MemoryCardMenuManager* g_pMemoryCardMenuManager;
