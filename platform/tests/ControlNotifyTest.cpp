// The standard controls as a parent window sees them: what real input (clicks, keys) and what the
// program's own calls send back as WM_COMMAND and WM_NOTIFY, and the state the controls keep.
// User actions notify; most of the program's own changes (SetCurSel, SetWindowText of a list)
// do not, except where the system does (an edit's text, a list view's row states).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QToolTip>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ListCtrl.h"
#include "platform/TreeCtrl.h"
#include "testing/MessageRecorder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// One notification as the parent got it.
struct Note
{
    UINT message; // WM_COMMAND or WM_NOTIFY
    int id;
    UINT code;
    int item = -1; // list view: the row; tree view: the new item's data
    // For TVN_SELCHANGED the two state fields are reused: oldState carries the old item's data and
    // newState the TVC_ action.
    UINT oldState = 0;
    UINT newState = 0;
    // Every field takes part, so an expected value written with only message, id and code also
    // requires item -1 and both states 0.
    bool operator==(const Note& o) const
    {
        return message == o.message && id == o.id && code == o.code && item == o.item && oldState == o.oldState &&
               newState == o.newState;
    }
};

// Lets a failed comparison print readable notes. The code is shown as a signed number because the
// WM_NOTIFY codes are negative values held in a UINT.
std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << (n.message == WM_COMMAND ? "WM_COMMAND" : "WM_NOTIFY") << "(id " << n.id << ", code " << (int)n.code
              << ", item " << n.item << ", " << n.oldState << "->" << n.newState << ")";
}

// A visible top-level window that records its children's notifications.
class Parent
{
public:
    Parent()
    {
        hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE);
        MoveWindow(hwnd, 20, 20, 420, 320, TRUE);
        // The handler keeps this, so a Parent has to stay at the address where it was built. It is
        // set after the window is created and moved, and the pump below then handles whatever is
        // still queued.
        rec.SetHandler([this](HWND, UINT m, WPARAM w, LPARAM l, LRESULT&) {
            if (m == WM_COMMAND) {
                // WM_COMMAND packs the control id into the low word of wParam and the notification
                // code into the high word.
                notes.push_back({m, LOWORD(w), HIWORD(w)});
            } else if (m == WM_NOTIFY) {
                // NMHDR is the first member of each larger notification structure, so the code
                // must be checked before casting to one. The values are copied out because the
                // sender's structure need not outlive the message.
                auto* nm = reinterpret_cast<NMHDR*>(l);
                Note n {m, (int)nm->idFrom, nm->code};
                if (nm->code == LVN_ITEMCHANGED) {
                    auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
                    n.item = lv->iItem;
                    n.oldState = lv->uOldState;
                    n.newState = lv->uNewState;
                } else if (nm->code == LVN_COLUMNCLICK) {
                    // A header click concerns no row, so item holds the column index here.
                    n.item = reinterpret_cast<NMLISTVIEW*>(l)->iSubItem;
                } else if (nm->code == TVN_SELCHANGED) {
                    auto* tv = reinterpret_cast<NMTREEVIEW*>(l);
                    n.item = (int)tv->itemNew.lParam;
                    n.oldState = (UINT)tv->itemOld.lParam;
                    n.newState = tv->action;
                }
                notes.push_back(n);
            }
            return false;
        });
        PumpMessages();
    }
    // The tests declare their controls after the Parent, so those are destroyed first, while the
    // parent window still exists.
    ~Parent() { DestroyWindow(hwnd); }
    CWnd* Wnd() { return CWnd::FromHandle(hwnd); }
    // The notifications of one code (all codes: ~0u), then forgets them all.
    std::vector<Note> Take(UINT code = ~0u)
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (code == ~0u || n.code == code)
                out.push_back(n);
        // Notes of other codes are dropped too. To check two codes from one action, call Take once
        // without a code and filter the result, as the double-click test does.
        notes.clear();
        return out;
    }

    MessageRecorder rec;
    HWND hwnd = 0;
    std::vector<Note> notes;
};

