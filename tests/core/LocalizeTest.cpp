/*
 * Checks text lookup by section, key, package and language, and the format check that guards
 * translated messages. The fixture fills a fake configuration, whose file names are built as
 * package, dot, language, and installs it through GConfig. The fake records each file name it is
 * asked for in Asked, so the tests can check which files were tried and in what order, not just
 * the text returned. The format tests at the end need no configuration.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "core/FConfigCache.h"
#include "core/XnLocalize.h"
#include "core/XnPSX2.h"
#include "core/XnString.h"
#include "tests/fixtures/FakeConfig.h"

namespace
{
class LocalizeTest : public ::testing::Test
{
protected:
    FFakeConfig Config;
    void SetUp() override
    {
        Config.Set("Core.int", "Errors", "FailedLoad", "Failed to load '%s': %s");
        Config.Set("Core.int", "General", "Only", "int text");
        Config.Set("Core.fra", "General", "Both", "texte");
        Config.Set("Core.int", "General", "Both", "text");
        Config.Set("Engine.int", "Query", "Q", "Sure?");
        Config.Set("Engine.int", "Progress", "P", "Loading");
        // These two entries sit under the names that a plain join of "../Core" with "int" and of
        // "Core" with "int/x" would produce. A lookup that let such a name through would return
        // "escaped" instead of a placeholder.
        Config.Set("../Core.int", "Errors", "FileNotFound", "escaped");
        Config.Set("Core.int/x", "Errors", "FileNotFound", "escaped");
        GConfig = &Config;
        GIsStarted = 1;
    }
    void TearDown() override
    {
        // Config is a member of the fixture and dies with it, so the global pointer must be
        // cleared here or it would dangle between tests.
        GConfig = nullptr;
        GIsStarted = 0;
    }
};
} // namespace

TEST_F(LocalizeTest, FindsTheTextAndFallsBackToInt)
{
    EXPECT_STREQ(Localize("General", "Both", "Core", "fra"), "texte");
    EXPECT_STREQ(Localize("General", "Only", "Core", "fra"), "int text");
    // The first call finds its text in Core.fra and stops. The second misses there and goes on to
    // Core.int, which makes three requests in all.
    EXPECT_EQ(Config.Asked, (std::vector<std::string>{"Core.fra", "Core.fra", "Core.int"}));
    // The default-language flag looks in "int" only.
    Config.Asked.clear();
    EXPECT_STREQ(Localize("General", "Both", "Core", "fra", 0, 1), "text");
    EXPECT_EQ(Config.Asked, (std::vector<std::string>{"Core.int"}));
    // "int" is not tried twice, in any letter case.
    Config.Asked.clear();
    EXPECT_STREQ(Localize("General", "Missing", "Core", "INT"), "<?INT?Core.General.Missing?>");
    EXPECT_EQ(Config.Asked.size(), 1u);
    // The current language.
    EXPECT_STREQ(Localize("General", "Both", "Core"), "text");
}

TEST_F(LocalizeTest, MissingTextsGiveThePlaceholderOrNothing)
{
    EXPECT_STREQ(LocalizeError("FileNotFound", "Core"), "<?int?Core.Errors.FileNotFound?>");
    // After the fallback the placeholder names "int", the language tried last, and not the "fra"
    // that was asked for.
    EXPECT_STREQ(LocalizeError("FileNotFound", "Core", "fra"), "<?int?Core.Errors.FileNotFound?>");
    // The fifth argument makes the text optional, so a miss gives an empty string in place of the
    // placeholder.
    EXPECT_STREQ(Localize("Errors", "FileNotFound", "Core", "fra", 1), "");
    EXPECT_STREQ(LocalizeError("FailedLoad", "Core"), "Failed to load '%s': %s");
    EXPECT_STREQ(LocalizeQuery("Q", "Engine"), "Sure?");
    EXPECT_STREQ(LocalizeProgress("P", "Engine"), "Loading");
    EXPECT_STREQ(LocalizeGeneral("Only", "Core"), "int text");
    // A long key is cut to the result buffer, never past it.
    const std::string Key(3000, 'k');
    // One byte of the buffer goes to the terminator, hence the - 1.
    EXPECT_EQ(std::strlen(LocalizeGeneral(Key.c_str(), "Core")), (size_t)STATIC_STRING_SIZE - 1);
}

TEST_F(LocalizeTest, BeforeStartUpGivesTheKey)
{
    // Both conditions are needed for a lookup, so each is switched off in turn while the other
    // still holds. The result is the bare key, without the placeholder marks.
    GIsStarted = 0;
    EXPECT_STREQ(LocalizeError("FailedLoad", "Core"), "FailedLoad");
    GIsStarted = 1;
    GConfig = nullptr;
    EXPECT_STREQ(Localize("General", "Only", "Core"), "Only");
    EXPECT_TRUE(Config.Asked.empty());
}

TEST_F(LocalizeTest, NamesThatWouldLeaveTheDirectoryAreNeverLookedUp)
{
    const struct
    {
        const char* Package;
        const char* Lang;
        const char* Expected;
    } Cases[] = {
        {"../Core", nullptr, "<?int?../Core.Errors.FileNotFound?>"},
        {"..", nullptr, "<?int?...Errors.FileNotFound?>"},
        {"/abs/Core", nullptr, "<?int?/abs/Core.Errors.FileNotFound?>"},
        {"\\abs\\Core", nullptr, "<?int?\\abs\\Core.Errors.FileNotFound?>"},
        {"host0:Core", nullptr, "<?int?host0:Core.Errors.FileNotFound?>"},
        {"Core", "int/x", "<?int?Core.Errors.FileNotFound?>"},
    };
    for (const auto& Case : Cases)
    {
        Config.Asked.clear();
        EXPECT_STREQ(LocalizeError("FileNotFound", Case.Package, Case.Lang), Case.Expected);
        // For a refused package Asked stays empty and this loop has nothing to check. Only the
        // "int/x" case, where the package is acceptable, gets as far as Core.int.
        for (const std::string& File : Config.Asked)
            EXPECT_EQ(File, "Core.int") << Case.Package; // only the sound fallback
    }
    // A language that is refused still falls back to "int".
    EXPECT_STREQ(Localize("General", "Only", "Core", "../fra"), "int text");
    // A file name that does not fit is not cut into another one.
    Config.Asked.clear();
    const std::string Package(260, 'p');
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(std::string(LocalizeError("X", Package.c_str())).rfind("<?int?", 0), 0u);
    EXPECT_TRUE(Config.Asked.empty());
}

TEST(LocalizeFormat, MatchesOnlyTheSameArguments)
{
    const struct
    {
        const char* Format;
        const char* Reference;
        UBOOL Matches;
    } Cases[] = {
        {"Failed to load '%s': %s", "Failed to load '%s': %s", 1},
        {"Echec '%s' : %s", "Failed to load '%s': %s", 1},
        {"%-10s %5.2f %%", "%s %f", 1},
        {"%i", "%d", 1},
        {"%x", "%u", 1},
        {"%lu", "%llu", 1},
        {"%*d", "%i %i", 1},
        {"%s", "%d", 0},
        {"%s %s", "%s", 0},
        {"%s", "%s %s", 0},
        {"%d %s", "%s %d", 0},
        {"%ld", "%d", 0},
        {"%Lf", "%f", 0},
        {"%p", "%lu", 0},
        {"plain", "plain", 1},
        {"%s", "plain", 0},
        {"%n", "%n", 0},
        {"%s%n", "%s %d", 0},
        {"%1$s", "%s", 0},
        {"trailing %", "trailing ", 0},
        {"%y", "%d", 0},
        {"%100000d", "%d", 0},
        {"%.99999s", "%s", 0},
        {"%1024s", "%s", 1},
        {"100%%", "100%%", 1},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(appFormatMatches(Case.Format, Case.Reference), Case.Matches)
            << Case.Format << " vs " << Case.Reference;
    EXPECT_FALSE(appFormatMatches(nullptr, "x"));

    const char* BuiltIn = "Failed to load '%s': %s";
    EXPECT_STREQ(LocalizeFormat("Echec de '%s' : %s", BuiltIn), "Echec de '%s' : %s");
    // EXPECT_EQ on char pointers compares addresses, so these two lines require the built-in
    // string itself to come back. The placeholder is rejected because it has no conversions where
    // two "%s" are expected.
    EXPECT_EQ(LocalizeFormat("Echec de %d %n", BuiltIn), BuiltIn);
    EXPECT_EQ(LocalizeFormat("<?int?Core.Errors.FailedLoad?>", BuiltIn), BuiltIn);
}
