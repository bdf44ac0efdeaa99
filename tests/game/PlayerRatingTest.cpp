// The player rating table and the map rating.
#include <gtest/gtest.h>

#include "tests/game/MissionFixture.h"

// Checks the map rating formula and the global table of player ratings through the manager's live
// statistics calls. Each test runs on a table and a settings object of its own: set-up clears the
// global table pointer and lets the manager's Init fill it, and tear-down deletes that table and
// puts the former one back. The players listed in the manager's live statistics feed both the
// formula and the clean-up of unused ratings.
class PlayerRatingTest : public MissionTest
{
protected:
    // Read when the fixture is constructed, before SetUp clears the pointer.
    TMap<FString, stELOs>* KeptTable = g_pmapPlayerELOs;
    UCampaignTestSettings* Settings = nullptr;

    void SetUp() override
    {
        MissionTest::SetUp();
        g_pmapPlayerELOs = nullptr;
        // The qualified call runs this class's own Init, bypassing any override; it creates the
        // table the tests use.
        Manager->UKvAbstractGameManager::Init();
        Settings = ConstructObject<UCampaignTestSettings>(UCampaignTestSettings::StaticClass());
        // The factors differ so that a wrong index shows. Entries 0 to 2 serve levels 1 to 3,
        // entry 3 one player, entry 4 two players, and entry 7 friendly fire being off.
        const FLOAT Factors[8] = {1.5f, 2.0f, 3.0f, 0.5f, 4.0f, 5.0f, 6.0f, 0.25f};
        for (INT i = 0; i < 8; i++)
            Settings->m_fMapRatingFactors[i] = Factors[i];
        GGameplaySettings = Settings;
    }
    void TearDown() override
    {
        // The table has to go before the pointer is overwritten, or it would leak.
        delete g_pmapPlayerELOs;
        g_pmapPlayerELOs = KeptTable;
        MissionTest::TearDown();
    }
    // Replaces the former list. The zeroed entries hold valid empty strings, so the name can be
    // assigned straight away.
    void SetListed(std::initializer_list<const char*> Names)
    {
        Manager->m_aLivePlayerStats.Empty();
        for (const char* Name : Names)
            Manager->m_aLivePlayerStats(Manager->m_aLivePlayerStats.AddZeroed()).PlayerName = Name;
    }
    std::string Keys() const
    {
        std::string Text;
        for (TMap<FString, stELOs>::TConstIterator It(*g_pmapPlayerELOs); It; ++It)
            Text += std::string(Text.empty() ? "" : " ") + *It.Key();
        return Text;
    }
};

TEST_F(PlayerRatingTest, TheMapRatingScalesTheBaseByLevelPlayersAndFriendlyFire)
{
    AddLevel(2, 1);
    GameInfo()->m_bfGameFlags = AKvGameInfo::GAMEFLAG_FriendlyFire;
    SetListed({"A", "B"});
    // 50 x 2 x 4 adds 400 to the base of 1000.
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, 2), 1000.0f + 50.0f * 2.0f * 4.0f);
    for (BYTE Level : {0, 4, 255})
        EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, Level), 1000.0f) << (INT)Level;
    // Friendly fire off adds its factor; no game, none.
    GameInfo()->m_bfGameFlags = 0;
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, 1), 1000.0f + 50.0f * 1.5f * 4.0f * 0.25f);
    Game->GLevel->GetLevelInfo()->Game = nullptr;
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, 3), 1000.0f + 50.0f * 3.0f * 4.0f);
    // No player, or more than four: 1000.
    SetListed({});
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, 3), 1000.0f);
    SetListed({"A", "B", "C", "D", "E"});
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(50.0f, 3), 1000.0f);
    SetListed({"A"});
    // A negative value lowers the rating: 1000 - 15 = 985.
    EXPECT_FLOAT_EQ(Manager->LiveStats_ComputeMapELO(-10.0f, 3), 1000.0f - 10.0f * 3.0f * 0.5f);
}

TEST_F(PlayerRatingTest, NamesIgnoreLetterCaseAndTheBucketsFollowTheCount)
{
    ASSERT_TRUE(g_pmapPlayerELOs);
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 8);
    Manager->LiveStats_SetPlayerELO(FString("Ann"), 1.0f, 2.0f, 3.0f);
    // The same key in other letters replaces the values instead of adding a second pair.
    Manager->LiveStats_SetPlayerELO(FString("ANN"), 4.0f, 5.0f, 6.0f);
    ASSERT_EQ(g_pmapPlayerELOs->Num(), 1);
    const stELOs* Ann = g_pmapPlayerELOs->Find(FString("ann"));
    ASSERT_TRUE(Ann);
    EXPECT_EQ(Ann->fRating1, 4.0f);
    EXPECT_EQ(Ann->fRating3, 6.0f);
    Manager->LiveStats_RemovePlayerELO(FString("aNN"));
    EXPECT_EQ(g_pmapPlayerELOs->Num(), 0);
    Manager->LiveStats_RemovePlayerELO(FString("Nobody"));

    // The 25th pair doubles 8 buckets; removals halve them again.
    for (INT i = 0; i < 24; i++)
        Manager->LiveStats_SetPlayerELO(FString::Printf("P%i", i), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 8);
    // With 8 buckets the limit is 2 x 8 + 8 = 24 pairs, so the 24 above still fit.
    Manager->LiveStats_SetPlayerELO(FString("P24"), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 16);
    // Down to 4 pairs the 16 buckets stay (2 x 4 + 8 is not exceeded), at 3
    // they halve.
    for (INT i = 0; i < 21; i++)
        Manager->LiveStats_RemovePlayerELO(FString::Printf("p%i", i));
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 16);
    // Removing 21 of 25 left P21 to P24; this makes three, and 2 x 3 + 8 = 14 is below 16.
    Manager->LiveStats_RemovePlayerELO(FString("P21"));
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 8);
    EXPECT_TRUE(g_pmapPlayerELOs->Find(FString("P22")));
    Manager->LiveStats_ClearAllPlayerELOs();
    EXPECT_EQ(g_pmapPlayerELOs->Num(), 0);
    EXPECT_EQ(g_pmapPlayerELOs->BucketCount, 8);
}

TEST_F(PlayerRatingTest, ClearingUnlistedPlayersKeepsOnlyTheListedOnes)
{
    for (const char* Name : {"A", "B", "C"})
        Manager->LiveStats_SetPlayerELO(FString(Name), 1.0f, 1.0f, 1.0f);
    // "b" keeps the pair "B", while "Z" has no rating and gains none.
    SetListed({"b", "Z"});
    Manager->LiveStats_ClearAllUnusedPlayerELOs();
    EXPECT_EQ(Keys(), "B");
    SetListed({});
    Manager->LiveStats_ClearAllUnusedPlayerELOs();
    EXPECT_EQ(Keys(), "");
}