// Holds at most 255 characters and the terminator; longer text would come back cut off.
CString TextOf(HWND h)
{
    WCHAR buffer[256];
    GetWindowTextW(h, buffer, 256);
    return CString(buffer);
}

void Type(HWND h, const char16_t* text)
{
    for (const char16_t* p = text; *p; ++p) {
        char16_t one[2] = {*p, 0};
        // Virtual-key codes for letters are their upper-case ASCII values and digits are their own
        // codes: b gives 0x42 and 1 stays 0x31. The character itself goes along separately in one,
        // so its case is kept.
        UINT vk = (*p >= u'a' && *p <= u'z') ? UINT(*p - u'a' + 'A') : UINT(*p);
        Key(h, vk, one);
    }
}

} // namespace

TEST(EditControl, TypingAndSettingTheTextSendEnChangeAndTheStylesShapeWhatIsTyped)
{
    struct Case
    {
        const char* what;
        DWORD style;
        const char16_t* typed;
        const char16_t* text; // what the control holds afterwards
        size_t changes;       // EN_CHANGE count
    };
    const Case cases[] = {
        {"plain", 0, u"ab1", u"ab1", 3},
        {"upper-case", ES_UPPERCASE, u"sh6", u"SH6", 3},
        {"digits only: letters are refused", ES_NUMBER, u"1a2", u"12", 2},
        {"read-only: nothing goes in", ES_READONLY, u"xy", u"", 0},
        {"password: the text is the real one", ES_PASSWORD, u"pw", u"pw", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parent and edit for each case keep text, style and notes from carrying over.
        Parent p;
        CEdit e;
        ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER | c.style, CRect(10, 10, 200, 34), p.Wnd(), 100));
        SetFocus(e.m_hWnd);
        // Drops the notes from creation and from taking the focus, so that only typing is counted.
        p.Take();
        Type(e.m_hWnd, c.typed);
        EXPECT_EQ(TextOf(e.m_hWnd), CString(c.text));
        EXPECT_EQ(p.Take(EN_CHANGE).size(), c.changes);
    }
    // The program's own text changes notify too, as the system's edit does.
    Parent p;
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), p.Wnd(), 100));
    p.Take();
    e.SetWindowText(u"30");
    EXPECT_EQ(p.Take(EN_CHANGE), (std::vector<Note> {{WM_COMMAND, 100, EN_CHANGE}}));
}

TEST(EditControl, LimitSelectionAndMultiLineText)
{
    Parent p;
    CEdit e;
    ASSERT_TRUE(e.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), p.Wnd(), 100));
    e.LimitText(6);
    SetFocus(e.m_hWnd);
    p.Take();
    // Eight characters against a limit of six: the first six go in, and the last two are refused
    // with one EN_MAXTEXT each.
    Type(e.m_hWnd, u"60000012");
    EXPECT_EQ(TextOf(e.m_hWnd), CString(u"600000"));
    EXPECT_EQ(p.Take(EN_MAXTEXT).size(), 2u);
    // The end of a selection is exclusive, so 2 to 4 covers two characters; replacing them turns
    // 60, 00, 00 into 60, x, 00.
    e.SetSel(2, 4);
    int s = 0, t = 0;
    e.GetSel(s, t);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(t, 4);
    e.ReplaceSel(u"x");
    EXPECT_EQ(TextOf(e.m_hWnd), CString(u"60x00"));

    // A multi-line edit keeps the system's line ends: appending a log line as the old text, CR LF
    // and the line reads back the same.
    CEdit log;
    ASSERT_TRUE(log.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, CRect(10, 40, 300, 140),
                           p.Wnd(), 101));
    log.SetWindowText(u"[财务指标]下载完成。");
    CString old = TextOf(log.m_hWnd);
    log.SetWindowText(old + u"\r\n[除权除息]下载完成。");
    EXPECT_EQ(TextOf(log.m_hWnd), CString(u"[财务指标]下载完成。\r\n[除权除息]下载完成。"));
    EXPECT_EQ(log.GetLineCount(), 2);
    // Positions count CR LF as two characters, as the text reads back: the selection after a
    // line end and the end of the text are where the text says.
    log.SetWindowText(u"ab\r\ncd");
    // The characters are a 0, b 1, CR 2, LF 3, c 4 and d 5. Were the line end counted as one,
    // position 4 would already be d.
    log.SendMessage(EM_SETSEL, 4, 5); // "c"
    DWORD from = 0, to = 0;
    log.SendMessage(EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(4u, from);
    EXPECT_EQ(5u, to);
    // ES_READONLY stops the user's typing but not the program's own replacement, which is why this
    // log can still be edited.
    log.SendMessage(EM_REPLACESEL, FALSE, (LPARAM)u"X");
    // The text is now ab, CR, LF, Xd, six characters in all, so position 6 is just behind the last
    // one.
    log.SendMessage(EM_SETSEL, 6, 6); // the end
    log.SendMessage(EM_REPLACESEL, FALSE, (LPARAM)u"\r\ne");
    EXPECT_EQ(TextOf(log.m_hWnd), CString(u"ab\r\nXd\r\ne"));
}

