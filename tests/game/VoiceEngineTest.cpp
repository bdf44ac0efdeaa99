// The voice-command engine over the speech kit's host stand-in: start-up
// and the language's tables and files, listening and the phrases handed to
// script, the kit's memory, and the talk natives of the player controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/host/GsapiHost.h"
#include "core/FBufferArchive.h"
#include "core/FFileManager.h"
#include "core/FMalloc.h"
#include "engine/XnViewport.h"
#include "game/XnVoiceEngine.h"
#include "game/objects/XnKvScriptedSequence.h"
#include "game/pawns/XnKvPlayerController.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "tests/fixtures/ScriptAssembler.h"

namespace
{
// The disc's voice files, by path; every read recorded.
class FVoiceFiles : public FFileManagerBasic
{
public:
    std::map<std::string, TArray<BYTE>> Files;
    std::vector<std::string> Read;

    class FReader : public FArchive
    {
    public:
        FBufferReader Inner;
        explicit FReader(const TArray<BYTE>& Bytes) : Inner(Bytes) {}
        void Serialize(void* V, INT Length) override { Inner.Serialize(V, Length); }
        INT TotalSize() override { return Inner.TotalSize(); }
    };

    FArchive* CreateFileReader(const char* Filename, DWORD, FOutputDevice*) override
    {
        Read.push_back(Filename);
        auto It = Files.find(Filename);
        return It == Files.end() ? nullptr : new FReader(It->second);
    }
    FArchive* CreateFileWriter(const char*, DWORD, FOutputDevice*) override { return nullptr; }
    INT FileExist(const char*) override { return 0; }
    INT FileSize(const char*) override { return -1; }
    INT Delete(const char*, INT, INT) override { return 0; }

    void Add(const std::string& Path)
    {
        TArray<BYTE>& Bytes = Files[Path];
        for (BYTE B : {(BYTE)'V', (BYTE)'R', (BYTE)0, (BYTE)1})
            Bytes.AddItem(B);
    }
    // The language's file and the order vocabulary's three context files.
    void AddLanguage(const char* LanguageFile, const char* Suffix)
    {
        Add(LanguageFile);
        for (const char* Extension : {".CTX", ".GCD", ".WRD"})
            Add(std::string("VRDATA\\CTX\\ORDER") + Suffix + Extension);
    }
};

// The phrases the receiver's event was given.
std::vector<std::string> GHeard;

void RecordPhrase(UObject*, FFrame& Stack, void*)
{
    GHeard.push_back(*EventParms<FString>(Stack));
}

// A fresh engine and kit, the English files on a file manager of the
// test's own, a receiver whose "VoiceOrder" records its phrases; all put
// back afterwards.
struct FVoiceFixture : ::testing::Test
{
    FVoiceFiles Files;
    FFileManager* SavedFiles = g_VR_pFileManager;
    char SavedLanguage[sizeof(GLanguage)];
    FEventStandInScope StandIns;
    UKvScriptedEvent* Receiver = ConstructObject<UKvScriptedEvent>(UKvScriptedEvent::StaticClass());

    FVoiceFixture()
    {
        std::memcpy(SavedLanguage, GLanguage, sizeof(GLanguage));
        std::strcpy(GLanguage, "int");
        GsapiHostReset();
        std::memset((void*)&g_voiceEngine, 0, sizeof(g_voiceEngine));
        g_VR_pFileManager = &Files;
        Files.AddLanguage("VRDATA\\LNG\\ENU.LNG", "_EN");
        StandIns.Add(UKvScriptedEvent::StaticClass(), "VoiceOrder", (INT)sizeof(FString), &RecordPhrase);
        GHeard.clear();
    }
    ~FVoiceFixture() override
    {
        g_voiceEngine.UnInitialize();
        std::memset((void*)&g_voiceEngine, 0, sizeof(g_voiceEngine));
        GsapiHostReset();
        g_VR_pFileManager = SavedFiles;
        std::memcpy(GLanguage, SavedLanguage, sizeof(GLanguage));
        delete Receiver;
    }

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> Out;
        for (INT i = 0; i < GsapiHostCallCount(); i++)
            Out.push_back(GsapiHostCall(i));
        return Out;
    }
    // Listening with the receiver registered; Words said, one step run.
    void Hear(const char* Words)
    {
        if (!g_voiceEngine.m_bRecording)
        {
            ASSERT_EQ(g_voiceEngine.StartRecord(0), 0);
            g_voiceEngine.RegisterEvent(Receiver, FName("VoiceOrder"), 0);
        }
        GsapiHostSay(Words);
        g_voiceEngine.UpdateEngine();
    }
};

