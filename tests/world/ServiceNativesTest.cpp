// The game's service natives of the actor classes and the player
// controller's pad keys, travel options and console.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "core/FConfigCacheIni.h"
#include "core/FFileManager.h"
#include "core/XnSystem.h"
#include "engine/XnGameHooks.h"
#include "engine/XnGame.h"
#include "engine/XnInput.h"
#include "game/XnKvGame.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "mesh/XnPrimitive.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "ps2render/effects/XnPS2FlashBang.h"
#include "script/XnNative.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tests/fixtures/StructFixture.h"
#include "tests/fixtures/ThrowingError.h"
#include "world/XnController.h"
#include "world/XnEngineClasses.h"
#include "world/XnEngineNatives.h"
#include "world/XnGameUtilities.h"

// A game engine that records the travels handed to it and answers one
// console command.
class UServiceTestEngine : public UGameEngine
{
    DECLARE_CLASS(UServiceTestEngine, UGameEngine, 0, Engine)
public:
    std::vector<std::string> Travels;
    UServiceTestEngine() {}
    // Only "Echo" is handled, in any letter case. Other commands return 0 and write nothing, which
    // the console test sees as an empty answer.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override
    {
        if (appStricmp(Cmd, "Echo") != 0)
            return 0;
        Ar.Log("echoed");
        return 1;
    }
};
IMPLEMENT_CLASS(UServiceTestEngine)

// Input whose bindings are a table, with a recorded SetKey.
class UServiceTestInput : public UInput
{
    DECLARE_CLASS(UServiceTestInput, UInput, 0, Engine)
public:
    // The key code bound to each command. Names are matched exactly, and a command without an
    // entry answers 0, which stands for unbound.
    std::map<std::string, INT> Bound;
    // The texts handed to SetKey, in order; the rebinding test compares them with what is left of
    // the command after its prefix.
    std::vector<std::string> SetKeys;
    UServiceTestInput() {}
    INT GetKey(const char* Command, UBOOL) override
    {
        auto It = Bound.find(Command);
        return It == Bound.end() ? 0 : It->second;
    }
    void SetKey(const char* Str) override { SetKeys.push_back(Str); }
    // Key 200 is the only one with an action, so an answer of "Fire" shows that the byte argument
    // arrived unchanged.
    FString GetActionKey(INT Key) override { return Key == 200 ? FString("Fire") : FString(); }
};
IMPLEMENT_CLASS(UServiceTestInput)

// An audio subsystem that records what it is asked.
class UServiceTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UServiceTestAudio, UAudioSubsystem, 0, Engine)
public:
    // One line of text per recorded request, in order. A null actor is written as "None", so a
    // sound without a source can be told from one with a source.
    std::vector<std::string> Calls;
    UServiceTestAudio() {}
    UBOOL Init() override { return 1; }
    UBOOL PlaySound(AActor* Actor, USound*, INT Slot, INT Flags) override
    {
        Calls.push_back(std::string("PlaySound ") + (Actor ? Actor->GetName() : "None") + " " +
                        std::to_string(Slot) + " " + std::to_string(Flags));
        return 1;
    }
    void SND_SetSoundOptions() override { Calls.push_back("SetSoundOptions"); }
    void SND_ChangeVolume_TypeSound(INT Slot, FLOAT Db) override
    {
        // The volume is cut to a whole number for the text, so -12.0 is logged as "-12".
        Calls.push_back("ChangeVolume " + std::to_string(Slot) + " " + std::to_string((INT)Db));
    }
    UBOOL SND_IsSoundPlaying(AActor*, USound*) override { return 1; }
    // Answers one more than Force, so a forwarded 4 comes back as 5 and cannot be mistaken for the
    // 0 given without audio.
    INT PlayMusic(USound*, INT Force) override { return Force + 1; }
};
IMPLEMENT_CLASS(UServiceTestAudio)

// Player controllers that record the sounds offered to them.
class AHearingController : public APlayerController
{
    DECLARE_ENGINE_CLASS(AHearingController, APlayerController, 0, Engine)
public:
    std::vector<std::string> Heard;
    AHearingController() {}
    // Records the offer instead of playing anything. The radius is kept because it tells a
    // simulated call (0) from a plain one (80).
    void CheckHearSound(AActor* Maker, INT Slot, USound*, FVector, FLOAT Radius, INT) override
    {
        Heard.push_back(std::string(Maker->GetName()) + " " + std::to_string(Slot) + " " +
                        std::to_string((INT)Radius));
    }
};
IMPLEMENT_CLASS(AHearingController)
class AHearingAI : public AAIController
{
    DECLARE_ENGINE_CLASS(AHearingAI, AAIController, 0, Engine)
public:
    // How many sounds were offered; for the AI the tests need the count alone.
    INT Offers = 0;
    AHearingAI() {}
    void CheckHearSound(AActor*, INT, USound*, FVector, FLOAT, INT) override { Offers++; }
};
IMPLEMENT_CLASS(AHearingAI)

namespace
{
// The engine, its client and one viewport with a canvas in an 8-pixel font
// 40 pixels wide; the engine is g_pEngine while the fixture lives.
struct FServiceFixture : FLevelFixture
{
    UServiceTestEngine* Engine;
    UNullClient* Client;
    UNullViewport* Viewport;
    UFont* Font;
    UServiceTestInput* Input;
    APlayerController* Controller;
    // The engine that was global before the fixture, put back by the destructor. It must be read
    // before g_pEngine is replaced.
    UEngine* SavedEngine;

    FServiceFixture()
    {
        SavedEngine = g_pEngine;
        Engine = NewTestObject<UServiceTestEngine>();
        Client = NewBareObject<UNullClient>("ServiceClient");
        Viewport = NewBareObject<UNullViewport>("ServiceViewport");
        Viewport->SizeX = 40;
        Viewport->Canvas = NewTestObject<UCanvas>();
        Font = NewTestObject<UFont>();
        Font->CharsPerPage = 256;
        // Placement new on the array appends a page and constructs it in place, so Page points
        // into the font's own storage.
        FFontPage* Page = new (Font->Pages) FFontPage;
        // There is an entry for each possible byte value, so any character code finds a glyph, and
        // all of them start out 8 pixels wide.
        for (INT i = 0; i < 256; i++)
            Page->Characters.AddItem(FFontCharacter{0, 0, 8, 8});
        Viewport->Canvas->Font = Font;
        // The natives under test find canvas, font and input by walking from g_pEngine over the
        // client to its viewport, so the whole chain must be linked.
        Client->Viewports.AddItem(Viewport);
        Engine->Client = Client;
        g_pEngine = Engine;
        Input = NewBareObject<UServiceTestInput>("ServiceInput");
        Viewport->Input = Input;
        Controller = Spawn<APlayerController>();
        // Controller and viewport point at each other. Tests cut one side, by setting Player to
        // null, to check the case without a viewport.
        Controller->Player = Viewport;
        Viewport->Actor = Controller;
    }
    ~FServiceFixture() { g_pEngine = SavedEngine; }

