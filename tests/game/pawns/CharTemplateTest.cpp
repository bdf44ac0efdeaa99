// Character templates: the reader's line and key rules, the version gates,
// the item lines and their limits, the reports, the draws, the weapon list,
// and the text file's string reading.
#include <gtest/gtest.h>

#include <string>

#include "TemplateFiles.h"
#include "game/objects/XnKvCharTemplate.h"

namespace
{
// Two classes every test run has (package.class).
const char* const ClassA = "KvEngine.KvTerrorist";
// It must be another class than ClassA, because the draw tests tell which entry of a list was
// taken by the class name that comes back.
const char* const ClassB = "KvEngine.KvHostage";

// A version 8 template: weapons, grenades, tags and events as given, then
// personality, variation, skills, flashlight and gas mask.
std::string Template(const std::string& Weapons, const std::string& Grenades = "NbOfGrenade=1\n100, None.None\n",
                     const std::string& Rest = "NbOfTag=0\nNbOfSeePlayerEvent=0\nNbOfHearPlayerEvent=0\n",
                     const std::string& Personality = "Coward=0\nDeskJockey=0\nNormal=100\nHardened=0\n"
                                                      "SuicideBomber=0\nPSniper=0\n",
                     INT Version = 8)
{
    // The parts are joined with nothing between them, so an argument has to end with its own line
    // break. The order matters as well, because a section is looked for from where the last one
    // ended. A text for versions 5 to 7 needs its pawn section put in front of Weapons by the
    // caller.
    return "Version=" + std::to_string(Version) + "\nType=\"Terrorist\"\n" + Weapons + Grenades + Rest + Personality +
           "RndVariation=0\nAssault=75\nDemolitions=10\nElectronics=20\nSSniper=30\nStealth=40\nSelfControl=50\n"
           "Leadership=60\nObservation=70\nFlashlight=1\nGasMask=3\n";
}

// Count is written as given and not taken from Lines, so a test that adds a weapon line has to
// raise it too.
std::string Weapons(const std::string& Lines, INT Count)
{
    return "NbOfWeapon=" + std::to_string(Count) + "\n" + Lines;
}

// Compares whole lines, so a test has to spell out the complete report, template name included; a
// part of it is not found.
bool Logged(const FTemplateLog& Log, const std::string& Line)
{
    for (const std::string& L : Log.Lines)
        if (L == Line)
            return true;
    return false;
}
} // namespace

