// Travel addresses: parsing, inheritance from a base, printing, options, the
// configuration and the stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/FConfigCacheIni.h"
#include "engine/XnURL.h"

namespace
{
// Checks how a travel address is taken apart, completed from a base, printed, stored and linked to
// the configuration. The parser reads its defaults from static members of FURL, so SetUp fixes
// them before each test and TearDown clears them through StaticExit; an expected value such as
// port 7777 or map Entry.vqm comes from there. Base builds the address that the travel tests
// inherit from, and OptionsOf flattens the option list so that its content and order are compared
// together.
class URLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FURL::DefaultProtocol = "xn";
        FURL::DefaultHost = "";
        FURL::DefaultPortal = "";
        FURL::DefaultMapExt = "vqm";
        FURL::DefaultSaveExt = "osa";
        FURL::DefaultMap = "Entry.vqm";
        FURL::DefaultServerGamePort = 7777;
        FURL::DefaultClientGamePort = 7778;
    }
    void TearDown() override { FURL::StaticExit(); }

    static std::vector<std::string> OptionsOf(const FURL& U)
    {
        std::vector<std::string> Result;
        for (INT i = 0; i < U.Options.Num(); i++)
            Result.push_back(*U.Options(i));
        return Result;
    }
    static FURL Base(std::initializer_list<const char*> Options)
    {
        // Parsing without a base gives map Home and portal Gate; the host is set by hand, so tests
        // can tell inherited parts from defaults.
        FURL U(nullptr, "Home#Gate", TRAVEL_Absolute);
        U.Host = "10.0.0.9";
        for (const char* O : Options)
            U.AddOption(O);
        return U;
    }
};

struct FParseCase
{
    const char* Text;
    // For a text with Valid 0, the remaining columns are the plain defaults: a failed parse keeps
    // nothing it has read, so other:Mission reports protocol xn.
    INT Valid;
    const char* Protocol;
    const char* Host;
    INT Port;
    const char* Map;
    const char* Portal;
};

TEST_F(URLTest, ParsesHostsMapsAndPortals)
{
    // A dot decides between host and map: a name ending in the map or save extension is a map, so
    // Mission.vqmx becomes a host with the default map. A single letter before the colon, as in
    // C:, is a drive and not a protocol. Mission/#Start ends with an empty portal, and of two #
    // marks the last counts.
    const FParseCase Cases[] = {
        {"Mission.vqm?Difficulty=2#Start", 1, "xn", "", 7777, "Mission.vqm", "Start"},
        {"192.168.0.1:7777/Mission", 1, "xn", "192.168.0.1", 7777, "Mission", ""},
        {"  10.1.1.1:9000", 1, "xn", "10.1.1.1", 9000, "Entry.vqm", ""},
        {"//1.2.3.4/Map", 1, "xn", "1.2.3.4", 7777, "Map", ""},
        {"C:\\Maps\\Mission.vqm", 1, "xn", "", 7777, "C:\\Maps\\Mission.vqm", ""},
        {"Save1.osa", 1, "xn", "", 7777, "Save1.osa", ""},
        {"Mission.vqmx", 1, "xn", "Mission.vqmx", 7777, "Entry.vqm", ""},
        {"Mission/Door/", 1, "xn", "", 7777, "Mission", "Door"},
        {"Mission/#Start", 1, "xn", "", 7777, "Mission", ""},
        {"Mission#A#B", 1, "xn", "", 7777, "Mission", "B"},
        {"other://1.2.3.4/Map/Door", 1, "other", "1.2.3.4", 7777, "Map/Door", ""},
        {"other:Mission", 0, "xn", "", 7777, "Entry.vqm", ""},
        {"/Mission", 0, "xn", "", 7777, "Entry.vqm", ""},
        {"Mission/Door/x", 0, "xn", "", 7777, "Entry.vqm", ""},
        {"", 0, "xn", "", 7777, "Entry.vqm", ""},
    };
    for (const FParseCase& C : Cases)
    {
        SCOPED_TRACE(C.Text);
        FURL U(nullptr, C.Text, TRAVEL_Absolute);
        EXPECT_EQ(U.Valid, C.Valid);
        EXPECT_STREQ(*U.Protocol, C.Protocol);
        EXPECT_STREQ(*U.Host, C.Host);
        EXPECT_EQ(U.Port, C.Port);
        EXPECT_STREQ(*U.Map, C.Map);
        EXPECT_STREQ(*U.Portal, C.Portal);
        if (!C.Valid)
        {
            EXPECT_EQ(U.Options.Num(), 0);
        }
    }
    FURL WithOption(nullptr, "Mission.vqm?Difficulty=2#Start", TRAVEL_Absolute);
    EXPECT_EQ(OptionsOf(WithOption), std::vector<std::string>{"Difficulty=2"});
}

