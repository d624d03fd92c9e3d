// The program's windows on a real X server (an Xvfb of this test program's own, without a window
// manager), seen as the server shows them and driven by input through the server: what the
// offscreen tests cannot see. The range statistics dialog, made of static texts, shows every one
// of them once it is shown, and its caption is the X window's title; a modal dialog stays above
// its disabled owner when the owner is clicked, and the keys stay with it; a message box opened by
// a click on a dialog's button takes the click on its own button; a message box over the frame and
// a combo box's open list over a dialog show their texts on the screen and take clicks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Conversions.h"
#include "platform/Shell.h"
#include "quotaris/analysis/RangeStatDlg.h"
#include "quotaris/analysis/SetATTDlg.h"
#include "quotaris/drawtools/FigurePages.h"
#include "quotaris/quotes/BanKuaiSelDlg.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "quotaris/shell/LogonDlg.h"
#include "tickvault/Profile.h"
#include "testing/MessageRecorder.h"
#include "quotaris/xvfb/XvfbAppTest.h"

using qvtest::g_xDisplay;
using qvtest::Settle;

namespace {

unsigned long XIdOf(HWND hwnd)
{
    auto* w = static_cast<QWidget*>(QvWindowWidget(hwnd));
    return w != nullptr ? (unsigned long)w->winId() : 0;
}

CRect ScreenRect(HWND hwnd)
{
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

_SIG_TABLE Sig(int bar, int kind, int price)
{
    _SIG_TABLE r = {};
    r.nIndex = r.nBar = bar;
    r.nKind = kind;
    r.nPrice = price;
    r.nDate = 20100104 + bar;
    return r;
}

struct NoUnit : CRangeSumHost
{
    void MoveRangeEnd(CRangeSum*, int, int, int) override {}
};

class RealDisplayTest : public XvfbAppTest
{};

} // namespace

TEST_F(RealDisplayTest, EveryStaticOfTheRangeStatisticsShowsOnTheScreenUnderItsCaption)
{
    std::vector<UNIKDATA> bars;
    for (int i = 0; i < 30; ++i) {
        const int c = 100000 + (int)(20000 * std::sin(i / 4.0));
        bars.push_back(UNIKDATA {20100104 + i, 0, c, c + 1000, c - 1000, c, 12000 + 37 * i, 1000 + i});
    }
    CArray<_SIG_TABLE> sig;
    sig.Add(Sig(3, 0, 100040));
    sig.Add(Sig(9, 1, 109960));
    NoUnit unit;
    CTechRangeSum dlg;
    dlg.m_pUnit = &unit;
    ASSERT_TRUE(ComputeRangeSum(dlg, bars.data(), 30, 2, 29, sig, 0x4853, u"600000"));
    ASSERT_TRUE(dlg.Create(IDD_RANGESUM));
    dlg.ShowWindow(SW_SHOW);
    Settle();

    qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
    ASSERT_GT(screen.width, 0) << "the server gives the screen";
    qvtest::SaveShot(screen, "xvfb_range_statistics");
    int statics = 0;
    for (HWND h = ::GetWindow(dlg.m_hWnd, GW_CHILD); h != 0; h = ::GetWindow(h, GW_HWNDNEXT)) {
        WCHAR cls[32] = {};
        ::GetClassNameW(h, cls, 32);
        CString text;
        CWnd::FromHandle(h)->GetWindowText(text);
        if (CString(cls).CompareNoCase(u"Static") != 0 || text.Trim().IsEmpty() || !::IsWindowVisible(h))
            continue;
        ++statics;
        const CRect r = ScreenRect(h);
        EXPECT_GT(qvtest::InkPixels(screen, r.left, r.top, r.Width(), r.Height()), 0)
            << "static " << ::GetDlgCtrlID(h) << " shows its text";
    }
    EXPECT_GE(statics, 5);

    CString caption;
    dlg.GetWindowText(caption);
    ASSERT_FALSE(caption.IsEmpty());
    const std::string title =
        qvtest::RunX(g_xDisplay, {"xprop", "-id", std::to_string(XIdOf(dlg.m_hWnd)), "_NET_WM_NAME"});
    EXPECT_NE(std::string::npos, title.find(QvToUtf8(caption))) << title;
    dlg.DestroyWindow();
}

namespace {

// A frame and a dialog it owns, each a solid colour of its own, as a modal dialog opened from the
// frame leaves them: the frame disabled, the dialog active.
struct OwnedPair
{
    qvtest::MessageRecorder rec;
    HWND frame = 0, dialog = 0;
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200)), red = CreateSolidBrush(RGB(200, 0, 0));
    OwnedPair()
    {
        rec.SetHandler([this](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
            if (msg != WM_ERASEBKGND)
                return false;
            RECT rc;
            ::GetClientRect(h, &rc);
            FillRect((HDC)wp, &rc, h == frame ? blue : red);
            r = 1;
            return true;
        });
        frame = rec.Create(0, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX);
        ::SetWindowPos(frame, 0, 100, 100, 800, 600, SWP_NOZORDER);
        dialog = rec.Create(frame, WS_POPUP | WS_VISIBLE | WS_CAPTION);
        ::SetWindowPos(dialog, 0, 300, 250, 300, 200, SWP_NOZORDER);
        ::EnableWindow(frame, FALSE);
        ::SetActiveWindow(dialog);
    }
    ~OwnedPair()
    {
        ::DestroyWindow(dialog);
        ::DestroyWindow(frame);
        DeleteObject(blue);
        DeleteObject(red);
    }
};

} // namespace