TEST(CharTemplate, ReadsEveryFieldOfAVersion8File)
{
    FTemplateFiles Files;
    // The text mixes the forms the reader accepts: a comment line first, line ends of two
    // characters, a bar that ends a line just as a line break does, and a quoted type with a blank
    // in it.
    Files.Add("Full", "// A full template\r\n"
                      "Version=8|Type=\"Elite guard\"\r\n"
                      "NbOfWeapon=2\r\n060, KvEngine.KvTerrorist\r\n040, None.None\r\n"
                      "NbOfGrenade=1\r\n100, KvEngine.KvHostage\r\n"
                      "NbOfTag=2\r\nGuardTag\r\nSecond tag\r\n"
                      "NbOfSeePlayerEvent=2\r\n1, SeenOnce\r\n0, SeenTwice\r\n"
                      "NbOfHearPlayerEvent=1\r\n7, Heard\r\n"
                      "Coward=10\r\nDeskJockey=20\r\nNormal=30\r\nHardened=15\r\nSuicideBomber=5\r\nPSniper=20\r\n"
                      "RndVariation=5\r\nAssault=75\r\nDemolitions=10\r\nElectronics=20\r\nSSniper=30\r\n"
                      "Stealth=40\r\nSelfControl=50\r\nLeadership=60\r\nObservation=70\r\n"
                      "Flashlight=3\r\nGasMask=2\r\n");
    FTemplateLog Log;
    FKvCharTemplate T;
    ASSERT_TRUE(T.Init("Full"));
    EXPECT_TRUE(Log.Lines.empty()) << Log.Lines[0];
    EXPECT_EQ(T.m_iVersion, 8);
    EXPECT_STREQ(*T.GetTemplateName(), "Full");
    ASSERT_EQ(T.m_aWeapons.Num(), 2);
    EXPECT_EQ(T.m_aWeapons(0).m_iChance, 60);
    EXPECT_STREQ(T.m_aWeapons(0).m_pClass->GetName(), "KvTerrorist");
    EXPECT_EQ(T.m_aWeapons(1).m_iChance, 100);
    // None.None is kept as an entry with a marker instead of being dropped. It has to hold its 40%
    // share, or those draws would find no entry and the total would fall short of 100.
    EXPECT_EQ(T.m_aWeapons(1).m_pClass, KV_NO_WEAPON);
    ASSERT_EQ(T.m_aGrenades.Num(), 1);
    ASSERT_EQ(T.m_aTags.Num(), 2);
    EXPECT_STREQ(T.m_aTags(1), "Second tag");
    // The personalities are running sums too, in the order of the file's keys: 10, 10+20=30,
    // 30+30=60, 60+15=75, 75+5=80 and 80+20=100.
    const INT Sums[PERSO_MAX] = {10, 30, 60, 75, 80, 100};
    for (INT i = 0; i < PERSO_MAX; i++)
        EXPECT_EQ(T.m_aiPersonality[i], Sums[i]);
    EXPECT_EQ(T.m_iRndVariation, 5);
    // The loop starts at 1 because Assault is 75 in the file and does not fit the pattern; the
    // skills after it run from 10 to 70 in steps of ten.
    for (INT i = 1; i < SKILL_MAX; i++)
        EXPECT_EQ(T.m_aiSkills[i], i * 10);
    EXPECT_EQ(T.m_iFlashlight, 3);
    EXPECT_EQ(T.m_iGasMask, 2);

    EXPECT_EQ(T.GetEventTag(0), FName("GuardTag"));
    // The file has two tags, so 2 is one past the end and -1 lies before the start. Both answer no
    // name instead of reaching outside the array.
    EXPECT_EQ(T.GetEventTag(2), FName(NAME_None));
    EXPECT_EQ(T.GetEventTag(-1), FName(NAME_None));
    FName Event(NAME_None);
    UBOOL bFlag = 0;
    ASSERT_TRUE(T.GetSeePlayerEvent(Event, bFlag, 0));
    EXPECT_EQ(Event, FName("SeenOnce"));
    EXPECT_TRUE(bFlag);
    ASSERT_TRUE(T.GetSeePlayerEvent(Event, bFlag, 1));
    // bFlag is still set from the first event, so this also shows that the call writes the flag
    // when it is 0 and does not just leave it.
    EXPECT_FALSE(bFlag);
    ASSERT_TRUE(T.GetHearPlayerEvent(Event, bFlag, 0));
    EXPECT_EQ(Event, FName("Heard"));
    EXPECT_FALSE(bFlag) << "only the digit 1 sets the flag";
    // The marker value shows that a failed lookup leaves the caller's name as it was; the file has
    // one hear event, so index 1 does not exist.
    Event = FName("Untouched");
    EXPECT_FALSE(T.GetHearPlayerEvent(Event, bFlag, 1));
    EXPECT_EQ(Event, FName("Untouched"));
}

TEST(CharTemplate, DrawsByRunningChances)
{
    FTemplateFiles Files;
    Files.Add("Draws", Template(Weapons("060, KvEngine.KvTerrorist\n040, None.None\n", 2),
                                "NbOfGrenade=1\n100, KvEngine.KvHostage\n"));
    FTemplateLog Log;
    FKvCharTemplate T;
    ASSERT_TRUE(T.Init("Draws"));
    EXPECT_TRUE(Log.Lines.empty());
    // The sums are 60 and 100. Draw 59 is still below 60 and takes the first weapon, while 60 is
    // not and goes on to the second, the entry for no weapon, which answers an empty name.
    for (INT Draw : {0, 59, 60, 99})
    {
        NextDraw(Draw);
        EXPECT_STREQ(*T.GetWeapon(), Draw < 60 ? ClassA : "") << Draw;
    }
    NextDraw(99);
    EXPECT_STREQ(*T.GetGrenade(), ClassB);
    NextDraw(0);
    // Coward and DeskJockey have sums of 0, and 0 is not above a draw of 0. Normal, with the sum
    // 100, is therefore the first that fits even for the lowest draw.
    EXPECT_EQ(T.GetTerroristPersonality(), PERSO_Normal);
}