TEST(ButtonControl, ClicksAndKeysAsTheParentSeesThem)
{
    struct Case
    {
        const char* what;
        DWORD style;
        bool disabled;
        bool useSpace; // the space key instead of a click
        int checkAfter;
        size_t clicks;
    };
    const Case cases[] = {
        {"push button, click", BS_PUSHBUTTON, false, false, 0, 1},
        {"push button, space", BS_PUSHBUTTON, false, true, 0, 1},
        {"disabled push button", BS_PUSHBUTTON, true, false, 0, 0},
        {"automatic check box checks itself", BS_AUTOCHECKBOX, false, false, BST_CHECKED, 1},
        {"plain check box leaves its state to the program", BS_CHECKBOX, false, false, BST_UNCHECKED, 1},
        {"automatic radio button", BS_AUTORADIOBUTTON, false, false, BST_CHECKED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parent p;
        CButton b;
        ASSERT_TRUE(b.Create(u"按钮", WS_VISIBLE | WS_TABSTOP | c.style | (c.disabled ? WS_DISABLED : 0),
                             CRect(10, 10, 110, 34), p.Wnd(), 200));
        PumpMessages();
        p.Take();
        if (c.useSpace) {
            // Keyboard input goes to the focused window, so the button needs the focus before the
            // space key.
            SetFocus(b.m_hWnd);
            Key(b.m_hWnd, VK_SPACE, u" ");
        } else {
            Click(b.m_hWnd, 8, 8);
        }
        EXPECT_EQ(p.Take(BN_CLICKED).size(), c.clicks);
        // Push buttons keep no check state and report 0. The plain check box reports its click but
        // stays unchecked until the program calls SetCheck.
        EXPECT_EQ(b.GetCheck(), c.checkAfter);
    }
}

TEST(ButtonControl, RadioGroupsFollowWsGroupAndDoubleClicksNotifyWithBsNotify)
{
    Parent p;
    CButton r1, r2, r3, other, arrow;
    // WS_GROUP opens a group that lasts until the next control with that style, in creation order.
    // The first three buttons therefore belong together and the fourth starts its own group.
    ASSERT_TRUE(r1.Create(u"一", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 10, 90, 30), p.Wnd(), 301));
    ASSERT_TRUE(r2.Create(u"二", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 40, 90, 60), p.Wnd(), 302));
    ASSERT_TRUE(r3.Create(u"三", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 70, 90, 90), p.Wnd(), 303));
    ASSERT_TRUE(
        other.Create(u"另组", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 100, 90, 120), p.Wnd(), 304));
    ASSERT_TRUE(arrow.Create(u"<", WS_VISIBLE | BS_PUSHBUTTON | BS_NOTIFY, CRect(120, 10, 150, 30), p.Wnd(), 305));
    // Checked before the clicks, so that a group reaching too far would clear it and be noticed.
    other.SetCheck(BST_CHECKED);
    Click(r2.m_hWnd, 5, 5);
    Click(r3.m_hWnd, 5, 5);
    EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r2.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r3.GetCheck(), BST_CHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED); // another group is left alone
    p.Take();
    DoubleClick(arrow.m_hWnd, 5, 5);
    std::vector<Note> notes = p.Take();
    // The first release clicks, the second press reports the double click, and the second release
    // clicks once more.
    std::vector<Note> want {
        {WM_COMMAND, 305, BN_CLICKED}, {WM_COMMAND, 305, BN_DOUBLECLICKED}, {WM_COMMAND, 305, BN_CLICKED}};
    // BS_NOTIFY also lets focus changes through as notifications, so only the two click codes are
    // compared, in the order they came.
    std::vector<Note> got;
    for (const Note& n : notes)
        if (n.code == BN_CLICKED || n.code == BN_DOUBLECLICKED)
            got.push_back(n);
    EXPECT_EQ(got, want);
}

