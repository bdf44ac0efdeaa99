// Reading menu packages: the whole tree of one package, fonts and their
// substitutions, links between packages, and malformed files.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PackageFixture.h"
#include "menu/framework/DICT_CDictionary.h"
#include "menu/framework/MNU_Button.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Checkable.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_LinkSolverVisitor.h"
#include "menu/framework/MNU_List.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/framework/MNU_Text.h"
#include "menu/framework/MNU_Util.h"
#include "platform/FFileManagerHost.h"
#include "tests/support/SourceDir.h"

using namespace menutest;

namespace
{
// The loader is given this folder with backslashes, while the tests write the same folder through
// Put as Zolva/Data. The first test checks that the file is then opened as Zolva\Data\pkg.xml, so
// the two spellings must keep naming one place.
const char* Dir = "Zolva\\Data";

// A keyframe of a position or rectangle state.
std::string PosKey(INT idx, const char* curve, const char* pos, const std::string& more = "")
{
    // Whatever is passed as more lands after POSITION. The key that needs a tag before POSITION is
    // therefore written out by hand in the first test.
    return "<KEY><IDX>" + std::to_string(idx) + "</IDX><INTERPOLATION>" + curve + "</INTERPOLATION><POSITION>" + pos +
           "</POSITION>" + more + "</KEY>";
}
// Gives only the inside of a link, so the caller can wrap it in LINK, ITEMLINK, AREALINK and so
// on. An empty area makes a link that names a package but no area.
std::string Link(const char* package, const char* area)
{
    return std::string("<PACKAGE>") + package + "</PACKAGE><AREA>" + area + "</AREA>";
}
// Names are those of elements on the same page. An empty name, as LEFT and RIGHT have here, means
// no neighbour on that side.
std::string Neighbors(const char* up = "", const char* down = "")
{
    return std::string("<NEIGHBORS><UP>") + up + "</UP><DOWN>" + down + "</DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS>";
}

// Each test writes package files with Put, loads them in order with Load and looks at the
// resulting objects. The order of loading matters, because links and shared fonts depend on what
// is already in the list.
class LoaderTest : public ::testing::Test
{
protected:
    // The fixture owns what is in this list. LoadPackage gets it both to find earlier packages and
    // to add the new one. A test that deletes a package itself must first take it out, or TearDown
    // deletes it a second time.
    std::list<MNU_CPackage*> Packages;
    // The log is one global shared by the menu tests, so entries from an earlier test would
    // otherwise still be there.
    void SetUp() override { Log.clear(); }
    void TearDown() override
    {
        for (MNU_CPackage* p : Packages)
            delete p;
        // The dictionaries read go with their manager, made again on need.
        delete DICT_CDictionaryMgr::sm_poSingleton;
        // Without the reset, the next test would find a pointer to the deleted manager instead of
        // having a new one made.
        DICT_CDictionaryMgr::sm_poSingleton = nullptr;
    }
    MNU_CPackage* Load(const std::string& file, const std::string& text)
    {
        Put(std::string("Zolva/Data/") + file, text);
        return LoadPackage(Dir, file.c_str(), Packages);
    }
    template <class T>
    T* Widget(MNU_CArea* area, const char* element)
    {
        // The cast below is unchecked, so T must match the tag the element was written with. An
        // unknown element name gives null.
        MNU_CElement* e = MNU_CUtil::FindElementInArea(area, element);
        return e ? static_cast<T*>(e->m_pWidget) : nullptr;
    }
};
} // namespace

