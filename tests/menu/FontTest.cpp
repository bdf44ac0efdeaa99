// Pixmap font files, measuring, the font server's sharing, and dictionary
// files.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "menu/framework/DICT_CDictionary.h"

using namespace menutest;

// Writes small font and dictionary files with the package helpers, loads them through the real
// loaders and checks what comes back. The font tests cover measuring, refusal of damaged files,
// and the server that counts references to shared fonts. The dictionary test covers partial loads
// and the names taken from paths. The font server is a singleton that outlives a test, so its list
// is compared by change in size, not by a fixed count.
TEST(FontTest, PixmapFileAndMeasures)
{
    // The table has one advance for each character from 32 to 127, so a character's index is its
    // code minus 32.
    std::vector<SBYTE> advances(96, 5);
    advances['A' - 32] = 9;
    advances['B' - 32] = 10;
    advances['C' - 32] = -3;
    Put("Fonts/Big.mft", Mft("Big", 12, advances, 4, 2));
    TestPixmapFont font;
    ASSERT_TRUE(font.Load("Fonts\\", "Big"));
    EXPECT_STREQ(font.m_szName, "Big");
    EXPECT_EQ(font.m_nSize, 12);
    EXPECT_EQ(font.m_nTextureWidth, 4);
    ASSERT_NE(font.m_pPixels, nullptr);
    EXPECT_EQ(font.m_pPixels[0], 255);
    EXPECT_EQ(font.m_pPixels[15], 0x40);
    EXPECT_EQ(font.GetStringLength("AB"), 19);
    // Measuring stops at the line break: A counts 9 and B is left out.
    EXPECT_EQ(font.GetStringLength("A\nB"), 9);
    // The literal is split because a hex escape would otherwise take in the A and B that follow. A
    // leading byte above 127 gives length 0, not the 19 of "AB".
    EXPECT_EQ(font.GetStringLength("\xC8" "AB"), 0);
    // Advances are signed, so a glyph may move the pen back.
    EXPECT_EQ(font.GetCharLength('C'), -3);
    EXPECT_EQ(font.GetCharLength('\x80'), 0);
    EXPECT_TRUE(font.IsScalable());
}

TEST(FontTest, BrokenFontFilesAreRefused)
{
    // A stored name of 64 characters without its end is cut to 63.
    Put("Fonts/Long.mft", Mft(std::string(70, 'n'), 10, {}, 1, 1));
    TestPixmapFont longName;
    EXPECT_TRUE(longName.Load("Fonts\\", "Long"));
    EXPECT_EQ(std::string(longName.m_szName), std::string(63, 'n'));

    const struct
    {
        const char* file;
        std::string bytes;
    } bad[] = {
        {"Short", Mft("Short", 10, {}, 0xFFFF, 0xFFFF, 10)}, // coverage outruns the file
        {"Cut", Mft("Cut", 10, {}, 4, 4).substr(0, 100)},     // ends inside the glyphs
        {"Empty", ""},
    };
    for (const auto& b : bad)
    {
        Put(std::string("Fonts/") + b.file + ".mft", b.bytes);
        TestPixmapFont font;
        EXPECT_FALSE(font.Load("Fonts\\", b.file)) << b.file;
        // A failed load must leave no pixel buffer behind, even when the header was readable.
        EXPECT_EQ(font.m_pPixels, nullptr) << b.file;
    }
    TestPixmapFont missing;
    EXPECT_FALSE(missing.Load("Fonts\\", "Nowhere"));
}

