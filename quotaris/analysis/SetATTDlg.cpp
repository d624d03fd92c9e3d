/*
 * Runs the sheet that edits one indicator: three pages share a raw pointer to the same figure,
 * which SetFigure hands out and which has to outlive the sheet. The colour page writes each choice
 * to the figure at once, while the parameter and note pages keep edits in their controls until
 * OnKillActive copies them over. A page's controls are filled when its window is created, so the
 * figure must be set before the sheet is shown; a null figure leaves the pages empty. The default
 * check boxes switch the figure between its default and its loaded settings and then refill the
 * page from it.
 */
#include "quotaris/analysis/SetATTDlg.h"

#include <algorithm>

#include "platform/MessageBox.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/analysis/InsertTechDlg.h"
#include "quotaris/drawtools/DrawtoolsResources.h"

namespace {

// IDC_DEFAULT is used by both the colour and the parameter page. That works because each page is a
// dialog of its own and looks the id up among its own controls.
enum
{
    IDC_LINES = 1009,
    IDC_COLORS = 1010,
    IDC_DEFAULT = 1011,
    IDC_STYLES = 1012,
    IDC_WIDTHS = 1013,
    IDC_VALUE = 1014,
    IDC_PARAMS = 1015,
    IDC_NOTE_GROUP = 1113,
    IDC_NOTE = 1018,
};

const int kColorSlots = 20;

// The integer a value cell or the edit holds; 0 when it is no number.
int ValueOf(const CString& text)
{
    // Digits are taken until the first other character, so " -12x" gives -12. The bound on v stops
    // the loop before the int can overflow: "1234567890" ends as 123456789.
    long long v = 0;
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const bool negative = i < n && text[i] == u'-';
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9' && v < 100000000; ++i)
        v = v * 10 + (text[i] - u'0');
    return (int)(negative ? -v : v);
}

// A strip of pictures cut into images of cx x 10, without a mask: 洋红 is one of the swatches,
// so the mask colour would leave its square empty. The strips are the drawing tools' own.
void AddStrip(CImageList& list, UINT bitmap, int cx, int count)
{
    // Has to precede LoadBitmap, which looks for the strip among the resources. If loading fails
    // the list stays without pictures and the combo boxes still get their rows.
    DrawtoolsAddResources();
    list.Create(cx, 10, ILC_COLOR24, count, 0);
    CBitmap strip;
    if (strip.LoadBitmap(bitmap))
        list.Add(&strip, CLR_NONE);
}

} // namespace

// The row number links everything: it is the combo box row, the picture number in the colour strip
// and the index OnColorChanged reads back. Reordering the rows needs the same change in the strip.
// Row 0 is also what the page shows for a colour that is not in the table.
const ATT_COLOR_ENTRY g_attColors[17] = {
    {RGB(0, 0, 0), u"黑色      "},       {RGB(128, 0, 0), u"棕色      "},     {RGB(0, 128, 0), u"墨绿      "},
    {RGB(128, 128, 0), u"土黄      "},   {RGB(0, 0, 128), u"深蓝      "},     {RGB(128, 0, 128), u"紫色      "},
    {RGB(0, 128, 128), u"水绿      "},   {RGB(192, 192, 192), u"浅灰      "}, {RGB(128, 128, 128), u"深灰      "},
    {RGB(255, 0, 0), u"红色      "},     {RGB(0, 255, 0), u"绿色      "},     {RGB(255, 255, 0), u"黄色      "},
    {RGB(0, 0, 255), u"蓝色      "},     {RGB(255, 0, 255), u"洋红      "},   {RGB(0, 255, 255), u"青色      "},
    {RGB(255, 255, 255), u"白色      "}, {RGB(255, 63, 64), u"深红      "},
};

// ---- colours ----

BEGIN_MESSAGE_MAP(CSetATTColorPage, CPropertyPage)
ON_LBN_SELCHANGE(IDC_LINES, &CSetATTColorPage::OnLineSelected)
ON_CBN_SELCHANGE(IDC_COLORS, &CSetATTColorPage::OnColorChanged)
ON_CBN_SELCHANGE(IDC_STYLES, &CSetATTColorPage::OnStyleChanged)
ON_CBN_SELCHANGE(IDC_WIDTHS, &CSetATTColorPage::OnWidthChanged)
ON_BN_CLICKED(IDC_DEFAULT, &CSetATTColorPage::OnDefault)
END_MESSAGE_MAP()

CSetATTColorPage::CSetATTColorPage() : CPropertyPage(IDD_ATT_COLOR) {}

void CSetATTColorPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINES, m_wndLines);
    DDX_Control(dx, IDC_COLORS, m_wndColors);
    DDX_Control(dx, IDC_STYLES, m_wndStyles);
    DDX_Control(dx, IDC_WIDTHS, m_wndWidths);
}

BOOL CSetATTColorPage::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the control members; using them before it
    // would act on controls without a window.
    CPropertyPage::OnInitDialog();
    AddStrip(m_imgStyles, IDB_ATT_STYLES, 60, 5);
    AddStrip(m_imgColors, IDB_ATT_COLORS, 10, 17);
    AddStrip(m_imgWidths, IDB_ATT_WIDTHS, 60, 7);
    // The combo boxes refer to the image lists without owning them, so the lists are members that
    // live as long as the page.
    m_wndStyles.SetImageList(&m_imgStyles);
    m_wndColors.SetImageList(&m_imgColors);
    m_wndWidths.SetImageList(&m_imgWidths);
    for (int i = 0; i < 17; ++i) {
        COMBOBOXEXITEM item = {};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(g_attColors[i].name);
        item.iImage = item.iSelectedImage = i;
        item.lParam = (LPARAM)g_attColors[i].color;
        m_wndColors.InsertItem(&item);
    }
    // One item serves both combo boxes: seven widths, of which the first five passes also add a
    // style. A row stands for width row + 1 but for style row, so row 2 is width 3 and style 2.
    for (int i = 0; i < 7; ++i) {
        COMBOBOXEXITEM item = {};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(u"");
        item.iImage = item.iSelectedImage = i;
        item.lParam = i + 1;
        m_wndWidths.InsertItem(&item);
        if (i < 5) {
            item.lParam = i;
            m_wndStyles.InsertItem(&item);
        }
    }
    Fill();
    return TRUE;
}

// Turns a row of the line list into the line number that indexes the figure's property arrays, or
// -1. With nothing selected the row is -1 and so is the result. A result of 0 or more also proves
// m_pFigure is not null, which the change handlers rely on.
int CSetATTColorPage::LineIndex(int entry) const
{
    if (m_pFigure == nullptr || entry < 0 || entry >= m_pFigure->m_nLineCount)
        return -1;
    const int line = m_pFigure->m_nLineIndex[entry];
    return line >= 0 && line < 21 ? line : -1;
}

void CSetATTColorPage::Fill()
{
    // The list box and the two arrays are rebuilt together because row i of each describes the
    // same line. The list must keep the order of adding, since a selected row is used directly as
    // an entry of m_nLineIndex.
    m_wndLines.ResetContent();
    m_arrStyles.RemoveAll();
    m_arrWidths.RemoveAll();
    if (m_pFigure != nullptr) {
        for (int i = 0; i < m_pFigure->m_nLineCount && i < 21; ++i) {
            const int line = LineIndex(i);
            const CString name = i < m_pFigure->m_arrLineNames.GetSize() ? m_pFigure->m_arrLineNames[i] : CString();
            const int at = m_wndLines.AddString(name);
            // The row's item data carries its colour, 0 (black) when the line has no colour slot.
            m_wndLines.SetItemData(at, line >= 0 && line < kColorSlots ? m_pFigure->m_property.crColor[line] : 0);
            m_arrStyles.Add(line >= 0 ? m_pFigure->m_property.byPenStyle[line] : 0);
            m_arrWidths.Add(line >= 0 ? m_pFigure->m_property.byWidth[line] : 1);
        }
        CheckDlgButton(IDC_DEFAULT, m_pFigure->m_bDefaultColor ? BST_CHECKED : BST_UNCHECKED);
    }
    // Selecting by code sends no LBN_SELCHANGE, so the combo boxes have to be updated by a direct
    // call.
    m_wndLines.SetCurSel(0);
    SelectLineSettings();
}

// Shows the selected line in the three combo boxes without touching the figure, as selecting by
// code triggers none of the change handlers. Values without a row fall back to row 0 on screen
// only; width 3 selects row 2.
void CSetATTColorPage::SelectLineSettings()
{
    const int sel = m_wndLines.GetCurSel();
    const bool any = sel >= 0 && sel < m_arrStyles.GetSize();
    const COLORREF color = any ? (COLORREF)m_wndLines.GetItemData(sel) : 0;
    int colorAt = 0;
    for (int i = 0; i < 17; ++i)
        if (g_attColors[i].color == color) {
            colorAt = i;
            break;
        }
    m_wndColors.SetCurSel(colorAt);
    const int style = any ? m_arrStyles[sel] : 0;
    const int width = any ? m_arrWidths[sel] : 1;
    m_wndStyles.SetCurSel(style >= 0 && style < 5 ? style : 0);
    m_wndWidths.SetCurSel(width >= 1 && width <= 7 ? width - 1 : 0);
    m_wndWidths.EnableWindow(style == 0);
}

