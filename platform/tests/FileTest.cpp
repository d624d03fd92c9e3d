/*
 * Checks CFile and CStdioFile in a temporary work folder: open and share modes, seeking and
 * length, and text lines converted between GBK and UTF-16. Open reports failure by its return
 * value and an exception object of the caller, while the constructor, Seek, Write and Remove throw
 * a pointer that the handler deletes. Text mode drops the carriage return when reading and adds it
 * when writing; binary mode leaves it alone.
 */
#include <gtest/gtest.h>

#include "platform/File.h"
#include "testing/TempFolder.h"

namespace {
class FileTest : public TempWorkFolder
{};
}

TEST_F(FileTest, OpenModes)
{
    WriteBytes(PathOf("keep.dat"), "contents");
    struct Case
    {
        // modeCreate alone empties an existing file; together with modeNoTruncate it keeps the
        // contents and creates the file only if it is missing.
        UINT flags;
        bool exists;
        bool ok;
        const char* after; // null: no file
    } cases[] = {
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, true, true, "contents"},
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, false, true, ""},
        {CFile::modeCreate | CFile::modeWrite, true, true, ""},
        {CFile::modeRead, true, true, "contents"},
        {CFile::modeRead, false, false, nullptr},
        {CFile::modeReadWrite | CFile::shareDenyNone, true, true, "contents"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        DeleteFileW(u"f.dat");
        if (c.exists)
            WriteBytes(PathOf("f.dat"), "contents");
        CFile f;
        CFileException e;
        EXPECT_EQ(f.Open(u"F.DAT", c.flags | CFile::typeBinary, &e), c.ok ? TRUE : FALSE) << "case " << i;
        if (!c.ok) {
            EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
            EXPECT_EQ(e.m_lOsError, LONG(ERROR_FILE_NOT_FOUND));
            EXPECT_EQ(CString(e.m_strFileName), CString(u"F.DAT"));
        }
        // Closes the file without throwing, also in the row where Open failed. The file must be
        // closed before it is deleted below.
        f.Abort();
        if (c.after) {
            EXPECT_EQ(ReadBytes(PathOf(c.exists ? "f.dat" : "F.DAT")), c.after) << "case " << i;
        }
        DeleteFileW(u"f.dat");
    }
    try {
        // A constructor has no return value, so it throws. The missing folder gives badPath, where
        // a missing file gave fileNotFound above.
        CFile f(u"missing\\x.dat", CFile::modeRead);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badPath);
        e->Delete();
    }
}

TEST_F(FileTest, ShareDenyWriteRefusesASecondWriter)
{
    CFile a;
    ASSERT_TRUE(a.Open(u"s.dat", CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite));
    CFile b;
    CFileException e;
    EXPECT_FALSE(b.Open(u"S.dat", CFile::modeWrite | CFile::shareDenyNone, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    CFile reader;
    // The writer denies only writing, and this reader tolerates a writer, so both sides agree.
    EXPECT_TRUE(reader.Open(u"s.dat", CFile::modeRead | CFile::shareDenyNone));
    reader.Close();
    CFile excl;
    // shareExclusive tolerates no other access, and the writer is still open.
    EXPECT_FALSE(excl.Open(u"s.dat", CFile::modeRead | CFile::shareExclusive));
    a.Close();
    EXPECT_TRUE(b.Open(u"S.dat", CFile::modeWrite | CFile::shareExclusive));
}

TEST_F(FileTest, ReadWriteSeekLength)
{
    CFile f(u"Data.bin", CFile::modeCreate | CFile::modeReadWrite);
    EXPECT_EQ(f.GetFilePath(), CString(WinPathU16().c_str()) + u"\\Data.bin");
    EXPECT_EQ(f.GetFileName(), CString(u"Data.bin"));
    EXPECT_EQ(f.GetFileTitle(), CString(u"Data"));
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetLength(), 6u);
    EXPECT_EQ(f.Seek(10, CFile::begin), 10u); // beyond the end
    EXPECT_EQ(f.GetLength(), 6u);
    // Only this write extends the file: Z lands at offset 10, and offsets 6 to 9 become zero
    // bytes, giving a length of 11.
    f.Write("Z", 1);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.Seek(-3, CFile::end), 8u);
    EXPECT_EQ(f.Seek(1, CFile::current), 9u);
    f.SeekToBegin();
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, 32), 11u);
    // The lengths are given because the zero bytes would otherwise end both strings early.
    EXPECT_EQ(std::string(buf, 11), std::string("abcdef\0\0\0\0Z", 11));
    EXPECT_EQ(f.Read(buf, 32), 0u);
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    // SetLength moves the position to the new end.
    EXPECT_EQ(f.GetPosition(), 3u);
    EXPECT_EQ(f.SeekToEnd(), 3u);
    try {
        f.Seek(-10, CFile::begin);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    CFileStatus st;
    EXPECT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 3u);
    // 1600000000 seconds since 1970 falls in September 2020.
    EXPECT_GT(st.m_mtime.GetTime(), 1600000000);
    f.Close();
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);

    CFile ro(u"data.bin", CFile::modeRead);
    try {
        ro.Write("x", 1);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    ro.Close();
    CFile::Rename(u"data.bin", u"Renamed.bin");
    EXPECT_TRUE(Exists(PathOf("Renamed.bin")));
    CFile::Remove(u"renamed.bin");
    EXPECT_FALSE(CFile::GetStatus(u"renamed.bin", st));
    try {
        CFile::Remove(u"renamed.bin");
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST_F(FileTest, StdioFileTextLines)
{
    // 中文 in GBK is D6 D0 CE C4.
    WriteBytes(PathOf("t.txt"), "first\r\n\xD6\xD0\xCE\xC4 line\r\nbare\nlast");
    CStdioFile f;
    ASSERT_TRUE(f.Open(u"t.txt", CFile::modeRead | CFile::typeText));
    CString s;
    std::vector<CString> lines;
    // The last line has no line break and must still be delivered before ReadString reports the
    // end.
    while (f.ReadString(s))
        lines.push_back(s);
    EXPECT_EQ(lines, (std::vector<CString> {u"first", u"中文 line", u"bare", u"last"}));
    f.SeekToBegin();
    // Room for three characters and the terminator, so the line "first" arrives in two parts, the
    // second with its line break.
    WCHAR buf[4];
    EXPECT_NE(f.ReadString(buf, 4), nullptr);
    EXPECT_EQ(std::u16string(buf), u"fir");
    EXPECT_NE(f.ReadString(buf, 4), nullptr);
    EXPECT_EQ(std::u16string(buf), u"st\n");
    // Positions count bytes in the file: the line returned six characters but takes seven bytes
    // with its carriage return.
    EXPECT_EQ(f.GetPosition(), 7u);
    // One character fits, and its two GBK bytes move the position from 7 to 9.
    EXPECT_NE(f.ReadString(buf, 2), nullptr);
    EXPECT_EQ(std::u16string(buf), u"中");
    EXPECT_EQ(f.GetPosition(), 9u);
    f.Close();

    CStdioFile w(u"out.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    w.WriteString(u"一\n二\n");
    w.Close();
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "\xD2\xBB\r\n\xB6\xFE\r\n");
    CStdioFile b(u"out.txt", CFile::modeReadWrite | CFile::typeBinary);
    ASSERT_TRUE(b.ReadString(s));
    // The line feed is removed in binary mode too, but the carriage return before it stays in the
    // text.
    EXPECT_EQ(s, CString(u"一\r"));
    b.SeekToEnd();
    b.WriteString(u"x\n");
    b.Close();
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "\xD2\xBB\r\n\xB6\xFE\r\nx\n");
}
