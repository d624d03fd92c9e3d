// The program folder: QUOTARIS_HOME, else the executable's folder, is what GetModuleFileName
// answers (cut at the last backslash), and start-up makes it the current folder, so relative
// paths and the folder's paths are one place. The start-up is checked in a real child process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Collections.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "testing/TempFolder.h"

namespace {

std::u16string ModuleFolder()
{
    WCHAR buf[4096];
    DWORD n = GetModuleFileNameW(0, buf, 4096);
    std::u16string s(buf, n);
    return s.substr(0, s.rfind(u'\\'));
}

std::u16string ExeName()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string s(buf, size_t(n));
    return qv::SystemPath(s).substr(qv::SystemPath(s).rfind(u'\\'));
}

class ProgramFolder : public TempWorkFolder
{
protected:
    void TearDown() override
    {
        unsetenv("QUOTARIS_HOME");
        TempWorkFolder::TearDown();
    }
};

} // namespace

TEST_F(ProgramFolder, QuotarisHomeOrTheExecutablesFolder)
{
    unsetenv("QUOTARIS_HOME");
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string exeFolder(exe, size_t(n));
    exeFolder = exeFolder.substr(0, exeFolder.rfind('/'));
    EXPECT_EQ(ModuleFolder(), qv::SystemPath(exeFolder));

    CreateDirectoryW(u"home", nullptr);
    struct Case
    {
        std::string value;
        std::u16string folder;
    } cases[] = {
        {Path() + "/home", WinPathU16() + u"\\home"},
        {Path() + "/home/", WinPathU16() + u"\\home"},
        {"home", WinPathU16() + u"\\home"}, // relative to the folder it was started in
        {Path() + "/not-yet", WinPathU16() + u"\\not-yet"},
    };
    for (const Case& c : cases) {
        setenv("QUOTARIS_HOME", c.value.c_str(), 1);
        EXPECT_EQ(ModuleFolder(), c.folder) << c.value;
        WCHAR buf[4096];
        DWORD len = GetModuleFileNameW(0, buf, 4096);
        EXPECT_EQ(std::u16string(buf, len), c.folder + ExeName());
    }
}

// Run in a child by the test below: reports the current folder it was started into.
TEST(ProgramFolderChild, ReportsTheCurrentFolder)
{
    const char* out = getenv("QV_REPORT_CWD");
    if (!out)
        GTEST_SKIP() << "runs as the child of ProgramFolder.StartUpEntersIt";
    WCHAR buf[4096];
    DWORD n = GetCurrentDirectoryW(4096, buf);
    FILE* f = fopen(out, "w");
    ASSERT_TRUE(f);
    fputs(QvToUtf8(buf, int(n)).c_str(), f);
    fclose(f);
}

TEST_F(ProgramFolder, StartUpEntersIt)
{
    CreateDirectoryW(u"Program Files", nullptr);
    CreateDirectoryW(u"elsewhere", nullptr);
    setenv("QUOTARIS_HOME", PathOf("Program Files").c_str(), 1);
    setenv("QV_REPORT_CWD", PathOf("cwd.txt").c_str(), 1);
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    CStringArray args;
    args.Add(u"--gtest_filter=ProgramFolderChild.ReportsTheCurrentFolder");
    DWORD code = 99;
    std::u16string elsewhere = WinPathU16() + u"\\elsewhere";
    ASSERT_TRUE(
        QvRunProcess(qv::SystemPath(std::string(exe, size_t(n))).c_str(), args, elsewhere.c_str(), 60000, &code));
    unsetenv("QV_REPORT_CWD");
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadBytes(PathOf("cwd.txt")), QvToUtf8(CString((WinPathU16() + u"\\Program Files").c_str())));
}
