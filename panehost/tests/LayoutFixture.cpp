// The running layout of the framework's tests.
#include "LayoutFixture.h"

#include "testing/UiInput.h"

namespace unittest {

// The answers are static because frames make their helpers from the registered class; a test can
// set them without holding a helper object. Start puts both back to 0.
LRESULT RecordingHelper::s_closeAnswer = 0;
LRESULT RecordingHelper::s_keyAnswer = 0;
IMPLEMENT_DYNCREATE(RecordingHelper, CPanehostHelper)

LRESULT RecordingHelper::ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    // WM_CLOSE and WM_KEYDOWN are recorded and answered from the static values without reaching
    // the base class. The other three are recorded and then go on to it, and messages outside this
    // list go on unrecorded.
    if (id == WM_CLOSE || id == WM_DESTROY || id == WM_KEYDOWN || id == WM_KEYUP || id == WM_LBUTTONDBLCLK) {
        // Key entries carry the key code and double clicks the point: WM_KEYDOWN for 'A' gives
        // "helper:256:65", and a double click at (5, 7) gives "helper:515:5,7".
        std::string e = "helper:" + std::to_string(id);
        if (id == WM_KEYDOWN || id == WM_KEYUP)
            e += ":" + std::to_string(wParam);
        if (id == WM_LBUTTONDBLCLK)
            e += ":" + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam));
        Journal().push_back(e);
    }
    if (id == WM_CLOSE)
        return s_closeAnswer;
    if (id == WM_KEYDOWN)
        return s_keyAnswer;
    return CPanehostHelper::ProcessMessage(id, wParam, lParam);
}

void RecordingHelper::OnStyleInitial() { Journal().push_back("helper:initial"); }

void RecordingHelper::ProcessActivate2(bool a) { Journal().push_back(a ? "helper:act1" : "helper:act0"); }

void RecordingHelper::OnBaseUnitNotify(UINT code, LPARAM param)
{
    Journal().push_back("helper:notify" + std::to_string(code) + ":" + std::to_string(param));
}

std::string UnitRecord(const std::string& name, const std::string& extra, const std::string& guid)
{
    // The arguments are pasted in without escaping, so they must already be valid XML text. extra
    // comes last in the record, which is where callers add elements such as HEIGHT limits.
    return "<BaseUnit><NAME>" + name + "</NAME><GUID>" + guid +
           "</GUID><LOCATION X=\"0\" Y=\"0\"/><SIZE CX=\"10\" CY=\"10\"/><BORDERSTYLE>1</BORDERSTYLE>"
           "<LEFTRATE>0</LEFTRATE><TOPRATE>0</TOPRATE><RIGHTRATE>0</RIGHTRATE><BOTTOMRATE>0</BOTTOMRATE>" +
           extra + "</BaseUnit>";
}

std::string StandardLayout()
{
    std::string helper = std::string("<HELPER><GUID>") + kHelperGuidText + "</GUID></HELPER>";
    // Splits and units refer to each other by name. S1 has S2 on its right, so S2 must divide what
    // S1 leaves over. Ticker has its record under GLOBAL only, yet style a names it like a unit of
    // its own. Tests address the frames by position in the order A, C, B, so moving one changes
    // what they read.
    return "<Layout><AppSite>quotes.example.net</AppSite>"
           "<GLOBAL>" +
           UnitRecord("Ticker", "<HEIGHT MIN=\"40\" MAX=\"40\"/>") +
           "</GLOBAL>"
           "<Panehost><NAME>A</NAME>" +
           helper + UnitRecord("List", "<HEIGHT MIN=\"60\"/>") + UnitRecord("Chart", "<HEIGHT MIN=\"60\"/>") +
           UnitRecord("Info") +
           "<STYLE><NAME>a</NAME>"
           "<BaseUnit NAME=\"List\" PARAM=\"ID=1;\"/><BaseUnit NAME=\"Chart\" PARAM=\"CODE=CURCODE;\"/>"
           "<BaseUnit NAME=\"Info\" PARAM=\"\"/><BaseUnit NAME=\"Ticker\" PARAM=\"\"/>"
           "<SPLIT NAME=\"S1\" TYPE=\"H_LINE\" MOBILE=\"1\" LEFT=\"List\" RIGHT=\"S2\" LRATE=\"0.3\"/>"
           "<SPLIT NAME=\"S2\" TYPE=\"H_LINE\" MOBILE=\"0\" LEFT=\"Chart\" RIGHT=\"Ticker\" LRATE=\"0.5\"/>"
           "</STYLE></Panehost>"
           "<Panehost><NAME>C</NAME>" +
           helper +
           "</Panehost>"
           "<Panehost><NAME>B</NAME>" +
           helper + UnitRecord("X") + UnitRecord("Y") + UnitRecord("Z") +
           "<STYLE><NAME>b1</NAME><BaseUnit NAME=\"X\" PARAM=\"ID=5;\"/><BaseUnit NAME=\"Y\" PARAM=\"\"/>"
           "<SPLIT NAME=\"V1\" TYPE=\"V_LINE\" LEFT=\"X\" RIGHT=\"Y\" LRATE=\"0.5\"/></STYLE>"
           "<STYLE><NAME>b2</NAME><BaseUnit NAME=\"X\" PARAM=\"ID=5;\"/><BaseUnit NAME=\"Z\" PARAM=\"\"/>"
           "<SPLIT NAME=\"V2\" TYPE=\"V_LINE\" LEFT=\"X\" RIGHT=\"Z\" LRATE=\"0.25\"/></STYLE>"
           "</Panehost></Layout>";
}

