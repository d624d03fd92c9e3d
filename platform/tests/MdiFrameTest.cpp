// The document/view and MDI classes: a template opens documents in MDI child frames; activation
// sends WM_MDIACTIVATE to the child losing it, then to the child gaining it; the active child is
// on top, so walking GW_HWNDNEXT from it visits the others; a maximised child's client covers the
// MDI client; closing a child frees its view and document and activates the next child; a frame
// lays its view out through the view's CalcWindowRect; a class-library exception thrown by a
// handler ends that message with a log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/DocView.h"
#include "platform/Exceptions.h"
#include "platform/KitFrames.h"
#include "testing/UiInput.h"

using namespace qvtest;

namespace {

struct Event
{
    std::string what;
    HWND a;
    HWND b;
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;
int g_docsAlive = 0;

class TestDoc : public CDocument
{
    DECLARE_DYNCREATE(TestDoc)
public:
    TestDoc() { ++g_docsAlive; }
    ~TestDoc() override { --g_docsAlive; }
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestView : public CView
{
    DECLARE_DYNCREATE(TestView)
public:
    int initialUpdates = 0;
    CRect lastCalc;
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { ++initialUpdates; }
    void CalcWindowRect(LPRECT rc, UINT adjust) override
    {
        CView::CalcWindowRect(rc, adjust);
        lastCalc = *rc;
    }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { AfxThrowInvalidArgException(); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class TestChild : public CBCGPMDIChildWnd
{
    DECLARE_DYNCREATE(TestChild)
public:
    void OnMDIActivate(BOOL activate, CWnd* on, CWnd* off) override
    {
        CBCGPMDIChildWnd::OnMDIActivate(activate, on, off);
        g_events.push_back({activate ? "activate" : "deactivate", on ? on->m_hWnd : 0, off ? off->m_hWnd : 0});
    }
};
IMPLEMENT_DYNCREATE(TestChild, CBCGPMDIChildWnd)

struct MdiFixture : ::testing::Test
{
    CWinApp app {u"MdiFrameTest"};
    CBCGPMDIFrameWnd* main = new CBCGPMDIFrameWnd;
    CMultiDocTemplate* tpl =
        new CMultiDocTemplate(0, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestChild), RUNTIME_CLASS(TestView));
    void SetUp() override
    {
        g_events.clear();
        app.AddDocTemplate(tpl);
        ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW));
        main->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOZORDER);
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr; // no WM_QUIT for the test's loop
        main->DestroyWindow();
        PumpMessages();
    }
    TestChild* Open()
    {
        CDocument* doc = tpl->CreateNewDocument();
        auto* frame = static_cast<TestChild*>(tpl->CreateNewFrame(doc, nullptr));
        tpl->InitialUpdateFrame(frame, doc, TRUE);
        frame->ActivateFrame(SW_MAXIMIZE);
        PumpMessages();
        return frame;
    }
};

TEST_F(MdiFixture, OpeningActivatesInSystemOrderAndMaximises)
{
    TestChild* a = Open();
    TestChild* b = Open();
    EXPECT_EQ(main->MDIGetActive(), b);
    EXPECT_EQ(main->GetActiveFrame(), b);
    // Only the activation pair of the second opening; the first child had nobody to lose it.
    std::vector<Event> expected {
        {"activate", a->m_hWnd, 0}, {"deactivate", b->m_hWnd, a->m_hWnd}, {"activate", b->m_hWnd, a->m_hWnd}};
    EXPECT_EQ(g_events, expected);

    // The view: one initial update, its document, its frame.
    auto* view = static_cast<TestView*>(b->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(view->GetParentFrame(), b);
    EXPECT_EQ(main->GetActiveDocument(), view->GetDocument());
    EXPECT_EQ(b->GetActiveDocument(), view->GetDocument());

    // Maximised: the child's client is the MDI client's client; the view fills it.
    RECT mdi, child, viewRc;
    ::GetClientRect(main->m_hWndMDIClient, &mdi);
    b->GetClientRect(&child);
    view->GetClientRect(&viewRc);
    EXPECT_EQ(CRect(child), CRect(mdi));
    EXPECT_EQ(CRect(viewRc), CRect(mdi));
    EXPECT_EQ(view->lastCalc, CRect(mdi));
    BOOL maximized = FALSE;
    main->MDIGetActive(&maximized);
    EXPECT_TRUE(maximized);

    // Walking from the active child reaches the other.
    CWnd* next = main->GetActiveFrame()->GetWindow(GW_HWNDNEXT);
    EXPECT_EQ(next, a);

    // Re-activating the first: it comes on top and the walk now reaches the second.
    g_events.clear();
    a->ActivateFrame(-1);
    expected = {{"deactivate", a->m_hWnd, b->m_hWnd}, {"activate", a->m_hWnd, b->m_hWnd}};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(main->GetActiveFrame()->GetWindow(GW_HWNDNEXT), b);
}

TEST_F(MdiFixture, ClosingAChildFreesItsDocumentAndActivatesTheNext)
{
    TestChild* a = Open();
    TestChild* b = Open();
    EXPECT_EQ(g_docsAlive, 2);
    HWND bh = b->m_hWnd;
    g_events.clear();
    b->SendMessage(WM_CLOSE);
    PumpMessages();
    EXPECT_FALSE(::IsWindow(bh));
    EXPECT_EQ(g_docsAlive, 1);
    EXPECT_EQ(main->MDIGetActive(), a);
    std::vector<Event> expected {{"activate", a->m_hWnd, bh}};
    EXPECT_EQ(g_events, expected);
    POSITION pos = tpl->GetFirstDocPosition();
    EXPECT_EQ(tpl->GetNextDoc(pos), a->GetActiveDocument());
    EXPECT_EQ(pos, nullptr);
}

TEST_F(MdiFixture, ResizingTheMainFrameRelaysTheMaximisedChild)
{
    TestChild* a = Open();
    auto* view = static_cast<TestView*>(a->GetActiveView());
    main->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOMOVE);
    PumpMessages();
    RECT mdi;
    ::GetClientRect(main->m_hWndMDIClient, &mdi);
    EXPECT_EQ(view->lastCalc, CRect(mdi));
}

TEST_F(MdiFixture, ClassLibraryExceptionEndsOnlyTheMessage)
{
    TestChild* a = Open();
    CView* view = a->GetActiveView();
    EXPECT_EQ(view->SendMessage(WM_KEYDOWN, 'A', 0), 0);
    EXPECT_TRUE(::IsWindow(view->m_hWnd));
}

TEST(WinApp, IsTheGuiThreadsObjectAndLoadsStandardCursors)
{
    {
        CWinApp app(u"Quotaris");
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetThread(), &app);
        EXPECT_EQ(std::u16string(app.m_pszAppName), u"Quotaris");
        EXPECT_NE(app.LoadStandardCursor(IDC_SIZEWE), (HCURSOR)0);
        EXPECT_NE(app.LoadStandardCursor(IDC_SIZENS), app.LoadStandardCursor(IDC_SIZEWE));
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetThread(), nullptr);
}

} // namespace
