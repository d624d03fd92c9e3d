// The manifest and its download list: which files are outdated, what URLs and folders they get,
// which names are refused (they would leave the program folder), and the flag file's bytes.
#include <gtest/gtest.h>

#include "patchwell/UpdateManifest.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/Conversions.h"

using namespace pwtest;

namespace {

// The two rules differ for the same text: a component is a single name, while a folder may have
// several parts or be empty, which means the program folder itself.
struct NameCase
{
    const char16_t* text;
    bool component;
    bool dir;
};

TEST(ManifestNames, ComponentsAndDirsAreConfined)
{
    // Both kinds of slash separate parts, and each part is judged alone: "a//b" and "a/" fail for
    // an empty part, "a/../../b" for its "..", "C:x" for the drive. Tab and 0x7f are control
    // characters.
    const NameCase cases[] = {
        {u"x.dll", true, true},       {u"plug", true, true},  {u"a/b", false, true},       {u"a\\b\\c", false, true},
        {u"", false, true},           {u"..", false, false},  {u".", false, false},        {u"/x/y", false, false},
        {u"a/../../b", false, false}, {u"C:x", false, false}, {u"a\\..\\b", false, false}, {u"a//b", false, false},
        {u"a/", false, false},        {u"\\x", false, false}, {u"a\tb", false, false},     {u"a\x7f", false, false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(IsSafeComponent(c.text), c.component) << QvToUtf8(c.text);
        EXPECT_EQ(IsSafeDir(c.text), c.dir) << QvToUtf8(c.text);
    }
}

class ManifestTest : public UpdateFixture
{
protected:
    // Builds the list from the server copy in the update folder and the installed copy.
    bool Build(const std::vector<Section>& server, std::vector<std::u16string>& urls, std::vector<std::u16string>& dirs,
               int capacity = 2600)
    {
        WriteBytes(PathOf("Update/Patchwell.ini"), ManifestText(server));
        // The buffers keep their full size whatever capacity is passed, so a small capacity tests
        // the limit without risking the test's memory. It must not exceed 2600.
        WCHAR u[2600], d[2600];
        // The capacity goes in and the length used comes out, closing zeros included, which Split
        // needs to find the last entry.
        int ul = capacity, dl = capacity;
        bool ok = BuildDownloadList(g_UpdateHelper.ServerIniPath(), g_UpdateHelper.LocalIniPath(),
                                    u"http://h/Patchwell", u, ul, d, dl);
        urls = Split(u, ul);
        dirs = Split(d, dl);
        return ok;
    }
    // Each zero ends an entry, so two zeros in a row give an empty one; a plain file's empty
    // folder is thus counted and not lost.
    static std::vector<std::u16string> Split(const WCHAR* text, int length)
    {
        std::vector<std::u16string> out;
        std::u16string cur;
        for (int i = 0; i < length; ++i) {
            if (text[i] == 0) {
                out.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(text[i]);
            }
        }
        return out;
    }
};

TEST_F(ManifestTest, OutdatedFilesInServerOrderWithTheirUrlsAndFolders)
{
    // Only old.dll rises, from 2 to 3. A file not installed counts as 0, so new.dll at 1 is due
    // and zero.dll at 0 is not. The update program is left out however its name is written, and
    // gone.dll, which the server does not list, is ignored.
    Installed({{"same.dll", 4, "", "", "s"}, {"old.dll", 2, "", "", "o"}, {"gone.dll", 9, "", "", "g"}});
    std::vector<std::u16string> urls, dirs;
    ASSERT_TRUE(Build({{"same.dll", 4, "", "", "s"},
                       {"old.dll", 3, "", "", "o2"},
                       {"new.dll", 1, "a/b", "", "n"},
                       {"zero.dll", 0, "", "", "z"},
                       {"packed.dll", 5, "plug", "packed.zip", "p"},
                       {"UPDATE.EXE", 7, "", "", "u"}},
                      urls, dirs));
    EXPECT_EQ(urls, (std::vector<std::u16string> {u"http://h/Patchwell/old.dll", u"http://h/Patchwell/a/b/new.dll",
                                                  u"http://h/Patchwell/plug/packed.zip"}));
    EXPECT_EQ(dirs, (std::vector<std::u16string> {u"", u"a/b", u"plug"}));
    // The build also fills these global lists, in the order of the URLs. They keep the name of the
    // file to install, so the third is packed.dll although its URL ends in packed.zip.
    ASSERT_EQ(g_UpdateFiles.size(), 3u);
    EXPECT_EQ(g_UpdateFiles[2], CString(u"packed.dll"));
    EXPECT_EQ(g_UpdateZipFlags, (std::vector<int> {0, 0, 1}));
}

TEST_F(ManifestTest, EqualManifestsGiveAnEmptyList)
{
    std::vector<Section> same {{"a.dll", 3, "", "", "a"}, {"b.dll", 1, "x", "", "b"}};
    Installed(same);
    std::vector<std::u16string> urls, dirs;
    // Nothing due is a success with empty lists, not a failure.
    ASSERT_TRUE(Build(same, urls, dirs));
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(dirs.empty());
}

TEST_F(ManifestTest, TwoPlainFilesGiveTwoEmptyFolderEntries)
{
    std::vector<std::u16string> urls, dirs;
    ASSERT_TRUE(Build({{"a.dll", 1, "", "", "a"}, {"b.dll", 1, "", "", "b"}}, urls, dirs));
    // URLs and folders are matched by position, so each file needs its folder entry even when that
    // is empty.
    EXPECT_EQ(dirs, (std::vector<std::u16string> {u"", u""}));
}

TEST_F(ManifestTest, RefusedNamesAndMissingHashesAreSkipped)
{
    std::vector<std::u16string> urls, dirs;
    // A refused section is skipped without failing the build, so ok.dll still gets through. The
    // last two fail on their hash: one has none, and "12ab" is far short of the 64 hex digits of a
    // sha256.
    ASSERT_TRUE(Build({{"..", 1, "", "", "x"},
                       {"ok.dll", 1, "", "", "ok"},
                       {"a.dll", 1, "/x/y", "", "a"},
                       {"b.dll", 1, "a/../../b", "", "b"},
                       {"c.dll", 1, "C:x", "", "c"},
                       {"d.dll", 1, "a\\..\\b", "", "d"},
                       {"e.dll", 1, "a//b", "", "e"},
                       {"f.dll", 1, "", "../f.zip", "f"},
                       {"g.dll", 1, "", "", "g", "-"},
                       {"h.dll", 1, "", "", "h", "12ab"}},
                      urls, dirs));
    EXPECT_EQ(urls, (std::vector<std::u16string> {u"http://h/Patchwell/ok.dll"}));
}

TEST_F(ManifestTest, AListOverItsCapacityFailsTheBuild)
{
    std::vector<std::u16string> urls, dirs;
    // One URL takes 24 characters and its zero, 25 in all, and fits into 30; the second would need
    // 50. The build fails as a whole instead of returning a shortened list.
    EXPECT_FALSE(Build({{"a.dll", 1, "", "", "a"}, {"b.dll", 1, "", "", "b"}}, urls, dirs, 30));
}

TEST_F(ManifestTest, UpdaterRuleComparesSequences)
{
    Installed({{"Update.exe", 3}});
    WriteBytes(PathOf("Update/Patchwell.ini"), ManifestText({{"Update.exe", 4}}));
    EXPECT_TRUE(IsUpdaterOutdated(g_UpdateHelper.ServerIniPath(), g_UpdateHelper.LocalIniPath()));
    // A lower sequence on the server does not count as an update, so the installed 3 is not
    // replaced by 2.
    WriteBytes(PathOf("Update/Patchwell.ini"), ManifestText({{"Update.exe", 2}}));
    EXPECT_FALSE(IsUpdaterOutdated(g_UpdateHelper.ServerIniPath(), g_UpdateHelper.LocalIniPath()));
}

TEST(FlagFile, BytesForASubFolderFileAndAPlainOne)
{
    std::string bytes =
        BuildFlagFile(u"\\p\\Update", {u"x.dll", u"y.exe"}, {u"plug", u""}, u"\\p\\Update\\Patchwell.ini");
    // A file in a sub-folder is listed by its folder, so x.dll appears as the plug folder, while
    // y.exe is listed with its full path. The manifest comes last, and one more zero ends the
    // list.
    std::u16string expected = u"\\p\\Update\\plug";
    expected.push_back(0);
    expected += u"\\p\\Update\\y.exe";
    expected.push_back(0);
    expected += u"\\p\\Update\\Patchwell.ini";
    expected.push_back(0);
    expected.push_back(0);
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)), expected[i]) << i;

    std::vector<CString> entries;
    ASSERT_TRUE(ParseFlagFile(bytes, u"\\p\\Update", entries));
    EXPECT_EQ(entries.size(), 3u);
    // Entries outside the update folder, or a list without its end, are refused.
    EXPECT_FALSE(ParseFlagFile(bytes, u"\\q\\Update", entries));
    // Two bytes are one UTF-16 unit, so this cuts off just the final zero, and a list that was
    // broken off is recognised.
    EXPECT_FALSE(ParseFlagFile(bytes.substr(0, bytes.size() - 2), u"\\p\\Update", entries));
    // This entry does begin with the update folder's path, but its ".." leads out again, so
    // comparing the beginning alone would not be enough.
    EXPECT_FALSE(ParseFlagFile(BuildFlagFile(u"\\p\\Update", {u"..\\x"}, {u""}, u"\\p\\Update\\Patchwell.ini"),
                               u"\\p\\Update", entries));
}

} // namespace