TEST(ComboBoxControl, TheUsersChoiceSendsCbnSelchangeAndTheProgramsDoesNot)
{
    Parent p;
    CComboBox c;
    ASSERT_TRUE(c.Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, CRect(10, 10, 200, 200),
                         p.Wnd(), 400));
    // AddString returns the sorted position of the new entry, which holds only until another
    // insertion shifts it, so the item data is set at once.
    for (const char16_t* s : {u"SOCKS V5", u"HTTP 1.0/1.1", u"不使用代理", u"SOCKS V4"})
        c.SetItemData(c.AddString(s), 7);
    // Sorted without regard to case; the selection field alone makes the window's height.
    CString first;
    c.GetLBText(0, first);
    EXPECT_EQ(first, CString(u"HTTP 1.0/1.1"));
    CRect rc;
    c.GetWindowRect(&rc);
    EXPECT_LT(rc.Height(), 40);
    // The scroll-bar style is the drop-down list's: the field keeps its whole width.
    CRect client;
    c.GetClientRect(&client);
    EXPECT_GT(client.Width(), rc.Width() - GetSystemMetrics(SM_CXVSCROLL));
    // The sorted order is HTTP 1.0/1.1, SOCKS V4, SOCKS V5 and the Chinese entry, which makes this
    // index 1. A start of -1 searches from the first entry.
    EXPECT_EQ(c.FindStringExact(-1, u"socks v4"), 1);
    EXPECT_EQ(c.GetItemData(3), (DWORD_PTR)7);
    p.Take();
    c.SetCurSel(1);
    EXPECT_TRUE(p.Take(CBN_SELCHANGE).empty());
    SetFocus(c.m_hWnd);
    // Down moves from index 1 to 2, and this time the change must be reported because it came from
    // a key.
    Key(c.m_hWnd, VK_DOWN);
    EXPECT_EQ(p.Take(CBN_SELCHANGE), (std::vector<Note> {{WM_COMMAND, 400, CBN_SELCHANGE}}));
    EXPECT_EQ(c.GetCurSel(), 2);
    EXPECT_EQ(TextOf(c.m_hWnd), CString(u"SOCKS V5"));
    // An index past the end fails, but it also clears the selection that was there.
    EXPECT_EQ(c.SetCurSel(9), CB_ERR);
    EXPECT_EQ(c.GetCurSel(), -1);
}

