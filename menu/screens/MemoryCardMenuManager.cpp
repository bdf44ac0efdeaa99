/*
 * Keeps the save slots' tables, stores them on the card as one file per slot plus a checksummed
 * index, and runs the card message screen as a state machine driven by a table. StartFlow sets the
 * state and shows its screen through Update, Operating runs the state's step on a tick, and
 * ButtonClicked applies its answer to a button. Steps and answers change the state kept in
 * MemoryCardManager and the shared delay, but do not redraw: Update has to be called with the new
 * state for that. The slot tables are static, and a save rebuilds the whole index from them.
 */
#include "menu/screens/MemoryCardMenuManager.h"

#include "console/Rtc.h"
#include "core/FOutputDevice.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "game/campaign/UKvGameManager.h"
#include "core/XnLocalize.h"
#include "menu/interaction/XnKvMenuScreens.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "menu/screens/MemoryCardEventHandlers.h"
#include "menu/screens/MemoryCardManager.h"
#include "menu/screens/MemoryCardPageHandlers.h"
#include "menu/screens/MenuScreenLookup.h"

MemoryCardMenuManager* g_pMemoryCardMenuManager = nullptr;

// The Slot tables run in parallel, one entry per slot. SlotState is 1 where the index on the card
// held a record. RefreshSlotInfo sets it; SaveGameData does not, so a new record counts as present
// after the next refresh.
BYTE MemoryCardMenuManager::SlotState[SLOT_COUNT];
FString MemoryCardMenuManager::SlotProfileName[SLOT_COUNT];
FString MemoryCardMenuManager::SlotAccountName[SLOT_COUNT];
FString MemoryCardMenuManager::SlotSaveDate[SLOT_COUNT];
FString MemoryCardMenuManager::SlotTimePlayed[SLOT_COUNT];
FString MemoryCardMenuManager::SlotPassword[SLOT_COUNT];
FString MemoryCardMenuManager::SlotMission[SLOT_COUNT];
INT MemoryCardMenuManager::SlotPlayerCampaign0[SLOT_COUNT];
INT MemoryCardMenuManager::SlotPlayerCampaign1[SLOT_COUNT];
INT MemoryCardMenuManager::SlotPlayerCampaign2[SLOT_COUNT];
INT MemoryCardMenuManager::SlotControllerScheme[SLOT_COUNT];
INT MemoryCardMenuManager::SlotDifficulty[SLOT_COUNT];
INT MemoryCardMenuManager::iCurSlot = 0;
// Ticks left before a timed step acts. It is one counter for all states, so a state entered
// without a delay of its own goes on with what the previous one left.
INT MemoryCardMenuManager::iDisplayDelay = 0;
// The slot file read last, allocated with new[] by OpenLoadBuffer. StepLoad owns it and frees it
// before the next read.
BYTE* MemoryCardMenuManager::pLastSaveBuffer = nullptr;
INT MemoryCardMenuManager::iLastSaveSize = 0;

