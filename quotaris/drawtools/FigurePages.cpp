/*
 * Supplies the shared parts of the figure property pages: the colour table, picture combo boxes,
 * rows of percentage levels, and the page for colour, width and pen style. Each combo entry
 * carries its value as item data, and ChosenItemData brings it back when the selection changes.
 * The style page reads the figure when it opens and keeps the choices in its own members, for the
 * code that shows the page to copy. The width box is open only while the pen is solid.
 */
#include "quotaris/drawtools/FigurePages.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "grafmint/BaseFigure.h"
#include "platform/MessageBox.h"
#include "quotaris/drawtools/DrawtoolsResources.h"

namespace drawtools {

const FigureColour kFigureColours[16] = {
    {0x000000, u"黑色      "}, {0x000080, u"棕色      "}, {0x008000, u"墨绿      "}, {0x008080, u"土黄      "},
    {0x800000, u"深蓝      "}, {0x800080, u"紫色      "}, {0x808000, u"水绿      "}, {0xC0C0C0, u"浅灰      "},
    {0x808080, u"深灰      "}, {0x0000FF, u"红色      "}, {0x00FF00, u"绿色      "}, {0x00FFFF, u"黄色      "},
    {0xFF0000, u"蓝色      "}, {0xFF00FF, u"洋红      "}, {0xFFFF00, u"青色      "}, {0xFFFFFF, u"白色      "},
};

namespace {

// A strip bitmap of the library cut into images of cx x cy, without a mask.
void AddStrip(CImageList& list, UINT bitmap, int cx, int cy, int room, int grow)
{
    list.Create(cx, cy, ILC_COLOR24, room, grow);
    CBitmap strip;
    // If the bitmap cannot be loaded the list stays empty, and the combo entries are still
    // inserted.
    if (strip.LoadBitmap(bitmap))
        list.Add(&strip, CLR_NONE);
}

void InsertItem(CComboBoxEx& combo, int position, const char16_t* text, DWORD_PTR data)
{
    COMBOBOXEXITEM item {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = position;
    item.pszText = const_cast<LPWSTR>(text);
    // The picture is chosen by position, so the images of a strip must stand in the order in which
    // the entries are inserted.
    item.iImage = item.iSelectedImage = position;
    item.iOverlay = 2;
    item.iIndent = 0;
    item.lParam = LPARAM(data);
    combo.InsertItem(&item);
}

} // namespace

void FillColourCombo(CComboBoxEx& combo, CImageList& swatches, COLORREF colour)
{
    DrawtoolsAddResources();
    AddStrip(swatches, IDB_FIGURE_SWATCHES, 10, 10, 16, 16);
    // The combo only borrows the image list, so the caller has to keep swatches alive as long as
    // the combo uses it.
    combo.SetImageList(&swatches);
    int chosen = -1;
    for (int i = 0; i < 16; ++i) {
        InsertItem(combo, i, kFigureColours[i].name, kFigureColours[i].colour);
        if (chosen < 0 && kFigureColours[i].colour == colour)
            chosen = i;
    }
    combo.SetCurSel(chosen);
}

bool ChosenItemData(CComboBoxEx& combo, DWORD_PTR& data)
{
    const int sel = combo.GetCurSel();
    if (sel < 0)
        return false;
    data = combo.GetItemData(sel);
    return true;
}

double ReadNumber(const CString& text)
{
    const std::string s = CStringA(text).GetString();
    // strtod takes the leading number and ignores the rest: "12.5%" gives 12.5, while 1e999
    // becomes infinite and ends as 0.
    const double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

void ShowLevelRow(CDialog* page, UINT check, bool on, double level)
{
    page->CheckDlgButton(int(check), on ? BST_CHECKED : BST_UNCHECKED);
    // A level of 0.618 is shown as 61.80. For a row that is off, the text is left as it is and the
    // edit box is disabled.
    if (on) {
        CString text;
        text.Format(u"%.2f", level * 100);
        page->SetDlgItemText(int(check + 1), text);
    }
    ::EnableWindow(::GetDlgItem(page->m_hWnd, int(check + 1)), on);
}

void ReadLevelRows(CDialog* page, UINT firstCheck, double* levels, double off)
{
    for (int k = 0; k < 12; ++k) {
        const UINT check = firstCheck + 2 * k, edit = check + 1;
        if (page->IsDlgButtonChecked(int(check))) {
            CString text;
            page->GetDlgItemText(int(edit), text);
            // A checked row with an empty box keeps its earlier level. Otherwise the percentage
            // becomes a fraction: 50 is stored as 0.5, and text that is no number is stored as 0.
            if (text.IsEmpty())
                continue;
            const double v = ReadNumber(text);
            if (v < 0)
                AfxMessageBox(u"不能为负数");
            else
                levels[k] = v * 0.01;
        } else {
            page->SetDlgItemText(int(edit), u"");
            ::EnableWindow(::GetDlgItem(page->m_hWnd, int(edit)), FALSE);
            levels[k] = off;
        }
    }
}

void EnableByCheck(CDialog* page, UINT check, UINT control)
{
    ::EnableWindow(::GetDlgItem(page->m_hWnd, int(control)), page->IsDlgButtonChecked(int(check)) != 0);
}

bool LevelRowClicked(CDialog* page, UINT firstCheck, WPARAM wParam)
{
    const UINT id = LOWORD(wParam);
    // Rows alternate check box and edit box, so with firstCheck 1000 the ids 1000, 1002 and so on
    // up to 1022 pass, while 1003 and 1024 do not.
    if (HIWORD(wParam) != BN_CLICKED || id < firstCheck || id >= firstCheck + 24 || (id - firstCheck) % 2 != 0)
        return false;
    EnableByCheck(page, id, id + 1);
    return true;
}

} // namespace drawtools

using namespace drawtools;

CFigureStyle::CFigureStyle() : CPropertyPage(IDD_FIGURE_STYLE) { DrawtoolsAddResources(); }
CFigureStyle::~CFigureStyle() = default;

BOOL CFigureStyle::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_colourCombo.SubclassDlgItem(IDC_FIGURE_COLOUR, this);
    m_styleCombo.SubclassDlgItem(IDC_FIGURE_PENSTYLE, this);
    m_widthCombo.SubclassDlgItem(IDC_FIGURE_PENWIDTH, this);
    const COLORREF colour = m_pFigure ? m_pFigure->m_crColor : 0;
    m_crColor = colour;
    FillColourCombo(m_colourCombo, m_colourImages, colour);

