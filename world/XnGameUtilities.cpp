#include "world/XnGameUtilities.h"

#include "core/XnAnsi.h"

FPlayerMenuInfo g_stPlayerMenuInfo[PLAYER_MENU_INFO_MAX];

INT ComparePlayerMenuInfo(const FPlayerMenuInfo& A, const FPlayerMenuInfo& B, INT GameType)
{
    const UBOOL NamedA = A.PlayerName.Len() > 0, NamedB = B.PlayerName.Len() > 0;
    if (NamedA != NamedB)
        return NamedA ? -1 : 1;
    if (A.bUnranked || B.bUnranked)
        return A.bUnranked == B.bUnranked ? 0 : A.bUnranked ? 1 : -1;
    if (GameType == KV_GAMETYPE_DEATHMATCH && A.DeathMatchScore != B.DeathMatchScore)
        return A.DeathMatchScore > B.DeathMatchScore ? -1 : 1;
    if (A.RankScore != B.RankScore)
        return A.RankScore > B.RankScore ? -1 : 1;
    if (A.RankPenalty != B.RankPenalty)
        return A.RankPenalty < B.RankPenalty ? -1 : 1;
    if (A.TieBreakScore != B.TieBreakScore)
        return A.TieBreakScore > B.TieBreakScore ? -1 : 1;
    return 0;
}

namespace
{
// The platform sort's comparison has no context: the game type of the sort
// running.
INT GSortGameType = 0;

int CompareForSort(const void* A, const void* B)
{
    return ComparePlayerMenuInfo(*(const FPlayerMenuInfo*)A, *(const FPlayerMenuInfo*)B, GSortGameType);
}
} // namespace

void SortFPlayerMenuInfo(INT Count, INT GameType)
{
    // The table holds 32 rows: a count outside it must not sort or clear
    // anything past either end.
    Count = Count < 0 ? 0 : Count > PLAYER_MENU_INFO_MAX ? PLAYER_MENU_INFO_MAX : Count;
    GSortGameType = GameType;
    if (Count > 1)
        appQsort(g_stPlayerMenuInfo, Count, (INT)sizeof(FPlayerMenuInfo), CompareForSort);
    for (INT i = Count; i < PLAYER_MENU_INFO_MAX; i++)
        g_stPlayerMenuInfo[i].Reset();
}
