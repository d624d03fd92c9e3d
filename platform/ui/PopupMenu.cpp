// TrackPopupMenu: popup menus drawn by us with GDI in top-level tool windows, one per open
// level, run by a modal loop so sent messages and timers keep being served meanwhile.
#include <QRect>
#include <QString>

#include <algorithm>
#include <vector>

#include "platform/Input.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Threads.h"
#include "platform/Wnd.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {

// Declared ahead of the unnamed namespace because RegisterPopupClass in there takes its address,
// while the definition in qv::ui comes later.
LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

constexpr int kBorder = 3;
constexpr int kCheckMargin = 20; // left of the text: check mark
constexpr int kArrowMargin = 20; // right of the text: submenu arrow
constexpr int kAccelGap = 20;    // between the text and its accelerator
constexpr int kSeparatorHeight = 9;
constexpr int kBarBreakGap = 6; // MF_MENUBARBREAK: a line between the columns
constexpr int kBreakGap = 2;    // MF_MENUBREAK: columns side by side
const char16_t kClassName[] = u"#32768";

// One open menu window. Its place in Tracker::levels is its depth: 0 is the menu TrackPopupMenu
// was given, the last one is the deepest submenu. The item rectangles are those Layout computed at
// opening, so they can lag behind a menu changed since.
struct Level
{
    HMENU menu = 0;
    HWND hwnd = 0;
    QRect rect;                // screen
    std::vector<QRect> items;  // client coordinates, one per item
    std::vector<int> barLines; // x of the lines between MF_MENUBARBREAK columns
    // Index of the highlighted item, -1 for none; SetHot changes it.
    int hot = -1;
};

// The state of one TrackPopupMenu call, living on that call's stack. Setting done ends the modal
// loop, and chosen stays 0 when the menu is dismissed. outer leads to the enclosing call when
// TPM_RECURSE opened a menu over a menu.
struct Tracker
{
    UINT flags = 0;
    HWND owner = 0;
    HFONT font = 0;
    int textHeight = 12;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    Tracker* outer = nullptr;
};

// The innermost open menu of this thread. It points at a local of TrackPopupMenu, which must put
// the outer one back before it returns.
thread_local Tracker* t_tracker = nullptr;

// The owner is tested at each use, since its own handler of an earlier message may have destroyed
// it.
bool Notify(const Tracker& t) { return !(t.flags & TPM_NONOTIFY) && IsWindow(t.owner); }

// The text before the tab, and the accelerator after it.
void SplitText(const QString& s, std::u16string& label, std::u16string& accel)
{
    // The first tab splits: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the whole text
    // is the label and the accelerator is empty.
    int tab = s.indexOf(QLatin1Char('\t'));
    QString l = tab < 0 ? s : s.left(tab);
    QString a = tab < 0 ? QString() : s.mid(tab + 1);
    label.assign(reinterpret_cast<const char16_t*>(l.utf16()), size_t(l.size()));
    accel.assign(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size()));
}

SIZE TextSize(HDC dc, const std::u16string& s, UINT format)
{
    RECT r {0, 0, 0, 0};
    if (s.empty())
        return SIZE {0, 0};
    DrawTextW(dc, s.c_str(), int(s.size()), &r, format | DT_CALCRECT | DT_SINGLELINE);
    return SIZE {r.right - r.left, r.bottom - r.top};
}

bool Selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }

bool Enabled(const MenuItem& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// Lays the items out in columns; returns the client size.
QSize Layout(Tracker& t, Level& lv)
{
    lv.items.clear();
    lv.barLines.clear();
    auto m = GetMenu(lv.menu);
    if (!m)
        return QSize(2 * kBorder, 2 * kBorder);
    // Measuring needs the font Paint draws with, or the texts would not fit the widths found here.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ oldFont = SelectObject(dc, t.font);
    const int itemHeight = std::max(t.textHeight + 8, 18);
    struct Column
    {
        size_t first = 0, last = 0; // [first, last)
        int width = 0, height = 0;
        bool bar = false;
    };
    std::vector<Column> columns;
    std::vector<int> heights(m->items.size());
    int labelMax = 0, accelMax = 0;
    // Ends the open column before item `end` and fixes its width. A widest label of 60 and
    // accelerator of 40 give 20 + 60 + 20 + 40 + 20 = 160; without accelerators it is 100. The
    // maxima restart at 0, so a column's width depends on its own items alone.
    auto closeColumn = [&](size_t end) {
        Column& c = columns.back();
        c.last = end;
        c.width = kCheckMargin + labelMax + (accelMax ? kAccelGap + accelMax : 0) + kArrowMargin;
        labelMax = accelMax = 0;
    };
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        // The first item opens a column whatever its flags. A later item with a break flag closes
        // the column before it and is itself the first of the new one.
        if (columns.empty() || (i > 0 && (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)))) {
            if (!columns.empty())
                closeColumn(i);
            columns.push_back(Column {i, i, 0, 0, (it.flags & MF_MENUBARBREAK) != 0 && i > 0});
        }
        if (it.flags & MF_SEPARATOR) {
            heights[i] = kSeparatorHeight;
        } else {
            std::u16string label, accel;
            SplitText(it.text, label, accel);
            labelMax = std::max<int>(labelMax, TextSize(dc, label, 0).cx);
            accelMax = std::max<int>(accelMax, TextSize(dc, accel, DT_NOPREFIX).cx);
            heights[i] = itemHeight;
        }
        columns.back().height += heights[i];
    }
    if (!columns.empty())
        closeColumn(m->items.size());
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    lv.items.resize(m->items.size());
    int x = kBorder, height = 0;
    for (const Column& c : columns) {
        // A first column of width 100 ends at x = 103. The bar gap moves x to 106, records the
        // line at 105 and starts the next column at 109; Paint then uses 104 and 105 for the
        // two-tone line. A plain break would start the column at 105.
        if (c.bar) {
            x += kBarBreakGap / 2;
            lv.barLines.push_back(x - 1);
            x += kBarBreakGap - kBarBreakGap / 2;
        } else if (&c != &columns.front()) {
            x += kBreakGap;
        }
        int y = kBorder;
        for (size_t i = c.first; i < c.last; ++i) {
            lv.items[i] = QRect(x, y, c.width, heights[i]);
            y += heights[i];
        }
        x += c.width;
        height = std::max(height, c.height);
    }
    // x already holds the left border, height holds neither. One column 160 wide with two items of
    // 20 gives 166 x 46.
    return QSize(x + kBorder, height + 2 * kBorder);
}