    AddStrip(m_styleImages, IDB_FIGURE_PENSTYLES, 60, 10, 5, 5);
    m_styleCombo.SetImageList(&m_styleImages);
    for (int i = 0; i < 5; ++i)
        InsertItem(m_styleCombo, i, u"", DWORD_PTR(i));
    AddStrip(m_widthImages, IDB_FIGURE_PENWIDTHS, 60, 10, 7, 7);
    m_widthCombo.SetImageList(&m_widthImages);
    // The data is the width itself, one more than the position, which is why the selection below
    // uses m_nWidth - 1.
    for (int i = 0; i < 7; ++i)
        InsertItem(m_widthCombo, i, u"", DWORD_PTR(i + 1));

    m_nWidth = m_pFigure ? BYTE(m_pFigure->m_nPenWidth) : 1;
    m_nStyle = m_pFigure ? m_pFigure->m_nPenStyle : 0;
    // A style outside 0 to 4 shows no selection, but m_nStyle keeps the value, so a page left
    // untouched hands it back unchanged.
    m_styleCombo.SetCurSel(m_nStyle >= 0 && m_nStyle <= 4 ? m_nStyle : -1);
    if (m_nStyle != 0) {
        m_widthCombo.EnableWindow(FALSE);
        m_widthCombo.SetCurSel(-1);
    } else {
        m_widthCombo.EnableWindow(TRUE);
        m_widthCombo.SetCurSel(m_nWidth >= 1 && m_nWidth <= 7 ? m_nWidth - 1 : -1);
    }
    return TRUE;
}

BOOL CFigureStyle::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        switch (LOWORD(wParam)) {
        case IDC_FIGURE_COLOUR: OnColourChange(); return TRUE;
        case IDC_FIGURE_PENWIDTH: OnWidthChange(); return TRUE;
        case IDC_FIGURE_PENSTYLE: OnStyleChange(); return TRUE;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CFigureStyle::OnColourChange()
{
    DWORD_PTR data;
    if (ChosenItemData(m_colourCombo, data))
        m_crColor = COLORREF(data);
}

void CFigureStyle::OnWidthChange()
{
    DWORD_PTR data;
    if (!ChosenItemData(m_widthCombo, data))
        return;
    m_nWidth = BYTE(data);
    if (m_widthCombo.GetCurSel() > 0)
        m_nStyle = 0; // styled pens are one pixel wide: a wider line is solid
}

void CFigureStyle::OnStyleChange()
{
    DWORD_PTR data;
    if (!ChosenItemData(m_styleCombo, data))
        return;
    m_nStyle = int(data);
    if (m_styleCombo.GetCurSel() == 0) {
        m_widthCombo.EnableWindow(TRUE);
    } else {
        m_widthCombo.EnableWindow(FALSE);
        // Windows draws a plain dashed or dotted pen only at width 1, so the width falls back to 1
        // while its box is disabled.
        m_nWidth = 1;
    }
}

BOOL CFigureStyle::OnKillActive()
{
    // Colour, width and style are already up to date from the change handlers; only this check box
    // has to be read here.
    m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
    return CPropertyPage::OnKillActive();
}
