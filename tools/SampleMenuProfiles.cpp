// The front end's profile package on the sample disc (slot 11, "Keyboard"):
// the on-screen keyboard "P_VirtualKeyBoard" and the memory card's profile
// list "P_memorycard" with its row and information areas.
#include <cmath>
#include <string>

#include "tools/SampleDisc.h"
#include "tools/SampleMenuPages.h"
#include "tools/SampleMenuXml.h"

namespace
{
using namespace menuxml;

// The keyboard's ring: 26 keys round its centre, key k in the middle of the
// k-th 26th of a turn clockwise from straight up (the stick's angle that
// points at it).
constexpr INT VkbCentreX = 320, VkbCentreY = 236, VkbRadius = 118;
constexpr INT VkbKeys = 26;

std::string ProfileColour(BYTE R, BYTE G, BYTE B, BYTE A)
{
    return std::to_string((INT)((DWORD)R | (DWORD)G << 8 | (DWORD)B << 16 | (DWORD)A << 24));
}

// A rectangle keyframe of the "Panel" material tinted with one colour.
std::string ProfileTintKey(INT Frame, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    const std::string C = ProfileColour(Red, Green, Blue, Alpha);
    return RectKey("<COLOR1>" + C + "</COLOR1><COLOR2>" + C + "</COLOR2><COLOR3>" + C + "</COLOR3><COLOR4>" + C +
                       "</COLOR4>",
                   L, T, R, B, Frame);
}

std::string ProfilePanel(const char* Name, INT L, INT T, INT R, INT B, BYTE Red, BYTE Green, BYTE Blue, BYTE Alpha)
{
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" +
           ProfileTintKey(0, L, T, R, B, Red, Green, Blue, Alpha) + "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
}

// A text keyframe in colour Rgb ("R G B").
std::string ProfileTextKey(INT Frame, const char* Rgb, INT L, INT T, INT R, INT B)
{
    return RectKey(std::string("<COLOR>") + Rgb + " 255</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>",
                   L, T, R, B, Frame);
}

std::string ProfileText(const char* Name, const std::string& Keys, const char* Align, const char* String = "")
{
    return std::string("<TEXT><NAME>") + Name + "</NAME><KEYFRAMES>" + Keys + "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>" +
           Align + "</ALIGNMENT><STRING>" + String + "</STRING></TEXT>";
}

std::string ProfileLine(const char* Name, INT L, INT T, INT R, INT B, const char* Rgb, const char* Align,
                        const char* String = "")
{
    return ProfileText(Name, ProfileTextKey(0, Rgb, L, T, R, B), Align, String);
}

// The centre of key k (1 to 26) on the ring.
void VkbKeyCentre(INT k, INT& X, INT& Y)
{
    const DOUBLE Angle = (k - 0.5) * 2.0 * 3.14159265358979 / VkbKeys;
    X = VkbCentreX + (INT)std::lround(VkbRadius * std::sin(Angle));
    Y = VkbCentreY - (INT)std::lround(VkbRadius * std::cos(Angle));
}

// "P_VirtualKeyBoard": the title, the typed text in its field, the ring of
// keys "L_1" to "L_26" round "L_Accept", the page names beside L1 and R1
// and the navigation bar; the pad's keys reach the page through its one
// focusable, "B_Keys", which draws nothing. The page's 27 frames are the
// stick's positions:
// frame 0 the accept field, frame k key k, which the marker "I_KeyMarker"
// lies under and which turns dark on it.
std::string VirtualKeyBoardPage()
{
    std::string Marker = "<IMAGE><NAME>I_KeyMarker</NAME><KEYFRAMES>" +
                         ProfileTintKey(0, VkbCentreX - 64, VkbCentreY - 12, VkbCentreX + 64, VkbCentreY + 12, 200, 150,
                                        40, 90);
    std::string Keys;
    for (INT k = 1; k <= VkbKeys; k++)
    {
        INT X = 0, Y = 0;
        VkbKeyCentre(k, X, Y);
        Marker += ProfileTintKey(k, X - 14, Y - 11, X + 14, Y + 11, 230, 180, 50, 240);
        const std::string Name = "L_" + std::to_string(k);
        std::string Frames = ProfileTextKey(0, "230 230 230", X - 12, Y - 7, X + 12, Y + 9) +
                             ProfileTextKey(k, "20 20 40", X - 12, Y - 7, X + 12, Y + 9);
        if (k < VkbKeys)
            Frames += ProfileTextKey(k + 1, "230 230 230", X - 12, Y - 7, X + 12, Y + 9);
        Keys += ProfileText(Name.c_str(), Frames, "CENTER");
    }
    Marker += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
    const INT RingL = VkbCentreX - VkbRadius - 24, RingR = VkbCentreX + VkbRadius + 24;
    const INT RingT = VkbCentreY - VkbRadius - 20, RingB = VkbCentreY + VkbRadius + 20;
    return Area("PAGE", "P_VirtualKeyBoard",
                Placeholder("PH_Vid", 0, 0, 640, 480) + ProfilePanel("I_Back", 0, 0, 640, 480, 12, 16, 28, 255) +
                    ProfileLine("L_Title", 120, 20, 520, 36, "255 220 80", "CENTER") +
                    ProfilePanel("I_TextFrame", 218, 46, 422, 74, 200, 180, 120, 255) +
                    ProfilePanel("I_TextField", 220, 48, 420, 72, 20, 24, 36, 255) +
                    ProfileLine("L_Text", 224, 54, 416, 70, "255 255 255", "CENTER") +
                    ProfilePanel("I_Ring", RingL, RingT, RingR, RingB, 30, 40, 64, 200) + Marker + Keys +
                    ProfileLine("L_Accept", VkbCentreX - 60, VkbCentreY - 6, VkbCentreX + 60, VkbCentreY + 10,
                                "255 220 80", "CENTER") +
                    ProfileLine("L_L1", 40, 366, 70, 382, "150 190 255", "LEFT", "L1") +
                    ProfileLine("L_TriggerLeft", 72, 366, 230, 382, "255 255 255", "LEFT") +
                    ProfileLine("L_R1", 570, 366, 600, 382, "150 190 255", "RIGHT", "R1") +
                    ProfileLine("L_TriggerRight", 410, 366, 568, 382, "255 255 255", "RIGHT") +
                    ButtonInst("B_Keys", 0, 0, "Keyboard", "Btn_Keys", "", "", "", "", true) + NavigationLink());
}

// A row of "SL_Profiles": a bar behind the three columns, blue when
// enabled, gold when selected (frames 0, 10, 20 and 30 as the shared
// buttons).
std::string ProfileRowArea()
{
    std::string Bar = "<IMAGE><NAME>I_RowBar</NAME><KEYFRAMES>";
    const struct
    {
        INT Frame;
        BYTE R, G, B, A;
    } Bars[] = {{0, 40, 60, 90, 200}, {10, 150, 120, 40, 230}, {20, 40, 40, 40, 160}, {30, 170, 120, 30, 240}};
    for (const auto& K : Bars)
        Bar += ProfileTintKey(K.Frame, 0, 0, 480, 22, K.R, K.G, K.B, K.A);
    Bar += "</KEYFRAMES><MATERIAL>Panel</MATERIAL></IMAGE>";
    const struct
    {
        const char* Name;
        INT L, R;
        const char* Align;
    } Columns[] = {{"L_Profile_Name", 8, 180, "LEFT"}, {"L_Play_Time", 190, 320, "CENTER"},
                   {"L_Save_Date", 330, 472, "RIGHT"}};
    std::string Texts;
    for (const auto& C : Columns)
        Texts += ProfileText(C.Name,
                             ProfileTextKey(0, "255 255 255", C.L, 4, C.R, 20) +
                                 ProfileTextKey(30, "255 255 255", C.L, 4, C.R, 20),
                             C.Align);
    return "<BUTTON><NAME>A_ProfileRow</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>" + Bar +
           Texts +
           "</CHILDREN><TIMINGS><ENABLED>0</ENABLED><PRESSED>10</PRESSED><DISABLED>20</DISABLED><SELECTED>30</SELECTED>"
           "</TIMINGS></BUTTON>";
}

// "A_profile_info": the highlighted slot's name and save date.
std::string ProfileInfoArea()
{
    return Area("AREA", "A_profile_info",
                ProfileLine("L_name", 0, 0, 120, 16, "150 190 255", "LEFT", "NAME") +
                    ProfileLine("L_namevalue", 130, 0, 480, 16, "255 255 255", "LEFT") +
                    ProfileLine("L_online", 0, 22, 120, 38, "150 190 255", "LEFT", "SAVED") +
                    ProfileLine("L_onlinevalue", 130, 22, 480, 38, "255 255 255", "LEFT"));
}

// "P_memorycard": the column heads over the list of the ten slots (four
// rows shown), the information area below it and the navigation bar.
std::string MemoryCardProfilePage()
{
    const std::string List = "<LIST><NAME>SL_Profiles</NAME><KEYFRAMES>" + PosKey(80, 130) +
                             "</KEYFRAMES><BUTTONCOUNT>4</BUTTONCOUNT>"
                             "<ITEMLINK><PACKAGE>Keyboard</PACKAGE><AREA>A_ProfileRow</AREA></ITEMLINK>"
                             "<HEADERLINK><PACKAGE>Keyboard</PACKAGE><AREA></AREA></HEADERLINK>"
                             "<FOOTERLINK><PACKAGE>Keyboard</PACKAGE><AREA></AREA></FOOTERLINK>"
                             "<NEIGHBORS><UP></UP><DOWN></DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS>"
                             "<DEFAULT>1</DEFAULT></LIST>";
    const std::string Info = "<AREAINST><NAME>A_Info</NAME><KEYFRAMES>" + PosKey(80, 250) +
                             "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>Keyboard</PACKAGE>"
                             "<AREA>A_profile_info</AREA></LINK></AREAINST>";
    return Area("PAGE", "P_memorycard",
                ProfilePanel("I_Frame", 56, 56, 584, 324, 200, 180, 120, 255) +
                    ProfilePanel("I_Box", 60, 60, 580, 320, 20, 24, 36, 235) +
                    ProfileLine("L_Title", 70, 72, 570, 88, "255 220 80", "CENTER", "MEMORY CARD SLOT 1") +
                    ProfileLine("L_HeadName", 88, 108, 260, 124, "150 190 255", "LEFT", "NAME") +
                    ProfileLine("L_HeadTime", 270, 108, 400, 124, "150 190 255", "CENTER", "TIME") +
                    ProfileLine("L_HeadDate", 410, 108, 552, 124, "150 190 255", "RIGHT", "DATE") + List + Info +
                    NavigationLink());
}
} // namespace

std::string KeyboardMenuXml()
{
    return Package("Keyboard", MenuPanelMaterial(),
                   Area("BUTTON", "Btn_Keys", "") + ProfileRowArea() + ProfileInfoArea() + VirtualKeyBoardPage() + MemoryCardProfilePage());
}
