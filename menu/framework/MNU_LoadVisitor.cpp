/*
 * Fills a menu package from its XML by walking the document and the object tree in step. Visit
 * methods read an object's tags through the one shared cursor, m_xReader, enter nested elements
 * with Inside and pass newly made children back to the visitor through Accept. Load has to succeed
 * before VisitPackage runs. As the cursor moves forward, the order of the calls mirrors the order
 * of the tags in the file. Materials and fonts are read before the areas, because images, button
 * instances and texts look them up by name while they are read; links are solved last.
 */
#include "menu/framework/MNU_LoadVisitor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnString.h"
#include "menu/framework/DICT_CDictionary.h"
#include "menu/framework/FNT_FontServer.h"
#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Factory.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_LinkSolverVisitor.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_Material.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"

namespace
{
// Decimal integers: leading white space, a sign, digits; clamped to 32 bits.
// Reads up to n of them, separated by white space; the count read. Fields
// past the first that fails keep their values.
INT ParseInts(const std::string& text, INT* out, INT n)
{
    const char* p = text.c_str();
    for (INT i = 0; i < n; i++)
    {
        char* end;
        errno = 0;
        // On overflow strtoll stops at the limits of long long, so the clamp below also holds for
        // numbers of any length.
        const long long v = strtoll(p, &end, 10);
        // Nothing converted, so the text has run out or is not a number: "10 20 x" with n = 4
        // returns 2, and out[2] and out[3] keep the caller's defaults.
        if (end == p)
            return i;
        out[i] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (INT)v;
        p = end;
    }
    return n;
}

// One integer; text without digits gives 0.
INT ParseInt(const std::string& text)
{
    // The 0 has to be set here, since ParseInts leaves its output untouched when it finds no
    // number.
    INT v = 0;
    ParseInts(text, &v, 1);
    return v;
}

// Follows the contract of ParseInts: "0.5" with n = 2 sets out[0], returns 1 and leaves out[1] as
// it was. strtof takes the decimal point from the current C locale.
INT ParseFloats(const std::string& text, FLOAT* out, INT n)
{
    const char* p = text.c_str();
    for (INT i = 0; i < n; i++)
    {
        char* end;
        const FLOAT v = strtof(p, &end);
        if (end == p)
            return i;
        out[i] = v;
        p = end;
    }
    return n;
}

// Changes the one bit and keeps the others: flags 5 with bit 4 gives 1 when off and stays 5 when
// on.
void SetBit(BYTE& flags, BYTE bit, bool on)
{
    flags = on ? (BYTE)(flags | bit) : (BYTE)(flags & ~bit);
}
} // namespace

MNU_CLoadVisitor::MNU_CLoadVisitor(MNU_CPackage* package, const char* basePath, const std::list<MNU_CPackage*>& packages)
    : m_pPackage(package), m_strBasePath(basePath ? basePath : ""), m_lstPackages(packages)
{
}

// Only parses the text into m_xReader; the package is filled later, by VisitPackage.
bool MNU_CLoadVisitor::Load(const char* file)
{
    std::string path = m_strBasePath;
    // A leading backslash in the file name is not doubled, so menu.xml and \menu.xml name the same
    // file under the base path.
    if (!file || file[0] != '\\')
        path += '\\';
    path += file ? file : "";
    FString text;
    if (!appLoadFileToString(text, path.c_str(), GFileManager))
        return false;
    return m_xReader.SetDoc(*text);
}

// A caller cannot tell from the result that the tag was missing. Where a default has to survive a
// missing tag, use Optional instead.
std::string MNU_CLoadVisitor::Required(const char* tag)
{
    m_xReader.FindChildElem(tag);
    return m_xReader.GetChildData();
}

// Writes out only on success, so one string can serve several tags in a row, as VisitText does.
bool MNU_CLoadVisitor::Optional(const char* tag, std::string& out)
{
    if (!m_xReader.FindChildElem(tag))
        return false;
    out = m_xReader.GetChildData();
    return true;
}