TEST_F(URLTest, OptionsReplaceByKeyAndBaseOptionsAreInheritedByType)
{
    // Same key in another letter case: only the second stays.
    EXPECT_EQ(OptionsOf(FURL(nullptr, "?team=1?TEAM=2", TRAVEL_Absolute)), std::vector<std::string>{"TEAM=2"});

    FURL Rel = Base({"LOAD", "quiet", "Name=Ann"});
    // A relative address takes host, map and portal from the base. Of its options Name=Ann passes
    // on while LOAD and quiet are dropped, and the new option goes behind the inherited one.
    FURL R(&Rel, "?Team=1", TRAVEL_Relative);
    EXPECT_EQ(R.Valid, 1);
    EXPECT_STREQ(*R.Map, "Home");
    EXPECT_STREQ(*R.Host, "10.0.0.9");
    EXPECT_STREQ(*R.Portal, "Gate");
    EXPECT_EQ(OptionsOf(R), (std::vector<std::string>{"Name=Ann", "Team=1"}));

    // Partial: the options only.
    FURL P(&Rel, "Other", TRAVEL_Partial);
    EXPECT_STREQ(*P.Map, "Other");
    EXPECT_STREQ(*P.Host, "");
    EXPECT_EQ(OptionsOf(P), std::vector<std::string>{"Name=Ann"});

    // Absolute: only the player options, and only those not given anew.
    FURL Abs = Base({"Name=Ann", "Skill=3"});
    EXPECT_EQ(OptionsOf(FURL(&Abs, "Other", TRAVEL_Absolute)), std::vector<std::string>{"Name=Ann"});
    EXPECT_EQ(OptionsOf(FURL(&Abs, "Other?Name=Bob", TRAVEL_Absolute)), std::vector<std::string>{"Name=Bob"});
    // Another protocol inherits nothing.
    EXPECT_TRUE(OptionsOf(FURL(&Abs, "other:Map", TRAVEL_Absolute)).empty());

    FURL Q(nullptr, "Map?Name=Ann?Listen?Skill", TRAVEL_Absolute);
    Q.AddOption("name=Bob");  // keeps its place
    Q.AddOption("Listen");    // a bare word matches whole
    Q.AddOption("Skill=4");   // a bare word is not the key "Skill="
    EXPECT_EQ(OptionsOf(Q), (std::vector<std::string>{"name=Bob", "Listen", "Skill", "Skill=4"}));
    EXPECT_STREQ(Q.GetOption("NAME=", "none"), "Bob");
    EXPECT_STREQ(Q.GetOption("Team=", "none"), "none");
    // An empty key matches the first option at once, and with nothing to cut off the whole text
    // comes back.
    EXPECT_STREQ(Q.GetOption("", nullptr), "name=Bob");
    EXPECT_TRUE(Q.HasOption("listen"));
    // HasOption compares whole options, so a beginning is not enough.
    EXPECT_FALSE(Q.HasOption("Skil"));
}

TEST_F(URLTest, PrintsOnlyWhatDiffersFromTheDefaults)
{
    FURL U("Mission");
    EXPECT_STREQ(*U.String(0), "Mission");
    // A port other than the default is printed even without a host.
    U.Port = 7778;
    EXPECT_STREQ(*U.String(0), ":7778/Mission");
    U.Port = 7777;
    U.Host = "1.2.3.4";
    U.AddOption("Name=Ann");
    U.Portal = "Door";
    EXPECT_STREQ(*U.String(0), "1.2.3.4/Mission?Name=Ann#Door");
    EXPECT_STREQ(*U.String(1), "xn://1.2.3.4/Mission?Name=Ann#Door");
    U.Protocol = "other";
    // A protocol other than the default appears even in the short form, here without // since no
    // host follows.
    U.Host = "";
    EXPECT_STREQ(*U.String(0), "other:Mission?Name=Ann#Door");

    EXPECT_TRUE(FURL("M").IsLocalInternal());
    EXPECT_FALSE(FURL(nullptr, "1.2.3.4/M", TRAVEL_Absolute).IsLocalInternal());
    EXPECT_TRUE(FURL(nullptr, "1.2.3.4/M", TRAVEL_Absolute).IsInternal());

    // Text past the parser's buffer is cut.
    const std::string Long = "M?" + std::string(1100, 'a');
    // The buffer keeps 1023 characters: 2 for M? and 1021 of the 1100 letters.
    EXPECT_EQ(FURL(nullptr, Long.c_str(), TRAVEL_Absolute).Options(0).Len(), 1021);
}

