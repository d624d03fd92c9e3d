// The tip window beside the pointer and the intraday alert prompts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/services/NewTipWnd.h"
#include "quotaris/shell/SigPromptDlg.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

namespace {

// Drives the tip window and the alert prompts through real windows and checks what a user would
// see. The tip tests set an item id and text, relay a pointer move from a visible owner window,
// then pump messages for a set time, since the tip appears only after the pointer rests. The owner
// spans screen x 100 to 500 and y 100 to 400, and the expected positions build on that. The prompt
// tests cover two lifetimes of one dialog class: a heap object that deletes itself once confirmed,
// and a reusable one that only hides.
class TipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, 0, 0));
        ASSERT_TRUE(m_tip.Create(&m_owner));
        m_tip.SetTextColor(RGB(255, 255, 0));
    }
    void TearDown() override
    {
        m_tip.DestroyWindow();
        m_owner.DestroyWindow();
    }
    // The pointer moves to the screen point and the owner relays the move.
    void Move(int x, int y, bool over)
    {
        ::SetCursorPos(x, y);
        // The message carries client coordinates, as a real WM_MOUSEMOVE does. With the owner at
        // (100, 100), screen point (200, 200) becomes client point (100, 100).
        CPoint client(x, y);
        m_owner.ScreenToClient(&client);
        MSG msg {};
        msg.hwnd = m_owner.m_hWnd;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(client.x, client.y);
        m_tip.RelayEvent(&msg, over);
    }
    // Measures the line height on this machine with 14-unit Arial, so the expected tip height
    // follows the installed fonts instead of a fixed number.
    int LineHeight()
    {
        CClientDC dc(&m_tip);
        CFont font;
        font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Arial");
        CFont* old = dc.SelectObject(&font);
        TEXTMETRICW tm {};
        dc.GetTextMetrics(&tm);
        // The old font must go back first: font is destroyed before dc, and GDI does not delete a
        // font that is still selected into a device context.
        dc.SelectObject(old);
        return tm.tmHeight;
    }
    CWnd m_owner;
    CNewTipWnd m_tip;
};

TEST_F(TipTest, ShowsAfterHalfASecondOfRestSizedByItsLines)
{
    m_tip.SetTipID(3);
    m_tip.SetTipText(u"最新 12.34\n涨跌 +0.56\n");
    Move(200, 200, true);
    qvtest::PumpFor(200);
    EXPECT_FALSE(m_tip.IsWindowVisible()) << "the tip waits for the pointer to rest";
    // Together with the first 200 ms this makes about 650 ms, past the half second of rest.
    qvtest::PumpFor(450);
    ASSERT_TRUE(m_tip.IsWindowVisible());
    const CRect rc = m_tip.GetTipRect();
    // The tip opens 20 pixels right of and 10 below the pointer at (200, 200).
    EXPECT_EQ(rc.left, 220);
    EXPECT_EQ(rc.top, 210);
    // Each line feed ends a line, so the text has two lines and no empty third; 8 pixels are added
    // to their height.
    EXPECT_EQ(rc.Height(), 2 * LineHeight() + 8);
    qvtest::PumpMessages();
    EXPECT_EQ(m_tip.GetShownItem(), 3);
    qvtest::SaveWindowPng(m_tip.m_hWnd, "newtip_two_lines");

    // The first move within the item keeps the tip, the second hides it.
    Move(201, 200, true);
    EXPECT_TRUE(m_tip.IsWindowVisible());
    Move(202, 200, true);
    EXPECT_FALSE(m_tip.IsWindowVisible());
}

TEST_F(TipTest, NearTheOwnersRightEdgeItOpensLeftOfThePointer)
{
    m_tip.SetTipID(1);
    m_tip.SetTipText(u"a rather long line of tip text\n");
    // Opening 20 pixels to the right would start the tip at 500, the owner's right edge, so its
    // right side is put at the pointer's x instead.
    Move(480, 150, true);
    qvtest::PumpFor(650);
    ASSERT_TRUE(m_tip.IsWindowVisible());
    const CRect rc = m_tip.GetTipRect();
    EXPECT_EQ(rc.right, 480);
    EXPECT_LT(rc.left, 480);
}

TEST_F(TipTest, ANewItemOrAnotherMessageHidesAtOnce)
{
    m_tip.SetTipID(1);
    m_tip.SetTipText(u"one\n");
    Move(200, 200, true);
    qvtest::PumpFor(650);
    ASSERT_TRUE(m_tip.IsWindowVisible());
    // The id changes before the move is relayed, so even the first move hides the old tip; within
    // one item the first move would have kept it.
    m_tip.SetTipID(2);
    m_tip.SetTipText(u"two\n");
    Move(230, 200, true);
    EXPECT_FALSE(m_tip.IsWindowVisible());
    qvtest::PumpFor(650);
    EXPECT_TRUE(m_tip.IsWindowVisible()) << "the new item's tip comes after the rest";

    MSG click {};
    click.message = WM_LBUTTONDOWN;
    m_tip.RelayEvent(&click, true);
    EXPECT_FALSE(m_tip.IsWindowVisible());
    EXPECT_FALSE(m_tip.IsShownFlag());

    // Off every item: nothing comes back.
    Move(300, 250, false);
    qvtest::PumpFor(650);
    EXPECT_FALSE(m_tip.IsWindowVisible());
}