TEST(ListBoxControl, ClicksSelectAndDoubleClicksActivateWithLbsNotify)
{
    Parent p;
    CListBox l;
    ASSERT_TRUE(
        l.Create(WS_VISIBLE | WS_BORDER | LBS_NOTIFY | LBS_SORT | WS_VSCROLL, CRect(10, 10, 200, 200), p.Wnd(), 500));
    for (const char16_t* s : {u"600001    邯郸钢铁", u"000001    平安银行", u"600000    浦发银行"})
        l.SetItemData(l.AddString(s), 0x4853);
    CString t;
    l.GetText(0, t);
    EXPECT_EQ(t, CString(u"000001    平安银行"));
    // The first row is selected beforehand so that the click on the second is a real change of
    // selection.
    l.SetCurSel(0);
    p.Take();
    Click(l.m_hWnd, 20, 30); // the second row
    EXPECT_EQ(p.Take(LBN_SELCHANGE), (std::vector<Note> {{WM_COMMAND, 500, LBN_SELCHANGE}}));
    EXPECT_EQ(l.GetCurSel(), 1);
    DoubleClick(l.m_hWnd, 20, 30);
    EXPECT_EQ(p.Take(LBN_DBLCLK).size(), 1u);
    // FindString matches a prefix. Sorted, the codes are 000001, 600000 and 600001, so 6000 first
    // matches at index 1.
    EXPECT_EQ(l.FindString(-1, u"6000"), 1);
    EXPECT_EQ(l.DeleteString(7), LB_ERR);
}

TEST(ProgressControl, RangePositionAndSteps)
{
    Parent p;
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(10, 10, 300, 30), p.Wnd(), 600));
    bar.SetRange32(0, 5);
    bar.SetStep(1);
    // Starting values outside the range, so that a GetRange that wrote nothing would be noticed.
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(bar.SetPos(9), 0); // the old position; the new one is kept in the range
    EXPECT_EQ(bar.GetPos(), 5);
    // 5 + 1 = 6 lies above the upper limit of 5, and the position comes round to 1, not to 0.
    bar.StepIt(); // past the end: from the start again
    EXPECT_EQ(bar.GetPos(), 1);
    EXPECT_EQ(bar.OffsetPos(2), 1);
    EXPECT_EQ(bar.GetPos(), 3);
}

TEST(ListCtrl, RowStateChangesReachTheParentAsLvnItemchangedLostBeforeGained)
{
    Parent p;
    CListCtrl list;
    // LVS_SINGLESEL is what makes selecting row 2 take the selection away from row 1.
    ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                            CRect(10, 10, 400, 300), p.Wnd(), 700));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    EXPECT_EQ(list.InsertColumn(0, u"名称", LVCFMT_LEFT, 128), 0);
    EXPECT_EQ(list.InsertColumn(1, u"说明", LVCFMT_LEFT, 128), 1);
    const char16_t* rows[][2] = {{u"MACD", u"平滑异同移动平均线"}, {u"KDJ", u"随机指标"}, {u"RSI", u"相对强弱指标"}};
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, rows[i][0]);
        list.SetItemText(i, 1, rows[i][1]);
        list.SetItemData(i, DWORD_PTR(28 + i));
    }
    PumpMessages();
    p.Take();
    // With LVS_EX_CHECKBOXES the tick is the row's state image, 1 for unchecked and 2 for checked,
    // held from bit 12 up. An unchecked row therefore has state 0x1000, and 0x1003 once it is
    // selected and focused.
    const UINT unchecked = INDEXTOSTATEIMAGEMASK(1);
    const UINT sf = LVIS_SELECTED | LVIS_FOCUSED;
    // The second row, then the third: each change as the row's old and new state.
    list.SetItemState(1, sf, sf);
    std::vector<Note> got = p.Take(LVN_ITEMCHANGED);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().item, 1);
    EXPECT_EQ(got.back().oldState, unchecked);
    EXPECT_EQ(got.back().newState, unchecked | sf);
    list.SetItemState(2, sf, sf);
    got = p.Take(LVN_ITEMCHANGED);
    // Row 1 loses the selection before row 2 gains it.
    int lost = -1, gained = -1;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].item == 1 && (got[i].oldState & LVIS_SELECTED) && !(got[i].newState & LVIS_SELECTED))
            lost = int(i);
        if (got[i].item == 2 && !(got[i].oldState & LVIS_SELECTED) && (got[i].newState & LVIS_SELECTED))
            gained = int(i);
    }
    // Both must have been found before they are compared; otherwise a missing loss, still -1,
    // would count as earlier than the gain.
    ASSERT_GE(lost, 0);
    ASSERT_GE(gained, 0);
    EXPECT_LT(lost, gained);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // GetNextSelectedItem returns the row and advances pos, which becomes null once no selected
    // row is left.
    POSITION pos = list.GetFirstSelectedItemPosition();
    EXPECT_EQ(list.GetNextSelectedItem(pos), 2);
    EXPECT_EQ(pos, (POSITION)0);

    // Ticking a box by program is a state change as well.
    list.SetCheck(0, TRUE);
    got = p.Take(LVN_ITEMCHANGED);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(got[0].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(1));
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"随机指标"));
    EXPECT_EQ(list.GetItemData(2), (DWORD_PTR)30);
    SaveWindowPng(p.hwnd, "listctrl_report_checkboxes");
}

