// Tool bars: a row of buttons loaded from a tool-bar resource, drawn by the visual manager,
// sending their commands to the frame and taking their state from its command routing.
#include <algorithm>
#include <map>

#include "platform/KitBars.h"
#include "platform/Log.h"
#include "platform/ui/kit/KitInternal.h"

namespace {

constexpr int kGripper = 8; // room of the gripper at the bar's start
// Length along the bar; across it a separator's rectangle keeps the full button size.
constexpr int kSeparator = 8;
constexpr int kBorder = 2; // around the buttons

// One image list serves every tool bar in the process. Each LoadToolBar appends its bitmap, and
// buttons hold indices into the whole list, so all bars must share one image size. The size is set
// when the list is created and goes back to 0 by 0 in CleanUpImages.
struct SharedImages
{
    CImageList list;
    CSize size {0, 0};
    bool quickCustomize = false;
};

// A function-local static is built on first use, so it does not depend on the order in which other
// files' globals are set up.
SharedImages& Images()
{
    static SharedImages images;
    return images;
}

// The command state a bar's update asks for, written into its button.
class CToolCmdUI : public CCmdUI
{
public:
    CBCGPToolbarButton* button = nullptr;
    bool changed = false;
    void Enable(BOOL on) override
    {
        UINT style = on ? (button->m_nStyle & ~UINT(TBBS_DISABLED)) : (button->m_nStyle | TBBS_DISABLED);
        changed |= style != button->m_nStyle;
        button->m_nStyle = style;
        // Tells DoUpdate that a handler has decided the enabling, so its step for commands without
        // a handler does not override it.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override
    {
        // Any non-zero check counts as checked; there is no separate look for an indeterminate
        // state.
        UINT style = check ? (button->m_nStyle | TBBS_CHECKED) : (button->m_nStyle & ~UINT(TBBS_CHECKED));
        changed |= style != button->m_nStyle;
        button->m_nStyle = style;
    }
    // Text offered by a handler is ignored: a button keeps the caption it was made with.
    void SetText(LPCWSTR) override {}
};

// A disabled button's image: its shape in the grey of disabled text.
void DrawDisabledImage(CDC* dc, int image, int x, int y)
{
    // The mask is drawn on a white off-screen bitmap, each pixel that is not white turns grey, and
    // the result is copied with white as the transparent colour. The bar's background therefore
    // shows through around the shape.
    CSize size = Images().size;
    HDC mem = ::CreateCompatibleDC(dc->m_hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc->m_hDC, size.cx, size.cy);
    // The former bitmap is kept to be selected back at the end, because a bitmap must not be
    // deleted while it is selected into a device context.
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    RECT all {0, 0, size.cx, size.cy};
    ::FillRect(mem, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::ImageList_Draw(Images().list.GetSafeHandle(), image, mem, 0, 0, ILD_MASK);
    COLORREF grey = ::GetSysColor(COLOR_GRAYTEXT);
    for (int py = 0; py < size.cy; ++py)
        for (int px = 0; px < size.cx; ++px)
            if (::GetPixel(mem, px, py) != RGB(255, 255, 255))
                ::SetPixelV(mem, px, py, grey);
    ::TransparentBlt(dc->m_hDC, x, y, size.cx, size.cy, mem, 0, 0, size.cx, size.cy, RGB(255, 255, 255));
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

} // namespace

// The count is in words while the resource store takes bytes. The layout is the one LoadToolBar
// reads: version 1, image width, image height, number of ids, then the ids. A bar of 3 ids takes 7
// words, so 14 bytes are stored.
void QvAddToolBarResource(HINSTANCE module, UINT id, const WORD* data, size_t words)
{
    QvAddResource(module, RT_TOOLBAR, id, data, words * sizeof(WORD));
}

IMPLEMENT_DYNAMIC(CBCGPToolBar, CBCGPControlBar)

BEGIN_MESSAGE_MAP(CBCGPToolBar, CBCGPControlBar)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CBCGPToolBar::CBCGPToolBar() = default;
CBCGPToolBar::~CBCGPToolBar() = default;

BOOL CBCGPToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(1, 1, 1, 1), id);
}

// The control style and the border rectangle are unnamed and have no effect. The window starts
// empty; the size its buttons need comes from CalcFixedLayout.
BOOL CBCGPToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, CRect, UINT id)
{
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(0, IDC_ARROW));
    return CBCGPControlBar::Create(cls, nullptr, style | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), parent, id);
}

int CBCGPToolBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CBCGPControlBar::OnCreate(cs) == -1)
        return -1;
    // This timer drives the button states: each tick lets OnTimer ask the frame's command routing.
    SetTimer(kUpdateTimer, kUpdateInterval);
    return 0;
}

// All checks that can fail come before RemoveAllButtons, so a refused resource leaves the bar's
// present buttons alone. A missing bitmap is not a failure: the buttons are still made, with image
// -1, and the result is TRUE.
BOOL CBCGPToolBar::LoadToolBar(UINT resId, UINT, UINT, BOOL locked, UINT, UINT, UINT)
{
    size_t bytes = 0;
    // The order of the tests below matters: the byte count must cover the four header words before
    // words[3] is read as the number of ids. With 10 ids the resource needs at least 28 bytes.
    const auto* words = static_cast<const WORD*>(QvFindResource(0, RT_TOOLBAR, resId, &bytes, nullptr));
    // version, width, height, count, then the ids: all of them must be there.
    if (!words || bytes < 4 * sizeof(WORD) || words[0] != 1 || bytes < (4 + size_t(words[3])) * sizeof(WORD) ||
        words[1] == 0 || words[2] == 0) {
        QvLog("tool bar %u: no tool-bar resource of that id, or a short one", resId);
        return FALSE;
    }
    CSize imageSize(words[1], words[2]);
    SharedImages& shared = Images();
    // The first bar loaded creates the list and so fixes the image size for later ones; a bar with
    // another size is refused.
    if (!shared.list.GetSafeHandle()) {
        shared.list.Create(imageSize.cx, imageSize.cy, ILC_COLOR32 | ILC_MASK, 0, 16);
        shared.size = imageSize;
    } else if (shared.size != imageSize) {
        QvLog("tool bar %u: images of %dx%d do not match the kit's %dx%d", resId, int(imageSize.cx), int(imageSize.cy),
              int(shared.size.cx), int(shared.size.cy));
        return FALSE;
    }
    // This bar's images start where the list now ends. With 12 images already there, its first
    // button gets image 12.
    int first = shared.list.GetImageCount();
    CBitmap bitmap;
    if (bitmap.LoadBitmap(resId)) {
        // Pixels of this light grey become the transparent part of each image.
        if (shared.list.Add(&bitmap, RGB(192, 192, 192)) < 0)
            QvLog("tool bar %u: its bitmap could not be added to the images", resId);
    } else {
        QvLog("tool bar %u: no bitmap of that id; the buttons show no images", resId);
    }
    int images = shared.list.GetImageCount();

    RemoveAllButtons();
    m_sizeImage = imageSize;
    // The 7 extra pixels leave room for the edge and the pressed shift: a 16 by 16 image gives a
    // 23 by 23 button.
    m_sizeButton = CSize(imageSize.cx + 7, imageSize.cy + 7);
    int next = first;
    // An id of 0 stands for a separator and uses up no image. Ids 100, 0, 101 with first at 5 give
    // images 5 and 6. Buttons past the end of the bitmap get -1 and are drawn without an image.
    for (WORD i = 0; i < words[3]; ++i) {
        UINT id = words[4 + i];
        if (id == 0) {
            InsertSeparator();
            continue;
        }
        CBCGPToolbarButton button(id, next < images ? next : -1, nullptr, FALSE, locked);
        ++next;
        InsertButton(button);
    }
    // Inserting buttons sets no rectangles, so the layout has to follow once they are all in.
    AdjustLayout();
    return TRUE;
}

// The bar keeps ownership, so the pointer is good only until that button is removed or replaced.
// An index out of range gives null.
CBCGPToolbarButton* CBCGPToolBar::GetButton(int index) const
{
    return index >= 0 && size_t(index) < m_buttons.size() ? m_buttons[size_t(index)].get() : nullptr;
}

// Gives the first match when several buttons share a command, and -1 when none has it.
int CBCGPToolBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->m_nID == id && !m_buttons[i]->IsSeparator())
            return int(i);
    return -1;
}

// Stores a clone, so the caller may pass a temporary, and a menu button stays a menu button
// because Clone is overridden. A negative index appends; one beyond the end gives -1. Rectangles
// are not recalculated here, so AdjustLayout must follow.
int CBCGPToolBar::InsertButton(const CBCGPToolbarButton& button, int index)
{
    if (index > int(m_buttons.size()))
        return -1;
    if (index < 0)
        index = int(m_buttons.size());
    m_buttons.insert(m_buttons.begin() + index, std::unique_ptr<CBCGPToolbarButton>(button.Clone()));
    // Hot and pressed are indices, and an insertion shifts them, so both are dropped instead of
    // pointing at a neighbour.
    m_hot = m_pressed = -1;
    return index;
}

