// The engine's input entry: which events reach the interactions, that every
// event that passes reaches the viewport's input first, and the typed-key
// entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/XnGame.h"
#include "menu/interaction/XnKvZolvaInteraction.h"
#include "tests/fixtures/EventStandIns.h"
#include "tests/fixtures/ViewportFixture.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

// A master whose key events the tests answer.
class UKeyRoutingMaster : public UInteractionMaster
{
    DECLARE_CLASS(UKeyRoutingMaster, UInteractionMaster, 0, Engine)
public:
    UKeyRoutingMaster() {}
};
IMPLEMENT_CLASS(UKeyRoutingMaster)

namespace
{
// Keys offered to the interactions, one per offer.
std::vector<INT> GOffered;
// Whether the interactions consume what they are offered.
UBOOL GConsume = 0;
// KeyDown of the offered key as the input object held it during the offer.
std::vector<INT> GDownWhenOffered;
UInput* GInput = nullptr;


void OfferKeyEvent(UObject*, FFrame& Stack, void*)
{
    FKeyEventParms& P = EventParms<FKeyEventParms>(Stack);
    GOffered.push_back(P.Key);
    GDownWhenOffered.push_back(GInput ? GInput->KeyDown[P.Key] : -1);
    P.ReturnValue = GConsume;
}
void OfferKeyType(UObject*, FFrame& Stack, void*)
{
    FKeyTypeParms& P = EventParms<FKeyTypeParms>(Stack);
    GOffered.push_back(P.Key);
    P.ReturnValue = GConsume;
}

class EngineInputTest : public ::testing::Test
{
protected:
    FViewportFixture F;
    UGameEngine* Game = nullptr;
    UKeyRoutingMaster* Master = nullptr;
    UBOOL SavedScriptable = 0;

    static void SetUpTestSuite()
    {
        static bool Done = false;
        if (Done)
            return;
        Done = true;
        EnsureInputClasses();
        UClass* MasterClass = UKeyRoutingMaster::StaticClass();
        AddEventStandIn(MasterClass, "Process_KeyEvent", sizeof(FKeyEventParms), &OfferKeyEvent);
        AddEventStandIn(MasterClass, "Process_KeyType", sizeof(FKeyTypeParms), &OfferKeyType);
    }

    void SetUp() override
    {
        GOffered.clear();
        GDownWhenOffered.clear();
        GConsume = 0;
        GInput = F.Input;
        g_bSonyDemoControl = 0;
        SavedScriptable = GIsScriptable;
        GIsScriptable = 1;
        GIsRunning = 1;
        // A game engine, so that the talk key can ask for the current level.
        Game = ConstructObject<UGameEngine>(UGameEngine::StaticClass());
        Game->Client = F.Client;
        Master = ConstructObject<UKeyRoutingMaster>(UKeyRoutingMaster::StaticClass());
        Master->Client = F.Client;
        F.Client->InteractionMaster = Master;
    }
    void TearDown() override
    {
        GIsRunning = 0;
        GIsScriptable = SavedScriptable;
        GInput = nullptr;
        g_pDisplayPageStack = nullptr;
        Game->Client = nullptr;
        Game->GLevel = nullptr;
        Game->ConditionalDestroy();
        delete Game;
        F.Client->InteractionMaster = F.Master;
    }

