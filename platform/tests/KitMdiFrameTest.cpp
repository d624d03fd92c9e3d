// The kit's MDI frame as the program builds its main window: caption-less, its menu from the
// frame's menu resource on the menu bar, bars docked in RecalcLayout with the MDI client in the
// rest, the menu bar carrying the window buttons of a maximised page (or the frame's own once the
// frame put them there), the workspace state saved on close and applied on the next LoadFrame.
#include <gtest/gtest.h>

#include <string>

#include "platform/App.h"
#include "platform/DocView.h"
#include "platform/KitFrames.h"
#include "platform/tests/KitTestSupport.h"
#include "testing/TempFolder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

class PageDoc : public CDocument
{
    DECLARE_DYNCREATE(PageDoc)
};
IMPLEMENT_DYNCREATE(PageDoc, CDocument)

// A page that draws a little chart, so the picture shows where the MDI client is.
class PageView : public CView
{
    DECLARE_DYNCREATE(PageView)
public:
    void OnDraw(CDC* dc) override
    {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, RGB(0, 0, 0));
        dc->FillSolidRect(rc.left, rc.top + rc.Height() / 2, rc.Width(), 1, RGB(128, 0, 0));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc->m_hDC, pen);
        MoveToEx(dc->m_hDC, rc.left, rc.top + rc.Height() / 2, nullptr);
        for (int x = rc.left; x < rc.right; x += 8)
            LineTo(dc->m_hDC, x,
                   rc.top + rc.Height() / 2 - ((x / 8) % 16 < 8 ? (x / 8) % 8 : 8 - (x / 8) % 8) * rc.Height() / 40);
        SelectObject(dc->m_hDC, old);
        DeleteObject(pen);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 0));
        SelectObject(dc->m_hDC, GetStockObject(DEFAULT_GUI_FONT));
        TextOutW(dc->m_hDC, rc.left + 6, rc.top + 4, u"上证指数 分时走势", 9);
    }

protected:
    afx_msg void OnSize(UINT, int, int) { Invalidate(); } // the drawing follows the size
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PageView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()
IMPLEMENT_DYNCREATE(PageView, CView)

class PageFrame : public CBCGPMDIChildWnd
{
    DECLARE_DYNCREATE(PageFrame)
};
IMPLEMENT_DYNCREATE(PageFrame, CBCGPMDIChildWnd)