    // The console lines as they are stored, which is newest first: index 0 holds the latest.
    std::vector<std::string> History() const
    {
        std::vector<std::string> Lines;
        for (INT i = 0; i < Engine->ConsoleMessageCount; i++)
            Lines.push_back(*Engine->ConsoleMessages[i]);
        return Lines;
    }
};

// Runs a native of Self over assembled arguments; checks that it read them
// all and stepped over the end of the list.
template <class R, class S, class T>
R RunNative(S* Self, void (T::*Exec)(FFrame&, void*), FScriptAssembler& A, R Result = R())
{
    // The end of the argument list is added here, so callers append the arguments alone. This
    // changes the assembler, which is why each call needs a fresh one.
    A.EndParms().Token(EX_Nothing);
    FFrame Stack(Self);
    Stack.Code = A.Code.data();
    (Self->*Exec)(Stack, &Result);
    // The last byte is the extra EX_Nothing placed after the argument list. A native that reads
    // one argument too few or too many leaves Code somewhere else.
    EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    return Result;
}

FScriptAssembler& Str(FScriptAssembler& A, const char* S) { return A.Token(EX_StringConst).Str(S); }
// A colour argument as its four bytes (blue, green, red, alpha).
FScriptAssembler& Color(FScriptAssembler& A, FColor C)
{
    // Blue goes into the lowest byte. FColor(10, 20, 30, 40) becomes 0x280A141E: alpha 0x28, red
    // 0x0A, green 0x14, blue 0x1E. The shifts are done unsigned, so a large alpha cannot overflow
    // a signed value.
    return A.IntConst((INT)((DWORD)C.B | (DWORD)C.G << 8 | (DWORD)C.R << 16 | (DWORD)C.A << 24));
}

// A file manager without files that answers FindFiles from a table of
// patterns.
class FListingFiles : public FFileManagerBasic
{
public:
    FArchive* CreateFileReader(const char*, DWORD, FOutputDevice*) override { return nullptr; }
    FArchive* CreateFileWriter(const char*, DWORD, FOutputDevice*) override { return nullptr; }
    INT FileExist(const char*) override { return 0; }
    INT FileSize(const char*) override { return -1; }
    INT Delete(const char*, INT, INT) override { return 0; }
    // The file names for each pattern. Looking up a pattern that is not listed adds an empty
    // entry, so it simply finds no files.
    std::map<std::string, std::vector<std::string>> Listings;
    // The patterns in the order they were searched, which shows the paths that were used and those
    // that were skipped.
    std::vector<std::string> Asked;
    TArray<FString> FindFiles(const char* Pattern, INT, INT) override
    {
        Asked.push_back(Pattern);
        TArray<FString> Result;
        for (const std::string& Name : Listings[Pattern])
            Result.AddItem(FString(Name.c_str()));
        return Result;
    }
};
} // namespace

TEST(ServiceNatives, TheirNumbersAndNamesReachThem)
{
    // A number passes if its entry differs from the one in GNativesBeforeEngine, so an entry the
    // engine never replaced is caught.
    for (INT Number : {539, 1520, 2620, 549, 550, 551, 552, 1231, 1279, 233, 3546, 2706, 2707, 2710, 1803, 546})
        EXPECT_NE(GNatives[Number], GNativesBeforeEngine[Number]) << Number;
    for (const char* Name : {"intAPlayerControllerexecClientTravel", "intAVolumeexecEncompasses",
                             "intALevelInfoexecGetLocalURL", "intAGameInfoexecGetNetworkNumber",
                             "intAPlayerControllerexecGetDefaultURL", "intAActorexecConsoleCommand",
                             "intAKConstraintexecKGetConstraintForce", "intAActorexecKAddImpulse"})
    {
        void* Found = nullptr;
        // The lookups are asked in turn until one knows the name. Empty slots are skipped, since
        // calling one would call a null pointer.
        for (INT Slot = 0; Slot < 32 && !Found; Slot++)
            if (UPackage::GNativeLookupFuncs[Slot])
                Found = UPackage::GNativeLookupFuncs[Slot](Name);
        EXPECT_NE(Found, nullptr) << Name;
    }
}

// Start-up fills the name lookups 0 to 24 and leaves the rest empty; slot
// 24 is the game's, through its hook (empty without the game).
TEST(ServiceNatives, StartUpFillsTheLookupSlotsUpTo24Only)
{
    // The lookup table is global and used by other tests, so it is copied here and written back at
    // the end, together with the game's hook.
    FNativeLookup Saved[MAX_NATIVE_LOOKUPS];
    memcpy(Saved, UPackage::GNativeLookupFuncs, sizeof(Saved));
    const FNativeLookup GameLookup = GGameHooks.MenuNativeLookup;
    ASSERT_NE(GameLookup, nullptr);
    for (const bool WithGame : {true, false})
    {
        SCOPED_TRACE(WithGame);
        GGameHooks.MenuNativeLookup = WithGame ? GameLookup : nullptr;
        // The table is cleared first, so an entry found afterwards was put there by the call
        // below.
        memset(UPackage::GNativeLookupFuncs, 0, sizeof(Saved));
        InstallEngineNativeLookups();
        for (INT Slot = 0; Slot < MAX_NATIVE_LOOKUPS; Slot++)
            EXPECT_EQ(UPackage::GNativeLookupFuncs[Slot] != nullptr, Slot < 24 || (Slot == 24 && WithGame)) << Slot;
        // Slot 24 must hold exactly the hook, which in the second round is null.
        EXPECT_EQ(UPackage::GNativeLookupFuncs[24], GGameHooks.MenuNativeLookup);
    }
    GGameHooks.MenuNativeLookup = GameLookup;
    memcpy(UPackage::GNativeLookupFuncs, Saved, sizeof(Saved));
}

