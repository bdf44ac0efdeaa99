// The sample disc's pop-ups and in-game pages: the shared package's message
// box and options pop-up (with the button and list-row areas the pages of
// every package link to) and the in-game package's pause, debriefing,
// save/load and demo-end pages.
#include "tools/SampleMenuPages.h"

#include <string>
#include <vector>

#include "tools/SampleMenuXml.h"

namespace
{
using menuxml::Area;
using menuxml::NavigationLink;
using menuxml::RectKey;

// Colours as the image states read them: red in the low byte, alpha in the
// high one, written as the signed decimal the loader parses.
std::string Colour(BYTE R, BYTE G, BYTE B, BYTE A)
{
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// An image of the "Panel" material (a white square) tinted with one colour.
std::string Panel(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    const std::string C = Colour(Red, Green, Blue, Alpha);
    const std::string Tint =
        "<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C + "</COLOR4>";
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey(Tint, L, T, R, B) +
           "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
}

// A text's keyframe: its colour at a frame.
std::string TextKey(INT Frame, const char* Rgb, INT L, INT T, INT R, INT B)
{
    return RectKey(std::string("<COLOR>") + Rgb + " 255</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                   L, T, R, B, Frame);
}

// A text of one colour, aligned LEFT, CENTER or RIGHT, wrapping its lines
// when asked.
std::string StyledText(const char* Name, INT L, INT T, INT R, INT B, const char* Rgb, const char* Alignment,
                       bool Wrap = false, const char* String = "")
{
    return std::string("<TEXT><NAME>") + Name + "</NAME><KEYFRAMES>" + TextKey(0, Rgb, L, T, R, B) +
           "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>" + Alignment + "</ALIGNMENT>" +
           (Wrap ? "<WRAPPING>1</WRAPPING>" : "") + "<STRING>" + String + "</STRING></TEXT>";
}

std::string Position(INT X, INT Y)
{
    return "<KEYFRAMES><KEY><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><POSITION>" + std::to_string(X) + " " +
           std::to_string(Y) + "</POSITION></KEY></KEYFRAMES>";
}

std::string Link(const char* Tag, const char* Package, const char* Area)
{
    return std::string("<") + Tag + "><PACKAGE>" + Package + "</PACKAGE><AREA>" + Area + "</AREA></" + Tag + ">";
}

struct FNeighbours
{
    const char* Up = "";
    const char* Down = "";
    const char* Left = "";
    const char* Right = "";
};

std::string Neighbours(const FNeighbours& N)
{
    return std::string("<NEIGHBORS><UP>") + N.Up + "</UP><DOWN>" + N.Down + "</DOWN><LEFT>" + N.Left + "</LEFT><RIGHT>" +
           N.Right + "</RIGHT></NEIGHBORS>";
}

// A button of the shared button area "BT_Sample" at (x, y); its label is set
// by the code that shows the page.
std::string Button(const char* Name, INT X, INT Y, const FNeighbours& N, bool Default = false)
{
    return std::string("<BUTTONINST><NAME>") + Name + "</NAME>" + Position(X, Y) +
           "<SYNCHRONIZED>0</SYNCHRONIZED>" + Link("LINK", "Shared", "BT_Sample") + Neighbours(N) +
           (Default ? "<DEFAULT>1</DEFAULT>" : "") + "</BUTTONINST>";
}

// A list at (x, y) showing Rows rows of the row area.
std::string List(const char* Name, INT X, INT Y, INT Rows, const char* RowPackage, const char* RowArea,
                 const FNeighbours& N = {}, bool Default = false)
{
    return std::string("<LIST><NAME>") + Name + "</NAME>" + Position(X, Y) + "<BUTTONCOUNT>" + std::to_string(Rows) +
           "</BUTTONCOUNT>" + Link("ITEMLINK", RowPackage, RowArea) + Link("HEADERLINK", RowPackage, "") +
           Link("FOOTERLINK", RowPackage, "") + Neighbours(N) + (Default ? "<DEFAULT>1</DEFAULT>" : "") + "</LIST>";
}

// Pages of buttons in one column, each the next one's up neighbour.
std::string ButtonColumn(const std::vector<const char*>& Names, INT X, INT Y, INT Step)
{
    std::string Out;
    for (size_t i = 0; i < Names.size(); i++)
    {
        FNeighbours N;
        N.Up = i ? Names[i - 1] : "";
        N.Down = i + 1 < Names.size() ? Names[i + 1] : "";
        Out += Button(Names[i], X, Y + (INT)i * Step, N, i == 0);
    }
    return Out;
}

// The button every page links to: a bar behind a centred label, the label
// white over a blue bar when enabled, yellow when pressed, white over a gold
// bar when selected and grey when
// disabled (frames 0, 10, 20 and 30).
std::string ButtonArea()
{
    std::string Bar = "<IMAGE><NAME>I_ButtonBar</NAME><KEYFRAMES>";
    const struct
    {
        INT Frame;
        BYTE R, G, B, A;
    } Bars[] = {{0, 40, 60, 90, 200}, {10, 150, 120, 40, 230}, {20, 40, 40, 40, 160}, {30, 170, 120, 30, 240}};
    for (const auto& K : Bars)
    {
        const std::string C = Colour(K.R, K.G, K.B, K.A);
        Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                           "</COLOR4>",
                       0, 0, 200, 20, K.Frame);
    }
    Bar += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
    const std::string Label = "<TEXT><NAME>L_Label</NAME><KEYFRAMES>" + TextKey(0, "255 255 255", 0, 4, 200, 20) +
                              TextKey(10, "255 230 120", 0, 4, 200, 20) + TextKey(20, "130 130 130", 0, 4, 200, 20) +
                              TextKey(30, "255 255 255", 0, 4, 200, 20) +
                              "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>CENTER</ALIGNMENT><STRING></STRING></TEXT>";
    return "<BUTTON><NAME>BT_Sample</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" + Bar +
           Label +
           "</CHILDREN><TIMINGS><ENABLED>0</ENABLED><PRESSED>10</PRESSED><DISABLED>20</DISABLED><SELECTED>30</SELECTED>"
           "</TIMINGS></BUTTON>";
}
// A list row of this package: a button area "A_X" whose bar "I_XBar",
// Width wide and 20 high, is blue when enabled and gold when selected,
// behind Children.
std::string RowButton(const char* Name, INT Width, const std::string& Children)
{
    std::string Bar = std::string("<IMAGE><NAME>I_") + (Name + 2) + "Bar</NAME><KEYFRAMES>";
    const struct
    {
        INT Frame;
        BYTE R, G, B, A;
    } Bars[] = {{0, 40, 60, 90, 200}, {10, 150, 120, 40, 230}, {20, 40, 40, 40, 160}, {30, 170, 120, 30, 240}};
    for (const auto& K : Bars)
    {
        const std::string C = Colour(K.R, K.G, K.B, K.A);
        Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                           "</COLOR4>",
                       0, 0, Width, 20, K.Frame);
    }
    Bar += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
    return std::string("<BUTTON><NAME>") + Name +
           "</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" + Bar + Children +
           "</CHILDREN><TIMINGS><ENABLED>0</ENABLED><PRESSED>10</PRESSED><DISABLED>20</DISABLED><SELECTED>30</SELECTED>"
           "</TIMINGS></BUTTON>";
}

// The server map list's row (the map's name and its player count), the
// headers of its two columns, and its two pages: the selection of one map
// and the dedicated server's rotation, each with the match's three values.
std::string MapListMenuAreas()
{
    const std::string Row = RowButton("A_MapRow", 340,
                                      StyledText("L_MapName", 8, 4, 240, 20, "255 255 255", "LEFT") +
                                          StyledText("L_MapMaxPlayers", 250, 4, 332, 20, "255 255 255", "RIGHT"));
    const std::string Headers = Area("AREA", "A_MapListHeaders",
                                     StyledText("L_MapName", 8, 0, 240, 16, "255 220 80", "LEFT") +
                                         StyledText("L_MapMaxPlayers", 250, 0, 332, 16, "255 220 80", "RIGHT"));
    auto Page = [](const char* Name, const char* Caption, const char* ListName) {
        std::string Values;
        const char* const Labels[3][2] = {{"L_MatchGameType", "L_MatchGameTypeValue"},
                                          {"L_MatchServerType", "L_MatchServerTypeValue"},
                                          {"L_MatchMaxPlayers", "L_MatchMaxPlayersValue"}};
        for (INT i = 0; i < 3; i++)
            Values += StyledText(Labels[i][0], 150, 110 + i * 20, 310, 126 + i * 20, "200 220 255", "LEFT") +
                      StyledText(Labels[i][1], 320, 110 + i * 20, 490, 126 + i * 20, "255 255 255", "LEFT");
        return Area("PAGE", Name,
                    menuxml::Placeholder("PH_Vid", 0, 0, 640, 480) + Panel("I_Shade", 0, 0, 640, 480, 0, 0, 0, 120) +
                        Panel("I_Frame", 136, 46, 504, 394, 200, 180, 120, 255) +
                        Panel("I_Box", 140, 50, 500, 390, 20, 24, 36, 235) +
                        StyledText("L_MapListTitle", 150, 62, 490, 78, "255 220 80", "CENTER") +
                        StyledText(Caption, 150, 84, 490, 100, "200 220 255", "CENTER") + Values +
                        "<AREAINST><NAME>A_MapListColumns</NAME><KEYFRAMES>" + menuxml::PosKey(150, 182) +
                        "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED>" + Link("LINK", "Multiplayer", "A_MapListHeaders") +
                        "</AREAINST>" + List(ListName, 150, 200, 5, "Multiplayer", "A_MapRow", {}, true) +
                        NavigationLink());
    };
    return Row + Headers + Page("P_MapSelection", "L_MapSelectionCaption", "LST_Map") +
           Page("P_DedicatedMapList", "L_MapListCaption", "LST_MapList");
}
} // namespace