int CBCGPToolBar::InsertSeparator(int index)
{
    CBCGPToolbarButton separator;
    separator.m_nStyle = TBBS_SEPARATOR;
    return InsertButton(separator, index);
}

BOOL CBCGPToolBar::RemoveButton(int index)
{
    if (index < 0 || size_t(index) >= m_buttons.size())
        return FALSE;
    m_buttons.erase(m_buttons.begin() + index);
    m_hot = m_pressed = -1;
    return TRUE;
}

void CBCGPToolBar::RemoveAllButtons()
{
    m_buttons.clear();
    m_hot = m_pressed = -1;
}

// Each replaced button gets its own clone. The clone also copies the rectangle of the button
// passed in, not the one it replaces, so the layout must be recalculated afterwards. Returns how
// many were replaced, at most one when all is FALSE.
int CBCGPToolBar::ReplaceButton(UINT cmd, const CBCGPToolbarButton& button, BOOL all)
{
    int count = 0;
    for (auto& b : m_buttons) {
        if (b->m_nID != cmd || b->IsSeparator())
            continue;
        b.reset(button.Clone());
        ++count;
        if (!all)
            break;
    }
    if (count)
        m_hot = m_pressed = -1;
    return count;
}

// The gripper takes room only on a docked bar. The same condition stands in CalcFixedLayout and
// DrawBar, and the three must agree or the buttons will not match the bar's size and gripper.
CRect CBCGPToolBar::ButtonArea() const
{
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(kBorder, kBorder);
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) {
        if (IsHorizontal())
            rc.left += kGripper;
        else
            rc.top += kGripper;
    }
    return rc;
}

// Lays the buttons in a single line without wrapping. On a docked horizontal bar with a gripper
// and 23-pixel buttons, the first spans 10 to 33, a separator 33 to 41 and the next button 41 to
// 64. Without a window there is no client area to measure, so nothing changes.
void CBCGPToolBar::RecalcButtonRects()
{
    if (!m_hWnd)
        return;
    CRect area = ButtonArea();
    bool horz = IsHorizontal();
    int pos = horz ? area.left : area.top;
    for (auto& b : m_buttons) {
        int extent = b->IsSeparator() ? kSeparator : (horz ? m_sizeButton.cx : m_sizeButton.cy);
        if (horz)
            b->m_rect = CRect(pos, area.top, pos + extent, area.top + m_sizeButton.cy);
        else
            b->m_rect = CRect(area.left, pos, area.left + m_sizeButton.cx, pos + extent);
        pos += extent;
    }
}

// Measures for the orientation asked for, which need not be the present one. Two 23 by 23 buttons
// and a separator, docked with a gripper, give 23 + 8 + 23 + 8 + 4 = 66 long and 23 + 4 = 27
// thick.
CSize CBCGPToolBar::CalcFixedLayout(BOOL, BOOL horz)
{
    int length = 0;
    for (auto& b : m_buttons)
        length += b->IsSeparator() ? kSeparator : (horz ? m_sizeButton.cx : m_sizeButton.cy);
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating())
        length += kGripper;
    length += 2 * kBorder;
    int thickness = (horz ? m_sizeButton.cy : m_sizeButton.cx) + 2 * kBorder;
    return horz ? CSize(length, thickness) : CSize(thickness, length);
}

void CBCGPToolBar::AdjustLayout()
{
    RecalcButtonRects();
    if (m_hWnd)
        Invalidate(FALSE);
    CBCGPControlBar::AdjustLayout();
}

// The bar's own rectangles are always refreshed; the base class's layout runs only on request.
void CBCGPToolBar::AdjustSizeImmediate(BOOL recalcLayout)
{
    RecalcButtonRects();
    if (m_hWnd)
        Invalidate(FALSE);
    if (recalcLayout)
        CBCGPControlBar::AdjustLayout();
}

// Disabled buttons are found too, so the mouse handlers test for them. PtInRect leaves out the
// right and bottom edges, so a point on a shared edge belongs to one button only.
int CBCGPToolBar::HitTest(CPoint pt) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (!m_buttons[i]->IsSeparator() && m_buttons[i]->m_rect.PtInRect(pt))
            return int(i);
    return -1;
}

CImageList* CBCGPToolBar::GetImages() { return &Images().list; }

int CBCGPToolBar::GetImagesCount() { return Images().list.GetSafeHandle() ? Images().list.GetImageCount() : 0; }

