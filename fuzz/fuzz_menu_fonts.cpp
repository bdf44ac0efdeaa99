// Feeds arbitrary bytes as a pixmap font file (through the font server) or
// as a dictionary file, chosen by the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "menu/framework/DICT_CDictionary.h"
#include "platform/FFileManagerHost.h"
#include "tests/menu/PackageFixture.h"

namespace
{
void Init()
{
    static bool Done = false;
    // The file manager and font server set up here outlive the call, so later inputs reuse them
    // and replace only the file under test.
    if (Done)
        return;
    Done = true;
    menutest::Root = MakeTempDir("xnfuzzfont");
    if (menutest::Root.empty())
        std::abort();
    static FFileManagerHost Files(menutest::Root.c_str());
    GFileManager = &Files;
    FNT_CFontServer::CreateSingleton(new menutest::TestFontFactory);
    FNT_CFontServer::S()->SetFontPath("Fonts\\");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    Init();
    const std::string bytes((const char*)Data + 1, Size - 1);
    // Bit 0 alone chooses: 0x01 and 0x03 load a dictionary, 0x00 and 0x02 a font.
    if (Data[0] & 1)
    {
        menutest::Put("Dict/Fuzz_en.dic", bytes);
        DICT_CDictionary dictionary;
        char path[] = "Dict/Fuzz_en.dic";
        // Damaged bytes must still give 1; another result traps.
        if (dictionary.LoadBin(path) != 1)
            __builtin_trap();
        // A key name of 127 characters passes, one of 128 traps.
        for (DICT_CKey* key : dictionary.m_lstKeys)
            if (strlen(key->m_szKeyName) > 127)
                __builtin_trap();
        return 0;
    }
    menutest::Put("Fonts/Fuzz.mft", bytes);
    FNT_CFontServer& server = *FNT_CFontServer::S();
    if (FNT_CFont* font = server.RequestFont("Fuzz", FNT_CFont::Pixmap))
    {
        // Measures every byte value, then lets the font go.
        char all[257];
        // A zero at index 0 would end the string at once, so 'x' stands in and all 256 characters
        // get measured.
        for (int i = 0; i < 256; i++)
            all[i] = (char)(i == 0 ? 'x' : i);
        all[256] = 0;
        (void)font->GetStringLength(all);
        for (int i = 0; i < 256; i++)
            (void)font->GetCharLength((char)i);
        server.ReleaseFont(font);
    }
    // Holds for a refused font too: a failed request must leave nothing in the list.
    if (!server.m_lstManagedFonts.empty())
        __builtin_trap();
    return 0;
}
