// The kit's visual managers: the plain 3-D look and the Office-XP look. Bars ask the current
// manager for every surface they draw; popup menus take its colours when it is set.
#include <memory>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/ui/PopupMenu.h"

namespace {

// Owns the current manager. SetDefaultManager and DestroyInstance delete it, so a pointer from
// GetInstance should be fetched anew for each drawing and not stored.
std::unique_ptr<CBCGPVisualManager> g_manager;

void FillRect(CDC* dc, const CRect& r, COLORREF c) { dc->FillSolidRect(r.left, r.top, r.Width(), r.Height(), c); }

// Both edge colours are the same, which turns the 3-D rectangle into a flat one-pixel frame.
void Frame(CDC* dc, const CRect& r, COLORREF c) { dc->Draw3dRect(r.left, r.top, r.Width(), r.Height(), c, c); }

// XP colours.
constexpr COLORREF kXpBar = RGB(236, 233, 216);
constexpr COLORREF kXpBarEdge = RGB(214, 210, 194);
constexpr COLORREF kXpGrip = RGB(160, 156, 140);
// Shared by hot tool-bar buttons and the hot menu item, as is the hot border.
constexpr COLORREF kXpHotFill = RGB(193, 210, 238);
constexpr COLORREF kXpPressedFill = RGB(152, 181, 226);
constexpr COLORREF kXpCheckedFill = RGB(225, 230, 232);
constexpr COLORREF kXpHotBorder = RGB(49, 106, 197);
constexpr COLORREF kXpMenuBack = RGB(252, 252, 249);
constexpr COLORREF kXpMenuBorder = RGB(138, 134, 122);
constexpr COLORREF kXpCaption = RGB(122, 150, 223);

} // namespace

IMPLEMENT_DYNCREATE(CBCGPVisualManager, CObject)
IMPLEMENT_DYNCREATE(CBCGPVisualManagerXP, CBCGPVisualManager)

CBCGPVisualManager* CBCGPVisualManager::GetInstance()
{
    // The plain look is made on first demand when no other was set. The menu look is applied after
    // construction because a virtual call inside the base constructor would not reach a derived
    // class's colours.
    if (!g_manager) {
        g_manager = std::make_unique<CBCGPVisualManager>();
        g_manager->ApplyMenuLook();
    }
    return g_manager.get();
}

// The new object is made and its type checked before the old manager is given up, so a null class
// or one of another kind changes nothing but the log. Bars already on screen are not repainted
// here.
void CBCGPVisualManager::SetDefaultManager(CRuntimeClass* managerClass)
{
    CObject* made = managerClass ? managerClass->CreateObject() : nullptr;
    auto* manager = dynamic_cast<CBCGPVisualManager*>(made);
    if (!manager) {
        // An object of the wrong class is still owned here; deleting null does nothing.
        delete made;
        QvLog("visual manager: %s is no visual manager, the current one stays",
              managerClass ? managerClass->m_lpszClassName : "(null)");
        return;
    }
    g_manager.reset(manager);
    g_manager->ApplyMenuLook();
}

// Menus go back to the default look as well, since their colours were copied from the manager. A
// later GetInstance would make a plain manager again.
void CBCGPVisualManager::DestroyInstance()
{
    g_manager.reset();
    qv::ui::SetMenuLook(qv::ui::MenuLook {});
}

// Copies the colours once through the virtual getters. A manager whose colours change later has to
// call this again for menus to follow.
void CBCGPVisualManager::ApplyMenuLook()
{
    qv::ui::MenuLook look;
    look.back = GetMenuBackColor();
    look.margin = GetMenuMarginColor();
    look.hotFill = GetMenuHotFillColor();
    look.hotBorder = GetMenuHotBorderColor();
    look.hotText = GetMenuHotTextColor();
    look.border = GetMenuBorderColor();
    qv::ui::SetMenuLook(look);
}

// ---- the plain look ----

void CBCGPVisualManager::OnFillBarBackground(CDC* dc, CBCGPControlBar*, CRect rect)
{
    FillRect(dc, rect, GetSysColor(COLOR_BTNFACE));
}

