// The sample disc's custom missions menu and split-screen set-up, pages of
// the front end's package: "P_CustomMission" with its summary
// "P_MissionMain" and the three sub-pages on the right, the set-up's
// background "P_split_bg" and each player's five pages in its own half of
// the screen; their materials (difficulties, game types, the players'
// faces) and the pictures behind them in "Zolva.BG".
#include <string>

#include "materials/XnTexture.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

// A 32 x 32 picture of the group, texel (x, y) from Texel (red, green,
// blue, alpha).
void CustomTexture(UObject* Group, const std::string& Name, void (*Texel)(INT X, INT Y, BYTE* Out))
{
    // Both dimensions and the mip's byte count come from this one value. The materials' "0 0 32
    // 32" rectangles repeat it by hand, so a new size has to be changed there too.
    enum { Size = 32 };
    // T is not returned. Group and Name are the handle this function leaves on the texture, so
    // Name has to agree with the file name in the material that shows it.
    UTexture* T = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Group, FName(Name.c_str()),
                                                            OF_Public | OF_Standalone);
    T->Format = TEXF_RGBA8;
    T->USize = T->UClamp = T->VSize = T->VClamp = Size;
    // The bits are the base-two logarithm of the side: 5 for 32 texels.
    T->UBits = T->VBits = appCeilLogTwo(Size);
    T->Mips.Empty(1);
    // The mip is built in place inside the array with room for 32 * 32 * 4 = 4096 bytes. Mip
    // refers into that array, so adding another mip while it is in use could move the storage
    // under it.
    FMipmap& Mip = *new (T->Mips) FMipmap(T->UBits, T->VBits, Size * Size * 4);
    for (INT Y = 0; Y < Size; Y++)
        for (INT X = 0; X < Size; X++)
        {
            BYTE Rgba[4];
            Texel(X, Y, Rgba);
            // Rows run from Y = 0 with four bytes a texel: texel (1, 2) starts at byte (2 * 32 +
            // 1) * 4 = 260. StoreTexel writes the colour, so the channel order in memory is not
            // decided here.
            StoreTexel(&Mip.DataArray((Y * Size + X) * 4), FColor(Rgba[0], Rgba[1], Rgba[2], Rgba[3]));
        }
}