TEST(CharTemplate, ReportsTotalsOtherThan100AndStillUsesTheLists)
{
    FTemplateFiles Files;
    Files.Add("Short", Template(Weapons("050, KvEngine.KvTerrorist\n030, KvEngine.KvHostage\n", 2), "NbOfGrenade=0\n",
                                "NbOfTag=0\nNbOfSeePlayerEvent=0\nNbOfHearPlayerEvent=0\n",
                                "Coward=0\nDeskJockey=0\nNormal=0\nHardened=0\nSuicideBomber=0\nPSniper=0\n"));
    FTemplateLog Log;
    FKvCharTemplate T;
    ASSERT_TRUE(T.Init("Short"));
    EXPECT_TRUE(Logged(Log, "Total weapon chance is 80% in template Short"));
    // An empty list counts as a total of 0 and is reported as well, which is why three reports are
    // expected.
    EXPECT_TRUE(Logged(Log, "Total grenade chance is 0% in template Short"));
    EXPECT_TRUE(Logged(Log, "Total personality chance is 0% in template Short"));
    EXPECT_EQ(Log.Lines.size(), 3u);
    // The weapon sums are 50 and 80, so draws 80 and 99 lie above both and give no weapon. With
    // the personality sums all 0 no draw can pick one, and Normal is the answer for each of them.
    for (INT Draw : {0, 49, 50, 79, 80, 99})
    {
        NextDraw(Draw);
        EXPECT_STREQ(*T.GetWeapon(), Draw < 50 ? ClassA : Draw < 80 ? ClassB : "") << Draw;
        NextDraw(Draw);
        EXPECT_EQ(T.GetTerroristPersonality(), PERSO_Normal);
    }
    // A second reading of the same file reports nothing more: the log has
    // each report once.
    FKvCharTemplate Again;
    ASSERT_TRUE(Again.Init("Short"));
    EXPECT_EQ(Log.Lines.size(), 3u);
}

TEST(CharTemplate, VersionsGateThePawnTagAndEventSectionsAndTheNameCleaning)
{
    FTemplateFiles Files;
    // The first pawn line would be taken for the weapon count if the pawn
    // section were not read.
    const std::string Pawns = "NbOfPawn=2\nNbOfWeapon=7 (a pawn line)\nPawnTwo\n";
    const std::string Sections = "NbOfTag=1\nTagged\nNbOfSeePlayerEvent=1\n1, Seen\nNbOfHearPlayerEvent=0\n";
    // This class does not exist, and that is what the test relies on: the report names the class
    // as it was looked up, which shows whether the word Silenced was cut off before.
    const std::string Old = Weapons("100, Kv3rdWeapons.SilencedXYZ\n", 1);
    const std::string None = "Coward=0\nDeskJockey=0\nNormal=100\nHardened=0\nSuicideBomber=0\nPSniper=0\n";
    // Version 5 reads the pawn section but not the tag and event sections. Their lines are still
    // in the text here, so the reader has to get past them to the keys that follow.
    Files.Add("V5", Template(Pawns + Old, "NbOfGrenade=1\n100, None.None\n", Sections, None, 5));
    Files.Add("V6", Template("NbOfPawn=0\n" + Old, "NbOfGrenade=1\n100, None.None\n", Sections, None, 6));
    Files.Add("V7", Template("NbOfPawn=0\n" + Old, "NbOfGrenade=1\n100, None.None\n", Sections, None, 7));
    // The text is the same as for V5 apart from the version. Without a pawn section the pawn line
    // "NbOfWeapon=7" is found first, so seven weapon lines are asked for and PawnTwo is read as
    // the first of them.
    Files.Add("V8", Template(Pawns + Old, "NbOfGrenade=1\n100, None.None\n", Sections, None, 8));
    const struct
    {
        const char* Name;
        INT Tags; // -1: not looked at
        const char* Missing; // the class the report names
    } Cases[] = {
        {"V5", 0, "Kv3rdWeapons.XYZ"},
        {"V6", 1, "Kv3rdWeapons.XYZ"},
        {"V7", 1, "Kv3rdWeapons.SilencedXYZ"},
        {"V8", -1, nullptr},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FTemplateLog Log;
        FKvCharTemplate T;
        ASSERT_TRUE(T.Init(Case.Name));
        if (Case.Tags >= 0)
        {
            // One number serves both lists because Sections holds exactly one tag and one
            // see-player event.
            EXPECT_EQ(T.m_aTags.Num(), Case.Tags);
            EXPECT_EQ(T.m_aSeePlayerEvents.Num(), Case.Tags);
            EXPECT_EQ(T.m_aiSkills[SKILL_Assault], 75) << "the keys after the gated sections are read";
        }
        if (Case.Missing)
        {
            EXPECT_TRUE(Logged(Log, std::string("Class ") + Case.Missing + " in template " + Case.Name +
                                        " doesn't exist."));
            // A class that cannot be found is reported and adds no entry, yet Init still succeeds.
            EXPECT_EQ(T.m_aWeapons.Num(), 0);
        }
        else
            // Version 8 took the pawn line's count and read the weapon lines
            // from the next line on.
            EXPECT_TRUE(Logged(Log, "Line \"PawnTwo\" in template V8 is not a number, a comma and a name"));
    }
}

