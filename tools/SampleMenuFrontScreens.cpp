// The front end's screens beyond the press-start and main pages on the
// sample disc: the start-menu overlay, the special features' main page with
// its credits and list pages, and the list's row.
#include <string>

#include "tools/SampleDisc.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

// An image of the front end's white material in one colour ("R G B A" as
// the loader's corner numbers take it: red in the low byte).
std::string Shade(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    const std::string C = std::to_string((INT)((DWORD)Red | (DWORD)Green << 8 | (DWORD)Blue << 16 | (DWORD)Alpha << 24));
    const std::string Tint =
        "<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C + "</COLOR4>";
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey(Tint, L, T, R, B) +
           "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

// A column of the main page's buttons, each the next one's up neighbour,
// the first the default.
std::string Column(const char* const* Names, INT Count, INT X, INT Y)
{
    std::string Out;
    for (INT i = 0; i < Count; i++)
        Out += ButtonInst(Names[i], X, Y + i * 30, "FrontEnd", "Btn_Main", i > 0 ? Names[i - 1] : "",
                          i + 1 < Count ? Names[i + 1] : "", "", "", i == 0);
    return Out;
}

// "P_StartMenu": a small panel of six buttons drawn over the page below.
std::string StartMenuPage()
{
    static const char* const Buttons[] = {"B_Resume", "B_MainMenu", "B_Options", "B_SignOutLive", "B_Friends",
                                          "B_Players"};
    return Area("PAGE", "P_StartMenu",
                Shade("I_Frame", 196, 96, 444, 370, 200, 120, 20, 255) +
                    Shade("I_Panel", 200, 100, 440, 366, 10, 16, 30, 235) +
                    Text("L_StartMenuTitle", 200, 110, 440, 126, "", "255 220 120 255", "CENTER") +
                    Column(Buttons, 6, 222, 140) + NavigationLink());
}

// "P_SpecialFeatures": the title, the two section buttons and the section's
// title over the features' movie; "P_Credits" and "P_SpecialSubPage" are
// drawn beside the buttons.
std::string SpecialFeaturesPage()
{
    static const char* const Buttons[] = {"B_previews", "B_cinematics"};
    return Area("PAGE", "P_SpecialFeatures",
                Placeholder("PH_Vid", 0, 0, 640, 480) + Shade("I_Panel", 40, 60, 600, 400, 0, 0, 0, 150) +
                    Text("L_Title", 40, 72, 600, 88, "", "255 220 120 255", "CENTER") + Column(Buttons, 2, 64, 120) +
                    Text("L_MovieName", 300, 108, 580, 124, "", "150 190 255 255", "CENTER") + NavigationLink());
}

std::string CreditsPage()
{
    return Area("PAGE", "P_Credits",
                Text("L_Credits1", 300, 150, 580, 166, "SAMPLE DISC", "255 255 255 255", "CENTER") +
                    Text("L_Credits2", 300, 176, 580, 192, "MADE IN CODE", "200 200 200 255", "CENTER"));
}

// "P_SpecialSubPage": the list "SL_Features", six rows of "A_FeatureRow".
std::string SpecialSubPage()
{
    return Area("PAGE", "P_SpecialSubPage",
                std::string("<LIST><NAME>SL_Features</NAME><KEYFRAMES>") + PosKey(300, 150) +
                    "</KEYFRAMES><BUTTONCOUNT>6</BUTTONCOUNT>"
                    "<ITEMLINK><PACKAGE>FrontEnd</PACKAGE><AREA>A_FeatureRow</AREA></ITEMLINK>"
                    "<HEADERLINK><PACKAGE>FrontEnd</PACKAGE><AREA></AREA></HEADERLINK>"
                    "<FOOTERLINK><PACKAGE>FrontEnd</PACKAGE><AREA></AREA></FOOTERLINK>"
                    "<NEIGHBORS><UP></UP><DOWN></DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS>"
                    "<DEFAULT>1</DEFAULT></LIST>");
}
} // namespace

std::string FrontEndScreenAreas()
{
    return Area("AREA", "A_FeatureRow", Text("L_Feature", 0, 2, 280, 18, "", "255 255 255 255", "CENTER")) +
           StartMenuPage() + SpecialFeaturesPage() + CreditsPage() + SpecialSubPage();
}