template <class TRead>
void MNU_CLoadVisitor::Inside(TRead read)
{
    // Entering and leaving are paired here, so read may return early and the cursor still comes
    // back to the parent's level. Such a return ends the one element, not the loop around it.
    if (!m_xReader.IntoElem())
        return;
    read();
    m_xReader.OutOfElem();
}

void MNU_CLoadVisitor::ReadLink(const char* tag, MNU_CAreaLink& link)
{
    m_xReader.FindChildElem(tag);
    Inside([&] { VisitAreaLink(&link); });
}

void MNU_CLoadVisitor::VisitPackage(MNU_CPackage* package)
{
    // Later visits look up materials and fonts through m_pPackage, so it has to be the package
    // being filled before anything is read.
    m_pPackage = package;
    MNU_CFactory* factory = MNU_CFactory::S();
    // Puts the cursor on the root element, whose children the searches below go through.
    m_xReader.FindElem();
    package->SetName(Required("NAME").c_str());
    // Has to come before ReadFonts, which chooses the font layout by version. Text without a
    // number leaves the initial 0 and so selects the old layout.
    ParseFloats(Required("VERSION"), &m_fVersion, 1);

    m_xReader.FindChildElem("MATERIALS");
    Inside([&] {
        while (m_xReader.FindChildElem())
            Inside([&] {
                // The factory makes the concrete material, as MNU_CMaterial is abstract; its
                // Accept leads back to VisitMaterial, and the package then owns it.
                MNU_CMaterial* material = factory->MakeMaterial();
                material->Accept(*this);
                package->m_lstMaterials.push_back(material);
            });
    });

    if (m_xReader.FindChildElem("DICTIONARIES"))
        Inside([&] {
            while (m_xReader.FindChildElem("DICTIONARY"))
            {
                const std::string name = m_xReader.GetChildData();
                // The dictionary manager is shared by all packages and is made when the first
                // dictionary is needed.
                if (!DICT_CDictionaryMgr::sm_poSingleton)
                    DICT_CDictionaryMgr::sm_poSingleton = new DICT_CDictionaryMgr;
                // A dictionary that the manager already has, for instance from an earlier package,
                // is not loaded again.
                if (DICT_CDictionaryMgr::sm_poSingleton->GetDictionary(name.c_str()))
                    continue;
                std::string path = std::string("d:/dev/exe/") + "/databin/menus/Dictionaries/" + name + "_en.dic";
                DICT_CDictionary* dictionary = new DICT_CDictionary;
                dictionary->LoadBin(path.data());
                DICT_CDictionaryMgr::sm_poSingleton->AddDictionary(dictionary);
            }
        });

    // Before the areas, because VisitText asks the package for its font while the areas are read.
    ReadFonts();

    m_xReader.FindChildElem("CHILDREN");
    Inside([&] {
        while (m_xReader.FindChildElem())
        {
            const INT type = MNU_CUtil::GetType(MNU_CUtil::TAG_AreaType, m_xReader.GetChildTagName().c_str());
            // An unknown area tag is skipped with its contents.
            MNU_CArea* area = factory->MakeArea((MNU_CArea::TType)type);
            if (!area)
                continue;
            Inside([&] { area->Accept(*this); });
            package->m_lstAreas.push_back(area);
        }
    });

    std::string ignored;
    // The value is read and dropped; nothing in the package is set from it.
    Optional("LASTACTIVEAREA", ignored);
    std::string material;
    // Looked up by name, so the material list has to be complete by now. Without the tag the
    // package keeps its default material.
    if (Optional("DEFAULTMATERIAL", material))
        package->SetDefaultMaterial(MNU_CUtil::FindMaterialInPackage(package, material.c_str()));

    // Runs after all areas are in the package, so a link may name an area that stands later in the
    // file. The solver also gets the packages loaded before this one.
    MNU_CLinkSolverVisitor solver(m_lstPackages);
    package->Accept(solver);
}

