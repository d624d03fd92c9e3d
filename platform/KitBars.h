#pragma once
// The UI kit's frame bars: control bars docked along the sides of a frame, the menu bar, tool
// bars loaded from tool-bar resources, floating bars in mini frames, the visual manager that
// gives bars and popup menus one look, and the workspace that keeps bar state in the registry
// store (config\Registry.ini).
//
// A frame owns one CBarDockSite. Bars find it through their parent window when they are created;
// the frame's RecalcLayout asks it to give every docked, visible bar its strip along its side
// (in the order the bars were docked) and uses what is left for its client (the MDI client).
//
//     m_dock.Attach(this);                   // in the frame's OnCreate
//     m_dock.EnableDocking(CBRS_ALIGN_ANY);
//     m_wndMenuBar.Create(this);
//     m_wndMenuBar.EnableDocking(CBRS_TOP);
//     m_dock.DockControlBar(&m_wndMenuBar);
//     ...
//     void CMyFrame::RecalcLayout() { CRect rc; GetClientRect(rc); m_dock.Layout(rc); /* rc: the rest */ }
#include <functional>
#include <memory>
#include <vector>

#include "platform/Wnd.h"

// ---- control-bar styles (kept in the bar, not in its window style) ----
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

#define TBSTYLE_FLAT 0x0800
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_CHECKED 0x0400
#define TBBS_PRESSED 0x0200
#define TBBS_DISABLED 0x4000
#define TBBS_INDETERMINATE 0x8000

#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_REBAR 0xE804
#define AFX_IDW_MENUBAR 0xE806

// Tool-bar resources: WORD version (1), button width, button height, count, then one command id
// per button (0: a separator). The bitmap of the same id holds the button images side by side.
#define RT_TOOLBAR MAKEINTRESOURCEW(241)
PLATFORM_API void QvAddToolBarResource(HINSTANCE module, UINT id, const WORD* data, size_t words);

class CBCGPControlBar;
class CBCGPToolBar;
class CBCGPMenuBar;
class CBCGPMiniFrameWnd;

// ---- the visual manager: one look for every bar and popup menu ----
class PLATFORM_API CBCGPVisualManager : public CObject
{
    DECLARE_DYNCREATE(CBCGPVisualManager)
public:
    CBCGPVisualManager() = default;
    ~CBCGPVisualManager() override = default;
    // The manager every bar draws with; the first call makes the plain one.
    static CBCGPVisualManager* GetInstance();
    // Replaces the manager (a class derived from this one); bars and popup menus take its look.
    static void SetDefaultManager(CRuntimeClass* managerClass);
    static void DestroyInstance();

    virtual void OnFillBarBackground(CDC* dc, CBCGPControlBar* bar, CRect rect);
    virtual void OnDrawBarBorder(CDC* dc, CBCGPControlBar* bar, CRect rect);
    virtual void OnDrawBarGripper(CDC* dc, CRect rect, BOOL horz);
    virtual void OnDrawSeparator(CDC* dc, CRect rect, BOOL horz);
    // state: 0 normal, 1 hot, 2 pressed; checked draws the pressed face while not hot.
    virtual void OnFillButtonInterior(CDC* dc, CRect rect, int state, BOOL checked);
    virtual COLORREF GetToolbarButtonTextColor(int state, BOOL disabled);
    virtual void OnDrawCaptionBar(CDC* dc, CRect rect, LPCWSTR text);
    // Popup menus: background, the image margin at their left, hot item and separators.
    virtual COLORREF GetMenuBackColor() const;
    virtual COLORREF GetMenuMarginColor() const; // CLR_NONE: no margin
    virtual COLORREF GetMenuHotFillColor() const;
    virtual COLORREF GetMenuHotBorderColor() const; // CLR_NONE: no border
    virtual COLORREF GetMenuHotTextColor() const;
    virtual COLORREF GetMenuBorderColor() const; // CLR_NONE: the 3-D edge

protected:
    // Tells popup menus the colours above.
    void ApplyMenuLook();
};