TEST_F(RealDisplayTest, AModalDialogStaysAboveItsDisabledOwnerWhenTheOwnerIsClicked)
{
    OwnedPair p;
    Settle();
    p.rec.Clear();
    qvtest::XClick(g_xDisplay, 150, 150); // on the frame, outside the dialog
    Settle();
    qvtest::XKey(g_xDisplay, "F8");
    Settle();

    qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(screen, "xvfb_modal_over_owner");
    EXPECT_EQ(0x0000C8u, screen.At(150, 150)) << "the frame is where it was";
    // The server's stacking: xwininfo lists the screen's windows from the top down.
    const std::string tree = qvtest::RunX(g_xDisplay, {"xwininfo", "-root", "-children"});
    char frameId[32], dialogId[32];
    std::snprintf(frameId, sizeof frameId, "0x%lx ", XIdOf(p.frame));
    std::snprintf(dialogId, sizeof dialogId, "0x%lx ", XIdOf(p.dialog));
    ASSERT_NE(std::string::npos, tree.find(frameId)) << tree;
    ASSERT_NE(std::string::npos, tree.find(dialogId)) << tree;
    EXPECT_LT(tree.find(dialogId), tree.find(frameId)) << "the dialog stays above its owner\n" << tree;
    EXPECT_FALSE(::IsWindowEnabled(p.frame));
    EXPECT_EQ(p.dialog, ::GetActiveWindow());
    for (const auto& m : p.rec.MessagesOf(p.frame)) {
        EXPECT_NE((UINT)WM_LBUTTONDOWN, m.message) << "a disabled window takes no click";
        EXPECT_NE((UINT)WM_KEYDOWN, m.message) << "nor keys";
    }
}

namespace {

struct BoxRun
{
    CRect buttonOk;
    int answer = 0;
    bool gaveUp = false;
};
BoxRun* g_box = nullptr;

// A box the click did not reach is closed from inside, so that the test ends and says so.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    if (HWND box = ::FindWindowW(nullptr, u"提示")) {
        g_box->gaveUp = true;
        ::PostMessageW(box, WM_CLOSE, 0, 0);
    }
}

// Inside the box's modal loop: its button is clicked through the server.
void CALLBACK ClickTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    HWND box = ::FindWindowW(nullptr, u"提示");
    HWND ok = ::GetDlgItem(box, IDOK);
    if (ok == 0)
        return;
    const CRect r = ScreenRect(ok);
    g_box->buttonOk = r;
    qvtest::XClick(g_xDisplay, r.CenterPoint().x, r.CenterPoint().y);
    SetTimer(0, 0, 3000, &GiveUp);
}

} // namespace

TEST_F(RealDisplayTest, AMessageBoxOpenedByAButtonsClickTakesTheClickOnItsOwnButton)
{
    BoxRun run;
    g_box = &run;
    qvtest::MessageRecorder rec;
    HWND owner = rec.Create(0, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    ::SetWindowPos(owner, 0, 200, 200, 400, 200, SWP_NOZORDER);
    CButton open;
    ASSERT_TRUE(open.Create(u"打开", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 50),
                            CWnd::FromHandle(owner), 1001));
    HWND button = open.m_hWnd;
    rec.SetHandler([&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (h != owner || msg != WM_COMMAND || LOWORD(wp) != 1001)
            return false;
        SetTimer(0, 0, 300, &ClickTheBox);
        // Without an owner, as the program's welcome box after a guest logon: nothing is disabled.
        run.answer = MessageBoxW(0, u"欢迎使用", u"提示", MB_OK);
        r = 0;
        return true;
    });
    Settle();
    const CRect b = ScreenRect(button);
    qvtest::XClick(g_xDisplay, b.CenterPoint().x, b.CenterPoint().y);
    for (int i = 0; i < 100 && run.answer == 0; ++i)
        Settle();
    EXPECT_FALSE(run.buttonOk.IsRectEmpty()) << "the box showed its button";
    EXPECT_FALSE(run.gaveUp) << "the click on 确定 did not reach the box";
    EXPECT_EQ(IDOK, run.answer);
    open.DestroyWindow();
    ::DestroyWindow(owner);
    g_box = nullptr;
}

namespace {

// A frame over most of the screen, as the main window under the boxes and lists the program opens
// over it: whatever of them the screen shows is shown over the frame.
struct Frame
{
    qvtest::MessageRecorder rec;
    HWND hwnd = 0;
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    Frame()
    {
        rec.SetHandler([this](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
            if (msg != WM_ERASEBKGND || h != hwnd)
                return false;
            RECT rc;
            ::GetClientRect(h, &rc);
            FillRect((HDC)wp, &rc, blue);
            r = 1;
            return true;
        });
        hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX);
        ::SetWindowPos(hwnd, 0, 0, 0, 1920, 1040, SWP_NOZORDER);
    }
    ~Frame()
    {
        ::DestroyWindow(hwnd);
        DeleteObject(blue);
    }
};

// What the screen shows of a message box inside its modal loop, then its 确定 clicked through the
// server.
struct ShownBox
{
    CRect box, text, ok;
    int textInk = 0, okInk = 0;
    bool gaveUp = false;
};
ShownBox* g_shown = nullptr;

