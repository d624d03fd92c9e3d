#pragma once
// CPanehostWnd: the base of the program's main window. It reads the layout description, owns the
// layout documents (one per frame) and the global unit windows, builds the frame menu (ids from
// 500, one per style of every frame, in description order) and opens frames by menu id or name:
// at most one child frame per frame of the layout; reopening switches its style.
#include "panehost/PanehostDoc.h"
#include "platform/KitFrames.h"

#define PANEHOST_FIRST_ID 500
#define PANEHOST_LAST_ID 600

class PANEHOST_API CPanehostWnd : public CBCGPMDIFrameWnd
{
    DECLARE_DYNCREATE(CPanehostWnd)
public:
    CPanehostWnd();
    ~CPanehostWnd() override;

    BOOL InitializeByDoc(CMultiDocTemplate* tpl, LPCWSTR text);
    BOOL InitializeByDoc(CMultiDocTemplate* tpl, LPCWSTR text, GUID* units, CRuntimeClass** unitClasses, int n,
                         GUID* helpers, CRuntimeClass** helperClasses, int m);
    BOOL InitializeByFile(CMultiDocTemplate* tpl, LPCWSTR path, GUID* units, CRuntimeClass** unitClasses, int n,
                          GUID* helpers, CRuntimeClass** helperClasses, int m);

    afx_msg void OnPanehostOpen(UINT id);
    virtual void OnPanehostOpen(LPCWSTR name);
    void GetCurrentPanehostName(WCHAR* buffer, int size);
    CPanehostDoc* FindPanehostDoc(CString name);
    CBaseUnitWnd* FindGlobalBaseUnitWnd(CString name);
    LRESULT ProcessCommand(UINT id, LPARAM param);
    HMENU GetPanehostMenu() const { return m_hMenu; }
    int GetPanehostDocCount() const { return (int)m_arrDoc.GetCount(); }
    CPanehostDoc* GetPanehostDoc(int index) const;
    int GetGlobalBaseUnitWndCount() const { return (int)m_arrGlobalWnd.GetCount(); }
    CBaseUnitWnd* GetGlobalBaseUnitWnd(int index) const;
    // The main window is going: units must not be moved back onto it.
    bool IsClosing() const { return m_bClosing; }

    // The layout description into one document per frame and the global records. False (with a
    // log line) when the text is not well-formed XML; nothing is read then.
    static BOOL LoadDoc(LPCWSTR text, CArray<CPanehostDoc*, CPanehostDoc*>& frames,
                        CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals);
    static BOOL LoadFile(LPCWSTR path, CArray<CPanehostDoc*, CPanehostDoc*>& frames,
                         CArray<CBaseUnitInfo*, CBaseUnitInfo*>& globals);
    // The AppSite text of the description, or the default web host.
    static CString GetAppSite(LPCWSTR text);

protected:
    BOOL InitializeLoaded(CMultiDocTemplate* tpl);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CMultiDocTemplate* m_pDocTemplate = nullptr;
    CArray<CPanehostDoc*, CPanehostDoc*> m_arrDoc;
    HMENU m_hMenu = 0;
    CArray<CBaseUnitInfo*, CBaseUnitInfo*> m_arrGlobalInfo;
    CArray<CBaseUnitWnd*, CBaseUnitWnd*> m_arrGlobalWnd;
    bool m_bClosing = false;
};
