/*
 * Draws one-click arrow marks on a chart pane, tests clicks against them, builds their tip text
 * and runs the dialog page that picks their colour. An arrow holds one chart point; ComputeBox
 * turns it into a pixel box, and painting, hit testing and erasing all work on that box. The
 * constructors take the pane first and convert the click afterwards, then Place stores the point
 * and loads the images. The two arrow classes differ in image, tracking limits and archive layout.
 */
#include "quotaris/drawtools/FigureArrows.h"

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/FigureMath.h"
#include "platform/Archive.h"
#include "quotaris/drawtools/DrawtoolsResources.h"
#include "quotaris/drawtools/FigurePages.h"

using namespace drawtools;

// Erases by a synchronous repaint: the pane's skip index names this figure while UpdateWindow
// paints, then goes back to -1. UpdateWindow must run before that reset, or the later paint would
// draw the mark again. A figure that is not in the list leaves the index at the list size, which
// matches no entry.
void drawtools::EraseByRepaint(CBaseFigure* f, const RECT& box)
{
    CChartViewBase* pane = f->m_pView;
    if (!pane || pane->m_arrDrawFigures.GetSize() == 0)
        return;
    INT_PTR at = 0;
    while (at < pane->m_arrDrawFigures.GetSize() && pane->m_arrDrawFigures[at] != f)
        ++at;
    pane->m_nSkipDrawFigure = int(at);
    if (pane->GetSafeHwnd()) {
        pane->InvalidateRect(&box, TRUE);
        pane->UpdateWindow();
    }
    pane->m_nSkipDrawFigure = -1;
}

CFigureArrow::CFigureArrow(int kind, CATTFigure* host, CChartViewBase* pane)
{
    DrawtoolsAddResources();
    m_pView = pane;
    m_pScaleFigure = host;
    m_nKind = kind;
    m_rcImage = RECT {0, 0, 0, 0};
}

void CFigureArrow::Place(const _VALUE_INDEX_CTRL_POINT& p)
{
    // The point goes in first because ComputeBox returns early on an empty list.
    m_arrPoints.Add(p);
    ComputeBox();
    m_images.Create(IDB_FIGURE_ARROWS, 9, 0, 0xFF00FF);
}

void CFigureArrow::ComputeBox()
{
    if (m_arrPoints.GetSize() < 1)
        return;
    const CPoint c = PixelOf(m_arrPoints[0]);
    // The box is 9 by 14 pixels, with the point at the middle of its top edge. A point at pixel
    // (100, 50) gives x 96 to 105 and y 50 to 64, right and bottom exclusive.
    m_rcImage = RECT {c.x - 4, c.y, c.x + 5, c.y + 14};
}

void CFigureArrow::Paint(CDC* dc, RECT* clip, LONG mode)
{
    if (!dc || m_arrPoints.GetSize() < 1)
        return;
    // Mode 1 is passed on as 0, so the frame sets no XOR mix; the arrow shows that mode by another
    // image instead.
    PaintFrame frame(dc, clip, mode == 1 ? 0 : mode, this, false);
    ComputeBox();
    // Up arrows use images 0 and 1, down arrows 2 and 3; the second of each pair is for mode 1.
    const int base = m_nKind == FIGURE_UPARROW ? 0 : 2;
    if (mode == 0 || mode == 1)
        m_images.Draw(dc, base + (mode == 1 ? 1 : 0), CPoint(m_rcImage.left, m_rcImage.top), ILD_TRANSPARENT);
    if (m_bSelected) {
        // The frame lies on the image box, which the erase repaints.
        dc->SetROP2(R2_XORPEN);
        CPen white(PS_SOLID, 1, 0xFFFFFF);
        dc->SelectObject(&white);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&m_rcImage);
        // The local pen is destroyed before the frame restores the context, and GDI does not
        // delete a pen that is still selected, so a stock pen takes its place first.
        dc->SelectStockObject(BLACK_PEN);
    }
}

bool CFigureArrow::HitTest(CPoint p)
{
    if (!(p.x >= m_rcImage.left && p.x < m_rcImage.right && p.y >= m_rcImage.top && p.y < m_rcImage.bottom))
        return false;
    SetDragAnchor(p);
    return true;
}