// The Office-XP look: light bars, flat buttons framed on hover, white menus with a grey margin.
class PLATFORM_API CBCGPVisualManagerXP : public CBCGPVisualManager
{
    DECLARE_DYNCREATE(CBCGPVisualManagerXP)
public:
    void OnFillBarBackground(CDC* dc, CBCGPControlBar* bar, CRect rect) override;
    void OnDrawBarBorder(CDC* dc, CBCGPControlBar* bar, CRect rect) override;
    void OnDrawBarGripper(CDC* dc, CRect rect, BOOL horz) override;
    void OnDrawSeparator(CDC* dc, CRect rect, BOOL horz) override;
    void OnFillButtonInterior(CDC* dc, CRect rect, int state, BOOL checked) override;
    COLORREF GetToolbarButtonTextColor(int state, BOOL disabled) override;
    void OnDrawCaptionBar(CDC* dc, CRect rect, LPCWSTR text) override;
    COLORREF GetMenuBackColor() const override;
    COLORREF GetMenuMarginColor() const override;
    COLORREF GetMenuHotFillColor() const override;
    COLORREF GetMenuHotBorderColor() const override;
    COLORREF GetMenuHotTextColor() const override;
    COLORREF GetMenuBorderColor() const override;
};

// ---- buttons ----
class PLATFORM_API CBCGPToolbarButton : public CObject
{
    DECLARE_DYNCREATE(CBCGPToolbarButton)
public:
    CBCGPToolbarButton();
    CBCGPToolbarButton(UINT id, int image, LPCWSTR text = nullptr, BOOL userImage = FALSE, BOOL locked = FALSE);
    CBCGPToolbarButton(const CBCGPToolbarButton& other);
    CBCGPToolbarButton& operator=(const CBCGPToolbarButton&) = delete;
    ~CBCGPToolbarButton() override;
    virtual CBCGPToolbarButton* Clone() const;

    UINT m_nID = 0;
    UINT m_nStyle = TBBS_BUTTON;
    CString m_strText;
    BOOL m_bText = FALSE; // the text is shown
    BOOL m_bImage = TRUE; // the image is shown (when the kit's images hold it)
    BOOL m_bUserButton = FALSE;
    BOOL m_bLocked = FALSE;
    CRect m_rect; // in the bar's client area, set by the bar's layout

    int GetImage() const { return m_iImage; }
    void SetImage(int image) { m_iImage = image; }
    BOOL IsSeparator() const { return (m_nStyle & TBBS_SEPARATOR) != 0; }
    virtual BOOL IsMenuButton() const { return FALSE; }

protected:
    int m_iImage = -1;
};

// A button that drops down a popup menu. The menu is copied: the caller's menu may go.
class PLATFORM_API CBCGPToolbarMenuButton : public CBCGPToolbarButton
{
    DECLARE_DYNCREATE(CBCGPToolbarMenuButton)
public:
    CBCGPToolbarMenuButton();
    CBCGPToolbarMenuButton(UINT id, HMENU menu, int image, LPCWSTR text = nullptr, BOOL userImage = FALSE);
    CBCGPToolbarMenuButton(const CBCGPToolbarMenuButton& other);
    ~CBCGPToolbarMenuButton() override;
    CBCGPToolbarButton* Clone() const override;
    BOOL IsMenuButton() const override { return TRUE; }
    // The button's own popup (owned by the button; null when it has none).
    HMENU GetPopupMenu() const { return m_hMenu; }
    // A new copy of the popup that the caller owns.
    HMENU CreateMenu() const;

private:
    HMENU m_hMenu = 0;
};

// ---- docking ----
// The docking side of a frame: which sides take bars, the bars in docking order, and the layout.
class PLATFORM_API CBarDockSite
{
public:
    CBarDockSite();
    ~CBarDockSite();
    CBarDockSite(const CBarDockSite&) = delete;
    CBarDockSite& operator=(const CBarDockSite&) = delete;

