// The sample disc's planning and campaign pages: in the front end's package
// "P_PreGame" (the mission's title and orders over the briefing movie, the
// section buttons on the left), "P_PreGameBriefing", "P_PreGameTeam" and
// "P_Campaign", shown on the right beside it; the package "Gear" with the
// gear room's pages.
#include <cstdio>
#include <string>

#include "tools/SampleDisc.h"
#include "tools/SampleMenuPages.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

// Packs the four channels into one 32-bit value, red in the lowest byte and alpha in the highest,
// and prints it as a signed decimal. An alpha of 128 or more therefore comes out negative: 0, 0,
// 0, 150 gives 150 * 16777216 = 2516582400, which is printed as -1778384896. The casts to DWORD
// keep the shift of alpha by 24 out of signed arithmetic.
std::string Colour(BYTE R, BYTE G, BYTE B, BYTE A)
{
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// An image of the material "Panel" tinted with one colour.
std::string Tinted(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    // The same value goes to all four corners, which makes the tint flat; four different values
    // would make a gradient. RectKey writes these colours ahead of the rectangle inside the one
    // keyframe.
    const std::string C = Colour(Red, Green, Blue, Alpha);
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" +
           RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                       "</COLOR4>",
                   L, T, R, B) +
           "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
}

// A text of one colour ("R G B"); wrapped and clipped to its box when Long.
std::string Line(const char* Name, INT L, INT T, INT R, INT B, const char* Rgb, const char* String = "",
                 bool Long = false, const char* Align = "LEFT")
{
    // Rgb carries three numbers only, because the opaque alpha " 255" is appended here; a fourth
    // number in it would give the colour five. Name and String are inserted as they are, so they
    // must already be valid XML text and must not be null.
    return std::string("<TEXT><NAME>") + Name + "</NAME><KEYFRAMES>" +
           RectKey(std::string("<COLOR>") + Rgb + " 255</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                   L, T, R, B) +
           "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>" + Align + "</ALIGNMENT>" +
           (Long ? "<WRAPPING>1</WRAPPING><CLIPPING>1</CLIPPING>" : "") + "<STRING>" + String + "</STRING></TEXT>";
}

std::string AreaInst(const char* Name, INT X, INT Y, const char* Package, const char* Link)
{
    // Places an existing area at X, Y under a name of its own, so one area can appear several
    // times on a page. Package and Link must match the names under which that area is written.
    return std::string("<AREAINST><NAME>") + Name + "</NAME><KEYFRAMES>" + PosKey(X, Y) +
           "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>" + Package + "</PACKAGE><AREA>" + Link +
           "</AREA></LINK></AREAINST>";
}

// A check-able button of the area Link: ButtonInst's element as a check box.
std::string CheckInst(const char* Name, INT X, INT Y, const char* Link, const char* Up, const char* Down)
{
    // Left, Right and the default flag are not passed, so they keep the defaults declared for
    // ButtonInst. The package is fixed to "FrontEnd", so Link has to name an area of that package.
    std::string Out = ButtonInst(Name, X, Y, "FrontEnd", Link, Up, Down);
    // Both replacements rely on ButtonInst's text beginning and ending with exactly these tags;
    // sizeof counts the closing NUL, hence the - 1. The opening tag grows by two characters, so
    // the closing tag's place is computed afterwards from the new size.
    Out.replace(0, sizeof("<BUTTONINST>") - 1, "<CHECKBOXINST>");
    Out.replace(Out.size() - (sizeof("</BUTTONINST>") - 1), sizeof("</BUTTONINST>") - 1, "</CHECKBOXINST>");
    return Out;
}

// The section buttons' bar and label: enabled, pressed, disabled and
// selected at frames 0 to 3, the checked states the same.
std::string SectionButtonChildren()
{
    // One row per state in frame order: the bar's "R G B" and, apart from it, its alpha. The
    // colours are parsed because an image needs the packed number, while a text takes its colour
    // as written.
    const char* const Bars[4][2] = {{"30 50 80", "160"}, {"200 150 40", "230"}, {"30 30 30", "120"},
                                    {"200 120 20", "220"}};
    const char* const Labels[4] = {"210 210 210", "255 255 255", "110 110 110", "255 255 255"};
    // Both elements are opened here, gather one keyframe per pass of the loop, and are closed
    // together in the return statement.
    std::string Bar = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>", Label = "<TEXT><NAME>L_Label</NAME><KEYFRAMES>";
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        INT R, G, B, A;
        // Every row must hold three numbers, since R, G and B have no value before this call and
        // its result is not checked. They must also lie within 0 to 255, as the casts to BYTE
        // would cut off anything higher.
        std::sscanf(Bars[Frame][0], "%d %d %d", &R, &G, &B);
        A = std::stoi(Bars[Frame][1]);
        const std::string C = Colour((BYTE)R, (BYTE)G, (BYTE)B, (BYTE)A);
        Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                           "</COLOR4>",
                       0, 0, 200, 22, Frame);
        Label += RectKey(std::string("<COLOR>") + Labels[Frame] +
                             " 255</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                         10, 5, 190, 21, Frame);
    }
    return Bar + "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>" + Label +
           "</KEYFRAMES><FONT>Menu</FONT><STRING></STRING></TEXT>";
}