using VoiceEngine = FVoiceFixture;
} // namespace

TEST_F(VoiceEngine, StartsTheKitInTheGivenOrderWithTheEnglishOrders)
{
    ASSERT_EQ(g_voiceEngine.Initialize(), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "gsapi_Init 0", "gsapi_LanguageLoadBuffer 1", "gsapi_EngineOpen 0",
                           "gsapi_EngineSetMode 1 1", "gsapi_EngineSetImmediateContext 1 3",
                           "gsapi_EngineSetParam 1 9 4500", "gsapi_EngineSetParam 1 8 7", "gsapi_EngineSetParam 1 0 1",
                           "gsapi_EngineSetParam 1 17 1", "gsapi_EngineSetParam 1 10 500",
                           "gsapi_EngineSetParam 1 3 100", "gsapi_EngineSetParam 1 6 0", "gsapi_EngineSetParam 1 5 10",
                           "gsapi_EngineSetParam 1 16 6", "gsapi_EngineSetParam 1 11 3000",
                           "gsapi_EngineSetParam 1 12 10"}));
    EXPECT_EQ(Files.Read, (std::vector<std::string>{"VRDATA\\LNG\\ENU.LNG", "VRDATA\\CTX\\ORDER_EN.CTX",
                                                    "VRDATA\\CTX\\ORDER_EN.GCD", "VRDATA\\CTX\\ORDER_EN.WRD"}));
    EXPECT_EQ(g_voiceEngine.m_bContextsLoaded, 1);
    EXPECT_EQ(g_voiceEngine.GetNbWords(0), 89);
    EXPECT_STREQ(*g_voiceEngine.GetCurrentVocabulary(0), "ORDER");
    EXPECT_EQ(g_order_INT_Words[88].Id, 188);

    // Shut down: blocks freed, the engine and the kit closed.
    EXPECT_EQ(g_voiceEngine.UnInitialize(), 0);
    EXPECT_EQ(g_voiceEngine.m_bInitialized, 0);
    EXPECT_EQ(Calls().back(), "gsapi_Close");
    EXPECT_EQ(g_voiceEngine.GetNbWords(0), 0);
    EXPECT_STREQ(*g_voiceEngine.GetCurrentVocabulary(0), "");
}

TEST_F(VoiceEngine, ChoosesTheLanguageOfTheSetting)
{
    const struct
    {
        const char* Setting;
        INT Language;
        const char* File;
        const char* Suffix;
        INT Words;
        const char* First;
    } Cases[] = {
        {"FRA", 1, "VRDATA\\LNG\\FRF.LNG", "_FR", 51, "D\xE9placer"},
        {"ger", 2, "VRDATA\\LNG\\GED.LNG", "_GE", 51, "Move"},
        {"Esp", 3, "VRDATA\\LNG\\SPE.LNG", "_SP", 51, "Move"},
        {"int", 0, "VRDATA\\LNG\\ENU.LNG", "_EN", 89, "Move there"},
        {"fr", 0, "VRDATA\\LNG\\ENU.LNG", "_EN", 89, "Move there"},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Setting);
        g_voiceEngine.UnInitialize();
        Files.Read.clear();
        std::strcpy(GLanguage, Case.Setting);
        Files.AddLanguage(Case.File, Case.Suffix);
        ASSERT_EQ(g_voiceEngine.Initialize(), 0);
        EXPECT_EQ(g_voiceEngine.m_iLanguage, Case.Language);
        EXPECT_EQ(g_voiceEngine.GetNbWords(0), Case.Words);
        EXPECT_STREQ(g_pActiveVocabulary->Phrases[0].Text, Case.First);
        EXPECT_EQ(g_pActiveVocabulary->Phrases[Case.Words - 1].Id, 100 + Case.Words - 1);
        ASSERT_EQ(Files.Read.size(), 4u);
        EXPECT_EQ(Files.Read[0], Case.File);
        EXPECT_EQ(Files.Read[1], std::string("VRDATA\\CTX\\ORDER") + Case.Suffix + ".CTX");
    }
}