std::string MenuPanelMaterial()
{
    return menuxml::Material("Panel", "BG\\white.tga", 2, "0 0 4 4");
}

std::string SharedPopupAreas()
{
    // The message box: a framed panel in the middle of the screen; OK and
    // Cancel side by side, OK alone between them.
    const std::string MsgBox =
        Area("PAGE", "P_MsgBox",
             Panel("I_Frame", 96, 146, 544, 344, 200, 180, 120, 255) +
                 Panel("I_Box", 100, 150, 540, 340, 20, 24, 36, 235) +
                 StyledText("L_Title", 110, 162, 530, 178, "255 220 80", "CENTER") +
                 StyledText("L_MSG", 130, 192, 510, 290, "255 255 255", "CENTER", true) +
                 Button("B_CANCEL", 110, 304, {"", "", "", "B_OK"}) +
                 Button("B_OK", 330, 304, {"", "", "B_CANCEL", ""}) + Button("B_OKALONE", 220, 304, {}, true) +
                 NavigationLink());
    // The options pop-up: rows of an option name 472 wide, the list framed by
    // two columns of top, tiled and bottom pieces 256 wide.
    const std::string Row = Area("AREA", "A_OptionRow", StyledText("L_OptionName", 0, 2, 472, 20, "255 255 255", "CENTER"));
    std::string Decorations;
    for (const char* Column : {"a", "b"})
    {
        Decorations += Panel(("BoxList_UP_" + std::string(Column)).c_str(), 0, 0, 256, 10, 200, 180, 120, 255);
        Decorations += Panel(("BoxList_Tilleable_" + std::string(Column)).c_str(), 0, 0, 256, 20, 20, 24, 36, 235);
        Decorations += Panel(("BoxList_DOWN_" + std::string(Column)).c_str(), 0, 0, 256, 10, 200, 180, 120, 255);
    }
    const std::string Popup =
        Area("PAGE", "P_OptionPopup", Decorations + List("LST_Options", 84, 200, 1, "Shared", "A_OptionRow", {}, true));
    return ButtonArea() + Row + MsgBox + Popup;
}

