// Helpers the match lists and the lobby share: the server-details texts of
// the match-list page emptied, a number of seconds written as minutes and
// seconds, and a text inside an area instance of a page.
#pragma once

#include "core/XnString.h"

class MNU_CPackage;
class MNU_CPage;
class MNU_CText;

// Empties the nine server-details texts of "A_MatchListServerInfo" on
// "P_MatchList"; a missing page, area or text is reported and skipped.
void MatchUtil_ClearServerDetails(MNU_CPackage* Package);

// "%i:%02i": whole minutes without an upper bound, then seconds on two
// digits; a negative number counts as 0.
void MatchUtil_ConvertTimeToString(int Seconds, FString& Out);

// The text named Text in the area that the page's area instance Area
// shows; null, reported, when any of them is missing (a null page gives
// null without a report).
MNU_CText* MatchUtil_FindAreaText(MNU_CPage* Page, const char* Area, const char* Text);