TEST(FontTest, ServerSharesFontsByName)
{
    Put("Shared/Fonts/Menu.mft", Mft("Menu", 10, {}, 1, 1));
    Put("Shared/Fonts/Alias.mft", Mft("Menu2", 10, {}, 1, 1));
    FNT_CFontServer& server = *FNT_CFontServer::S();
    server.SetFontPath("Shared\\Fonts\\");
    FNT_CFont* a = server.RequestFont("Menu", FNT_CFont::Pixmap);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(server.RequestFont("Menu", FNT_CFont::External), a); // the type is not compared
    // The second request returned the same font and raised its count to 2, so it has to be
    // released twice.
    EXPECT_EQ(server.m_lstManagedFonts.back().m_nRefCount, 2);
    // A file whose stored name differs loads again on every request.
    FNT_CFont* b = server.RequestFont("Alias", FNT_CFont::Pixmap);
    FNT_CFont* c = server.RequestFont("Alias", FNT_CFont::Pixmap);
    EXPECT_NE(b, c);
    EXPECT_EQ(server.RequestFont("Missing", FNT_CFont::Pixmap), nullptr);
    EXPECT_EQ(server.RequestFont("Menu2x", FNT_CFont::Vector), nullptr);
    const size_t managed = server.m_lstManagedFonts.size();
    RecordingFont stranger;
    // Releasing a font the server does not manage changes nothing.
    server.ReleaseFont(&stranger);
    // Lowers the count from 2 to 1, so the font stays in the list. The next release removes it.
    server.ReleaseFont(a);
    EXPECT_EQ(server.m_lstManagedFonts.size(), managed);
    server.ReleaseFont(a);
    server.ReleaseFont(b);
    server.ReleaseFont(c);
    // Three entries are gone: a after its second release, b and c after one each.
    EXPECT_EQ(server.m_lstManagedFonts.size(), managed - 3);
}

TEST(DictionaryTest, NamesKeysAndBrokenFiles)
{
    // A key is a length byte, the name, a character count and two bytes per character. "Title"
    // with 3 characters takes 1 + 5 + 1 + 6 = 13 bytes.
    auto key = [](const std::string& name, INT chars) {
        std::string k(1, (char)name.size());
        k += name;
        k += (char)chars;
        k += std::string(2 * chars, 'x');
        return k;
    };
    Put("Dict/Menu_en.dic", std::string(1, '\2') + key("Title", 3) + key("Ok", 0));
    Put("Dict/Main.dic", std::string(1, '\0'));
    // The first byte is the number of keys and is read as signed: 0x85 becomes -123, so no key is
    // loaded although one follows.
    Put("Dict/Neg_en.dic", std::string(1, '\x85') + key("A", 1));
    // Three keys are announced, but the third promises 5 name bytes and has 2. The two complete
    // keys are kept and the load still succeeds.
    Put("Dict/Short_en.dic", std::string(1, '\3') + key("A", 1) + key("B", 1) + std::string("\x05" "ab"));
    // As a signed length 0xF0 is negative, which ends the reading after A.
    Put("Dict/Bad_en.dic", std::string(1, '\2') + key("A", 1) + std::string("\xF0" "junk"));
    // The name is what lies between the last separator and the final seven characters, the length
    // of "_en.dic". "Main.dic" has eight, which leaves "M". Result 2 means the file was not found,
    // and the name is set even then.
    const struct
    {
        const char* path;
        INT result;
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"Dict/Menu_en.dic", 1, "Menu", {"Title", "Ok"}},
        {"Dict\\Main.dic", 1, "M", {}},
        {"Dict/Neg_en.dic", 1, "Neg", {}},
        {"Dict/Short_en.dic", 1, "Short", {"A", "B"}},
        {"Dict/Bad_en.dic", 1, "Bad", {"A"}},
        {"Dict/Missing_en.dic", 2, "Missing", {}},
        {"NoSeparator_en.dic", 2, "", {}},
    };
    for (const auto& c : cases)
    {
        DICT_CDictionary d;
        std::string path = c.path;
        EXPECT_EQ(d.LoadBin(path.data()), c.result) << c.path;
        EXPECT_STREQ(d.GetDicName(), c.name) << c.path;
        std::vector<std::string> keys;
        for (DICT_CKey* k : d.m_lstKeys)
            keys.push_back(k->m_szKeyName);
        EXPECT_EQ(keys, c.keys) << c.path;
    }
    DICT_CDictionaryMgr mgr;
    DICT_CDictionary* d = new DICT_CDictionary;
    std::string path = "x/Menu_en.dic";
    // No such file was written, but the load still sets the name "Menu", which is all the lookup
    // needs.
    d->LoadBin(path.data());
    mgr.AddDictionary(d);
    EXPECT_EQ(mgr.GetDictionary("Menu"), d);
    // Dictionary names are compared with case, unlike the neighbour names of focusables.
    EXPECT_EQ(mgr.GetDictionary("menu"), nullptr);
}