void DrawCheck(HDC dc, const QRect& r, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    int cx = r.left() + kCheckMargin / 2 - 4, cy = r.top() + r.height() / 2 - 1;
    // The same tick is drawn twice, one pixel lower the second time, which makes the stroke two
    // pixels thick.
    for (int k = 0; k < 2; ++k) {
        MoveToEx(dc, cx, cy + k, nullptr);
        LineTo(dc, cx + 2, cy + 2 + k);
        LineTo(dc, cx + 7, cy - 3 + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const QRect& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // QRect::right() is the last pixel inside, hence the + 1. With an item whose right edge is at
    // 163 the arrow's base is at 151 and its tip at 155, about the middle of the margin.
    int x = r.right() + 1 - kArrowMargin / 2 - 2, cy = r.top() + r.height() / 2;
    POINT pts[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    Polygon(dc, pts, 3);
    // The old objects go back in first: a brush or pen must not be deleted while it is selected
    // into a DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// The colours shared by the menus of all threads. CLR_NONE in back, hotFill or hotText falls back
// to a system colour; in margin or hotBorder it leaves that part out; in border it selects the
// raised 3D frame and two-tone column lines.
MenuLook g_look;

COLORREF LookOr(COLORREF c, int sysColor) { return c == CLR_NONE ? GetSysColor(sysColor) : c; }

// Repaints the whole client area from back to front: background, check margin, frame, column
// lines, then the items. SetHot can therefore invalidate the window without having it erased.
void Paint(Tracker& t, Level& lv, HDC dc)
{
    RECT client;
    GetClientRect(lv.hwnd, &client);
    CDC cdc;
    // The wrapper only borrows the DC that PopupProc got from BeginPaint, so both ways out detach
    // it before the wrapper goes away.
    cdc.Attach(dc);
    cdc.FillSolidRect(&client, LookOr(g_look.back, COLOR_MENU));
    if (g_look.margin != CLR_NONE)
        for (const QRect& r : lv.items)
            cdc.FillSolidRect(r.left(), r.top(), kCheckMargin, r.height(), g_look.margin);
    if (g_look.border != CLR_NONE) {
        cdc.Draw3dRect(&client, g_look.border, g_look.border);
    } else {
        cdc.Draw3dRect(&client, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        RECT inner {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
        cdc.Draw3dRect(&inner, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    }
    for (int x : lv.barLines) {
        if (g_look.border != CLR_NONE) {
            cdc.FillSolidRect(x, kBorder, 1, client.bottom - 2 * kBorder, g_look.border);
            continue;
        }
        cdc.FillSolidRect(x - 1, kBorder, 1, client.bottom - 2 * kBorder, GetSysColor(COLOR_3DSHADOW));
        cdc.FillSolidRect(x, kBorder, 1, client.bottom - 2 * kBorder, GetSysColor(COLOR_3DHILIGHT));
    }
    auto m = GetMenu(lv.menu);
    if (!m) {
        cdc.Detach();
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, t.font);
    SetBkMode(dc, TRANSPARENT);
    // Bounded by both lists, because the owner may have added or removed items after Layout ran.
    for (size_t i = 0; i < m->items.size() && i < lv.items.size(); ++i) {
        const MenuItem& it = m->items[i];
        const QRect& r = lv.items[i];
        if (it.flags & MF_SEPARATOR) {
            int y = r.top() + r.height() / 2 - 1;
            cdc.FillSolidRect(r.left() + 1, y, r.width() - 2, 1, GetSysColor(COLOR_3DSHADOW));
            cdc.FillSolidRect(r.left() + 1, y + 1, r.width() - 2, 1, GetSysColor(COLOR_3DHILIGHT));
            continue;
        }
        bool hot = int(i) == lv.hot;
        bool enabled = Enabled(it);
        // A disabled item can be highlighted too, but its text stays grey, as do its check mark
        // and arrow, which take the same colour.
        COLORREF text = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                        : hot    ? LookOr(g_look.hotText, COLOR_HIGHLIGHTTEXT)
                                 : GetSysColor(COLOR_MENUTEXT);
        if (hot) {
            cdc.FillSolidRect(r.left(), r.top(), r.width(), r.height(), LookOr(g_look.hotFill, COLOR_HIGHLIGHT));
            if (g_look.hotBorder != CLR_NONE)
                cdc.Draw3dRect(r.left(), r.top(), r.width(), r.height(), g_look.hotBorder, g_look.hotBorder);
        }
        SetTextColor(dc, text);
        std::u16string label, accel;
        SplitText(it.text, label, accel);
        // Label and accelerator share this rectangle, one aligned left and the other right. The +
        // 1 turns QRect's inclusive edges into RECT's exclusive ones.
        RECT tr {r.left() + kCheckMargin, r.top(), r.right() + 1 - kArrowMargin, r.bottom() + 1};
        if (!label.empty())
            DrawTextW(dc, label.c_str(), int(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!accel.empty())
            DrawTextW(dc, accel.c_str(), int(accel.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (it.flags & MF_CHECKED)
            DrawCheck(dc, r, text);
        if (it.sub)
            DrawArrow(dc, r, text);
    }
    SelectObject(dc, oldFont);
    cdc.Detach();
}

// Searches the nested menus of this thread from the innermost outwards, as one window procedure
// serves them all. The pointer returned goes into a vector and is good only until a level is
// opened or closed.
Level* LevelOf(HWND hwnd, Tracker** tracker = nullptr)
{
    for (Tracker* t = t_tracker; t; t = t->outer)
        for (Level& lv : t->levels)
            if (lv.hwnd == hwnd) {
                if (tracker)
                    *tracker = t;
                return &lv;
            }
    return nullptr;
}

// Records the result; the first call wins, so a later dismissal cannot undo a choice. No window is
// closed here: KeepTracking reports the end to the modal loop, and TrackPopupMenu then tears the
// levels down.
void Finish(Tracker& t, UINT id)
{
    if (t.done)
        return;
    t.done = true;
    t.chosen = id;
}

void SelectNotify(Tracker& t, Level& lv)
{
    if (!Notify(t))
        return;
    auto m = GetMenu(lv.menu);
    if (!m || lv.hot < 0 || size_t(lv.hot) >= m->items.size())
        return;
    const MenuItem& it = m->items[size_t(lv.hot)];
    UINT flags =
        (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) | MF_HILITE | (it.sub ? MF_POPUP : 0);
    // WM_MENUSELECT names an item with a submenu by its position and any other by its command id;
    // MF_POPUP in the flags tells the owner which it got.
    UINT item = it.sub ? UINT(lv.hot) : it.id;
    SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(item, flags), (LPARAM)lv.menu);
}

void SetHot(Tracker& t, size_t level, int index)
{
    if (level >= t.levels.size())
        return;
    Level& lv = t.levels[level];
    // Mouse moves within one item end here, without a repaint or another WM_MENUSELECT.
    if (lv.hot == index)
        return;
    lv.hot = index;
    InvalidateRect(lv.hwnd, nullptr, FALSE);
    SelectNotify(t, lv);
}

// Closes the levels below `level`.
void CloseBelow(Tracker& t, size_t level)
{
    while (t.levels.size() > level + 1) {
        // The level leaves the list before the owner is told and the window destroyed. Messages
        // the window receives while it goes find no level, and PopupProc gives them the default
        // handling. The deepest level goes first.
        Level lv = t.levels.back();
        t.levels.pop_back();
        if (Notify(t))
            SendMessageW(t.owner, WM_UNINITMENUPOPUP, (WPARAM)lv.menu, 0);
        DestroyWindow(lv.hwnd);
    }
}

// The flag is set only when registration succeeds, so a failure is tried again at the next
// opening.
void RegisterPopupClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = &PopupProc;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursorW(0, IDC_ARROW);
    done = RegisterClassW(&wc) != 0;
}

// Opens a level for `menu`: `anchor` is the screen rectangle it opens beside (a submenu's item),
// or a point (TrackPopupMenu) with the alignment flags.
bool OpenLevel(Tracker& t, HMENU menu, const QRect& anchor, bool submenu, int parentIndex)
{
    // Sent before the layout, so that the owner can still fill or change the menu. Its handler may
    // also call EndMenu or destroy the menu, hence the test right after.
    if (Notify(t))
        SendMessageW(t.owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(parentIndex, FALSE));
    if (t.done || !GetMenu(menu))
        return false;
    Level lv;
    lv.menu = menu;
    QSize size = Layout(t, lv);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    QRect desk(work.left, work.top, work.right - work.left, work.bottom - work.top);
    int x, y;
    if (submenu) {
        // The borders overlap so that items touch: for a parent item from x = 500 to 660 the
        // submenu starts at 657 and its first item at 660, level with the parent item. If a
        // submenu 120 wide does not fit there, it starts at 383 and overlaps the item's left edge
        // by the same 3 pixels.
        x = anchor.right() + 1 - kBorder;
        y = anchor.top() - kBorder;
        if (x + size.width() > desk.right() + 1)
            x = anchor.left() - size.width() + kBorder;
    } else {
        x = anchor.left();
        y = anchor.top();
        if (t.flags & TPM_CENTERALIGN)
            x -= size.width() / 2;
        else if (t.flags & TPM_RIGHTALIGN)
            x -= size.width();
        if (t.flags & TPM_VCENTERALIGN)
            y -= size.height() / 2;
        else if (t.flags & TPM_BOTTOMALIGN)
            y -= size.height();
        // A menu that would leave the screen opens on the other side of the point.
        if (x + size.width() > desk.right() + 1 && anchor.left() - size.width() >= desk.left())
            x = anchor.left() - size.width();
        if (y + size.height() > desk.bottom() + 1 && anchor.top() - size.height() >= desk.top())
            y = anchor.top() - size.height();
    }
    // The outer max is applied last, so a menu larger than the work area keeps its top left corner
    // visible and runs off at the right or bottom.
    x = std::max(desk.left(), std::min(x, desk.right() + 1 - size.width()));
    y = std::max(desk.top(), std::min(y, desk.bottom() + 1 - size.height()));
    RegisterPopupClass();
    lv.rect = QRect(x, y, size.width(), size.height());
    HWND owner = t.owner ? GetAncestor(t.owner, GA_ROOT) : 0;
    lv.hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClassName, u"",
                              WS_POPUP | WS_CLIPSIBLINGS, x, y, size.width(), size.height(), owner, 0, 0, nullptr);
    if (!lv.hwnd) {
        QvLog("TrackPopupMenu: the menu window could not be created");
        return false;
    }
    // The level must be listed before the window is shown: PopupProc paints only windows it finds
    // in a level. This may move the vector's elements, so callers must not use a Level reference
    // from before the call.
    t.levels.push_back(lv);
    // The menu is shown without activation, so the keyboard focus stays where it was;
    // MenuFilterMessage takes the keys from there.
    ShowWindow(lv.hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(lv.hwnd);
    return true;
}

// Opens the submenu of the level's highlighted item in place of whatever is open below. With
// selectFirst, used for keys and Choose, its first item that is not a separator is highlighted;
// the mouse leaves it without highlight.
void OpenSubmenu(Tracker& t, size_t level, bool selectFirst)
{
    Level& lv = t.levels[level];
    auto m = GetMenu(lv.menu);
    if (!m || lv.hot < 0 || size_t(lv.hot) >= m->items.size())
        return;
    const MenuItem& it = m->items[size_t(lv.hot)];
    if (!it.sub || !Enabled(it))
        return;
    // Already open: mouse moves over the parent item must not close and reopen it.
    if (t.levels.size() > level + 1 && t.levels[level + 1].menu == it.sub)
        return;
    CloseBelow(t, level);
    // The rectangle and the handle are copied out now, because OpenLevel may move the levels that
    // lv refers to.
    QRect item = lv.items[size_t(lv.hot)].translated(lv.rect.topLeft());
    HMENU sub = it.sub;
    if (!OpenLevel(t, sub, item, true, lv.hot) || !selectFirst)
        return;
    auto sm = GetMenu(sub);
    for (size_t i = 0; sm && i < sm->items.size(); ++i)
        if (Selectable(sm->items[i])) {
            SetHot(t, t.levels.size() - 1, int(i));
            break;
        }
}

// Level and item under a screen point; false when outside every level.
bool HitTest(Tracker& t, QPoint screen, size_t& level, int& index)
{
    // From the deepest level up, since a submenu lies over the edge of its parent. A point on a
    // border, a separator or a column gap is inside the level, but leaves index at -1.
    for (size_t l = t.levels.size(); l-- > 0;) {
        Level& lv = t.levels[l];
        if (!lv.rect.contains(screen))
            continue;
        level = l;
        index = -1;
        QPoint c = screen - lv.rect.topLeft();
        auto m = GetMenu(lv.menu);
        for (size_t i = 0; m && i < lv.items.size() && i < m->items.size(); ++i)
            if (lv.items[i].contains(c) && Selectable(m->items[i]))
                index = int(i);
        return true;
    }
    return false;
}

// Acts on an item as a click or Enter does: one with a submenu opens it and tracking goes on, one
// without ends tracking with its id. Separators and disabled items are ignored and the menu stays
// open.
void Choose(Tracker& t, size_t level, int index)
{
    auto m = GetMenu(t.levels[level].menu);
    if (!m || index < 0 || size_t(index) >= m->items.size())
        return;
    const MenuItem& it = m->items[size_t(index)];
    if (!Selectable(it) || !Enabled(it))
        return;
    if (it.sub) {
        SetHot(t, level, index);
        OpenSubmenu(t, level, true);
        return;
    }
    Finish(t, it.id);
}

// Turns a mouse message in screen coordinates into menu actions. Moving or pressing highlights the
// item and opens or closes submenus; releasing the button chooses. A press outside every level
// dismisses the menu, while a release outside does nothing.
void MouseAt(Tracker& t, UINT message, QPoint screen)
{
    size_t level = 0;
    int index = -1;
    bool inside = HitTest(t, screen, level, index);
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP;
    if (!inside) {
        if (down)
            Finish(t, 0);
        else if (message == WM_MOUSEMOVE && !t.levels.empty())
            SetHot(t, t.levels.size() - 1, -1);
        return;
    }
    if (message == WM_MOUSEMOVE || down) {
        SetHot(t, level, index);
        auto m = GetMenu(t.levels[level].menu);
        if (index >= 0 && m && m->items[size_t(index)].sub)
            OpenSubmenu(t, level, false);
        else
            CloseBelow(t, level);
        return;
    }
    if (up && index >= 0) {
        // The right button chooses only if the caller passed TPM_RIGHTBUTTON. Items with a submenu
        // are left out, as the press or move before has opened it.
        bool allowed = message == WM_LBUTTONUP || (t.flags & TPM_RIGHTBUTTON);
        auto m = GetMenu(t.levels[level].menu);
        if (allowed && m && !m->items[size_t(index)].sub)
            Choose(t, level, index);
    }
}

// The next selectable item from `from` in direction `step`, wrapping.
int NextItem(const MenuObject& m, int from, int step)
{
    int n = int(m.items.size());
    if (n == 0)
        return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // With nothing highlighted, Down starts at the first item and Up at the last. Otherwise
        // adding n keeps the remainder from going negative: of 5 items, 4 steps down to 0 and 0
        // steps up to 4. The loop makes at most n steps, so a menu of separators alone gives -1.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable(m.items[size_t(i)]))
            return i;
    }
    return -1;
}

// The item of the neighbouring column nearest in height, or -1.
int OtherColumn(const Level& lv, const MenuObject& m, int step)
{
    if (lv.hot < 0 || size_t(lv.hot) >= lv.items.size())
        return -1;
    const QRect& cur = lv.items[size_t(lv.hot)];
    int best = -1, bestX = 0, bestDy = 0;
    for (size_t i = 0; i < lv.items.size() && i < m.items.size(); ++i) {
        const QRect& r = lv.items[i];
        if (!Selectable(m.items[i]) || (step > 0 ? r.left() <= cur.left() : r.left() >= cur.left()))
            continue;
        int dx = std::abs(r.left() - cur.left()), dy = std::abs(r.center().y() - cur.center().y());
        // The nearest column wins, then the nearest height within it. From a column at x = 3, one
        // at 103 beats one at 203 however far up or down its items lie. On a tie the earlier item
        // stays.
        if (best < 0 || dx < bestX || (dx == bestX && dy < bestDy)) {
            best = int(i);
            bestX = dx;
            bestDy = dy;
        }
    }
    return best;
}

// Applies a key to the deepest open level.
void Key(Tracker& t, UINT vk)
{
    if (t.levels.empty())
        return;
    size_t level = t.levels.size() - 1;
    Level& lv = t.levels[level];
    auto m = GetMenu(lv.menu);
    if (!m) {
        Finish(t, 0);
        return;
    }
    switch (vk) {
    case VK_ESCAPE:
        if (level == 0)
            Finish(t, 0);
        else
            CloseBelow(t, level - 1);
        break;
    case VK_UP:
    case VK_DOWN: SetHot(t, level, NextItem(*m, lv.hot, vk == VK_DOWN ? 1 : -1)); break;
    case VK_RIGHT: {
        // A submenu takes precedence over the next column, even a disabled one, which OpenSubmenu
        // then refuses to open.
        if (lv.hot >= 0 && size_t(lv.hot) < m->items.size() && m->items[size_t(lv.hot)].sub) {
            OpenSubmenu(t, level, true);
            break;
        }
        int other = OtherColumn(lv, *m, 1);
        if (other >= 0)
            SetHot(t, level, other);
        break;
    }
    case VK_LEFT: {
        int other = OtherColumn(lv, *m, -1);
        if (other >= 0)
            SetHot(t, level, other);
        else if (level > 0)
            CloseBelow(t, level - 1);
        break;
    }
    case VK_RETURN:
    case VK_SPACE:
        if (lv.hot >= 0)
            Choose(t, level, lv.hot);
        break;
    default: break;
    }
}

// A typed character picks the item whose mnemonic (&x) it is.
void Mnemonic(Tracker& t, char16_t c)
{
    if (t.levels.empty())
        return;
    size_t level = t.levels.size() - 1;
    auto m = GetMenu(t.levels[level].menu);
    if (!m)
        return;
    QChar want = QChar(c).toLower();
    std::vector<int> matches;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const QString& s = m->items[i].text;
        // A doubled && stands for a plain ampersand and is skipped; the first single & decides. In
        // "Save && E&xit" the mnemonic is x.
        for (int k = 0; k + 1 < s.size(); ++k) {
            if (s[k] != QLatin1Char('&'))
                continue;
            if (s[k + 1] == QLatin1Char('&')) {
                ++k;
                continue;
            }
            if (s[k + 1].toLower() == want && Selectable(m->items[i]))
                matches.push_back(int(i));
            break;
        }
    }
    // A unique match is chosen at once; when several items share the character, the first is only
    // highlighted.
    if (matches.size() == 1)
        Choose(t, level, matches[0]);
    else if (!matches.empty())
        SetHot(t, level, matches[0]);
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// The levels keep their rectangles in screen coordinates, so a message of any window can be tested
// against them. The message's own coordinates are signed and may be negative.
QPoint ScreenPoint(HWND hwnd, LPARAM lParam)
{
    POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &p);
    return QPoint(p.x, p.y);
}

// The modal loop's condition, false once tracking is over. It also dismisses the menu when the
// owner, a menu window or a menu object has been destroyed from elsewhere, which no input message
// would tell.
bool KeepTracking(void* context)
{
    auto* t = static_cast<Tracker*>(context);
    if (!t->done && t->owner && !IsWindow(t->owner))
        Finish(*t, 0);
    if (!t->done)
        for (const Level& lv : t->levels)
            if (!IsWindow(lv.hwnd) || !GetMenu(lv.menu)) {
                Finish(*t, 0);
                break;
            }
    return !t->done;
}

bool ModalPreTranslate(MSG* msg, void*) { return MenuFilterMessage(msg); }

} // namespace

void SetMenuLook(const MenuLook& look) { g_look = look; }

namespace {
thread_local MenuBarHook t_barHook = nullptr;
thread_local void* t_barContext = nullptr;

// Left at the first column of the top level, or Right on an item without a submenu in the last
// column: the edge where the menu bar's neighbour takes over.
bool AtEdge(Tracker& t, UINT vk)
{
    if (t.levels.empty())
        return false;
    size_t level = t.levels.size() - 1;
    Level& lv = t.levels[level];
    auto m = GetMenu(lv.menu);
    if (!m)
        return false;
    // Left counts at the top level only, because deeper down it closes the submenu; Right counts
    // at any depth. With nothing highlighted OtherColumn gives -1, so that too is an edge.
    if (vk == VK_LEFT)
        return level == 0 && OtherColumn(lv, *m, -1) < 0;
    bool sub = lv.hot >= 0 && size_t(lv.hot) < m->items.size() && m->items[size_t(lv.hot)].sub;
    return !sub && OtherColumn(lv, *m, 1) < 0;
}
} // namespace

void SetMenuBarHook(MenuBarHook hook, void* context)
{
    t_barHook = hook;
    t_barContext = context;
}

// Handles messages sent or dispatched straight to a menu window. While it is being created or
// destroyed the window is in no level, and it gets the default handling.
LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tracker* t = nullptr;
    Level* lv = LevelOf(hwnd, &t);
    if (!lv)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            Paint(*t, *lv, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the background as erased, since Paint fills the whole client area anyway; this avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: break;
    }
    if (IsMouseMessage(message) && message != WM_MOUSEWHEEL) {
        MouseAt(*t, message, ScreenPoint(hwnd, lParam));
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        Key(*t, UINT(wParam));
        return 0;
    }
    if (message == WM_CHAR) {
        Mnemonic(*t, char16_t(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Sees the thread's messages before they are dispatched and returns true for those the menu
// consumes. Keys arrive for the focused window and mouse messages for whatever lies under the
// pointer, so both are diverted here to the innermost menu. The press that dismisses a menu is
// consumed too and does not reach the window below.
bool MenuFilterMessage(MSG* msg)
{
    Tracker* t = t_tracker;
    if (!t || t->done || !msg)
        return false;
    UINT m = msg->message;
    // The menu bar is asked only for the outermost menu, on an arrow key at its edge or a mouse
    // move over a window that is not a menu. If the hook accepts, this menu closes without a
    // choice; if not, the message takes the usual path below.
    if (t_barHook && !t->outer) {
        bool edge =
            m == WM_KEYDOWN && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT) && AtEdge(*t, UINT(msg->wParam));
        bool elsewhere = m == WM_MOUSEMOVE && !LevelOf(msg->hwnd);
        if ((edge || elsewhere) && t_barHook(t_barContext, *msg, edge)) {
            Finish(*t, 0);
            return true;
        }
    }
    if (IsKeyMessage(m)) {
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            TranslateMessage(msg); // the characters of mnemonics
            Key(*t, UINT(msg->wParam));
        } else if (m == WM_CHAR || m == WM_SYSCHAR)
            Mnemonic(*t, char16_t(msg->wParam));
        return true;
    }
    if (IsMouseMessage(m) && m != WM_MOUSEWHEEL) {
        if (!LevelOf(msg->hwnd))
            MouseAt(*t, m, ScreenPoint(msg->hwnd, msg->lParam));
        else
            PopupProc(msg->hwnd, m, msg->wParam, msg->lParam);
        return true;
    }
    return false;
}

} // namespace qv::ui

using namespace qv::ui;

// Opens the menu, runs the modal loop until Finish has been called, then closes the levels and
// reports the result. With TPM_RETURNCMD the chosen id is returned, 0 for a dismissed menu;
// otherwise it is posted as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!GetMenu(menu)) {
        QvLog("TrackPopupMenu: no such menu %u", menu);
        return FALSE;
    }
    if (!owner || !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracker && !(flags & TPM_RECURSE)) {
        QvLog("TrackPopupMenu: a menu is already open on this thread");
        return FALSE;
    }
    Tracker t;
    t.flags = flags;
    t.owner = owner;
    t.outer = t_tracker;
    t.font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, t.font);
        TEXTMETRICW tm {};
        GetTextMetricsW(dc, &tm);
        t.textHeight = tm.tmHeight;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // Must be set before OpenLevel, whose first paint finds its level through this pointer.
    t_tracker = &t;
    if (Notify(t))
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    if (OpenLevel(t, menu, QRect(x, y, 1, 1), false, 0)) {
        // The loop can also end without a choice of its own; Finish then records a dismissal, and
        // does nothing if a result is already there.
        if (!qv::RunModalLoop(&KeepTracking, &t, &ModalPreTranslate))
            Finish(t, 0);
    } else {
        Finish(t, 0);
    }
    CloseBelow(t, 0);
    // CloseBelow always leaves the top level, so it is closed here, after its submenus.
    if (!t.levels.empty()) {
        if (Notify(t))
            SendMessageW(owner, WM_UNINITMENUPOPUP, (WPARAM)t.levels[0].menu, 0);
        DestroyWindow(t.levels[0].hwnd);
        t.levels.clear();
    }
    // Restored before the closing messages, so that a handler of these can open another menu
    // without TPM_RECURSE.
    t_tracker = t.outer;
    if (Notify(t)) {
        // The flags 0xFFFF with no menu handle are the usual sign that the menu has closed.
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (flags & TPM_RETURNCMD)
        return BOOL(t.chosen);
    // Posted, not sent, so the command is handled after this call has cleaned up. TPM_NONOTIFY
    // does not suppress it.
    if (t.chosen && IsWindow(owner))
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return t.chosen ? TRUE : FALSE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*)
{
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

BOOL EndMenu()
{
    if (!t_tracker)
        return FALSE;
    Finish(*t_tracker, 0);
    // Finish only sets a flag; a loop waiting for messages has to be woken to see it.
    qv::WakeThreadLoop(GetCurrentThreadId());
    return TRUE;
}

// Answers only for menus open on this thread, as item positions exist only in a Level; the window
// argument is ignored. The result is in screen coordinates.
BOOL GetMenuItemRect(HWND, HMENU menu, UINT position, LPRECT rect)
{
    for (Tracker* t = t_tracker; t && rect; t = t->outer)
        for (const Level& lv : t->levels)
            if (lv.menu == menu && position < lv.items.size()) {
                QRect r = lv.items[position].translated(lv.rect.topLeft());
                *rect = RECT {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                return TRUE;
            }
    return FALSE;
}

// Without an owner the handle passed is 0, which the global function refuses with FALSE.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : 0, rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, const void* params)
{
    return ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : 0, params);
}
