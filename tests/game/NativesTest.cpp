// The game layer's numbered natives: the list against its rules, and what
// the native table holds for each row after start-up's registrations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/XnKvNatives.h"

namespace
{
const Native Undefined = &NativeThunk<UObject, &UObject::execUndefined>;
} // namespace

TEST(GameNatives, AreUniqueNumbersOfTheGameRangeInOrder)
{
    std::set<INT> Numbers;
    INT Previous = 0;
    for (const FGameNative& Row : GGameNatives)
    {
        EXPECT_TRUE(Numbers.insert(Row.Number).second) << Row.Number;
        EXPECT_GT(Row.Number, Previous) << Row.Number;
        EXPECT_GE(Row.Number, 601);
        EXPECT_LE(Row.Number, 4080);
        Previous = Row.Number;
        // The engine registers the rows of the classes its own code holds,
        // and the weapons catalogue's query declared on the actor.
        const std::string Class = Row.Class;
        const bool EngineRow = Class == "AKvColBox" || Class == "AKvActionSpot" || Row.Number == 1807;
        EXPECT_EQ(Row.State == GAMENATIVE_ENGINE, EngineRow) << Row.Number;
        EXPECT_EQ(Row.Handler != nullptr, Row.State == GAMENATIVE_BUILT) << Row.Number;
    }
    EXPECT_EQ(Numbers.size(), 157u);
    const struct
    {
        INT Index;
        INT Number;
        const char* Class;
        const char* Name;
    } Spots[] = {
        {0, 601, "AKvAIController", "PollMoveToPosition"},
        {2, 603, "AKvAIController", "PollFollowPathBlocked"},
        {54, 1862, "AKvWeapons", "NativeServerFireBullet"},
        {GAME_NATIVE_COUNT - 1, 4080, "AKvPlayerController", "SubUpdateRotation"},
    };
    for (const auto& Spot : Spots)
    {
        const FGameNative& Row = GGameNatives[Spot.Index];
        EXPECT_EQ(Row.Number, Spot.Number);
        EXPECT_STREQ(Row.Class, Spot.Class);
        EXPECT_STREQ(Row.Name, Spot.Name);
    }
}

TEST(GameNatives, ResolveAfterStartUpToTheirHandlersOrTheDefault)
{
    // The bring-up registered the engine's and the game's natives.
    for (const FGameNative& Row : GGameNatives)
    {
        SCOPED_TRACE(Row.Number);
        EXPECT_EQ(GNatives[Row.Number] == Undefined, Row.State == GAMENATIVE_LATER);
        if (Row.State == GAMENATIVE_BUILT)
        {
            EXPECT_EQ(GNatives[Row.Number], *Row.Handler);
        }
    }
    // A number no row lists.
    EXPECT_EQ(GNatives[604], Undefined);
    EXPECT_EQ(GNativeDuplicate, 0);
    EXPECT_FALSE(GNativeDuplicateZero);
}
