#pragma once
// CPanehostHelper: the controller of one frame of the layout, named by GUID in the description.
// It sees the frame's close, destroy, key and double-click messages before the framework acts
// (a non-zero answer stops the framework), hears the units' notifications, places units by their
// rates and carries out the units' replace and lock requests (HM_REPLACEUNIT ... HM_ENABLEMOVESIDE,
// whose wParam and lParam point to CString texts).
#include "panehost/BaseUnitWnd.h"
#include "platform/Object.h"

class CPanehostDoc;

class PANEHOST_API CPanehostHelper : public CObject
{
    DECLARE_DYNCREATE(CPanehostHelper)
public:
    CPanehostHelper();
    ~CPanehostHelper() override;

    virtual void ProcessActivate2(bool activate);
    virtual GUID GetGUID();
    virtual LRESULT ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam);
    virtual void OnStyleInitial();
    // Places every unit of the document, then every cached unit, by its rates (border style 1 only).
    virtual void OnCalcWindowRect(RECT* rect);
    virtual void OnBaseUnitNotify(UINT code, LPARAM param);

    CBaseUnitWnd* GetBaseUnitWnd(LPCWSTR name);
    CPanehostDoc* GetDocument() const { return m_pDoc; }
    void SetDocument(CPanehostDoc* doc) { m_pDoc = doc; }

    CPanehostDoc* m_pDoc = nullptr;

protected:
    void CalcRectByRate(CBaseUnitInfo* info, RECT* rect, CRect& out);
    void PlaceByRate(CBaseUnitWnd* unit, const RECT& rect);
};