TEST_F(LoaderTest, ReadsTheWholeTree)
{
    // BLENDOP 261 does not fit in 8 bits: 261 - 256 leaves the 5 checked below. The three
    // materials differ in having FILE with REGION, TGA without REGION, and no STAGE at all.
    const std::string materials =
        "<M><NAME>Back</NAME><STAGE><BLENDOP>261</BLENDOP><FILE>BG\\back.tga</FILE><REGION>0 0 64 32</REGION></STAGE></M>"
        "<M><NAME>Plain</NAME><STAGE><BLENDOP>1</BLENDOP><TGA>x\\plain.tga</TGA></STAGE></M>"
        "<M><NAME>Bare</NAME></M>";
    // Several numbers are too large for their fields on purpose: 256 as a colour part, 258 as a
    // shadow offset and 70001 as a rectangle side. The checks below pin down how each one wraps.
    const std::string button = Area("BUTTON", "Btn",
                                    "<TEXT><NAME>Caption</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION>"
                                    "<COLOR>256 0 0 255</COLOR><SHADOWCOLOR>1 2 3 4</SHADOWCOLOR><HEIGHT>12.5</HEIGHT>"
                                    "<SHADOWOFFSETX>258</SHADOWOFFSETX><OFFSETY>0.25</OFFSETY>"
                                    "<LEFT>1</LEFT><RIGHT>70001</RIGHT><TOP>3</TOP><BOTTOM>4</BOTTOM><ROTATION>45</ROTATION>"
                                    "</K></KEYFRAMES><ALIGNMENT>center</ALIGNMENT><WRAP>1</WRAP><CLIPPING>1</CLIPPING>"
                                    "<STRING> </STRING></TEXT>",
                                    "25", "<STATES><ENABLED>1</ENABLED><PRESSED>2</PRESSED><DISABLED>3</DISABLED><SELECTED>4</SELECTED></STATES>");
    // These STATES give only ENABLED and PRESSED. The check box still gets all eight of its
    // timings, and every one of them is 0.
    const std::string check = Area("CHECKBOX", "Chk", "", "30",
                                   "<STATES><ENABLED>1</ENABLED><PRESSED>2</PRESSED></STATES>");
    // Names in links and materials are written in another case here, as "back", "main" and "btn",
    // to show that they are still found. Tags the loader does not know stand between known ones,
    // so a skipped tag must not stop the reading of the next.
    const std::string page = Area(
        "PAGE", "Main",
        "<IMAGE><NAME>Pic</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><TILING>2 3</TILING>"
        "<COLOR1>-1</COLOR1><COLOR3>99999999999</COLOR3><LEFT>10</LEFT><RIGHT>20</RIGHT><TOP>30</TOP><BOTTOM>40</BOTTOM>"
        "</K><K><IDX>5</IDX><INTERPOLATION>Sin</INTERPOLATION><LEFT>0</LEFT><RIGHT>0</RIGHT><TOP>0</TOP><BOTTOM>0</BOTTOM>"
        "</K></KEYFRAMES><MATERIAL>back</MATERIAL></IMAGE>"
        "<BUTTONINST><NAME>Ok</NAME><KEYFRAMES>" +
            PosKey(0, "Linear", "100 200") + "<K><IDX>2</IDX><INTERPOLATION>Square</INTERPOLATION><ROTATION>9</ROTATION><POSITION>1 2</POSITION>"
            "<ACTIONS><Stop></Stop><Jump/><GotoFrame><AREALINK>" + Link("Pkg", "main") + "</AREALINK><FRAMEIDX>7</FRAMEIDX></GotoFrame>"
            "<Continue><AREALINK>" + Link("Pkg", "") + "</AREALINK></Continue></ACTIONS></K>"
            "</KEYFRAMES><LABEL>Go</LABEL><MATERIAL>Plain</MATERIAL><LINK>" + Link("Pkg", "btn") + "</LINK>" +
            Neighbors("", "List") + "<DEFAULT>1</DEFAULT></BUTTONINST>"
        "<MOVIE><NAME>Film</NAME><KEYFRAMES/></MOVIE><EDIT><NAME>Edit</NAME></EDIT><WIDGET><NAME>W</NAME></WIDGET>"
        "<LIST><NAME>List</NAME><KEYFRAMES>" + PosKey(0, "None", "5 6") + "</KEYFRAMES><BUTTONCOUNT>4</BUTTONCOUNT>"
        "<ITEMLINK>" + Link("Pkg", "Btn") + "</ITEMLINK><HEADERLINK>" + Link("Pkg", "") + "</HEADERLINK>"
        "<FOOTERLINK>" + Link("Other", "Btn") + "</FOOTERLINK>" + Neighbors("Ok", "Pic") + "</LIST>"
        "<CHECKBOXINST><NAME>Box</NAME><KEYFRAMES/><LINK>" + Link("Pkg", "Chk") + "</LINK>" + Neighbors() + "</CHECKBOXINST>"
        "<PLACEHOLDER><NAME>" + std::string(40, 'p') + "</NAME><KEYFRAMES/></PLACEHOLDER>",
        "0");
    const std::string text = Package("Pkg", button + check + "<WINDOW><NAME>Odd</NAME></WINDOW>" + page, materials,
                                     "<DICTIONARIES><DICTIONARY>Menu</DICTIONARY><DICTIONARY>Menu</DICTIONARY></DICTIONARIES>",
                                     "4.01", "<LASTACTIVEAREA>Main</LASTACTIVEAREA><DEFAULTMATERIAL>Plain</DEFAULTMATERIAL>");
    // Every file the loader opens.
    struct FRecordingFiles : FFileManagerHost
    {
        std::vector<std::string> Opened;
        using FFileManagerHost::FFileManagerHost;
        // Passes the call on to the real file manager, so the load runs as usual while the names
        // are collected.
        FArchive* CreateFileReader(const char* name, DWORD flags, FOutputDevice* error) override
        {
            // Noted before the open, so a file that cannot be opened is listed too.
            Opened.push_back(name);
            return FFileManagerHost::CreateFileReader(name, flags, error);
        }
    } files(Root.c_str());
    FFileManager* saved = GFileManager;
    GFileManager = &files;
    MNU_CPackage* p = Load("pkg.xml", text);
    // Put back before the first ASSERT: a failing ASSERT leaves the test at once, and the global
    // would then point to the destroyed local files.
    GFileManager = saved;
    ASSERT_NE(p, nullptr);
    // The dictionary is listed twice in the package but opened once. This test writes no such
    // file, and the dictionary is registered all the same.
    EXPECT_EQ(files.Opened, (std::vector<std::string>{"Zolva\\Data\\pkg.xml", "d:/dev/exe//databin/menus/Dictionaries/Menu_en.dic"}));
    ASSERT_TRUE(DICT_CDictionaryMgr::sm_poSingleton);
    EXPECT_EQ(DICT_CDictionaryMgr::sm_poSingleton->m_lstDictionaries.size(), 1u);
    EXPECT_NE(DICT_CDictionaryMgr::sm_poSingleton->GetDictionary("Menu"), nullptr);

    // Materials: region, blend operation in 8 bits, FILE or TGA, the default.
    EXPECT_STREQ(p->m_szName, "Pkg");
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(p->m_lstMaterials.size(), 3u);
    TestMaterial* back = static_cast<TestMaterial*>(p->m_lstMaterials[0]);
    EXPECT_EQ(back->File, "BG\\back.tga");
    EXPECT_EQ(back->m_nBlendOp, 5);
    EXPECT_EQ(back->GetRegionTilingX(), 0.5f);
    EXPECT_EQ(back->GetRegionTilingY(), 0.5f);
    EXPECT_EQ(back->GetRegionOffsetX(), 0.0f);
    EXPECT_EQ(static_cast<TestMaterial*>(p->m_lstMaterials[1])->File, "x\\plain.tga");
    EXPECT_EQ(p->m_lstMaterials[1]->GetRegionTilingX(), 0.0f); // no REGION
    EXPECT_EQ(p->m_lstMaterials[2]->m_nBlendOp, 2);             // no STAGE
    EXPECT_EQ(p->m_pDefaultMaterial, p->m_lstMaterials[1]);
    EXPECT_EQ(back->Defaults, std::vector<std::string>{"Plain/-"});

    // Areas: the unknown WINDOW is skipped; rates; timings.
    ASSERT_EQ(p->m_lstAreas.size(), 3u);
    MNU_CButton* btn = static_cast<MNU_CButton*>(p->m_lstAreas[0]);
    // The rate becomes a duration in milliseconds: 1000 / 25 = 40.
    EXPECT_EQ(btn->m_nFrameDuration, 40);
    EXPECT_EQ(btn->m_lstTimings, (std::vector<INT>{1, 2, 3, 4}));
    MNU_CCheckBox* chk = static_cast<MNU_CCheckBox*>(p->m_lstAreas[1]);
    // The division drops the fraction: 1000 / 30 = 33.
    EXPECT_EQ(chk->m_nFrameDuration, 33);
    EXPECT_EQ(chk->m_lstTimings, std::vector<INT>(8, 0));
    MNU_CPage* main = static_cast<MNU_CPage*>(p->m_lstAreas[2]);
    EXPECT_EQ(main->GetType(), MNU_CArea::PAGE);
    EXPECT_EQ(main->m_nFrameDuration, 100); // FRAMERATE 0
    EXPECT_EQ(main->m_fTime, 0.0f);

    // The text state and widget.
    MNU_CText* caption = Widget<MNU_CText>(btn, "caption");
    const MNU_CTextState* ts = static_cast<MNU_CTextState*>(btn->m_lstElements[0]->m_lstKeyframes[0]->m_pState);
    // The first number goes into the lowest byte and the fourth into the highest. The 256 is not
    // cut to a byte, so it carries into the second one: 255 << 24 plus 256 is 0xFF000100.
    EXPECT_EQ(ts->m_nColor, 0xFF000100u);
    EXPECT_EQ(ts->m_nShadowColor, 0x04030201u);
    EXPECT_EQ(ts->m_fHeight, 12.5f);
    // Kept in 8 bits: 258 - 256 = 2.
    EXPECT_EQ(ts->m_nShadowOffsetX, 2);
    EXPECT_EQ(ts->m_fOffsetY, 0.25f);
    // The sides are 16 bits wide: 70001 - 65536 = 4465.
    EXPECT_EQ((std::vector<int>{ts->m_xRect.LEFT, ts->m_xRect.RIGHT, ts->m_xRect.TOP, ts->m_xRect.BOTTOM}),
              (std::vector<int>{1, 4465, 3, 4}));
    EXPECT_EQ(ts->m_fRotation, 45.0f);
    EXPECT_EQ(caption->m_nAlignment, MNU_CText::CENTER);
    EXPECT_EQ(caption->m_nFlags, MNU_CText::FLAG_Wrapping | MNU_CText::FLAG_Clipping);
    // A string of one blank survives and is not trimmed to nothing.
    EXPECT_EQ(caption->m_strText, " ");
    EXPECT_EQ(caption->m_pFont, nullptr);

    // Elements of the page: MOVIE, EDIT and the unknown WIDGET are skipped.
    std::vector<std::string> names;
    for (MNU_CElement* e : main->m_lstElements)
        names.push_back(e->m_szName);
    // The name of 40 letters is cut to 31, which leaves room for the closing zero in a buffer of
    // 32.
    EXPECT_EQ(names, (std::vector<std::string>{"Pic", "Ok", "List", "Box", std::string(31, 'p')}));

    const MNU_CImageState* is = static_cast<MNU_CImageState*>(main->m_lstElements[0]->m_lstKeyframes[0]->m_pState);
    // COLOR1 is -1, which is all bits set. COLOR2 is absent and gets the same value as its
    // default.
    EXPECT_EQ(is->m_anColors[0], 0xFFFFFFFFu);
    EXPECT_EQ(is->m_anColors[1], 0xFFFFFFFFu);
    // 99999999999 is beyond a 32-bit integer and stops at the largest signed value instead of
    // wrapping.
    EXPECT_EQ(is->m_anColors[2], 0x7FFFFFFFu);
    EXPECT_EQ(is->m_fTilingU, 2.0f);
    EXPECT_EQ(is->m_fTilingV, 3.0f);
    EXPECT_EQ(main->m_lstElements[0]->m_lstKeyframes[1]->m_nInterpolation, MNU_CInterpolator::Sin);
    EXPECT_EQ(Widget<MNU_CImage>(main, "Pic")->m_pMaterial, back);

    MNU_CFocusable* ok = static_cast<MNU_CFocusable*>(main->m_lstElements[1]);
    MNU_CButtonInstance* okw = static_cast<MNU_CButtonInstance*>(ok->m_pWidget);
    EXPECT_EQ(okw->m_strDefaultLabel, "Go");
    EXPECT_EQ(okw->m_pDefaultMaterial, p->m_lstMaterials[1]);
    EXPECT_EQ(okw->m_xLink.m_pArea, btn);
    // Once the link is solved, the area pointer is set and the tags with the names are gone.
    EXPECT_EQ(okw->m_xLink.m_pTags, nullptr);
    EXPECT_TRUE(ok->IsDefault());
    // The list comes after the button in the file, so neighbours can only be matched once the
    // page's elements have all been read.
    EXPECT_EQ(ok->m_apNeighbors[MNU_CFocusable::DOWN], main->m_lstElements[2]);
    EXPECT_EQ(ok->m_nCurrentKeyframe, 0); // time 0, no action run
    const MNU_CKeyframe* k2 = ok->m_lstKeyframes[1];
    EXPECT_EQ(static_cast<MNU_CPosState*>(k2->m_pState)->m_xPoint.x, 1);
    EXPECT_EQ(k2->m_pState->m_fRotation, 0.0f); // ROTATION before POSITION is not found
    // The skipped tag leaves no gap: Stop, GotoFrame and Continue are at 0, 1 and 2.
    ASSERT_EQ(k2->m_lstActions.size(), 3u);     // the unknown Jump is skipped
    EXPECT_EQ(k2->m_lstActions[0]->m_xLink.m_pArea, nullptr);
    EXPECT_EQ(static_cast<MNU_CActionGotoFrame*>(k2->m_lstActions[1])->m_nFrameIndex, 7);
    // An action may point to the area that contains it, so that area must already be findable when
    // its own links are solved.
    EXPECT_EQ(k2->m_lstActions[1]->m_xLink.m_pArea, main);
    // The area name is empty here, yet the package part of the link is still filled in.
    EXPECT_EQ(k2->m_lstActions[2]->m_xLink.m_pPackage, p);

    MNU_CFocusable* listElement = static_cast<MNU_CFocusable*>(main->m_lstElements[2]);
    MNU_CList* list = static_cast<MNU_CList*>(listElement->m_pWidget);
    EXPECT_EQ(list->m_nRowCount, 4);
    EXPECT_EQ(list->m_xRowLink.m_pArea, btn);
    // The package is known but the area name is empty, so no area is set.
    EXPECT_EQ(list->m_xHeaderLink.m_pArea, nullptr);
    // No package called Other is loaded. The link stays empty and the load still succeeds.
    EXPECT_EQ(list->m_xFooterLink.m_pArea, nullptr);
    EXPECT_EQ(listElement->m_apNeighbors[MNU_CFocusable::UP], ok);
    EXPECT_EQ(listElement->m_apNeighbors[MNU_CFocusable::DOWN], nullptr); // an image is no neighbour
    // A check box needs its own kind of element, not just its own widget.
    EXPECT_NE(dynamic_cast<MNU_CCheckable*>(main->m_lstElements[3]), nullptr);
    EXPECT_EQ(static_cast<MNU_CAreaInstance*>(main->m_lstElements[3]->m_pWidget)->m_xLink.m_pArea, chk);
}

