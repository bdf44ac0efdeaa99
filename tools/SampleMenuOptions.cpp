// The sample disc's options package "Options" (slot 6 of the front end, 3 in
// a mission, 4 in a multiplayer map): the main page "P_Options" with its six
// section buttons, the frame page "P_OptionsSubPage" with the section's
// title, the six section pages with their option rows (a name on the left,
// the value on the right), the controller page's button and stick views
// around the pad picture with the scheme list, the appearance page. The
// faces and pad pictures are added by the front end at run time.
#include <string>
#include <vector>

#include "tools/SampleDisc.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

std::string OptColour(BYTE R, BYTE G, BYTE B, BYTE A)
{
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// An image of the white material in one colour.
std::string OptPanel(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    const std::string C = OptColour(Red, Green, Blue, Alpha);
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" +
           RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                       "</COLOR4>",
                   L, T, R, B) +
           "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

// A text in one colour ("R G B A") whose four button poses are the same.
std::string OptLine(const char* Name, INT L, INT T, INT R, INT B, const char* Colour, const char* Align,
                    const char* String = "")
{
    return Text(Name, L, T, R, B, String, Colour, Align);
}

// The states of a button area and the timings of a check box's.
const char* const OptStates =
    "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED></STATES>";
const char* const OptTimings = "<TIMINGS><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3"
                               "</SELECTED><CHKENABLED>0</CHKENABLED><CHKPRESSED>1</CHKPRESSED><CHKDISABLED>2"
                               "</CHKDISABLED><CHKSELECTED>3</CHKSELECTED></TIMINGS>";

// A bar Width x Height behind a button, per pose (enabled, pressed,
// disabled, selected), and the texts of its labels.
std::string OptBar(INT Width, INT Height)
{
    static const BYTE Bars[4][4] = {{30, 50, 80, 150}, {200, 150, 40, 230}, {30, 30, 30, 110}, {200, 120, 20, 220}};
    std::string Bar = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        const std::string C = OptColour(Bars[Frame][0], Bars[Frame][1], Bars[Frame][2], Bars[Frame][3]);
        Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                           "</COLOR4>",
                       0, 0, Width, Height, Frame);
    }
    return Bar + "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