class KitMainFrame : public CBCGPMDIFrameWnd
{
    DECLARE_DYNCREATE(KitMainFrame)
public:
    CBCGPMenuBar m_wndMenuBar;
    CBCGPToolBar m_wndToolBar;
    CTestStatusBar m_wndStatus;
    static inline int closes = 0;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        if (!CBCGPMDIFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.style = 0x808F0000; // no caption: the menu bar carries the window buttons
        return TRUE;
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        if (CBCGPMDIFrameWnd::OnCreate(cs) == -1)
            return -1;
        CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManagerXP));
        if (!m_wndMenuBar.Create(this, 0x50402808, AFX_IDW_MENUBAR))
            return -1;
        m_wndMenuBar.SetBarStyle((m_wndMenuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC) & 0xFFBFF0FF);
        EnableDocking(CBRS_ALIGN_ANY);
        m_wndMenuBar.EnableDocking(CBRS_TOP);
        DockControlBar(&m_wndMenuBar);
        if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, 134) ||
            !m_wndToolBar.LoadToolBar(kToolBarId))
            return -1;
        m_wndToolBar.SetWindowText(u"绘图工具");
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        CRect rc;
        GetClientRect(&rc);
        rc.top = rc.bottom - 40;
        if (!m_wndStatus.Create(AfxRegisterWndClass(0x30AB, LoadCursorW(0, IDC_ARROW)), nullptr, 0x56008200, rc, this,
                                15))
            return -1;
        m_wndStatus.EnableDocking(CBRS_ALIGN_BOTTOM);
        DockControlBar(&m_wndStatus);
        return 0;
    }
    afx_msg void OnClose()
    {
        ++closes;
        CBCGPMDIFrameWnd::OnClose();
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi) { mmi->ptMinTrackSize.x = 650; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(KitMainFrame, CBCGPMDIFrameWnd)
BEGIN_MESSAGE_MAP(KitMainFrame, CBCGPMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

struct KitMdi : TempWorkFolder
{
    CWinApp app {u"KitMdiFrameTest"};
    CBCGPWorkspace workspace {TRUE};
    KitMainFrame* main = nullptr;
    CMultiDocTemplate* tpl =
        new CMultiDocTemplate(kMenuId, RUNTIME_CLASS(PageDoc), RUNTIME_CLASS(PageFrame), RUNTIME_CLASS(PageView));

    void SetUp() override
    {
        TempWorkFolder::SetUp();
        RegisterKitTestResources();
        app.AddDocTemplate(tpl);
        workspace.SetApplicationKey(u"Software\\Quotaris Applications Register\\Quotaris");
        MakeMain();
    }
    void MakeMain()
    {
        main = new KitMainFrame;
        ASSERT_TRUE(main->LoadFrame(kMenuId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        main->SetWindowPos(nullptr, 0, 0, 960, 600, SWP_NOZORDER);
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        PumpMessages();
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr; // no WM_QUIT for the test's loop
        if (main && IsWindow(main->GetSafeHwnd()))
            main->DestroyWindow();
        PumpMessages();
        BCGCBProCleanUp();
        TempWorkFolder::TearDown();
    }
    PageFrame* Open()
    {
        CDocument* doc = tpl->CreateNewDocument();
        auto* frame = static_cast<PageFrame*>(tpl->CreateNewFrame(doc, nullptr));
        tpl->InitialUpdateFrame(frame, doc, TRUE);
        frame->ActivateFrame(SW_MAXIMIZE);
        PumpMessages();
        return frame;
    }
    CRect InMain(HWND hwnd) const
    {
        CRect r;
        ::GetWindowRect(hwnd, &r);
        main->ScreenToClient(&r);
        return r;
    }
};

} // namespace

TEST_F(KitMdi, TheMenuBarShowsTheFramesMenuAndTheMdiClientGetsWhatTheBarsLeave)
{
    EXPECT_NE(main->GetStyle() & WS_CAPTION, DWORD(WS_CAPTION)); // a border, no caption
    ASSERT_EQ(main->m_wndMenuBar.GetCount(), 7);
    EXPECT_EQ(main->m_wndMenuBar.GetButton(0)->m_strText, CString(u"系统"));
    CRect client;
    main->GetClientRect(&client);
    CRect menu = InMain(main->m_wndMenuBar.GetSafeHwnd()), tools = InMain(main->m_wndToolBar.GetSafeHwnd()),
          status = InMain(main->m_wndStatus.GetSafeHwnd()), mdi = InMain(main->m_hWndMDIClient);
    EXPECT_EQ(menu.top, 0);
    EXPECT_EQ(tools.top, menu.bottom);
    EXPECT_EQ(status, CRect(0, client.bottom - 40, client.right, client.bottom));
    EXPECT_EQ(mdi.top, tools.bottom);
    EXPECT_EQ(mdi.bottom, status.top);

    // Hiding the tool bar through the frame gives its strip to the MDI client.
    main->ShowControlBar(&main->m_wndToolBar, FALSE, FALSE, FALSE);
    PumpMessages();
    EXPECT_EQ(InMain(main->m_hWndMDIClient).top, menu.bottom);
}

TEST_F(KitMdi, AMaximisedPagesButtonsRideOnTheMenuBarUntilTheFrameShowsItsOwn)
{
    KitMainFrame::closes = 0;
    PageFrame* first = Open();
    CBCGPMenuBar& bar = main->m_wndMenuBar;
    EXPECT_EQ(bar.GetMaximizeWnd(), first->GetSafeHwnd());
    EXPECT_FALSE(bar.GetSysButtonRect(SC_MINIMIZE).IsRectEmpty());
    PageFrame* second = Open();
    EXPECT_EQ(bar.GetMaximizeWnd(), second->GetSafeHwnd());

    // The program shows the main window's own buttons (it has no caption); opening a page keeps them.
    bar.SetMaximizeMode(TRUE, main, TRUE);
    main->MDIActivate(first);
    PumpMessages();
    EXPECT_EQ(bar.GetMaximizeWnd(), main->GetSafeHwnd());
    app.m_pMainWnd = nullptr; // closing it posts no WM_QUIT into the tests' loop
    {
        CRect close = bar.GetSysButtonRect(SC_CLOSE);
        ASSERT_FALSE(close.IsRectEmpty());
        CPoint p = close.CenterPoint();
        bar.ScreenToClient(&p);
        Click(bar.GetSafeHwnd(), p.x, p.y);
        PumpMessages();
    }
    main = nullptr; // closed: the frame deleted itself
    EXPECT_EQ(KitMainFrame::closes, 1);
}

TEST_F(KitMdi, TheMainFrameWithAPageAsAPersonSeesIt)
{
    Open();
    main->ShowWindow(SW_MAXIMIZE);
    main->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
    main->m_wndMenuBar.SetMaximizeMode(TRUE, main, TRUE);
    PumpMessages();
    EXPECT_FALSE(SaveWindowPng(main->GetSafeHwnd(), "kit_mdi_main_frame").empty());
}

TEST_F(KitMdi, ClosingSavesTheBarsAndTheNextFrameTakesThemBack)
{
    main->ShowControlBar(&main->m_wndToolBar, FALSE, FALSE, FALSE);
    app.m_pMainWnd = nullptr; // closing it posts no WM_QUIT into the tests' loop
    main->SendMessage(WM_CLOSE);
    PumpMessages();
    main = nullptr;
    std::string ini = ReadBytes(PathOf("config/Registry.ini"));
    EXPECT_NE(ini.find("ControlBar-134]"), std::string::npos) << ini;

    MakeMain();
    EXPECT_FALSE(main->m_wndToolBar.IsVisible());
    EXPECT_TRUE(main->m_wndMenuBar.IsVisible());
    EXPECT_EQ(InMain(main->m_hWndMDIClient).top, InMain(main->m_wndMenuBar.GetSafeHwnd()).bottom);
}