namespace
{
using SaveData = MemoryCardMenuManager;

// A zero-filled slot file or index, as made with the directory.
const BYTE GZeros[SaveData::SLOT_FILE_SIZE] = {};

// The record of one slot as the index holds it.
struct FSlotRecord
{
    FString ProfileName;
    INT Campaign[3];
    FString SaveDate;
    // SaveGameData fills this with the clock time of the save, as hour:minute:second.
    FString TimePlayed;
};

FSlotRecord RecordOfTables(INT Slot)
{
    return {SaveData::SlotProfileName[Slot],
            {SaveData::SlotPlayerCampaign0[Slot], SaveData::SlotPlayerCampaign1[Slot], SaveData::SlotPlayerCampaign2[Slot]},
            SaveData::SlotSaveDate[Slot],
            SaveData::SlotTimePlayed[Slot]};
}

// The six key lines of a record. Built by concatenation, never cut.
FString AreaText(const FSlotRecord& Record)
{
    FString Text;
    // Each line carries its name twice because ReadArea consumes the first as a command and finds
    // the value by the second. A progress of 3 in entry 0 gives "PlayerCampaign0
    // PlayerCampaign0=3".
    Text += FString("ProfileName ProfileName=") + Record.ProfileName + "\n";
    for (INT i = 0; i < 3; i++)
    {
        char Line[64];
        appSnprintf(Line, sizeof(Line), "PlayerCampaign%d PlayerCampaign%d=%d\n", i, i, Record.Campaign[i]);
        Text += Line;
    }
    Text += FString("SaveDate SaveDate=") + Record.SaveDate + "\n";
    Text += FString("TimePlayed TimePlayed=") + Record.TimePlayed + "\n";
    return Text;
}

// The bytes before the checksum line, summed unsigned.
INT IndexSum(const BYTE* Index)
{
    // The checksum line itself stays out of the sum, so the writer can add it afterwards and the
    // reader gets the same number.
    INT Sum = 0;
    for (INT i = 0; i < SaveData::CHECKSUM_OFFSET; i++)
        Sum += Index[i];
    return Sum;
}

// The date and time of a save: the core's system time (which this console
// leaves as given), then the console's real-time clock.
struct FSaveTime
{
    INT Year = 0, Month = 0, DayOfWeek = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

FSaveTime ReadSaveTime()
{
    FSaveTime T;
    appSystemTime(T.Year, T.Month, T.DayOfWeek, T.Day, T.Hour, T.Min, T.Sec, T.MSec);
    sceCdCLOCK Clock;
    // If the clock cannot be read, the system time fetched above stands.
    if (sceCdReadClock(&Clock))
    {
        // The clock gives two BCD digits for the year: the byte 0x04 becomes 4, and so 2004.
        T.Year = 2000 + BcdToInt(Clock.year);
        T.Month = BcdToInt(Clock.month);
        T.Day = BcdToInt(Clock.day);
        T.Hour = BcdToInt(Clock.hour);
        T.Min = BcdToInt(Clock.minute);
        T.Sec = BcdToInt(Clock.second);
    }
    return T;
}

// A slot's area: its bytes up to the first zero, never past the area.
FString AreaOf(const BYTE* Index, INT Slot)
{
    const char* Area = (const char*)Index + Slot * SaveData::AREA_SIZE;
    INT Length = 0;
    // The bound is tested before the byte is read, so an area with no zero ends at AREA_SIZE and
    // does not run into the next slot's.
    while (Length < SaveData::AREA_SIZE && Area[Length])
        Length++;
    return FString(Length, Area);
}

void ReadArea(const FString& Area, INT Slot)
{
    const char* Stream = *Area;
    FString Line;
    // Reading stops at the first empty line as well as at the end. Lines with an unknown command
    // are passed over, and a key that is absent leaves its table entry as ClearSlotInfo set it.
    while (ParseLine(&Stream, Line) && Line.Len())
    {
        const char* Str = *Line;
        if (ParseCommand(&Str, "ProfileName"))
            Parse(Str, "ProfileName=", SaveData::SlotProfileName[Slot]);
        else if (ParseCommand(&Str, "AccountName"))
            Parse(Str, "AccountName=", SaveData::SlotAccountName[Slot]);
        else if (ParseCommand(&Str, "PlayerCampaign0"))
            Parse(Str, "PlayerCampaign0=", SaveData::SlotPlayerCampaign0[Slot]);
        else if (ParseCommand(&Str, "PlayerCampaign1"))
            Parse(Str, "PlayerCampaign1=", SaveData::SlotPlayerCampaign1[Slot]);
        else if (ParseCommand(&Str, "PlayerCampaign2"))
            Parse(Str, "PlayerCampaign2=", SaveData::SlotPlayerCampaign2[Slot]);
        else if (ParseCommand(&Str, "SaveDate"))
            Parse(Str, "SaveDate=", SaveData::SlotSaveDate[Slot]);
        else if (ParseCommand(&Str, "TimePlayed"))
            Parse(Str, "TimePlayed=", SaveData::SlotTimePlayed[Slot]);
        else if (ParseCommand(&Str, "Password"))
            Parse(Str, "Password=", SaveData::SlotPassword[Slot]);
    }
}
} // namespace

MemoryCardMenuManager::MemoryCardMenuManager(MNU_CPageStack* Display, MNU_CPageStack* Input,
                                             UKvZolvaInteraction* Interaction, MNU_CPackage* Package)
    : m_pDisplayStack(Display), m_pInputStack(Input), m_pInteraction(Interaction), m_pPackage(Package)
{
    // Without a package or page the button and text pointers are not looked up here, and later
    // methods test the page before they push or pop it.
    if (!Package)
        return;
    m_pPage = CMenuScreenLookup::FindPage(Package, "P_MsgBox");
    if (!m_pPage)
        return;
    MNU_CUtil::SelectDefaultElement(m_pPage);
    CMenuScreenLookup::PushEventHandler(m_pPage, new MemoryCardEventHandler(Display, Input, Interaction));
    CMenuScreenLookup::PushPageHandler(m_pPage, new MemoryCardPageHandler());
    // Addresses of the members, so that one loop can fill all three pointers by the matching name.
    MNU_CFocusable** Buttons[3] = {&m_pOK, &m_pCancel, &m_pOKAlone};
    const char* Names[3] = {"B_OK", "B_CANCEL", "B_OKALONE"};
    for (INT i = 0; i < 3; i++)
    {
        *Buttons[i] = CMenuScreenLookup::FindFocusable(m_pPage, Names[i]);
        if (*Buttons[i])
            CMenuScreenLookup::Label(m_pPage, Names[i], "P_MemoryCard", Names[i], "MemoryCard");
    }
    m_pMessage = CMenuScreenLookup::FindText(m_pPage, "L_MSG");
}

FString MemoryCardMenuManager::GetSaveName(int slot)
{
    // Slot 2 gives "Save2.dat". Creating, saving and loading all take the name from here, so they
    // agree on it.
    return FString::Printf("Save%d.dat", slot);
}

void MemoryCardMenuManager::ClearSlotInfo()
{
    for (INT i = 0; i < SLOT_COUNT; i++)
    {
        SlotState[i] = 0;
        // The arrays decay to pointers in the list, so one loop clears entry i of each table. A
        // new table has to be added here, or its old values would outlast a refresh.
        for (FString* Table : {SlotProfileName, SlotAccountName, SlotSaveDate, SlotTimePlayed, SlotPassword, SlotMission})
            Table[i] = FString();
        for (INT* Table :
             {SlotPlayerCampaign0, SlotPlayerCampaign1, SlotPlayerCampaign2, SlotControllerScheme, SlotDifficulty})
            Table[i] = 0;
    }
}

bool MemoryCardMenuManager::CreateGameData()
{
    MemoryCardManager* Card = MemoryCardManager::Create();
    Card->CreateGameDirectory(0);
    for (INT Slot = 0; Slot < SLOT_COUNT; Slot++)
    {
        const FString Name = GetSaveName(Slot);
        // Only a missing file is written. That lets SaveGameData call this before every save
        // without wiping the slots already on the card.
        if (!Card->FindFiles(0, *Name) && !Card->SaveFile(0, *Name, GZeros, SLOT_FILE_SIZE))
            return false;
    }
    // A zero index reads back as valid and empty: its sum 0 matches the
    // missing checksum line, read as 0.
    if (!Card->FindFiles(0, MemoryCardManager::SaveDirectory) &&
        !Card->SaveFile(0, MemoryCardManager::SaveDirectory, GZeros, INDEX_SIZE))
        return false;
    return true;
}

bool MemoryCardMenuManager::SaveGameData(int slot)
{
    // slot names the file to write, while the index area and the tables go by iCurSlot, so both
    // must be in range. SaveInto passes iCurSlot as slot, which keeps the two together.
    if (slot < 0 || slot >= SLOT_COUNT || iCurSlot < 0 || iCurSlot >= SLOT_COUNT)
    {
        GLog->Logf("Memory card: no slot %d to save in", iCurSlot);
        return false;
    }
    const FSaveTime Time = ReadSaveTime();
    // Without a game manager the record has an empty profile name and zero progress.
    const FString Profile = GGameManager ? GGameManager->GetCurrentProfile() : FString();

    // The new record and the index's areas, all decided before anything is
    // written: a text that does not fit its area refuses the whole save.
    FSlotRecord Record = {Profile, {0, 0, 0}, FString(), FString()};
    if (GGameManager)
        for (INT i = 0; i < 3; i++)
            Record.Campaign[i] = GGameManager->m_aCampaignProgress[i];
    char Text[64];
    // Month 3, day 7, year 2004 gives "03-07-2004" in the index. The slot file's own date line
    // further down is not padded and reads "3-7-2004".
    appSnprintf(Text, sizeof(Text), "%02d-%02d-%02d", Time.Month, Time.Day, Time.Year);
    Record.SaveDate = Text;
    appSnprintf(Text, sizeof(Text), "%02d:%02d:%02d", Time.Hour, Time.Min, Time.Sec);
    Record.TimePlayed = Text;
    FString Areas[SLOT_COUNT];
    for (INT i = 0; i < SLOT_COUNT; i++)
    {
        // The index is rewritten whole, so the other slots' records come from the tables, which
        // must still match the card. A slot whose SlotState is 0 gets an empty area; the current
        // slot is written whatever its SlotState.
        if (i != iCurSlot && !SlotState[i])
            continue;
        Areas[i] = AreaText(i == iCurSlot ? Record : RecordOfTables(i));
        // The added 1 is the ending zero: the longest text that fits has AREA_SIZE - 1 characters.
        if (Areas[i].Len() + 1 > AREA_SIZE)
        {
            GLog->Logf("Memory card: the record of slot %d does not fit its %d bytes; nothing saved", i, AREA_SIZE);
            return false;
        }
    }
    char DateLine[64];
    appSnprintf(DateLine, sizeof(DateLine), "%d-%d-%d", Time.Month, Time.Day, Time.Year);
    const FString SlotText = FString("ProfileName ProfileName=") + Profile + "\nSaveDate SaveDate=" + DateLine + "\n";
    // Bounded by the area check: the name is far shorter than the file.
    TArray<BYTE> SlotFile;
    SlotFile.AddZeroed(SLOT_FILE_SIZE);
    appMemcpy(&SlotFile(0), *SlotText, SlotText.Len() + 1);

    // Runs after the size checks, so a refused record leaves the card untouched.
    if (!CreateGameData())
        return false;
    MemoryCardManager* Card = MemoryCardManager::Create();
    // The slot file goes first. If it fails, neither the tables nor the index has taken up the new
    // record.
    if (!Card->SaveFile(0, *GetSaveName(slot), &SlotFile(0), SLOT_FILE_SIZE))
        return false;

    SlotProfileName[iCurSlot] = Record.ProfileName;
    SlotPlayerCampaign0[iCurSlot] = Record.Campaign[0];
    SlotPlayerCampaign1[iCurSlot] = Record.Campaign[1];
    SlotPlayerCampaign2[iCurSlot] = Record.Campaign[2];
    SlotSaveDate[iCurSlot] = Record.SaveDate;
    SlotTimePlayed[iCurSlot] = Record.TimePlayed;

    TArray<BYTE> Index;
    Index.AddZeroed(INDEX_SIZE);
    // Areas start at multiples of AREA_SIZE. A skipped one stays zero, and its zero first byte is
    // what RefreshSlotInfo takes as an unused slot.
    for (INT i = 0; i < SLOT_COUNT; i++)
        if (Areas[i].Len())
            appMemcpy(&Index(i * AREA_SIZE), *Areas[i], Areas[i].Len() + 1);
    char Checksum[32];
    appSnprintf(Checksum, sizeof(Checksum), "CHECKSUM=%d\n", IndexSum(&Index(0)));
    appMemcpy(&Index(CHECKSUM_OFFSET), Checksum, appStrlen(Checksum) + 1);
    return Card->SaveFile(0, MemoryCardManager::SaveDirectory, &Index(0), INDEX_SIZE);
}

// True means damage, not success. False covers both a good index and a card without the save
// directory's icon file. The tables are cleared first, so in the damaged case they stay empty.
bool MemoryCardMenuManager::RefreshSlotInfo()
{
    ClearSlotInfo();
    MemoryCardManager* Card = MemoryCardManager::Create();
    if (!Card->CheckValidEntry(0))
        return false;
    INT Size = 0;
    BYTE* Index = Card->OpenLoadBuffer(0, MemoryCardManager::SaveDirectory, &Size);
    // The icon file exists but the index cannot be read, or is empty: this counts as damage.
    if (!Index)
        return true;
    // A wrong size is settled first, because the code below reads at fixed offsets up to
    // INDEX_SIZE.
    bool Damaged = Size != INDEX_SIZE;
    if (!Damaged)
    {
        // The checksum line, held to its own bytes.
        char Line[INDEX_SIZE - CHECKSUM_OFFSET + 1] = {};
        // Line is one byte longer than the copied part and zero-filled, so the text ends even when
        // the file's last bytes hold no zero.
        appMemcpy(Line, Index + CHECKSUM_OFFSET, INDEX_SIZE - CHECKSUM_OFFSET);
        INT Stored = 0;
        Parse(Line, "CHECKSUM=", Stored);
        Damaged = Stored != IndexSum(Index);
    }
    if (!Damaged)
        for (INT i = 0; i < SLOT_COUNT; i++)
            if (Index[i * AREA_SIZE])
            {
                // Reached when the area's first byte is not zero, which a written record ensures
                // by starting with "ProfileName".
                SlotState[i] = 1;
                ReadArea(AreaOf(Index, i), i);
            }
    delete[] Index;
    return Damaged;
}

/*-----------------------------------------------------------------------------
	The message screen's state machine.
-----------------------------------------------------------------------------*/

namespace
{
using McMenu = MemoryCardMenuManager;

enum EMcButtons : BYTE
{
    McButtonsKept,  // text and buttons stay as they are
    McButtonsNone,  // all three hidden and disabled
    McButtonsPair,  // OK and CANCEL
    McButtonsAlone, // OKALONE, focused
};
enum EMcStep : BYTE
{
    McStepNone,
    McStepTimed, // after the delay
    McStepNow,   // on the tick the state is reached
};
enum EMcAnswer : BYTE
{
    McGoTo,        // the next state, and the delay unless it is -1
    McDelayOnly,   // the delay restarted, the state kept
    McClearActive, // the active flag cleared
    McFinish,      // the flow ends (consumed)
    McBackToList,  // the shared page closed, the profile list shown again
};
// One answer to one button. Next is read for McGoTo alone, Delay for McGoTo and McDelayOnly; the
// other answers ignore both.
struct FMcClick
{
    const char* Button; // null: no answer
    EMcAnswer Answer;
    INT Next;
    INT Delay;
};
// Update uses Key and Buttons, Operating uses Step and Run, and ButtonClicked uses Clicks. Run
// must be set whenever Step is not McStepNone, because Operating calls it untested.
struct FMcRow
{
    INT State;
    const char* Key; // null: no screen of its own
    EMcButtons Buttons;
    EMcStep Step;
    void (*Run)(McMenu&);
    FMcClick Clicks[2];
};

MemoryCardManager& Card()
{
    return *MemoryCardManager::Create();
}
// A negative Delay keeps the running counter, while 0 is a real delay. After a timed step has
// acted the counter is negative, so a timed state entered with -1 from there would act on its
// first tick.
void McGo(INT State, INT Delay = -1)
{
    Card().state = State;
    if (Delay >= 0)
        McMenu::iDisplayDelay = Delay;
}
bool McUsable(INT& Free, INT& Formatted)
{
    Free = Formatted = 0;
    return Card().CheckMCardState(0, Free, Formatted);
}
// For callers that need just the card's presence. An unformatted card passes as well.
bool McUsable()
{
    INT Free, Formatted;
    return McUsable(Free, Formatted);
}
INT ProfileOperateState()
{
    // The -1 for a missing manager fails every comparison with 0, so a caller that has seen 0 may
    // use g_pMCProfileMenuManager without another test.
    return g_pMCProfileMenuManager ? g_pMCProfileMenuManager->GetOperateState() : -1;
}

void StepToChecking(McMenu&)
{
    McGo(McMenu::MC_SAVE_CHECKING);
}
// The tests run from the card's presence to its format to its free space, and the first that fails
// picks the message. Space is not tested when the save directory's icon file already exists. The
// delay of 50 set at the start remains for the failure states; saving replaces it with 5.
void StepCheckCard(McMenu&)
{
    McMenu::iDisplayDelay = 50;
    INT Free, Formatted;
    if (!McUsable(Free, Formatted))
        McGo(McMenu::MC_SAVE_NO_CARD);
    else if (!Formatted)
        McGo(McMenu::MC_SAVE_NOTFORMAT);
    else if (!Card().CheckValidEntry(0) && Free < McMenu::MC_FREE_CLUSTERS_NEEDED)
        McGo(McMenu::MC_SAVE_INSUFFICIENT);
    else
        McGo(McMenu::MC_SAVE_SAVING, 5);
}
void SaveInto(INT Success)
{
    if (McMenu::SaveGameData(McMenu::iCurSlot))
    {
        // Reads the index back so that SlotState and the tables show the record just saved.
        McMenu::RefreshSlotInfo();
        McGo(Success);
    }
    else
        McGo(McMenu::MC_SAVE_FAILED_BEGIN);
}
void StepSave(McMenu&)
{
    SaveInto(McMenu::MC_SAVE_SAVESUCCESSFUL);
}
void StepOverwrite(McMenu&)
{
    SaveInto(McMenu::MC_SAVE_OVERWRITESUCCESSFUL);
}
void StepSaveFailed(McMenu&)
{
    // The card is looked at again after the failure: one still in the port gives the plain failure
    // message, a missing or wrong one the card error.
    McGo(McUsable() ? McMenu::MC_SAVE_FAILED : McMenu::MC_SAVE_FAILED_CARD_ERROR);
}
void StepFormat(McMenu&)
{
    // The delay of 40 keeps the success message up until its timed step moves on to saving, on
    // tick 42.
    if (Card().FormatMCard(0))
        McGo(McMenu::MC_SAVE_FORMAT_SUCCESSFUL, 40);
    else
        McGo(McMenu::MC_SAVE_FORMAT_FAILED);
}
void StepSaveAfterFormat(McMenu&)
{
    McGo(McMenu::MC_SAVE_SAVING, 5);
}
void StepRecheck(McMenu&)
{
    if (!McUsable())
    {
        McGo(McMenu::MC_SAVE_NO_CARD);
        return;
    }
    // The flag is cleared before the checks, so an undamaged card ends the flow here with the
    // state left as it was. Damage sets the flag again and raises the question about it.
    Card().active = 0;
    // Both checks run in full before the results are combined; joining the calls with || would
    // skip the refresh of the tables when the first finds damage.
    const bool Corrupt = Card().CheckCorruptData();
    const bool Damaged = McMenu::RefreshSlotInfo();
    if (Corrupt || Damaged)
    {
        McGo(McMenu::MC_SAVE_CORRUPT_DATA);
        Card().active = 1;
    }
}
// An unformatted card and one without save data end in the same message. Loading is entered with
// 50, so the read happens on tick 52.
void StepLoadCheck(McMenu&)
{
    INT Free, Formatted;
    if (!McUsable(Free, Formatted))
        McGo(McMenu::MC_LOAD_NO_CARD);
    else if (Formatted && Card().CheckValidEntry(0))
        McGo(McMenu::MC_LOAD_LOADING, 50);
    else
        McGo(McMenu::MC_LOAD_NO_DATA);
}
// The chosen slot's stored progress as the game manager's progress bytes;
// a value outside a byte leaves that byte as it is.
void RestoreProgress(INT Slot)
{
    // A slot with no record in the index leaves the current progress alone; its zeros in the
    // tables would otherwise overwrite it.
    if (!GGameManager || Slot < 0 || Slot >= McMenu::SLOT_COUNT || !McMenu::SlotState[Slot])
        return;
    const INT Stored[3] = {McMenu::SlotPlayerCampaign0[Slot], McMenu::SlotPlayerCampaign1[Slot],
                           McMenu::SlotPlayerCampaign2[Slot]};
    for (INT i = 0; i < 3; i++)
        if (Stored[i] >= 0 && Stored[i] <= 255)
            GGameManager->m_aCampaignProgress[i] = (BYTE)Stored[i];
}
void StepLoad(McMenu&)
{
    // The old buffer is freed before the read, so two are never held at once and a failed load
    // leaves null and size 0.
    delete[] McMenu::pLastSaveBuffer;
    McMenu::pLastSaveBuffer = nullptr;
    McMenu::iLastSaveSize = 0;
    INT Size = 0;
    McMenu::pLastSaveBuffer = Card().OpenLoadBuffer(0, *McMenu::GetSaveName(McMenu::iCurSlot), &Size);
    McMenu::iLastSaveSize = McMenu::pLastSaveBuffer ? Size : 0;
    if (McMenu::iLastSaveSize > 0)
    {
        // The progress comes from the tables filled from the index, not from the buffer just read;
        // the buffer shows that the slot file could be read whole.
        if (ProfileOperateState() == 0)
            RestoreProgress(McMenu::iCurSlot);
        McGo(McMenu::MC_LOAD_SUCCESSFUL, 50);
    }
    else
        McGo(McUsable() ? McMenu::MC_LOAD_FAILED_CARD_ERROR : McMenu::MC_LOAD_FAILED_NO_CARD);
}
// Ends a successful load. The top page of each stack is popped without a comparison, so the
// message page has to be on top of both at this point.
void StepLoaded(McMenu& Menu)
{
    Card().active = 0;
    if (Menu.m_pDisplayStack)
        Menu.m_pDisplayStack->Pop(false);
    if (Menu.m_pInputStack)
        Menu.m_pInputStack->Pop(false);
}

// Fills the unused places in Clicks; ButtonClicked skips an entry with a null button name.
constexpr FMcClick McNoClick = {nullptr, McGoTo, 0, -1};

// One row per state: the screen's text key and buttons, the tick step, and
// the answers to the buttons it names.
const FMcRow GMcRows[] = {
    {McMenu::MC_SAVE_CHECKING_INFO, "MCMESSAGE_CHECKING", McButtonsNone, McStepTimed, StepToChecking, {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_CHECKING, "MCMESSAGE_CHECKING", McButtonsNone, McStepNow, StepCheckCard, {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_NOTFORMAT, "MCMESSAGE_NOTFORMAT", McButtonsPair, McStepNone, nullptr,
     {{"B_OK", McGoTo, McMenu::MC_SAVE_FORMATTING, 5}, {"B_CANCEL", McGoTo, McMenu::MC_SAVE_CANCEL_FORMAT, -1}}},
    {McMenu::MC_SAVE_NO_CARD, "MCMESSAGE_NOCARD", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1}, McNoClick}},
    {McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, "MCMESSAGE_WITHOUTSAVING", McButtonsPair, McStepNone, nullptr,
     {{"B_OK", McFinish, 0, -1}, {"B_CANCEL", McDelayOnly, 0, 50}}},
    {McMenu::MC_SAVE_INSUFFICIENT, "MCMESSAGE_INSUFFICIENTSPACE", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1}, McNoClick}},
    {McMenu::MC_SAVE_SAVING, "MCMESSAGE_SAVING", McButtonsNone, McStepTimed, StepSave, {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_SAVESUCCESSFUL, "MCMESSAGE_SAVESUCCESSFUL", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McFinish, 0, -1}, McNoClick}},
    {McMenu::MC_SAVE_FAILED_BEGIN, nullptr, McButtonsKept, McStepNow, StepSaveFailed, {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_FORMATTING, "MCMESSAGE_FORMATTING", McButtonsNone, McStepTimed, StepFormat, {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_OVERWRITE, "MCMESSAGE_OVERWRITE", McButtonsPair, McStepNone, nullptr,
     {{"B_OK", McGoTo, McMenu::MC_SAVE_OVERWRITING, -1},
      {"B_CANCEL", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1}}},
    {McMenu::MC_SAVE_OVERWRITING, "MCMESSAGE_OVERWRITING", McButtonsNone, McStepTimed, StepOverwrite,
     {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_OVERWRITESUCCESSFUL, "MCMESSAGE_OVERWRITESUCCESSFUL", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McFinish, 0, -1}, McNoClick}},
    {McMenu::MC_SAVE_FAILED, "MCMESSAGE_SAVEFAILED", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McGoTo, McMenu::MC_CHECKING_REFRESHING, 50}, McNoClick}},
    {McMenu::MC_SAVE_FAILED_CARD_ERROR, "MCMESSAGE_CARDERROR", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McGoTo, McMenu::MC_CHECKING_REFRESHING, 50}, McNoClick}},
    {McMenu::MC_SAVE_FORMAT_FAILED, "MCMESSAGE_FORMATFAILED", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1}, McNoClick}},
    {McMenu::MC_SAVE_FORMAT_SUCCESSFUL, "MCMESSAGE_FORMATSUCCESSFUL", McButtonsNone, McStepTimed, StepSaveAfterFormat,
     {McNoClick, McNoClick}},
    {McMenu::MC_SAVE_CANCEL_FORMAT, "MCMESSAGE_CANCELFORMAT", McButtonsPair, McStepNone, nullptr,
     {{"B_OK", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1},
      {"B_CANCEL", McGoTo, McMenu::MC_SAVE_CHECKING_INFO, 50}}},
    {McMenu::MC_CHECKING_REFRESHING, "MCMESSAGE_CHECKING", McButtonsNone, McStepTimed, StepRecheck, {McNoClick, McNoClick}},
    {McMenu::MC_LOAD_CHECKING, "MCMESSAGE_CHECKING", McButtonsNone, McStepTimed, StepLoadCheck, {McNoClick, McNoClick}},
    {McMenu::MC_LOAD_NO_DATA, "MCMESSAGE_LOADING_NODATA", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McClearActive, 0, -1}, McNoClick}},
    {McMenu::MC_LOAD_LOADING, "MCMESSAGE_LOADING_LOADING", McButtonsNone, McStepTimed, StepLoad, {McNoClick, McNoClick}},
    {McMenu::MC_LOAD_NO_CARD, "MCMESSAGE_LOADING_NOCARD", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McClearActive, 0, -1}, McNoClick}},
    {McMenu::MC_LOAD_FAILED_NO_CARD, "MCMESSAGE_LOADING_FAILED_INSERT_CARD", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McBackToList, 0, -1}, McNoClick}},
    {McMenu::MC_LOAD_FAILED_CARD_ERROR, "MCMESSAGE_LOADING_FAILED_INSERT_CARD", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McClearActive, 0, -1}, McNoClick}},
    {McMenu::MC_LOAD_SUCCESSFUL, "MCMESSAGE_LOADING_SUCCESSFUL", McButtonsNone, McStepTimed, StepLoaded,
     {McNoClick, McNoClick}},
    {McMenu::MC_CHECKING_NOCARD, "MCMESSAGE_NOCARD", McButtonsAlone, McStepNone, nullptr,
     {{"B_OKALONE", McBackToList, 0, -1}, McNoClick}},
    {McMenu::MC_SAVE_CORRUPT_DATA, "MCMESSAGE_CHECKING_DATA_ERROR", McButtonsPair, McStepNone, nullptr,
     {{"B_OK", McClearActive, 0, -1}, {"B_CANCEL", McGoTo, McMenu::MC_SAVE_CONTINUE_WITHOUT_SAVING, -1}}},
};