TEST(ServiceNatives, MapNamesStepThroughTheSearchPaths)
{
    FListingFiles Files;
    Files.Listings["Maps/*.vqm"] = {"A.vqm", "B.vqm", "C.vqm"};
    Files.Listings["More/*.vqm"] = {"b.VQM"};
    Files.Listings["Maps/X*.vqm"] = {};
    FFileManager* SavedFiles = GFileManager;
    GFileManager = &Files;
    USystem* SavedSys = GSys;
    GSys = NewTestObject<USystem>();
    GSys->Paths.AddItem(FString("Maps/*.vqm"));
    GSys->Paths.AddItem(FString("Textures/*.utx"));
    // A path longer than any fixed buffer is used whole.
    const std::string Deep = std::string(300, 'd') + "/*.vqm";
    GSys->Paths.AddItem(FString(Deep.c_str()));
    GSys->Paths.AddItem(FString("More/*.vqm"));
    const FString SavedExt = FURL::DefaultMapExt;
    // The extension selects the search paths: the one ending in .utx does not match and is not
    // searched.
    FURL::DefaultMapExt = "vqm";

    struct FCase
    {
        // Stepping wraps at both ends of the list A, B, C: forward from C gives A, backward from A
        // gives C. A current map that is not found gives the first name in either direction.
        const char* Current;
        INT Direction;
        const char* Expected;
    } Cases[] = {
        {"C.vqm", 1, "A.vqm"}, {"A.vqm", -1, "C.vqm"}, {"A.vqm", 1, "B.vqm"}, {"Nowhere.vqm", 1, "A.vqm"},
        // The current map is matched exactly.
        {"c.vqm", -1, "A.vqm"},
    };
    for (const FCase& C : Cases)
        EXPECT_STREQ(*AActor::GetMapName(FString(""), FString(C.Current), C.Direction), C.Expected) << C.Current;
    // "b.VQM" of the second path is the same map as "B.vqm": listed once.
    EXPECT_STREQ(*AActor::GetMapName(FString(""), FString("B.vqm"), 1), "C.vqm");
    EXPECT_EQ(Files.Asked[0], "Maps/*.vqm");
    EXPECT_EQ(Files.Asked[1], std::string(300, 'd') + "/*.vqm");
    // Six calls were made, five from the table and one after it, and each searched the three .vqm
    // paths: 18 searches.
    EXPECT_EQ(Files.Asked.size(), 3u + 5 * 3u);
    // The prefix goes in front of the star, so the first path becomes "Maps/X*.vqm". No path finds
    // a file, and the answer is an empty name.
    EXPECT_STREQ(*AActor::GetMapName(FString("X"), FString("A.vqm"), 1), "");

    // Files is a local object, so the global pointer to it must be replaced before the test
    // returns.
    FURL::DefaultMapExt = SavedExt;
    GSys = SavedSys;
    GFileManager = SavedFiles;
}

TEST(ServiceNatives, TimeText)
{
    struct FCase
    {
        // Seconds have two digits in every row, while bPad affects the minutes: 75 gives "1:15" or
        // "01:15". Negative times show as zero. The largest INT is 35791394 minutes and 7 seconds,
        // which checks that nothing overflows on the way.
        INT Seconds;
        UBOOL bPad;
        const char* Expected;
    } Cases[] = {
        {75, 0, "1:15"}, {75, 1, "01:15"}, {59, 0, "0:59"}, {600, 1, "10:00"}, {-5, 0, "0:00"}, {0, 1, "00:00"},
        {2147483647, 0, "35791394:07"},
    };
    for (const FCase& C : Cases)
        EXPECT_STREQ(*AActor::ConvertIntTimeToString(C.Seconds, C.bPad), C.Expected) << C.Seconds;
    FServiceFixture F;
    FScriptAssembler A;
    // The same conversion through the script native, with the seconds first and the padding flag
    // second.
    A.IntConst(75).Token(EX_True);
    EXPECT_STREQ(*RunNative(F.Spawn(), &AActor::execConvertIntTimeToString, A, FString()), "01:15");
}

TEST(ServiceNatives, ConsoleMessagesWrapToTheViewport)
{
    struct FCase
    {
        // Five glyphs of 8 pixels fill the 40 pixel line. In "ab cdefgh" the e no longer fits, so
        // the line breaks at the space; the "cd" already read takes 16 pixels of the new line,
        // which is full after "cdefg" and leaves "h".
        const char* Message;
        std::vector<std::string> Expected; // newest first
    } Cases[] = {
        {"hello world", {"world", "hello"}},
        {"abcdefghij", {"fghij", "abcde"}},
        {"short", {"short"}},
        // After a break at a space, what followed it counts on the new line.
        {"ab cdefgh", {"h", "cdefg", "ab"}},
        {"", {}},
    };
    for (const FCase& C : Cases)
    {
        // A new fixture for each message, so the history starts empty.
        FServiceFixture F;
        AActor::AddWrappedMessageToConsole(FString(C.Message), FColor(1, 2, 3, 4));
        EXPECT_EQ(F.History(), C.Expected) << C.Message;
    }
    {
        // A glyph wider than the viewport still ends its line.
        FServiceFixture F;
        // With W at 50 pixels in a 40 pixel line, each W gets a line of its own. The text must
        // still advance by one glyph per line and must not produce empty lines.
        F.Font->Pages(0).Characters('W').USize = 50;
        AActor::AddWrappedMessageToConsole(FString("aWWb"), FColor(0, 0, 0, 0));
        EXPECT_EQ(F.History(), (std::vector<std::string>{"b", "W", "W", "a"}));
    }
    {
        // A remapped font: a character without an entry measures as a space.
        FServiceFixture F;
        F.Font->bRemapped = 1;
        F.Font->RemapTable.Set('a', 'a');
        // The z characters have no remap entry and take the width of a space, now 1 pixel. Four
        // a's make 32 and eight z's add 8, exactly 40, so the text stays on one line.
        F.Font->Pages(0).Characters(' ').USize = 1;
        AActor::AddWrappedMessageToConsole(FString("aaaazzzzzzzz"), FColor(0, 0, 0, 0));
        EXPECT_EQ(F.History(), (std::vector<std::string>{"aaaazzzzzzzz"}));
    }
    {
        // The 33rd line drops the oldest; colours move with their lines.
        FServiceFixture F;
        // Messages m0 to m32 go into 32 places: m0 is dropped and m1 ends up last. The red value
        // equals the message number, so the colour check shows that colours shift along with the
        // text.
        for (INT i = 0; i < 33; i++)
            AActor::AddWrappedMessageToConsole(FString::Printf("m%i", i), FColor((BYTE)i, 0, 0, 0));
        EXPECT_EQ(F.Engine->ConsoleMessageCount, 32);
        EXPECT_STREQ(*F.Engine->ConsoleMessages[0], "m32");
        EXPECT_STREQ(*F.Engine->ConsoleMessages[31], "m1");
        EXPECT_EQ(F.Engine->ConsoleMessageColors[31].R, 1);
        // Without a viewport nothing is added.
        F.Client->Viewports.Empty();
        AActor::AddWrappedMessageToConsole(FString("late"), FColor(0, 0, 0, 0));
        // The newest line is still m32, so the late message was dropped.
        EXPECT_STREQ(*F.Engine->ConsoleMessages[0], "m32");
    }
    {
        // Through the native, with its colour.
        FServiceFixture F;
        FScriptAssembler A;
        Str(A, "hi");
        Color(A, FColor(10, 20, 30, 40));
        RunNative<INT>(F.Spawn(), &AActor::execAddMessageToConsole, A);
        EXPECT_EQ(F.History(), (std::vector<std::string>{"hi"}));
        EXPECT_EQ(F.Engine->ConsoleMessageColors[0], FColor(10, 20, 30, 40));
    }
}