void MNU_CLoadVisitor::ReadFonts()
{
    // Can be null. The font elements are then still walked, but no font is made or requested.
    FNT_CFontServer* server = FNT_CFontServer::S();
    const std::string fontPath = m_strBasePath + "\\Fonts\\";
    if (m_xReader.FindChildElem("FONTSUBST"))
        Inside([&] {
            while (m_xReader.FindChildElem())
            {
                const INT type = MNU_CUtil::GetType(MNU_CUtil::TAG_FontType, m_xReader.GetChildTagName().c_str());
                Inside([&] {
                    // The order inside a substitution is NAME, the tags of the font itself, then
                    // REPLACES. NAME is the font to load, REPLACES the name under which texts ask
                    // for it.
                    const std::string name = Required("NAME");
                    FNT_CFont* font = server ? server->MakeFont((FNT_CFont::EType)type) : nullptr;
                    if (!font)
                        return;
                    font->Load(fontPath.c_str(), name.c_str());
                    // Lets the font read its own tags, such as SIZE and OFFSETY of an external
                    // font, while the cursor is still inside its element.
                    font->Accept(*this);
                    const std::string replaces = Required("REPLACES");
                    // A second substitution of one name is not kept.
                    if (!m_pPackage->AddFontSubst(replaces.c_str(), font))
                        delete font;
                });
            }
        });

    if (!m_xReader.FindChildElem("FONTS"))
        return;
    // Set before the requests below, so that the server has this package's font directory when it
    // serves them.
    if (server)
        server->SetFontPath(fontPath);
    Inside([&] {
        while (m_xReader.FindChildElem())
        {
            if (!server)
                continue;
            // Up to version 4 a font element holds just the name as its text, and the font is a
            // Pixmap one. Later versions give the type by the tag and the name in a NAME child.
            if (m_fVersion <= 4.0f)
            {
                if (FNT_CFont* font = server->RequestFont(m_xReader.GetChildData().c_str(), FNT_CFont::Pixmap))
                    m_pPackage->m_lstFonts.push_back(font);
                continue;
            }
            const INT type = MNU_CUtil::GetType(MNU_CUtil::TAG_FontType, m_xReader.GetChildTagName().c_str());
            Inside([&] {
                const std::string name = Required("NAME");
                // GetFont prefers the substitution, so the replaced font is not requested from the
                // server at all.
                if (m_pPackage->GetFontSubst(name.c_str()))
                    return;
                if (FNT_CFont* font = server->RequestFont(name.c_str(), (FNT_CFont::EType)type))
                {
                    font->Accept(*this);
                    // Each entry stands for one reference, which the package gives back to the
                    // server in its destructor.
                    m_pPackage->m_lstFonts.push_back(font);
                }
            });
        }
    });
}

void MNU_CLoadVisitor::VisitExternalFont(FNT_CExternalFont* font)
{
    font->m_nSize = (BYTE)ParseInt(Required("SIZE"));
    font->m_nOffsetY = ParseInt(Required("OFFSETY"));
}

void MNU_CLoadVisitor::VisitMaterial(MNU_CMaterial* material)
{
    material->m_strName = Required("NAME");
    // Without a STAGE the material keeps its default blend operation and region, and no texture is
    // loaded.
    if (!m_xReader.FindChildElem("STAGE"))
        return;
    Inside([&] {
        material->m_nBlendOp = (BYTE)ParseInt(Required("BLENDOP"));
        // The texture name may stand under either tag; FILE wins when both are there.
        if (!m_xReader.FindChildElem("FILE"))
            m_xReader.FindChildElem("TGA");
        material->LoadTexture(m_pPackage, m_strBasePath.c_str(), m_xReader.GetChildData().c_str());
        std::string region;
        if (Optional("REGION", region))
        {
            INT v[4] = {0, 0, 0, 0}; // LEFT TOP RIGHT BOTTOM
            ParseInts(region, v, 4);
            // The rectangle is filled in the order left, right, top, bottom, so the middle two
            // values swap: "0 16 64 48" gives left 0, right 64, top 16, bottom 48.
            material->m_xRegion = MNU_CRect{(SWORD)v[0], (SWORD)v[2], (SWORD)v[1], (SWORD)v[3]};
        }
    });
}

