#include "menu/screens/MemoryCardMenuManager.h"

#include "console/Rtc.h"
#include "core/FOutputDevice.h"
#include "core/XnParse.h"
#include "core/XnPSX2.h"
#include "game/campaign/UKvGameManager.h"
#include "menu/screens/MemoryCardManager.h"

MemoryCardMenuManager* g_pMemoryCardMenuManager = nullptr;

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
    if (sceCdReadClock(&Clock))
    {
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
    while (Length < SaveData::AREA_SIZE && Area[Length])
        Length++;
    return FString(Length, Area);
}

void ReadArea(const FString& Area, INT Slot)
{
    const char* Stream = *Area;
    FString Line;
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
}

FString MemoryCardMenuManager::GetSaveName(int slot)
{
    return FString::Printf("Save%d.dat", slot);
}

void MemoryCardMenuManager::ClearSlotInfo()
{
    for (INT i = 0; i < SLOT_COUNT; i++)
    {
        SlotState[i] = 0;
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
    if (slot < 0 || slot >= SLOT_COUNT || iCurSlot < 0 || iCurSlot >= SLOT_COUNT)
    {
        GLog->Logf("Memory card: no slot %d to save in", iCurSlot);
        return false;
    }
    const FSaveTime Time = ReadSaveTime();
    const FString Profile = GGameManager ? GGameManager->GetCurrentProfile() : FString();

    // The new record and the index's areas, all decided before anything is
    // written: a text that does not fit its area refuses the whole save.
    FSlotRecord Record = {Profile, {0, 0, 0}, FString(), FString()};
    if (GGameManager)
        for (INT i = 0; i < 3; i++)
            Record.Campaign[i] = GGameManager->m_aCampaignProgress[i];
    char Text[64];
    appSnprintf(Text, sizeof(Text), "%02d-%02d-%02d", Time.Month, Time.Day, Time.Year);
    Record.SaveDate = Text;
    appSnprintf(Text, sizeof(Text), "%02d:%02d:%02d", Time.Hour, Time.Min, Time.Sec);
    Record.TimePlayed = Text;
    FString Areas[SLOT_COUNT];
    for (INT i = 0; i < SLOT_COUNT; i++)
    {
        if (i != iCurSlot && !SlotState[i])
            continue;
        Areas[i] = AreaText(i == iCurSlot ? Record : RecordOfTables(i));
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

    if (!CreateGameData())
        return false;
    MemoryCardManager* Card = MemoryCardManager::Create();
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
    for (INT i = 0; i < SLOT_COUNT; i++)
        if (Areas[i].Len())
            appMemcpy(&Index(i * AREA_SIZE), *Areas[i], Areas[i].Len() + 1);
    char Checksum[32];
    appSnprintf(Checksum, sizeof(Checksum), "CHECKSUM=%d\n", IndexSum(&Index(0)));
    appMemcpy(&Index(CHECKSUM_OFFSET), Checksum, appStrlen(Checksum) + 1);
    return Card->SaveFile(0, MemoryCardManager::SaveDirectory, &Index(0), INDEX_SIZE);
}

bool MemoryCardMenuManager::RefreshSlotInfo()
{
    ClearSlotInfo();
    MemoryCardManager* Card = MemoryCardManager::Create();
    if (!Card->CheckValidEntry(0))
        return false;
    INT Size = 0;
    BYTE* Index = Card->OpenLoadBuffer(0, MemoryCardManager::SaveDirectory, &Size);
    if (!Index)
        return true;
    bool Damaged = Size != INDEX_SIZE;
    if (!Damaged)
    {
        // The checksum line, held to its own bytes.
        char Line[INDEX_SIZE - CHECKSUM_OFFSET + 1] = {};
        appMemcpy(Line, Index + CHECKSUM_OFFSET, INDEX_SIZE - CHECKSUM_OFFSET);
        INT Stored = 0;
        Parse(Line, "CHECKSUM=", Stored);
        Damaged = Stored != IndexSum(Index);
    }
    if (!Damaged)
        for (INT i = 0; i < SLOT_COUNT; i++)
            if (Index[i * AREA_SIZE])
            {
                SlotState[i] = 1;
                ReadArea(AreaOf(Index, i), i);
            }
    delete[] Index;
    return Damaged;
}
