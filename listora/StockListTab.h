#pragma once
// CStockListTab: a strip of tabs, each owning a page window shown while it is selected, or in
// button-bar mode a row of picture buttons that toggle, drop menus down and tell listeners. Two
// looks: plain slanted tabs along the bottom, or skinned tabs from bitmaps on any side.
#include <vector>

#include "listora/ListoraApi.h"
#include "listora/ListoraMessages.h"
#include "platform/Wnd.h"

class CStockListTabItem;
// A listener of the strip; its answer matters only to IsHide.
typedef int (*STOCKLISTTAB_LISTENER)(CWnd* window, CStockListTabItem* tab);

class LISTORA_API CStockListTabItem
{
public:
    CStockListTabItem() = default;
    CStockListTabItem(const CStockListTabItem&) = default;
    CStockListTabItem& operator=(const CStockListTabItem&) = default;
    virtual ~CStockListTabItem() = default;

    CString m_strName;
    CString m_strCaption;
    CWnd* m_pWnd = nullptr;
    CWnd* m_pSizeWnd = nullptr;
    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    DWORD m_crText = 0;
    CMenu* m_pMenu = nullptr; // owned by the strip
    int m_nMenuID = 0;
    int m_nReserved = 0;
    int m_nToggle = 0;
    int m_nEndAligned = 0;
    int m_nToggled = 0;
    int m_nNormalWidth = 0, m_nNormalHeight = 0;
    int m_nPressedWidth = 0, m_nPressedHeight = 0;
    int m_nNormalID = 0;
    int m_nHotID = 0;
    int m_nPressedID = 0;
    int m_nAppData = 0;

    CRect GetRect() const { return CRect(m_nLeft, m_nTop, m_nRight, m_nBottom); }
};

class LISTORA_API CStockListTab : public CWnd
{
public:
    CStockListTab();
    ~CStockListTab() override;

    int Add(LPCWSTR name, CWnd* window, CWnd* sizeSource, CMenu* menu, DWORD colour);
    int Add(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour);
    int Add(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId, int pressedId,
            int appData);
    int Add(LPCWSTR name, LPCWSTR caption, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId,
            int pressedId, int appData);
    int Add2(LPCWSTR name, LPCWSTR caption, CWnd* window, int menuId, DWORD colour, int toggle, int normalId,
             int pressedId, int appData);
    int Add2(LPCWSTR name, LPCWSTR caption, CWnd* window, DWORD colour, int toggle, int normalId, int pressedId,
             int hotId, int appData);
    int Add3(LPCWSTR name, LPCWSTR caption, CWnd* window, int menuId, DWORD colour, int endAligned, int normalId,
             int pressedId, int appData);
    CStockListTabItem* GetAddItem(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId,
                                  int pressedId, int appData);

    void SetStyle(int look, int alignment, int side, int mode);
    void SetBKBmpID(int id) { m_nBkBmpID = id; }
    void SetSelectedTab(int index, bool notify);
    int GetSelectedTab() const { return m_nSelected; }
    int GetSelectedTabIndex() const { return m_nSelected; }
    CWnd* GetSelelctedTabWnd() const;
    CStockListTabItem* GetItem(int index) const;
    int GetItemCount() const { return (int)m_tabs.size(); }
    BOOL DelItem(int index);
    BOOL IsHide();
    int GetHotTab() const { return m_nHot; }

    virtual void OnDraw(CDC* dc);
    virtual void BtnStateCommand(CStockListTabItem* tab);
    BOOL PreTranslateMessage(MSG* msg) override;

    std::vector<STOCKLISTTAB_LISTENER> m_listeners;
    std::vector<CWnd*> m_listenerWnds;
    int m_nThickness = 17;
    std::vector<CStockListTabItem*> m_tabs;
    std::vector<int> m_reserved;
    int m_nBkBmpID = 0;
    int m_nSelected = -1;
    int m_nHot = -1;
    CPen m_penBorder;
    CFont m_font1, m_font2;
    int m_nMode = 0;
    int m_nLook = 1;
    int m_nAlign = 2;
    int m_nSide = 0;
    bool m_bHover[3] = {false, false, false};

protected:
    void GetClientRectEx(RECT* rc) const;
    void GetTabAreaRect(RECT* rc) const;
    BOOL GetItemRect(int index, RECT* rc) const;
    void OriginalSize();
    void BitmapSize();
    int GetTabHeight() const { return m_nThickness; }
    void OriginalDraw(CDC* dc);
    void BitmapDraw(CDC* dc);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg LRESULT OnTabRename(WPARAM, LPARAM);
    afx_msg LRESULT OnTabShowHide(WPARAM, LPARAM);
    afx_msg LRESULT OnTabSwapWnd(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CStockListTabItem* MakeSkinned(LPCWSTR name, CWnd* window, CMenu* menu, DWORD colour, int toggle, int normalId,
                                   int pressedId, int appData);
    int PlaceNewPage(CStockListTabItem* tab, CWnd* sizeSource);
    void Layout();
    int HitTab(CPoint pt) const;
    void TellListeners(CStockListTabItem* tab);
    void InvalidateTab(int index, BOOL erase);
    void DropMenu(int index, HMENU menu);
    // Where a picture of a tab goes (its pressed or hot bitmap, of its own size): on the tab's
    // base like the tab itself, so a picture larger than the tab stays in the band.
    CRect PictureRect(const CStockListTabItem* t, int width, int height) const;
    void DrawTabPicture(CDC* dc, const CStockListTabItem* t, int id, COLORREF key);
};