// Searched by state, so the rows may stand in any order, but a state must have one row, as the
// first match wins. A state without a row gives null, which the callers take as nothing to do.
const FMcRow* McRow(INT State)
{
    for (const FMcRow& Row : GMcRows)
        if (Row.State == State)
            return &Row;
    return nullptr;
}

void ShowButton(MNU_CFocusable* Button, bool bShown)
{
    if (!Button)
        return;
    // Visibility and enabling change together, so a hidden button is also disabled.
    Button->m_bVisible = bShown;
    Button->Enable(bShown);
}
} // namespace

// The 60 sets the wait of a timed first state. Begun with MC_SAVE_CHECKING_INFO and ticked with
// the current state, the flow moves on at tick 62, checks the card at the next tick, and with a
// good card saves 7 ticks after that. The flag and the state are set even when no menu manager
// exists to show them.
void MemoryCardMenuManager::StartFlow(int State)
{
    MemoryCardManager& Mc = Card();
    Mc.state = State;
    Mc.active = 1;
    iDisplayDelay = 60;
    if (g_pMemoryCardMenuManager)
        g_pMemoryCardMenuManager->Update(State);
}

void MemoryCardMenuManager::Update(int State)
{
    const FMcRow* Row = McRow(State);
    // A row without a key, such as MC_SAVE_FAILED_BEGIN, leaves the previous text up; that state
    // passes on its next step.
    if (Row && Row->Key && m_pMessage)
    {
        const char* Text = Localize("P_MemoryCard", Row->Key, "MemoryCard");
        // This message alone takes a number, the clusters a first save needs, the same limit that
        // StepCheckCard tests.
        if (State == MC_SAVE_INSUFFICIENT)
            m_pMessage->m_strText = *FString::Printf(LocalizeFormat(Text, "%d"), (INT)MC_FREE_CLUSTERS_NEEDED);
        else
            m_pMessage->m_strText = Text;
    }
    if (Row && Row->Buttons != McButtonsKept)
    {
        ShowButton(m_pOK, Row->Buttons == McButtonsPair);
        ShowButton(m_pCancel, Row->Buttons == McButtonsPair);
        ShowButton(m_pOKAlone, Row->Buttons == McButtonsAlone);
        // Focus moves just for the single button; the pair is shown without setting it.
        if (Row->Buttons == McButtonsAlone && m_pOKAlone)
            CMenuScreenLookup::FocusElement(m_pPage, "B_OKALONE");
    }
    if (!m_pPage || !m_pInteraction)
        return;
    // Each stack is tested for itself, so repeated calls do not push the page twice while it is on
    // top.
    if (m_pDisplayStack && m_pDisplayStack->Peek(false) != m_pPage)
        m_pInteraction->PushPageForDisplay(m_pPage, 1);
    if (m_pInputStack && m_pInputStack->Peek(false) != m_pPage)
        m_pInteraction->PushPageForInput(m_pPage, 1);
}