TEST(ListCtrl, ClicksOnRowsAndHeadersThroughRealInput)
{
    Parent p;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 400, 300), p.Wnd(), 710));
    list.InsertColumn(0, u"日期", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"交易提示", LVCFMT_CENTER, 100);
    for (int i = 0; i < 5; ++i)
        list.InsertItem(i, CString(u"2012-07-1") + CString(char16_t(u'0' + i)));
    PumpMessages();
    p.Take();
    // Rows sit below the header; a click somewhere in the third row's band selects it.
    for (int y = 30; y < 120; y += 4) {
        // Header and row heights depend on the font, so the loop probes downwards in steps of 4.
        // It stops at the first hit, because another click could move the selection on; clicks on
        // the rows above leave earlier notes, hence the check of the last one only.
        Click(list.m_hWnd, 40, y);
        if (list.GetNextItem(-1, LVNI_SELECTED) == 2)
            break;
    }
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    std::vector<Note> changed = p.Take(LVN_ITEMCHANGED);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().item, 2);
    EXPECT_TRUE(changed.back().newState & LVIS_SELECTED);
    // The columns are 100 wide each, so x = 150 falls in the second and the note carries column
    // index 1.
    Click(list.m_hWnd, 150, 8); // the second column's header
    EXPECT_EQ(p.Take(LVN_COLUMNCLICK), (std::vector<Note> {{WM_NOTIFY, 710, LVN_COLUMNCLICK, 1}}));
}

TEST(ListCtrl, SortItemsOrdersByItemDataAndKeepsTheSelection)
{
    Parent p;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(10, 10, 300, 200), p.Wnd(), 720));
    list.InsertColumn(0, u"代码", LVCFMT_LEFT, 80);
    const int data[] = {300, 100, 200};
    for (int i = 0; i < 3; ++i) {
        CString s;
        s.Format(u"%d", data[i]);
        list.InsertItem(i, s);
        list.SetItemData(i, DWORD_PTR(data[i]));
    }
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED); // 300
    p.Take();
    // The callback receives the item data of two rows, not their indexes. The cast to int is fine
    // for values this small; a difference beyond the int range would lose its sign.
    auto ascending = [](LPARAM a, LPARAM b, LPARAM) -> int { return int(a - b); };
    ASSERT_TRUE(list.SortItems(ascending, 0));
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"100"));
    EXPECT_EQ(list.GetItemText(2, 0), CString(u"300"));
    // The row holding 300 was selected at index 0 and sorts to index 2, so the selection must
    // travel with the row.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_TRUE(p.Take(LVN_ITEMCHANGED).empty()); // sorting moves rows, it changes no state
    list.DeleteItem(1);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_FALSE(list.DeleteItem(5));
}