TEST(CharTemplate, CleansOldWeaponNames)
{
    const struct
    {
        const char* Name;
        const char* Clean;
    } Cases[] = {
        {"Kv3rdWeapons.SilencedXYZ", "Kv3rdWeapons.XYZ"},
        {"Kv3rdWeapons.NormalMP5", "Kv3rdWeapons.MP5"},
        {"Kv3rdWeapons.CMagAK47", "Kv3rdWeapons.AK47"},
        {"Kv3rdWeapons.BuckShotgun", "Kv3rdWeapons.Shotgun"},
        {"Kv3rdWeapons.SlugShotgun", "Kv3rdWeapons.Shotgun"},
        // "Normal" is looked for first, anywhere in the rest.
        {"Kv3rdWeapons.SilencedNormal", "Kv3rdWeapons.edNormal"},
        {"Kv3rdWeapons.silencedXYZ", "Kv3rdWeapons.silencedXYZ"},
        {"KvWeapons.SilencedXYZ", "KvWeapons.SilencedXYZ"},
        {"Kv3rdWeapons.XYZ", "Kv3rdWeapons.XYZ"},
    };
    for (const auto& Case : Cases)
    {
        // The name is cleaned in place, so the literal has to be copied into a buffer that can be
        // written.
        char Name[FKvCharTemplate::NAME_BUFFER];
        appStrncpy(Name, Case.Name, sizeof(Name));
        // The cut is made right after the dot, by the length of the word found. In SilencedNormal
        // the word Normal is found, so the six letters "Silenc" go and "edNormal" stays. Letter
        // case counts, and names from other packages are left alone.
        FKvCharTemplate::CleanWeaponName(Name);
        EXPECT_STREQ(Name, Case.Clean) << Case.Name;
    }
}

TEST(CharTemplate, KeysAndLines)
{
    FTemplateFiles Files;
    // Keys in other letter case are found, a key glued to a letter or digit
    // is not; blank and comment lines between items are no items; a tag
    // keeps the blank before its comment.
    Files.Add("Lower", "version=5\ntype=T\nNbOfPawn=0\nNBOFWEAPON=2\n\n// a comment line\n100, KvEngine.KvTerrorist\n\n"
                       "  // another\n000, None.None\nNbOfGrenade=0\n");
    // Neither line holds the key by itself: one has a letter in front of it, the other a digit.
    // The search for it runs to the end of the text, so nothing is left for the weapon count,
    // although that line is well formed.
    Files.Add("Glued", "XVersion=8\n2Version=8\nNbOfWeapon=1\n100, KvEngine.KvTerrorist\n");
    Files.Add("Tags", "Version=6\nType=T\nNbOfPawn=0\nNbOfWeapon=0\nNbOfGrenade=0\nNbOfTag=2\nword //c\n\"quoted // kept\"|after bar\n");
    FTemplateLog Log;
    FKvCharTemplate Lower, Glued, Tags;
    // The file was added as "Lower", so this also shows that template names are found in other
    // letter case.
    ASSERT_TRUE(Lower.Init("lower"));
    EXPECT_EQ(Lower.m_iVersion, 5);
    // The count of 2 is met by the two item lines alone. The second has a chance of 000 and adds
    // nothing to the sum, but it is an entry all the same.
    ASSERT_EQ(Lower.m_aWeapons.Num(), 2);
    EXPECT_EQ(Lower.m_aWeapons(1).m_pClass, KV_NO_WEAPON);
    ASSERT_TRUE(Glued.Init("Glued"));
    EXPECT_EQ(Glued.m_iVersion, 0);
    EXPECT_EQ(Glued.m_aWeapons.Num(), 0) << "the version search read the whole text";
    ASSERT_TRUE(Tags.Init("Tags"));
    ASSERT_EQ(Tags.m_aTags.Num(), 2);
    EXPECT_STREQ(Tags.m_aTags(0), "word ");
    // The quotes shield the slashes from being taken as a comment and stay part of the tag. The
    // bar ends the line, so "after bar" does not belong to it.
    EXPECT_STREQ(Tags.m_aTags(1), "\"quoted // kept\"");
}