TEST(ServiceNatives, PlayerRowsSortByTheGameTypesOrder)
{
    // Makes a row with just the fields the order looks at; the other fields keep their defaults.
    auto Row = [](const char* Name, INT DeathMatch, INT Rank, UBOOL bUnranked = 0) {
        FPlayerMenuInfo Info;
        Info.PlayerName = Name;
        Info.DeathMatchScore = DeathMatch;
        Info.RankScore = Rank;
        Info.bUnranked = bUnranked;
        return Info;
    };
    // The row without a name and the unranked row get the highest scores on purpose: they must
    // still sort behind C and D. "Stale" lies beyond the count of 4 used below.
    auto Fill = [&] {
        g_stPlayerMenuInfo[0] = Row("", 50, 50);
        g_stPlayerMenuInfo[1] = Row("U", 99, 99, 1);
        g_stPlayerMenuInfo[2] = Row("D", 5, 3);
        g_stPlayerMenuInfo[3] = Row("C", 9, 1);
        g_stPlayerMenuInfo[4] = Row("Stale", 0, 0);
    };
    auto Names = [](INT Count) {
        std::vector<std::string> Out;
        for (INT i = 0; i < Count; i++)
            Out.push_back(*g_stPlayerMenuInfo[i].PlayerName);
        return Out;
    };
    Fill();
    SortFPlayerMenuInfo(4, 6);
    // Game type 6 orders by DeathMatchScore, so C with 9 comes before D with 5. The unranked U
    // follows, and the nameless row comes last.
    EXPECT_EQ(Names(4), (std::vector<std::string>{"C", "D", "U", ""}));
    // Rows from the count on are emptied.
    EXPECT_STREQ(*g_stPlayerMenuInfo[4].PlayerName, "");
    // The nameless row kept its score of 50 when it moved to the end: whole rows are moved, not
    // just names.
    EXPECT_EQ(g_stPlayerMenuInfo[3].DeathMatchScore, 50);
    EXPECT_EQ(g_stPlayerMenuInfo[31].RankScore, 0);
    Fill();
    SortFPlayerMenuInfo(4, 1);
    // Game type 1 orders by RankScore instead, which swaps the two: D has 3 and C has 1.
    EXPECT_EQ(Names(2), (std::vector<std::string>{"D", "C"}));

    // The finer order: lower penalty, then higher tie-break.
    FPlayerMenuInfo A = Row("A", 0, 1), B = Row("B", 0, 1);
    B.RankPenalty = 1;
    EXPECT_LT(ComparePlayerMenuInfo(A, B, 1), 0);
    B.RankPenalty = 0;
    B.TieBreakScore = 1;
    EXPECT_GT(ComparePlayerMenuInfo(A, B, 1), 0);
    // Two unranked rows count as equal even with scores of 0 and 9, so their scores cannot decide
    // between them.
    EXPECT_EQ(ComparePlayerMenuInfo(Row("X", 0, 0, 1), Row("Y", 9, 9, 1), 6), 0);

    // Counts outside the table touch nothing past either end.
    Fill();
    // A negative count works like zero: no rows are kept, so row 3 is emptied as well.
    SortFPlayerMenuInfo(-3, 6);
    EXPECT_STREQ(*g_stPlayerMenuInfo[3].PlayerName, "");
    Fill();
    // A count above the table size is limited to the table, and the rows are still sorted, with C
    // in front.
    SortFPlayerMenuInfo(1000, 6);
    EXPECT_STREQ(*g_stPlayerMenuInfo[0].PlayerName, "C");
    // The table is global, so it is emptied for the tests that follow.
    for (FPlayerMenuInfo& Info : g_stPlayerMenuInfo)
        Info.Reset();
}

TEST(ServiceNatives, PlayerRowsThroughScript)
{
    // The script's view of a row. Its properties must be laid out like the fields of
    // FPlayerMenuInfo, because the same memory is used as both the script's local and the C++
    // struct.
    UStruct* RowStruct = MakeStruct("PlayerMenuInfoRow");
    AddProp<UStrProperty>(RowStruct, "PlayerName");
    AddProp<UStrProperty>(RowStruct, "ExtraText");
    for (const char* Field : {"RankScore", "TieBreakScore", "V0", "V1", "V2", "V3", "V4", "V5", "DeathMatchScore",
                              "RankPenalty", "Flags"})
        AddProp<UIntProperty>(RowStruct, Field);
    LinkStruct(RowStruct);
    UStruct* Locals = MakeStruct("PlayerMenuLocals");
    UStructProperty* RowProp = AddProp<UStructProperty>(Locals, "Row");
    RowProp->Struct = RowStruct;
    LinkStruct(Locals);

    FServiceFixture F;
    AActor* Actor = F.Spawn();
    alignas(16) BYTE Frame[256] = {};
    // The row holds strings, so it is properly constructed inside the raw frame and has to be
    // destroyed by hand at the end of the test.
    FPlayerMenuInfo* Local = new (Frame + RowProp->Offset) FPlayerMenuInfo;
    Local->PlayerName = "Ann";
    Local->DeathMatchScore = 7;
    Local->bUnranked = 1;
    // RunNative sets no locals, but these natives take the row from a local variable, so the frame
    // is set up here and Locals points at it.
    auto RunWithLocals = [&](void (AActor::*Exec)(FFrame&, void*), INT Index) {
        FScriptAssembler A;
        A.IntConst(Index).Local(RowProp).EndParms().Token(EX_Nothing);
        FFrame Stack(Actor);
        Stack.Code = A.Code.data();
        Stack.Locals = Frame;
        (Actor->*Exec)(Stack, nullptr);
        EXPECT_EQ(Stack.Code, A.Code.data() + A.Code.size() - 1);
    };
    RunWithLocals(&AActor::execSetFPlayerMenuInfo, 5);
    // Index 32 is one past the last row. The native must ignore it but still read both arguments,
    // as the check on Code demands.
    RunWithLocals(&AActor::execSetFPlayerMenuInfo, 32);
    EXPECT_STREQ(*g_stPlayerMenuInfo[5].PlayerName, "Ann");
    EXPECT_EQ(g_stPlayerMenuInfo[5].DeathMatchScore, 7);
    EXPECT_TRUE(g_stPlayerMenuInfo[5].bUnranked);
    // The local row is emptied, so "Ann" can reappear only by being read back from the table.
    // Index -1 must leave it empty.
    Local->Reset();
    RunWithLocals(&AActor::execGetFPlayerMenuInfo, -1);
    EXPECT_STREQ(*Local->PlayerName, "");
    RunWithLocals(&AActor::execGetFPlayerMenuInfo, 5);
    EXPECT_STREQ(*Local->PlayerName, "Ann");
    Local->~FPlayerMenuInfo();
    g_stPlayerMenuInfo[5].Reset();
}