std::string InGameMenuXml()
{
    const std::string Materials = MenuPanelMaterial();
    // The pause page: the level dimmed behind a panel with the title, the
    // current objective and a column of seven buttons.
    const std::string Pause =
        Area("PAGE", "P_SingleEsc",
             Panel("I_Shade", 0, 0, 640, 480, 0, 0, 0, 120) + Panel("I_Frame", 156, 56, 484, 394, 200, 180, 120, 255) +
                 Panel("I_Box", 160, 60, 480, 390, 20, 24, 36, 220) +
                 StyledText("L_GamePaused", 170, 72, 470, 88, "255 220 80", "CENTER") +
                 StyledText("L_CurrentObjective", 176, 98, 464, 150, "200 220 255", "CENTER", true) +
                 ButtonColumn({"B_Resume", "B_RetryBegining", "B_Save", "B_Load", "B_Briefing", "B_Options", "B_Abort"},
                              220, 160, 30) +
                 NavigationLink());
    // The debriefing: the outcome's title and scrolling text, the team's
    // statistics (a name, four life marks and four counts a row) and the
    // buttons the debriefing screens show as they apply.
    std::string StatsRow = StyledText("L_OperativeName", 0, 2, 150, 18, "255 255 255", "LEFT");
    for (INT i = 0; i < 4; i++)
        StatsRow += Panel(("I_Life" + std::to_string(i)).c_str(), 160 + i * 14, 4, 170 + i * 14, 14, 90, 200, 90, 255);
    const char* const Counts[] = {"L_KillCount", "L_HitAverage", "L_ShotCount", "L_HitCount"};
    for (INT i = 0; i < 4; i++)
        StatsRow += StyledText(Counts[i], 230 + i * 70, 2, 290 + i * 70, 18, "255 255 255", "RIGHT");
    const std::string Debriefing =
        Area("PAGE", "P_Debriefing",
             Panel("I_Box", 40, 40, 600, 390, 20, 24, 36, 235) +
                 StyledText("L_Title", 50, 52, 590, 68, "255 220 80", "CENTER") +
                 StyledText("L_Debriefing", 60, 80, 580, 170, "255 255 255", "LEFT", true) +
                 List("SL_OperativeStats", 60, 180, 4, "InGame", "A_StatsRow") +
                 StyledText("L_retryfrom", 60, 270, 580, 286, "200 220 255", "LEFT") +
                 Button("B_AcceptOutcome", 220, 300, {"", "B_MainMenu", "", ""}, true) +
                 Button("B_MainMenu", 60, 350, {"B_AcceptOutcome", "", "", "B_Retry"}) +
                 Button("B_Retry", 220, 350, {"B_AcceptOutcome", "", "B_MainMenu", "B_RetryLast"}) +
                 Button("B_RetryLast", 380, 350, {"B_AcceptOutcome", "", "B_Retry", ""}) +
                 Button("B_Briefing", 220, 325, {"B_AcceptOutcome", "B_Retry", "", ""}) + NavigationLink());
    // The saved games: one row per slot.
    const std::string SaveRow = Area("AREA", "A_SaveRow", StyledText("L_SaveName", 0, 2, 240, 20, "255 255 255", "LEFT"));
    const std::string SaveLoad = Area("PAGE", "P_SaveLoad",
                                      Panel("I_Box", 160, 100, 480, 340, 20, 24, 36, 235) +
                                          StyledText("L_TITLE", 170, 112, 470, 128, "255 220 80", "CENTER") +
                                          List("LST_SAVE", 200, 150, 4, "InGame", "A_SaveRow", {}, true) +
                                          NavigationLink());
    // The demo's end: a full-screen panel; its one button leaves the demo.
    const std::string Ending = Area("PAGE", "P_Endingframe",
                                    Panel("I_Back", 0, 0, 640, 480, 10, 12, 20, 255) +
                                        Button("B_Continue", 220, 300, {}, true));
    return menuxml::Package("InGame", Materials,
                            Area("AREA", "A_StatsRow", StatsRow) + SaveRow + Pause + Debriefing + SaveLoad + Ending);
}