void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    HWND box = ::FindWindowW(nullptr, u"提示");
    HWND ok = ::GetDlgItem(box, IDOK);
    if (ok == 0)
        return;
    Settle();
    g_shown->box = ScreenRect(box);
    g_shown->ok = ScreenRect(ok);
    // The text stands between the caption and the button.
    g_shown->text = CRect(g_shown->box.left + 4, g_shown->box.top + 22, g_shown->box.right - 4, g_shown->ok.top - 2);
    // The first box of a run waits for its fonts: it is given a moment to show, not longer.
    const CRect& t = g_shown->text;
    qvtest::ShownImage screen;
    for (int i = 0; i < 20 && g_shown->textInk == 0; ++i) {
        if (i > 0)
            Settle();
        screen = qvtest::ScreenShot(g_xDisplay);
        g_shown->textInk = qvtest::InkPixels(screen, t.left, t.top, t.Width(), t.Height());
    }
    qvtest::SaveShot(screen, "xvfb_box_over_frame");
    g_shown->okInk =
        qvtest::InkPixels(screen, g_shown->ok.left, g_shown->ok.top, g_shown->ok.Width(), g_shown->ok.Height());
    qvtest::XClick(g_xDisplay, g_shown->ok.CenterPoint().x, g_shown->ok.CenterPoint().y);
    SetTimer(0, 0, 3000, [](HWND, UINT, UINT_PTR t, DWORD) {
        KillTimer(0, t);
        if (HWND b = ::FindWindowW(nullptr, u"提示")) {
            g_shown->gaveUp = true;
            ::PostMessageW(b, WM_CLOSE, 0, 0);
        }
    });
}

// The screen rectangle of the server's topmost window.
CRect TopmostWindowRect()
{
    const std::string tree = qvtest::RunX(g_xDisplay, {"xwininfo", "-root", "-children"});
    const size_t at = tree.find("0x", tree.find("children:"));
    int w = 0, h = 0, x = 0, y = 0;
    if (at != std::string::npos) {
        const size_t geo = tree.find(")  ", at);
        if (geo != std::string::npos)
            std::sscanf(tree.c_str() + geo + 3, "%dx%d+%d+%d", &w, &h, &x, &y);
    }
    return CRect(x, y, x + w, y + h);
}

// Steps run one by one from a timer, inside whatever modal loop is running by then (a dialog
// opened by a click runs its own): each step is input through the server or a look at the state.
struct Script
{
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    bool done() const { return next >= steps.size(); }
};
Script* g_script = nullptr;

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(0, id);
    if (g_script == nullptr || g_script->done())
        return;
    g_script->steps[g_script->next++]();
    if (!g_script->done())
        SetTimer(0, 0, 150, &RunStep);
}

void ClickCentre(HWND h)
{
    const CRect r = ScreenRect(h);
    qvtest::XClick(g_xDisplay, r.CenterPoint().x, r.CenterPoint().y);
}

// The button goes down on the centre of a window and stays down (the next step lets it up), as
// a hand's click does: a list opened by the press is on the screen by the release.
void HumanPress(HWND h)
{
    const CRect r = ScreenRect(h);
    qvtest::RunX(g_xDisplay,
                 {"xdotool", "mousemove", std::to_string(r.CenterPoint().x), std::to_string(r.CenterPoint().y)});
    qvtest::RunX(g_xDisplay, {"xdotool", "mousedown", "1"});
}

// Where the screen shows a row of a toolkit list: the open drop-down list (hwnd 0) or the list
// inside a control window. Empty without one.
QRect ShownRow(HWND hwnd, int row)
{
    QWidget* in = hwnd != 0 ? static_cast<QWidget*>(QvWindowWidget(hwnd)) : QApplication::activePopupWidget();
    auto* view = in != nullptr ? in->findChild<QAbstractItemView*>() : nullptr;
    if (view == nullptr || view->model() == nullptr)
        return QRect();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

CString ItemText(HWND dialog, int id)
{
    CString t;
    if (HWND h = ::GetDlgItem(dialog, id))
        CWnd::FromHandle(h)->GetWindowText(t);
    return t;
}

} // namespace

// The guest welcome box: without an owner, over the main window.
TEST_F(RealDisplayTest, AMessageBoxOverTheFrameShowsOnTheScreenAndClosesByAClickOnItsButton)
{
    Frame frame;
    Settle();
    ShownBox shown;
    g_shown = &shown;
    SetTimer(0, 0, 300, &LookAtTheBox);
    const int answer = MessageBoxW(0, u"欢迎使用本系统，您现在以游客身份登录。", u"提示", MB_OK);
    g_shown = nullptr;
    ASSERT_FALSE(shown.box.IsRectEmpty()) << "the box was shown";
    CRect frameRect = ScreenRect(frame.hwnd);
    EXPECT_EQ(shown.box, shown.box & frameRect) << "the box stands over the frame";
    EXPECT_GT(shown.textInk, 100) << "the box's text is on the screen, not a blank rectangle";
    EXPECT_GT(shown.okInk, 20) << "its button is on the screen";
    EXPECT_FALSE(shown.gaveUp) << "the click on 确定 did not reach the box";
    EXPECT_EQ(IDOK, answer);
}