TEST_F(URLTest, StoredFormKeepsTheClientPortFromLicensee20)
{
    FURL U(nullptr, "1.2.3.4:99/Mission?Name=Ann#Door", TRAVEL_Absolute);
    U.ClientPort = 4242;
    for (INT Licensee : {21, 19})
    {
        SCOPED_TRACE(Licensee);
        FBufferArchive Writer;
        Writer.LicenseeVersion = Licensee;
        Writer << U;
        FBufferReader Reader(Writer.Bytes);
        Reader.LicenseeVersion = Licensee;
        FURL Back("Other");
        // Stale values, so the checks show that loading sets both: Valid becomes 1, and a client
        // port missing at licensee 19 becomes 0, not 5.
        Back.ClientPort = 5;
        Back.Valid = 0;
        Reader << Back;
        EXPECT_FALSE(Reader.ErrorFlag);
        EXPECT_TRUE(Reader.AtEnd());
        EXPECT_STREQ(*Back.String(1), *U.String(1));
        EXPECT_EQ(Back.Port, 99);
        EXPECT_EQ(Back.Valid, 1);
        EXPECT_EQ(Back.ClientPort, Licensee >= 20 ? 4242 : 0);
    }
}

TEST_F(URLTest, DefaultsAndPlayerOptionsComeFromTheConfiguration)
{
    GConfig->SetString("URL", "Protocol", "xn");
    GConfig->SetString("URL", "Name", "oruplayer");
    GConfig->SetString("URL", "MapExt", "");
    GConfig->SetString("URL", "SaveExt", "osa");
    GConfig->SetString("URL", "ServerGamePort", "7000");
    FURL::StaticInit();
    EXPECT_STREQ(*FURL::DefaultName, "User");
    // The dot is added even when the extension is empty.
    EXPECT_STREQ(*FURL::DefaultMap, "Entry.");
    EXPECT_STREQ(*FURL::DefaultLocalMap, "Entry.");
    EXPECT_EQ(FURL::DefaultServerGamePort, 7000);
    GConfig->SetString("URL", "MapExt", "vqm");
    FURL::StaticInit();
    EXPECT_STREQ(*FURL::DefaultMap, "Entry.vqm");
    // Clears the defaults; TearDown calls it again, so it has to bear being repeated.
    FURL::StaticExit();
    EXPECT_STREQ(*FURL::DefaultProtocol, "");
    EXPECT_STREQ(*FURL::DefaultSaveExt, "");

    // Options of any length are saved and loaded whole.
    const std::string LongName = std::string(40000, 'n');
    FURL U("Map");
    U.AddOption(("Name=" + LongName).c_str());
    U.AddOption("Team=2");
    U.AddOption("Listen");
    U.SaveURLConfig("DefaultPlayer", "NAME", "User");
    U.SaveURLConfig("DefaultPlayer", "Team", "User");
    U.SaveURLConfig("DefaultPlayer", "Listen", "User");
    GConfig->SetString("DefaultPlayer", "Face", "Round", "User");
    FURL L("Map");
    L.AddOption("Team=9");
    L.LoadURLConfig("DefaultPlayer", "User");
    // Team=2 replaces Team=9 in its place, and Name and Face are appended. Listen was passed to
    // SaveURLConfig too but is a bare word without a value, so nothing of it comes back.
    ASSERT_EQ(L.Options.Num(), 3);
    EXPECT_STREQ(*L.Options(0), "Team=2");
    EXPECT_EQ(std::string(*L.Options(1)), "Name=" + LongName);
    EXPECT_STREQ(*L.Options(2), "Face=Round");
}
} // namespace
