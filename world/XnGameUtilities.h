// The menus' table of player rows: 32 records the scripts fill, read back and
// sort for the score and lobby lists.
#pragma once

#include "core/XnString.h"

// One row, laid out as the script struct declares it. Script gives the
// values their meaning; native code copies rows and sorts by the named ones.
struct FPlayerMenuInfo
{
    FString PlayerName;
    FString ExtraText;
    INT RankScore = 0;
    INT TieBreakScore = 0;
    INT OtherValues[6] = {};
    INT DeathMatchScore = 0;
    INT RankPenalty = 0;
    DWORD bFlag0 : 1 = 0;
    DWORD bUnranked : 1 = 0;
    DWORD OtherFlags : 30 = 0;

    // Back to an empty row.
    void Reset() { *this = FPlayerMenuInfo(); }
};

enum { PLAYER_MENU_INFO_MAX = 32 };
extern FPlayerMenuInfo g_stPlayerMenuInfo[PLAYER_MENU_INFO_MAX];

// The game type whose order ranks death-match scores first.
enum { KV_GAMETYPE_DEATHMATCH = 6 };

// Sorts the first Count rows (clamped to 0..32) in the order of the game type
// and empties the rest. Rows that compare equal end in no defined order.
void SortFPlayerMenuInfo(INT Count, INT GameType);
// The order SortFPlayerMenuInfo uses: negative when A goes first, positive
// when B does, 0 when neither.
INT ComparePlayerMenuInfo(const FPlayerMenuInfo& A, const FPlayerMenuInfo& B, INT GameType);