// The proxy type of the communication settings: a drop-down list over the dialog and the frame.
TEST_F(RealDisplayTest, AComboBoxsOpenListShowsOnTheScreenAndTakesAClickOnAnItem)
{
    Frame frame;
    qvtest::MessageRecorder rec;
    HWND dialog = rec.Create(frame.hwnd, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    ::SetWindowPos(dialog, 0, 600, 300, 400, 300, SWP_NOZORDER);
    CComboBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, CRect(20, 20, 220, 170),
                           CWnd::FromHandle(dialog), 1001));
    HWND combo = box.m_hWnd;
    for (const char16_t* t : {u"不使用代理", u"SOCKS4", u"SOCKS5", u"HTTP"})
        ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)t);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    Settle();

    const CRect field = ScreenRect(combo);
    qvtest::XClick(g_xDisplay, field.CenterPoint().x, field.CenterPoint().y);
    Settle();
    ASSERT_TRUE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "a click on the field opens the list";
    qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(screen, "xvfb_combo_list");
    // The open list is the server's topmost window (xwininfo lists the screen's windows from the
    // top down), one row for each item.
    const CRect list = TopmostWindowRect();
    ASSERT_GE(list.Width(), field.Width() - 2) << "the list is as wide as the field";
    EXPECT_GT(qvtest::InkPixels(screen, list.left, list.top, list.Width(), list.Height()), 100)
        << "the open list shows its items, not a blank rectangle";
    int black = 0;
    for (int y = list.top; y < list.bottom; ++y)
        for (int x = list.left; x < list.right; ++x)
            black += screen.At(x, y) == 0;
    EXPECT_LT(black, list.Width() * list.Height() / 2) << "the list is not a black rectangle";

    // The third item (SOCKS5), clicked where the screen shows it.
    const int rowHeight = list.Height() / 4;
    qvtest::XClick(g_xDisplay, list.left + 30, list.top + rowHeight * 2 + rowHeight / 2);
    Settle();
    EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the click closes the list";
    EXPECT_EQ(2, (int)::SendMessageW(combo, CB_GETCURSEL, 0, 0)) << "the click picks the item under it";
    box.DestroyWindow();
    ::DestroyWindow(dialog);
}

TEST_F(RealDisplayTest, TheLogonDialogShowsItsTextsAndBannerAndItsCommunicationSettingsAreFilledInByMouseAndKeys)
{
    WriteSys("LastLogonName=\r\n");
    theApp.m_nPort = 1818; // the quote server's port, as the program reads it at start
    CLogonDlg logon;
    ASSERT_TRUE(logon.Create(IDD_LOGON));
    logon.ShowWindow(SW_SHOW);
    Settle();

    const qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
    qvtest::SaveShot(screen, "xvfb_logon");
    int statics = 0;
    for (HWND h = ::GetWindow(logon.m_hWnd, GW_CHILD); h != 0; h = ::GetWindow(h, GW_HWNDNEXT)) {
        WCHAR cls[32] = {};
        ::GetClassNameW(h, cls, 32);
        if (CString(cls).CompareNoCase(u"Static") != 0 || !::IsWindowVisible(h))
            continue;
        ++statics;
        const CRect r = ScreenRect(h);
        // The banner (a picture) and every label show ink inside their own rectangles.
        EXPECT_GT(qvtest::InkPixels(screen, r.left, r.top, r.Width(), r.Height()), 20)
            << "static " << ::GetDlgCtrlID(h) << " shows on the screen";
    }
    EXPECT_EQ(4, statics) << "banner, two labels, the status line";

    // "通讯设置" opens the settings as a modal dialog of the logon dialog; the user fills it in.
    HWND settings = 0;
    Script script;
    bool gaveUp = false;
    CString hostShown, portShown;
    int typeShown = -1;
    auto focusId = [] { return ::GetDlgCtrlID(::GetFocus()); };
    int focusAfterClick = 0, focusAfterTab = 0, focusAfterBackTab = 0;
    bool dropped = true, openAfterReturn = false;
    script.steps = {
        [&] { settings = ::FindWindowW(nullptr, u"通讯设置"); },
        [&] { ClickCentre(::GetDlgItem(settings, 1168)); }, // the proxy host
        [&] {
            focusAfterClick = focusId();
            qvtest::XType(g_xDisplay, "10.1.2.3");
        },
        [&] { qvtest::XKey(g_xDisplay, "Tab"); }, // on to the port
        [&] {
            focusAfterTab = focusId();
            qvtest::XType(g_xDisplay, "8080");
        },
        [&] { qvtest::XKey(g_xDisplay, "shift+Tab"); },
        [&] {
            focusAfterBackTab = focusId();
            ClickCentre(::GetDlgItem(settings, 1142)); // the proxy type's drop-down opens
        },
        [&] { qvtest::XKey(g_xDisplay, "Down"); },   // "HTTP 1.0/1.1", in the open list
        [&] { qvtest::XKey(g_xDisplay, "Return"); }, // takes the item; the dialog stays open
        [&] {
            dropped = ::SendDlgItemMessageW(settings, 1142, CB_GETDROPPEDSTATE, 0, 0) != 0;
            openAfterReturn = ::IsWindowVisible(settings) != FALSE;
        },
        [&] {
            hostShown = ItemText(settings, 1168);
            portShown = ItemText(settings, 1169);
            typeShown = (int)::SendDlgItemMessageW(settings, 1142, CB_GETCURSEL, 0, 0);
            ClickCentre(::GetDlgItem(settings, IDOK));
        },
        [&] {
            // Whatever is still open is closed from inside, so that the test ends and says so.
            for (const WCHAR* title : {u"参数错误", u"通讯设置"})
                if (HWND w = ::FindWindowW(nullptr, title)) {
                    gaveUp = true;
                    ::PostMessageW(w, WM_CLOSE, 0, 0);
                }
        },
    };
    g_script = &script;
    SetTimer(0, 0, 500, &RunStep);
    ClickCentre(::GetDlgItem(logon.m_hWnd, 3)); // "通讯设置"
    for (int i = 0; i < 200 && !script.done(); ++i)
        Settle();
    g_script = nullptr;

    ASSERT_NE(HWND(0), settings) << "the button opened the settings";
    EXPECT_EQ(1168, focusAfterClick) << "a click gives the host box the keyboard";
    EXPECT_EQ(1169, focusAfterTab) << "Tab goes on from the host box to the port";
    EXPECT_EQ(1168, focusAfterBackTab) << "Shift+Tab goes back";
    EXPECT_EQ(CString(u"10.1.2.3"), hostShown);
    EXPECT_EQ(CString(u"8080"), portShown);
    EXPECT_EQ(1, typeShown) << "the drop-down's choice";
    EXPECT_FALSE(dropped) << "Return closed the list";
    ASSERT_TRUE(openAfterReturn) << "Return in the open list is the list's, not the dialog's";
    EXPECT_FALSE(gaveUp) << "the settings were not saved by their own 确定";
    EXPECT_EQ(1, theApp.m_nProxyType);
    EXPECT_EQ(CString(u"10.1.2.3"), theApp.m_strProxyServer);
    EXPECT_EQ(8080, theApp.m_nProxyPort);
    CProfile profile;
    ASSERT_EQ(0, profile.OpenReadOnly(0, u"\\SysParam"));
    CString host;
    DWORD port = 0, type = 0;
    profile.Read(u"ProxyServer", host);
    profile.Read(u"ProxyPort", port);
    profile.Read(u"UseProxyType", type);
    EXPECT_EQ(CString(u"10.1.2.3"), host) << "the settings were written";
    EXPECT_EQ(8080u, port);
    EXPECT_EQ(1u, type);
    logon.DestroyWindow();
}

