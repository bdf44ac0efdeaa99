/*
 * Checks how sound file names become paths, using a master directory, partial directories, the
 * current language and a table of contents. The table says whether a file is listed and whether it
 * belongs to a language; unlisted files are searched for on the host. All of this is global state,
 * so the fixture clears it before and after each test. The table has to be initialised before it
 * is set, and the master directory has to be set before partial ones are added.
 */
#include "fixtures/SoundFixture.h"

#include "sound/core/SndDirectory.h"
#include "sound/core/SndToc.h"

namespace
{

// Starts each test with no directories, no language, and a table that is initialised but not
// loaded.
class SndDirectoryTest : public SoundMediaTest
{
protected:
    void SetUp() override
    {
        SoundMediaTest::SetUp();
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        // The table is closed first so that the initialisation below starts afresh, whatever state
        // an earlier test left.
        SND_fn_vDesInitSndToc();
        SND_fn_bInitSndToc();
    }
    void TearDown() override
    {
        SND_fn_vPurgeAllDirectories();
        SND_fn_vSetCurrentLangDirectory("");
        SND_fn_vDesInitSndToc();
        SoundMediaTest::TearDown();
    }
    // The flag beside each name marks it as belonging to a language.
    void SetToc(const std::vector<std::pair<std::string, bool>>& Files)
    {
        const std::string Toc = SoundDataBuilder::TocBytes(Files);
        SND_fn_vSetSndToc(Toc.data(), (unsigned int)Toc.size());
        // A fatal check in a helper leaves only the helper, so the calling test still goes on
        // after a failure here.
        ASSERT_TRUE(SndIsTocLoaded());
    }
    // Gives back the path found, or the name unchanged when the file is not found.
    std::string Resolve(const char* Name)
    {
        char Result[256];
        SND_fn_vResolveFileName(Name, Result, sizeof(Result));
        return Result;
    }
};

TEST_F(SndDirectoryTest, MasterDirectory)
{
    SND_fn_vSetMasterDirectory("snd/");
    // Slashes are stored as backslashes, the form the later path comparisons use.
    EXPECT_STREQ(g_czSndMasterDirectory, "snd\\");
    SND_fn_vSetMasterDirectory("other");
    EXPECT_TRUE(SndReported(SND_ERR_DIRECTORY,
                            "Error in SND_fn_vSetMasterDirectory : path string must include final \\ or /."));
    // A refused path leaves the earlier directory in force. The same holds for the 301-character
    // path below, which ends in a slash but is too long.
    EXPECT_STREQ(g_czSndMasterDirectory, "snd\\");
    SND_fn_vSetMasterDirectory(nullptr);
    EXPECT_TRUE(SndReported(SND_ERR_DIRECTORY, "Game send us a NULL pointer string"));
    SND_fn_vSetMasterDirectory(std::string(300, 'a').append("/").c_str());
    EXPECT_STREQ(g_czSndMasterDirectory, "snd\\");
}

TEST_F(SndDirectoryTest, PartialDirectories)
{
    SND_fn_vAddPartialDirectory("extra/");
    EXPECT_TRUE(SndReported(SND_ERR_DIRECTORY, "Game has not set the Master Directory."));
    EXPECT_EQ(SndPartialDirectoryCount(), 0);

    SND_fn_vSetMasterDirectory("snd\\");
    SND_fn_vAddPartialDirectory("extra/");
    SND_fn_vAddPartialDirectory("EXTRA\\");
    SND_fn_vAddPartialDirectory("Snd/");
    SND_fn_vAddPartialDirectory("nofinal");
    EXPECT_TRUE(SndReported(SND_ERR_DIRECTORY, "must include final"));
    EXPECT_EQ(SndPartialDirectoryCount(), 1);
    EXPECT_TRUE(SND_fn_bIsDataDirectory("Extra\\"));
    // A language sub-directory counts only while that language is current, so the same question is
    // answered with true after the language is set.
    EXPECT_FALSE(SND_fn_bIsDataDirectory("extra\\english\\"));
    SND_fn_vSetCurrentLanguage("English");
    EXPECT_TRUE(SND_fn_bIsDataDirectory("extra\\english\\"));
    EXPECT_TRUE(SND_fn_bIsDataDirectory("SND\\ENGLISH\\"));
    // A language sub-directory of one already there is not added either.
    SND_fn_vAddPartialDirectory("extra/English/");
    EXPECT_EQ(SndPartialDirectoryCount(), 1);

    SND_fn_vPurgeAllDirectories();
    EXPECT_EQ(SndPartialDirectoryCount(), 0);
    // Purging drops the master directory along with the partial ones.
    EXPECT_STREQ(g_czSndMasterDirectory, "");
}

TEST_F(SndDirectoryTest, TableOfContentsKeys)
{
    struct FCase
    {
        // The key picks the table's bucket. Case does not change it, so a.sb1 and A.SB1 share key
        // 2, and an empty name still has a valid key, 1.
        const char* Name;
        INT Key;
    } const Cases[] = {
        {"", 1}, {"a.sb1", 2}, {"A.SB1", 2}, {"Quellbar.SB1", 158},
    };
    for (const FCase& C : Cases)
        EXPECT_EQ(SND_fn_lGenerateSndTocKey(C.Name), C.Key) << C.Name;
    // Only the first 36 characters count.
    const std::string Long = std::string(36, 'x');
    EXPECT_EQ(SND_fn_lGenerateSndTocKey((Long + "tail").c_str()), SND_fn_lGenerateSndTocKey(Long.c_str()));
    EXPECT_EQ(SND_fn_lGenerateSndTocKey(nullptr), -1);
    // 0xE9 is outside the characters a key can be made from. The dot ends the hex escape, which
    // would otherwise take in any hex digits that followed.
    EXPECT_EQ(SND_fn_lGenerateSndTocKey("caf\xe9.sb1"), -1);
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "contains an invalid character for SNDTOC."));
}