std::string CustomColour(BYTE R, BYTE G, BYTE B, BYTE A)
{
    // Red goes in the low byte and alpha in the high one. The bytes are widened to DWORD before
    // the shifts so that an alpha of 128 or more does not shift into the sign of an int. The cast
    // to INT then prints such colours as negative numbers: (0, 0, 0, 150) becomes "-1778384896".
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// An image of the front end's white material in one colour.
std::string CustomShade(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    // The same number goes to all four corners, which makes the tint flat instead of a gradient.
    const std::string C = CustomColour(Red, Green, Blue, Alpha);
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" +
           RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                       "</COLOR4>",
                   L, T, R, B) +
           "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

// An image whose material the screens set (white until then).
std::string CustomPicture(const char* Name, INT L, INT T, INT R, INT B)
{
    return Image(Name, "White", L, T, R, B);
}

std::string CustomLine(const char* Name, INT L, INT T, INT R, INT B, const char* String = "",
                       const char* Colour = "255 255 255 255", const char* Align = "LEFT")
{
    return Text(Name, L, T, R, B, String, Colour, Align);
}

// A button or check box instance of the front end's package.
std::string CustomButton(const char* Tag, const std::string& Name, INT X, INT Y, const std::string& Link,
                         const std::string& Up = "", const std::string& Down = "", bool bDefault = false)
{
    // Tag is written at both ends, so one function serves BUTTONINST and CHECKBOXINST. The
    // instance has a position but no size: that comes from the area Link names, which has to be in
    // the package "FrontEnd". Left and right neighbours stay empty, and DEFAULT is written just
    // for the button that starts with the focus.
    return std::string("<") + Tag + "><NAME>" + Name + "</NAME><KEYFRAMES>" + PosKey(X, Y) +
           "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>FrontEnd</PACKAGE><AREA>" + Link +
           "</AREA></LINK><NEIGHBORS><UP>" + Up + "</UP><DOWN>" + Down + "</DOWN><LEFT></LEFT><RIGHT></RIGHT>" +
           "</NEIGHBORS>" + (bDefault ? "<DEFAULT>1</DEFAULT>" : "") + "</" + Tag + ">";
}

// The numbers are key frames, in the order in which CustomStateBar writes its colours. Changing
// one order without the other would show the wrong colour for a state.
const char* const CustomStates =
    "<STATES><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED></STATES>";
// A check box has four more states for when it is checked. They point at the same frames 0 to 3,
// so the bar looks the same checked or not.
const char* const CustomTimings =
    "<TIMINGS><ENABLED>0</ENABLED><PRESSED>1</PRESSED><DISABLED>2</DISABLED><SELECTED>3</SELECTED>"
    "<CHKENABLED>0</CHKENABLED><CHKPRESSED>1</CHKPRESSED><CHKDISABLED>2</CHKDISABLED><CHKSELECTED>3</CHKSELECTED>"
    "</TIMINGS>";

// A bar of W x H in the four state colours (enabled, pressed, disabled,
// selected).
std::string CustomStateBar(INT W, INT H, const BYTE (&Colours)[4][4])
{
    std::string Bar = "<IMAGE><NAME>I_Bar</NAME><KEYFRAMES>";
    // Frame is both the row of Colours and the key's frame number, which ties the table's row
    // order to CustomStates and CustomTimings. The rectangle is the same in the four frames, so
    // the colour alone changes.
    for (INT Frame = 0; Frame < 4; Frame++)
    {
        const std::string C = CustomColour(Colours[Frame][0], Colours[Frame][1], Colours[Frame][2], Colours[Frame][3]);
        Bar += RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                           "</COLOR4>",
                       0, 0, W, H, Frame);
    }
    return Bar + "</KEYFRAMES><MATERIAL>White</MATERIAL></IMAGE>";
}

// Rows are enabled, pressed, disabled, selected; columns are red, green, blue, alpha.
const BYTE CustomBarColours[4][4] = {{30, 50, 80, 200}, {200, 150, 40, 230}, {30, 30, 30, 120}, {200, 120, 20, 230}};
// An arrow: dim, dark red at the end of its range (pressed), bright with
// the focus (the second player's end mark).
const BYTE CustomArrowColours[4][4] = {{90, 110, 140, 255}, {120, 30, 30, 255}, {40, 40, 40, 255}, {240, 200, 60, 255}};

// "Btn_Split<Label>": a split-screen button of 140 x 20 with its label.
std::string CustomSplitButtonArea(const char* Name, const char* Label)
{
    return Area("BUTTON", Name,
                CustomStateBar(140, 20, CustomBarColours) + CustomLine("L_Label", 8, 4, 136, 18, Label), CustomStates);
}

// An arrow button of 14 x 20 showing "-" (back) or "+" (on).
std::string CustomArrowArea(const char* Name, const char* Glyph)
{
    return Area("BUTTON", Name,
                CustomStateBar(14, 20, CustomArrowColours) + CustomLine("L_Label", 3, 4, 13, 18, Glyph), CustomStates);
}

/*-----------------------------------------------------------------------------
	The custom missions menu.
-----------------------------------------------------------------------------*/

std::string CustomMissionPage()
{
    // The focus goes round in a ring: B_GameType, B_Map, B_Difficulty, B_Start and back to
    // B_GameType. A button put into the column needs the Up of the one below and the Down of the
    // one above changed with it. B_Start is a plain button, the other three are check boxes.
    return Area("PAGE", "P_CustomMission",
                Image("I_Background", "Background", 0, 0, 640, 480) + Placeholder("PH_Vid", 0, 0, 640, 480) +
                    CustomShade("I_Top", 0, 20, 640, 76, 0, 0, 0, 150) +
                    CustomLine("L_Title", 24, 30, 616, 46, "CUSTOM MISSION", "255 220 120 255") +
                    CustomLine("L_CurrentGameType", 24, 52, 616, 68, "", "200 220 255 255") +
                    CustomShade("I_Left", 16, 120, 240, 380, 0, 0, 0, 140) +
                    CustomButton("CHECKBOXINST", "B_GameType", 28, 140, "Chk_Section", "B_Start", "B_Map", true) +
                    CustomButton("CHECKBOXINST", "B_Map", 28, 172, "Chk_Section", "B_GameType", "B_Difficulty") +
                    CustomButton("CHECKBOXINST", "B_Difficulty", 28, 204, "Chk_Section", "B_Map", "B_Start") +
                    CustomButton("BUTTONINST", "B_Start", 28, 340, "Btn_Section", "B_Difficulty", "B_GameType") +
                    NavigationLink());
}

