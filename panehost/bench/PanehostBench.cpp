// Speed of the layout framework: building a frame of 30 units from its description (beside 30
// bare windows), relaying 30 units out after a resize (beside 30 bare moves), and a broadcast
// command to 100 units. This file holds the program's main: windows need the GUI application.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostHelper.h"
#include "panehost/PanehostView.h"
#include "panehost/PanehostWnd.h"
#include "platform/App.h"
#include "platform/Startup.h"

namespace {

// Runs timed loops against one application object, built on first use, whose main window is given
// two generated frames, F30 and F100. The frame benchmarks close whatever is open, open a frame by
// name and work on the active child; the bare-window ones do similar work on plain windows for
// comparison. Closing and destroying windows stays outside the measured time. The platform has to
// be started before the first benchmark and shut down after the main window is gone.
constexpr GUID kUnitGuid = {0x44444444, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// A unit with no content of its own, so that the framework's cost dominates. It answers 1 to
// command 77, which the broadcast benchmark sends, and 0 to others.
class BenchUnit : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(BenchUnit)
public:
    GUID GetGUID() override { return kUnitGuid; }
    LRESULT ProcessCommand(UINT id, LPARAM) override { return id == 77; }
};
IMPLEMENT_DYNCREATE(BenchUnit, CBaseUnitWnd)

void Pump()
{
    // Takes messages until the queue is empty and returns without waiting for more.
    MSG msg;
    while (::PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A frame of n units split in a chain of lines, alternately vertical and horizontal, each unit
// getting an equal share.
std::string Frame(const std::string& name, int n)
{
    std::string units, refs, splits;
    for (int i = 0; i < n; ++i) {
        std::string u = std::string("U") + std::to_string(i);
        // The GUID is kUnitGuid written as text; the two must stay equal for the registry to find
        // BenchUnit.
        units += "<BaseUnit><NAME>" + u +
                 "</NAME><GUID>44444444-0001-0002-0304-05060708090A</GUID>"
                 "<LOCATION X=\"0\" Y=\"0\"/><SIZE CX=\"10\" CY=\"10\"/><BORDERSTYLE>1</BORDERSTYLE>"
                 "<LEFTRATE>0</LEFTRATE><TOPRATE>0</TOPRATE><RIGHTRATE>0</RIGHTRATE><BOTTOMRATE>0</BOTTOMRATE>"
                 "</BaseUnit>";
        refs += "<BaseUnit NAME=\"" + u + "\" PARAM=\"ID=" + std::to_string(i) + ";\"/>";
        if (i < n - 1) {
            // Split i holds unit i and the next split, except the last, which holds the last two
            // units. The rate 1/(n-i) evens out the shares: for n = 30, S0 gives U0 1/30, S1 gives
            // U1 1/29 of the remaining 29/30, again 1/30, and S28 halves what is left between U28
            // and U29.
            std::string right = std::string(i == n - 2 ? "U" : "S") + std::to_string(i == n - 2 ? n - 1 : i + 1);
            splits += "<SPLIT NAME=\"S" + std::to_string(i) + "\" TYPE=\"" + (i % 2 ? "H_LINE" : "V_LINE") +
                      "\" LEFT=\"" + u + "\" RIGHT=\"" + right + "\" LRATE=\"" + std::to_string(1.0 / (n - i)) + "\"/>";
        }
    }
    return "<Panehost><NAME>" + name + "</NAME><HELPER><GUID>8B7ABE7C-D4E1-43B5-BC2E-A70713BCCAA9</GUID></HELPER>" +
           units + "<STYLE><NAME>" + name + "s</NAME>" + refs + splits + "</STYLE></Panehost>";
}

struct Program
{
    // Members are built in this order, so the application object exists before the main window
    // object.
    CWinApp app {u"PanehostBench"};
    CPanehostWnd* main = new CPanehostWnd;
    Program()
    {
        // Both prototypes may be locals, since registration reads only their GUID and class. It
        // comes before InitializeByDoc so that the classes can already be looked up when the
        // descriptions arrive.
        BenchUnit unit;
        CPanehostDoc::RegisterBaseWnd(&unit);
        CPanehostHelper helper;
        CPanehostDoc::RegisterBaseHelper(&helper);
        auto* tpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CPanehostDoc), RUNTIME_CLASS(CPanehostChildWnd),
                                          RUNTIME_CLASS(CPanehostView));
        app.AddDocTemplate(tpl);
        main->LoadFrame(0, WS_OVERLAPPEDWINDOW);
        main->SetWindowPos(nullptr, 0, 0, 1024, 768, SWP_NOZORDER);
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        std::string text = "<r>" + Frame("F30", 30) + Frame("F100", 100) + "</r>";
        main->InitializeByDoc(tpl, CString {CStringA(text.c_str())});
        Pump();
    }
    CPanehostChildWnd* Active() { return DYNAMIC_DOWNCAST(CPanehostChildWnd, main->MDIGetActive()); }
    void CloseAll()
    {
        // Relies on SendMessage returning only after the child is gone, so that the next Active()
        // finds another child or null.
        while (CPanehostChildWnd* c = Active())
            c->SendMessage(WM_CLOSE);
        Pump();
    }
};

Program& TheProgram()
{
    // Built on the first call, which main makes possible only after platform startup, and never
    // deleted, so no destructor runs after the platform's shutdown.
    static Program* p = new Program;
    return *p;
}

void BM_BuildFrameOf30Units(benchmark::State& state)
{
    Program& p = TheProgram();
    p.CloseAll();
    for (auto _ : state) {
        p.main->OnPanehostOpen(u"F30");
        // Only the opening is timed. The count check keeps a frame that failed to build from
        // passing as a fast one.
        state.PauseTiming();
        if (!p.Active() || p.Active()->GetPanehostDoc()->GetBaseUnitWndCount() != 30)
            state.SkipWithError("the frame did not open with 30 units");
        p.CloseAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFrameOf30Units)->Unit(benchmark::kMillisecond);

void BM_Create30BareWindows(benchmark::State& state)
{
    // The floor: windows of the units' own sizes under a view of the frame's size, shown.
    Program& p = TheProgram();
    p.CloseAll();
    p.main->OnPanehostOpen(u"F30");
    // The rectangles are copied from a real frame, which is then closed before timing starts.
    // CRect takes edges, not sizes: m_nX 10 with m_nCX 30 gives a right edge of 40.
    std::vector<CRect> rects;
    CPanehostDoc* doc = p.Active()->GetPanehostDoc();
    for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i) {
        const CBaseUnitInfo* r = doc->GetBaseUnitWnd(i)->GetBaseUnitInfo();
        rects.emplace_back(r->m_nX, r->m_nY, r->m_nX + r->m_nCX, r->m_nY + r->m_nCY);
    }
    CRect client;
    ::GetClientRect(p.main->m_hWndMDIClient, &client);
    p.CloseAll();
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, u"floor", WS_CHILD | WS_VISIBLE, client, CWnd::FromHandle(p.main->m_hWndMDIClient),
                        0);
        CWnd windows[30];
        for (int i = 0; i < 30; ++i)
            windows[i].CreateEx(0, nullptr, u"bare", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, rects[i], &parent, 0);
        state.PauseTiming();
        // Children go before their parent, whose destruction would otherwise take their windows
        // along.
        for (auto& w : windows)
            w.DestroyWindow();
        parent.DestroyWindow();
        Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create30BareWindows)->Unit(benchmark::kMillisecond);