TEST_F(VoiceEngine, KitAndFileFailuresAnswerMinusOne)
{
    // The kit does not start: -1, yet the engine counts as initialised.
    GsapiHostFail("gsapi_Init");
    EXPECT_EQ(g_voiceEngine.Initialize(), -1);
    EXPECT_EQ(g_voiceEngine.m_bInitialized, 1);
    g_voiceEngine.UnInitialize();
    GsapiHostFail(nullptr);

    // A missing language file: the kit refuses the empty block.
    Files.Files.erase("VRDATA\\LNG\\ENU.LNG");
    ASSERT_EQ(g_voiceEngine.Initialize(), 0);
    EXPECT_EQ(g_voiceEngine.SelectLanguage(0), -1);
    g_voiceEngine.UnInitialize();

    // A missing context file: the contexts are not loaded.
    Files.Add("VRDATA\\LNG\\ENU.LNG");
    Files.Files.erase("VRDATA\\CTX\\ORDER_EN.WRD");
    ASSERT_EQ(g_voiceEngine.Initialize(), 0);
    EXPECT_EQ(g_voiceEngine.m_bContextsLoaded, 0);

    // Listening cannot start: the flag stays clear.
    EXPECT_EQ(g_voiceEngine.StartRecord(0), -1);
    EXPECT_EQ(g_voiceEngine.IsRecording(0), 0);
    EXPECT_EQ(g_voiceEngine.SelectLanguage(0), -1);
}

TEST_F(VoiceEngine, HandsRecognisedPhrasesToTheReceiver)
{
    Hear("Regroup on Zulu");
    EXPECT_EQ(GHeard, (std::vector<std::string>{"Regroup on Zulu"}));
    // Only sentence marks: an empty phrase.
    Hear(".S");
    // Nothing understood (the kit rejects the result): an empty phrase too.
    Hear("");
    EXPECT_EQ(GHeard, (std::vector<std::string>{"Regroup on Zulu", "", ""}));

    // A receiver registered with the event None, or none: nothing.
    g_voiceEngine.RegisterEvent(Receiver, NAME_None, 0);
    Hear("Hold");
    g_voiceEngine.RegisterEvent(nullptr, FName("VoiceOrder"), 0);
    Hear("Hold");
    EXPECT_EQ(GHeard.size(), 3u);

    // Not listening: the phrase waits for the next start.
    g_voiceEngine.RegisterEvent(Receiver, FName("VoiceOrder"), 0);
    std::strcpy(g_voiceEngine.m_szPhrase, "left over");
    g_voiceEngine.m_iPhraseLength = 9;
    EXPECT_EQ(g_voiceEngine.StopRecord(0), 0);
    GsapiHostSay("Frag");
    g_voiceEngine.UpdateEngine();
    EXPECT_EQ(GHeard.size(), 3u);
    EXPECT_EQ(GsapiHostPending(), 1);

    // Stopping while not listening still clears the phrase buffer.
    std::strcpy(g_voiceEngine.m_szPhrase, "left over");
    EXPECT_EQ(g_voiceEngine.StopRecord(0), 0);
    EXPECT_EQ(g_voiceEngine.m_szPhrase[0], 0);
    EXPECT_EQ(g_voiceEngine.m_iPhraseLength, 0);
}