// Draws only the sides named in the bar's style, and none for a null bar. Light at the top and
// left with dark at the bottom and right makes the bar look raised. Right and bottom lie just
// outside the rectangle, hence the - 1.
void CBCGPVisualManager::OnDrawBarBorder(CDC* dc, CBCGPControlBar* bar, CRect rect)
{
    DWORD style = bar ? bar->GetBarStyle() : 0;
    if (style & CBRS_BORDER_TOP)
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, GetSysColor(COLOR_3DHILIGHT));
    if (style & CBRS_BORDER_BOTTOM)
        dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, GetSysColor(COLOR_3DSHADOW));
    if (style & CBRS_BORDER_LEFT)
        dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), GetSysColor(COLOR_3DHILIGHT));
    if (style & CBRS_BORDER_RIGHT)
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), GetSysColor(COLOR_3DSHADOW));
}

// The flag gives the bar's direction, not the gripper's: a horizontal bar gets an upright ridge 3
// pixels wide, 2 pixels in from its edges.
void CBCGPVisualManager::OnDrawBarGripper(CDC* dc, CRect rect, BOOL horz)
{
    if (horz)
        dc->Draw3dRect(rect.left + 2, rect.top + 2, 3, rect.Height() - 4, GetSysColor(COLOR_3DHILIGHT),
                       GetSysColor(COLOR_3DSHADOW));
    else
        dc->Draw3dRect(rect.left + 2, rect.top + 2, rect.Width() - 4, 3, GetSysColor(COLOR_3DHILIGHT),
                       GetSysColor(COLOR_3DSHADOW));
}

// A dark line beside a light one looks like a groove. For a separator from 33 to 41, x is 33 + 4 -
// 1 = 36, so the dark line is at 36 and the light one at 37.
void CBCGPVisualManager::OnDrawSeparator(CDC* dc, CRect rect, BOOL horz)
{
    if (horz) {
        int x = rect.left + rect.Width() / 2 - 1;
        dc->FillSolidRect(x, rect.top + 2, 1, rect.Height() - 4, GetSysColor(COLOR_3DSHADOW));
        dc->FillSolidRect(x + 1, rect.top + 2, 1, rect.Height() - 4, GetSysColor(COLOR_3DHILIGHT));
    } else {
        int y = rect.top + rect.Height() / 2 - 1;
        dc->FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, GetSysColor(COLOR_3DSHADOW));
        dc->FillSolidRect(rect.left + 2, y + 1, rect.Width() - 4, 1, GetSysColor(COLOR_3DHILIGHT));
    }
}

// Only edges are drawn, so the bar's background stays visible. Pressed, or checked without the
// mouse over it, looks sunken; hot looks raised even when checked; a normal unchecked button gets
// nothing.
void CBCGPVisualManager::OnFillButtonInterior(CDC* dc, CRect rect, int state, BOOL checked)
{
    if (state == 2 || (checked && state != 1))
        dc->Draw3dRect(&rect, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    else if (state == 1)
        dc->Draw3dRect(&rect, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
}

// Only the disabled state matters here; hot and pressed buttons keep the normal text colour.
COLORREF CBCGPVisualManager::GetToolbarButtonTextColor(int, BOOL disabled)
{
    return GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
}

// The strip is filled even when the text is null. Text starts 4 pixels in and ends in an ellipsis
// when it is too long.
void CBCGPVisualManager::OnDrawCaptionBar(CDC* dc, CRect rect, LPCWSTR text)
{
    FillRect(dc, rect, GetSysColor(COLOR_ACTIVECAPTION));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
    CRect tr = rect;
    tr.left += 4;
    if (text)
        DrawTextW(dc->m_hDC, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

// This getter and the five after it return CLR_NONE: the plain look names no menu colours of its
// own.
COLORREF CBCGPVisualManager::GetMenuBackColor() const { return CLR_NONE; }
COLORREF CBCGPVisualManager::GetMenuMarginColor() const { return CLR_NONE; }
COLORREF CBCGPVisualManager::GetMenuHotFillColor() const { return CLR_NONE; }
COLORREF CBCGPVisualManager::GetMenuHotBorderColor() const { return CLR_NONE; }
COLORREF CBCGPVisualManager::GetMenuHotTextColor() const { return CLR_NONE; }
COLORREF CBCGPVisualManager::GetMenuBorderColor() const { return CLR_NONE; }

// ---- the XP look ----

void CBCGPVisualManagerXP::OnFillBarBackground(CDC* dc, CBCGPControlBar*, CRect rect) { FillRect(dc, rect, kXpBar); }

// The same sides as in the plain look, but in one colour, so the edge is flat instead of raised.
void CBCGPVisualManagerXP::OnDrawBarBorder(CDC* dc, CBCGPControlBar* bar, CRect rect)
{
    DWORD style = bar ? bar->GetBarStyle() : 0;
    if (style & CBRS_BORDER_TOP)
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, kXpBarEdge);
    if (style & CBRS_BORDER_BOTTOM)
        dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, kXpBarEdge);
    if (style & CBRS_BORDER_LEFT)
        dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), kXpBarEdge);
    if (style & CBRS_BORDER_RIGHT)
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), kXpBarEdge);
}

