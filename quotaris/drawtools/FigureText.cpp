/*
 * Implements a note of one line of text with its font, colour and a caret that blinks while the
 * note is being edited. Paint records where the text and the caret were drawn; HitTest answers
 * from the text box, and EraseFigure repaints the union of both. The text is kept in two forms, an
 * archive with its full length and a fixed snapshot that may cut it, and reading either one ends
 * the editing. Heights from an archive, a snapshot or the stored defaults pass through
 * RepairHeight before a font is made of them.
 */
#include "quotaris/drawtools/FigureText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "grafmint/ChartViewBase.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "tickvault/Profile.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigurePages.h"

using namespace drawtools;

namespace {

constexpr int kSnapshotText = 100; // bytes 657..756 of the snapshot: text and its terminator

int RepairHeight(int height, const char* where)
{
    // An odd height is replaced, not clamped: 80 becomes 14, not 72.
    if (height >= 1 && height <= 72)
        return height;
    QvLog("drawtools: %s font height %d out of 1..72, 14 used", where, height);
    return 14;
}

// The longest prefix of GBK bytes within `limit` that ends on a whole character.
size_t WholeGbk(const std::string& s, size_t limit)
{
    size_t i = 0;
    while (i < s.size()) {
        // A byte from 0x81 up takes the next one with it, and a lone one at the end counts as a
        // single byte. With 60 two-byte characters and a limit of 99 the result is 98, as the next
        // pair would end at 100.
        const size_t n = (unsigned char)s[i] >= 0x81 && i + 1 < s.size() ? 2 : 1;
        if (i + n > limit)
            break;
        i += n;
    }
    return i;
}

} // namespace

CFigureText::CFigureText(int x, int y, CATTFigure* host, CChartViewBase* pane, int tag)
{
    m_nKind = FIGURE_TEXT;
    m_pView = pane;
    m_pScaleFigure = host;
    m_nID = tag;
    // Set before LoadDefault, which keeps this height and the colour below if the stored defaults
    // cannot be opened.
    m_nFontHeight = 14;
    m_nBlink = 0;
    m_bEditing = 1;
    // Empty boxes: until a paint fills them, HitTest finds nothing and EraseFigure leaves the
    // caret out.
    m_rcFrame = RECT {0, 0, 0, 0};
    m_rcCaret = RECT {0, 0, 0, 0};
    m_crColor = 0xE1E1E1;
    LoadDefault();
    // LoadDefault sets the number but makes no font. Zeroing it first lets SetFontSize see a
    // change and build the font for the loaded height.
    const int height = m_nFontHeight;
    m_nFontHeight = 0;
    SetFontSize(height);
    AddClickPoint(CPoint(x, y), 1);
}

CFigureText::~CFigureText() = default;

void CFigureText::SetFontSize(int height)
{
    // The same height is skipped only if a font exists, so the first call creates one.
    if (height == m_nFontHeight && m_font.GetSafeHandle())
        return;
    m_nFontHeight = height;
    // A CFont owns one handle, so the old font is released before a new one is attached.
    m_font.DeleteObject();
    m_font.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 4, u"宋体");
}