    // Binds the site to its frame window (once it has a handle).
    void Attach(CWnd* frame);
    void Detach();
    CWnd* GetFrame() const { return m_pFrame; }
    // The site of a frame window, or of the frame a bar's parent belongs to; null when none.
    static CBarDockSite* FromFrame(HWND frame);
    // What the frame does to lay itself out again (its RecalcLayout).
    void SetRecalcHandler(std::function<void()> recalc) { m_recalc = std::move(recalc); }
    void RecalcFrame();

    void EnableDocking(DWORD align) { m_dwDockAlign = align & CBRS_ALIGN_ANY; }
    DWORD GetEnabledAlignment() const { return m_dwDockAlign; }
    // Docks a bar at the first side (top, bottom, left, right) that both it and the frame allow;
    // FALSE (the bar stays where it is) when there is none.
    BOOL DockControlBar(CBCGPControlBar* bar, UINT side = 0);
    void ShowControlBar(CBCGPControlBar* bar, BOOL show, BOOL delay = FALSE, BOOL activate = FALSE);
    // Gives the docked, visible bars their strips inside `client` (frame client coordinates)
    // and leaves the rest in it.
    void Layout(CRect& client);

    CBCGPControlBar* GetControlBar(UINT id) const;
    CBCGPMenuBar* GetMenuBar() const;
    int GetBarCount() const { return int(m_bars.size()); }
    CBCGPControlBar* GetBar(int index) const;

    // The frame's own menu, which a menu bar shows when it is created.
    void SetDefaultMenu(HMENU menu) { m_hDefaultMenu = menu; }
    HMENU GetDefaultMenu() const { return m_hDefaultMenu; }

    // Bars register and leave as they are made and destroyed.
    void AddBar(CBCGPControlBar* bar);
    void RemoveBar(CBCGPControlBar* bar);

private:
    CWnd* m_pFrame = nullptr;
    HWND m_hFrame = 0;
    DWORD m_dwDockAlign = 0;
    std::vector<CBCGPControlBar*> m_bars; // docking order
    std::function<void()> m_recalc;
    HMENU m_hDefaultMenu = 0;
    bool m_inLayout = false;
};

// ---- control bars ----
class PLATFORM_API CBCGPControlBar : public CWnd
{
    DECLARE_DYNAMIC(CBCGPControlBar)
public:
    CBCGPControlBar();
    ~CBCGPControlBar() override;

    // The control-bar bits of `style` (CBRS_*) stay with the bar; the rest is the window style.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD style);
    // Sides this bar may dock on (CBRS_ALIGN_*; 0: none).
    virtual void EnableDocking(DWORD align) { m_dwDockAlign = align & CBRS_ALIGN_ANY; }
    DWORD GetEnabledAlignment() const { return m_dwDockAlign; }
    // The side it is docked on (CBRS_ALIGN_*), 0 while floating or not yet docked.
    DWORD GetCurrentAlignment() const { return m_dwDockSide; }
    BOOL IsFloating() const { return m_pMiniFrame != nullptr; }
    BOOL IsDocked() const { return m_dwDockSide != 0 && !IsFloating(); }
    BOOL IsHorizontal() const;
    // Shown: visible, in its mini frame when it floats.
    virtual BOOL IsVisible() const;
    virtual void ShowControlBar(BOOL show, BOOL delay = FALSE, BOOL activate = FALSE);
    // Floats the bar in a mini frame at the screen rectangle; docked bars leave their side.
    virtual BOOL FloatControlBar(CRect rectFloat, int dockMethod = 0, bool show = true);

    // Its size along a side: horizontal bars give their height, vertical ones their width; with
    // stretch the long side is the frame's.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    // After the bar's size changed: the frame lays itself out again.
    virtual void AdjustLayout();
    // Updates the state of the bar's commands through the target's command routing.
    virtual void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler);
    CWnd* GetParentFrameWnd() const;
    CBarDockSite* GetDockSite() const;

    // Used by the dock site and the mini frame.
    void SetDockSide(DWORD side) { m_dwDockSide = side; }
    void SetMiniFrame(CBCGPMiniFrameWnd* mini) { m_pMiniFrame = mini; }
    CBCGPMiniFrameWnd* GetMiniFrame() const { return m_pMiniFrame; }