// The indicator settings sheet runs modal over the frame: a click on the frame beside it leaves it
// on top and active, the frame disabled and deaf to clicks and keys; its labels show; OK closes it.
TEST_F(RealDisplayTest, TheIndicatorSettingsSheetStaysOnTopOfItsDisabledFrameAndClosesByOk)
{
    std::filesystem::create_directories(PathOf("profile/info"));
    Frame frame;
    Settle();
    CATTFigure figure(12, nullptr); // MACD
    CSetATTDlg sheet(u"设置技术分析曲线", CWnd::FromHandle(frame.hwnd));
    sheet.SetFigure(&figure);

    HWND shown = 0;
    bool frameEnabled = true, sheetActive = false, gaveUp = false;
    std::string tree;
    int statics = 0, inkless = 0;
    Script script;
    script.steps = {
        [&] {
            shown = ::FindWindowW(nullptr, u"设置技术分析曲线");
            frame.rec.Clear();
            qvtest::XClick(g_xDisplay, 40, 40); // on the frame, beside the sheet
        },
        [&] { qvtest::XKey(g_xDisplay, "F8"); },
        [&] {
            frameEnabled = ::IsWindowEnabled(frame.hwnd) != FALSE;
            sheetActive = ::GetActiveWindow() == shown;
            tree = qvtest::RunX(g_xDisplay, {"xwininfo", "-root", "-children"});
            const qvtest::ShownImage screen = qvtest::ScreenShot(g_xDisplay);
            qvtest::SaveShot(screen, "xvfb_indicator_settings");
            // The labels of the page on show, wherever the sheet keeps them.
            std::function<void(HWND)> visit = [&](HWND parent) {
                for (HWND h = ::GetWindow(parent, GW_CHILD); h != 0; h = ::GetWindow(h, GW_HWNDNEXT)) {
                    if (!::IsWindowVisible(h))
                        continue;
                    WCHAR cls[32] = {};
                    ::GetClassNameW(h, cls, 32);
                    CString text;
                    CWnd::FromHandle(h)->GetWindowText(text);
                    if (CString(cls).CompareNoCase(u"Static") == 0 && !text.Trim().IsEmpty()) {
                        ++statics;
                        const CRect r = ScreenRect(h);
                        if (qvtest::InkPixels(screen, r.left, r.top, r.Width(), r.Height()) == 0)
                            ++inkless;
                    }
                    visit(h);
                }
            };
            visit(shown);
        },
        [&] { ClickCentre(::GetDlgItem(shown, IDOK)); },
        [&] {
            if (HWND w = ::FindWindowW(nullptr, u"设置技术分析曲线")) {
                gaveUp = true;
                ::PostMessageW(w, WM_CLOSE, 0, 0);
            }
        },
    };
    g_script = &script;
    SetTimer(0, 0, 500, &RunStep);
    const INT_PTR answer = sheet.DoModal();
    for (int i = 0; i < 50 && !script.done(); ++i)
        Settle();
    g_script = nullptr;

    ASSERT_NE(HWND(0), shown) << "the sheet showed";
    EXPECT_FALSE(frameEnabled) << "a modal sheet keeps its frame disabled";
    EXPECT_TRUE(sheetActive) << "a click on the frame leaves the sheet active";
    char frameId[32], sheetId[32];
    std::snprintf(frameId, sizeof frameId, "0x%lx ", XIdOf(frame.hwnd));
    std::snprintf(sheetId, sizeof sheetId, "0x%lx ", XIdOf(shown));
    ASSERT_NE(std::string::npos, tree.find(frameId)) << tree;
    ASSERT_NE(std::string::npos, tree.find(sheetId)) << tree;
    EXPECT_LT(tree.find(sheetId), tree.find(frameId)) << "the sheet stays above the frame\n" << tree;
    for (const auto& m : frame.rec.MessagesOf(frame.hwnd)) {
        EXPECT_NE((UINT)WM_LBUTTONDOWN, m.message) << "a disabled frame takes no click";
        EXPECT_NE((UINT)WM_KEYDOWN, m.message) << "nor keys";
    }
    EXPECT_GE(statics, 1) << "the parameter page's label";
    EXPECT_EQ(0, inkless) << "every label of the page shows its text";
    EXPECT_FALSE(gaveUp) << "OK did not close the sheet";
    EXPECT_EQ(IDOK, answer);
}