TEST(ServiceNatives, ColourArithmeticWrapsPerChannel)
{
    FServiceFixture F;
    AActor* Actor = F.Spawn();
    {
        FScriptAssembler A;
        Color(A, FColor(200, 10, 0, 7));
        Color(A, FColor(100, 20, 1, 9));
        // Red is 200 + 100 = 300, which wraps to 44. Alpha is not added but taken from the first
        // colour, 7.
        EXPECT_EQ(RunNative(Actor, &AActor::execAdd_ColorColor, A, FColor()), FColor(44, 30, 1, 7));
    }
    {
        FScriptAssembler A;
        Color(A, FColor(100, 10, 0, 7));
        Color(A, FColor(200, 20, 1, 9));
        // Going below zero wraps upwards: 100 - 200 gives 156, 10 - 20 gives 246 and 0 - 1 gives
        // 255.
        EXPECT_EQ(RunNative(Actor, &AActor::execSubtract_ColorColor, A, FColor()), FColor(156, 246, 255, 7));
    }
    // The product is turned into an integer and its low byte kept: 1.5 times 200 is 300, which
    // gives 44, and -1 times 200 gives 56. Values too large for an INT stop at INT_MAX, whose low
    // byte is 255, and NaN gives 0. Alpha is not scaled.
    struct FCase
    {
        FLOAT Factor;
        FColor Expected;
    } Cases[] = {
        {1.5f, FColor(44, 15, 0, 9)},
        {NAN, FColor(0, 0, 0, 9)},
        {INFINITY, FColor(255, 255, 0, 9)}, // INT_MAX's low byte; 0 times infinity is NaN
        {-1.0f, FColor(56, 246, 0, 9)},
        {1e20f, FColor(255, 255, 0, 9)},
    };
    for (const FCase& C : Cases)
    {
        FScriptAssembler A;
        A.Token(EX_FloatConst).Float(C.Factor);
        Color(A, FColor(200, 10, 0, 9));
        EXPECT_EQ(RunNative(Actor, &AActor::execMultiply_FloatColor, A, FColor()), C.Expected) << C.Factor;
        // Script has an operator for each order of the operands, and both must give the same
        // colour.
        FScriptAssembler B;
        Color(B, FColor(200, 10, 0, 9));
        B.Token(EX_FloatConst).Float(C.Factor);
        EXPECT_EQ(RunNative(Actor, &AActor::execMultiply_ColorFloat, B, FColor()), C.Expected) << C.Factor;
    }
}

TEST(ServiceNatives, KeyNamesAndIcons)
{
    // Different buttons can share a name, as 4 and 15 do. Number 0 and the numbers from 30 up, as
    // far as 255, have no name and give an empty text.
    struct FText
    {
        BYTE Button;
        const char* Text;
    } Texts[] = {{4, "Reload"}, {15, "Reload"}, {1, "Action"}, {18, "Action"}, {0, ""}, {29, "RoseDesVents_Right"},
                 {30, ""},      {255, ""}};
    for (const FText& T : Texts)
        EXPECT_STREQ(*APlayerController::GetKeyString(T.Button), T.Text) << (INT)T.Button;

    FServiceFixture F;
    APlayerController* PC = F.Controller;
    F.Input->Bound = {{"Fire", 212}, {"QOIToggleClear", 3}, {"Run", 206}, {"Look", 224}, {"Crouch", 201},
                      {"Odd", 100}};
    // With the second argument set, built-in names are found in any letter case. Without it only
    // the bindings are asked, and this name has none.
    EXPECT_EQ(PC->GetKey(FString("rOSEdESvENTS_lEFT"), 1), 210);
    EXPECT_EQ(PC->GetKey(FString("RoseDesVents_Left"), 0), 0);
    EXPECT_EQ(PC->GetKey(FString("QOIToggleClear"), 0), 3);
    {
        FScriptAssembler A;
        Str(A, "QOIToggleZulu").Token(EX_True);
        // QOIToggleZulu is not in the bindings, so 207 must come from the built-in names.
        EXPECT_EQ(RunNative(PC, &APlayerController::execGetKey, A, (DWORD)0), 207u);
    }

    GHudTextures = NewTestObject<UKvHudTextures>();
    // The icon tables start at key code 200, so code 212 reads entry 12.
    GHudTextures->KeyIcons[212 - 200] = 12;
    GHudTextures->KeyIcons[224 - 200] = 24;
    GHudTextures->KeyIcons[201 - 200] = 1;
    UKvTrainingTextures* Training = NewTestObject<UKvTrainingTextures>();
    Training->KeyIcons[201 - 200] = 101;
    Training->KeyIcons[212 - 200] = 112;
    // Crouch has an icon in both sets, 1 and 101. Fire has a training entry too, 112, but still
    // answers -1: a filled entry is not enough there. "Odd" is bound to 100, below the first code
    // with an icon, and so has none.
    struct FIcon
    {
        const char* Action;
        INT bTraining;
        INT Expected;
    } Icons[] = {
        {"Fire", 0, 12}, {"Fire", 1, -1}, {"Look", 0, 24}, {"Look", 1, -1}, {"Crouch", 0, 1}, {"Crouch", 1, 101},
        {"Odd", 0, -1},  {"", 0, -1},     {"QOIToggleZulu", 0, -1}, // the team-order keys need a HUD
        {"Run", 1, -1},
    };
    GTrainingTextures = Training;
    for (const FIcon& I : Icons)
        EXPECT_EQ(PC->GetKeyTextureIndex(FString(I.Action), I.bTraining), I.Expected) << I.Action << I.bTraining;
    GTrainingTextures = nullptr;
    // A missing training set answers -1 and does not fall back on the normal icon.
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("Crouch"), 1), -1);
    // With a HUD in place, the team-order keys take their icons from its fields, one for normal
    // play and one for training, and no longer from the icon tables.
    PC->PlayerHUD = NewTestObject<AHUD>();
    PC->PlayerHUD->m_iNextPlayerGlyph = 60;
    PC->PlayerHUD->m_iTrainingFrameLeft = 61;
    PC->PlayerHUD->m_iPrevPlayerGlyph = 70;
    PC->PlayerHUD->m_iTrainingFrameRight = 71;
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("QOIToggleClear"), 0), 60);
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("QOIToggleClear"), 1), 61);
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("QOIToggleZulu"), 1), 71);
    GHudTextures = nullptr;
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("Crouch"), 0), -1);

    // Held keys: the last key code reads the entry below it.
    F.Input->Bound["Top"] = 255;
    F.Input->KeyDown[254] = 1;
    auto IsKeyDown = [&](const char* Name) {
        FScriptAssembler A;
        A.Token(EX_NameConst).Name(FName(Name));
        // The result starts at 7, which counts as true, so the false answers below must really be
        // written by the native.
        return RunNative(PC, &APlayerController::execIsKeyDown, A, (UBOOL)7);
    };
    EXPECT_TRUE(IsKeyDown("Top"));
    EXPECT_FALSE(IsKeyDown("Crouch"));
    EXPECT_FALSE(IsKeyDown("Unbound"));

    // Rebinding: only an "INPUT" command reaches the bindings.
    for (const char* Command : {"INPUT X Fire", "X Fire", "input Y Jump"})
    {
        // The prefix is recognised in any letter case and removed: "input Y Jump" arrives as "Y
        // Jump", while "X Fire" without it is ignored.
        FScriptAssembler A;
        Str(A, Command);
        RunNative<INT>(PC, &APlayerController::execSetKey, A);
    }
    EXPECT_EQ(F.Input->SetKeys, (std::vector<std::string>{"X Fire", "Y Jump"}));
    {
        FScriptAssembler A;
        A.Token(EX_ByteConst).Byte(200);
        EXPECT_STREQ(*RunNative(PC, &APlayerController::execGetActionKey, A, FString()), "Fire");
    }

    // Without a viewport every query answers nothing.
    PC->Player = nullptr;
    // Even a built-in name answers 0 now, although finding it needs no binding.
    EXPECT_EQ(PC->GetKey(FString("RoseDesVents_Left"), 1), 0);
    EXPECT_EQ(PC->GetKeyTextureIndex(FString("Fire"), 0), -1);
    EXPECT_FALSE(IsKeyDown("Top"));
    FScriptAssembler A;
    A.Token(EX_ByteConst).Byte(200);
    EXPECT_STREQ(*RunNative(PC, &APlayerController::execGetActionKey, A, FString()), "");
    FScriptAssembler B;
    Str(B, "INPUT Z Fire");
    RunNative<INT>(PC, &APlayerController::execSetKey, B);
    // Still the two commands from before: the third had nowhere to go.
    EXPECT_EQ(F.Input->SetKeys.size(), 2u);
}