std::string SectionButtonAreas()
{
    // These numbers are the frames SectionButtonChildren writes, one per state. A state added or
    // moved there has to be changed here and in the timings below as well.
    const std::string States =
        "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED></STATES>";
    // The checked states point at the same four frames, so a checked box looks like an unchecked
    // one in the same state. Giving it a look of its own takes further frames in
    // SectionButtonChildren and other CHK numbers here.
    const std::string Timings = "<TIMINGS><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3"
                                "</SELECTED><CHKENABLED>0</CHKENABLED><CHKPRESSED>1</CHKPRESSED><CHKDISABLED>2"
                                "</CHKDISABLED><CHKSELECTED>3</CHKSELECTED></TIMINGS>";
    return Area("BUTTON", "Btn_Section", SectionButtonChildren(), States) +
           Area("CHECKBOX", "Chk_Section", SectionButtonChildren(), Timings);
}

// A difficulty of the campaign page: its name and its campaign's status,
// set by the screen as the button's labels.
std::string DifficultyArea()
{
    // Only the bar has a keyframe per state; the two texts below have a single one, so their
    // colours stay the same in each state. The alpha is 200 for all four bars, unlike the section
    // buttons, where it varies with the state.
    std::string Children = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
    const char* const Bars[4] = {"30 50 80", "200 150 40", "30 30 30", "200 120 20"};
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        INT R, G, B;
        std::sscanf(Bars[Frame], "%d %d %d", &R, &G, &B);
        const std::string C = Colour((BYTE)R, (BYTE)G, (BYTE)B, 200);
        Children += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" +
                                C + "</COLOR4>",
                            0, 0, 260, 40, Frame);
    }
    Children += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>" +
                Line("L_Difficulty", 10, 4, 250, 20, "255 255 255") + Line("L_Status", 10, 22, 250, 38, "200 220 255");
    return Area("BUTTON", "Btn_Difficulty", Children,
                "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED></STATES>");
}

// "A_TalvernInfo": one operative's face and four equipment lines.
std::string TalvernArea()
{
    // Coordinates are relative to the area, and P_PreGameTeam places it three times. Its 76 units
    // of height fit the step of 80 between those instances, leaving a gap of 4; a taller frame
    // would run into the next one.
    return Area("AREA", "A_TalvernInfo",
                Tinted("I_Frame", 0, 0, 340, 76, 20, 24, 36, 220) + Image("I_Talvern", "Panel", 6, 6, 70, 70) +
                    Line("L_Primary", 80, 6, 336, 20, "255 255 255") +
                    Line("L_Secondary", 80, 22, 336, 36, "255 255 255") +
                    Line("L_Item1", 80, 38, 336, 52, "200 220 255") + Line("L_Item2", 80, 54, 336, 68, "200 220 255"));
}
} // namespace