void CFigureText::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    // The note may reach into the band above the plot area; the caller's rectangle stays as it is.
    RECT area {};
    if (clip) {
        area = *clip;
        if (m_pView)
            area.top -= m_pView->m_nPlotTop;
    }
    PaintFrame frame(dc, clip ? &area : nullptr, mode, this, false);
    CPen caretPen, framePen;
    LOGBRUSH lb {BS_SOLID, 0xFFFFFF, 0};
    caretPen.CreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb);
    framePen.CreatePen(PS_SOLID, 1, 0xFFFFFF);
    const CPoint anchor = PixelOf(m_arrPoints[0]);
    // Centres the line on the anchor: with anchor.y 200 and height 14, y is 193 and the caret runs
    // from 193 to 207.
    const int x = anchor.x, y = anchor.y - m_nFontHeight / 2;
    int cx = 0;
    if (m_strText.IsEmpty()) {
        // Without text the caret is held on instead of blinking, as it is all there is to see of a
        // note being edited.
        m_nBlink = 1;
    } else {
        dc->SetTextColor(m_crColor);
        if (m_pView)
            dc->SetBkColor(m_pView->m_crBack);
        CFont* oldFont = dc->SelectObject(&m_font);
        const CSize size = dc->GetTextExtent(m_strText);
        cx = size.cx;
        // Kept for HitTest and EraseFigure; it is a little larger than the text, so the selection
        // frame does not touch the letters.
        m_rcFrame = RECT {x - 2, y - 2, x + size.cx + 3, y + size.cy + 2};
        dc->FillSolidRect(&m_rcFrame, m_pView ? m_pView->m_crBack : 0);
        RECT box {x, y, x + size.cx, y + size.cy};
        dc->DrawText(m_strText, &box, DT_CENTER | DT_VCENTER);
        dc->SelectObject(oldFont);
        // The caret flips once per paint, so its rhythm is that of the repaints, and an extra
        // paint shifts it.
        if (m_bEditing)
            m_nBlink = m_nBlink ? 0 : 1;
        if (m_bSelected) {
            dc->SelectObject(&framePen);
            dc->SelectStockObject(NULL_BRUSH);
            dc->Rectangle(&m_rcFrame);
        }
    }
    if (m_bEditing && m_nBlink == 1) {
        const int oldRop = dc->SetROP2(R2_XORPEN);
        dc->SelectObject(&caretPen);
        dc->MoveTo(x + cx, y);
        dc->LineTo(x + cx, y + m_nFontHeight);
        dc->SetROP2(oldRop);
        // One pixel wider than the caret on either side. With no text the frame box is not
        // updated, and this is what tells EraseFigure where to repaint.
        m_rcCaret = RECT {x + cx - 1, y, x + cx + 2, y + m_nFontHeight + 1};
    }
    // Takes the local pens out of the device context before they are destroyed; a pen still
    // selected cannot be deleted properly.
    dc->SelectStockObject(BLACK_PEN);
}

bool CFigureText::HitTest(CPoint p)
{
    if (!(p.x >= m_rcFrame.left && p.x < m_rcFrame.right && p.y >= m_rcFrame.top && p.y < m_rcFrame.bottom))
        return false;
    SetDragAnchor(p);
    return true;
}

bool CFigureText::GetTipText(CPoint, CString& text)
{
    text = m_strText + u"\n";
    return true;
}

void CFigureText::EraseFigure()
{
    RECT box = m_rcFrame;
    if (m_rcCaret.right > m_rcCaret.left) {
        // A frame box that is still empty is replaced, not merged; its zeros would stretch the
        // repaint to the corner of the pane.
        if (box.right <= box.left)
            box = m_rcCaret;
        box.left = std::min(box.left, m_rcCaret.left);
        box.top = std::min(box.top, m_rcCaret.top);
        box.right = std::max(box.right, m_rcCaret.right);
        box.bottom = std::max(box.bottom, m_rcCaret.bottom);
    }
    EraseByRepaint(this, box);
}

void CFigureText::DrawMark()
{
    if (!m_pView || !m_pView->GetSafeHwnd() || m_arrPoints.GetSize() < 1)
        return;
    CDC* dc = m_pView->GetDC();
    if (!dc)
        return;
    const CPoint a = PixelOf(m_arrPoints[0]);
    CPen pen(PS_SOLID, 2, 0xFFFFFF);
    CPen* old = dc->SelectObject(&pen);
    // Under XOR, a second call at the same anchor takes the mark away again.
    const int rop = dc->SetROP2(R2_XORPEN);
    dc->MoveTo(a.x, a.y - 15);
    dc->LineTo(a.x, a.y + 15);
    dc->SetROP2(rop);
    // The old pen goes back before the local one is destroyed and the context is released.
    dc->SelectObject(old);
    m_pView->ReleaseDC(dc);
}

void CFigureText::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        const CStringA bytes(m_strText);
        // Counts bytes after the conversion, not characters; the reader needs the byte count to
        // know where the text ends.
        ar << int(bytes.GetLength());
        ar.Write(bytes.GetString(), UINT(bytes.GetLength()));
        ar << m_nFontHeight << DWORD(m_crColor);
        return;
    }
    int n = 0;
    ar >> n;
    if (n < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Read in steps: what is kept grows only with the bytes really there.
    std::string bytes;
    while (int(bytes.size()) < n) {
        char chunk[4096];
        // A count of 5000 is read as 4096 and then 904 bytes; a short read throws before the text,
        // height or colour of the note is changed.
        const UINT want = UINT(std::min<size_t>(sizeof chunk, size_t(n) - bytes.size()));
        if (ar.Read(chunk, want) != want)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        bytes.append(chunk, want);
    }
    int height = 14;
    DWORD colour = 0;
    ar >> height >> colour;
    m_crColor = colour;
    m_bEditing = 0;
    m_strText = CString(bytes.data(), int(bytes.size()));
    SetFontSize(RepairHeight(height, "note archive"));
}