TEST(CharTemplate, LongNamesAndTagsStayInTheirBuffers)
{
    // "KvEngine." has 9 characters, and 118 more make 127, the longest name that is accepted. One
    // letter more must be refused.
    const std::string Name127 = "KvEngine." + std::string(118, 'N');
    const std::string Name128 = Name127 + "N";
    const std::string LongTag = std::string(511, 'a') + std::string(89, 'b');
    FTemplateFiles Files;
    Files.Add("Long", Template(Weapons("050, " + Name127 + "\n050, " + Name128 + "\n", 2), "NbOfGrenade=0\n",
                               "NbOfTag=2\n" + LongTag + "\nNbOfSeePlayerEvent=2\n1, " + std::string(128, 'e') +
                                   "\n1, Short\nNbOfHearPlayerEvent=0\n"));
    FTemplateLog Log;
    FKvCharTemplate T;
    ASSERT_TRUE(T.Init("Long"));
    // Both lines add nothing, but for different reasons: the name of 127 characters is looked up
    // and not found, the one of 128 is refused for its length.
    EXPECT_EQ(T.m_aWeapons.Num(), 0);
    EXPECT_TRUE(Logged(Log, "Class " + Name127 + " in template Long doesn't exist."));
    EXPECT_TRUE(Logged(Log, "A name in template Long is longer than 127 characters: \"050, " + Name128 + "\""));
    // The tag's first 511 characters, the rest read as the next tag line.
    ASSERT_EQ(T.m_aTags.Num(), 2);
    EXPECT_EQ(std::string(T.m_aTags(0)), std::string(511, 'a'));
    EXPECT_EQ(std::string(T.m_aTags(1)), std::string(89, 'b'));
    // The event name of 128 characters is dropped and the reader goes on with the next line, so
    // one of the two events is left.
    ASSERT_EQ(T.m_aSeePlayerEvents.Num(), 1);
    EXPECT_STREQ(T.m_aSeePlayerEvents(0).m_szEventName, "Short");
}

TEST(CharTemplate, AnEarlyEndAddsNoEntriesAndBadLinesAreReported)
{
    FTemplateFiles Files;
    // The count is far beyond the six lines that follow. The reader has to stop at the end of the
    // text and must not make entries, or room for them, by the count.
    Files.Add("Cut", "Version=8\nType=T\nNbOfWeapon=2000000000\n100, KvEngine.KvTerrorist\nno comma here\n1000, None.None\n"
                     "050, .KvTerrorist\n050, KvEngine..KvTerrorist\n050, Kv-Engine.X\n");
    Files.Add("Empty", "");
    FTemplateLog Log;
    FKvCharTemplate Cut, Empty;
    ASSERT_TRUE(Cut.Init("Cut"));
    // A four-digit chance is read as its first three digits, the comma
    // then missing.
    ASSERT_EQ(Cut.m_aWeapons.Num(), 1);
    EXPECT_TRUE(Logged(Log, "Line \"no comma here\" in template Cut is not a number, a comma and a name"));
    EXPECT_TRUE(Logged(Log, "Line \"1000, None.None\" in template Cut is not a number, a comma and a name"));
    // These three have a number, a comma and a name, so they pass as lines. The names themselves
    // are malformed: no package, an empty part between two dots, and a hyphen.
    for (const char* Bad : {".KvTerrorist", "KvEngine..KvTerrorist", "Kv-Engine.X"})
        EXPECT_TRUE(Logged(Log, std::string("Class ") + Bad + " in template Cut doesn't exist.")) << Bad;
    // The text ended within the weapons, so the later sections and keys keep their empty and zero
    // values.
    EXPECT_EQ(Cut.m_aGrenades.Num(), 0);
    EXPECT_EQ(Cut.m_iGasMask, 0);
    ASSERT_TRUE(Empty.Init("Empty")) << "a file that exists is read, whatever it holds";
    EXPECT_EQ(Empty.m_iVersion, 0);
    FKvCharTemplate Missing;
    EXPECT_FALSE(Missing.Init("Missing"));
    EXPECT_FALSE(Missing.Init(""));
    // A template whose file was not found can still be asked; with no entries the draw gives an
    // empty name.
    EXPECT_STREQ(*Missing.GetWeapon(), "");
}