void BM_Relayout30UnitsAfterResize(benchmark::State& state)
{
    Program& p = TheProgram();
    p.CloseAll();
    p.main->OnPanehostOpen(u"F30");
    CView* view = p.Active()->GetActiveView();
    int i = 0;
    for (auto _ : state) {
        // The size alternates between 1000 x 700 and 1016 x 712, so no pass repeats the rectangle
        // of the one before.
        CRect rc(0, 0, 1000 + (i & 1) * 16, 700 + (i & 1) * 12);
        ++i;
        view->CalcWindowRect(&rc);
    }
    Pump();
}
BENCHMARK(BM_Relayout30UnitsAfterResize)->Unit(benchmark::kMicrosecond);

void BM_Move30BareWindows(benchmark::State& state)
{
    Program& p = TheProgram();
    CWnd parent;
    parent.CreateEx(0, nullptr, u"floor", WS_CHILD | WS_VISIBLE, 0, 0, 1000, 700, p.main->m_hWndMDIClient, 0);
    CWnd windows[30];
    for (auto& w : windows)
        w.CreateEx(0, nullptr, u"bare", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent.m_hWnd, 0);
    int i = 0;
    for (auto _ : state) {
        // The size flips between 160 x 130 and 164 x 134 so that each pass changes every window.
        // The grid has six columns: k = 7 lands at (160, 130) and k = 29 at (800, 520), inside the
        // 1000 x 700 parent.
        int grow = (i++ & 1) * 4;
        for (int k = 0; k < 30; ++k)
            windows[k].SetWindowPos(nullptr, (k % 6) * 160, (k / 6) * 130, 160 + grow, 130 + grow, SWP_NOZORDER);
    }
    for (auto& w : windows)
        w.DestroyWindow();
    parent.DestroyWindow();
    Pump();
}
BENCHMARK(BM_Move30BareWindows)->Unit(benchmark::kMicrosecond);

void BM_BroadcastTo100Units(benchmark::State& state)
{
    Program& p = TheProgram();
    p.CloseAll();
    p.main->OnPanehostOpen(u"F100");
    // After SkipWithError the loop below runs no pass, but CloseAll still clears up.
    if (!p.Active() || p.Active()->GetPanehostDoc()->GetBaseUnitWndCount() != 100)
        state.SkipWithError("the frame did not open with 100 units");
    for (auto _ : state)
        CBaseUnitWnd::BroadcastCommand(77, 0);
    p.CloseAll();
}
BENCHMARK(BM_BroadcastTo100Units)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable at startup, so it must be set before that. Offscreen lets the program
    // run without a display; a value the caller has set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter selected no benchmark, this call is the one that builds the program. The pointer
    // is cleared first so that the application does not refer to a window being destroyed.
    TheProgram().app.m_pMainWnd = nullptr;
    TheProgram().main->DestroyWindow();
    AfxPlatformShutdown();
    return 0;
}