std::string OptLabel(const char* Name, INT L, INT T, INT R, INT B, const char* Align)
{
    static const char* const Colours[4] = {"210 210 210 255", "255 255 255 255", "110 110 110 255", "255 255 255 255"};
    std::string Label = std::string("<TEXT><NAME>") + Name + "</NAME><KEYFRAMES>";
    for (INT Frame = 0; Frame < 4; Frame++)
        Label += RectKey(std::string("<COLOR>") + Colours[Frame] +
                             "</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                         L, T, R, B, Frame);
    return Label + "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>" + Align + "</ALIGNMENT><STRING></STRING></TEXT>";
}

// The button areas: a section button (a check box), an option row (its
// name and its value), a plain button, a row of the scheme list and a row
// of the heads' list.
std::string OptionAreas()
{
    return Area("CHECKBOX", "Chk_OptSection", OptBar(220, 24) + OptLabel("L_Label", 12, 6, 208, 22, "LEFT"),
                OptTimings) +
           Area("BUTTON", "Btn_OptRow",
                OptBar(440, 24) + OptLabel("L_OptionName", 12, 6, 300, 22, "LEFT") +
                    OptLabel("L_OptionValue", 300, 6, 428, 22, "RIGHT"),
                OptStates) +
           Area("BUTTON", "Btn_OptAction", OptBar(440, 24) + OptLabel("L_Label", 12, 6, 428, 22, "LEFT"), OptStates) +
           Area("BUTTON", "A_OptSchemeRow", OptBar(220, 20) + OptLabel("L_Label", 8, 4, 212, 20, "LEFT"), OptStates) +
           Area("BUTTON", "A_OptHeadRow",
                OptBar(220, 40) + Image("I_BodyPartValue", "White", 4, 4, 36, 36) +
                    OptLabel("L_Label", 48, 14, 212, 30, "LEFT"),
                OptStates);
}

// A button instance of this package, with the package's own label when
// given.
std::string OptButton(const char* Name, INT X, INT Y, const char* Link, const char* Up, const char* Down,
                      bool bDefault = false, const char* Label = nullptr)
{
    std::string Out = ButtonInst(Name, X, Y, "Options", Link, Up, Down, "", "", bDefault);
    if (Label)
        Out.insert(Out.find("<SYNCHRONIZED>"), std::string("<LABEL>") + Label + "</LABEL>");
    return Out;
}

// A column of rows from (X, Y), 30 apart, the focus going round.
std::string OptColumn(const std::vector<const char*>& Rows, INT X, INT Y, const std::vector<const char*>& Links)
{
    std::string Out;
    const size_t N = Rows.size();
    for (size_t i = 0; i < N; i++)
        Out += OptButton(Rows[i], X, Y + (INT)i * 30, Links[i], Rows[(i + N - 1) % N], Rows[(i + 1) % N], i == 0);
    return Out;
}

// The dark screen behind the options: the background picture under a
// panel, and the movie's place.
std::string OptScreen()
{
    return Image("I_Background", "Background", 0, 0, 640, 480) + Placeholder("PH_Vid", 0, 0, 640, 480) +
           OptPanel("I_Panel", 40, 50, 600, 390, 0, 0, 0, 170);
}

std::string OptList(const char* Name, INT X, INT Y, INT Rows, const char* Row)
{
    return std::string("<LIST><NAME>") + Name + "</NAME><KEYFRAMES>" + PosKey(X, Y) + "</KEYFRAMES><BUTTONCOUNT>" +
           std::to_string(Rows) + "</BUTTONCOUNT><ITEMLINK><PACKAGE>Options</PACKAGE><AREA>" + Row +
           "</AREA></ITEMLINK><HEADERLINK><PACKAGE>Options</PACKAGE><AREA></AREA></HEADERLINK><FOOTERLINK><PACKAGE>"
           "Options</PACKAGE><AREA></AREA></FOOTERLINK><NEIGHBORS><UP></UP><DOWN></DOWN><LEFT></LEFT><RIGHT></RIGHT>"
           "</NEIGHBORS><DEFAULT>1</DEFAULT></LIST>";
}

// The controller page: the pad picture in the middle (its stick picture in
// the same place for the stick view), the buttons' commands around it.
std::string ControllerPage()
{
    const char* const Gold = "255 220 120 255";
    const char* const White = "255 255 255 255";
    std::string Children = Image("I_buttons", "White", 256, 150, 384, 278) +
                           Image("I_tumbstick", "White", 256, 150, 384, 278);
    const struct
    {
        const char* Name;
        INT L, T;
        const char* Align;
        const char* String;
    } Labels[] = {
        {"L_L2", 64, 126, "LEFT", ""},           {"L_L1", 64, 144, "LEFT", ""},
        {"L_L1_2", 64, 162, "LEFT", "(HOLD)"},   {"L_R2", 416, 126, "RIGHT", ""},
        {"L_R1", 416, 144, "RIGHT", ""},         {"L_R1_2", 416, 162, "RIGHT", "(HOLD)"},
        {"L_arrowup", 64, 192, "LEFT", ""},      {"L_arrowleft", 64, 210, "LEFT", ""},
        {"L_arrowright", 64, 228, "LEFT", ""},   {"L_arrowbottom", 64, 246, "LEFT", ""},
        {"L_but_triangle", 416, 192, "RIGHT", ""}, {"L_but_circle", 416, 210, "RIGHT", ""},
        {"L_but_square", 416, 228, "RIGHT", ""}, {"L_but_cross", 416, 246, "RIGHT", ""},
        {"L_start", 240, 290, "CENTER", ""},     {"L_analogL_button", 64, 290, "LEFT", ""},
        {"L_analogR_button", 416, 290, "RIGHT", ""},
        // The stick view.
        {"L_analogL2", 64, 180, "LEFT", ""},     {"L_analogL", 64, 204, "LEFT", ""},
        {"L_analogR", 416, 180, "RIGHT", ""},    {"L_AnalogR2", 416, 204, "RIGHT", ""},
    };
    for (const auto& L : Labels)
        Children += OptLine(L.Name, L.L, L.T, L.L + 160, L.T + 16, L.String[0] ? Gold : White, L.Align, L.String);
    Children += OptLine("L_Schemes", 64, 322, 250, 338, Gold, "LEFT", "LAYOUT") + OptList("LST_Schemes", 250, 318, 1, "A_OptSchemeRow");
    return Area("PAGE", "P_OptionsController", Children);
}
} // namespace