// Returns bare areas without a package around them, so the caller has to put them into one named
// "FrontEnd", the name the links use. The up and down neighbours form rings: from B_Team up leads
// to B_Start, and from B_Start down leads back to B_Team. The campaign's three difficulties wrap
// in the same way, starting at B_VETERAN.
std::string PreGamePagesXml()
{
    // The planning page: the mission's title and orders across the top,
    // the three sections on the left; its section shows on the right. The
    // briefing movie does not play here, so a background covers the screen.
    const std::string PreGame = Area(
        "PAGE", "P_PreGame",
        Image("I_Background", "Background", 0, 0, 640, 480) + Placeholder("PH_Vid", 0, 0, 640, 480) + Tinted("I_Top", 0, 20, 640, 96, 0, 0, 0, 150) +
            Line("L_Title", 24, 30, 616, 46, "255 220 120", "MISSION") +
            Line("L_Order", 24, 52, 616, 90, "220 220 220", "", true) +
            Tinted("I_Left", 16, 120, 240, 380, 0, 0, 0, 140) +
            CheckInst("B_Team", 28, 140, "Chk_Section", "B_Start", "B_Gear") +
            CheckInst("B_Gear", 28, 172, "Chk_Section", "B_Team", "B_Start") +
            ButtonInst("B_Start", 28, 340, "FrontEnd", "Btn_Section", "B_Gear", "B_Team", "", "", true) +
            NavigationLink());
    // The box begins at 256, to the right of the planning page's left panel, which ends at 240.
    // That lets both pages be shown together without covering the section buttons.
    const std::string Briefing =
        Area("PAGE", "P_PreGameBriefing",
             Tinted("I_Box", 256, 120, 624, 380, 20, 24, 36, 220) + Image("I_Map", "Panel", 268, 132, 396, 228) +
                 Line("L_location", 408, 132, 616, 160, "255 220 120", "", true) +
                 Line("L_Briefing", 268, 240, 612, 372, "255 255 255", "", true));
    // The same area three times, told apart only by the instance names. The last one ends at 284 +
    // 76 = 360, just above B_Back at 364.
    const std::string Team = Area("PAGE", "P_PreGameTeam",
                                  AreaInst("A_Talvern1", 264, 124, "FrontEnd", "A_TalvernInfo") +
                                      AreaInst("A_Talvern2", 264, 204, "FrontEnd", "A_TalvernInfo") +
                                      AreaInst("A_Talvern3", 264, 284, "FrontEnd", "A_TalvernInfo") +
                                      ButtonInst("B_Back", 400, 364, "FrontEnd", "Btn_Section", "", "", "", "", true));
    // The campaign page: the three difficulties with their progress and
    // the preview of the mission they stand at.
    const std::string Campaign = Area(
        "PAGE", "P_Campaign",
        Image("I_Background", "Background", 0, 0, 640, 480) + Placeholder("PH_Vid", 0, 0, 640, 480) + Tinted("I_Box", 40, 60, 600, 380, 0, 0, 0, 150) +
            Line("L_Title", 56, 72, 584, 88, "255 220 120", "CAMPAIGN") +
            Line("L_Title2", 56, 94, 584, 110, "220 220 220") +
            ButtonInst("B_RECRUIT", 60, 130, "FrontEnd", "Btn_Difficulty", "B_ELITE", "B_VETERAN") +
            ButtonInst("B_VETERAN", 60, 180, "FrontEnd", "Btn_Difficulty", "B_RECRUIT", "B_ELITE", "", "", true) +
            ButtonInst("B_ELITE", 60, 230, "FrontEnd", "Btn_Difficulty", "B_VETERAN", "B_RECRUIT") +
            Image("I_CurrentMission", "Panel", 360, 130, 580, 270) + NavigationLink());
    // The front end's package names its white square "White".
    std::string Xml = SectionButtonAreas() + DifficultyArea() + TalvernArea() + PreGame + Briefing + Team + Campaign;
    // Matches the whole element, so a name or caption containing "Panel" is left alone, as is the
    // material "Background". It covers the pictures such as I_Map as well as the tinted boxes. The
    // search resumes at the replaced spot, and since the new text does not contain the old one,
    // the loop ends.
    for (size_t At = Xml.find("<MATERIAL>Panel</MATERIAL>"); At != std::string::npos;
         At = Xml.find("<MATERIAL>Panel</MATERIAL>", At))
        Xml.replace(At, sizeof("<MATERIAL>Panel</MATERIAL>") - 1, "<MATERIAL>White</MATERIAL>");
    return Xml;
}