TEST_F(SndDirectoryTest, ATableWhoseCountsRunPastItsBytesIsRefused)
{
    std::string Toc = SoundDataBuilder::TocBytes({{"a.sb1", false}, {"b.sb1", true}});
    // Bucket 2's count says 1000 entries.
    std::string Bad = Toc;
    // The low byte comes first: 0xE8 then 0x03 reads as 0x03E8, which is 1000, far more entries
    // than the bytes can hold.
    Bad[8] = (char)0xE8;
    Bad[9] = 0x03;
    SND_fn_vSetSndToc(Bad.data(), (unsigned int)Bad.size());
    EXPECT_FALSE(SndIsTocLoaded());
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Information obtained are not coherent."));
    // With no table loaded the answer is NONE, which is distinct from NOT_LISTED, the answer of a
    // loaded table that lacks the name.
    EXPECT_EQ(fn_eIsFileInTocAndLoc("a.sb1"), SND_E_TOC_NONE);
    // Cut short: the last bucket's count is missing.
    SND_fn_vSetSndToc(Toc.data(), (unsigned int)Toc.size() - 2);
    EXPECT_FALSE(SndIsTocLoaded());

    // Bytes beyond the buckets are reported, the table kept.
    SndReportsClear();
    Toc += "spare";
    // Loads without a new initialisation: a refused table leaves the array ready for another try.
    SND_fn_vSetSndToc(Toc.data(), (unsigned int)Toc.size());
    EXPECT_TRUE(SndIsTocLoaded());
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Information obtained are not coherent."));
    EXPECT_EQ(fn_eIsFileInTocAndLoc("A.SB1"), SND_E_TOC_LISTED);
    EXPECT_EQ(fn_eIsFileInTocAndLoc("b.sb1"), SND_E_TOC_LOCALISED);
    EXPECT_EQ(fn_eIsFileInTocAndLoc("c.sb1"), SND_E_TOC_NOT_LISTED);

    // Once closed, the array takes no table, not even one that has just loaded.
    SND_fn_vDesInitSndToc();
    SND_fn_vSetSndToc(Toc.data(), (unsigned int)Toc.size());
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "We should init the Toc Array before setting it."));
    EXPECT_FALSE(SndIsTocLoaded());
}

