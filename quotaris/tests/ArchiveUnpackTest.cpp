// The built-in pages' archive: unpacked into its folder only when every entry stays inside it
// and comes out whole; the archive is deleted then and kept otherwise, with the old files.
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quotaris/shell/ArchiveUnpack.h"
#include "testing/TempFolder.h"

namespace {

// One entry for MakeZip to write. With link set, the entry is marked as a symbolic link and data
// holds the link's target instead of file content.
struct ZipEntry
{
    std::string name;
    std::string data;
    bool link = false;
};

// Writes a fresh archive at path, replacing one already there. The assertions return only from
// this helper, so after a failed one the calling test still runs on.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info = {};
        uLong madeBy = 0;
        if (e.link) {
            // Unix file modes sit in the upper 16 bits of the external attributes. The 3 in the
            // high byte of the made-by field says that the attributes are Unix ones; without it
            // the link mode need not be recognised.
            info.external_fa = (uLong)(S_IFLNK | 0777) << 16;
            madeBy = 3 << 8;
        }
        ASSERT_EQ(ZIP_OK,
                  zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                          -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0));
        zipWriteInFileInZip(zip, e.data.data(), (unsigned)e.data.size());
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the file cannot be read as an archive.
    zipClose(zip, nullptr);
}

} // namespace

class ArchiveUnpackTest : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories(PathOf("Data/html"));
        // An old page is in place before each test, so a refused archive can be shown to have left
        // it alone.
        WriteBytes(PathOf("Data/html/cjwt.html"), "old page");
    }
    // The archive lies in Data and is unpacked relative to it, which is why the entry names begin
    // with html/.
    bool Unpack() { return UnpackArchive(WinPath() + u"\\Data", u"html.zip"); }
    bool StagingLeft()
    {
        // Looks only at the direct children of Data for a name that starts with ".unpack-"; rfind
        // with position 0 is a prefix test.
        for (const auto& e : std::filesystem::directory_iterator(PathOf("Data")))
            if (e.path().filename().string().rfind(".unpack-", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(ArchiveUnpackTest, AGoodArchiveReplacesThePagesAndGoes)
{
    // Besides plain names there are a folder entry, a name with backslashes and one starting with
    // "./"; all must land under Data/html.
    MakeZip(PathOf("Data/html.zip"),
            {{"html/", ""}, {"html/cjwt.html", "new page"}, {"html\\img\\logo.png", "png"}, {"./html/qq.html", "qq"}});
    EXPECT_TRUE(Unpack());
    EXPECT_EQ("new page", ReadBytes(PathOf("Data/html/cjwt.html")));
    EXPECT_EQ("png", ReadBytes(PathOf("Data/html/img/logo.png")));
    EXPECT_EQ("qq", ReadBytes(PathOf("Data/html/qq.html")));
    EXPECT_FALSE(Exists(PathOf("Data/html.zip")));
    EXPECT_FALSE(StagingLeft());
}

TEST_F(ArchiveUnpackTest, EntriesThatLeaveTheFolderRefuseTheArchive)
{
    struct Case
    {
        const char* name;
        ZipEntry bad;
    } cases[] = {
        {"parent", {"../x.html", "x"}},
        {"parent inside", {"html\\..\\..\\x.html", "x"}},
        {"drive", {"C:\\x.html", "x"}},
        {"absolute", {"/tmp/x.html", "x"}},
        {"absolute backslash", {"\\x.html", "x"}},
        {"link", {"html/link", "/etc/passwd", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good entry comes before the bad one, so an unpacker that wrote entries straight into
        // place would already have replaced the old page when it met the bad one.
        MakeZip(PathOf("Data/html.zip"), {{"html/cjwt.html", "new page"}, c.bad});
        EXPECT_FALSE(Unpack());
        EXPECT_EQ("old page", ReadBytes(PathOf("Data/html/cjwt.html")));
        EXPECT_TRUE(Exists(PathOf("Data/html.zip")));
        // From Data, "../x.html" and "html\..\..\x.html" both resolve to x.html in the work
        // folder, which is the path checked here.
        EXPECT_FALSE(Exists(PathOf("x.html")));
        EXPECT_FALSE(Exists(PathOf("Data/html/link")));
        EXPECT_FALSE(StagingLeft());
        // A refused archive is kept, so the test removes it before the next case.
        std::filesystem::remove(PathOf("Data/html.zip"));
    }
}

TEST_F(ArchiveUnpackTest, MissingAndDamagedArchivesChangeNothing)
{
    EXPECT_FALSE(Unpack());
    WriteBytes(PathOf("Data/html.zip"), "PK not really a zip");
    EXPECT_FALSE(Unpack());
    EXPECT_TRUE(Exists(PathOf("Data/html.zip")));
    EXPECT_EQ("old page", ReadBytes(PathOf("Data/html/cjwt.html")));

    // A damaged entry (its data changed after the CRC was written) keeps the old files.
    MakeZip(PathOf("Data/html.zip"), {{"html/cjwt.html", std::string(4000, 'n')}});
    std::string bytes = ReadBytes(PathOf("Data/html.zip"));
    // The first match is the name in the entry's local header. The name is 14 characters long and
    // the compressed data follows it, so this byte is ten into the data.
    const size_t at = bytes.find("html/cjwt.html") + 14 + 10;
    // XOR with a value other than zero changes the byte whatever it was.
    bytes[at] = (char)(bytes[at] ^ 0x55);
    WriteBytes(PathOf("Data/html.zip"), bytes);
    EXPECT_FALSE(Unpack());
    EXPECT_EQ("old page", ReadBytes(PathOf("Data/html/cjwt.html")));
    EXPECT_TRUE(Exists(PathOf("Data/html.zip")));
    EXPECT_FALSE(StagingLeft());
}