void MNU_CLoadVisitor::VisitArea(MNU_CArea* area)
{
    area->SetName(Required("NAME").c_str());
    // Frames per second; none or a negative rate keeps 100 ms, a rate above
    // 1000 gives 1 ms.
    const INT rate = ParseInt(Required("FRAMERATE"));
    // A rate of 30 gives 1000 / 30 = 33 ms, the fraction dropped. Above 1000 the division would
    // give 0, hence the fixed 1.
    if (rate > 1000)
        area->m_nFrameDuration = 1;
    else if (rate > 0)
        area->m_nFrameDuration = 1000 / rate;
    // The stored frame is not used; the area is set to time 0 below.
    Required("CURRENTFRAME");
    m_xReader.FindChildElem("CHILDREN");
    Inside([&] {
        while (m_xReader.FindChildElem())
        {
            const INT type = MNU_CUtil::GetType(MNU_CUtil::TAG_WidgetType, m_xReader.GetChildTagName().c_str());
            // Unknown tags, MOVIE and EDIT (which have no widget) are skipped
            // with their contents.
            if (type < 0 || type == MNU_CWidget::MOVIE || type == MNU_CWidget::EDIT)
                continue;
            MNU_CElement* element = MNU_CFactory::S()->MakeElement((MNU_CWidget::TType)type);
            // VisitElement uses m_pWidget without a check, so an element that came without a
            // widget is dropped here.
            if (element && !element->m_pWidget)
            {
                delete element;
                element = nullptr;
            }
            if (!element)
                continue;
            Inside([&] { element->Accept(*this); });
            area->m_lstElements.push_back(element);
        }
        // Comes after the loop so that every element of the area takes part in the start at time
        // 0.
        area->SetTime(0.0f, false);
    });
}

void MNU_CLoadVisitor::VisitPage(MNU_CPage* page)
{
    VisitArea(page);
    // A neighbor may be named before its element is read, so the names are resolved once the whole
    // page is in.
    MNU_CUtil::ResolveNeighbors(page);
}

void MNU_CLoadVisitor::VisitButton(MNU_CButton* button)
{
    VisitArea(button);
    // The timings may stand under either tag, with the same children in both cases.
    if (!m_xReader.FindChildElem("TIMINGS"))
        m_xReader.FindChildElem("STATES");
    Inside([&] {
        // The state number indexes both the tag table and m_lstTimings, so the two have to keep
        // the same order.
        for (INT s = 0; s < 4; s++)
            button->m_lstTimings[s] = ParseInt(Required(MNU_CUtil::GetTag(MNU_CUtil::TAG_ButtonState, s)));
    });
}

void MNU_CLoadVisitor::VisitCheckBox(MNU_CCheckBox* checkBox)
{
    VisitArea(checkBox);
    m_xReader.FindChildElem("TIMINGS");
    Inside([&] {
        for (INT s = 0; s < 8; s++)
            checkBox->m_lstTimings[s] = ParseInt(Required(MNU_CUtil::GetTag(MNU_CUtil::TAG_CheckBoxState, s)));
    });
}