// The right-hand panel the summary and the sub-pages share.
std::string CustomRightPanel()
{
    // The box starts 16 to the right of I_Left and shares its top and bottom, 120 and 380. The
    // pages that use it place their contents from x = 268, 12 inside its edge.
    return CustomShade("I_Box", 256, 120, 624, 380, 20, 24, 36, 220);
}

std::string MissionSummaryPage()
{
    // The two lines start with empty strings and the picture starts white, so the page has no
    // mission of its own until those are set.
    return Area("PAGE", "P_MissionMain",
                CustomRightPanel() + CustomLine("L_CurrentMission", 268, 132, 612, 148, "", "255 220 120 255") +
                    CustomLine("L_CurrentDifficulty", 268, 154, 612, 170, "", "200 220 255 255") +
                    CustomPicture("I_CurrentMission", 268, 184, 428, 284));
}

std::string GameTypePage()
{
    // With two buttons, Up and Down both lead to the other one. The pictures _a and _b are 128 x
    // 64 each, side by side with a gap of 8.
    return Area("PAGE", "P_CustomMissionGameType",
                CustomRightPanel() +
                    CustomButton("BUTTONINST", "B_Practice", 268, 132, "Btn_Section", "B_TerroHunt", "B_TerroHunt", true) +
                    CustomButton("BUTTONINST", "B_TerroHunt", 268, 164, "Btn_Section", "B_Practice", "B_Practice") +
                    CustomPicture("I_CurrentGameType_a", 268, 204, 396, 268) +
                    CustomPicture("I_CurrentGameType_b", 404, 204, 532, 268));
}

std::string DifficultyPage()
{
    // The three buttons form a ring, so Up from B_Recruit reaches B_Elite and Down from B_Elite
    // reaches B_Recruit.
    return Area("PAGE", "P_MissionDifficulty",
                CustomRightPanel() +
                    CustomButton("BUTTONINST", "B_Recruit", 268, 132, "Btn_Section", "B_Elite", "B_Veteran", true) +
                    CustomButton("BUTTONINST", "B_Veteran", 268, 164, "Btn_Section", "B_Recruit", "B_Elite") +
                    CustomButton("BUTTONINST", "B_Elite", 268, 196, "Btn_Section", "B_Veteran", "B_Recruit") +
                    CustomPicture("I_CurrentDifficulty_a", 268, 236, 396, 300) +
                    CustomPicture("I_CurrentDifficulty_b", 404, 236, 532, 300));
}

// "P_CustomMissionMap": the missions' list (rows of "A_CustomMapRow") and
// the highlighted one's preview.
std::string MissionListPage()
{
    // The list finds its row by the area name "A_CustomMapRow", so the row goes into the package
    // together with the page, and the name has to be the same in both strings.
    const std::string Row =
        Area("BUTTON", "A_CustomMapRow",
             CustomStateBar(180, 18, CustomBarColours) + CustomLine("L_Label", 6, 3, 176, 17, ""), CustomStates);
    // The list shows ten rows at a time. The header and footer links name no area, so it has
    // neither. It starts at x = 268 and its rows are 180 wide, which ends them at 448, 8 before
    // the preview.
    const std::string List = std::string("<LIST><NAME>SL_Maps</NAME><KEYFRAMES>") + PosKey(268, 132) +
                             "</KEYFRAMES><BUTTONCOUNT>10</BUTTONCOUNT><ITEMLINK><PACKAGE>FrontEnd</PACKAGE><AREA>"
                             "A_CustomMapRow</AREA></ITEMLINK><HEADERLINK><PACKAGE>FrontEnd</PACKAGE><AREA></AREA>"
                             "</HEADERLINK><FOOTERLINK><PACKAGE>FrontEnd</PACKAGE><AREA></AREA></FOOTERLINK>"
                             "<NEIGHBORS><UP></UP><DOWN></DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS>"
                             "<DEFAULT>1</DEFAULT></LIST>";
    // The preview has the same name, I_CurrentMission, and the same 160 x 100 size as the one on
    // P_MissionMain, in another place.
    return Row + Area("PAGE", "P_CustomMissionMap",
                      CustomRightPanel() + List + CustomPicture("I_CurrentMission", 456, 132, 616, 232));
}