TEST_F(VoiceEngine, APhraseTooLongForItsBufferEndsAtItsLastWholeWord)
{
    // 100 words of five letters: 600 bytes with their blanks.
    std::string Words;
    for (INT i = 0; i < 100; i++)
        Words += (i ? " w" : "w") + std::to_string(1000 + i);
    Hear(Words.c_str());
    ASSERT_EQ(GHeard.size(), 1u);
    const std::string& Phrase = GHeard[0];
    EXPECT_LT(Phrase.size(), (size_t)VOICE_RESULT_SIZE - 1);
    EXPECT_EQ(Phrase, Words.substr(0, Phrase.size()));
    EXPECT_EQ(Words[Phrase.size()], ' ');
    EXPECT_GT(Phrase.size(), (size_t)VOICE_RESULT_SIZE - 8);
}

TEST_F(VoiceEngine, WithoutAFileManagerListeningDoesNotStart)
{
    // Split screen: start-up set no file manager.
    g_VR_pFileManager = nullptr;
    EXPECT_EQ(g_voiceEngine.StartRecord(0), -1);
    EXPECT_EQ(g_voiceEngine.m_bInitialized, 0);
    EXPECT_TRUE(Files.Read.empty());
    EXPECT_EQ(GsapiHostCallCount(), 0);
    // With one, listening starts the engine first.
    g_VR_pFileManager = &Files;
    EXPECT_EQ(g_voiceEngine.StartRecord(0), 0);
    EXPECT_EQ(g_voiceEngine.IsRecording(0), 1);
    EXPECT_EQ(g_voiceEngine.StartRecord(0), 0);
}

TEST_F(VoiceEngine, AReceiverThatIsDestroyedIsForgottenAndSoIsOneAtShutDown)
{
    // A level's actor destroyed and its memory given back, and an object
    // the collector purges: the next phrase calls neither, nor anything.
    ASSERT_EQ(g_voiceEngine.StartRecord(0), 0);
    StandIns.Add(ALevelTestActor::StaticClass(), "VoiceOrder", (INT)sizeof(FString), &RecordPhrase);
    {
        FLevelFixture Level;
        ALevelTestActor* Actor = Level.Spawn();
        g_voiceEngine.RegisterEvent(Actor, FName("VoiceOrder"), 0);
        Level.Level->DestroyActor(Actor);
        Level.Level->CleanupDestroyed(1);
        GsapiHostSay("Hold");
        g_voiceEngine.UpdateEngine();
    }
    EXPECT_EQ(g_voiceEngine.m_pCallbackObject, nullptr);

    UKvScriptedEvent* Transient = ConstructObject<UKvScriptedEvent>(UKvScriptedEvent::StaticClass());
    g_voiceEngine.RegisterEvent(Transient, FName("VoiceOrder"), 0);
    Receiver->AddToRoot();
    UObject::CollectGarbage(OF_Native);
    Receiver->RemoveFromRoot();
    GsapiHostSay("Hold");
    g_voiceEngine.UpdateEngine();
    EXPECT_EQ(g_voiceEngine.m_pCallbackObject, nullptr);
    EXPECT_TRUE(GHeard.empty());

    // Another object's end leaves the receiver as it is.
    g_voiceEngine.RegisterEvent(Receiver, FName("VoiceOrder"), 0);
    delete ConstructObject<UKvScriptedEvent>(UKvScriptedEvent::StaticClass());
    GsapiHostSay("Hold");
    g_voiceEngine.UpdateEngine();
    EXPECT_EQ(GHeard, (std::vector<std::string>{"Hold"}));

    // Shutting the engine down forgets it: the level that registered it is
    // being released.
    g_voiceEngine.UnInitialize();
    EXPECT_EQ(g_voiceEngine.m_pCallbackObject, nullptr);
    EXPECT_EQ(g_voiceEngine.m_CallbackEvent, NAME_None);
}