TEST(ServiceNatives, TravelOptionsAndConsole)
{
    // The user configuration in memory, over no files.
    FListingFiles NoFiles;
    FFileManager* SavedFiles = GFileManager;
    GFileManager = &NoFiles;
    FConfigCacheIni Config;
    Config.Detach("User");
    FConfigCache* SavedConfig = GConfig;
    GConfig = &Config;
    FServiceFixture F;
    APlayerController* PC = F.Controller;
    // Sets one travel option through the script native; bSave decides whether it also goes into
    // the user configuration.
    auto UpdateURL = [&](const char* Option, const char* Value, UBOOL bSave) {
        FScriptAssembler A;
        Str(A, Option);
        Str(A, Value);
        A.Token(bSave ? EX_True : EX_False);
        RunNative<INT>(PC, &APlayerController::execUpdateURL, A);
    };
    // Reads the saved default, not the current travel options, so the two can differ after an
    // unsaved change.
    auto GetDefaultURL = [&](const char* Option) {
        FScriptAssembler A;
        Str(A, Option);
        return std::string(*RunNative(PC, &APlayerController::execGetDefaultURL, A, FString()));
    };
    UpdateURL("Team", "2", 1);
    // The option is looked up together with its equals sign, as it appears in a URL.
    EXPECT_STREQ(F.Engine->CurrentURL.GetOption("Team=", ""), "2");
    FString Saved;
    EXPECT_TRUE(GConfig->GetString("DefaultPlayer", "Team", Saved, "User"));
    EXPECT_STREQ(*Saved, "2");
    EXPECT_EQ(GetDefaultURL("Team"), "2");
    UpdateURL("Team", "3", 0);
    EXPECT_STREQ(F.Engine->CurrentURL.GetOption("Team=", ""), "3");
    // The unsaved 3 applies to the current travel, while the default is still the 2 saved before.
    EXPECT_EQ(GetDefaultURL("Team"), "2");
    // A value with a control character is used but never saved.
    UpdateURL("Team", "4\r\n[Evil]", 1);
    EXPECT_STREQ(F.Engine->CurrentURL.GetOption("Team=", ""), "4\r\n[Evil]");
    EXPECT_EQ(GetDefaultURL("Team"), "2");
    EXPECT_EQ(GetDefaultURL("Absent"), "");

    GConfig->SetString("DefaultPlayer", "Name", "Configured", "User");
    PC->GamerTag = "Tag";
    // The lower-case "name" still finds the entry "Name". While signed in, the gamer tag takes its
    // place, even though the configured name is still there.
    EXPECT_EQ(GetDefaultURL("name"), "Configured");
    GSignedInLive = 1;
    EXPECT_EQ(GetDefaultURL("name"), "Tag");
    GSignedInLive = 0;

    // Client travel goes to the viewport's pending travel; nothing without a
    // player.
    auto ClientTravel = [&] {
        // The arguments are the URL, the travel type and whether items are carried along; the
        // three checks below follow each of them into the viewport.
        FScriptAssembler A;
        Str(A, "Other.vqm?Team=1");
        A.Token(EX_ByteConst).Byte(2).Token(EX_True);
        RunNative<INT>(PC, &APlayerController::execClientTravel, A);
    };
    ClientTravel();
    EXPECT_STREQ(*F.Viewport->PendingTravelURL, "Other.vqm?Team=1");
    EXPECT_EQ(F.Viewport->PendingTravelType, 2);
    EXPECT_TRUE(F.Viewport->bPendingTravelItems);

    // Console commands return what the engine wrote.
    auto Console = [&](AActor* Self, void (AActor::*Exec)(FFrame&, void*), const char* Command) {
        FScriptAssembler A;
        Str(A, Command);
        return std::string(*RunNative(Self, Exec, A, FString()));
    };
    AActor* Plain = F.Spawn();
    EXPECT_EQ(Console(Plain, &AActor::execConsoleCommand, "Echo"), "echoed");
    // The engine does not know this command and writes nothing, so the text comes back empty
    // rather than as an error.
    EXPECT_EQ(Console(Plain, &AActor::execConsoleCommand, "Nothing"), "");
    PC->Player = nullptr;
    // Emptied first, so that a travel wrongly passed on without a player would show.
    F.Viewport->PendingTravelURL = "";
    ClientTravel();
    EXPECT_STREQ(*F.Viewport->PendingTravelURL, "");
    // The controller has no player at this point, and its command still reaches the engine, which
    // is set on the level here.
    F.Level->Engine = F.Engine;
    FScriptAssembler A;
    Str(A, "Echo");
    EXPECT_STREQ(*RunNative(PC, &APlayerController::execConsoleCommand, A, FString()), "echoed");
    GConfig = SavedConfig;
    GFileManager = SavedFiles;
}