// Only records the setting; the static flag keeps the message to one per process.
void CBCGPToolBar::EnableQuickCustomization(BOOL enable)
{
    Images().quickCustomize = enable != FALSE;
    static bool told = false;
    if (enable && !told) {
        told = true;
        QvLog("tool bars: quick customisation (Alt-dragging buttons) is not offered; the buttons stay as loaded");
    }
}

BOOL CBCGPToolBar::IsQuickCustomizationEnabled() { return Images().quickCustomize; }

// With the list gone GetImagesCount gives 0, so DrawButton leaves out the images. The next
// LoadToolBar creates a new list and may set another size.
void CBCGPToolBar::CleanUpImages()
{
    Images().list.DeleteImageList();
    Images().size = CSize(0, 0);
}

// Separators, buttons without a command and menu buttons keep their state. With disableIfNoHandler
// set, as OnTimer passes it, a command that nobody handles turns its button grey.
void CBCGPToolBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    if (!target)
        return;
    bool changed = false;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        CBCGPToolbarButton* b = m_buttons[i].get();
        if (b->IsSeparator() || b->m_nID == 0 || b->IsMenuButton())
            continue;
        // A fresh object for each button, so that neither the enable mark nor the changed flag
        // carries over from the one before.
        CToolCmdUI ui;
        ui.button = b;
        ui.m_nID = b->m_nID;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(m_buttons.size());
        ui.DoUpdate(target, disableIfNoHandler);
        changed |= ui.changed;
    }
    if (changed && m_hWnd)
        Invalidate(FALSE);
}

// The order is from back to front: the background covers the whole client area, so border, gripper
// and buttons must come after it.
void CBCGPToolBar::DrawBar(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    CBCGPVisualManager* vm = CBCGPVisualManager::GetInstance();
    vm->OnFillBarBackground(dc, this, rc);
    vm->OnDrawBarBorder(dc, this, rc);
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) {
        if (IsHorizontal())
            vm->OnDrawBarGripper(dc, CRect(rc.left, rc.top, rc.left + kGripper, rc.bottom), TRUE);
        else
            vm->OnDrawBarGripper(dc, CRect(rc.left, rc.top, rc.right, rc.top + kGripper), FALSE);
    }
    ::SelectObject(dc->m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    dc->SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < m_buttons.size(); ++i)
        DrawButton(dc, m_buttons[i].get(), int(i));
}

void CBCGPToolBar::DrawButton(CDC* dc, CBCGPToolbarButton* button, int index)
{
    CBCGPVisualManager* vm = CBCGPVisualManager::GetInstance();
    if (button->IsSeparator()) {
        vm->OnDrawSeparator(dc, button->m_rect, IsHorizontal());
        return;
    }
    bool disabled = (button->m_nStyle & TBBS_DISABLED) != 0;
    // State 0 is normal, 1 hot, 2 pressed. Pressed needs the mouse still over the same button, so
    // dragging off it lifts the button while the press is remembered. A disabled button stays at
    // 0.
    int state = disabled ? 0 : (m_pressed == index && m_hot == index) ? 2 : (m_hot == index ? 1 : 0);
    vm->OnFillButtonInterior(dc, button->m_rect, state, (button->m_nStyle & TBBS_CHECKED) != 0);
    CRect inner = button->m_rect;
    int image = button->GetImage();
    bool drawImage = button->m_bImage && image >= 0 && image < GetImagesCount();
    if (drawImage) {
        CSize size = Images().size;
        // With a caption the image stands 3 pixels from the left; alone it is centred, so 16
        // pixels in a 23-pixel button also start at 3.
        int x = button->m_bText ? inner.left + 3 : inner.left + (inner.Width() - int(size.cx)) / 2;
        int y = inner.top + (inner.Height() - int(size.cy)) / 2;
        // The one-pixel shift makes the image sink with the button.
        if (state == 2) {
            ++x;
            ++y;
        }
        if (disabled)
            DrawDisabledImage(dc, image, x, y);
        else
            Images().list.Draw(dc, image, CPoint(x, y), ILD_TRANSPARENT);
        // The caption begins 2 pixels after the image, whose pressed shift is already in x.
        inner.left = x + int(size.cx) + 2;
    }
    if (button->m_bText && !button->m_strText.IsEmpty()) {
        dc->SetTextColor(vm->GetToolbarButtonTextColor(state, disabled));
        CString text = button->m_strText;
        // DT_NOPREFIX would draw the mnemonic mark as a character, so it is taken out first.
        text.Remove(u'&');
        DrawTextW(dc->m_hDC, text, -1, &inner,
                  DT_SINGLELINE | DT_VCENTER | (drawImage ? DT_LEFT : DT_CENTER) | DT_NOPREFIX);
    }
}