// Builds the package "Gear" from the inside out: slot areas and their instances first, then the
// pages, the list and the two description pages. Unlike PreGamePagesXml it brings
// MenuPanelMaterial along, so its images keep the material name "Panel".
std::string GearMenuXml()
{
    // The four slots down the right: each button its own area, so each
    // shows its own item's picture beside its label.
    std::string SlotAreas, Slots;
    const char* const Names[4] = {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"};
    for (INT i = 0; i < 4; i++)
    {
        // The number ties the area to its instance below, which links to the same name: slot 2 is
        // the area "Btn_Slot2", shown through the button "B_PrimaryGadget".
        const std::string Own = "Btn_Slot" + std::to_string(i);
        std::string Bar = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
        const char* const Colours[4] = {"30 50 80", "200 150 40", "30 30 30", "200 120 20"};
        for (INT Frame = 0; Frame < 4; Frame++)
        {
            INT R, G, B;
            std::sscanf(Colours[Frame], "%d %d %d", &R, &G, &B);
            const std::string C = Colour((BYTE)R, (BYTE)G, (BYTE)B, 200);
            Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                               "</COLOR4>",
                           0, 0, 340, 56, Frame);
        }
        Bar += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
        SlotAreas += Area("BUTTON", Own.c_str(),
                          Bar + Image("I_Item", "Panel", 6, 4, 102, 52) + Line("L_Label", 112, 20, 336, 36, "255 255 255"),
                          "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED>"
                          "</STATES>");
        // Slots stand 62 apart and are 56 high, so they start at 124, 186, 248 and 310, and the
        // last ends at 366, inside the box that ends at 380. The neighbours form a chain without
        // wrapping: the first has nothing above it and the last nothing below. The first is the
        // default.
        Slots += ButtonInst(Names[i], 268, 124 + i * 62, "Gear", Own.c_str(), i ? Names[i - 1] : "",
                            i < 3 ? Names[i + 1] : "", "", "", i == 0);
    }
    const std::string Gear = Area("PAGE", "P_PreGameGear", Tinted("I_Box", 256, 116, 624, 380, 20, 24, 36, 220) + Slots);
    const std::string Talvern =
        Area("PAGE", "P_PreGameGearTalvern", Line("L_Talvern", 268, 362, 612, 376, "200 220 255", "YOUR EQUIPMENT"));
    // The list over the slots' left half; its rows a button area so that
    // the highlighted one stands out.
    std::string RowBar = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
    // Enabled and disabled share one colour, so only a pressed or selected row stands out from the
    // dark list.
    const char* const RowColours[4] = {"20 24 36", "200 150 40", "20 24 36", "200 120 20"};
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        INT R, G, B;
        std::sscanf(RowColours[Frame], "%d %d %d", &R, &G, &B);
        const std::string C = Colour((BYTE)R, (BYTE)G, (BYTE)B, 230);
        RowBar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                              "</COLOR4>",
                          0, 0, 160, 18, Frame);
    }
    RowBar += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
    const std::string Row = Area("BUTTON", "A_WeaponRow", RowBar + Line("L_Label", 6, 3, 156, 17, "255 255 255"),
                                 "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3"
                                 "</SELECTED></STATES>");
    // Eight rows of 18 take 144 units, from 130 to 274, and so fit the box below, which ends at
    // 284. Changing the row's height or BUTTONCOUNT means checking that box too. The header and
    // footer links name no area.
    const std::string List = std::string("<LIST><NAME>SL_Weapons</NAME><KEYFRAMES>") + PosKey(270, 130) +
                             "</KEYFRAMES><BUTTONCOUNT>8</BUTTONCOUNT><ITEMLINK><PACKAGE>Gear</PACKAGE><AREA>A_WeaponRow"
                             "</AREA></ITEMLINK><HEADERLINK><PACKAGE>Gear</PACKAGE><AREA></AREA></HEADERLINK>"
                             "<FOOTERLINK><PACKAGE>Gear</PACKAGE><AREA></AREA></FOOTERLINK><NEIGHBORS><UP></UP>"
                             "<DOWN></DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS><DEFAULT>1</DEFAULT></LIST>";
    const std::string ListPage =
        Area("PAGE", "P_PreGameGearWeapon", Tinted("I_Box", 262, 122, 436, 284, 0, 0, 0, 200) + List);
    // The weapon's statistics beside the list; the gadget's text there.
    std::string Stats;
    const char* const Labels[6] = {"L_Range", "L_Damage", "L_Accuracy", "L_Zoom", "L_Magazine", "L_Suppressed"};
    const char* const Bars[3] = {"I_RangeBarValue", "I_DamageBarValue", "I_AccuracyBarValue"};
    for (INT i = 0; i < 6; i++)
    {
        // A row every 24 units. For i = 1 the text spans 154 to 168 and its bar 169 to 174, which
        // leaves 4 before the next row at 178.
        const INT Y = 130 + i * 24;
        Stats += Line(Labels[i], 444, Y, 540, Y + 14, "200 220 255");
        // The value's name is derived from the label's, so "L_Range" gives "L_RangeValue";
        // renaming a label renames its value too. The temporary string lasts until Line has
        // returned, which has copied the characters by then.
        Stats += Line((std::string(Labels[i]) + "Value").c_str(), 548, Y, 616, Y + 14, "255 255 255", "", false, "RIGHT");
        // Bars has only three entries, for the first three labels, so the order of Labels matters:
        // range, damage and accuracy must stay in front.
        if (i < 3)
            Stats += Tinted(Bars[i], 444, Y + 15, 621, Y + 20, 220, 160, 40, 255);
    }
    const std::string WeaponDesc =
        Area("PAGE", "P_PreGameGearWeaponDesc", Tinted("I_Box", 440, 122, 624, 284, 0, 0, 0, 200) + Stats);
    // Uses the same box as the weapon's statistics, so either page fills the same place beside the
    // list.
    const std::string GadgetDesc =
        Area("PAGE", "P_PreGameGearGadgetDesc", Tinted("I_Box", 440, 122, 624, 284, 0, 0, 0, 200) +
                                                    Line("L_Description", 448, 130, 616, 276, "255 255 255", "", true));
    return Package("Gear", MenuPanelMaterial(),
                   SlotAreas + Row + Gear + Talvern + ListPage + WeaponDesc + GadgetDesc);
}