void MNU_CLoadVisitor::VisitElement(MNU_CElement* element)
{
    element->SetName(Required("NAME").c_str());
    // The widget's type decides which kind of keyframe the factory makes, and with it which state
    // tags VisitKeyframe goes on to read.
    const MNU_CWidget::TType type = element->m_pWidget->GetType();
    m_xReader.FindChildElem("KEYFRAMES");
    Inside([&] {
        while (m_xReader.FindChildElem())
        {
            MNU_CKeyframe* keyframe = MNU_CFactory::S()->MakeKeyframe(type);
            Inside([&] { keyframe->Accept(*this); });
            // Inserted only after it has been read, so its frame number is already set.
            element->InsertKeyframe(keyframe);
        }
    });
    // The widget's own tags follow the keyframes in the file, so it is visited last.
    element->m_pWidget->Accept(*this);
}

void MNU_CLoadVisitor::VisitFocusable(MNU_CFocusable* focusable)
{
    VisitElement(focusable);
    m_xReader.FindChildElem("NEIGHBORS");
    Inside([&] {
        // The direction values run without gaps from UP to RIGHT and index both the tag table and
        // the neighbor names. Only names are stored here; VisitPage has them resolved.
        for (INT d = MNU_CFocusable::UP; d <= MNU_CFocusable::RIGHT; d++)
            focusable->m_astrNeighborTags[d] = Required(MNU_CUtil::GetTag(MNU_CUtil::TAG_Direction, d));
    });
    std::string flag;
    if (Optional("DEFAULT", flag))
        SetBit(focusable->m_nFlags, MNU_CFocusable::FLAG_Default, ParseInt(flag) != 0);
}

void MNU_CLoadVisitor::VisitCheckable(MNU_CCheckable* checkable)
{
    // Has no tags of its own beyond those of a focusable element.
    VisitFocusable(checkable);
}

void MNU_CLoadVisitor::VisitRadioable(MNU_CRadioable* radioable)
{
    VisitFocusable(radioable);
}

void MNU_CLoadVisitor::VisitKeyframe(MNU_CKeyframe* keyframe)
{
    keyframe->m_nFrame = ParseInt(Required("IDX"));
    // An unknown curve reads as None.
    const INT curve = MNU_CUtil::GetType(MNU_CUtil::TAG_Interpolation, Required("INTERPOLATION").c_str());
    keyframe->m_nInterpolation = curve < 0 ? MNU_CInterpolator::None : curve;
    // A keyframe without a state goes straight on to its actions.
    if (keyframe->m_pState)
        keyframe->m_pState->Accept(*this);
    if (!m_xReader.FindChildElem("ACTIONS"))
        return;
    Inside([&] {
        while (m_xReader.FindChildElem())
        {
            const INT type = MNU_CUtil::GetType(MNU_CUtil::TAG_ActionType, m_xReader.GetChildTagName().c_str());
            MNU_CAction* action = MNU_CFactory::S()->MakeAction((MNU_CAction::TType)type);
            // An unknown action is skipped with its contents, and the keyframe keeps the others.
            if (!action)
                continue;
            Inside([&] { action->Accept(*this); });
            keyframe->m_lstActions.push_back(action);
        }
    });
}

void MNU_CLoadVisitor::VisitState(MNU_CState* state)
{
    std::string rotation;
    if (Optional("ROTATION", rotation))
    {
        // Text that is not a number sets the rotation to 0, while a missing tag leaves it
        // unchanged.
        FLOAT r = 0.0f;
        ParseFloats(rotation, &r, 1);
        state->SetRotation(r);
    }
}

void MNU_CLoadVisitor::VisitPosState(MNU_CPosState* state)
{
    // Starts from the current point, so a POSITION with one number changes x and keeps y.
    INT v[2] = {state->m_xPoint.x, state->m_xPoint.y};
    ParseInts(Required("POSITION"), v, 2);
    state->m_xPoint = {(SWORD)v[0], (SWORD)v[1]};
    VisitState(state);
}

