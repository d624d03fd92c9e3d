// "UpdateLog.exe": the release notes in the forms the server writes them, shown read-only; a
// missing or over-large file is not shown, and the real program says why by its exit code.
#include <gtest/gtest.h>

#include "patchwell/UpdateLogView.h"
#include "platform/Conversions.h"
#include "platform/Controls.h"
#include "platform/Process.h"
#include "testing/TempFolder.h"
#include "testing/WindowSnapshot.h"

namespace {

class UpdateLogTest : public TempWorkFolder
{};

TEST_F(UpdateLogTest, NotesAreReadInEachFormWithWindowsLineBreaks)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char16_t* text;
    };
    // The first case passes its length because the bytes contain NULs that would end a C string;
    // 47 53 is U+5347 in little-endian order. In the third, C9 FD is not valid UTF-8, so the text
    // can only be read through the code page. A lone LF must become CR LF, while an existing CR LF
    // must not be doubled.
    const Case cases[] = {
        {"UTF-16 with its mark", std::string("\xFF\xFE\x47\x53\x0A\x00\x32\x00", 8), u"升\r\n2"},
        {"UTF-8", "升级说明\n1. 修正", u"升级说明\r\n1. 修正"},
        {"ANSI code page", "\xC9\xFD\xBC\xB6\r\nok", u"升级\r\nok"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        WriteBytes(PathOf("Patchwell.log"), c.bytes);
        // Starts non-empty so that the empty file proves the old text is cleared.
        CString text = u"x";
        EXPECT_EQ(UPDATE_LOG_SHOWN, ReadUpdateLog(PathOf("Patchwell.log"), text)) << c.what;
        EXPECT_EQ(CString(c.text), text) << c.what;
    }
    CString text;
    // The limit is inclusive: a file of exactly this size is shown, and one byte more is refused.
    WriteBytes(PathOf("Patchwell.log"), std::string(UPDATE_LOG_LIMIT, 'a'));
    EXPECT_EQ(UPDATE_LOG_SHOWN, ReadUpdateLog(PathOf("Patchwell.log"), text));
    WriteBytes(PathOf("Patchwell.log"), std::string(UPDATE_LOG_LIMIT + 1, 'a'));
    EXPECT_EQ(UPDATE_LOG_TOO_LARGE, ReadUpdateLog(PathOf("Patchwell.log"), text));
    EXPECT_EQ(UPDATE_LOG_UNREADABLE, ReadUpdateLog(PathOf("missing.log"), text));
}

TEST_F(UpdateLogTest, TheDialogShowsTheNotesReadOnly)
{
    CUpdateLogDlg dlg(u"升级说明\r\n1. 修正了行情列表的排序。\r\n2. 新增在线升级。");
    // Create, unlike DoModal, returns while the window exists, so the test can inspect it.
    ASSERT_TRUE(dlg.Create(IDD_UPDATE_LOG));
    CString shown, caption;
    dlg.GetDlgItemText(1000, shown);
    dlg.GetWindowText(caption);
    EXPECT_EQ(CString(u"升级说明\r\n1. 修正了行情列表的排序。\r\n2. 新增在线升级。"), shown);
    EXPECT_EQ(CString(u"升级说明"), caption);
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(dlg.m_hWnd, 1000), GWL_STYLE) & ES_READONLY);
    dlg.ShowWindow(SW_SHOW);
    qvtest::SaveWindowPng(dlg.m_hWnd, "patchwell_update_log");
    dlg.DestroyWindow();
}

TEST_F(UpdateLogTest, TheProgramEndsWithItsReasonWhenItShowsNothing)
{
    WriteBytes(PathOf("big.log"), std::string(UPDATE_LOG_LIMIT + 1, 'a'));
    struct Case
    {
        std::vector<std::string> args;
        DWORD code;
    };
    // With no argument main returns its own 2; the other codes come straight from ReadUpdateLog.
    // All three runs end before the platform starts, so no window opens.
    const Case cases[] = {
        {{}, 2}, {{PathOf("missing.log")}, UPDATE_LOG_UNREADABLE}, {{PathOf("big.log")}, UPDATE_LOG_TOO_LARGE}};
    for (const Case& c : cases) {
        CStringArray args;
        for (const std::string& a : c.args)
            args.Add(QvFromUtf8(a));
        // A start value other than 0 keeps a code that was never stored from looking like success.
        DWORD code = 99;
        ASSERT_TRUE(QvRunProcess(QvFromUtf8(PATCHWELL_UPDATELOG_EXE), args, nullptr, 60000, &code));
        EXPECT_EQ(c.code, code);
    }
}

} // namespace
