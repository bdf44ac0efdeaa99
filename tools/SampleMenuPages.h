// The sample disc's pop-ups and in-game pages.
#pragma once

#include <string>

#include "core/CoreTypes.h"

// The material "Panel": the white square "Zolva.BG.white", alpha-blended, so
// that an image's colours tint it.
std::string MenuPanelMaterial();
// The shared package's areas beside its own: the button area "BT_Sample"
// (a bar and a centred label; enabled, pressed, disabled and selected at
// frames 0, 10, 20 and 30), the option row "A_OptionRow", the message box
// "P_MsgBox" ("B_OK", "B_OKALONE", "B_CANCEL", "L_Title", "L_MSG",
// "A_Navigation") and the options pop-up "P_OptionPopup" ("LST_Options" and
// the six "BoxList_..." decorations). Its materials need MenuPanelMaterial.
std::string SharedPopupAreas();
// The text of "Zolva/Data/InGame.xml", the package "InGame": the pause page
// "P_SingleEsc", the debriefing "P_Debriefing", the saved games
// "P_SaveLoad" and the demo's end "P_Endingframe", with the elements the
// in-game menu interaction reads.
std::string InGameMenuXml();
// The text of "Zolva/Data/Multiplayer.xml", the package "Multiplayer": the
// lobby's pages (LobbyMenuAreas), the match's (MatchMenuAreas), the gear
// room "P_GearRoom" with its four weapon and gadget slots, and the server
// map list's "P_MapSelection"
// ("LST_Map") and "P_DedicatedMapList" ("LST_MapList"), each with its
// captions, the match's three values and the column headers
// "A_MapListColumns" ("L_MapName", "L_MapMaxPlayers").
std::string MultiplayerMenuXml();
// The lobby: its frame "P_MultiplayerLobby" (server name, the header area
// "A_LobbyServerInfo" with mode and map, match result, countdown, "PH_Vid",
// the navigation bar), the button pages "P_LobbyOptions_Main",
// "P_LobbyOptions_Dedicated" and "P_LobbyOptions_Start", the player
// lists "P_LobbyPlayerListAdv" and "P_LobbyPlayerListTeams" of the row
// "A_LobbyPlayerRow", and the option sections "P_ServerInfo" ("LST_Options")
// and "P_ServerSetup" ("LST_Options", "B_Accept") of the row
// "A_SessionOptionRow" ("L_OptionName", "L_OptionValue").
std::string LobbyMenuAreas();
// The system-link match's pages: "P_CreateMatch" ("L_CreateMatchTitle",
// "LST_CreateMatchOptions" of the option row, "L_MaxPlayerCalcStatus",
// "L_OversizedMsg", "B_Accept", the navigation bar) and "P_MatchList"
// ("LST_Matches" of the row "A_MatchRow" with "L_MatchName",
// "L_MatchPlayers" and "I_Ping0"-"I_Ping2"; the area instance
// "A_MatchListServerInfo" with the server's name and eight details under
// captions; the navigation bar). Needs LobbyMenuAreas' option row.
std::string MatchMenuAreas();
// The lobby's eight row icons, 8 x 8 cells of "BG\lobby.tga" in the order
// of LobbyIconNames.
std::string LobbyIconMaterials();
constexpr INT LobbyIconCount = 8;
inline const char* const LobbyIconNames[LobbyIconCount] = {"icon_life",        "icon_sound", "icon_talkall",
                                                           "icon_talkteam",    "MPLobby_iconhost",
                                                           "icon_you",         "icon_speed", "icon_nospeed"};