void CSetATTColorPage::OnLineSelected() { SelectLineSettings(); }

// Writes the picked colour to the figure and to the row's item data, so that returning to this
// line later shows it again. A manual choice also ends the default state.
void CSetATTColorPage::OnColorChanged()
{
    const int sel = m_wndLines.GetCurSel(), pick = m_wndColors.GetCurSel();
    const int line = LineIndex(sel);
    if (line < 0 || pick < 0 || pick >= 17)
        return;
    const COLORREF color = g_attColors[pick].color;
    if (line < kColorSlots)
        m_pFigure->m_property.crColor[line] = color;
    m_wndLines.SetItemData(sel, color);
    m_pFigure->m_bDefaultColor = false;
    CheckDlgButton(IDC_DEFAULT, BST_UNCHECKED);
}

void CSetATTColorPage::OnStyleChanged()
{
    const int sel = m_wndLines.GetCurSel(), style = m_wndStyles.GetCurSel();
    const int line = LineIndex(sel);
    if (line < 0 || style < 0)
        return;
    m_arrStyles[sel] = (BYTE)style;
    m_pFigure->m_property.byPenStyle[line] = (BYTE)style;
    // Dashes are drawn one pixel wide only.
    if (style != 0) {
        m_wndWidths.SetCurSel(0);
        // Selecting the width by code sends no notification, so the handler is called directly to
        // store width 1 in the array and the figure.
        OnWidthChanged();
    }
    m_wndWidths.EnableWindow(style == 0);
    m_pFigure->m_bDefaultColor = false;
    CheckDlgButton(IDC_DEFAULT, BST_UNCHECKED);
}

void CSetATTColorPage::OnWidthChanged()
{
    const int sel = m_wndLines.GetCurSel(), pick = m_wndWidths.GetCurSel();
    const int line = LineIndex(sel);
    if (line < 0 || pick < 0)
        return;
    m_arrWidths[sel] = (BYTE)(pick + 1);
    m_pFigure->m_property.byWidth[line] = (BYTE)(pick + 1);
    m_pFigure->m_bDefaultColor = false;
    CheckDlgButton(IDC_DEFAULT, BST_UNCHECKED);
}

// Ticking the box takes the figure's default colours, clearing it loads the settings again. Fill
// then rereads the whole figure, which also puts the selection back on the first line.
void CSetATTColorPage::OnDefault()
{
    if (m_pFigure == nullptr)
        return;
    if (IsDlgButtonChecked(IDC_DEFAULT) == BST_CHECKED) {
        m_pFigure->GetDefaultColor();
        m_pFigure->m_bDefaultColor = true;
    } else {
        m_pFigure->LoadSettings(true);
        m_pFigure->m_bDefaultColor = false;
    }
    Fill();
}

// ---- parameters ----

BEGIN_MESSAGE_MAP(CSetATTParamPage, CPropertyPage)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_PARAMS, &CSetATTParamPage::OnParamSelected)
ON_EN_CHANGE(IDC_VALUE, &CSetATTParamPage::OnValueChanged)
ON_BN_CLICKED(IDC_DEFAULT, &CSetATTParamPage::OnDefault)
END_MESSAGE_MAP()

CSetATTParamPage::CSetATTParamPage() : CPropertyPage(IDD_ATT_PARAM) {}

void CSetATTParamPage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PARAMS, m_wndList);
}