/*-----------------------------------------------------------------------------
	The split-screen set-up.
-----------------------------------------------------------------------------*/

const char* const SplitItemButtons[4] = {"B_PrimaryGun", "B_SecondaryGun", "B_PrimaryGadget", "B_SecondaryGadget"};

// The face and the four items, as the settings and waiting pages show them.
std::string SplitPreview(INT X)
{
    std::string Out = CustomPicture("I_Preview", X + 20, 84, X + 84, 148);
    // The names count from 1, I_item1 to I_item4, while i counts from 0. The pictures are 36 wide
    // and 44 apart, so the last one ends at X + 268, inside the column's X + 312.
    for (INT i = 0; i < 4; i++)
        Out += CustomPicture(("I_item" + std::to_string(i + 1)).c_str(), X + 100 + i * 44, 100, X + 136 + i * 44, 136);
    return Out;
}

std::string SplitTitle(INT X, INT Player, const char* Kind)
{
    // Kind brings its own separator: " - OPTIONS" gives "PLAYER 1 - OPTIONS", and an empty Kind
    // leaves just "PLAYER 1".
    const std::string Title = "PLAYER " + std::to_string(Player) + Kind;
    // The column keeps 8 clear at both sides of its half. For the first player it ends at 312 and
    // for the second it starts at 328, either side of the divider at 318 to 322.
    return CustomShade("I_Column", X + 8, 40, X + 312, 440, 0, 0, 0, 140) +
           CustomLine("L_Player", X + 20, 52, X + 300, 68, Title.c_str(), "255 220 120 255");
}

