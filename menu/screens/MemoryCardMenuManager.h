// MemoryCardMenuManager: the memory-card screens' manager. One half is the
// message screen that walks the player through a save to the card or a load
// from it, borrowing the shared message-box page: a state machine whose
// state and active flag live in the MemoryCardManager, one table row per
// state (screen text, buttons, tick step, clicks), run once per menu tick
// by MemoryCardPageHandler and answered by MemoryCardEventHandler. The
// other half holds the profile save data: the ten slot tables the screens fill from the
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
#include "menu/interaction/XnKvMessageBox.h"

class MNU_CElement;
class MNU_CFocusable;
class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class MNU_CText;
class UKvZolvaInteraction;

class MemoryCardMenuManager : public KvZolvaMessageBoxHandler
{
public:
    // The menu's states, kept in MemoryCardManager::state.
    enum
    {
        MC_SAVE_CHECKING_INFO = 0,
        MC_SAVE_CHECKING = 1,
        MC_SAVE_NOTFORMAT = 2,
        MC_SAVE_NO_CARD = 3,
        MC_SAVE_CONTINUE_WITHOUT_SAVING = 4,
        MC_SAVE_INSUFFICIENT = 5,
        MC_SAVE_SAVING = 6,
        MC_SAVE_SAVESUCCESSFUL = 7,
        MC_SAVE_FAILED_BEGIN = 8,
        MC_SAVE_FORMATTING = 9,
        MC_SAVE_OVERWRITE = 10,
        MC_SAVE_OVERWRITING = 11,
        MC_SAVE_OVERWRITESUCCESSFUL = 12,
        MC_SAVE_FAILED = 13,
        MC_SAVE_FAILED_CARD_ERROR = 14,
        MC_SAVE_FORMAT_FAILED = 15,
        MC_SAVE_FORMAT_SUCCESSFUL = 16,
        MC_SAVE_CANCEL_FORMAT = 17,
        MC_CHECKING_REFRESHING = 19,
        MC_LOAD_CHECKING = 20,
        MC_LOAD_NO_DATA = 21,
        MC_LOAD_LOADING = 22,
        MC_LOAD_NO_CARD = 23,
        MC_LOAD_FAILED_NO_CARD = 24,
        MC_LOAD_FAILED_CARD_ERROR = 25,
        MC_LOAD_SUCCESSFUL = 26,
        MC_CHECKING_NOCARD = 27,
        MC_SAVE_CORRUPT_DATA = 41,
    };
    // Free 1 KB clusters a save needs on a card without the save directory.
    enum { MC_FREE_CLUSTERS_NEEDED = 493 };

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

    // The countdown of the timed states: a timed step acts on the first
    // tick that finds it negative.
    static INT iDisplayDelay;
    // The bytes of the slot file the last load read (new[]); freed when the
    // next load starts.
    static BYTE* pLastSaveBuffer;
    static INT iLastSaveSize;

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    UKvZolvaInteraction* m_pInteraction;
    MNU_CPackage* m_pPackage;
    // The shared message-box page and its elements; null when missing.
    MNU_CPage* m_pPage = nullptr;
    MNU_CFocusable* m_pOK = nullptr;
    MNU_CFocusable* m_pCancel = nullptr;
    MNU_CFocusable* m_pOKAlone = nullptr;
    MNU_CText* m_pMessage = nullptr;

    MemoryCardMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input, UKvZolvaInteraction* Interaction,
                          MNU_CPackage* Package);
    ~MemoryCardMenuManager() override {}
    MemoryCardMenuManager(const MemoryCardMenuManager&) = delete;
    MemoryCardMenuManager& operator=(const MemoryCardMenuManager&) = delete;

    void MsgBoxAccept(int) override {}

    // The state's message and buttons, then the page pushed on both stacks
    // (exclusive) where it is not on top.
    void Update(int State);
    // The state's tick step: timed steps wait out iDisplayDelay.
    void Operating(int State);
    // Pops the page from each stack where it is on top.
    void Destroy();
    // A click on the page's button of that name in the current state; true
    // when consumed (only the answers that finish the flow are).
    bool ButtonClicked(const char* Button);
    // Starts a flow: state, active flag, iDisplayDelay 60, and the screen.
    static void StartFlow(int State);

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
