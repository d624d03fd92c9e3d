// Shell services: clipboard texts in both forms, the tray icon's callback message, the open-file
// dialog's answer in the system's path form, and what fails where the desktop cannot serve.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Shell.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"

using namespace qvtest;

namespace {

HGLOBAL AnsiBlock(const char* bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    char* p = static_cast<char*>(GlobalLock(h));
    std::strcpy(p, bytes);
    GlobalUnlock(h);
    return h;
}

} // namespace

TEST(Clipboard, AGbkTextGoesInAndComesBackInBothForms)
{
    // "软件下载链接：" in GBK, as the status bar's share link copies it.
    const char gbk[] = "\xC8\xED\xBC\xFE\xCF\xC2\xD4\xD8\xC1\xB4\xBD\xD3\xA3\xBA"
                       "http://x/y";
    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = AnsiBlock(gbk);
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    // GlobalFree returns the handle when it fails and 0 when it succeeds, so getting h back means
    // the free was refused.
    EXPECT_EQ(GlobalFree(h), h); // the clipboard owns it now
    ASSERT_TRUE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Only CF_TEXT was set, so the wide text has to be converted from the GBK bytes.
    auto* wide = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"软件下载链接：http://x/y");
    auto* ansi = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi, gbk);
    EXPECT_EQ(GetClipboardData(2 /* CF_BITMAP */), (HANDLE)0);
    ASSERT_TRUE(CloseClipboard());

    // Without opening it, nothing is taken or given.
    HGLOBAL other = AnsiBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, other), (HANDLE)0);
    // The refused block still belongs to the test, and 0 here means it really was freed.
    EXPECT_EQ(GlobalFree(other), (HGLOBAL)0);
    EXPECT_FALSE(CloseClipboard());
}

TEST(TrayIcon, AClickComesBackAsTheCallbackMessageAndNoTrayMeansFailure)
{
    MessageRecorder rec;
    HWND w = rec.Create(0, WS_POPUP);
    NOTIFYICONDATAW nid {};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = 199;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_USER + 140;
    nid.hIcon = LoadIconW(0, IDI_APPLICATION);
    std::memcpy(nid.szTip, u"KavorVelmar", sizeof(u"KavorVelmar"));

    qv::SetTrayAvailableForTests(0);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid)); // the caller keeps its window shown
    qv::SetTrayAvailableForTests(1);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid)); // one icon per window and id
    // Drops the messages from creating the window, so that only the click's messages are matched
    // below.
    rec.Clear();
    EXPECT_TRUE(qv::ClickTrayIconForTests(w, 199, WM_LBUTTONDOWN));
    PumpMessages();
    // One simulated press yields both the press and the release. wParam carries the icon's id,
    // 199, and lParam the mouse message. Both are posted, hence the PumpMessages before this
    // check.
    EXPECT_TRUE(rec.Matches(w, {{WM_USER + 140, posted | wparam | lparam, 199, WM_LBUTTONDOWN},
                                {WM_USER + 140, posted | wparam | lparam, 199, WM_LBUTTONUP}}));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
    // Once deleted, the icon can no longer be clicked.
    EXPECT_FALSE(qv::ClickTrayIconForTests(w, 199, WM_LBUTTONDOWN));
    qv::SetTrayAvailableForTests(-1);
    DestroyWindow(w);
}

TEST(FileDialog, TheOpenDialogAnswersInTheSystemsPathFormAndTheSaveDialogIsRefused)
{
    CFileDialog open(TRUE, u"dat", nullptr, OFN_FILEMUSTEXIST, u"数据文件 (*.dat)|*.dat|所有文件 (*.*)|*.*||");
    qv::SetFileDialogAnswerForTests(u"C:\\Data\\List\\sh.dat");
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), CString(u"C:\\Data\\List\\sh.dat"));
    EXPECT_EQ(open.GetFileName(), CString(u"sh.dat"));
    // The parts come without separators: the extension has no dot, the title is "sh" without
    // ".dat", and the folder has no trailing backslash.
    EXPECT_EQ(open.GetFileExt(), CString(u"dat"));
    EXPECT_EQ(open.GetFileTitle(), CString(u"sh"));
    EXPECT_EQ(open.GetFolderPath(), CString(u"C:\\Data\\List"));
    qv::SetFileDialogAnswerForTests(u"");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    qv::ClearFileDialogAnswerForTests();
    CFileDialog save(FALSE);
    // With no answer preset, the save dialog reports a cancel, so callers take their ordinary
    // cancel path.
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
}
