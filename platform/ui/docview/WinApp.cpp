// CWinApp: the application object, the GUI thread's CWinThread.
#include "platform/App.h"
#include "platform/DocView.h"

namespace {
// Set by the CWinApp constructed last; a destructor clears it only while it still points to that
// object.
CWinApp* g_app = nullptr;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(LPCWSTR appName)
{
    m_bAutoDelete = FALSE; // a static object, never deleted by its thread
    if (appName)
        m_appName = appName;
    m_pszAppName = m_appName;
    g_app = this;
    m_hInstance = AfxGetInstanceHandle();
    m_nThreadID = GetCurrentThreadId();
    // The constructing thread is the one that runs the application's loop.
    qv::SetCurrentThreadObject(this);
}

CWinApp::~CWinApp()
{
    // AddDocTemplate hands ownership to the application, so a template must not be deleted
    // elsewhere or added twice.
    for (int i = 0; i < m_templateCount; ++i)
        delete m_templates[i];
    delete[] m_templates;
    // Another thread's object must stay in place if the destructor runs on a different thread.
    if (AfxGetThread() == this)
        qv::SetCurrentThreadObject(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::ExitInstance() { return 0; }

HCURSOR CWinApp::LoadCursor(UINT id) const { return ::LoadCursorW(m_hInstance, MAKEINTRESOURCEW(id)); }

HCURSOR CWinApp::LoadCursor(LPCWSTR name) const { return ::LoadCursorW(m_hInstance, name); }

HCURSOR CWinApp::LoadStandardCursor(LPCWSTR name) const { return ::LoadCursorW(0, name); }

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id)); }

void CWinApp::AddDocTemplate(CDocTemplate* tpl)
{
    if (!tpl)
        return;
    // Grows by one slot per call, from 2 entries to 3 for instance. The old array is freed only
    // after its pointers are copied; the templates themselves do not move.
    auto** grown = new CDocTemplate*[m_templateCount + 1];
    for (int i = 0; i < m_templateCount; ++i)
        grown[i] = m_templates[i];
    grown[m_templateCount++] = tpl;
    delete[] m_templates;
    m_templates = grown;
}
