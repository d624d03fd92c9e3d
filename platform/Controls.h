/*
 * Holds the message numbers, style bits and notification codes of the standard controls, and the
 * wrapper classes that turn method calls into those messages. A style goes in through Create,
 * requests go down as EM_, BM_, CB_, LB_, PBM_ or TTM_ messages, and the codes EN_, BN_, CBN_ and
 * LBN_ come back up to the parent, where the ON_ macros route them to handlers. The wrappers add
 * no data members of their own except CComboBoxEx's image list, so texts, selections and positions
 * live in the control window. Create, or attachment to an existing control, therefore has to come
 * before the other calls.
 */
#pragma once
// The system's standard controls and the class library's classes over them: edit ("Edit"),
// buttons ("Button"), combo boxes ("ComboBox"), list boxes ("ListBox"), progress bars
// ("msctls_progress32") and date pickers ("SysDateTimePick32").
//
// Each control is a child window of the platform whose client area shows a real toolkit widget.
// Input reaches the control as the system's messages (so dialogs and PreTranslateMessage see the
// keys) and its window procedure hands it on to the widget. Notifications go to the parent as
// WM_COMMAND with the control's id and code, as on the system. The classes' methods send the
// control's messages, so they work from any thread.
#include "platform/Time.h"
#include "platform/Wnd.h"

// ---- dialog codes (WM_GETDLGCODE) ----
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// Shares bit 0x0004 with DLGC_WANTALLKEYS, so a reply cannot tell the two apart and a switch
// cannot list both.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// What OnCtlColor's third argument names (the WM_CTLCOLOR* message less WM_CTLCOLORMSGBOX).
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif

// ---- edit ----
#define ES_LEFT 0x0000L
// Left alignment is zero and cannot be tested with &; it is the case where neither the centre nor
// the right bit is set.
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

// The code travels in the high word of WM_COMMAND's wParam and the control id in the low word:
// EN_CHANGE from control 5 arrives as 0x03000005.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINECOUNT 0x00BA
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETLIMITTEXT 0x00D5

// ---- buttons ----
#define BS_PUSHBUTTON 0x00000000L
// The button kinds up to BS_OWNERDRAW are numbers in the low four bits, not separate flags.
// BS_AUTOCHECKBOX (3) contains the bits of both BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), so a
// plain & test gives false matches.
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// Mask first, then compare for equality: a style of 0x4003 gives 3, an automatic check box, with
// BS_NOTIFY set beside it.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_BITMAP 0x00000080L
#define BS_ICON 0x00000040L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

// The check state is a value from 0 to 2 in the low two bits; pushed and focus are flags added
// above it. A state of 0x0009 is a checked button that has the focus, so mask with 3 before
// comparing.
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// ---- combo boxes ----
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equals CBS_SIMPLE | CBS_DROPDOWN, so a test for the CBS_DROPDOWN bit also matches a drop-down
// list. Compare style & 3 with the wanted kind instead.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

#define CBN_ERRSPACE (-1)
// These codes overlap those of other controls: 4 is CBN_KILLFOCUS here but LBN_SETFOCUS for a list
// box. A handler must know which control sent the code before reading it.
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- list boxes ----
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_EXTENDEDSEL 0x0800L
// LBS_SORT is part of the standard set, so an added string need not land at the end; use the index
// AddString returns.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_INITSTORAGE 0x01A8

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- extended combo boxes ("ComboBoxEx32": items with pictures from an image list) ----
#define CBEIF_TEXT 0x00000001
#define CBEIF_IMAGE 0x00000002
#define CBEIF_SELECTEDIMAGE 0x00000004
#define CBEIF_OVERLAY 0x00000008
#define CBEIF_INDENT 0x00000010
#define CBEIF_LPARAM 0x00000020
// Numbers from WM_USER up have a meaning only for one window class. WM_USER + 2 is
// CBEM_SETIMAGELIST here and PBM_SETPOS for a progress bar, so a message sent to the wrong kind of
// control is taken for another request.
#define CBEM_INSERTITEMW (WM_USER + 11)
#define CBEM_SETIMAGELIST (WM_USER + 2)
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_DELETEITEM CB_DELETESTRING
#define CBEM_GETITEMW (WM_USER + 13)
#define CBEM_SETITEMW (WM_USER + 12)
struct COMBOBOXEXITEMW
{
    // CBEIF_ bits naming the fields that count in this call; text and picture together are
    // 0x00000003.
    UINT mask;
    INT_PTR iItem;
    LPWSTR pszText;
    // Capacity of pszText in characters, which matters when an item's text is read back into the
    // caller's buffer.
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent;
    LPARAM lParam;
};
typedef COMBOBOXEXITEMW COMBOBOXEXITEM;
#define WC_COMBOBOXEXW u"ComboBoxEx32"

// ---- progress bars ----
#define PBS_SMOOTH 0x01
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// PBM_SETRANGE packs both limits into one lParam as 16-bit halves. This form carries a full int
// for each, so a range of 0 to 100000 needs it.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
struct PBRANGE
{
    int iLow;
    int iHigh;
};
typedef PBRANGE* PPBRANGE;

