// Loading a menu package of 50 pages through the loader (file read, parse,
// the whole tree made, links solved), against pugixml parsing the same text
// alone with the same flags.
#include <benchmark/benchmark.h>

#include <cstring>

#include <pugixml.hpp>

#include "bench/support/BenchMain.h"
#include "menu/framework/MNU_Interpolator.h"
#include "platform/FFileManagerHost.h"
#include "tests/menu/PackageFixture.h"

namespace
{
// Measures loading a generated menu package through the menu loader against pugixml parsing the
// same text. Text assembles the XML from small pieces such as the keyframes made here, and FSetUp
// writes it below a scratch directory and installs the file manager, interpolator, factories and
// font server the loader runs with. SetUp does this once, before the timed loops. The loader then
// reads the file on each pass, while pugixml gets the string still held in memory.
std::string Key(int idx, const char* curve, const std::string& state)
{
    return "<KEY><IDX>" + std::to_string(idx) + "</IDX><INTERPOLATION>" + curve + "</INTERPOLATION>" + state + "</KEY>";
}

const std::string Rect = "<LEFT>10</LEFT><RIGHT>200</RIGHT><TOP>20</TOP><BOTTOM>60</BOTTOM>";
// Package and area must match the names Text gives the package and its one button, or the links
// have no target.
const std::string Link = "<LINK><PACKAGE>Bench</PACKAGE><AREA>Btn</AREA></LINK>";

std::string Text()
{
    std::string pages;
    for (int p = 0; p < 50; p++)
    {
        std::string elements;
        // Four rounds of image, text and button make 12 elements a page and 600 in all. Names
        // repeat from page to page, and the neighbours B0 and B1 exist on each of them.
        for (int e = 0; e < 4; e++)
        {
            const std::string n = std::to_string(e);
            elements += "<IMAGE><NAME>I" + n + "</NAME><KEYFRAMES>" + Key(0, "None", "<COLOR1>-1</COLOR1>" + Rect) +
                        Key(10, "Square", "<TILING>2 2</TILING>" + Rect + "<ROTATION>5</ROTATION>") +
                        "</KEYFRAMES><MATERIAL>Back</MATERIAL></IMAGE>";
            elements += "<TEXT><NAME>T" + n + "</NAME><KEYFRAMES>" +
                        Key(0, "None", "<COLOR>255 255 255 255</COLOR><SHADOWCOLOR>0 0 0 255</SHADOWCOLOR>" + Rect) +
                        "</KEYFRAMES><FONT>Menu</FONT><ALIGNMENT>CENTER</ALIGNMENT><STRING>Some text &amp; more</STRING></TEXT>";
            elements += "<BUTTONINST><NAME>B" + n + "</NAME><KEYFRAMES>" + Key(0, "None", "<POSITION>10 20</POSITION>") +
                        "</KEYFRAMES><LABEL>Label</LABEL>" + Link +
                        "<NEIGHBORS><UP>B0</UP><DOWN>B1</DOWN><LEFT></LEFT><RIGHT></RIGHT></NEIGHBORS></BUTTONINST>";
        }
        pages += menutest::Area("PAGE", "P" + std::to_string(p), elements, "25");
    }
    const std::string button = menutest::Area("BUTTON", "Btn", "<PLACEHOLDER><NAME>Hit</NAME><KEYFRAMES>" +
                                                               Key(0, "None", Rect) + "</KEYFRAMES></PLACEHOLDER>");
    // Back and Menu are the names the images and texts refer to, so renaming either means changing
    // the elements too.
    return menutest::Package("Bench", button + pages,
                             "<M><NAME>Back</NAME><STAGE><BLENDOP>2</BLENDOP><FILE>BG\\back.tga</FILE>"
                             "<REGION>0 0 64 32</REGION></STAGE></M>",
                             "<FONTS><Pixmap><NAME>Menu</NAME></Pixmap></FONTS>");
}

struct FSetUp
{
    // Member initialisers run before the constructor body, so the text is complete when the body
    // writes it to disk.
    std::string Xml = Text();
    FSetUp()
    {
        menutest::Root = BenchScratchDir("xnbenchmenu-");
        // Static, because GFileManager keeps pointing at it after the constructor returns.
        static FFileManagerHost Files(menutest::Root.c_str());
        GFileManager = &Files;
        MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator;
        MNU_CFactory::CreateSingleton(new menutest::TestWidgetFactory, new MNU_CVisitorFactory);
        FNT_CFontServer::CreateSingleton(new menutest::TestFontFactory);
        // The font name matches the one declared in the package.
        menutest::Put("Zolva/Data/Fonts/Menu.mft", menutest::Mft("Menu", 10, std::vector<SBYTE>(96, 6), 16, 16));
        menutest::Put("Zolva/Data/Bench.xml", Xml);
    }
};

FSetUp& SetUp()
{
    static FSetUp S;
    return S;
}

void BM_MenuLoad(benchmark::State& State)
{
    SetUp();
    size_t Areas = 0;
    for (auto _ : State)
    {
        // A fresh list for each pass keeps packages of earlier passes out of the load.
        std::list<MNU_CPackage*> Packages;
        MNU_CPackage* Package = menutest::LoadPackage("Zolva\\Data", "Bench.xml", Packages);
        // 51 areas are the 50 pages and the one button, so a partly loaded package is reported
        // instead of being timed as a fast one.
        if (!Package || Package->m_lstAreas.size() != 51)
            State.SkipWithError("the package did not load whole");
        Areas = Package ? Package->m_lstAreas.size() : 0;
        // Inside the loop, so tearing down the tree is timed too, as it is for the pugixml
        // document, which dies at the end of each pass.
        delete Package;
    }
    State.counters["areas"] = (double)Areas;
}

void BM_PugixmlParse(benchmark::State& State)
{
    const std::string& Xml = SetUp().Xml;
    for (auto _ : State)
    {
        pugi::xml_document Doc;
        // load_buffer parses a private copy and leaves Xml unchanged for the next pass; that copy
        // is part of the measured time. The added flag keeps text nodes that hold only white
        // space.
        if (!Doc.load_buffer(Xml.data(), Xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8))
            State.SkipWithError("parse failed");
        benchmark::DoNotOptimize(Doc.first_child());
    }
}

BENCHMARK(BM_MenuLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"Menu package of 50 pages through the loader vs pugixml parse alone", "BM_MenuLoad", "BM_PugixmlParse", 4.0}});
}