// One player's five pages, in its half of the screen (X its left edge).
std::string SplitPlayerPages(INT Player)
{
    // Any number but 1 lands in the right half, so Player is expected to be 1 or 2.
    const INT X = Player == 1 ? 0 : 320;
    // The pages are told apart by this prefix, as in "P_splitp2_settings". The buttons inside have
    // the same names for both players, so a button's name alone does not say whose it is.
    const std::string P = "P_splitp" + std::to_string(Player);
    const INT Left = X + 20;
    std::string Out;
    Out += Area("PAGE", (P + "_settings").c_str(),
                SplitTitle(X, Player, "") + SplitPreview(X) +
                    CustomButton("BUTTONINST", "B_appearance", Left, 170, "Btn_SplitAppearance", "B_ok", "B_equipment",
                                 true) +
                    CustomButton("BUTTONINST", "B_equipment", Left, 196, "Btn_SplitEquipment", "B_appearance", "B_option") +
                    CustomButton("BUTTONINST", "B_option", Left, 222, "Btn_SplitOption", "B_equipment", "B_ok") +
                    CustomButton("BUTTONINST", "B_ok", Left, 260, "Btn_SplitOk", "B_option", "B_appearance"));
    // The open tab first, so that it keeps the keys when the second
    // player's arrows take the focus.
    Out += Area("PAGE", (P + "_settings_appearance").c_str(),
                SplitTitle(X, Player, " - APPEARANCE") +
                    CustomButton("BUTTONINST", "B_appearance", Left, 84, "Btn_SplitAppearance", "", "", true) +
                    CustomButton("BUTTONINST", "B_arrows_left", Left + 60, 150, "Btn_SplitArrowLeft") +
                    CustomPicture("I_BodyPartValue", Left + 84, 130, Left + 148, 194) +
                    CustomButton("BUTTONINST", "B_arrows_right", Left + 158, 150, "Btn_SplitArrowRight"));
    std::string Items;
    // The boxes are 40 high and 50 apart. They start 20 in from Left to leave room for the 14 wide
    // left arrow.
    for (INT s = 0; s < 4; s++)
    {
        const INT Y = 84 + s * 50;
        const std::string N = std::to_string(s + 1);
        // The link joins player and slot, so the third item of player 2 uses "Chk_SplitItem23";
        // SplitItemAreas builds the same names. Up from the first slot wraps to the last, and Down
        // from the last to the first.
        Items += CustomButton("CHECKBOXINST", SplitItemButtons[s], Left + 20, Y,
                              "Chk_SplitItem" + std::to_string(Player) + N, s ? SplitItemButtons[s - 1] : SplitItemButtons[3],
                              s < 3 ? SplitItemButtons[s + 1] : SplitItemButtons[0], s == 0);
    }
    // A second loop puts the arrows after all four item boxes on the page, with the default box
    // first. The arrows have no neighbours, so Up and Down go round the boxes without stopping on
    // them.
    for (INT s = 0; s < 4; s++)
    {
        const INT Y = 84 + s * 50 + 12;
        const std::string N = std::to_string(s + 1);
        // The number after the name is the slot, from 1. The box ends at Left + 240, so the right
        // arrow at Left + 246 leaves a gap of 6.
        Items += CustomButton("BUTTONINST", "B_arrows_left" + N, Left, Y, "Btn_SplitArrowLeft") +
                 CustomButton("BUTTONINST", "B_arrows_right" + N, Left + 246, Y, "Btn_SplitArrowRight");
    }
    Out += Area("PAGE", (P + "_settings_equipment").c_str(), SplitTitle(X, Player, " - EQUIPMENT") + Items);
    // The array gives both the order down the page and the order of the focus. The arrows below
    // depend on the two sensitivity rows being at index 2 and 3.
    static const char* const Rows[5] = {"B_invert", "B_vibration", "B_Xsenstivity", "B_Ysenstivity", "B_controller"};
    // The open tab comes first but is not the default here; the first row, B_invert, is. It has no
    // neighbours, so the ring of rows does not lead back to it.
    std::string Options = CustomButton("BUTTONINST", "B_option", Left, 84, "Btn_SplitOption");
    // (r + 4) % 5 is the row above: for r = 0 it gives 4, the last row, where r - 1 would give a
    // negative index.
    for (INT r = 0; r < 5; r++)
        Options += CustomButton("BUTTONINST", Rows[r], Left + 20, 120 + r * 30, "Btn_SplitRow", Rows[(r + 4) % 5],
                                Rows[(r + 1) % 5], r == 0);
    // Two rows have arrows. Row 2 is at 120 + 2 * 30 = 180, which is where these start, so arrow
    // pair 1 belongs to B_Xsenstivity and pair 2 to B_Ysenstivity. Moving rows means moving this
    // 180 too.
    for (INT r = 0; r < 2; r++)
    {
        const std::string N = std::to_string(r + 1);
        Options += CustomButton("BUTTONINST", "B_arrows_left" + N, Left, 180 + r * 30, "Btn_SplitArrowLeft") +
                   CustomButton("BUTTONINST", "B_arrows_right" + N, Left + 266, 180 + r * 30, "Btn_SplitArrowRight");
    }
    Out += Area("PAGE", (P + "_option").c_str(), SplitTitle(X, Player, " - OPTIONS") + Options);
    // The waiting page's keys reach its handler through "B_Waiting", which
    // draws nothing.
    Out += Area("PAGE", (P + "_Waiting").c_str(),
                SplitTitle(X, Player, "") + SplitPreview(X) +
                    CustomLine("L_Waiting", Left, 200, X + 300, 216, "READY - WAITING", "150 230 150 255") +
                    CustomButton("BUTTONINST", "B_Waiting", Left, 200, "Btn_None", "", "", true));
    return Out;
}