// ---- date pickers ----
struct SYSTEMTIME;
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_LONGDATEFORMAT 0x0004
// Includes the DTS_UPDOWN bit (0x0009 is 8 + 1), so a time picker also passes a test for
// DTS_UPDOWN. Check for both bits to recognise the time format.
#define DTS_TIMEFORMAT 0x0009
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define GDT_ERROR (-1)
// Success is zero, so a result must be compared with GDT_VALID and not used as a truth value.
#define GDT_VALID 0
#define GDT_NONE 1
// Unsigned subtraction wraps by rule, giving 0xFFFFFD1C; DTN_DATETIMECHANGE is then 0xFFFFFD1D.
// Keep comparisons unsigned.
#define DTN_FIRST (0U - 740U)
#define DTN_DATETIMECHANGE (DTN_FIRST + 1)

#define WC_BUTTONW u"Button"
#define WC_EDITW u"Edit"
#define WC_COMBOBOXW u"ComboBox"
#define WC_LISTBOXW u"ListBox"
#define PROGRESS_CLASSW u"msctls_progress32"
#define DATETIMEPICK_CLASSW u"SysDateTimePick32"

// The macros in this group pair one code with one control id, so each belongs inside a message map
// and a second control needs its own entry.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// ---- the class library's classes ----

class PLATFORM_API CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    using CWnd::Create;
    // Takes no window class name, since the wrapper stands for one kind of control. The using line
    // above keeps CWnd's own Create callable, which this overload would otherwise hide.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Positions count characters from 0, and the end is exclusive. As with EM_SETSEL, 0 and -1
    // select the whole text, and a start of -1 drops the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void LimitText(int chars = 0);
    // The value is cast to int on its way to LimitText, so keep it at or below 2147483647; a
    // larger one turns negative.
    void SetLimitText(UINT chars) { LimitText((int)chars); }
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    int GetLineCount() const;
};

class PLATFORM_API CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    using CWnd::Create;
    virtual BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    // Returns the check state mixed with the pushed and focus flags; GetCheck gives the check
    // state alone.
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // BS_BITMAP buttons: the picture shown; returns the one it replaces (never deleted here).
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class PLATFORM_API CComboBox : public CWnd
{
    DECLARE_DYNAMIC(CComboBox)
public:
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    // Items after the deleted one move down by one, so remove several from the highest index to
    // the lowest.
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // No capacity is passed, so the buffer must already hold GetLBTextLen(index) + 1 units: a text
    // of 12 needs 13 for its terminator. The CString overload spares the caller this sizing.
    int GetLBText(int index, LPWSTR buffer) const;
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    // The search begins with the item after startAfter, so -1 starts at the first item. This form
    // matches a beginning of the text, while FindStringExact wants the whole text.
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int chars);
};

// The items keep their own texts, pictures and data; the selection calls are the combo box's.
class PLATFORM_API CComboBoxEx : public CComboBox
{
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
    int InsertItem(const COMBOBOXEXITEM* item);
    int DeleteItem(int index);
    BOOL GetItem(COMBOBOXEXITEM* item);
    BOOL SetItem(const COMBOBOXEXITEM* item);
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;

private:
    // A plain pointer, null at first. The class declares no destructor, so the list is not deleted
    // with the control; its owner must keep it alive while the control uses it.
    CImageList* m_images = nullptr;
};

// Tips over rectangles of a window: the window relays its mouse messages (RelayEvent) and the
// tip of the tool under the pointer shows, as the toolkit shows tips.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTF_IDISHWND 0x0001
#define TTF_SUBCLASS 0x0010
#define TOOLTIPS_CLASSW u"tooltips_class32"
struct TOOLINFOW
{
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    // With TTF_IDISHWND in uFlags this holds a window handle instead of a number chosen by the
    // caller.
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
};
typedef TOOLINFOW TOOLINFO;

class PLATFORM_API CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    using CWnd::Create;
    virtual BOOL Create(CWnd* parent, DWORD style = 0);
    // The window and the id together name a tool. Give each rectangle of one window its own id,
    // and pass the same pair to DelTool, SetToolRect, UpdateTipText and GetText.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
    CString GetText(CWnd* wnd, UINT_PTR id = 0) const;
    void Activate(BOOL activate);
    void RelayEvent(LPMSG msg);
};

class PLATFORM_API CListBox : public CWnd
{
    DECLARE_DYNAMIC(CListBox)
public:
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    // max is the number of ints that items can hold; size the array from GetSelCount first. It
    // serves multiple-selection lists, where GetCurSel does not describe the whole selection.
    int GetSelItems(int max, LPINT items) const;
    int GetText(int index, LPWSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    // Reserves room ahead of a long fill; the answer is the item count it makes room for.
    int InitStorage(int items, UINT bytes);
};

class PLATFORM_API CProgressCtrl : public CWnd
{
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Both limits are 16-bit, so the highest possible upper limit is 32767; use SetRange32 beyond
    // that.
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    int SetPos(int pos);
    int OffsetPos(int delta);
    int SetStep(int step);
    // Moves by the amount last given to SetStep, whereas OffsetPos takes its amount with the call.
    int StepIt();
};

class PLATFORM_API CDateTimeCtrl : public CWnd
{
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    using CWnd::Create;
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL SetTime(const CTime& time);
    // Returns one of the GDT_ codes, unlike SetTime's BOOL. Read time only after GDT_VALID, as a
    // picker with DTS_SHOWNONE can hold no date.
    DWORD GetTime(CTime& time) const;
};

// LoadImage's flag that maps the bitmap's grey shades to the system's 3-D colours (the button
// face colours). Pictures here are drawn for this project in those colours already.
#ifndef LR_LOADMAP3DCOLORS
#define LR_LOADMAP3DCOLORS 0x1000
#endif
