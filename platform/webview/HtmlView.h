#pragma once
// The class library's HTML view: a view whose client area is the browser control, with the
// browser's events and its document host handler as overridable members. Defaults: every
// navigation goes ahead, no context menu, no scroll bars (as the browser control's own).
#include "platform/DocView.h"
#include "platform/webview/WebBrowser.h"

class WEBVIEW_API CHtmlView : public CView, public CWebBrowserEvents
{
    DECLARE_DYNCREATE(CHtmlView)
public:
    CHtmlView();
    ~CHtmlView() override;

    // Navigate and Navigate2 are one here: target frames, extra headers and posted data are not
    // offered (a FALSE-less call that logs when they are given).
    void Navigate(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrameName = nullptr, LPCWSTR headers = nullptr,
                  LPVOID postData = nullptr, DWORD postDataLength = 0);
    void Navigate2(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrameName = nullptr, LPCWSTR headers = nullptr,
                   LPVOID postData = nullptr, DWORD postDataLength = 0);
    CString GetLocationURL() const;
    BOOL GetBusy() const;
    void Stop();
    void Refresh();
    // The control inside the view (null before the view's window exists).
    CWebBrowser2* GetBrowser() { return m_pBrowser; }

    // The browser's events.
    virtual void OnBeforeNavigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, CByteArray& postedData,
                                   LPCWSTR headers, BOOL* cancel);
    void OnNavigateComplete2(LPCWSTR url) override;
    void OnDocumentComplete(LPCWSTR url) override;
    void OnVisible(BOOL visible) override;
    // The document host handler's questions. S_OK from OnShowContextMenu: no menu.
    virtual HRESULT OnShowContextMenu(DWORD id, LPPOINT point, IUnknown* commandTarget, IDispatch* object);
    virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);

    void OnDraw(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnBeforeNavigate2(LPCWSTR url, BOOL* cancel) final;
    struct Host;
    Host* m_pHost = nullptr;
    CWebBrowser2* m_pBrowser = nullptr;
};