bool CFigureArrow::GetTipText(CPoint p, CString& text)
{
    const PriceRule rule = Rule();
    // Formatted twice: this pass fills in the digit count, so with 2 digits the price field
    // becomes %d.%02d, which TipTemplate then turns into %s.
    CString pattern;
    if (m_nKind == FIGURE_UPARROW)
        pattern.Format(u" 向上箭头 \n 日期:%%d/%%02d/%%02d\n 时间:%%d:%%02d:%%02d\n 价格:%%d.%%0%dd\n", rule.digits);
    else
        pattern.Format(u" 向下箭头 \n 日期: %%d/%%02d/%%02d\n 时间: %%d:%%02d:%%02d\n 价格: %%d.%%0%dd\n", rule.digits);
    int d, t;
    LONG v;
    MouseBar(p, d, t, v);
    text.Format(TipTemplate(pattern), d / 10000, d / 100 % 100, d % 100, t / 10000, t / 100 % 100, t % 100,
                PriceText(v, rule));
    return true;
}

void CFigureArrow::EraseFigure() { EraseByRepaint(this, m_rcImage); }

CFigureUpArrow::CFigureUpArrow(int x, int y, CATTFigure* host, CChartViewBase* pane)
    : CFigureArrow(FIGURE_UPARROW, host, pane)
{
    Place(PointAt(CPoint(x, y)));
}

CFigureUpArrow::CFigureUpArrow(_VALUE_INDEX_CTRL_POINT point, CATTFigure* host, CChartViewBase* pane)
    : CFigureArrow(FIGURE_UPARROW, host, pane)
{
    m_nDate = point.date;
    m_nTime = point.time;
    m_bLocked = true;
    Place(point);
}

void CFigureUpArrow::TrackNewPoint(CPoint, CPoint current)
{
    if (m_arrPoints.GetSize() < 1)
        return;
    // Only value and index are copied below; the stored point keeps its other fields.
    _VALUE_INDEX_CTRL_POINT v = PointAt(current);
    // Only bounded on the right: an up arrow may go left of the first bar.
    if (m_pScaleFigure && v.index > m_pScaleFigure->m_axis.nLastVisible)
        v.index = m_pScaleFigure->m_axis.nLastVisible;
    m_arrPoints[0].value = v.value;
    m_arrPoints[0].index = v.index;
}

void CFigureUpArrow::Serialize(CArchive& ar) { SerializeBasePart(ar); }

CFigureDownArrow::CFigureDownArrow(int x, int y, CATTFigure* host, CChartViewBase* pane)
    : CFigureArrow(FIGURE_DOWNARROW, host, pane)
{
    Place(PointAt(CPoint(x, y)));
}

void CFigureDownArrow::TrackNewPoint(CPoint, CPoint current) { TrackLastPoint(current); }

// The colour follows the base part here, while the up arrow stores the base part alone. Loading
// must read exactly what storing wrote, or the figures behind it in the archive shift.
void CFigureDownArrow::Serialize(CArchive& ar)
{
    SerializeBasePart(ar);
    if (ar.IsStoring()) {
        ar << DWORD(m_crColor);
    } else {
        DWORD colour = 0;
        ar >> colour;
        m_crColor = colour;
    }
}

// ---- the arrows' colour page ----

CFigureArrowSettingDlg::CFigureArrowSettingDlg() : CPropertyPage(IDD_FIGURE_ARROW) { DrawtoolsAddResources(); }

void CFigureArrowSettingDlg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_FIGURE_COLOUR, m_colourCombo);
}

BOOL CFigureArrowSettingDlg::OnInitDialog()
{
    // The base call runs the data exchange that attaches the combo, so the combo can be filled
    // only after it. The colour to preselect must be in m_crColor before the page opens.
    CPropertyPage::OnInitDialog();
    FillColourCombo(m_colourCombo, m_swatches, m_crColor);
    return TRUE;
}

BOOL CFigureArrowSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FIGURE_COLOUR && HIWORD(wParam) == CBN_SELCHANGE) {
        DWORD_PTR data;
        // Without a chosen item the previous colour stays.
        if (ChosenItemData(m_colourCombo, data))
            m_crColor = COLORREF(data);
        return TRUE;
    }
    if (LOWORD(wParam) == 1011 && HIWORD(wParam) == BN_CLICKED) {
        m_bSaveDefault = IsDlgButtonChecked(1011) ? 1 : 0;
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