void MemoryCardMenuManager::Operating(int State)
{
    const FMcRow* Row = McRow(State);
    if (!Row || Row->Step == McStepNone)
        return;
    // A timed step counts the delay down and acts on the first tick that
    // finds it negative: entered with D, it acts on tick D + 2.
    if (Row->Step == McStepTimed && iDisplayDelay-- >= 0)
        return;
    // A McStepNow row gets here without touching the delay.
    Row->Run(*this);
}

// Takes the message page off a stack only where it is on top, so a second call, or one with
// another page above it, changes nothing there. The page itself is not freed.
void MemoryCardMenuManager::Destroy()
{
    if (!m_pPage)
        return;
    if (m_pDisplayStack && m_pDisplayStack->Peek(false) == m_pPage)
        m_pDisplayStack->Pop(false);
    if (m_pInputStack && m_pInputStack->Peek(false) == m_pPage)
        m_pInputStack->Pop(false);
}

// True comes from McFinish alone, and the event handler passes it on as a consumed click. A button
// the current state does not list is ignored.
bool MemoryCardMenuManager::ButtonClicked(const char* Button)
{
    const FMcRow* Row = McRow(Card().state);
    if (!Row || !Button)
        return false;
    for (const FMcClick& Click : Row->Clicks)
    {
        if (!Click.Button || appStrcmp(Click.Button, Button) != 0)
            continue;
        switch (Click.Answer)
        {
        case McGoTo:
            McGo(Click.Next, Click.Delay);
            return false;
        case McDelayOnly:
            iDisplayDelay = Click.Delay;
            return false;
        case McClearActive:
            Card().active = 0;
            return false;
        case McFinish:
            // The flag is cleared before the page closes, so the page handler does not go on with
            // the finished flow.
            Card().active = 0;
            Destroy();
            if (ProfileOperateState() == 0 && m_pInteraction)
                if (MNU_CPage* Main = CMenuScreenLookup::FindPage(2, "P_Main"))
                {
                    // Each stack is tested apart, so the main page is pushed just where it is not
                    // already on top.
                    if (!CMenuScreenLookup::IsTop(m_pInputStack, "P_Main"))
                        m_pInteraction->PushPageForInput(Main, 1);
                    if (!CMenuScreenLookup::IsTop(m_pDisplayStack, "P_Main"))
                        m_pInteraction->PushPageForDisplay(Main, 1);
                }
            return true;
        case McBackToList:
            // The flow is over: a flag left set would raise the message again
            // over the list on every tick.
            Card().active = 0;
            Destroy();
            // The 0 also proves that the profile manager exists, so it is used below without a
            // test. The list is filled again before it is displayed.
            if (ProfileOperateState() == 0)
            {
                g_pMCProfileMenuManager->PopulateProfileList(g_Profiles);
                g_pMCProfileMenuManager->Display();
            }
            return false;
        }
    }
    return false;
}