class PromptTest : public ::testing::Test
{
protected:
    void SetUp() override { QuotarisRegisterResources(); }

    // The dialog owns itself through m_pSelf, so callers must neither delete it nor use the
    // pointer after it closes.
    static CSigPromptDlg* OneShot(const CString& text)
    {
        CSigPromptDlg* dlg = new CSigPromptDlg;
        dlg->m_strPrompt = text;
        dlg->m_strNote = u"以上信息仅供参考，市场有风险，入市需谨慎!";
        dlg->m_pSelf = dlg;
        // EXPECT_TRUE is used because a fatal ASSERT_TRUE returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(dlg->Create(IDD_SIGPROMPT, nullptr));
        dlg->CenterWindow(CWnd::GetDesktopWindow());
        dlg->ShowWindow(SW_SHOW);
        return dlg;
    }
};

int g_settingsRuns = 0;

TEST_F(PromptTest, OneShotPromptsAreIndependentAndDeleteThemselves)
{
    CSigPromptDlg* first = OneShot(u"000001 平安银行 B点\r\n");
    // The handle is taken while the object lives; after the prompt closes, only the handle can
    // still be tested with IsWindow.
    HWND firstWnd = first->m_hWnd;
    CSigPromptDlg* second = OneShot(u"600000 浦发银行 S点\r\n");
    HWND secondWnd = second->m_hWnd;
    qvtest::PumpMessages();
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(firstWnd, IDC_SIGPROMPT_SETTINGS)));
    EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(firstWnd, IDC_SIGPROMPT_TEXT))->GetWindowTextLength() > 0, true);

    // Both sit centred on the desktop: the click lands on the newer one, on top.
    CRect ok;
    ::GetClientRect(::GetDlgItem(secondWnd, IDOK), &ok);
    qvtest::Click(::GetDlgItem(secondWnd, IDOK), ok.Width() / 2, ok.Height() / 2);
    qvtest::PumpMessages();
    EXPECT_FALSE(::IsWindow(secondWnd)) << "the confirmed prompt is gone";
    ASSERT_TRUE(::IsWindow(firstWnd)) << "the other prompt stays";
    EXPECT_TRUE(::IsWindowVisible(firstWnd));
    ::SendMessageW(firstWnd, WM_COMMAND, IDOK, 0);
    qvtest::PumpMessages();
    EXPECT_FALSE(::IsWindow(firstWnd));
}

TEST_F(PromptTest, TheReusablePromptHidesAndOffersItsSettings)
{
    // The counter is global and keeps its value between runs in one process, so it starts from
    // zero here.
    g_settingsRuns = 0;
    CSigPromptDlg::SetSettingsRunner([](CWnd*) { ++g_settingsRuns; });
    // This prompt lives on the stack and leaves m_pSelf unset, so OK has to leave both object and
    // window in place.
    CSigPromptDlg dlg;
    dlg.m_strNote = u"以上信息仅供参考，市场有风险，入市需谨慎!";
    ASSERT_TRUE(dlg.Create(IDD_SIGPROMPT, nullptr));
    dlg.SetPromptText(u"主力资金监测：600000 浦发银行 资金大幅流入\r\n");
    qvtest::PumpMessages();
    EXPECT_TRUE(dlg.IsWindowVisible());
    CWnd* settings = dlg.GetDlgItem(IDC_SIGPROMPT_SETTINGS);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->IsWindowVisible());
    EXPECT_TRUE(settings->IsWindowEnabled());
    qvtest::SaveWindowPng(dlg.m_hWnd, "sigprompt_reusable");

    CRect rc;
    settings->GetClientRect(&rc);
    qvtest::Click(settings->m_hWnd, rc.Width() / 2, rc.Height() / 2);
    EXPECT_EQ(g_settingsRuns, 1);

    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    qvtest::PumpMessages();
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "only hidden";
    EXPECT_FALSE(dlg.IsWindowVisible());
    // A new text brings the hidden window back and replaces the earlier text rather than adding to
    // it.
    dlg.SetPromptText(u"第二条\r\n");
    EXPECT_TRUE(dlg.IsWindowVisible());
    CString text;
    dlg.GetDlgItemText(IDC_SIGPROMPT_TEXT, text);
    EXPECT_EQ(text, CString(u"第二条\r\n"));
    dlg.DestroyWindow();
    // The runner is static and would otherwise stay set for later tests.
    CSigPromptDlg::SetSettingsRunner(nullptr);
}

} // namespace