// The item buttons of one player: a check box each, with its own picture.
std::string SplitItemAreas(INT Player)
{
    std::string Out;
    // There is one area per player and slot, because a picture and label set on an area shared by
    // several instances could not differ between them.
    for (INT s = 0; s < 4; s++)
    {
        const std::string Name = "Chk_SplitItem" + std::to_string(Player) + std::to_string(s + 1);
        Out += Area("CHECKBOX", Name.c_str(),
                    CustomStateBar(220, 40, CustomBarColours) + CustomPicture("I_Item", 4, 4, 36, 36) +
                        CustomLine("L_Label", 44, 14, 216, 28, ""),
                    CustomTimings);
    }
    return Out;
}

std::string SplitScreenPages()
{
    // These areas are shared by both players' pages, which link to them by name. The item boxes
    // alone are built once per player. A Btn_SplitRow holds its name in Cation1 on the left and
    // its value in Cation2, aligned to the right.
    std::string Out = CustomSplitButtonArea("Btn_SplitAppearance", "APPEARANCE") +
                      CustomSplitButtonArea("Btn_SplitEquipment", "EQUIPMENT") +
                      CustomSplitButtonArea("Btn_SplitOption", "OPTIONS") + CustomSplitButtonArea("Btn_SplitOk", "READY") +
                      CustomArrowArea("Btn_SplitArrowLeft", "-") + CustomArrowArea("Btn_SplitArrowRight", "+") +
                      Area("BUTTON", "Btn_SplitRow",
                           CustomStateBar(240, 20, CustomBarColours) + CustomLine("Cation1", 8, 4, 150, 18, "") +
                               CustomLine("Cation2", 150, 4, 232, 18, "", "255 220 120 255", "RIGHT"),
                           CustomStates) +
                      SplitItemAreas(1) + SplitItemAreas(2);
    Out += Area("PAGE", "P_split_bg",
                Image("I_Background", "Background", 0, 0, 640, 480) +
                    CustomShade("I_Divider", 318, 30, 322, 450, 200, 120, 20, 255) +
                    CustomLine("L_Title", 0, 14, 640, 30, "SPLIT SCREEN", "255 220 120 255", "CENTER"));
    return Out + SplitPlayerPages(1) + SplitPlayerPages(2);
}

// The pictures' colours: difficulties and game types two panels each (a
// and b), faces as the options package's.
struct FCustomPicture
{
    // Serves as the material's name and as the texture's, so one entry in the table makes both.
    const char* Name;
    // Red, green, blue; the texel function adds a full alpha.
    BYTE Colour[3];
};
const FCustomPicture CustomPictures[] = {
    {"D_Recruit_a", {60, 160, 80}},     {"D_Recruit_b", {30, 90, 40}},       {"D_Veteran_a", {200, 160, 40}},
    {"D_Veteran_b", {120, 90, 20}},     {"D_Elite_a", {190, 50, 40}},        {"D_Elite_b", {110, 20, 20}},
    {"GT_Practice_a", {60, 120, 200}},  {"GT_Practice_b", {30, 60, 120}},    {"GT_TerroHunt_a", {170, 60, 170}},
    {"GT_TerroHunt_b", {90, 30, 90}},
};
} // namespace

std::string CustomMissionMaterialsXml()
{
    std::string Out;
    // The file name without its folder and ending is the name BuildCustomMenuPictures gives the
    // texture.
    for (const FCustomPicture& Picture : CustomPictures)
        Out += Material(Picture.Name, ("BG\\" + std::string(Picture.Name) + ".tga").c_str(), 0, "0 0 32 32");
    // The material is "zoom_head_0" but its picture is "split_zoom_head_0": the prefix belongs to
    // the picture's name alone. The count of 8 has to match the Skin table and the loop that
    // builds the faces.
    for (INT i = 0; i < 8; i++)
    {
        const std::string Face = "zoom_head_" + std::to_string(i);
        Out += Material(Face.c_str(), ("BG\\split_" + Face + ".tga").c_str(), 0, "0 0 32 32");
    }
    return Out;
}

std::string CustomMissionPagesXml()
{
    // The result is a run of areas without a package around it. FrontEndMenuXml puts it into
    // "FrontEnd", whose materials White and Background these pages use.
    return CustomMissionPage() + MissionSummaryPage() + GameTypePage() + DifficultyPage() + MissionListPage() +
           SplitScreenPages();
}