namespace
{
// An image that draws only the material a list row's column gives it.
std::string RowIcon(const char* Name, INT L, INT T, INT R, INT B)
{
    const std::string C = Colour(255, 255, 255, 255);
    const std::string Tint =
        "<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C + "</COLOR4>";
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey(Tint, L, T, R, B) +
           "</KEYFRAMES></IMAGE>";
}

std::string LobbyAreaInst(const char* Name, const char* Link)
{
    return std::string("<AREAINST><NAME>") + Name + "</NAME><KEYFRAMES>" + menuxml::PosKey(0, 0) +
           "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>Multiplayer</PACKAGE><AREA>" + Link +
           "</AREA></LINK></AREAINST>";
}
} // namespace

std::string LobbyIconMaterials()
{
    std::string Out;
    for (INT i = 0; i < LobbyIconCount; i++)
    {
        const std::string Region = std::to_string(i * 8) + " 0 " + std::to_string(i * 8 + 8) + " 8";
        Out += menuxml::Material(LobbyIconNames[i], "BG\\lobby.tga", 2, Region.c_str());
    }
    return Out;
}

std::string LobbyMenuAreas()
{
    // The frame over the running game: the server's name, mode and map, the
    // last result and the countdown; the buttons, the player list and the
    // set-up pages show over it.
    const std::string Header = Area(
        "AREA", "A_LobbyHeader",
        StyledText("L_ModeTitle", 40, 58, 100, 74, "200 220 255", "LEFT") +
            StyledText("L_ModeName", 104, 58, 310, 74, "255 255 255", "LEFT") +
            StyledText("L_MapTitle", 330, 58, 390, 74, "200 220 255", "LEFT") +
            StyledText("L_MapName", 394, 58, 600, 74, "255 255 255", "LEFT"));
    const std::string Frame =
        Area("PAGE", "P_MultiplayerLobby",
             menuxml::Placeholder("PH_Vid", 0, 0, 640, 480) + Panel("I_Shade", 0, 0, 640, 480, 0, 0, 0, 120) +
                 Panel("I_Frame", 16, 16, 624, 392, 200, 180, 120, 255) +
                 Panel("I_Box", 20, 20, 620, 388, 20, 24, 36, 225) +
                 StyledText("L_ServerName", 40, 32, 600, 48, "255 220 80", "CENTER") +
                 LobbyAreaInst("A_LobbyServerInfo", "A_LobbyHeader") +
                 StyledText("L_MatchResult", 40, 82, 480, 98, "255 230 120", "LEFT") +
                 StyledText("L_Countdown", 500, 82, 600, 98, "255 255 255", "RIGHT") + NavigationLink());
    // The three button sets, one column each.
    const std::string Buttons =
        Area("PAGE", "P_LobbyOptions_Main",
             ButtonColumn({"B_PlayersList", "B_FriendsList", "B_Launch", "B_Server_Setup", "B_Level", "B_Equipment",
                           "B_Options", "B_Statistics"},
                          36, 112, 30)) +
        Area("PAGE", "P_LobbyOptions_Dedicated",
             ButtonColumn({"B_PlayersList", "B_FriendsList", "B_Launch", "B_Server_Setup", "B_Level", "B_Options",
                           "B_Statistics"},
                          36, 112, 30)) +
        Area("PAGE", "P_LobbyOptions_Start",
             ButtonColumn({"B_PlayersList", "B_FriendsList", "B_Options", "B_Disconnect", "B_MainMenu", "B_Resume",
                           "B_Statistics"},
                          36, 112, 30));
    // A player's row: talking mark, four lives, name, kills, host or local
    // mark and three connection bars rising to the right.
    std::string Row = RowIcon("I_Talking", 0, 4, 10, 14);
    for (INT i = 0; i < 4; i++)
        Row += RowIcon(("I_Life" + std::to_string(i)).c_str(), 14 + i * 12, 4, 24 + i * 12, 14);
    Row += StyledText("L_Name", 66, 2, 200, 18, "255 255 255", "LEFT") +
           StyledText("L_Kills", 200, 2, 236, 18, "255 255 255", "RIGHT") + RowIcon("icon_you", 244, 4, 254, 14);
    for (INT i = 0; i < 3; i++)
        Row += RowIcon(("I_Ping" + std::to_string(i)).c_str(), 262 + i * 8, 12 - i * 4, 268 + i * 8, 16);
    const std::string Lists =
        Area("AREA", "A_LobbyPlayerRow", Row) +
        Area("PAGE", "P_LobbyPlayerListAdv",
             StyledText("L_Players", 270, 112, 560, 128, "255 220 80", "LEFT") +
                 List("LST_PlayersAdv", 270, 134, 10, "Multiplayer", "A_LobbyPlayerRow")) +
        Area("PAGE", "P_LobbyPlayerListTeams",
             StyledText("L_GreenTeam", 270, 112, 560, 128, "120 230 120", "LEFT") +
                 List("LST_Team1", 270, 134, 5, "Multiplayer", "A_LobbyPlayerRow") +
                 StyledText("L_RedTeam", 270, 244, 560, 260, "240 110 100", "LEFT") +
                 List("LST_Team2", 270, 266, 5, "Multiplayer", "A_LobbyPlayerRow"));
    // The sections of the session's options beside the buttons: a row of an
    // option's name and value; the server's options to read, and the host's
    // to change and accept.
    const std::string OptionRow = RowButton("A_SessionOptionRow", 330,
                                            StyledText("L_OptionName", 8, 4, 210, 20, "255 255 255", "LEFT") +
                                                StyledText("L_OptionValue", 210, 4, 322, 20, "255 255 255", "RIGHT"));
    const std::string Sections =
        Area("PAGE", "P_ServerInfo",
             StyledText("L_ServerInfoTitle", 270, 112, 600, 128, "255 220 80", "LEFT", false, "SERVER INFORMATION") +
                 List("LST_Options", 270, 134, 9, "Multiplayer", "A_SessionOptionRow", {}, true)) +
        Area("PAGE", "P_ServerSetup",
             StyledText("L_ServerSetupTitle", 270, 112, 600, 128, "255 220 80", "LEFT", false, "SERVER SETUP") +
                 List("LST_Options", 270, 134, 9, "Multiplayer", "A_SessionOptionRow", {"", "B_Accept"}, true) +
                 Button("B_Accept", 335, 326, {"LST_Options"}));
    return Header + Frame + Buttons + Lists + OptionRow + Sections;
}