// The colour page of the indicator sheet by mouse and keys: a line picked in the list shows its
// own colour, a colour picked in the open list (a picture combo) takes the line and drops the
// default tick, Down in the style combo picks a dash, and a click on 确定 then ends the sheet (it
// reopened the list) with colour and style applied.
TEST_F(RealDisplayTest, TheIndicatorColourPageTakesAPickedColourAndOkEndsTheSheet)
{
    std::filesystem::create_directories(PathOf("profile/info"));
    Frame frame;
    Settle();
    CATTFigure figure(12, nullptr); // MACD: DIF, DEA, MACD
    ASSERT_GE(figure.m_nLineCount, 2);
    figure.m_bDefaultColor = true;
    const int line1 = figure.m_nLineIndex[1];
    figure.m_property.crColor[line1] = RGB(0, 0, 255); // 蓝色, the list's 13th
    CSetATTDlg sheet(u"设置技术分析曲线", CWnd::FromHandle(frame.hwnd));
    sheet.SetFigure(&figure);
    CSetATTColorPage& page = sheet.m_pageColor;

    int shownForLine1 = -1, picked = -1, droppedAfterOk = 0;
    UINT tickAfterPick = BST_CHECKED;
    bool gaveUp = false, widthsAfterDash = true;
    Script script;
    script.steps = {
        [&] { sheet.SetActivePage(1); },
        [&] {
            // The second line, clicked where the list shows it.
            const QRect row = ShownRow(page.m_wndLines.m_hWnd, 1);
            qvtest::XClick(g_xDisplay, row.left() + 20, row.center().y());
        },
        [&] {
            shownForLine1 = page.m_wndColors.GetCurSel();
            HumanPress(page.m_wndColors.m_hWnd);
        },
        [&] {
            qvtest::RunX(g_xDisplay, {"xdotool", "mouseup", "1"});
        },
        [&] {
            qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_indicator_colour_list");
            // 红色, the tenth row, clicked where the open list shows it.
            const QRect row = ShownRow(0, 9);
            qvtest::XClick(g_xDisplay, row.left() + 40, row.center().y());
        },
        [&] {
            picked = page.m_wndColors.GetCurSel();
            tickAfterPick = page.IsDlgButtonChecked(1011);
            qvtest::XKey(g_xDisplay, "Tab"); // on to 线条种类
        },
        [&] { qvtest::XKey(g_xDisplay, "Down"); }, // a dash
        [&] {
            widthsAfterDash = page.m_wndWidths.IsWindowEnabled() != FALSE;
            ClickCentre(::GetDlgItem(sheet.m_hWnd, IDOK));
        },
        [&] {
            if (::IsWindow(page.m_wndColors.m_hWnd))
                droppedAfterOk = (int)page.m_wndColors.SendMessage(CB_GETDROPPEDSTATE, 0, 0);
            if (HWND w = ::FindWindowW(nullptr, u"设置技术分析曲线")) {
                gaveUp = true;
                page.m_wndColors.SendMessage(CB_SHOWDROPDOWN, FALSE, 0);
                ::PostMessageW(w, WM_CLOSE, 0, 0);
            }
        },
    };
    g_script = &script;
    SetTimer(0, 0, 500, &RunStep);
    const INT_PTR answer = sheet.DoModal();
    for (int i = 0; i < 50 && !script.done(); ++i)
        Settle();
    g_script = nullptr;

    EXPECT_EQ(12, shownForLine1) << "the combo shows the clicked line's own colour (蓝色)";
    EXPECT_EQ(9, picked) << "the clicked row (红色) is the pick";
    EXPECT_EQ((UINT)BST_UNCHECKED, tickAfterPick) << "a picked colour drops the default tick";
    EXPECT_EQ(0, droppedAfterOk) << "确定 does not open the list again";
    EXPECT_FALSE(gaveUp) << "确定 did not end the sheet";
    EXPECT_EQ(IDOK, answer);
    EXPECT_FALSE(widthsAfterDash) << "Down in 线条种类 picks a dash, which locks the width";
    EXPECT_EQ(RGB(255, 0, 0), figure.m_property.crColor[line1]);
    EXPECT_EQ(1, figure.m_property.byPenStyle[line1]);
    EXPECT_EQ(1, figure.m_property.byWidth[line1]);
    EXPECT_FALSE(figure.m_bDefaultColor);
}

