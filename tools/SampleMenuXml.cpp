/*
 * Builds the text of menu packages by joining strings, with no XML library and no shared state.
 * RectKey and PosKey produce keyframes, the element functions wrap these into images, texts,
 * placeholders and instances, Area collects such elements as children, and Package puts areas,
 * materials and fonts into a whole document. Callers therefore work from the inside out. Names and
 * texts are inserted unescaped, so they must already be valid XML.
 */
#include "tools/SampleMenuXml.h"

namespace menuxml
{
namespace
{
std::string Number(INT N)
{
    return std::to_string(N);
}

// Leaves the KEY element open; RectKey and PosKey add their contents and close it.
std::string KeyHead(INT Frame)
{
    return "<KEY><IDX>" + Number(Frame) + "</IDX><INTERPOLATION>None</INTERPOLATION>";
}
} // namespace

// Before is markup for the key's other properties, such as colours. The arguments run left, top,
// right, bottom, but the elements are written left, right, top, bottom.
std::string RectKey(const std::string& Before, INT L, INT T, INT R, INT B, INT Frame)
{
    return KeyHead(Frame) + Before + "<LEFT>" + Number(L) + "</LEFT><RIGHT>" + Number(R) + "</RIGHT><TOP>" + Number(T) +
           "</TOP><BOTTOM>" + Number(B) + "</BOTTOM></KEY>";
}

std::string PosKey(INT X, INT Y, INT Frame)
{
    return KeyHead(Frame) + "<POSITION>" + Number(X) + " " + Number(Y) + "</POSITION></KEY>";
}

// After follows the children, inside the element; buttons pass their state frames there.
std::string Area(const char* Tag, const char* Name, const std::string& Children, const std::string& After)
{
    return std::string("<") + Tag + "><NAME>" + Name + "</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME>" +
           "<CHILDREN>" + Children + "</CHILDREN>" + After + "</" + Tag + ">";
}

std::string Image(const char* Name, const char* Material, INT L, INT T, INT R, INT B, bool Hides)
{
    // With Hides, a second key at frame 5 moves the image to negative coordinates, outside a
    // screen that starts at 0, 0.
    return std::string("<IMAGE><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey("", L, T, R, B) +
           (Hides ? RectKey("", -200, -200, -100, -100, 5) : std::string()) + "</KEYFRAMES><MATERIAL>" + Material +
           "</MATERIAL></IMAGE>";
}

std::string Text(const char* Name, INT L, INT T, INT R, INT B, const char* String, const char* Colour, const char* Align)
{
    // Colour needs four numbers, alpha included; null means opaque white. A null Align leaves the
    // alignment element out, but String must not be null.
    const std::string State = std::string("<COLOR>") + (Colour ? Colour : "255 255 255 255") +
                              "</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR><HEIGHT>12</HEIGHT>";
    return std::string("<TEXT><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey(State, L, T, R, B) +
           "</KEYFRAMES><FONT>Menu</FONT>" + (Align ? std::string("<ALIGNMENT>") + Align + "</ALIGNMENT>" : "") +
           "<STRING>" + String + "</STRING></TEXT>";
}

std::string Placeholder(const char* Name, INT L, INT T, INT R, INT B)
{
    return std::string("<PLACEHOLDER><NAME>") + Name + "</NAME><KEYFRAMES>" + RectKey("", L, T, R, B) +
           "</KEYFRAMES></PLACEHOLDER>";
}

std::string ButtonInst(const char* Name, INT X, INT Y, const char* Package, const char* Link, const char* Up,
                       const char* Down, const char* Left, const char* Right, bool bDefault)
{
    // CheckInst replaces the first and last tag of this text, so both must stay exactly as they
    // are. Missing neighbours are written as empty elements.
    return std::string("<BUTTONINST><NAME>") + Name + "</NAME><KEYFRAMES>" + PosKey(X, Y) +
           "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>" + Package + "</PACKAGE><AREA>" + Link +
           "</AREA></LINK><NEIGHBORS><UP>" + Up + "</UP><DOWN>" + Down + "</DOWN><LEFT>" + Left + "</LEFT><RIGHT>" +
           Right + "</RIGHT></NEIGHBORS>" + (bDefault ? "<DEFAULT>1</DEFAULT>" : "") + "</BUTTONINST>";
}

std::string NavigationLink()
{
    // The bar lives in the package "Shared", so a page using this depends on that package.
    return "<AREAINST><NAME>A_Navigation</NAME><KEYFRAMES>" + PosKey(0, 0) +
           "</KEYFRAMES><SYNCHRONIZED>0</SYNCHRONIZED><LINK><PACKAGE>Shared</PACKAGE>"
           "<AREA>A_NavigationBar</AREA></LINK></AREAINST>";
}

std::string Package(const char* Name, const std::string& Materials, const std::string& Children)
{
    // The font entry "Menu" is the one Text refers to by name.
    return std::string("<?xml version=\"1.0\"?><PACKAGE><NAME>") + Name + "</NAME><VERSION>4.01</VERSION>" +
           "<MATERIALS>" + Materials + "</MATERIALS><FONTS><Pixmap><NAME>Menu</NAME></Pixmap>" +
           "<External><NAME>KvFont.Talvern8_15pt</NAME><SIZE>15</SIZE><OFFSETY>0</OFFSETY></External></FONTS>" +
           "<CHILDREN>" + Children + "</CHILDREN></PACKAGE>";
}

std::string Material(const char* Name, const char* File, INT BlendOp, const char* Region)
{
    return std::string("<M><NAME>") + Name + "</NAME><STAGE><BLENDOP>" + Number(BlendOp) + "</BLENDOP><FILE>" + File +
           "</FILE><REGION>" + Region + "</REGION></STAGE></M>";
}
} // namespace menuxml