TEST(TreeCtrl, SelectionChangesSendTvnSelchangedWithOldAndNewItems)
{
    Parent p;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                            CRect(10, 10, 300, 300), p.Wnd(), 800));
    HTREEITEM sys = tree.InsertItem(u"系统板块");
    HTREEITEM a = tree.InsertItem(u"上证A股", sys);
    HTREEITEM st = tree.InsertItem(u"深证ST股", sys);
    HTREEITEM mine = tree.InsertItem(u"我的自选股");
    tree.SetItemData(sys, 0);
    // The data identifies the item in the recorded notes: 131072 for this one and 1441792 for the
    // next.
    tree.SetItemData(a, 2 * 65536);
    tree.SetItemData(st, 22 * 65536);
    tree.SetItemData(mine, 0);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetChildItem(sys), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), st);
    EXPECT_EQ(tree.GetParentItem(st), sys);
    EXPECT_EQ(tree.GetNextSiblingItem(sys), mine);
    EXPECT_EQ(tree.GetItemText(st), CString(u"深证ST股"));
    p.Take();
    tree.SelectItem(st);
    // Makes sure the parent is expanded, so that the item above is a visible row the Up key can
    // reach.
    tree.EnsureVisible(st);
    EXPECT_EQ(tree.GetSelectedItem(), st);
    // Nothing was selected before, so the old item's data is 0.
    EXPECT_EQ(p.Take(TVN_SELCHANGED),
              (std::vector<Note> {{WM_NOTIFY, 800, TVN_SELCHANGED, 22 * 65536, 0, TVC_UNKNOWN}}));
    SetFocus(tree.m_hWnd);
    Key(tree.m_hWnd, VK_UP);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(p.Take(TVN_SELCHANGED),
              (std::vector<Note> {{WM_NOTIFY, 800, TVN_SELCHANGED, 2 * 65536, 22 * 65536, TVC_BYKEYBOARD}}));
    // A deleted item's handle finds nothing afterwards.
    EXPECT_TRUE(tree.DeleteItem(mine));
    EXPECT_FALSE(tree.SetItemData(mine, 5));
    EXPECT_EQ(tree.GetCount(), 3u);
    SaveWindowPng(p.hwnd, "treectrl_boards");
}

TEST(ComboBoxExControl, ItemsCarryPicturesAndDataAndTheUsersChoiceNotifies)
{
    Parent p;
    // Three 10 x 10 swatches side by side, as the colour strip of the style pages.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP strip = CreateBitmap(30, 10, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(128, 0, 0), RGB(255, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        // The right edge is exclusive, so swatch 1 covers x from 10 to 19 and neighbours do not
        // overlap.
        RECT r {i * 10, 0, i * 10 + 10, 10};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // A bitmap has to be selected out of its device context before the context is deleted and the
    // bitmap is used elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    CImageList images;
    ASSERT_TRUE(images.Create(10, 10, ILC_COLOR32, 3, 3));
    CBitmap bmp;
    // bmp takes over the handle and deletes it in its destructor, so strip must not be deleted
    // separately.
    bmp.Attach(strip);
    // The strip is cut into images of the list's width: 30 / 10 gives three, and Add returns the
    // index of the first, 0.
    EXPECT_EQ(images.Add(&bmp, (CBitmap*)nullptr), 0);
    CComboBoxEx box;
    ASSERT_TRUE(box.Create(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(10, 10, 200, 200), p.Wnd(), 900));
    // The box uses the list without copying it. images is declared earlier and so outlives the
    // box.
    box.SetImageList(&images);
    const char16_t* names[] = {u"黑色      ", u"棕色      ", u"红色      "};
    for (int i = 0; i < 3; ++i) {
        COMBOBOXEXITEM item {};
        // Only fields named in the mask are read; the indent is named but stays at the zero from
        // the initialiser.
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(names[i]);
        item.iImage = item.iSelectedImage = i;
        item.iOverlay = 2;
        EXPECT_EQ(box.InsertItem(&item), i);
        box.SetItemData(i, colours[i]);
    }
    EXPECT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetCurSel(), -1);
    box.SetCurSel(0);
    p.Take();
    SetFocus(box.m_hWnd);
    Key(box.m_hWnd, VK_DOWN);
    EXPECT_EQ(p.Take(CBN_SELCHANGE).size(), 1u);
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), (DWORD_PTR)RGB(128, 0, 0));
    COMBOBOXEXITEM got {};
    WCHAR text[32];
    got.mask = CBEIF_TEXT | CBEIF_IMAGE;
    got.iItem = 2;
    // When reading, the caller supplies the buffer and its size. The trailing spaces of the name
    // must come back too.
    got.pszText = text;
    got.cchTextMax = 32;
    ASSERT_TRUE(box.GetItem(&got));
    EXPECT_EQ(got.iImage, 2);
    EXPECT_EQ(CString(text), CString(u"红色      "));
    EXPECT_EQ(box.AddString(u"x"), CB_ERR); // items come with their pictures
    SaveWindowPng(p.hwnd, "comboboxex_swatches");
}