void MNU_CLoadVisitor::VisitRectState(MNU_CRectState* state)
{
    // Four separate tags, in the order left, right, top, bottom, unlike the single REGION text of
    // a material.
    state->m_xRect.LEFT = (SWORD)ParseInt(Required("LEFT"));
    state->m_xRect.RIGHT = (SWORD)ParseInt(Required("RIGHT"));
    state->m_xRect.TOP = (SWORD)ParseInt(Required("TOP"));
    state->m_xRect.BOTTOM = (SWORD)ParseInt(Required("BOTTOM"));
    VisitState(state);
}

void MNU_CLoadVisitor::VisitImageState(MNU_CImageState* state)
{
    std::string text;
    if (Optional("ROTATIONCENTER", text))
    {
        INT v[2] = {state->m_xRotationCenter.x, state->m_xRotationCenter.y};
        ParseInts(text, v, 2);
        state->m_xRotationCenter = {(SWORD)v[0], (SWORD)v[1]};
    }
    if (Optional("TILING", text))
    {
        FLOAT v[2] = {state->m_fTilingU, state->m_fTilingV};
        ParseFloats(text, v, 2);
        state->m_fTilingU = v[0];
        state->m_fTilingV = v[1];
    }
    if (Optional("OFFSET", text))
    {
        FLOAT v[2] = {state->m_fOffsetU, state->m_fOffsetV};
        ParseFloats(text, v, 2);
        state->m_fOffsetU = v[0];
        state->m_fOffsetV = v[1];
    }
    for (INT i = 0; i < 4; i++)
    {
        char tag[8];
        // The tags count from 1 and the array from 0: COLOR1 fills m_anColors[0] and COLOR4 fills
        // m_anColors[3].
        snprintf(tag, sizeof tag, "COLOR%d", (int)(i + 1));
        // Each color is one signed decimal number that holds all its bits, so -1 sets every one of
        // them.
        if (Optional(tag, text))
            state->m_anColors[i] = (DWORD)ParseInt(text);
    }
    // The rectangle and the rotation follow the image's own tags, so they are read last.
    VisitRectState(state);
}

void MNU_CLoadVisitor::VisitTextState(MNU_CTextState* state)
{
    // Components packed without masking: one above 255 spills into the next.
    auto color = [&](const char* tag) {
        INT c[4] = {0, 0, 0, 0};
        ParseInts(Required(tag), c, 4);
        // The first number lands in the lowest byte: "255 128 0 255" gives 0xFF0080FF.
        return (DWORD)c[0] + ((DWORD)c[1] << 8) + ((DWORD)c[2] << 16) + ((DWORD)c[3] << 24);
    };
    state->m_nColor = color("COLOR");
    state->m_nShadowColor = color("SHADOWCOLOR");
    std::string text;
    if (Optional("HEIGHT", text))
        ParseFloats(text, &state->m_fHeight, 1);
    if (Optional("SHADOWOFFSETX", text))
        state->m_nShadowOffsetX = (BYTE)ParseInt(text);
    if (Optional("SHADOWOFFSETY", text))
        state->m_nShadowOffsetY = (BYTE)ParseInt(text);
    if (Optional("OFFSETY", text))
        ParseFloats(text, &state->m_fOffsetY, 1);
    VisitRectState(state);
}

void MNU_CLoadVisitor::VisitActionGotoFrame(MNU_CActionGotoFrame* action)
{
    ReadLink("AREALINK", action->m_xLink);
    action->m_nFrameIndex = ParseInt(Required("FRAMEIDX"));
}

void MNU_CLoadVisitor::VisitActionStop(MNU_CActionStop* action)
{
    // The check matters because Inside would otherwise enter whichever child is current. Without
    // the tag the link stays as it was made.
    if (m_xReader.FindChildElem("AREALINK"))
        Inside([&] { VisitAreaLink(&action->m_xLink); });
}

void MNU_CLoadVisitor::VisitActionContinue(MNU_CActionContinue* action)
{
    if (m_xReader.FindChildElem("AREALINK"))
        Inside([&] { VisitAreaLink(&action->m_xLink); });
}

