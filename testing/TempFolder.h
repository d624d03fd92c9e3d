#pragma once
// A fresh temporary folder for each test, made the current folder while the test runs (the
// program runs in its own folder), and deleted afterwards.
#include <gtest/gtest.h>

#include <string>

#include "platform/AfxString.h"

class TempWorkFolder : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder on disk (absolute, UTF-8, slashes).
    const std::string& Path() const { return m_path; }
    // The same folder as the system's code writes it (backslashes).
    CString WinPath() const;
    std::u16string WinPathU16() const;
    // A file or folder inside it, on disk.
    std::string PathOf(const std::string& relative) const { return m_path + "/" + relative; }

    // Whole-file helpers on disk paths, for setting up and checking bytes.
    static std::string ReadBytes(const std::string& path);
    static void WriteBytes(const std::string& path, const std::string& bytes);
    static bool Exists(const std::string& path);

private:
    std::string m_path;
    std::string m_oldCwd;
};
