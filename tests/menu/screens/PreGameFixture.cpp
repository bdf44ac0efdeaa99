/*
 * Builds the world in which the planning and campaign screens are tested, and takes it apart
 * again. SetUp writes the texts, installs a stub game manager, audio and weapons catalogue in the
 * engine's globals, and fills the package table with pages assembled in code; a test then creates
 * a screen manager on top of them. Both stubs append to one call log, so the order of calls across
 * them can be compared. TearDown puts back the globals that the fixture's member initialisers
 * captured at construction, before SetUp replaced them.
 */
#include "tests/menu/screens/PreGameFixture.h"

#include "menu/screens/CampaignMenuManager.h"
#include "menu/screens/PGZolvaManager.h"

std::vector<std::string> GPreGameCalls;

IMPLEMENT_CLASS(UPreGameTestManager)
IMPLEMENT_CLASS(UPreGameTestAudio)

void UPreGameTestManager::GetAvailableMissions(TArray<FString>& List, EKvGameType)
{
    // The game type is ignored, so a caller gets the same list whatever type it asks for.
    for (const std::string& M : Missions)
        List.AddItem(FString(M.c_str()));
}

void UPreGameTestManager::GetMissionOperatives(TArray<FMenuOperative>& List)
{
    for (size_t i = 0; i < Operatives.size(); i++)
    {
        // AddZeroed returns the new index. The reference is taken afresh in each pass because a
        // later addition may move the array's storage.
        FMenuOperative& Entry = List(List.AddZeroed());
        // operator[] checks no bounds, so a row needs four names, with "" standing for an empty
        // slot.
        for (INT Slot = 0; Slot < 4; Slot++)
            Entry.Equipment[Slot] = Operatives[i][Slot].c_str();
        Entry.Name = FString::Printf("Face%d", (INT)i);
    }
}

void UPreGameTestManager::SetCurrentEquipment(EWeapon_Slot Slot, FString& Name, INT bLobby)
{
    // Stored as well as logged, so a later GetCurrentEquipment returns the new item. Slot 1 with
    // the launcher outside the lobby logs "store 1 KvTest.Launcher 0".
    Equipment[Slot] = Name;
    GPreGameCalls.push_back("store " + std::to_string((INT)Slot) + " " + *Name + " " + std::to_string(bLobby));
}

void UPreGameTestManager::ReplaceCurrentEquipment(EWeapon_Slot Slot)
{
    // Only the request is recorded; Equipment keeps its old item, so a screen that reads the slot
    // afterwards still finds it.
    GPreGameCalls.push_back("replace " + std::to_string((INT)Slot));
}

void UPreGameTestManager::ResetCampaign(EMissionDifficulty D)
{
    // Difficulties count from 1 and Progress holds three entries, so D must be 1 to 3.
    Progress[D - 1] = 0;
    GPreGameCalls.push_back("reset " + std::to_string((INT)D));
}

void UPreGameTestAudio::SND_FadeSound(FLOAT Seconds, INT Percent, ESoundSlot Slot)
{
    GPreGameCalls.push_back("fade " + std::to_string((INT)Slot) + " to " + std::to_string(Percent) + " over " +
                            std::string(*FString::Printf("%.1f", Seconds)));
}

UBOOL UPreGameTestAudio::StopSound(AActor*, USound* Sound)
{
    // A null sound is logged as "None" instead of being dereferenced.
    GPreGameCalls.push_back(std::string("stop ") + (Sound ? Sound->GetName() : "None"));
    return 1;
}

namespace
{
using namespace menupages;

// A slot button with its own area holding the image "I_Item".
void AddSlotButton(MNU_CPackage& Package, MNU_CPage& Page, const char* Name)
{
    MNU_CArea* Own = new MNU_CArea;
    Own->SetName((std::string("Btn_") + Name).c_str());
    AddImage(*Own, "I_Item", 32, 32);
    Package.m_lstAreas.push_back(Own);
    MNU_CFocusable* Button = AddButton(Page, Name);
    // The cast relies on AddButton having made a button instance. Linking a separate area to each
    // button lets the four slots show different pictures.
    static_cast<MNU_CButtonInstance*>(Button->m_pWidget)->m_xLink.m_pArea = Own;
}

void AddWeapon(TArray<FWeaponClass>& List, const char* Path, BYTE Category, std::initializer_list<BYTE> Stats,
               const char* Zoom)
{
    // Zeroed first, so statistics missing from the list stay 0; gadgets pass an empty list. The
    // loop below does not check the list's length against the array.
    FWeaponClass& Record = List(List.AddZeroed());
    Record.ClassName = Path;
    Record.Category = Category;
    INT i = 0;
    for (BYTE S : Stats)
        Record.Stats[i++] = S;
    Record.Extra = Zoom;
}
} // namespace