BOOL CSetATTParamPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_wndList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_wndList.InsertColumn(0, u"参数名称", LVCFMT_CENTER, 160);
    m_wndList.InsertColumn(1, u"参数值", LVCFMT_CENTER, 160);
    Fill();
    if (m_pFigure != nullptr)
        CheckDlgButton(IDC_DEFAULT, m_pFigure->m_bDefaultParam ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// At most ten parameters are shown, the same limit OnKillActive uses when it reads the cells back.
// Without parameters a single placeholder row is shown.
void CSetATTParamPage::Fill()
{
    m_bFilling = true;
    m_wndList.DeleteAllItems();
    const int n = m_pFigure != nullptr ? std::min(m_pFigure->m_nParamCount, 10) : 0;
    if (n <= 0)
        m_wndList.InsertItem(0, u"没有参数");
    for (int i = 0; i < n; ++i) {
        m_wndList.InsertItem(i, i < m_pFigure->m_arrParamNames.GetSize() ? m_pFigure->m_arrParamNames[i] : CString());
        CString v;
        v.Format(u"%d", (int)m_pFigure->m_param.lParam[i]);
        m_wndList.SetItemText(i, 1, v);
    }
    // Cleared before row 0 is selected, so that this one notification reaches OnParamSelected and
    // puts the first value into the edit.
    m_bFilling = false;
    m_wndList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
}

void CSetATTParamPage::OnParamSelected(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    if (m_bFilling || nm->iItem < 0)
        return;
    const bool none = m_pFigure == nullptr || m_pFigure->m_nParamCount <= 0;
    // Setting the text raises EN_CHANGE and so runs OnValueChanged. The 999 shown without
    // parameters lies inside the accepted range, so no message appears.
    SetDlgItemText(IDC_VALUE, none ? CString(u"999") : m_wndList.GetItemText(nm->iItem, 1));
}

// Carries the edit's value into the selected cell; the figure itself is changed only in
// OnKillActive. A refused value, including an empty edit, which counts as 0, leaves the cell as it
// was.
void CSetATTParamPage::OnValueChanged()
{
    CString text;
    GetDlgItemText(IDC_VALUE, text);
    const int v = ValueOf(text);
    if (v <= 0 || v >= 1000) {
        AfxMessageBox(u"有效参数范围（1~999），请设置有效参数！");
        return;
    }
    const int sel = m_wndList.GetNextItem(-1, LVNI_SELECTED);
    if (sel < 0 || m_pFigure == nullptr || m_pFigure->m_nParamCount <= 0)
        return;
    // Text equal to the cell comes from merely selecting a row. Without this comparison, selecting
    // a parameter would clear the default flag.
    if (m_wndList.GetItemText(sel, 1) != text) {
        m_wndList.SetItemText(sel, 1, text);
        m_pFigure->m_bDefaultParam = false;
        CheckDlgButton(IDC_DEFAULT, BST_UNCHECKED);
    }
}

void CSetATTParamPage::OnDefault()
{
    if (m_pFigure == nullptr)
        return;
    if (IsDlgButtonChecked(IDC_DEFAULT) == BST_CHECKED) {
        m_pFigure->GetDefaultParam();
        m_pFigure->m_bDefaultParam = true;
    } else {
        m_pFigure->LoadParam(true);
        m_pFigure->m_bDefaultParam = false;
    }
    Fill();
}

// Called by the framework when the page is left or the sheet is confirmed. The loop runs zero
// times when there are no parameters, so the placeholder row is never read as a value.
BOOL CSetATTParamPage::OnKillActive()
{
    if (m_pFigure != nullptr)
        for (int i = 0; i < std::min(m_pFigure->m_nParamCount, 10) && i < m_wndList.GetItemCount(); ++i)
            m_pFigure->m_param.lParam[i] = ValueOf(m_wndList.GetItemText(i, 1));
    return CPropertyPage::OnKillActive();
}

// ---- note ----

CSetATTNotePage::CSetATTNotePage() : CPropertyPage(IDD_ATT_NOTE) {}

BOOL CSetATTNotePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (m_pFigure == nullptr)
        return TRUE;
    const CString name = GetATTShortName(m_pFigure->GetATT());
    CString caption;
    caption.Format(u"我的注释(%s):", (LPCWSTR)name);
    SetDlgItemText(IDC_NOTE_GROUP, caption);
    // Replaces the figure's note with the stored one for this indicator's short name. Pages are
    // created when first shown, so a note page that is never opened leaves m_strNote alone.
    m_pFigure->m_strNote = LoadIndicatorNote(name);
    SetDlgItemText(IDC_NOTE, m_pFigure->m_strNote);
    return TRUE;
}

BOOL CSetATTNotePage::OnKillActive()
{
    if (m_pFigure != nullptr)
        GetDlgItemText(IDC_NOTE, m_pFigure->m_strNote);
    return CPropertyPage::OnKillActive();
}

// ---- the sheet ----

CSetATTDlg::CSetATTDlg(UINT captionId, CWnd* parent, UINT firstPage) : CPropertySheet(captionId, parent, firstPage)
{
    AddPages();
}

CSetATTDlg::CSetATTDlg(LPCWSTR caption, CWnd* parent, UINT firstPage) : CPropertySheet(caption, parent, firstPage)
{
    AddPages();
}

// The order of adding gives firstPage its meaning: 0 parameters, 1 colours, 2 note. PSH_NOAPPLYNOW
// removes the Apply button and must be set before the sheet's window exists.
void CSetATTDlg::AddPages()
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_pageParam);
    AddPage(&m_pageColor);
    AddPage(&m_pageNote);
}

void CSetATTDlg::SetFigure(CATTFigure* figure)
{
    m_pageParam.m_pFigure = figure;
    m_pageColor.m_pFigure = figure;
    m_pageNote.m_pFigure = figure;
}