void CFigureText::GetBaseFigureInfo(BaseFigure_Info* info, LONG first, LONG second)
{
    CDrawFigure::GetBaseFigureInfo(info, first, second);
    if (!info)
        return;
    const CStringA all(m_strText);
    const std::string s(all.GetString(), size_t(all.GetLength()));
    // One byte is held back for the terminator, and the cut never splits a character. Zeroing the
    // 100 bytes first supplies the terminator and leaves nothing stale behind the text.
    const size_t n = WholeGbk(s, kSnapshotText - 1);
    memset(info->byTool, 0, kSnapshotText);
    memcpy(info->byTool, s.data(), n);
    const int32_t height = m_nFontHeight;
    // The height follows the text field at offset 100 as four bytes, copied so that alignment does
    // not matter.
    memcpy(info->byTool + kSnapshotText, &height, 4);
}

void CFigureText::PutBaseFigureInfo(BaseFigure_Info* info)
{
    CDrawFigure::PutBaseFigureInfo(info);
    if (!info)
        return;
    int32_t height = 14;
    memcpy(&height, info->byTool + kSnapshotText, 4);
    SetFontSize(RepairHeight(height, "note snapshot"));
    const char* text = reinterpret_cast<const char*>(info->byTool);
    // The length is bounded by the field, so text without a terminator does not run on into the
    // height.
    m_strText = CString(text, int(strnlen(text, kSnapshotText)));
    m_bEditing = 0;
}

void CFigureText::SaveSettingAsDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"Text", false))
        return;
    profile.Write(u"FontSize", DWORD(m_nFontHeight));
    profile.Write(u"Color", DWORD(m_crColor));
    profile.Close();
}

void CFigureText::LoadDefault()
{
    CProfile profile;
    if (!OpenDefaults(profile, u"Text", true))
        return;
    DWORD height = DWORD(m_nFontHeight), colour = m_crColor;
    profile.Read(u"FontSize", height);
    profile.Read(u"Color", colour);
    // A stored value above the int range, such as 0xFFFFFFFF, turns into -1 here and is repaired
    // to 14. The font itself is left to the caller.
    m_nFontHeight = RepairHeight(int(height), "note default");
    m_crColor = colour;
    profile.Close();
}

// ---- page ----

CFigureTextSettingDlg::CFigureTextSettingDlg() : CPropertyPage(IDD_FIGURE_TEXT) { DrawtoolsAddResources(); }

void CFigureTextSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, 1163, m_colourCombo);
    DDX_Control(dx, 1164, m_sizeCombo);
}

BOOL CFigureTextSettingDlg::OnInitDialog()
{
    // The base call comes first: it attaches both combo boxes through DoDataExchange, and they
    // cannot be filled before that.
    CPropertyPage::OnInitDialog();
    FillColourCombo(m_colourCombo, m_swatches, m_crColor);
    int chosen = -1;
    for (int i = 0; i < 9; ++i) {
        // Offers 8 to 24 in steps of 2, so height 14 is entry 3. For another height, such as 30,
        // chosen stays -1: nothing is selected and m_nFontHeight keeps its value until an entry is
        // picked.
        const int height = 8 + 2 * i;
        CString name;
        name.Format(u"%d像素", height);
        COMBOBOXEXITEM item {};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(name.GetString());
        item.lParam = height;
        m_sizeCombo.InsertItem(&item);
        if (chosen < 0 && height == m_nFontHeight)
            chosen = i;
    }
    m_sizeCombo.SetCurSel(chosen);
    return TRUE;
}

BOOL CFigureTextSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR data;
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == 1163) {
        if (ChosenItemData(m_colourCombo, data))
            m_crColor = COLORREF(data);
        return TRUE;
    }
    if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == 1164) {
        if (ChosenItemData(m_sizeCombo, data))
            m_nFontHeight = int(data);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 1011) {
        // Noted at the click itself, so the page needs no OnKillActive to pick it up.
        m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