MNU_CPackage* PreGameTest::FrontEndPackage()
{
    MNU_CPackage* P = new MNU_CPackage("FrontEnd");
    AddPageOf(*P, "P_Main", {"B_Campaign"});
    MNU_CPage* Main = AddPageOf(*P, "P_PreGame", {"L_Title", "L_Order"});
    AddCheckable(*Main, "B_Team");
    AddCheckable(*Main, "B_Gear");
    AddButton(*Main, "B_Start")->m_nFlags |= MNU_CFocusable::FLAG_Default;
    AddImage(*Main, "PH_Vid", 640, 480);
    MNU_CPage* Briefing = AddPageOf(*P, "P_PreGameBriefing", {"L_Briefing", "L_location"});
    AddImage(*Briefing, "I_Map", 128, 128);

    MNU_CArea* Info = new MNU_CArea;
    Info->SetName("A_TalvernInfo");
    for (const char* Line : {"L_Primary", "L_Secondary", "L_Item1", "L_Item2"})
        AddText(*Info, Line);
    AddImage(*Info, "I_Talvern", 64, 64);
    P->m_lstAreas.push_back(Info);
    MNU_CPage* Team = AddPageOf(*P, "P_PreGameTeam", {"A_Talvern1", "A_Talvern2", "A_Talvern3", "B_Back"});
    // The three placeholders share the one Info area. The names must also appear in the page list
    // above, since the lookup's result is dereferenced unchecked.
    for (const char* Area : {"A_Talvern1", "A_Talvern2", "A_Talvern3"})
        static_cast<MNU_CAreaInstance*>(MNU_CUtil::FindElementInArea(Team, Area)->m_pWidget)->m_xLink.m_pArea = Info;

    MNU_CPage* Campaign =
        AddPageOf(*P, "P_Campaign", {"L_Title", "L_Title2", "B_RECRUIT", "B_VETERAN", "B_ELITE"});
    AddImage(*Campaign, "I_CurrentMission", 128, 96);
    AddImage(*Campaign, "PH_Vid", 640, 480);
    return P;
}

MNU_CPackage* PreGameTest::GearPackage(const char* Name)
{
    MNU_CPackage* P = new MNU_CPackage(Name);
    MNU_CPage* Gear = AddPage(*P, "P_PreGameGear");
    // The names come from the manager's own table, so a button's position there is also its slot
    // number in the tests.
    for (const char* Button : PGZolvaManager::SlotButtons)
        AddSlotButton(*P, *Gear, Button);
    AddCheckable(*AddPage(*P, "P_PreGameGearTalvern"), "B_Talvern");
    AddPageOf(*P, "P_PreGameGearWeapon", {"SL_Weapons"});
    MNU_CPage* Desc = AddPageOf(*P, "P_PreGameGearWeaponDesc",
                                {"L_Range", "L_Damage", "L_Accuracy", "L_Zoom", "L_Magazine", "L_Suppressed",
                                 "L_RangeValue", "L_DamageValue", "L_AccuracyValue", "L_ZoomValue", "L_MagazineValue",
                                 "L_SuppressedValue"});
    for (const char* Bar : {"I_RangeBarValue", "I_DamageBarValue", "I_AccuracyBarValue"})
        AddImage(*Desc, Bar, 200, 8);
    AddPageOf(*P, "P_PreGameGearGadgetDesc", {"L_Description"});
    return P;
}

void PreGameTest::FillCatalogue()
{
    UKvWeaponsManager* W = NewBareObject<UKvWeaponsManager>("PreGameWeapons");
    // The statistics run range, damage, accuracy, suppressed, magazine; the text at the end is
    // shown as the zoom. The carbine's 1 in fourth place therefore reads YES and the rifle's 0
    // reads NO.
    AddWeapon(W->WeaponClasses, "KvTest.Rifle", 1, {60, 50, 70, 0, 40}, "x2");
    AddWeapon(W->WeaponClasses, "KvTest.Carbine", 1, {100, 33, 0, 1, 30}, "x4");
    AddWeapon(W->WeaponClasses, "KvTest.Pistol", 0, {20, 30, 40, 1, 12}, "none");
    // Kept among the weapons, yet the gear room describes it on the gadget page, which is why its
    // text below has an ID_Description.
    AddWeapon(W->WeaponClasses, "KvTest.Launcher", 8, {80, 90, 20, 0, 1}, "none");
    AddWeapon(W->GadgetClasses, "KvTest.Grenade", 6, {}, "");
    AddWeapon(W->GadgetClasses, "KvTest.Flash", 7, {}, "");
    GWeaponsManager = W;
}