TEST(VoiceEngineHeap, ReallocationKeepsTheOldBytesAndZeroesWhatItAdds)
{
    BYTE* Block = (BYTE*)heap_Alloc(nullptr, 8);
    ASSERT_NE(Block, nullptr);
    for (INT i = 0; i < 8; i++)
    {
        EXPECT_EQ(Block[i], 0);
        Block[i] = (BYTE)(i + 1);
    }
    Block = (BYTE*)heap_Realloc(nullptr, Block, 4096);
    ASSERT_NE(Block, nullptr);
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(Block[i], i + 1);
    for (INT i = 8; i < 4096; i++)
        ASSERT_EQ(Block[i], 0) << i;
    Block = (BYTE*)heap_Realloc(nullptr, Block, 3);
    EXPECT_EQ(Block[2], 3);
    heap_Free(nullptr, Block);

    BYTE* Zeroed = (BYTE*)heap_Calloc(nullptr, 3, 5);
    ASSERT_NE(Zeroed, nullptr);
    EXPECT_EQ(std::count(Zeroed, Zeroed + 15, 0), 15);
    heap_Free(nullptr, Zeroed);
    // A count and size whose product overflows get nothing.
    EXPECT_EQ(heap_Calloc(nullptr, 0x10000, 0x10000), nullptr);
    unsigned int Word = 7;
    EXPECT_EQ(heap_Open(&Word), 7u);
    EXPECT_EQ(heap_Close(&Word), &Word);
}

namespace
{
using FControllerNative = void (AKvPlayerController::*)(FFrame&, void*);

INT RunTalkNative(AKvPlayerController* PC, FControllerNative Native)
{
    FScriptAssembler Code;
    Code.EndParms().Token(EX_Nothing);
    FFrame Stack(PC);
    Stack.Code = Code.Code.data();
    alignas(16) BYTE Result[32] = {};
    (PC->*Native)(Stack, Result);
    return *(INT*)Result;
}
} // namespace

TEST_F(VoiceEngine, TalkNativesMarkTheHudAndListenOnlyForALocalPlayer)
{
    AKvPlayerController* PC = ConstructObject<AKvPlayerController>(AKvPlayerController::StaticClass());
    AHUD* Hud = ConstructObject<AHUD>(AHUD::StaticClass());
    PC->PlayerHUD = Hud;

    // No viewport: nothing happens and the questions answer no.
    RunTalkNative(PC, &AKvPlayerController::execStartVoiceRecord);
    EXPECT_EQ((DWORD)Hud->bVoiceRecording, 0u);
    EXPECT_EQ(g_voiceEngine.m_bInitialized, 0);
    EXPECT_EQ(RunTalkNative(PC, &AKvPlayerController::execIsCommunicatorInserted), 0);

    UNullViewport* Viewport = NewBareObject<UNullViewport>("VoiceViewport");
    PC->Player = Viewport;
    RunTalkNative(PC, &AKvPlayerController::execStartVoiceRecord);
    EXPECT_EQ((DWORD)Hud->bVoiceRecording, 1u);
    EXPECT_EQ(RunTalkNative(PC, &AKvPlayerController::execIsRecordingVoice), 1);
    EXPECT_EQ(RunTalkNative(PC, &AKvPlayerController::execGetVoiceNbWords), 89);
    EXPECT_EQ(RunTalkNative(PC, &AKvPlayerController::execIsCommunicatorInserted), 1);
    EXPECT_EQ(RunTalkNative(PC, &AKvPlayerController::execIsTalking), 0);
    RunTalkNative(PC, &AKvPlayerController::execStopVoiceRecord);
    EXPECT_EQ((DWORD)Hud->bVoiceRecording, 0u);
    EXPECT_EQ(g_voiceEngine.IsRecording(0), 0);

    PC->Player = nullptr;
    PC->PlayerHUD = nullptr;
    delete PC;
    delete Hud;
}