    INT Event(INT Key, INT Action = IST_Press) { return Game->InputEvent(F.Viewport, Key, Action, 0.0f); }
    std::vector<std::string> Commands()
    {
        std::vector<std::string> Result = GExecLog;
        GExecLog.clear();
        return Result;
    }
};

TEST_F(EngineInputTest, NothingPassesBeforeTheGameRunsOrWithoutAClient)
{
    for (UBOOL Running : {0, 1})
    {
        GIsRunning = Running;
        Game->Client = Running ? nullptr : F.Client;
        EXPECT_EQ(Event(0xCF), 0);
        EXPECT_EQ(Event(0x01), 0);
        EXPECT_EQ(F.Input->KeyDown[0xCF], 0);
        EXPECT_EQ(F.Input->KeyDown[0x01], 0);
    }
    EXPECT_TRUE(GOffered.empty());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(g_bSonyDemoControl, 0);
    // Typed characters likewise, and only those go to the master's typing.
    Game->Client = F.Client;
    GIsRunning = 0;
    EXPECT_EQ(Game->Key(F.Viewport, 'a'), 0);
    GIsRunning = 1;
    GConsume = 1;
    EXPECT_EQ(Game->Key(F.Viewport, 'b'), 1);
    EXPECT_EQ(GOffered, std::vector<INT>{'b'});
}

TEST_F(EngineInputTest, WhichKeysTheInteractionsSee)
{
    // The interactions take what they see, so each event is offered once.
    GConsume = 1;
    // Always offered: Select, R2, Z, Space, Cross, Escape, Start; Triangle,
    // W and the talk key not, outside a standalone game.
    for (INT Key : {0xD6, 0xCB, 0x5A, 0x20, 0xCF, 0x1B, 0xD7, 0xCC, 0x57, 0xCD})
    {
        Event(Key, IST_Press);
        Event(Key, IST_Release);
    }
    const std::vector<INT> Always = {0xD6, 0xD6, 0xCB, 0xCB, 0x5A, 0x5A, 0x20, 0x20,
                                     0xCF, 0xCF, 0x1B, 0x1B, 0xD7, 0xD7};
    EXPECT_EQ(GOffered, Always);
    EXPECT_EQ(g_bSonyDemoControl, 1);

    // Triangle with no menu page goes to the bindings only.
    GConsume = 0;
    GOffered.clear();
    Commands();
    Event(0xCC);
    EXPECT_TRUE(GOffered.empty());
    EXPECT_FALSE(Commands().empty());
    Event(0xCC, IST_Release);

    // While Cross is held, everything is offered first.
    GConsume = 1;
    Event(0xCF);
    GOffered.clear();
    Event(0x57);
    Event(0x57, IST_Release);
    Event(0xCF, IST_Release);
    Event(0x57);
    EXPECT_EQ(GOffered, (std::vector<INT>{0x57, 0x57, 0xCF}));
    Event(0x57, IST_Release);

    // A displayed menu page opens the way; an empty stack does not.
    MNU_CPageStack Pages(false, false);
    MNU_CPage Page;
    g_pDisplayPageStack = &Pages;
    GOffered.clear();
    Event(0x57);
    Event(0x57, IST_Release);
    Pages.Push(&Page, true);
    Event(0x57);
    EXPECT_EQ(GOffered, std::vector<INT>{0x57});
}

TEST_F(EngineInputTest, TheTalkKeyNeedsAStandaloneGame)
{
    // No level, a level without its info, a network game, a standalone game.
    ULevel* Level = ConstructObject<ULevel>(ULevel::StaticClass());
    ALevelInfo* Info = ConstructObject<ALevelInfo>(ALevelInfo::StaticClass());
    GConsume = 1;
    Event(0xCD);
    Event(0xCD, IST_Release);
    Game->GLevel = Level;
    Event(0xCD);
    Event(0xCD, IST_Release);
    Level->Actors.AddItem(Info);
    Info->NetMode = 1;
    Event(0xCD);
    Event(0xCD, IST_Release);
    EXPECT_TRUE(GOffered.empty());
    Info->NetMode = 0;
    Event(0xCD);
    EXPECT_EQ(GOffered, std::vector<INT>{0xCD});
    Level->Actors.Empty();
    for (UObject* Object : {(UObject*)Info, (UObject*)Level})
    {
        Object->ConditionalDestroy();
        delete Object;
    }
}

TEST_F(EngineInputTest, AConsumedEventStillReachedTheInputFirst)
{
    GConsume = 1;
    EXPECT_EQ(Event(0xCF), 1);
    EXPECT_EQ(GDownWhenOffered, std::vector<INT>{1});
    EXPECT_EQ(F.Input->KeyDown[0xCF], 1);
    // While Cross is down, a bound key the interactions take runs no binding.
    Commands();
    EXPECT_EQ(Event(0x01), 1);
    EXPECT_TRUE(Commands().empty());
    GConsume = 0;
    Event(0x01, IST_Release);
    Event(0xCF, IST_Release);
    EXPECT_EQ(F.Input->KeyDown[0xCF], 0);
    // Not consumed: the binding runs.
    Event(0x01);
    EXPECT_FALSE(Commands().empty());
    Event(0x01, IST_Release);
}
} // namespace
