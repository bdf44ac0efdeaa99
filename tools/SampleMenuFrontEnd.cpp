// The front end's menu packages on the sample disc: "FrontEnd" (the
// press-start and main pages over the menu movie). The options package is
// in tools/SampleMenuOptions.cpp, the profile package in
// tools/SampleMenuProfiles.cpp.
#include <string>

#include "tools/SampleDisc.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

// A menu colour as the image corners take it: one number whose bytes from
// the lowest are red, green, blue and alpha.
std::string Corner(BYTE R, BYTE G, BYTE B, BYTE A)
{
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// An image of the white material tinted by its corners (top left, top
// right, bottom right, bottom left).
std::string TintedImage(const char* Name, INT L, INT T, INT R, INT B, const std::string& Top,
                        const std::string& Bottom)
{
    const std::string Colours = "<COLOR1>" + Top + "</COLOR1><COLOR2>" + Top + "</COLOR2><COLOR3>" + Bottom +
                                "</COLOR3><COLOR4>" + Bottom + "</COLOR4>";
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey(Colours, L, T, R, B) +
           "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

// The main page's button: its label, grey when disabled, and a bar behind
// it while it has the focus or is pressed. Frames: 0 enabled, 1 pressed, 2
// disabled, 3 selected.
std::string MainButtonArea()
{
    const std::string Bar = Corner(200, 120, 20, 200), BarEnd = Corner(120, 60, 10, 120);
    const std::string Colours = "<COLOR1>" + Bar + "</COLOR1><COLOR2>" + BarEnd + "</COLOR2><COLOR3>" + BarEnd +
                                "</COLOR3><COLOR4>" + Bar + "</COLOR4>";
    std::string Highlight = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
    for (INT Frame = 0; Frame < 4; Frame++)
        Highlight += Frame == 1 || Frame == 3 ? RectKey(Colours, -8, -3, 204, 17, Frame) : RectKey("", 0, 0, 0, 0, Frame);
    Highlight += "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";

    const char* const LabelColours[4] = {"200 200 200 255", "255 255 255 255", "110 110 110 255", "255 255 255 255"};
    std::string Label = "<TEXT><NAME>L_Label</NAME><KEYFRAMES>";
    for (INT Frame = 0; Frame < 4; Frame++)
        Label += RectKey(std::string("<COLOR>") + LabelColours[Frame] +
                             "</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                         0, 0, 196, 16, Frame);
    Label += "</KEYFRAMES><FONT>Menu</FONT><STRING></STRING></TEXT>";
    return Area("BUTTON", "Btn_Main", Highlight + Label,
                "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED></STATES>");
}

// "P_PressStart": the menu movie behind "L_PressStart" on a dark band; the
// two random backgrounds show only outside the main menu, where there is
// no movie. The page's keys reach its handlers through its one focusable,
// "B_PressStart", which draws nothing.
std::string PressStartPage()
{
    return Area("PAGE", "P_PressStart",
                Placeholder("PH_Vid", 0, 0, 640, 480) + Image("BG_LEFT_RANDOM", "Background", 0, 0, 320, 480) +
                    Image("BG_RIGHT_RANDOM", "Background", 320, 0, 640, 480) +
                    TintedImage("I_Band", 0, 340, 640, 392, Corner(0, 0, 0, 96), Corner(0, 0, 0, 96)) +
                    Text("L_PressStart", 0, 358, 640, 374, "PRESS START", "255 220 120 255", "CENTER") +
                    ButtonInst("B_PressStart", 0, 0, "FrontEnd", "Btn_None", "", "", "", "", true));
}

// "P_Main": the seven buttons down a panel on the left, the profile's name
// above them and the navigation bar below, over the menu movie. Only
// "B_Campaign" and "B_Options" stay enabled, so the focus moves between
// them; "B_SystemLink" (the system-link screens' way back in) and
// "B_Profiles" (the profile screen's, which this disc lacks) draw nothing.
std::string MainPage()
{
    static const char* const Buttons[] = {"B_Campaign", "B_Custom",  "B_Training", "B_Live",
                                          "B_splitscreen", "B_Options", "B_Movies"};
    constexpr INT Count = 7;
    std::string Children = Placeholder("PH_Vid", 0, 0, 640, 480) +
                           TintedImage("I_Panel", 40, 80, 280, 380, Corner(0, 0, 0, 150), Corner(10, 20, 40, 110)) +
                           Text("L_Profile", 60, 96, 260, 112, "PROFILE", "150 190 255 255");
    for (INT i = 0; i < Count; i++)
        Children += ButtonInst(Buttons[i], 64, 136 + i * 30, "FrontEnd", "Btn_Main", i > 0 ? Buttons[i - 1] : "",
                               i + 1 < Count ? Buttons[i + 1] : "", "", "", i == 0);
    Children += ButtonInst("B_SystemLink", 64, 136 + Count * 30, "FrontEnd", "Btn_None", "", "");
    Children += ButtonInst("B_Profiles", 64, 136 + Count * 30, "FrontEnd", "Btn_None", "", "");
    return Area("PAGE", "P_Main", Children + NavigationLink());
}
} // namespace

std::string FrontEndMenuXml()
{
    const std::string Materials = Material("Background", "BG\\menu.tga", 0, "0 0 64 64") +
                                  Material("White", "BG\\white.tga", 2, "0 0 4 4") + CustomMissionMaterialsXml();
    return Package("FrontEnd", Materials,
                   MainButtonArea() + Area("BUTTON", "Btn_None", "") + PressStartPage() + MainPage() +
                       FrontEndScreenAreas() + PreGamePagesXml() + CustomMissionPagesXml());
}
