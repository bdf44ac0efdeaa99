// The mission texts: the description's briefing and debriefing pieces, its
// name and location; the manager's mission names, objectives, debriefings,
// pictures and briefing sounds, over each test's own maps folder.
#include <gtest/gtest.h>

#include "materials/XnTexture.h"
#include "tests/game/MissionFixture.h"

namespace
{
// Each test writes the localisation and map files it needs into its own maps folder, sets the
// mission on either the global description or the manager, and compares the text that comes back.
// The description takes its texts from one section of one localisation file. The manager adds the
// choice by game type, by the state of the running level and by the fallback names. Game type and
// current mission stay set on the manager between calls, so the order of the setters inside a test
// matters.
class MissionTextsTest : public MissionTest
{
protected:
    // The map name becomes the section and File the localisation file without its extension:
    // Describe("Gap", "Missions") reads section [Gap] of Missions.int.
    void Describe(const char* Map, const char* File)
    {
        GKvMissionDescription->m_szMapName = Map;
        GKvMissionDescription->LocalizationFile = File;
    }
};

// Objects of the menus' picture package, made in memory as a load would.
UTexture* AddPicture(const char* Group, const char* Name)
{
    // The group is created inside the package, so the picture's full path is VQ8Menus.Group.Name,
    // for example VQ8Menus.Preview.P_Default. The caller owns the result and has to delete it.
    UPackage* Package = UObject::CreatePackage(nullptr, "VQ8Menus");
    UPackage* Inner = UObject::CreatePackage(Package, Group);
    return ConstructObject<UTexture>(UTexture::StaticClass(), Inner, FName(Name));
}
} // namespace

TEST_F(MissionTextsTest, BriefingsJoinTheirPiecesUpToTheFirstMissingOneAndBreakLines)
{
    // The pieces are the bare key, then the key with 1, 2 and so on. [Joined] has no piece 3, so
    // "Never." under 4 is not reached, and the spaces between sentences come from the values
    // themselves. The doubled backslashes put a literal \n or \N in the file, which the getters
    // turn into a line break.
    AddFile("Missions.int", "[Joined]\n"
                            "ID_MISSION_ORDER=One.\n"
                            "ID_MISSION_ORDER1= Two.\n"
                            "ID_MISSION_ORDER2= Three.\n"
                            "ID_MISSION_ORDER4=Never.\n"
                            "ID_MISSION_DEBRIEF=Done.\n"
                            "ID_NAME=Joined name\n"
                            "[Gap]\n"
                            "ID_MISSION_ORDER=Base.\n"
                            "ID_MISSION_ORDER2=Skipped.\n"
                            "[Lines]\n"
                            "ID_MISSION_ORDER=Enter\\nSecure\n"
                            "ID_MISSION_ORDER1=\\NHold\n"
                            "ID_MISSION_DEBRIEF=a\\nb\n");
    // A missing first piece is not an empty text: [Gap] has no debriefing, so the answer is the
    // localisation's marker naming language, file, section and key.
    const struct
    {
        const char *Map, *File, *Briefing, *Debriefing;
    } Cases[] = {
        {"Joined", "Missions", "One. Two. Three.", "Done."},
        {"Gap", "Missions", "Base.", "<?int?Missions.Gap.ID_MISSION_DEBRIEF?>"},
        {"Lines", "Missions", "Enter\nSecure\nHold", "a\nb"},
        // Without a map name or a localisation file there are no texts.
        {"Joined", "", "", ""},
        {"", "Missions", "", ""},
    };
    for (const auto& Case : Cases)
    {
        // The rows share the same two expectations, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(Case.Map) + "/" + Case.File);
        Describe(Case.Map, Case.File);
        EXPECT_STREQ(*GKvMissionDescription->GetMissionBriefing(), Case.Briefing);
        EXPECT_STREQ(*GKvMissionDescription->GetMissionDebriefing(), Case.Debriefing);
    }
    // The last row left the description without a map name, so it is filled again before the name
    // and location are read.
    Describe("Joined", "Missions");
    EXPECT_STREQ(*GKvMissionDescription->GetMissionName(), "Joined name");
    EXPECT_STREQ(*GKvMissionDescription->GetMissionLocation(), "<?int?Missions.Joined.ID_LOCATION?>");
    // The manager's briefing is the description's, or the hunt's generic one.
    AddFile("KvMenu.int", "[TERROHUNT]\nID_MISSION_BRIEFING=Hunt them\nID_MISSION_ORDER=Clear the area\n");
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    EXPECT_STREQ(*Manager->GetCurrentMissionBriefing(), "One. Two. Three.");
    EXPECT_STREQ(*Manager->GetCurrentMissionLocation(), "<?int?Missions.Joined.ID_LOCATION?>");
    // The level of choice is the game type: the description still holds the Joined texts, yet the
    // hunt's answer comes from ID_MISSION_BRIEFING of [TERROHUNT].
    Manager->SetCurrentMissionGameType(GAMETYPE_TerroristHunt);
    EXPECT_STREQ(*Manager->GetCurrentMissionBriefing(), "Hunt them");
}