TEST_F(LoaderTest, FontsAndSubstitutions)
{
    // The fonts go into the Fonts folder below the package's own folder, which is where the path
    // check further down expects the loader to look.
    Put("Zolva/Data/Fonts/Serif.mft", Mft("Serif", 10, {}, 2, 2));
    Put("Zolva/Data/Fonts/Sans.mft", Mft("Sans", 10, {}, 2, 2));
    // "middle" is not an alignment the loader knows, so the text is expected to fall back to LEFT.
    const std::string text4 = Area("AREA", "A",
                                   "<TEXT><NAME>T</NAME><KEYFRAMES/><FONT>Serif</FONT><ALIGNMENT>middle</ALIGNMENT></TEXT>");
    // Version 4.0 lists its fonts as plain names, where the package below uses typed entries. Nope
    // has no file: it is left out, and the package loads with one font.
    MNU_CPackage* plain = Load("plain.xml", Package("Plain", text4, "", "<FONTS><F>Serif</F><F>Nope</F></FONTS>", "4.0"));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->m_lstFonts.size(), 1u);
    EXPECT_EQ(Widget<MNU_CText>(plain->m_lstAreas[0], "T")->m_pFont, plain->m_lstFonts[0]);
    EXPECT_EQ(Widget<MNU_CText>(plain->m_lstAreas[0], "T")->m_nAlignment, MNU_CText::LEFT);
    EXPECT_EQ(FNT_CFontServer::S()->m_strFontPath, "Zolva\\Data\\Fonts\\");

    // Two entries claim to replace Sans, and Sans is also asked for in FONTS. The Vector entry
    // replaces a name that no text uses.
    const std::string fonts =
        "<FONTSUBST><External><NAME>Engine</NAME><SIZE>14</SIZE><OFFSETY>-2</OFFSETY><REPLACES>Sans</REPLACES></External>"
        "<External><NAME>Second</NAME><SIZE>1</SIZE><OFFSETY>0</OFFSETY><REPLACES>Sans</REPLACES></External>"
        "<Vector><NAME>V</NAME><REPLACES>Serif2</REPLACES></Vector></FONTSUBST>"
        "<FONTS><Pixmap><NAME>Sans</NAME></Pixmap><Pixmap><NAME>Serif</NAME></Pixmap><External><NAME>Ext</NAME>"
        "<SIZE>0</SIZE><OFFSETY>3</OFFSETY></External></FONTS>";
    const std::string texts = Area("AREA", "A",
                                   "<TEXT><NAME>T</NAME><KEYFRAMES/><FONT>Sans</FONT></TEXT>"
                                   "<TEXT><NAME>U</NAME><KEYFRAMES/><FONT>Ext</FONT></TEXT>");
    MNU_CPackage* typed = Load("typed.xml", Package("Typed", texts, "", fonts));
    ASSERT_NE(typed, nullptr);
    // Only Engine is kept: the first entry for Sans wins over the second, and the Vector entry is
    // not stored.
    ASSERT_EQ(typed->m_mapFontSubst.size(), 1u);
    FNT_CExternalFont* engine = static_cast<FNT_CExternalFont*>(typed->GetFontSubst("Sans"));
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(engine->m_szName, "Engine");
    EXPECT_EQ(engine->m_nSize, 14);
    EXPECT_EQ(engine->m_nOffsetY, -2);
    // The text asks for Sans and gets the substitute, although a Sans file exists.
    EXPECT_EQ(Widget<MNU_CText>(typed->m_lstAreas[0], "T")->m_pFont, engine);
    ASSERT_EQ(typed->m_lstFonts.size(), 2u); // Sans was not requested
    // The same pointer as in the first package: the font server hands out the font it already has.
    EXPECT_EQ(typed->m_lstFonts[0], plain->m_lstFonts[0]);
    // Ext is at 1 because the replaced Sans takes no place: Serif is 0, Ext is 1.
    EXPECT_EQ(Widget<MNU_CText>(typed->m_lstAreas[0], "U")->m_pFont, typed->m_lstFonts[1]);

    // Shared: one load, two references, freed with the second package.
    const auto managed = [](const char* name) {
        for (const auto& m : FNT_CFontServer::S()->m_lstManagedFonts)
            if (strcmp(m.m_pFont->m_szName, name) == 0)
                return m.m_nRefCount;
        // A font that was freed and one that was never loaded both count as 0. The checks for 2
        // and 1 come first to show that Serif really was there.
        return 0;
    };
    EXPECT_EQ(managed("Serif"), 2);
    // Taken out of the list before the delete, so that TearDown does not free it again.
    Packages.remove(plain);
    delete plain;
    // The second package still uses Serif, so deleting the first may only drop one reference.
    EXPECT_EQ(managed("Serif"), 1);
    Packages.remove(typed);
    delete typed;
    EXPECT_EQ(managed("Serif"), 0);
    EXPECT_EQ(managed("Ext"), 0);
}