void MNU_CLoadVisitor::VisitAreaLink(MNU_CAreaLink* link)
{
    // A link without m_pTags has nowhere to keep the names, so it is left alone.
    if (!link->m_pTags)
        return;
    // Only the names are stored; the solver started at the end of VisitPackage works from them.
    link->m_pTags->m_strPackage = Required("PACKAGE");
    link->m_pTags->m_strArea = Required("AREA");
}

void MNU_CLoadVisitor::VisitAreaInstance(MNU_CAreaInstance* instance)
{
    std::string flag;
    if (Optional("SYNCHRONIZED", flag))
        instance->m_bSynchronized = ParseInt(flag) != 0;
    ReadLink("LINK", instance->m_xLink);
}

void MNU_CLoadVisitor::VisitButtonInstance(MNU_CButtonInstance* instance)
{
    std::string text;
    if (Optional("LABEL", text))
        instance->m_strDefaultLabel = MNU_CStringUtil::ToUnicode(text);
    // Found in the package being loaded, whose materials are complete before the first area is
    // read.
    if (Optional("MATERIAL", text))
        instance->m_pDefaultMaterial = MNU_CUtil::FindMaterialInPackage(m_pPackage, text.c_str());
    VisitAreaInstance(instance);
}

void MNU_CLoadVisitor::VisitCheckBoxInstance(MNU_CCheckBoxInstance* instance)
{
    VisitButtonInstance(instance);
}

void MNU_CLoadVisitor::VisitRadioButtonInstance(MNU_CRadioButtonInstance* instance)
{
    VisitButtonInstance(instance);
}

void MNU_CLoadVisitor::VisitImage(MNU_CImage* image)
{
    image->m_pMaterial = MNU_CUtil::FindMaterialInPackage(m_pPackage, Required("MATERIAL").c_str());
}

void MNU_CLoadVisitor::VisitText(MNU_CText* text)
{
    std::string value;
    // GetFont returns null for an unknown name, and the text then has no font.
    if (Optional("FONT", value))
        text->m_pFont = m_pPackage->GetFont(value.c_str());
    if (Optional("ALIGNMENT", value))
    {
        // An unknown alignment reads as LEFT.
        const INT alignment = MNU_CUtil::GetType(MNU_CUtil::TAG_Alignment, value.c_str());
        text->m_nAlignment = alignment < 0 ? MNU_CText::LEFT : alignment;
    }
    const struct
    {
        const char* tag;
        const char* alternative;
        BYTE bit;
    } flags[] = {{"BOLD", nullptr, MNU_CText::FLAG_Bold},
                 {"ITALICS", nullptr, MNU_CText::FLAG_Italics},
                 {"UNDERLINED", nullptr, MNU_CText::FLAG_Underlined},
                 {"WRAPPING", "WRAP", MNU_CText::FLAG_Wrapping},
                 {"CLIPPING", nullptr, MNU_CText::FLAG_Clipping},
                 {"ELLIPSIS", nullptr, MNU_CText::FLAG_Ellipsis}};
    // A flag missing under both of its tags keeps its default; a value of 0 clears it and another
    // number sets it.
    for (const auto& f : flags)
        if (Optional(f.tag, value) || (f.alternative && Optional(f.alternative, value)))
            SetBit(text->m_nFlags, f.bit, ParseInt(value) != 0);
    if (Optional("STRING", value))
        text->m_strText = MNU_CStringUtil::ToUnicode(value);
}

void MNU_CLoadVisitor::VisitList(MNU_CList* list)
{
    std::string count;
    if (Optional("BUTTONCOUNT", count))
        list->m_nRowCount = ParseInt(count);
    // The three links are read in file order: row template, header, footer.
    ReadLink("ITEMLINK", list->m_xRowLink);
    ReadLink("HEADERLINK", list->m_xHeaderLink);
    ReadLink("FOOTERLINK", list->m_xFooterLink);
}