TEST_F(MissionTextsTest, NamesAndObjectivesComeFromTheMapsLocalisationFileOrTheMapsName)
{
    // The mission texts read the mission file as ".\Maps\X.ini": the same
    // file as the map lists' "..\Maps\X.ini".
    AddMap("Story", "[Engine.KvMissionDescription]\nLocalizationFile=Missions\n");
    // Plain has a mission file that names no localisation file, which is a different case from
    // Absent, which has no mission file. Both end at the map's name.
    AddMap("Plain", "[Engine.KvMissionDescription]\nm_bStoryModeGame=True\n");
    AddFile("Missions.int", "[Story]\nID_NAME=Operation Story\nID_OBJECTIVE=Hold the room\n");
    AddFile("KvMenu.int", "[TERROHUNT]\nID_MISSION_ORDER=Clear the area\n");
    EXPECT_STREQ(*Manager->GetLocalizedMissionName(FString("Story")), "Operation Story");
    EXPECT_STREQ(*Manager->GetLocalizedMissionName(FString("Plain")), "Plain");
    EXPECT_STREQ(*Manager->GetLocalizedMissionName(FString("Absent")), "Absent");
    EXPECT_STREQ(*Manager->GetLocalizedMissionName(FString("")), "");

    Manager->SetCurrentMission(FString("Story"));
    Manager->SetCurrentMissionGameType(GAMETYPE_StoryMode);
    EXPECT_STREQ(*Manager->GetCurrentMissionObjectives(), "Hold the room");
    // Without a localisation file the objectives fall back in the same way as the name does, to
    // "Plain".
    Manager->SetCurrentMission(FString("Plain"));
    EXPECT_STREQ(*Manager->GetCurrentMissionObjectives(), "Plain");

    // A running game's objectives answer, outside the front end; a terrorist
    // hunt's are the generic text even then.
    AddLevel(0, 1, GAMETYPE_StoryMode);
    // The current mission is still Plain, so "Objective 2" can only have come from the running
    // level's objectives, whose text carries the status.
    Objectives()->m_eMissionStatus = 2;
    EXPECT_STREQ(*Manager->GetCurrentMissionObjectives(), "Objective 2");
    // The level and its status stay as they are; the change of type alone switches the answer.
    Manager->SetCurrentMissionGameType(GAMETYPE_TerroristHunt);
    EXPECT_STREQ(*Manager->GetCurrentMissionObjectives(), "Clear the area");
}

TEST_F(MissionTextsTest, DebriefingsFollowTheMissionsStatus)
{
    AddFile("KvMenu.int", "[DEBRIEF]\nMISSION_FAILED=Mission failed.\n"
                          "[TERROHUNT]\nID_MISSION_DEBRIEF=The area is clear.\n");
    AddFile("KvMissionObjectives.int", "[Game]\nHostageKilled=A hostage died.\n");
    // The second piece starts with an escaped line break, so the joined text is "Well done.", a
    // new line, then "Go home."
    AddFile("Missions.int", "[Story]\nID_MISSION_DEBRIEF=Well done.\nID_MISSION_DEBRIEF1=\\nGo home.\n");
    Describe("Story", "Missions");
    AddLevel(0, 1, GAMETYPE_StoryMode);
    // Status 1 is the success case, while 0 and 3 both give the failure text. Failure is decided
    // before the game type, so the hunt with status 3 still reads "Mission failed.", followed by
    // the text of its failure key on a new line. With status 1 a leftover failure key is ignored.
    const struct
    {
        BYTE Status;
        const char* FailureKey;
        EKvGameType Type;
        const char* Expected;
    } Cases[] = {
        {0, "", GAMETYPE_StoryMode, "Mission failed."},
        {3, "HostageKilled", GAMETYPE_TerroristHunt, "Mission failed.\nA hostage died."},
        {1, "HostageKilled", GAMETYPE_StoryMode, "Well done.\nGo home."},
        {1, "", GAMETYPE_PracticeMode, "Well done.\nGo home."},
        {1, "", GAMETYPE_TerroristHunt, "The area is clear."},
    };
    for (const auto& Case : Cases)
    {
        Objectives()->m_eMissionStatus = Case.Status;
        Objectives()->FailureKey = Case.FailureKey;
        Manager->SetCurrentMissionGameType(Case.Type);
        // The status is cast because a BYTE would be printed as a character.
        EXPECT_STREQ(*Manager->GetCurrentMissionDebriefing(), Case.Expected) << (INT)Case.Status << " " << Case.Type;
    }
}

