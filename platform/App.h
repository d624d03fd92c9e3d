#pragma once
// The class library's application object. One CWinApp per program; it is the GUI thread's
// CWinThread (AfxGetThread on that thread answers it), its m_pMainWnd is the main window, and its
// Run is the GUI thread's message loop.
#include "platform/Resources.h"
#include "platform/Threads.h"
#include "platform/AfxString.h"

class CDocTemplate;

class PLATFORM_API CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    // The message loop; ends with WM_QUIT (posted when the main window goes).
    int Run() override;
    int ExitInstance() override;

    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadCursor(LPCWSTR name) const;
    // IDC_ARROW, IDC_SIZEWE ...
    HCURSOR LoadStandardCursor(LPCWSTR name) const;
    HICON LoadIcon(UINT id) const;

    // The templates are owned by the application and deleted with it.
    void AddDocTemplate(CDocTemplate* tpl);

    LPCWSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = 0;

private:
    CString m_appName;
    CDocTemplate** m_templates = nullptr;
    int m_templateCount = 0;
};

// The application object, or null before it is constructed.
PLATFORM_API CWinApp* AfxGetApp();