TEST_F(LoaderTest, LinksReachOwnAndEarlierPackages)
{
    // Both packages hold an area of this same name, so only the package part of a link tells the
    // two apart.
    const std::string target = Area("AREA", "Target", "");
    auto instance = [](const char* name, const char* package, const char* area) {
        return std::string("<AREAINST><NAME>") + name + "</NAME><KEYFRAMES/><SYNCHRONIZED>1</SYNCHRONIZED><LINK>" +
               Link(package, area) + "</LINK></AREAINST>";
    };
    // Target is area 0 and Links is area 1 in both packages; the lookup below relies on that
    // order.
    MNU_CPackage* first = Load("first.xml", Package("First", target + Area("AREA", "Links",
        instance("later", "Second", "Target") + instance("own", "First", "TARGET"))));
    MNU_CPackage* second = Load("second.xml", Package("Second", target + Area("AREA", "Links",
        instance("earlier", "First", "target") + instance("case", "first", "Target") + instance("empty", "Nobody", ""))));
    // Both pointers are used right away in what follows, so a failed load must end the test here.
    ASSERT_TRUE(first && second);
    auto area = [&](MNU_CPackage* p, const char* e) {
        return Widget<MNU_CAreaInstance>(p->m_lstAreas[1], e)->m_xLink.m_pArea;
    };
    // Second was not loaded when this link was solved, and loading it later does not fill the link
    // in.
    EXPECT_EQ(area(first, "later"), nullptr);
    EXPECT_EQ(area(first, "own"), first->m_lstAreas[0]);
    EXPECT_TRUE(Widget<MNU_CAreaInstance>(first->m_lstAreas[1], "own")->m_bSynchronized);
    // The link crosses to the earlier package and does not stop at the Target in its own.
    EXPECT_EQ(area(second, "earlier"), first->m_lstAreas[0]);
    // Package names must match in case, while area names need not: "TARGET" and "target" are both
    // found.
    EXPECT_EQ(area(second, "case"), nullptr);
    EXPECT_EQ(area(second, "empty"), nullptr);

    // Failures counted: a missing package or area, not an empty area name.
    MNU_CArea links;
    for (int i = 0; i < 3; i++)
        links.m_lstElements.push_back(new MNU_CElement(new MNU_CAreaInstance(false)));
    const char* tags[][2] = {{"First", "Target"}, {"First", "Missing"}, {"Gone", ""}};
    for (int i = 0; i < 3; i++)
    {
        // A new instance starts with tags to fill in, and these are what the solver reads.
        MNU_CAreaLinkTags* t = static_cast<MNU_CAreaInstance*>(links.m_lstElements[i]->m_pWidget)->m_xLink.m_pTags;
        t->m_strPackage = tags[i][0];
        t->m_strArea = tags[i][1];
    }
    MNU_CLinkSolverVisitor solver(Packages);
    solver.VisitArea(&links);
    // First/Target is solved, First/Missing counts as one failure, and Gone with an empty area is
    // passed over, which makes 1.
    EXPECT_EQ(solver.m_nFailures, 1);
}