TEST(CharTemplate, SkillsVaryByUpToTheVariation)
{
    FTemplateFiles Files;
    std::string Text = Template(Weapons("", 0));
    Files.Add("Fixed", Text);
    // The 14 in the replacements below is the length of "RndVariation=0". They work on copies of
    // Text, so this position holds for all three.
    const size_t At = Text.find("RndVariation=0");
    Files.Add("Varied", std::string(Text).replace(At, 14, "RndVariation=10"));
    Files.Add("Negative", std::string(Text).replace(At, 14, "RndVariation=-1"));
    // This number does not fit into a 32-bit INT, so the test asks no upper limit for it, just
    // that the skill does not fall below the file's 70.
    Files.Add("Huge", std::string(Text).replace(At, 14, "RndVariation=99999999999"));
    FKvCharTemplate Fixed, Varied, Negative, Huge;
    ASSERT_TRUE(Fixed.Init("Fixed") && Varied.Init("Varied") && Negative.Init("Negative") && Huge.Init("Huge"));
    // The variation is drawn anew for each question, so one round could pass by luck.
    for (INT i = 0; i < 50; i++)
    {
        EXPECT_EQ(Fixed.GetSkill(SKILL_Assault), 0.75f);
        // With 75 in the file and a variation of 10 the skill lies between 75 and 85, given as a
        // fraction of 100.
        const FLOAT Skill = Varied.GetSkill(SKILL_Assault);
        EXPECT_GE(Skill, 0.75f);
        EXPECT_LE(Skill, 0.85f);
        EXPECT_EQ(Negative.GetSkill(SKILL_Assault), 0.75f) << "a negative variation adds nothing";
        EXPECT_GE(Huge.GetSkill(SKILL_Observation), 0.70f);
    }
    // SKILL_MAX is one past the last skill and answers 0 instead of a value from beyond the array.
    EXPECT_EQ(Fixed.GetSkill(SKILL_MAX), 0.0f);
}

TEST(CharTemplate, UsedWeaponListCollectsNamesWithoutLoadingThem)
{
    FTemplateFiles Files;
    Files.Add("Old", Template("NbOfPawn=0\n" + Weapons("050, Kv3rdWeapons.SilencedXYZ\n050, None.None\n", 2),
                              "NbOfGrenade=2\n050, Kv3rdWeapons.SilencedFrag\n050, kv3rdweapons.xyz\n",
                              "NbOfTag=0\nNbOfSeePlayerEvent=0\nNbOfHearPlayerEvent=0\n",
                              "Coward=0\nDeskJockey=0\nNormal=100\nHardened=0\nSuicideBomber=0\nPSniper=0\n", 6));
    TArray<FString> Names;
    Names.AddItem(FString("Known.Gun"));
    FTemplateLog Log;
    // Two names join the one already listed. None.None adds nothing, and kv3rdweapons.xyz counts
    // as the cleaned Kv3rdWeapons.XYZ because letter case is ignored in the comparison.
    EXPECT_EQ(FKvCharTemplate::GetUsedWeaponList("Old", Names), 3);
    ASSERT_EQ(Names.Num(), 3);
    EXPECT_STREQ(*Names(1), "Kv3rdWeapons.XYZ");
    EXPECT_STREQ(*Names(2), "Kv3rdWeapons.SilencedFrag") << "grenade names are used as read";
    // These classes do not exist, which Init would report; here the names are just collected, so
    // the log has to stay empty.
    EXPECT_TRUE(Log.Lines.empty());
    EXPECT_EQ(FKvCharTemplate::GetUsedWeaponList("Nobody", Names), 0);
    EXPECT_EQ(Names.Num(), 3);
}

TEST(CharTemplate, TextFileReadsStringsLineByLine)
{
    FTemplateFiles Files;
    FTextFile* File = Files.Add("Strings", "Type=\"Two words\", x\n// Key=Commented\nKey=plain,rest\nLast=1\n");
    EXPECT_STREQ(*File->getfilename(), "..\\template\\Strings.tpt");
    // A quoted value ends at its closing quote and loses the quotes, so the ", x" after it is not
    // part of it.
    EXPECT_STREQ(*File->ReadString("Type="), "Two words");
    // The commented line is passed over although it holds the key, and a value without quotes ends
    // at the comma.
    EXPECT_STREQ(*File->ReadString("Key="), "plain");
    // The search goes forward from the last value read. Type= lies behind that place, so it is not
    // found again.
    EXPECT_STREQ(*File->ReadString("Type="), "") << "the text ended first";
}
