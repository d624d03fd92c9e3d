// The system settings, about and note dialogs, driven through their real controls.
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/shell/SysParamDlg.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// Runs the settings, about and note dialogs as modeless windows and checks what their controls
// show and store. The fixture registers the dialog resources after the base setup, so each test
// can create its dialogs by id. The settings test passes values from the ini text, the app object
// and the dialog's own field through the controls, then reads them back from all three.
class SysParamTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
    }
};

TEST_F(SysParamTest, MinutesOutsideTheRangeAreRefusedAndTheRestIsStored)
{
    WriteSys("PHXZMins=30\r\n");
    theApp.m_nSpeedTest = 0;
    theApp.m_nAutoWX = 1;
    CSysParamDlg dlg;
    // Set before Create, which fills control 1049 from it: the box shows 45, not the 30 in the ini
    // text.
    dlg.m_nAfterMinutes = 45;
    ASSERT_TRUE(dlg.Create(IDD_SYSPARAM));
    dlg.ShowWindow(SW_SHOW);
    qvtest::PumpMessages();
    EXPECT_EQ(dlg.GetDlgItemInt(1049), 45u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1142), (UINT)BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(1147), (UINT)BST_CHECKED);

    // 20 minutes: the range message, the dialog stays and nothing is written.
    dlg.SetDlgItemText(1049, u"20");
    {
        // The answer must be queued first, because SendMessage returns only once the message box
        // has closed.
        qvtest::MessageBoxAnswers boxes({IDOK});
        dlg.SendMessage(WM_COMMAND, IDOK);
        ASSERT_EQ(boxes.Texts().size(), 1u);
    }
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    // The ini text began with PHXZMins alone, so a SpeedTest key could only come from a save.
    EXPECT_EQ(Sys().find("SpeedTest"), std::string::npos);

    // 300 kept, "短线密码", the speed test at start, no reconnection.
    dlg.SetDlgItemText(1049, u"300");
    dlg.SendDlgItemMessage(1148, BM_CLICK);
    dlg.SendDlgItemMessage(1143, BM_CLICK);
    // This box started checked because m_nAutoWX was 1, so one click clears it and AutoWX=0 is
    // stored.
    dlg.SendDlgItemMessage(1142, BM_CLICK);
    qvtest::PumpMessages();
    qvtest::SaveWindowPng(dlg.m_hWnd, "sysparam_dialog");
    dlg.SendDlgItemMessage(IDOK, BM_CLICK);
    qvtest::PumpMessages();
    EXPECT_EQ(dlg.m_nAfterMinutes, 300);
    EXPECT_EQ(theApp.m_bQVMMDefault, 1);
    EXPECT_EQ(theApp.m_nSpeedTest, 1);
    EXPECT_EQ(theApp.m_nAutoWX, 0);
    const std::string ini = Sys();
    for (const char* line : {"QVMMDefault=1", "PHXZAuto=1", "PHXZMins=300", "AutoWX=0", "SpeedTest=1"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    dlg.DestroyWindow();
}

TEST_F(SysParamTest, TheAboutBoxNamesTheProductVersionAndDate)
{
    CAboutDlg about;
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
    about.ShowWindow(SW_SHOW);
    CString text;
    about.GetWindowText(text);
    EXPECT_EQ(text, CString(u"关于Velmar - "));
    about.GetDlgItemText(1051, text);
    EXPECT_EQ(text, CString(u"Velmar证券分析决策系统  版本号 3.3.6"));
    about.GetDlgItemText(1111, text);
    EXPECT_EQ(text, CString(u"发布日期：2012/07/18"));
    qvtest::SaveWindowPng(about.m_hWnd, "about_dialog");
    about.DestroyWindow();

    CAutoExchangeNoteDlg note;
    ASSERT_TRUE(note.Create(IDD_AUTOEXCHANGE_NOTE));
    note.GetWindowText(text);
    EXPECT_EQ(text, CString(u"自动交易说明"));
    // Create made a modeless window, so the test ends it itself.
    note.DestroyWindow();
}

} // namespace
