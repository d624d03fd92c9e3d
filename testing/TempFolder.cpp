/*
 * Gives each test its own folder and makes it the current one, then goes back and deletes it. The
 * byte helpers take the path as given, so a relative one is found in that folder during a test.
 */
#include "testing/TempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"

void TempWorkFolder::SetUp()
{
    char cwd[4096];
    m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    const char* tmp = getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the pattern then holds the real path.
    std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/qvtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_path = pattern;
    ASSERT_EQ(chdir(m_path.c_str()), 0);
}

void TempWorkFolder::TearDown()
{
    // Leaves the folder before deleting it. GoogleTest calls TearDown even after a failed SetUp,
    // hence the checks for empty paths.
    if (!m_oldCwd.empty())
        (void)!chdir(m_oldCwd.c_str());
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

CString TempWorkFolder::WinPath() const
{
    std::u16string s = WinPathU16();
    return CString(s.data(), int(s.size()));
}

std::u16string TempWorkFolder::WinPathU16() const { return qv::SystemPath(m_path); }

std::string TempWorkFolder::ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that can't be opened reads as an empty string, just like an empty file.
    out << in.rdbuf();
    return out.str();
}

void TempWorkFolder::WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool TempWorkFolder::Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