TEST_F(SndDirectoryTest, ListedFilesResolveWithoutLooking)
{
    SND_fn_vSetMasterDirectory("snd\\");
    SND_fn_vSetCurrentLanguage("French");
    SetToc({{"Voice.sb1", true}, {"Common.sb1", false}, {"Shared.sb1", false}});
    SND_fn_vAddPartialDirectory("patch\\");
    // Only the patch directory holds files at this point. Nothing exists under snd, so the snd
    // paths expected below can come only from the table.
    SoundDataBuilder::Write(Host, "patch\\Shared.sb1", "x");
    SoundDataBuilder::Write(Host, "patch\\French\\Voice2.sb1", "x");

    // The table marks this name as belonging to a language, so the path is master, language, name.
    // Common.sb1 is not marked and gets no language part.
    EXPECT_EQ(Resolve("Voice.sb1"), "snd\\French\\Voice.sb1");   // missing, but listed
    EXPECT_EQ(Resolve("Common.sb1"), "snd\\Common.sb1");
    EXPECT_EQ(Resolve("Shared.sb1"), "patch\\Shared.sb1");        // a partial directory holds it
    EXPECT_EQ(SndReportCount(), 0);

    // Not listed: looked for in every directory, with and without the language.
    EXPECT_EQ(Resolve("Voice2.sb1"), "patch\\French\\Voice2.sb1");
    SoundDataBuilder::Write(Host, "snd\\Other.sb1", "x");
    EXPECT_EQ(Resolve("Other.sb1"), "snd\\Other.sb1");
    // A failed search returns the bare name and reports it, so the caller still receives a usable
    // string.
    EXPECT_EQ(Resolve("Nowhere.sb1"), "Nowhere.sb1");
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "File Nowhere.sb1 cannot be found in any DataDirectory"));

    // A name the table can't key is never found through it.
    SndReportsClear();
    EXPECT_EQ(Resolve("\xe9t\xe9.sb1"), "\xe9t\xe9.sb1");
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND, "cannot be found in any DataDirectory"));

    char Project[256];
    SoundDataBuilder::Write(Host, "snd\\Quellbar.SP1", "x");
    // Project files are found without being listed in the table; a missing one comes back as its
    // bare name.
    SND_fn_vResolveProjectFileName("Quellbar.SP1", Project, sizeof(Project));
    EXPECT_STREQ(Project, "snd\\Quellbar.SP1");
    SND_fn_vResolveProjectFileName("None.SP1", Project, sizeof(Project));
    EXPECT_STREQ(Project, "None.SP1");
    // The result is cut to its buffer.
    char Small[8];
    // Eight bytes hold seven characters and the terminator, so snd\Common.sb1 becomes snd\Com.
    SND_fn_vResolveFileName("Common.sb1", Small, sizeof(Small));
    EXPECT_STREQ(Small, "snd\\Com");
}

TEST_F(SndDirectoryTest, WithoutATableNothingIsFound)
{
    // The file exists in the master directory, and the test above finds the same unlisted name by
    // searching. Without a loaded table that search does not take place.
    SND_fn_vDesInitSndToc();
    SND_fn_vSetMasterDirectory("snd\\");
    SoundDataBuilder::Write(Host, "snd\\Other.sb1", "x");
    EXPECT_EQ(Resolve("Other.sb1"), "Other.sb1");
    EXPECT_TRUE(SndReported(SND_ERR_NOT_FOUND));
}

TEST_F(SndDirectoryTest, ALanguageChangeKeepsItsDirectory)
{
    SND_fn_vSetCurrentLanguage("English");
    SND_fn_vSetCurrentLanguage("German");
    EXPECT_STREQ(SND_fn_szGetCurrentLangDirectory(), "German");
    // Portuguese has ten letters and nine are kept. The name is still set in its cut form, along
    // with the report.
    SND_fn_vSetCurrentLanguage("Portuguese");
    EXPECT_STREQ(SND_fn_szGetCurrentLangDirectory(), "Portugues");
    EXPECT_TRUE(SndReported(SND_REPORT_ASSERT, "Language name is too long."));
}

} // namespace