TEST_F(MissionTextsTest, PicturesAreNamedByTheirPathsLastPartAndFallBackToTheDefaults)
{
    AddMap("Story", "[MENU]\nPreviewTexture=VQ8Menus.Preview.P_Story\nBriefingTexture=Pkg.Briefing.B_Story\n");
    // A path without dots is taken whole. An empty middle part leaves its dot in the name, so
    // "Pkg..B_Odd" gives ".B_Odd".
    AddMap("Flat", "[MENU]\nPreviewTexture=P_Flat\nBriefingTexture=Pkg..B_Odd\n");
    AddMap("Empty", "[MENU]\nPreviewTexture=\n");
    // The two campaign names have no map file here: their previews are fixed names, matched
    // without regard to letter case, and their briefings are the default. Empty shows that a key
    // without a value counts as a missing one.
    const struct
    {
        const char *Map, *Preview, *Briefing;
    } Cases[] = {
        {"campaignstart", "P_None", "B_Default"},
        {"CampaignEnd", "P_Finish", "B_Default"},
        {"Story", "P_Story", "B_Story"},
        {"Flat", "P_Flat", ".B_Odd"},
        {"Empty", "P_Default", "B_Default"},
        {"Absent", "P_Default", "B_Default"},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_STREQ(*Manager->GetPreviewTextureName(FString(Case.Map)), Case.Preview) << Case.Map;
        EXPECT_STREQ(*Manager->GetBriefingTextureName(FString(Case.Map)), Case.Briefing) << Case.Map;
    }

    // Missing pictures, and no default either: null, quietly.
    EXPECT_EQ(Manager->GetMissionPreviewTexture(FString("Story")), nullptr);
    EXPECT_EQ(Manager->GetMissionBriefingTexture(FString("Story")), nullptr);
    // The defaults are made only after the null checks above, which need the package to be without
    // them.
    UTexture* Default = AddPicture("Preview", "P_Default");
    UTexture* None = AddPicture("Preview", "P_None");
    UTexture* BriefingDefault = AddPicture("Briefing", "B_Default");
    EXPECT_EQ(Manager->GetMissionPreviewTexture(FString("Story")), Default);
    EXPECT_EQ(Manager->GetMissionPreviewTexture(FString("CAMPAIGNSTART")), None);
    // The name for this map is P_Finish, but no such picture was made, so the lookup falls back to
    // P_Default.
    EXPECT_EQ(Manager->GetMissionPreviewTexture(FString("CampaignEnd")), Default);
    EXPECT_EQ(Manager->GetMissionBriefingTexture(FString("Story")), BriefingDefault);
    // Once the map's own picture exists it wins over the default that the same call returned
    // before.
    UTexture* Story = AddPicture("Preview", "P_Story");
    EXPECT_EQ(Manager->GetMissionPreviewTexture(FString("Story")), Story);
    // The next test starts without them.
    for (UTexture* Picture : {Default, None, BriefingDefault, Story})
        delete Picture;
}

TEST_F(MissionTextsTest, TheBriefingSoundIsTheCampaignPositionInStoryAndPracticeOnly)
{
    Manager->m_aCampaignMissions.AddItem(FString("First"));
    Manager->m_aCampaignMissions.AddItem(FString("Second"));
    // The index is the position in the campaign list, counted from 0 and found ignoring letter
    // case. A map outside the list gives -1, and so does a listed map under another game type.
    const struct
    {
        EKvGameType Type;
        const char* Map;
        INT Expected;
    } Cases[] = {
        {GAMETYPE_StoryMode, "SECOND", 1},
        {GAMETYPE_PracticeMode, "first", 0},
        {GAMETYPE_StoryMode, "Third", -1},
        {GAMETYPE_TerroristHunt, "Second", -1},
        {GAMETYPE_None, "First", -1},
    };
    for (const auto& Case : Cases)
    {
        Manager->SetCurrentMissionGameType(Case.Type);
        EXPECT_EQ(Manager->GetSoundIndex(FString(Case.Map)), Case.Expected) << Case.Map << " " << Case.Type;
    }
}