// A drawn line's 基本线条配置框 by mouse: 线条颜色 opened and 红色 clicked, then 确定 ends the
// sheet with the colour (the click on 确定 opened the list again, over the button).
TEST_F(RealDisplayTest, AClickOnOkAfterAPictureComboPickEndsTheSheet)
{
    Frame frame;
    Settle();
    CFigureStyle style;
    CPropertySheet sheet(u"趋势线配置框", CWnd::FromHandle(frame.hwnd));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&style);

    int picked = -1, droppedAfterOk = 0;
    bool gaveUp = false;
    Script script;
    script.steps = {
        // A hand's click: the button comes up once the list is open under it.
        [&] { HumanPress(::GetDlgItem(style.m_hWnd, 1010)); },
        [&] {
            qvtest::RunX(g_xDisplay, {"xdotool", "mouseup", "1"});
        },
        [&] {
            const QRect row = ShownRow(0, 9); // 红色
            qvtest::XClick(g_xDisplay, row.left() + 40, row.center().y());
        },
        [&] {
            picked = (int)::SendDlgItemMessageW(style.m_hWnd, 1010, CB_GETCURSEL, 0, 0);
            qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_picture_combo_picked");
            ClickCentre(::GetDlgItem(sheet.m_hWnd, IDOK));
        },
        [&] {
            if (HWND w = ::FindWindowW(nullptr, u"趋势线配置框")) {
                droppedAfterOk = (int)::SendDlgItemMessageW(style.m_hWnd, 1010, CB_GETDROPPEDSTATE, 0, 0);
                qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_picture_combo_after_ok");
                gaveUp = true;
                ::SendDlgItemMessageW(style.m_hWnd, 1010, CB_SHOWDROPDOWN, FALSE, 0);
                ::PostMessageW(w, WM_CLOSE, 0, 0);
            }
        },
    };
    g_script = &script;
    SetTimer(0, 0, 500, &RunStep);
    const INT_PTR answer = sheet.DoModal();
    for (int i = 0; i < 50 && !script.done(); ++i)
        Settle();
    g_script = nullptr;

    EXPECT_EQ(9, picked) << "the clicked row (红色) is the pick";
    EXPECT_EQ(0, droppedAfterOk) << "确定 does not open the list again";
    EXPECT_FALSE(gaveUp) << "确定 did not end the sheet";
    EXPECT_EQ(IDOK, answer);
    EXPECT_EQ(RGB(255, 0, 0), style.m_crColor);
}

namespace {

// The after-hours download dialog with its log lines added as a run adds them.
class LoggingDownloadDlg : public CPHDownloadDlg
{
public:
    LoggingDownloadDlg() : CPHDownloadDlg(nullptr) {}
    using CPHDownloadDlg::AddLog;
};

// The vertical scroll bar of the toolkit list or text inside a control window.
QScrollBar* VerticalBarOf(HWND hwnd)
{
    auto* w = static_cast<QWidget*>(QvWindowWidget(hwnd));
    auto* area = w != nullptr ? w->findChild<QAbstractScrollArea*>() : nullptr;
    return area != nullptr ? area->verticalScrollBar() : nullptr;
}

// Wheel notches through the server over the centre of a window: button 4 up, 5 down.
void WheelOver(HWND hwnd, int button, int notches)
{
    const CRect r = ScreenRect(hwnd);
    for (int i = 0; i < notches; ++i)
        qvtest::XClick(g_xDisplay, r.CenterPoint().x, r.CenterPoint().y, button);
    Settle();
}

} // namespace

// The after-hours download log keeps its newest line in view as lines are added, and the wheel
// over it scrolls it back and forth (a click elsewhere has the focus); the board picker's tree
// scrolls under the wheel too.
TEST_F(RealDisplayTest, TheWheelScrollsTheDownloadLogAndTheBoardTreeAndTheLogFollowsItsNewestLine)
{
    Frame frame;
    LoggingDownloadDlg dlg;
    dlg.m_bModeless = true;
    ASSERT_TRUE(dlg.Create(IDD_PHDOWNLOAD, CWnd::FromHandle(frame.hwnd)));
    dlg.ShowWindow(SW_SHOW);
    Settle();
    const HWND log = ::GetDlgItem(dlg.m_hWnd, 1038);
    QScrollBar* bar = VerticalBarOf(log);
    ASSERT_NE(nullptr, bar);
    for (int i = 1; i <= 60; ++i) {
        CString line;
        line.Format(u"[日线数据]第%d行", i);
        dlg.AddLog(line);
    }
    Settle();
    ASSERT_GT(bar->maximum(), 0) << "sixty lines do not fit the log";
    auto* text = static_cast<QWidget*>(QvWindowWidget(log))->findChild<QPlainTextEdit*>();
    ASSERT_NE(nullptr, text);
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    const QRect newest = text->cursorRect(end);
    EXPECT_TRUE(newest.top() >= 0 && newest.bottom() <= text->viewport()->height())
        << "the log shows its newest line: " << newest.top() << ".." << newest.bottom();
    qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_download_log");

    ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDCANCEL));
    const int atEnd = bar->value();
    WheelOver(log, 4, 3);
    const int afterUp = bar->value();
    EXPECT_LT(afterUp, atEnd) << "the wheel up scrolls the log back";
    WheelOver(log, 5, 1);
    EXPECT_GT(bar->value(), afterUp) << "the wheel down scrolls it on";
    dlg.DestroyWindow();

    CBanKuaiSelDlg picker(0, 0, CWnd::FromHandle(frame.hwnd));
    ASSERT_TRUE(picker.Create(IDD_BANKUAI_SEL, CWnd::FromHandle(frame.hwnd)));
    picker.ShowWindow(SW_SHOW);
    CTreeCtrl& tree = picker.Tree();
    for (HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root))
        tree.Expand(root, TVE_EXPAND);
    tree.SelectItem(tree.GetRootItem());
    tree.EnsureVisible(tree.GetRootItem());
    Settle();
    QScrollBar* treeBar = VerticalBarOf(tree.m_hWnd);
    ASSERT_NE(nullptr, treeBar);
    ASSERT_GT(treeBar->maximum(), 0) << "the system lists do not fit the tree";
    ::SetFocus(::GetDlgItem(picker.m_hWnd, IDOK));
    WheelOver(tree.m_hWnd, 5, 2);
    EXPECT_GT(treeBar->value(), 0) << "the wheel down scrolls the tree";
    picker.DestroyWindow();
}