protected:
    DWORD m_dwStyle = 0;
    DWORD m_dwDockAlign = 0;
    DWORD m_dwDockSide = 0;
    CBCGPMiniFrameWnd* m_pMiniFrame = nullptr;
    HWND m_hFrame = 0;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// A floating bar's window: a small caption with the bar's title and a close box over the bar.
class PLATFORM_API CBCGPMiniFrameWnd : public CWnd
{
    DECLARE_DYNAMIC(CBCGPMiniFrameWnd)
public:
    static constexpr int kCaptionHeight = 16;
    CBCGPMiniFrameWnd() = default;
    BOOL CreateFor(CBCGPControlBar* bar, const CRect& screenRect);
    // Gives the bar back to its frame.
    void Release();
    CBCGPControlBar* GetBar() const { return m_pBar; }
    // Screen rectangle of the close box.
    CRect GetCloseRect() const;

protected:
    void PostNcDestroy() override;
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    CBCGPControlBar* m_pBar = nullptr;
    bool m_dragging = false;
    CPoint m_dragFrom;
    CRect m_dragRect;
};

// ---- tool bars ----
class PLATFORM_API CBCGPToolBar : public CBCGPControlBar
{
    DECLARE_DYNAMIC(CBCGPToolBar)
public:
    CBCGPToolBar();
    ~CBCGPToolBar() override;

    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                          CRect borders = CRect(1, 1, 1, 1), UINT id = AFX_IDW_TOOLBAR);
    // Buttons from the tool-bar resource; their images from its bitmap join the kit's images.
    virtual BOOL LoadToolBar(UINT resId, UINT resIdCold = 0, UINT menuImages = 0, BOOL locked = FALSE,
                             UINT disabled = 0, UINT menuDisabled = 0, UINT hot = 0);

    int GetCount() const { return int(m_buttons.size()); }
    CBCGPToolbarButton* GetButton(int index) const;
    int CommandToIndex(UINT id) const;
    // Inserts a copy of the button at index (-1: at the end); its index, or -1.
    virtual int InsertButton(const CBCGPToolbarButton& button, int index = -1);
    int InsertSeparator(int index = -1);
    virtual BOOL RemoveButton(int index);
    void RemoveAllButtons();
    // Replaces the first button (or every button) with the command by a copy of `button`;
    // the number of buttons replaced.
    int ReplaceButton(UINT cmd, const CBCGPToolbarButton& button, BOOL all = FALSE);
    // Lays the buttons out again and repaints; docked bars make the frame lay itself out.
    void AdjustLayout() override;
    void AdjustSizeImmediate(BOOL recalcLayout = TRUE);

    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }
    // Index of the button at a client point, or -1.
    int HitTest(CPoint pt) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler) override;

    // The kit's images, shared by every bar and reachable by index (CBCGPToolbarButton::m_iImage).
    static CImageList* GetImages();
    static int GetImagesCount();
    // Quick customisation (Alt-drag of buttons) is not offered: enabling it logs that once.
    static void EnableQuickCustomization(BOOL enable = TRUE);
    static BOOL IsQuickCustomizationEnabled();
    static void CleanUpImages();

    static constexpr UINT kUpdateTimer = 2;
    static constexpr UINT kUpdateInterval = 500;

protected:
    virtual void DrawButton(CDC* dc, CBCGPToolbarButton* button, int index);
    virtual void RecalcButtonRects();
    virtual void OnClickButton(int index);
    virtual void DrawBar(CDC* dc);
    CRect ButtonArea() const;

    std::vector<std::unique_ptr<CBCGPToolbarButton>> m_buttons;
    CSize m_sizeButton {23, 22};
    CSize m_sizeImage {16, 15};
    int m_hot = -1;
    int m_pressed = -1;
    bool m_tracking = false;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

    // The update timer stops while the bar is hidden and starts again when it shows.
    bool m_bUpdatesPaused = false;
};