TEST_F(LoaderTest, MalformedPackages)
{
    // Some of these texts must be refused whole, others must load with defaults in place of what
    // is bad. A single "<" after a complete package is enough for a refusal.
    const struct
    {
        const char* name;
        std::string text;
        bool loads;
        // A value of -1 marks a package that loads without areas. A rate of zero, below zero or
        // not a number gives 100. A rate of 2000 would give 1000 / 2000 = 0 and is raised to 1.
        INT frameDuration; // of the first area, when it loads
    } cases[] = {
        {"empty", "", false, 0},
        {"broken", "<PACKAGE><NAME>x</NAME>", false, 0},
        {"tail", Package("T", Area("AREA", "A", "")) + "<", false, 0},
        {"rate zero", Package("R", Area("AREA", "A", "", "0")), true, 100},
        {"rate negative", Package("R", Area("AREA", "A", "", "-5")), true, 100},
        {"rate high", Package("R", Area("AREA", "A", "", "2000")), true, 1},
        {"rate text", Package("R", Area("AREA", "A", "", "fast")), true, 100},
        {"rate 1000", Package("R", Area("AREA", "A", "", "1000")), true, 1},
        {"long names", Package(std::string(50, 'P'), Area("AREA", std::string(50, 'a'), "")), true, 100},
        {"no children", "<P><NAME>N</NAME><VERSION>4.01</VERSION></P>", true, -1},
        {"bare root", "<P/>", true, -1},
        {"curve", Package("C", Area("AREA", "A", "<AREAINST><NAME>I</NAME><KEYFRAMES>" + PosKey(0, "Wobble", "1 1") +
                                                    PosKey(3, "Bounce", "9 9") + "</KEYFRAMES></AREAINST>")),
         true, 100},
        {"missing tags", Package("M", Area("AREA", "A", "<AREAINST/><LIST/><BUTTONINST/><TEXT/><IMAGE/><PLACEHOLDER/>")),
         true, 100},
    };
    for (const auto& c : cases)
    {
        std::string file = std::string(c.name) + ".xml";
        // Case names contain blanks for readable messages; the file names get underscores instead.
        for (char& ch : file)
            if (ch == ' ')
                ch = '_';
        // The packages pile up in one list, so later cases load next to earlier ones, several of
        // them with the same name R.
        MNU_CPackage* p = Load(file, c.text);
        EXPECT_EQ(p != nullptr, c.loads) << c.name;
        if (!p)
            continue;
        // Holds for the name of 50 letters too: at most 31 characters and the closing zero.
        EXPECT_LT(strlen(p->m_szName), 32u);
        if (c.frameDuration < 0)
        {
            EXPECT_TRUE(p->m_lstAreas.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(p->m_lstAreas.size(), 1u) << c.name;
        MNU_CArea* a = p->m_lstAreas[0];
        EXPECT_EQ(a->m_nFrameDuration, c.frameDuration) << c.name;
        EXPECT_LT(strlen(a->m_szName), 32u);
        // Wobble and Bounce are not known curves and must become None. A value outside the known
        // curves would otherwise reach the interpolator.
        for (MNU_CElement* e : a->m_lstElements)
            for (MNU_CKeyframe* k : e->m_lstKeyframes)
                EXPECT_EQ(k->m_nInterpolation, MNU_CInterpolator::None) << c.name;
        // What loads can be shown and played.
        a->m_bPlaying = 1;
        // One second is 10 frames at a duration of 100, which takes the curve case past its key at
        // frame 3. The case with missing tags shows that elements without keyframes can be ticked
        // and drawn.
        a->Tick(1.0f);
        a->Draw();
    }
    // The last package in the list is the one from the last case, so a loaded package is added at
    // the end.
    EXPECT_STREQ(Packages.back()->m_lstAreas[0]->m_szName, "A");
    EXPECT_EQ(LoadPackage(Dir, "absent.xml", Packages), nullptr);
}

TEST_F(LoaderTest, SamplePackageLoadsWholeAndRuns)
{
    // The fuzz seed: a page with a button, a text, an image and a list.
    Put("Zolva/Data/Fonts/Menu.mft", Mft("Menu", 10, std::vector<SBYTE>(96, 6), 4, 4));
    // Read from the source tree and written again under the scratch root, so the loader takes its
    // usual path through the file manager.
    MNU_CPackage* p = Load("sample.xml", ReadFile(fs::path(TestSourceDir()) / "fuzz/corpus/fuzz_menu_packages/sample"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_lstAreas.size(), 2u);
    MNU_CPage* main = static_cast<MNU_CPage*>(MNU_CUtil::FindAreaInPackage(p, "Main"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->m_lstElements.size(), 4u);
    EXPECT_EQ(Widget<MNU_CButtonInstance>(main, "B_Start")->m_xLink.m_pArea, p->m_lstAreas[0]);
    EXPECT_EQ(Widget<MNU_CList>(main, "LST_Maps")->m_xRowLink.m_pArea, p->m_lstAreas[0]);
    EXPECT_NE(Widget<MNU_CText>(main, "L_Title")->m_pFont, nullptr);
    // The action on the second keyframe is linked to the page it belongs to.
    EXPECT_EQ(main->m_lstElements[0]->m_lstKeyframes[1]->m_lstActions[0]->m_xLink.m_pArea, main);
    EXPECT_NE(p->GetFontSubst("Small"), nullptr);

    // Done before any key is sent: the key below goes to the focused element, and its neighbour
    // decides where the focus moves.
    MNU_CUtil::SelectDefaultElement(main);
    EXPECT_STREQ(main->m_pFocusedElement->m_szName, "B_Start");
    // A local, so it is gone before TearDown deletes the package that owns the pushed page.
    MNU_CPageStack stack(true, true);
    stack.Push(main, true);
    // Down on the button moves the focus to its neighbour below, the list.
    stack.KeyDown(MNU_CWidget::KEY_Down);
    EXPECT_STREQ(main->m_pFocusedElement->m_szName, "LST_Maps");
    for (int i = 0; i < 30; i++) // past frame 20, which jumps back to 0
    {
        stack.Tick(0.04f);
        stack.Draw();
    }
    // Without the jump the page would have run on past frame 20.
    EXPECT_LT(main->GetCurrentFrame(), 20);
    // What drawing puts on the display stack must be taken off again; a state left behind would
    // shift everything drawn after it.
    EXPECT_EQ(MNU_CDisplayStack::m_nStates, 0);
}