TEST(ServiceNatives, FixedAnswersAndSingletons)
{
    FServiceFixture F;
    AActor* Actor = F.Spawn(FVector(5, 6, 7));
    // For natives without arguments. The result starts at 0, so a true answer must have been
    // written by the native.
    auto Ask = [&](void (AActor::*Exec)(FFrame&, void*)) {
        FScriptAssembler A;
        return RunNative(Actor, Exec, A, (UBOOL)0);
    };
    EXPECT_TRUE(Ask(&AActor::execIsDemoVersion));
    EXPECT_TRUE(Ask(&AActor::execIsRunningOnXBox));
    EXPECT_FALSE(Ask(&AActor::execIsSignedInLive));
    EXPECT_EQ(AActor::GetLocalPlayerController(), F.Controller);
    {
        FScriptAssembler A;
        EXPECT_EQ(RunNative(Actor, &AActor::execGetCanvas, A, (UCanvas*)nullptr), F.Viewport->Canvas);
    }

    // The manager has to exist before the native that returns it and the one that changes its
    // button scheme are run.
    KvGameCreateGameManager();
    {
        FScriptAssembler A;
        EXPECT_EQ(RunNative(Actor, &AActor::execGetGameManager, A, (UObject*)nullptr), GGameManager);
    }
    GGameManager->m_byButtonScheme = 2;
    FScriptAssembler A;
    RunNative<INT>(Actor, &AActor::execSwitchController, A);
    // Scheme 2 is the last one, and switching from it goes back to 0.
    EXPECT_EQ(GGameManager->m_byButtonScheme, 0);

    // The pause reaches the device's flash-bang clock.
    FPSX2RenderInterface Device;
    // The device lives on the stack, so the global pointer is cleared again as soon as the native
    // has run.
    PSX2RenderInterface = &Device;
    FScriptAssembler P;
    P.Token(EX_True);
    RunNative<INT>(Actor, &AActor::execPauseFlashandSmoke, P);
    PSX2RenderInterface = nullptr;
    EXPECT_EQ(Device.bFlashPaused, 1);

    // Sounds heard by the local player; a dying source plays from nowhere.
    UServiceTestAudio* Audio = NewTestObject<UServiceTestAudio>();
    F.Engine->Audio = Audio;
    AActor* Source = F.Spawn();
    // An actor marked for deletion is not handed to the audio system, so the log shows "None" as
    // the source, while the slot 3 is kept.
    Source->bDeleteMe = 1;
    FScriptAssembler H;
    H.Token(EX_ObjectConst).Object(Source).Token(EX_NoObject).Token(EX_ByteConst).Byte(3);
    RunNative<INT>(F.Controller, &APlayerController::execClientHearSound, H);
    Source->bDeleteMe = 0;
    FScriptAssembler S;
    RunNative<INT>(F.Controller, &APlayerController::execSetSoundOptions, S);
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"PlaySound None 3 0", "SetSoundOptions"}));
    F.Engine->Audio = nullptr;

    // A volume encompasses no missing actor.
    AVolume* Volume = F.Spawn<AVolume>();
    FScriptAssembler E;
    E.Token(EX_NoObject);
    // The result starts at 7, so the native must write its "no" even when there is no actor to
    // test.
    EXPECT_FALSE(RunNative(Volume, &AVolume::execEncompasses, E, (UBOOL)7));

    FScriptAssembler N;
    // The result starts as "junk", so the empty text must have been written by the native.
    EXPECT_STREQ(*RunNative(F.Controller, &APlayerController::execGetPlayerNetworkAddress, N, FString("junk")), "");
}

TEST(ServiceNatives, TaggedPointsOfTheStaticMesh)
{
    FServiceFixture F;
    AActor* Actor = F.Spawn(FVector(5, 6, 7));
    // The script's vector and rotator are built by hand: three floats and three ints of 12 bytes
    // each, the size copied out of the frame below.
    UStruct* Vector = MakeStruct("TagVector");
    for (const char* Axis : {"X", "Y", "Z"})
        AddProp<UFloatProperty>(Vector, Axis);
    LinkStruct(Vector);
    UStruct* Rotator = MakeStruct("TagRotator");
    for (const char* Axis : {"Pitch", "Yaw", "Roll"})
        AddProp<UIntProperty>(Rotator, Axis);
    LinkStruct(Rotator);
    UStruct* Locals = MakeStruct("TagLocals");
    UStructProperty* Loc = AddProp<UStructProperty>(Locals, "Loc");
    UStructProperty* Rot = AddProp<UStructProperty>(Locals, "Rot");
    Loc->Struct = Vector;
    Rot->Struct = Rotator;
    LinkStruct(Locals);

    // Runs the native with both outputs in a local frame. A Scale of 0 is a sign to this helper to
    // leave the optional argument out, not a scale passed to the native.
    auto Query = [&](const char* Tag, FLOAT Scale, FVector& OutLoc, FRotator& OutRot) {
        alignas(16) BYTE Frame[64];
        // The frame is filled with a pattern, so an output that the native leaves untouched cannot
        // pass as zero.
        memset(Frame, 0x55, sizeof(Frame));
        FScriptAssembler A;
        Str(A, Tag).Local(Loc).Local(Rot);
        if (Scale != 0)
            A.Token(EX_FloatConst).Float(Scale);
        else
            A.Token(EX_Nothing);
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Actor);
        Stack.Code = A.Code.data();
        Stack.Locals = Frame;
        FVector Result(0, 0, 0);
        Actor->execGetTagInformations(Stack, &Result);
        memcpy(&OutLoc.X, Frame + Loc->Offset, 12);
        memcpy(&OutRot, Frame + Rot->Offset, 12);
        return Result;
    };
    FVector L;
    FRotator R;
    // The returned vector is the actor's location in each case here. Without a mesh both outputs
    // are still written, as zeros.
    EXPECT_EQ(Query("Muzzle", 0, L, R), FVector(5, 6, 7));
    EXPECT_EQ(L, FVector(0, 0, 0));
    EXPECT_EQ(R, FRotator(0, 0, 0));

    UStaticMesh* Mesh = NewTestObject<UStaticMesh>();
    FTags* Tag = new (Mesh->Tags) FTags;
    Tag->Name = FString("Muzzle");
    // The first vector is the origin; the axes after it have X pointing along Y, which is a
    // quarter turn in yaw.
    Tag->Coords = FCoords(FVector(1, 2, 3), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    Actor->StaticMesh = Mesh;
    // The tag name is found in any letter case, and the scale multiplies its origin: (1, 2, 3) by
    // 2 gives (2, 4, 6).
    EXPECT_EQ(Query("mUZZLE", 2, L, R), FVector(5, 6, 7));
    EXPECT_EQ(L, FVector(2, 4, 6));
    // A full turn is 65536, so a quarter is 16384. The mask makes angles that differ by whole
    // turns compare equal.
    EXPECT_EQ(R.Yaw & 0xFFFF, 16384);
    EXPECT_EQ(Query("Muzzle", 0, L, R), FVector(5, 6, 7));
    // With the scale left out the origin comes back unchanged, as with a scale of 1.
    EXPECT_EQ(L, FVector(1, 2, 3));
    EXPECT_EQ(Query("Sight", 2, L, R), FVector(5, 6, 7));
    // A tag the mesh does not have gives zeros, just like a missing mesh.
    EXPECT_EQ(L, FVector(0, 0, 0));
    Actor->StaticMesh = nullptr;
}

TEST(ServiceNatives, ErrorDestroysTheActor)
{
    FServiceFixture F;
    AActor* Actor = F.Spawn();
    FScriptAssembler A;
    Str(A, "gone wrong");
    RunNative<INT>(Actor, &AActor::execError, A);
    // Outside strict runs a script error costs the actor, not the program: it is marked for
    // deletion.
    EXPECT_TRUE(Actor->bDeleteMe);
}