namespace {

// The texts the open dialog on the screen shows: its labels, buttons and column headings.
QStringList ShownDialogTexts()
{
    QStringList texts;
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr)
        return texts;
    texts << dialog->windowTitle();
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts << button->text();
    for (auto* header : dialog->findChildren<QHeaderView*>())
        if (header->isVisible() && header->model() != nullptr)
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
    return texts;
}

// Steps run one by one from the toolkit's timers: the file dialog is the toolkit's own and runs
// the toolkit's loop. A step that says it is not done yet is tried again 100 ms later, so that the
// script follows the dialog rather than a clock (a loaded machine takes its time).
struct ToolkitScript
{
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    bool done() const { return next >= steps.size(); }
};

void RunToolkitSteps(ToolkitScript* script, int delay = 100)
{
    QTimer::singleShot(delay, [script] {
        if (script->done())
            return;
        if (script->steps[script->next]())
            ++script->next;
        RunToolkitSteps(script);
    });
}

// Lets the toolkit run until the script has taken all its steps (30 s at most).
void FinishToolkitSteps(const ToolkitScript& script)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!script.done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The modal file dialog once it is shown and has the keyboard.
QFileDialog* ActiveFileDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() && QApplication::activeWindow() == dialog ? dialog : nullptr;
}

// A step that ends the script's wait for the dialog to close: done once no modal dialog is left;
// past `deadline` it closes the dialog and notes that it gave up.
std::function<bool()> GiveUpAfter(std::chrono::steady_clock::time_point* deadline, bool* gaveUp)
{
    return [deadline, gaveUp] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr)
            return true;
        if (std::chrono::steady_clock::now() < *deadline)
            return false;
        *gaveUp = true;
        w->close();
        return true;
    };
}

QAbstractButton* ShownButton(const QString& text)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr)
        return nullptr;
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// 委托 > 设置委托程序's open dialog speaks the program's language: its labels, buttons and
// column headings in Chinese; a typed name and Enter choose the file, a click on 取消 cancels.
TEST_F(RealDisplayTest, TheOpenFileDialogShowsChineseTextsAndTakesKeysAndClicks)
{
    Frame frame;
    Settle();
    std::filesystem::create_directories(PathOf("trade"));
    WriteBytes(PathOf("trade/trade.sh"), "#!/bin/sh\n");
    const CString folder = WinPath() + u"\\trade";

    QStringList texts;
    bool gaveUp = false;
    auto deadline = std::chrono::steady_clock::time_point::max();
    ToolkitScript script;
    script.steps = {
        [&] {
            if (ActiveFileDialog() == nullptr)
                return false;
            texts = ShownDialogTexts();
            qvtest::SaveShot(qvtest::ScreenShot(g_xDisplay), "xvfb_open_file_dialog");
            qvtest::XType(g_xDisplay, "trade.sh");
            return true;
        },
        [&] {
            // Return once the name is in the dialog's name field.
            QFileDialog* dialog = ActiveFileDialog();
            if (dialog == nullptr)
                return false;
            bool typedIn = false;
            for (auto* edit : dialog->findChildren<QLineEdit*>())
                typedIn = typedIn || (edit->isVisible() && edit->text() == QStringLiteral("trade.sh"));
            if (!typedIn)
                return false;
            qvtest::XKey(g_xDisplay, "Return");
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            return true;
        },
        GiveUpAfter(&deadline, &gaveUp),
    };
    RunToolkitSteps(&script, 500);
    CFileDialog typed(TRUE, nullptr, nullptr, 6, nullptr, CWnd::FromHandle(frame.hwnd));
    typed.m_ofn.lpstrInitialDir = folder;
    const INT_PTR typedAnswer = typed.DoModal();
    FinishToolkitSteps(script);

    const QString all = texts.join(QLatin1Char('|'));
    for (const char* english :
         {"Look in", "File name", "Files of type", "Open", "Cancel", "Name", "Size", "Type", "Date Modified"})
        EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << all.toStdString();
    for (const char* chinese : {"查找范围", "文件名", "文件类型", "打开", "取消", "名称", "类型", "修改日期"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(chinese))) << chinese << " not in " << all.toStdString();
    EXPECT_FALSE(gaveUp) << "Enter did not take the typed name";
    EXPECT_EQ(IDOK, typedAnswer);
    EXPECT_EQ(0, typed.GetPathName().Right(9).Compare(u"\\trade.sh")) << QvToUtf8(typed.GetPathName());

    bool clicked = false;
    deadline = std::chrono::steady_clock::time_point::max();
    ToolkitScript clicks;
    clicks.steps = {
        [&] {
            if (ActiveFileDialog() == nullptr)
                return false;
            QAbstractButton* cancel = ShownButton(QStringLiteral("取消"));
            if (cancel == nullptr)
                return false;
            const QPoint at = cancel->mapToGlobal(cancel->rect().center());
            qvtest::XClick(g_xDisplay, at.x(), at.y());
            clicked = true;
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            return true;
        },
        GiveUpAfter(&deadline, &gaveUp),
    };
    RunToolkitSteps(&clicks, 500);
    CFileDialog cancelled(TRUE, nullptr, nullptr, 6, nullptr, CWnd::FromHandle(frame.hwnd));
    const INT_PTR cancelAnswer = cancelled.DoModal();
    FinishToolkitSteps(clicks);
    EXPECT_TRUE(clicked) << "the dialog shows 取消";
    EXPECT_FALSE(gaveUp) << "a click on 取消 did not close the dialog";
    EXPECT_EQ(IDCANCEL, cancelAnswer);
}