std::string OptionsMenuXml()
{
    const char* const Gold = "255 220 120 255";
    const std::string Materials =
        Material("Background", "BG\\menu.tga", 0, "0 0 64 64") + Material("White", "BG\\white.tga", 2, "0 0 4 4");
    // The main page: the six sections down the panel.
    const char* const Sections[6] = {"B_Input", "B_Controller", "B_Video", "B_Sound", "B_Live", "B_Voice"};
    std::string Main = OptScreen() + OptLine("L_Title", 56, 62, 584, 78, Gold, "LEFT", "OPTIONS");
    for (INT i = 0; i < 6; i++)
    {
        std::string Button = OptButton(Sections[i], 64, 100 + i * 34, "Chk_OptSection", Sections[(i + 5) % 6],
                                       Sections[(i + 1) % 6], i == 0, i == 5 ? "VOICE COMMANDS" : nullptr);
        Button.replace(0, sizeof("<BUTTONINST>") - 1, "<CHECKBOXINST>");
        Button.replace(Button.size() - (sizeof("</BUTTONINST>") - 1), sizeof("</BUTTONINST>") - 1, "</CHECKBOXINST>");
        Main += Button;
    }
    const std::string OptionsPage = Area("PAGE", "P_Options", Main + NavigationLink());
    const std::string SubPage =
        Area("PAGE", "P_OptionsSubPage",
             OptScreen() + OptLine("L_Title", 56, 62, 584, 78, Gold, "LEFT", "OPTIONS") +
                 OptLine("L_Section", 56, 84, 584, 100, "220 220 220 255", "LEFT") +
                 OptPanel("I_Rule", 56, 104, 584, 106, 200, 150, 40, 200) + NavigationLink());
    const std::string Input =
        Area("PAGE", "P_OptionsInput",
             OptColumn({"InvertMouse", "ControllerVibration", "XAxisSensitivity", "YAxisSensitivity"}, 100, 124,
                       {"Btn_OptRow", "Btn_OptRow", "Btn_OptRow", "Btn_OptRow"}));
    const std::string Video = Area("PAGE", "P_OptionsVideo", OptColumn({"DisplayHUD"}, 100, 124, {"Btn_OptRow"}));
    const std::string Sound =
        Area("PAGE", "P_OptionsSound",
             OptColumn({"AudioOutputVoice", "VoiceMasking"}, 100, 124, {"Btn_OptRow", "Btn_OptRow"}) +
                 OptLine("L_OutputWarning", 100, 200, 540, 216, "255 120 90 255", "LEFT"));
    const std::string Live =
        Area("PAGE", "P_OptionsLive",
             OptLine("L_MiscOptions", 100, 112, 540, 126, Gold, "LEFT") +
                 OptColumn({"AppearOffline", "B_ChangeAppearance", "m_eQuickSearchGameType", "m_eQuickSearchServerType",
                            "m_bQuickSearchIncludeOversized"},
                           100, 130, {"Btn_OptRow", "Btn_OptAction", "Btn_OptRow", "Btn_OptRow", "Btn_OptRow"}) +
                 OptLine("L_QuickmatchOptions", 100, 186, 540, 200, Gold, "LEFT"));
    const std::string Voice =
        Area("PAGE", "P_OptionVoice",
             OptLine("L_VoiceHelp", 100, 124, 540, 140, "220 220 220 255", "LEFT",
                     "HOLD L2 AND SPEAK AN ORDER TO YOUR TEAM.") +
                 OptButton("B_VoiceBack", 100, 160, "Btn_OptAction", "", "", true, "BACK"));
    const std::string Appearance =
        Area("PAGE", "P_OptionsLive_AppearanceSelect", OptList("LST_BodyPart", 100, 124, 5, "A_OptHeadRow"));
    return Package("Options", Materials,
                   OptionAreas() + OptionsPage + SubPage + Input + ControllerPage() + Video + Sound + Live + Voice +
                       Appearance);
}