std::string MatchMenuAreas()
{
    // Creating a match: its options, the players its settings carry and the
    // lag they may bring, and the button that goes on to the map.
    const std::string Create =
        Area("PAGE", "P_CreateMatch",
             menuxml::Placeholder("PH_Vid", 0, 0, 640, 480) + Panel("I_Shade", 0, 0, 640, 480, 0, 0, 0, 120) +
                 Panel("I_Frame", 136, 46, 504, 394, 200, 180, 120, 255) +
                 Panel("I_Box", 140, 50, 500, 390, 20, 24, 36, 235) +
                 StyledText("L_CreateMatchTitle", 150, 62, 490, 78, "255 220 80", "CENTER") +
                 List("LST_CreateMatchOptions", 155, 92, 6, "Multiplayer", "A_SessionOptionRow", {"", "B_Accept"},
                      true) +
                 StyledText("L_MaxPlayerCalcStatus", 150, 228, 490, 244, "200 220 255", "CENTER") +
                 StyledText("L_OversizedMsg", 160, 252, 480, 320, "255 150 120", "CENTER", true) +
                 Button("B_Accept", 220, 340, {"LST_CreateMatchOptions"}) + NavigationLink());
    // The matches found: a row of the match's name, its players and three
    // connection bars; below, the chosen match's details under captions.
    std::string Row = StyledText("L_MatchName", 8, 4, 330, 20, "255 255 255", "LEFT") +
                      StyledText("L_MatchPlayers", 340, 4, 440, 20, "255 255 255", "RIGHT");
    for (INT i = 0; i < 3; i++)
        Row += RowIcon(("I_Ping" + std::to_string(i)).c_str(), 456 + i * 8, 12 - i * 4, 462 + i * 8, 16);
    const char* const Details[8][2] = {{"L_LevelTitle", "L_LevelValue"},
                                       {"L_DedicatedTitle", "L_DedicatedValue"},
                                       {"L_OversizedTitle", "L_OversizedValue"},
                                       {"L_LockedTeamsTitle", "L_LockedTeamsValue"},
                                       {"L_PrefLangTitle", "L_PrefLangValue"},
                                       {"L_DifficultyTitle", "L_DifficultyValue"},
                                       {"L_TimeLeftTitle", "L_TimeLeftValue"},
                                       {"L_VoiceActiveTitle", "L_VoiceActiveValue"}};
    const char* const Captions[8] = {"MAP",        "SERVER TYPE", "OVERSIZED", "LOCKED TEAMS",
                                     "LANGUAGE",   "DIFFICULTY",  "TIME LEFT", "VOICE"};
    std::string Server = StyledText("L_ServerName", 0, 0, 480, 16, "255 220 80", "LEFT");
    for (INT i = 0; i < 8; i++)
    {
        const INT X = i < 4 ? 0 : 250;
        const INT Y = 24 + (i % 4) * 20;
        Server += StyledText(Details[i][0], X, Y, X + 120, Y + 16, "200 220 255", "LEFT", false, Captions[i]) +
                  StyledText(Details[i][1], X + 124, Y, X + 230, Y + 16, "255 255 255", "LEFT");
    }
    const std::string Matches =
        RowButton("A_MatchRow", 480, Row) +
        Area("AREA", "A_MatchServerDetails", Server) +
        Area("PAGE", "P_MatchList",
             menuxml::Placeholder("PH_Vid", 0, 0, 640, 480) + Panel("I_Shade", 0, 0, 640, 480, 0, 0, 0, 120) +
                 Panel("I_Frame", 56, 46, 584, 394, 200, 180, 120, 255) +
                 Panel("I_Box", 60, 50, 580, 390, 20, 24, 36, 235) +
                 StyledText("L_MatchListTitle", 70, 62, 570, 78, "255 220 80", "CENTER", false, "SYSTEM LINK") +
                 List("LST_Matches", 80, 92, 3, "Multiplayer", "A_MatchRow", {}, true) +
                 "<AREAINST><NAME>A_MatchListServerInfo</NAME><KEYFRAMES>" + menuxml::PosKey(80, 180) +
                 "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED>" +
                 Link("LINK", "Multiplayer", "A_MatchServerDetails") + "</AREAINST>" + NavigationLink());
    return Create + Matches;
}

std::string MultiplayerMenuXml()
{
    // The gear room: the weapon and gadget slots in one column.
    const std::string Gear =
        Area("PAGE", "P_GearRoom",
             Panel("I_Box", 160, 100, 480, 350, 20, 24, 36, 235) +
                 StyledText("L_Title", 170, 112, 470, 128, "255 220 80", "CENTER", false, "GEAR") +
                 ButtonColumn({"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"}, 220, 160,
                              30) +
                 NavigationLink());
    return menuxml::Package("Multiplayer", MenuPanelMaterial() + LobbyIconMaterials(),
                            LobbyMenuAreas() + Gear + MapListMenuAreas() + MatchMenuAreas());
}