void CBCGPToolBar::OnPaint()
{
    CPaintDC dc(this);
    DrawBar(&dc);
}

// Reports the background as erased because DrawBar fills all of it; erasing here as well would
// flicker.
BOOL CBCGPToolBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CBCGPToolBar::OnSize(UINT, int, int)
{
    RecalcButtonRects();
    Invalidate(FALSE);
}

// While the button is held, capture keeps these messages coming from outside the bar, and m_hot
// going to -1 there is what lifts the pressed look.
void CBCGPToolBar::OnMouseMove(UINT, CPoint pt)
{
    int hot = HitTest(pt);
    if (hot >= 0 && (m_buttons[size_t(hot)]->m_nStyle & TBBS_DISABLED))
        hot = -1;
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate(FALSE);
    }
    // A tracking request is used up by one WM_MOUSELEAVE. OnMouseLeave clears the flag so that the
    // next move asks again.
    if (!m_tracking) {
        TRACKMOUSEEVENT tme {sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_tracking = ::TrackMouseEvent(&tme) != FALSE;
    }
}

void CBCGPToolBar::OnMouseLeave()
{
    m_tracking = false;
    // During a press OnMouseMove looks after the hot button, so it is left alone here.
    if (m_hot >= 0 && m_pressed < 0) {
        m_hot = -1;
        Invalidate(FALSE);
    }
}

void CBCGPToolBar::OnLButtonDown(UINT, CPoint pt)
{
    int index = HitTest(pt);
    if (index < 0 || (m_buttons[size_t(index)]->m_nStyle & TBBS_DISABLED))
        return;
    m_pressed = m_hot = index;
    // Capture brings the release to this bar even when the mouse has left it; otherwise m_pressed
    // would stay set.
    SetCapture();
    Invalidate(FALSE);
}

void CBCGPToolBar::OnLButtonUp(UINT, CPoint pt)
{
    // The index is copied and the press ended before anything else runs, so releasing the capture
    // and the click find no press pending.
    int pressed = m_pressed;
    m_pressed = -1;
    if (GetCapture() == this)
        ::ReleaseCapture();
    Invalidate(FALSE);
    // Releasing elsewhere cancels the click. Changing the bar's buttons during the press does too,
    // since that sets m_pressed to -1.
    if (pressed >= 0 && HitTest(pt) == pressed)
        OnClickButton(pressed);
}

void CBCGPToolBar::OnClickButton(int index)
{
    CBCGPToolbarButton* b = GetButton(index);
    if (!b || b->IsSeparator() || b->m_nID == 0)
        return;
    // A check box flips at once for the user; the next command update may set it again from the
    // program's real state.
    if (b->m_nStyle & TBBS_CHECKBOX)
        b->m_nStyle ^= TBBS_CHECKED;
    // Posted: the command may destroy the bar.
    if (CWnd* frame = GetParentFrameWnd())
        frame->PostMessage(WM_COMMAND, MAKEWPARAM(b->m_nID, 0), 0);
}

void CBCGPToolBar::OnTimer(UINT_PTR id)
{
    if (id != kUpdateTimer) {
        CBCGPControlBar::OnTimer(id);
        return;
    }
    // A hidden bar has no button to show: its timer stops until the bar's window shows again
    // (WM_SHOWWINDOW; a floating bar is hidden with its mini frame).
    if (!(GetStyle() & WS_VISIBLE)) {
        KillTimer(kUpdateTimer);
        m_bUpdatesPaused = true;
        return;
    }
    // Re-armed with the bar's own interval whatever it was set to: SetTimer(2, 0) means "now".
    SetTimer(kUpdateTimer, kUpdateInterval);
    if (IsVisible())
        OnUpdateCmdUI(GetParentFrameWnd(), TRUE);
}

// Only a bar whose timer OnTimer stopped needs a restart; one that was never paused still has its
// timer from OnCreate.
void CBCGPToolBar::OnShowWindow(BOOL show, UINT status)
{
    CBCGPControlBar::OnShowWindow(show, status);
    if (show && m_bUpdatesPaused) {
        m_bUpdatesPaused = false;
        // The buttons' states are brought up to date at once, then every interval.
        SetTimer(kUpdateTimer, 0);
    }
}