void PreGameTest::SetUp()
{
    MenuEngineTest::SetUp();
    GPreGameCalls.clear();
    Put("PregameMenus.int", "[P_PreGame]\nB_Team=TEAM\nB_Gear=GEAR\nB_Start=START\n"
                            "[P_Team]\nPRIMARY=PRIMARY:\nSECONDARY=SECONDARY:\nITEM1=ITEM 1:\nITEM2=ITEM 2:\n"
                            "[P_Campaign]\nL_Title=CAMPAIGN\nL_Title2=DIFFICULTY\nCAMPAIGNNOTSTARTED=NOT STARTED\n"
                            "CAMPAIGNCOMPLETED=COMPLETED\n"
                            "[CAMPAIGNMSGBOX]\nCAMPAIGNRESET_TITLE=RESET\nCAMPAIGNRESET_MSG=Reset?\n"
                            "CAMPAIGNCANTRESET_TITLE=NO RESET\nCAMPAIGNCANTRESET_MSG=Nothing to reset.\n"
                            "CAMPAIGNCOMPLETED_TITLE=DONE\nCAMPAIGNCOMPLETED_MSG=Completed already.\n");
    Put("GearRoomMenu.int", "[P_PreGameGearWeapon]\nL_Range=RANGE\nL_Damage=DAMAGE\nL_Accuracy=ACCURACY\n"
                            "L_Zoom=ZOOM\nL_Magazine=MAGAZINE\nL_Suppressed=SUPPRESSED\n");
    Put("Kv3rdWeapons.int", "[NONE]\nID_NAME=NOTHING\n");
    // A class path splits at the dot into file and section: "KvTest.Rifle" is named by [Rifle] in
    // KvTest.int.
    Put("KvTest.int", "[Rifle]\nID_NAME=Rifle\n[Carbine]\nID_NAME=Carbine\n[Pistol]\nID_NAME=Pistol\n"
                      "[Launcher]\nID_NAME=Launcher\nID_Description=Fires grenades.\n"
                      "[Grenade]\nID_NAME=Grenade\nID_Description=Throw it.\n[Flash]\nID_NAME=Flash\n"
                      "ID_Description=Blinds.\n");
    Put("XBoxLive.int", "[SessionOptions]\nOptionNo=NO\nOptionYes=YES\n");
    // A file added with Put above has to be named here too, or it is not flushed.
    for (const char* File : {"PregameMenus.int", "GearRoomMenu.int", "Kv3rdWeapons.int", "KvTest.int", "XBoxLive.int"})
        GConfig->Flush(1, File);

    Manager = NewBareObject<UPreGameTestManager>("PreGameManager");
    GGameManager = Manager;
    GGameOptions = NewBareObject<UKvGameOptions>("PreGameOptions");
    GGameOptions->m_eCampaignDifficulty = MISSION_Veteran;
    FillCatalogue();
    Sounds = NewBareObject<UPreGameTestAudio>("PreGameAudio");
    Engine->Audio = Sounds;

    Binding = new MNU_CEngineOstral;
    Menus = MakeObject<UKvZolvaInteractionMain>();
    Menus->AddToRoot();
    Menus->LaunchDelay = 2.0f;
    g_pDisplayPageStack = new MNU_CPageStack(true, true);
    g_pInputPageStack = new MNU_CPageStack(false, false);
    // Twelve slots, of which three are filled; the rest stay null, which the delete loop in
    // TearDown accepts.
    g_pMenuPackages.assign(12, nullptr);
    g_pMenuPackages[2] = FrontEndPackage();
    g_pMenuPackages[3] = GearPackage("LobbyGear");
    g_pMenuPackages[4] = GearPackage("Gear");
    ASSERT_TRUE(menupages::InitMsgBoxes(Boxes, BoxPackage));
    g_pMsgBoxManager = &Boxes;
    CMenuScreenLookup::ResetReports();
    // Swapped last, so that messages logged during the steps above do not land in Log.
    SavedLog = GLog;
    GLog = &Log;
}

void PreGameTest::TearDown()
{
    GLog = SavedLog;
    // The screen managers go before the packages and stacks they were built over. A test that made
    // none leaves a null pointer, and deleting null does nothing.
    delete g_pCampaignMenuManager;
    g_pCampaignMenuManager = nullptr;
    delete g_pPGZolvaManager;
    g_pPGZolvaManager = nullptr;
    menupages::DropMenuHandlers();
    for (MNU_CPackage* P : g_pMenuPackages)
        delete P;
    g_pMenuPackages.clear();
    delete Binding;
    delete g_pDisplayPageStack;
    delete g_pInputPageStack;
    g_pDisplayPageStack = KeptDisplay;
    g_pInputPageStack = KeptInput;
    g_pMsgBoxManager = KeptBoxes;
    Menus->RemoveFromRoot();
    Engine->Audio = Audio;
    // Must precede the next assignment: once the kept manager is back, these calls would empty its
    // lists instead of the test's.
    GWeaponsManager->WeaponClasses.Empty();
    GWeaponsManager->GadgetClasses.Empty();
    GWeaponsManager = KeptWeapons;
    GGameManager = KeptManager;
    GGameOptions = KeptOptions;
    CMenuScreenLookup::ResetReports();
    MenuEngineTest::TearDown();
}