// Marks are 2 pixels apart, start 3 pixels in and stop 2 pixels before the far edge. On a bar 27
// high they run from y = 3 to y = 23, which makes 11.
void CBCGPVisualManagerXP::OnDrawBarGripper(CDC* dc, CRect rect, BOOL horz)
{
    // A column (or row) of dots.
    if (horz)
        for (int y = rect.top + 3; y + 2 <= rect.bottom - 2; y += 2)
            dc->FillSolidRect(rect.left + 3, y, 2, 1, kXpGrip);
    else
        for (int x = rect.left + 3; x + 2 <= rect.right - 2; x += 2)
            dc->FillSolidRect(x, rect.top + 3, 1, 2, kXpGrip);
}

// A single line, 3 pixels short at both ends; for a separator from 33 to 41 it stands at x = 37.
void CBCGPVisualManagerXP::OnDrawSeparator(CDC* dc, CRect rect, BOOL horz)
{
    if (horz)
        dc->FillSolidRect(rect.left + rect.Width() / 2, rect.top + 3, 1, rect.Height() - 6, kXpGrip);
    else
        dc->FillSolidRect(rect.left + 3, rect.top + rect.Height() / 2, rect.Width() - 6, 1, kXpGrip);
}

// Unlike the plain look this fills the whole rectangle, so image and text must be drawn
// afterwards. Pressed and hot take precedence over checked, whose own fill shows only while the
// mouse is elsewhere.
void CBCGPVisualManagerXP::OnFillButtonInterior(CDC* dc, CRect rect, int state, BOOL checked)
{
    if (state == 0 && !checked)
        return;
    COLORREF fill = state == 2 ? kXpPressedFill : state == 1 ? kXpHotFill : kXpCheckedFill;
    FillRect(dc, rect, fill);
    Frame(dc, rect, kXpHotBorder);
}

// Normal text is a fixed black because the XP bar's background is a fixed light colour too; only
// disabled text follows the system.
COLORREF CBCGPVisualManagerXP::GetToolbarButtonTextColor(int, BOOL disabled)
{
    return disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
}

void CBCGPVisualManagerXP::OnDrawCaptionBar(CDC* dc, CRect rect, LPCWSTR text)
{
    FillRect(dc, rect, kXpCaption);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    CRect tr = rect;
    tr.left += 4;
    if (text)
        DrawTextW(dc->m_hDC, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

COLORREF CBCGPVisualManagerXP::GetMenuBackColor() const { return kXpMenuBack; }
// The margin takes the bars' background colour, so it stands apart from the lighter menu body.
COLORREF CBCGPVisualManagerXP::GetMenuMarginColor() const { return kXpBar; }
COLORREF CBCGPVisualManagerXP::GetMenuHotFillColor() const { return kXpHotFill; }
COLORREF CBCGPVisualManagerXP::GetMenuHotBorderColor() const { return kXpHotBorder; }
COLORREF CBCGPVisualManagerXP::GetMenuHotTextColor() const { return RGB(0, 0, 0); }
COLORREF CBCGPVisualManagerXP::GetMenuBorderColor() const { return kXpMenuBorder; }