// ---- the menu bar ----
// Shows a menu as a row of buttons that drop its popups down; a maximised window's minimise,
// restore and close buttons sit at its right end (the MDI child buttons).
class PLATFORM_API CBCGPMenuBar : public CBCGPToolBar
{
    DECLARE_DYNAMIC(CBCGPMenuBar)
public:
    CBCGPMenuBar();
    ~CBCGPMenuBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_MENUBAR) override;
    // Buttons from a copy of the menu: one per top-level item, popups as menu buttons.
    virtual void CreateFromMenu(HMENU menu, BOOL defaultMenu = FALSE, BOOL forceUpdate = FALSE);
    // A new menu built from the buttons as they now are (the caller owns it).
    HMENU GetMenu() const;
    HMENU GetDefaultMenu() const { return m_hDefaultMenu; }
    // Shows (or removes) the window buttons of `wnd` at the right: minimise, restore or
    // maximise, close; a click sends that window WM_SYSCOMMAND.
    void SetMaximizeMode(BOOL max, CWnd* wnd = nullptr, BOOL redraw = TRUE);
    BOOL GetMaximizeMode() const { return m_bMaximizeMode; }
    // The window whose buttons are shown, 0 when none.
    HWND GetMaximizeWnd() const { return m_hMaxWnd; }
    // Screen rectangle of a window button (SC_MINIMIZE, SC_RESTORE/SC_MAXIMIZE, SC_CLOSE), empty
    // when not shown.
    CRect GetSysButtonRect(UINT sysCommand) const;
    // Opens the popup of a menu button (as a click does); FALSE when it has none.
    BOOL DropDown(int index);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;

protected:
    void DrawButton(CDC* dc, CBCGPToolbarButton* button, int index) override;
    void RecalcButtonRects() override;
    void OnClickButton(int index) override;
    void DrawBar(CDC* dc) override;
    void DrawSysButtons(CDC* dc);
    int SysButtonAt(CPoint pt) const;

    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    HMENU m_hDefaultMenu = 0; // our copy
    BOOL m_bMaximizeMode = FALSE;
    HWND m_hMaxWnd = 0;
    struct SysButton
    {
        UINT cmd;
        CRect rect;
    };
    std::vector<SysButton> m_sysButtons;
    int m_sysPressed = -1;
    int m_dropped = -1;
};

// The rebar: a frame member the program keeps; it hosts no bands here.
class PLATFORM_API CBCGPReBar : public CBCGPControlBar
{
    DECLARE_DYNAMIC(CBCGPReBar)
public:
    CBCGPReBar() = default;
};

// ---- the workspace ----
// The application's kit state: the registry base under the application's key where bar state is
// kept, and loading and saving it. The registry store is config\Registry.ini.
class PLATFORM_API CBCGPWorkspace
{
public:
    explicit CBCGPWorkspace(BOOL resourceSmartUpdate = FALSE);
    virtual ~CBCGPWorkspace();
    static CBCGPWorkspace* GetInstance();

    // The application's key below HKEY_CURRENT_USER ("Software\<company>\<application>"); the
    // application object sets it when its registry key is set.
    void SetApplicationKey(LPCWSTR key) { m_strAppKey = key ? key : u""; }
    const CString& GetApplicationKey() const { return m_strAppKey; }
    LPCWSTR SetRegistryBase(LPCWSTR base = nullptr);
    LPCWSTR GetRegistryBase() const { return m_strRegBase; }
    // "<application key>\<base>\<section>" (no section: the base's key).
    CString GetRegSectionPath(LPCWSTR section = u"") const;

    // Each bar of the site: shown, floating, docking side and floating rectangle.
    virtual BOOL SaveState(CBarDockSite* site);
    // Applies what was saved; missing keys leave the bars as the frame made them.
    virtual BOOL LoadState(CBarDockSite* site);
    BOOL IsResourceSmartUpdate() const { return m_bResourceSmartUpdate; }

private:
    BOOL m_bResourceSmartUpdate;
    CString m_strAppKey;
    CString m_strRegBase;
};

// Frees what the kit keeps for the process: the visual manager and the shared images.
PLATFORM_API void BCGCBProCleanUp();