void BuildCustomMenuPictures(UObject* Backgrounds)
{
    // A panel with a light band across its middle, in its colour.
    static BYTE Colour[3];
    for (const FCustomPicture& Picture : CustomPictures)
    {
        // CustomTexture takes a plain function pointer, so the lambda cannot capture the picture
        // and reads its colour from the static instead. This has to be set before the call, and it
        // works because CustomTexture runs Texel for the whole picture before it returns.
        Colour[0] = Picture.Colour[0], Colour[1] = Picture.Colour[1], Colour[2] = Picture.Colour[2];
        CustomTexture(Backgrounds, Picture.Name, [](INT, INT Y, BYTE* Out) {
                        // Rows 12 to 19 are the band, with 12 rows of plain colour above and 12
                        // below.
                        const bool Band = Y >= 12 && Y < 20;
                        // Halving before adding 120 keeps the sum in a byte: 255 gives 247, and 60
                        // gives 150.
                        for (INT c = 0; c < 3; c++)
                            Out[c] = Band ? (BYTE)(Colour[c] / 2 + 120) : Colour[c];
                        Out[3] = 255;
                    });
    }
    // The split-screen faces: a head of its own colour in a dark frame.
    static const BYTE Skin[8][3] = {{224, 172, 140}, {196, 140, 100}, {150, 100, 70}, {236, 196, 160},
                                    {120, 80, 56},   {210, 160, 120}, {180, 128, 96}, {100, 70, 50}};
    for (INT i = 0; i < 8; i++)
    {
        // Face carries the index to the lambda, which captures nothing and so cannot see i.
        static INT Face;
        Face = i;
        CustomTexture(Backgrounds, "split_zoom_head_" + std::to_string(i), [](INT X, INT Y, BYTE* Out) {
                        const INT DX = X - 16, DY = Y - 14;
                        // An ellipse round (16, 14) in whole numbers, 4 * DX * DX + 3 * DY * DY <
                        // 484. It reaches 10 texels to either side and 12 up and down, so the head
                        // is taller than wide and stays inside the picture.
                        const bool Head = DX * DX * 4 + DY * DY * 3 < 11 * 11 * 4;
                        // Outside the head the channels rise by 10, giving the dark blue-grey (30,
                        // 40, 50).
                        for (INT c = 0; c < 3; c++)
                            Out[c] = Head ? Skin[Face][c] : (BYTE)(30 + c * 10);
                        Out[3] = 255;
                    });
    }
}

void BuildMissionPreviews(UObject* Previews)
{
    // A landscape of its own sky colour over a grey ground.
    static BYTE Sky[3];
    const struct
    {
        const char* Name;
        BYTE Sky[3];
    } Missions[] = {
        {"P_SampleStory", {70, 110, 170}}, {"P_SampleMission", {190, 130, 60}}, {"P_SampleHunt", {150, 40, 40}}};
    for (const auto& Mission : Missions)
    {
        // The lambda's Sky is the static above, not the member of the same name, so the colour is
        // copied over before each picture is built.
        Sky[0] = Mission.Sky[0], Sky[1] = Mission.Sky[1], Sky[2] = Mission.Sky[2];
        CustomTexture(Previews, Mission.Name, [](INT X, INT Y, BYTE* Out) {
            // The horizon is a zigzag that repeats every 16 texels. X = 0 gives 0 and the ground
            // starts at row 20; X = 7 gives 7 / 2 = 3 and row 17; X = 8 gives 8 / 2 = 4 and row
            // 16, the peak; X = 15 gives 1 / 2 = 0 and row 20 again. The picture holds two such
            // hills.
            const bool Ground = Y >= 20 - (X % 16 < 8 ? X % 8 : 8 - X % 8) / 2;
            // The ground is (70, 76, 82) whatever the mission; the sky alone tells the previews
            // apart.
            for (INT c = 0; c < 3; c++)
                Out[c] = Ground ? (BYTE)(70 + c * 6) : Sky[c];
            Out[3] = 255;
        });
    }
}