void RegisterTestClasses()
{
    // Registration goes through static functions of CPanehostDoc and outlives a single test, while
    // Start runs for each one; the flag keeps the classes from being registered again.
    static bool done = false;
    if (done)
        return;
    done = true;
    auto* unit = new TestUnit;
    CPanehostDoc::RegisterBaseWnd(unit);
    // The object is needed only for the registering call. Units in a layout are separate objects
    // made later.
    delete unit;
    auto* helper = new RecordingHelper;
    CPanehostDoc::RegisterBaseHelper(helper);
    delete helper;
    CPanehostHelper base;
    CPanehostDoc::RegisterBaseHelper(&base);
}

void LayoutFixture::Start(const std::string& layout)
{
    // This must come before InitializeByDoc, since helpers and units named by GUID can only be
    // made from registered classes.
    RegisterTestClasses();
    Journal().clear();
    RecordingHelper::s_closeAnswer = 0;
    RecordingHelper::s_keyAnswer = 0;
    tpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CPanehostDoc), RUNTIME_CLASS(CPanehostChildWnd),
                                RUNTIME_CLASS(CPanehostView));
    app.AddDocTemplate(tpl);
    main = new CPanehostWnd;
    // A failure here leaves Start at once. As it is a fatal failure during SetUp, googletest skips
    // the test body but still runs TearDown.
    ASSERT_TRUE(main->LoadFrame(0, WS_OVERLAPPEDWINDOW));
    app.m_pMainWnd = main;
    // A fixed size gives the layout the same space to divide in each test.
    main->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    main->ShowWindow(SW_SHOW);
    CString text(CStringA(layout.c_str()));
    main->InitializeByDoc(tpl, text);
    qvtest::PumpMessages();
    // Second clearing: the entries written while the layout started are dropped, so a test's
    // journal begins with its own actions.
    Journal().clear();
}

void LayoutFixture::TearDown()
{
    app.m_pMainWnd = nullptr; // no WM_QUIT for the test's loop
    if (main)
        main->DestroyWindow();
    // Messages left over from the destruction are handled here, before the next test builds its
    // own windows.
    qvtest::PumpMessages();
}

// The result is null when no child is active or the active one is of another class; the accessors
// below pass that null on.
CPanehostChildWnd* LayoutFixture::ActiveChild() { return DYNAMIC_DOWNCAST(CPanehostChildWnd, main->MDIGetActive()); }

CPanehostDoc* LayoutFixture::ActiveDoc()
{
    CPanehostChildWnd* c = ActiveChild();
    return c ? c->GetPanehostDoc() : nullptr;
}

CPanehostView* LayoutFixture::ActiveView()
{
    CPanehostChildWnd* c = ActiveChild();
    return c ? DYNAMIC_DOWNCAST(CPanehostView, c->GetActiveView()) : nullptr;
}

std::vector<std::string> LayoutFixture::UnitNames()
{
    std::vector<std::string> out;
    if (CPanehostDoc* doc = ActiveDoc())
        for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
            out.push_back(Name(doc->GetBaseUnitWnd(i)));
    return out;
}

TestUnit* LayoutFixture::Unit(const char* name)
{
    CPanehostDoc* doc = ActiveDoc();
    CString n {CStringA(name)};
    CBaseUnitWnd* u = doc ? doc->GetBaseUnitWnd(n) : nullptr;
    // The document's own units win over a global one of the same name. Ticker can be found through
    // the second search even with no frame open.
    if (!u)
        u = main->FindGlobalBaseUnitWnd(n);
    return DYNAMIC_DOWNCAST(TestUnit, u);
}

int LayoutFixture::ChildFrameCount()
{
    int n = 0;
    // The walk covers direct children of the MDI client, hidden ones included, and does not look
    // at their class.
    for (HWND c = ::GetWindow(main->m_hWndMDIClient, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        ++n;
    return n;
}

} // namespace unittest