TEST(ToolTipCtrl, ARelayedMoveOverAToolShowsItsTextAndLeavingHidesIt)
{
    Parent p;
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(p.Wnd()));
    CRect tool(100, 100, 120, 120);
    ASSERT_TRUE(tip.AddTool(p.Wnd(), u"脱机", &tool, 1));
    tip.Activate(TRUE);
    tip.UpdateTipText(u"联机", p.Wnd(), 1);
    EXPECT_EQ(tip.GetText(p.Wnd(), 1), CString(u"联机"));
    // The message is built by hand and passed straight to RelayEvent, so no real mouse is needed.
    // The point 105, 105 lies inside the tool's 100 to 120 square, while 5, 5 further down lies
    // outside.
    MSG inside {p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(105, 105), 0, {}};
    tip.RelayEvent(&inside);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf16(u"联机"));
    // The toolkit lets a tip fade for a moment before it is gone.
    auto gone = [] {
        for (int i = 0; i < 100 && !QToolTip::text().isEmpty(); ++i) {
            Sleep(10);
            PumpMessages();
        }
        return QToolTip::text().isEmpty();
    };
    MSG outside {p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    tip.RelayEvent(&outside);
    EXPECT_TRUE(gone());
    tip.Activate(FALSE);
    tip.RelayEvent(&inside);
    EXPECT_TRUE(gone());
    tip.DestroyWindow();
}

TEST(ButtonControl, ABitmapButtonShowsTheBitmapLoadedWithTheThreeDColourMapping)
{
    QImage red(24, 14, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    HINSTANCE m = QvRegisterResourceModule("buttontest_prog", true);
    QvAddBitmapResource(m, 269, reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()));
    // LR_LOADMAP3DCOLORS replaces only certain shades of grey, so pure red has to come through
    // unchanged.
    auto bmp = (HBITMAP)LoadImageW(m, MAKEINTRESOURCEW(269), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
    ASSERT_NE(bmp, (HBITMAP)0);
    Parent p;
    CButton banner;
    ASSERT_TRUE(banner.Create(u"", WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, CRect(10, 10, 110, 50), p.Wnd(), 1007));
    EXPECT_EQ(banner.SetBitmap(bmp), (HBITMAP)0);
    EXPECT_EQ(banner.GetBitmap(), bmp);
    PumpMessages();
    QImage shown = static_cast<QWidget*>(QvWindowWidget(banner.m_hWnd))->grab().toImage();
    // The 24 x 14 picture is centred in the larger button, so the middle pixel belongs to it.
    // Halving the grabbed size also works on a scaled display.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(255, 0, 0));
    EXPECT_EQ(banner.SetBitmap(0), bmp); // the button hands back the one it showed, never deletes it
    DeleteObject(bmp);
}