TEST(ServiceNatives, ErrorIsFatalInStrictRuns)
{
    // The whole setup sits in a function because FatalMessage has to run it to obtain the text of
    // the fatal error.
    auto Strict = [] {
        FServiceFixture F;
        AActor* Actor = F.Spawn();
        GIsStrict = 1;
        FScriptAssembler A;
        Str(A, "gone wrong");
        RunNative<INT>(Actor, &AActor::execError, A);
    };
    EXPECT_NE(FatalMessage(Strict).find("gone wrong"), std::string::npos);
    // Reset here and not inside Strict, since the fatal error leaves that function before its end.
    GIsStrict = 0;
}

TEST(ServiceNatives, ClockAndVoice)
{
    FServiceFixture F;
    AActor* Actor = F.Spawn();
    UStruct* Locals = MakeStruct("ClockLocals");
    UIntProperty* Counter = AddProp<UIntProperty>(Locals, "Counter");
    LinkStruct(Locals);
    alignas(16) BYTE Frame[16] = {};
    // Both clock natives work on the same local variable, so the frame is kept between calls: the
    // first stores the start there, the second replaces it with the elapsed cycles.
    auto RunOn = [&](void (AActor::*Exec)(FFrame&, void*)) {
        FScriptAssembler A;
        A.Local(Counter).EndParms().Token(EX_Nothing);
        FFrame Stack(Actor);
        Stack.Code = A.Code.data();
        Stack.Locals = Frame;
        (Actor->*Exec)(Stack, nullptr);
        return *(INT*)(Frame + Counter->Offset);
    };
    RunOn(&AActor::execscriptclock);
    // Elapsed cycles after the pair: small and not negative, even when the
    // counter wraps.
    const DWORD Elapsed = (DWORD)RunOn(&AActor::execscriptunclock);
    // A negative value would turn into a huge unsigned one and fail this limit, so one comparison
    // covers both ends.
    EXPECT_LT(Elapsed, 300000000u);
    Engine_IndexofVoice = 4;
    EXPECT_EQ(RunOn(&AActor::execGetIndexofVoice), 4);
    Engine_IndexofVoice = 0;
}

TEST(ServiceNatives, SoundNativesOfferAndForward)
{
    FServiceFixture F;
    F.Level->Engine = F.Engine;
    AddLevelEvents(AHearingController::StaticClass());
    AddLevelEvents(AHearingAI::StaticClass());
    USound* Sound = NewTestObject<USound>();
    AActor* Maker = F.Spawn();
    // The viewport's player, another player and a player-flagged AI.
    AHearingController* Local = F.Spawn<AHearingController>();
    Local->Player = F.Viewport;
    // The viewport's actor is changed from the fixture's controller to Local, so Local counts as
    // the player at this machine.
    F.Viewport->Actor = Local;
    AHearingController* Remote = F.Spawn<AHearingController>();
    AHearingAI* AI = F.Spawn<AHearingAI>();
    for (AController* C : {(AController*)Local, (AController*)Remote, (AController*)AI})
        C->bIsPlayer = 1;
    // The list is linked by hand as Local, Remote, AI; the fixture's own controller is not in it.
    F.Info->ControllerList = Local;
    Local->nextController = Remote;
    Remote->nextController = AI;

    // PlaySound looks at the flags of the function that called it, so a function object with the
    // wanted flags is made and set as the frame's Node. RunNative offers no way to do that.
    auto Play = [&](UObject* Played, DWORD Flags) {
        FScriptAssembler A;
        (Played ? A.Token(EX_ObjectConst).Object(Played) : A.Token(EX_NoObject)).Token(EX_ByteConst).Byte(3);
        UFunction* Caller = (UFunction*)UObject::StaticConstructObject(UFunction::StaticClass(), Maker->GetClass());
        Caller->FunctionFlags = Flags;
        A.EndParms().Token(EX_Nothing);
        FFrame Stack(Maker);
        Stack.Node = Caller;
        Stack.Code = A.Code.data();
        Maker->execPlaySound(Stack, nullptr);
    };
    // Not simulated: every player-flagged controller, at the default radius.
    Play(Sound, 0);
    // The text shows maker, slot 3 and the default radius of 80.
    EXPECT_EQ(Local->Heard, (std::vector<std::string>{std::string(Maker->GetName()) + " 3 80"}));
    EXPECT_EQ(Remote->Heard.size(), 1u);
    EXPECT_EQ(AI->Offers, 1);
    // Simulated: only the viewports' controllers, radius 0; no sound: nobody.
    Play(Sound, 0x100);
    Play(nullptr, 0);
    // Two offers in all: one from the first call and one from the simulated call. The call without
    // a sound added none.
    EXPECT_EQ(Local->Heard.size(), 2u);
    EXPECT_EQ(Local->Heard[1], std::string(Maker->GetName()) + " 3 0");
    EXPECT_EQ(Remote->Heard.size(), 1u);
    EXPECT_EQ(AI->Offers, 1);

    // Without audio the answers are 0; with it they are forwarded, and
    // slot 0 changes no volume.
    FScriptAssembler IsPlaying;
    IsPlaying.Token(EX_ObjectConst).Object(Maker).Token(EX_ObjectConst).Object(Sound);
    // The result starts at 7, so the 0 given without audio is really written and not left over.
    EXPECT_FALSE(RunNative(Maker, &AActor::execIsPlayingSound, IsPlaying, (UBOOL)7));
    FScriptAssembler Music;
    Music.Token(EX_ObjectConst).Object(Sound).Token(EX_IntConst).Int(4);
    EXPECT_EQ(RunNative(Maker, &AActor::execPlayMusic, Music, 7), 0);
    UServiceTestAudio* Audio = NewTestObject<UServiceTestAudio>();
    F.Engine->Audio = Audio;
    FScriptAssembler IsPlaying2;
    IsPlaying2.Token(EX_ObjectConst).Object(Maker).Token(EX_ObjectConst).Object(Sound);
    EXPECT_TRUE(RunNative(Maker, &AActor::execIsPlayingSound, IsPlaying2, (UBOOL)0));
    FScriptAssembler Music2;
    Music2.Token(EX_ObjectConst).Object(Sound).Token(EX_IntConst).Int(4);
    // The test audio answers Force plus one, so 5 shows that the argument 4 was passed on and the
    // answer returned.
    EXPECT_EQ(RunNative(Maker, &AActor::execPlayMusic, Music2, 0), 5);
    for (BYTE Slot : {0, 3})
    {
        FScriptAssembler Volume;
        Volume.Token(EX_ByteConst).Byte(Slot).Token(EX_FloatConst).Float(-12.0f);
        RunNative<INT>(Maker, &AActor::execChangeVolumeType, Volume);
    }
    // Two calls were made, for slots 0 and 3, and just the second one reached the audio system.
    EXPECT_EQ(Audio->Calls, (std::vector<std::string>{"ChangeVolume 3 -12"}));
    F.Engine->Audio = nullptr;
}
