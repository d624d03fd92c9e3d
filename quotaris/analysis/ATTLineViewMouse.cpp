// The pane's own mouse: placing a new drawn figure with the frame's drawing tool, picking,
// reshaping, moving and deleting drawn figures, a figure's property sheet, dragging an
// indicator to another row, the title band's buttons and panning in the fixed-range scale.
// What the pane does not take goes on to the K-line unit (cross-hair, range selection, the
// time axis) or, from the title band, to the splitter.
#include <algorithm>

#include "grafmint/BaseFigure.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "platform/Threads.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/ATTNames.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/drawtools/FigureCommon.h"
#include "quotaris/drawtools/FigureProperties.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/UnitCommands.h"

namespace {

// Cursor over the title band's buttons, and while an indicator is dragged.
constexpr UINT kCursorButton = 136, kCursorDragIndicator = 144;
// The unit's timers that scroll while a figure is dragged past an edge.
constexpr UINT_PTR kTimerScrollLeft = 111, kTimerScrollRight = 112;

// The kind a drawing-tool command places; 0 for none.
int KindOfTool(UINT tool)
{
    // The text tool is missing here on purpose of its separate branch in PlaceOrPick; like the
    // pointer it gives 0.
    switch (tool) {
    case ID_TOOL_TREND_LINE: return FIGURE_SINGLELINE;
    case ID_TOOL_HORIZONTAL_LINE: return FIGURE_HORIZLINE;
    case ID_TOOL_GANN_FAN: return FIGURE_GANNFAN;
    case ID_TOOL_FIBONACCI: return FIGURE_FIBOLINE;
    case ID_TOOL_SUPPORT_RESISTANCE: return FIGURE_SUPPORTLINE;
    case ID_TOOL_SPEED_RESISTANCE: return FIGURE_SRFAN;
    case ID_TOOL_ARC: return FIGURE_ARC;
    case ID_TOOL_UP_ARROW: return FIGURE_UPARROW;
    case ID_TOOL_DOWN_ARROW: return FIGURE_DOWNARROW;
    default: return 0;
    }
}

void ShowCursorId(UINT id)
{
    // Id 0 asks for the plain arrow, which also stands in when the resource cannot be loaded.
    HCURSOR c = id ? ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)) : 0;
    ::SetCursor(c ? c : ::LoadCursor(0, IDC_ARROW));
}

// A figure settled after an edit: not following the mouse, selected, drawn whole.
void Settle(CBaseFigure* f, bool resetNode)
{
    // Node 255 means that no node is active. A figure moved as a whole already got 255 when it was
    // picked, so EndEdit asks for the reset only after placing or a node move.
    if (resetNode)
        f->m_byActiveNode = 255;
    f->m_bSelected = 1;
    f->m_bHighlighted = 0;
    f->m_nDrawMode = 0;
    f->DrawWholeFigure(0);
}

} // namespace

void CATTLineView::ShowEditTip(const CString& text, CPoint pt, int delay)
{
    CKLineWnd* unit = Unit();
    // An empty text shows nothing, but it does not hide a tip that is already up.
    if (!unit || !unit->m_pTips[1] || !unit->m_pTips[1]->GetSafeHwnd() || text.IsEmpty())
        return;
    // The tip is placed in the unit's client coordinates, so the point goes from this pane through
    // the screen to the unit. `pt` is a copy, and the caller's point is unchanged.
    ClientToScreen(&pt);
    unit->ScreenToClient(&pt);
    KLINE_TIP tip;
    tip.x = pt.x;
    tip.y = pt.y;
    tip.strText = text;
    tip.nDelay = delay;
    unit->m_pTips[1]->ShowTip(tip);
    unit->m_pTips[1]->Invalidate(TRUE);
}

void CATTLineView::HideUnitTips()
{
    if (CKLineWnd* unit = Unit())
        for (CKLineTipWnd* t : unit->m_pTips)
            if (t && t->GetSafeHwnd())
                t->HideTip();
}

// Returns the first indicator hit, or -1. The test also changes state: each figure tested gets its
// hit line as the current selection, with a negative value for a miss. Figures after the hit and
// the one at `skip` are not touched; a `skip` of -1 tests them all.
int CATTLineView::HitIndicator(CPoint pt, int skip)
{
    RECT chart {m_nAreaLeft, m_nAreaTop, m_nAreaRight, m_nAreaBottom};
    for (INT_PTR i = 0; i < m_arrFigures.GetSize(); ++i) {
        if (int(i) == skip)
            continue;
        const int line = m_arrFigures[i]->HitTest(pt, &chart, &AxisParam());
        m_arrFigures[i]->SetCurSel(line);
        if (line >= 0)
            return int(i);
    }
    return -1;
}

void CATTLineView::OnLButtonDown(UINT flags, CPoint pt)
{
    CKLineWnd* unit = Unit();
    // The title buttons work only in panes other than the unit's current one. After RemoveRow the
    // handler returns at once and uses nothing more of this pane.
    if (unit && !unit->IsCurView(this)) {
        if (CRect(m_rcTitleHot[1]).PtInRect(pt)) {
            unit->RemoveRow(m_nRow);
            unit->RecalcPaneHeights();
            return;
        }
        if (CRect(m_rcTitleHot[0]).PtInRect(pt)) {
            if (m_arrFigures.GetSize() > 0)
                UnitServices().ShowIndicatorNote(UnitServices().MainWnd(), GetATTShortName(m_arrFigures[0]->GetATT()));
            return;
        }
    }
    // The indicator that already has a selected line is noted before ClearSelections and skipped
    // in the hit test below. With indicators 0 and 1 under the pointer, the first press picks 0;
    // the next notes 0, skips it and picks 1.
    int noted = -1;
    for (INT_PTR i = 0; i < m_arrFigures.GetSize() && noted < 0; ++i)
        if (m_arrFigures[i]->GetCurSel() >= 0)
            noted = int(i);
    // Only one pane of the unit holds the selection; the pane that loses it is repainted so that
    // its marking goes.
    if (unit && unit->m_pSelView != this) {
        CChartViewBase* old = unit->m_pSelView;
        unit->m_pSelView = this;
        if (old && old->GetSafeHwnd())
            old->Invalidate(FALSE);
    }
    SetFocus();
    if (unit)
        unit->ClearSelections();
    // Drawn figures and the drawing tools come before the indicators; 0 means the press is used
    // up.
    if (PlaceOrPick(pt) == 0)
        return;
    const int hit = HitIndicator(pt, noted);
    if (hit >= 0) {
        m_nSelFigure = hit;
        Invalidate(TRUE);
        UpdateWindow();
        ShowCursorId(kCursorDragIndicator);
        // The capture keeps the move and release messages coming to this pane when the pointer is
        // over another row, which dropping the indicator there depends on.
        SetCapture();
        m_bDragIndicator = 1;
        return;
    }
    if (pt.y > m_nAreaBottom)
        m_bTimeBand = true;
    // The fixed-range scale (axis mode 2) pans with the mouse inside the chart.
    const AXISPARAM& a = AxisParam();
    // The bottom and right edges do not belong to the chart. The axis bounds and the pointer
    // position at the press are recorded, because DragPan is given only the current point.
    if (a.nMode == 2 && pt.y >= m_nAreaTop && pt.y < m_nAreaBottom && pt.x >= m_nAreaLeft && pt.x < m_nAreaRight) {
        m_nPanUpper = a.nUpper;
        m_nPanLower = a.nLower;
        m_nPanFirst = a.nFirstVisible;
        m_nPanLast = a.nLastVisible;
        m_nPanX = pt.x;
        m_nPanY = pt.y;
        m_bPanning = true;
        SetCapture();
        return;
    }
    CWnd* target = pt.y < m_nAreaTop ? GetParent() : static_cast<CWnd*>(unit);
    if (target && target->GetSafeHwnd()) {
        // The point is converted to the target's client coordinates, where it may be negative. The
        // casts keep the sign in 16 bits: -5 travels as 65531, and a receiver reading a signed
        // short gets -5 again.
        CPoint p = pt;
        ClientToScreen(&p);
        target->ScreenToClient(&p);
        target->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))));
    }
    BroadcastSelectedDate();
}

// Returns 0 when the press is used up and 1 when OnLButtonDown should go on with it. Without an
// indicator to give the scale, or without bars, no figure can be placed or picked.
int CATTLineView::PlaceOrPick(CPoint pt)
{
    if (m_arrFigures.GetSize() == 0 || m_nBarCount <= 0 || !m_pBars)
        return 1;
    CATTFigure* host = m_arrFigures[0];
    CKLineWnd* unit = Unit();
    kline::SharedState& shared = kline::Shared();
    const UINT tool = shared.nToolId;
    if (tool == ID_TOOL_POINTER) {
        for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
            CBaseFigure* f = m_arrDrawFigures[i];
            LONG node = 255;
            // A locked figure (the program's marks, a figure the user locked) keeps its nodes.
            const bool nodeHit = !f->m_bLocked && f->CheckCtrlNodeHit(pt, node);
            if (!nodeHit && !f->HitTest(pt))
                continue;
            // The pane is painted at once without this figure, leaving a background on which the
            // edit can erase and redraw it. UpdateWindow must run before the skip index is reset,
            // or the figure would be painted in as well.
            m_nSkipDrawFigure = int(i);
            Invalidate(TRUE);
            UpdateWindow();
            m_nSkipDrawFigure = -1;
            m_nEditFigure = int(i);
            m_bPlacing = false;
            // A node hit reshapes the figure, and a hit elsewhere moves it as a whole. A locked
            // figure gets neither flag but is still the edit figure, so OnLButtonUp can settle it.
            m_bNodeMove = nodeHit;
            m_bFigureMove = !nodeHit && !f->m_bLocked;
            f->m_byActiveNode = nodeHit ? BYTE(node) : 255;
            f->m_bSelected = nodeHit ? 0 : 1;
            f->m_bHighlighted = 1;
            f->m_nDrawMode = 1;
            f->HighlightFigure();
            if (f->m_nKind != FIGURE_SPLITSIG) {
                CString tip;
                if (f->GetTipText(pt, tip))
                    ShowEditTip(tip, pt, 400);
                SetCapture();
            }
            return 0;
        }
        return 1;
    }
    if (const int kind = KindOfTool(tool)) {
        const bool arrow = kind == FIGURE_UPARROW || kind == FIGURE_DOWNARROW;
        // Arrows get tag 0; other kinds take the unit's next tag for their kind, or 1 without a
        // unit.
        const int tag = arrow ? 0 : unit ? unit->NextFigureTag(kind) : 1;
        CBaseFigure* f = NewDrawingFigure(kind, pt.x, pt.y, host, this, tag);
        // If no figure could be made the press still counts as used, and the drawing tool stays
        // chosen.
        if (!f)
            return 0;
        f->m_nKind = kind;
        f->m_pScaleFigure = host;
        f->m_pView = this;
        // The new figure joins the array at once, so TrackEdit and EndEdit find it by index like
        // any other. EndEdit takes it out again if it turns out invalid.
        m_nEditFigure = int(m_arrDrawFigures.Add(f));
        m_bPlacing = true;
        m_bNodeMove = m_bFigureMove = false;
        f->m_byActiveNode = 1;
        f->m_bSelected = 0;
        f->m_bHighlighted = 1;
        f->m_nDrawMode = 1;
        // The press point stays fixed while TrackNewPoint is given it together with each new
        // pointer position.
        m_ptAnchor = pt;
        CString tip;
        if (f->GetTipText(pt, tip))
            ShowEditTip(tip, pt, kind == FIGURE_SINGLELINE ? 0 : 400);
        SetCapture();
        return 0;
    }
    if (tool == ID_TOOL_TEXT && unit) {
        KLINE_TEXTNOTE* note = unit->m_pNote;
        // Once the note has text, a press in a pane finishes it: the figure takes the text, the
        // note is closed and the tool goes back to the pointer. This press does not move the
        // figure.
        if (note && !note->strText.IsEmpty()) {
            if (note->pFigure) {
                static_cast<CFigureText*>(note->pFigure)->m_strText = note->strText;
                note->pFigure->IndexToDateTime();
            }
            unit->FinishTextNote();
            shared.nToolId = ID_TOOL_POINTER;
            shared.nDrawMode = 0;
            return 0;
        }
        if (!note) {
            note = new KLINE_TEXTNOTE;
            unit->m_pNote = note;
        }
        // While the note has no text, each press moves the same figure to the pressed pane and
        // point instead of making another. The figure is held by the note and is not added to
        // m_arrDrawFigures here.
        CATTLineView* oldPane = note->pPane;
        note->pPane = this;
        if (note->pFigure) {
            note->pFigure->m_pView = this;
            note->pFigure->m_pScaleFigure = host;
            note->pFigure->MoveCtrlPoint(pt, 0);
        } else {
            note->pFigure = NewDrawingFigure(FIGURE_TEXT, pt.x, pt.y, host, this, unit->NextFigureTag(FIGURE_TEXT));
            if (note->pFigure) {
                note->pFigure->m_nKind = FIGURE_TEXT;
                note->pFigure->m_pScaleFigure = host;
                note->pFigure->m_pView = this;
            }
        }
        if (note->pFigure)
            note->pFigure->m_bSelected = 1;
        m_bPlacing = m_bNodeMove = m_bFigureMove = false;
        // If the note came from another pane, that pane is repainted too, so that the text does
        // not stay visible in both.
        if (oldPane && oldPane != this && oldPane->GetSafeHwnd())
            oldPane->Invalidate(FALSE);
        Invalidate(FALSE);
        return 0;
    }
    // With any other tool chosen the press is used up without effect.
    return 0;
}

// Returns 0 when the move is used up, by an edit or by a tip of one of the marks, and 1 when
// OnMouseMove should pass it on.
int CATTLineView::TrackEdit(CPoint pt)
{
    CBaseFigure* f =
        m_nEditFigure >= 0 && m_nEditFigure < m_arrDrawFigures.GetSize() ? m_arrDrawFigures[m_nEditFigure] : nullptr;
    CString tip;
    if (f && m_bPlacing) {
        // The order matters in all three edits: the figure is erased at its old position first,
        // then its points change, then it is drawn again. Changing the points first would leave
        // the old drawing behind.
        f->EraseFigure();
        f->TrackNewPoint(m_ptAnchor, pt);
        f->DrawFigure(1);
        if (f->GetTipText(pt, tip))
            ShowEditTip(tip, pt, 400);
        return 0;
    }
    if (f && m_bNodeMove) {
        f->EraseFigure();
        f->MoveCtrlPoint(pt, LONG(f->m_byActiveNode));
        f->DrawFigure(1);
        if (f->GetTipText(pt, tip))
            ShowEditTip(tip, pt, 0);
        return 0;
    }
    if (f && m_bFigureMove && f->m_nKind != FIGURE_SPLITSIG) {
        f->EraseFigure();
        f->MoveParallelCtrl(pt);
        f->DrawFigure(1);
        if (f->GetTipText(pt, tip))
            ShowEditTip(tip, pt, 0);
        return 0;
    }
    // The program's marks tell about themselves under the mouse.
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        CBaseFigure* m = m_arrDrawFigures[i];
        if (m->m_nKind != FIGURE_SPLITSIG && m->m_nKind != FIGURE_MINSIG && m->m_nKind != FIGURE_EXCHSIG)
            continue;
        if (m->HitTest(pt) && m->GetTipText(pt, tip) && !tip.IsEmpty()) {
            ShowEditTip(tip, pt, 0);
            return 0;
        }
    }
    // Reached only when no edit runs and no mark is under the pointer, so a tip left from an
    // earlier move is taken away.
    if (CKLineWnd* unit = Unit(); unit && unit->m_pTips[1] && unit->m_pTips[1]->GetSafeHwnd())
        unit->m_pTips[1]->HideTip();
    return 1;
}

void CATTLineView::OnMouseMove(UINT flags, CPoint pt)
{
    CKLineWnd* unit = Unit();
    if (unit && unit->m_bSkipMove) {
        unit->m_bSkipMove = false;
        return;
    }
    // In cursor mode the unit follows the pointer once it has left the panes (OnMouseLeave).
    if (unit && unit->m_nCursorMode == 1) {
        // Windows reports the pointer leaving just once per request, so the request is made again
        // on each move.
        TRACKMOUSEEVENT tme {sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&tme);
    }
    // While panning, every move stays in this pane, even one without the left button, which
    // changes nothing.
    if (m_bPanning) {
        if (flags & MK_LBUTTON)
            DragPan(pt.x, pt.y);
        return;
    }
    if ((m_bNodeMove || m_bFigureMove) && unit) {
        CRect client;
        GetClientRect(&client);
        // Within two pixels of the left or right edge, or beyond it, the unit scrolls by timer. In
        // a pane 800 wide, x = 1 starts the left timer and x = 799 the right one. Back inside,
        // both stop; above or below the pane they are left as they are.
        if (pt.x < client.left + 2)
            unit->SetTimer(kTimerScrollLeft, 1, nullptr);
        else if (pt.x > client.right - 2)
            unit->SetTimer(kTimerScrollRight, 1, nullptr);
        else if (client.PtInRect(pt)) {
            unit->KillTimer(kTimerScrollLeft);
            unit->KillTimer(kTimerScrollRight);
        }
    }
    if (TrackEdit(pt) == 0)
        return;
    if (NextDayHintMode()) {
        CRect client;
        GetClientRect(&client);
        CPoint screen = pt;
        ClientToScreen(&screen);
        TrackHintTip(screen.x, screen.y, &client);
    }
    // Moves over the title band go to the parent, except while an indicator is dragged: then the
    // unit gets them all.
    CWnd* target = pt.y < m_nAreaTop && !m_bDragIndicator ? GetParent() : static_cast<CWnd*>(unit);
    if (target && target->GetSafeHwnd()) {
        CPoint p = pt;
        ClientToScreen(&p);
        target->ScreenToClient(&p);
        target->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))));
    }
    // The cursor is set after the message has been passed on, so that a cursor set by the receiver
    // does not replace it.
    const bool overButton =
        unit && !unit->IsCurView(this) && (CRect(m_rcTitleHot[0]).PtInRect(pt) || CRect(m_rcTitleHot[1]).PtInRect(pt));
    if (m_bDragIndicator)
        ShowCursorId(kCursorDragIndicator);
    else if (overButton)
        ShowCursorId(kCursorButton);
}

void CATTLineView::OnMouseLeave()
{
    if (CKLineWnd* unit = Unit())
        unit->WatchPointerBeside();
}

// The states are tried in order: panning, figure edit, indicator drag, then a picked figure. The
// first three end the handling here, and only the rest is passed on to the unit or the title
// band's parent.
void CATTLineView::OnLButtonUp(UINT flags, CPoint pt)
{
    m_bTimeBand = false;
    HideUnitTips();
    CKLineWnd* unit = Unit();
    if (m_bPanning) {
        m_bPanning = false;
        ReleaseCapture();
        return;
    }
    if (m_bPlacing || m_bNodeMove || m_bFigureMove) {
        if (unit) {
            // Without this a scroll started at an edge would go on after the button is released.
            unit->KillTimer(kTimerScrollLeft);
            unit->KillTimer(kTimerScrollRight);
        }
        EndEdit();
        return;
    }
    if (m_bDragIndicator) {
        ShowCursorId(0);
        // The drag flag and the capture are cleared before DropFigure, which may rearrange the
        // rows; nothing of this pane is used after it.
        m_bDragIndicator = 0;
        ReleaseCapture();
        CPoint screen = pt;
        ClientToScreen(&screen);
        if (unit)
            unit->DropFigure(m_nRow, m_nSelFigure, screen);
        return;
    }
    // A figure picked without an edit (a locked one) settles selected.
    if (m_nEditFigure >= 0 && m_nEditFigure < m_arrDrawFigures.GetSize()) {
        CBaseFigure* f = m_arrDrawFigures[m_nEditFigure];
        m_nEditFigure = -1;
        f->m_bHighlighted = 0;
        f->m_nDrawMode = 0;
        Invalidate(FALSE);
    }
    // Picking a locked figure may have taken the capture; it is released only if this pane holds
    // it.
    if (GetCapture() == this)
        ReleaseCapture();
    CWnd* target = pt.y < m_nAreaTop ? GetParent() : static_cast<CWnd*>(unit);
    if (target && target->GetSafeHwnd()) {
        CPoint p = pt;
        ClientToScreen(&p);
        target->ScreenToClient(&p);
        target->SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(WORD(short(p.x)), WORD(short(p.y))));
    }
}

void CATTLineView::EndEdit()
{
    kline::SharedState& shared = kline::Shared();
    // The tool goes back to the pointer after each edit, so a drawing tool places one figure per
    // choice.
    shared.nToolId = ID_TOOL_POINTER;
    shared.nDrawMode = 0;
    CBaseFigure* f =
        m_nEditFigure >= 0 && m_nEditFigure < m_arrDrawFigures.GetSize() ? m_arrDrawFigures[m_nEditFigure] : nullptr;
    // The flags are copied because they are cleared before the capture is released; a message
    // caused by the release then finds no edit running.
    const bool placing = m_bPlacing, node = m_bNodeMove, moving = m_bFigureMove;
    m_bPlacing = m_bNodeMove = m_bFigureMove = false;
    if (GetCapture() == this)
        ReleaseCapture();
    if (!f || !(placing || node || moving)) {
        m_nEditFigure = -1;
        return;
    }
    // Only a newly placed figure is checked. An invalid one is removed from the array before it is
    // deleted, so no index or paint can reach it.
    if (placing && !f->IsValid()) {
        m_arrDrawFigures.RemoveAt(m_nEditFigure);
        m_nEditFigure = -1;
        delete f;
        Invalidate(FALSE);
        return;
    }
    // The edit drawing is erased while the figure is still in its edit state, before Settle
    // changes the draw mode and draws it whole. IndexToDateTime follows once the points are final.
    f->EraseFigure();
    m_nEditFigure = -1;
    Settle(f, placing || node);
    f->IndexToDateTime();
    Invalidate(FALSE);
}

// A drawn figure under the pointer comes first, then the selected indicator. Its parameters are
// opened through the same command as the menu item, and codes 10 and 43 are left out. With no
// selected indicator the double click is forwarded.
void CATTLineView::OnLButtonDblClk(UINT flags, CPoint pt)
{
    if (HitFigureForSheet(pt))
        return;
    if (m_nSelFigure < 0 || m_nSelFigure >= m_arrFigures.GetSize()) {
        ForwardMouse(WM_LBUTTONDBLCLK, flags, pt);
        return;
    }
    const DWORD code = m_arrFigures[m_nSelFigure]->GetATT();
    if (code != 10 && code != 43)
        SendMessage(WM_COMMAND, ID_EDIT_PARAMS, 0);
}

// Only the first figure hit is considered. True means the double click is used up; false lets
// OnLButtonDblClk go on to the indicators.
bool CATTLineView::HitFigureForSheet(CPoint pt)
{
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        CBaseFigure* f = m_arrDrawFigures[i];
        if (!f->HitTest(pt))
            continue;
        m_nSkipDrawFigure = int(i);
        Invalidate(TRUE);
        UpdateWindow();
        m_nSkipDrawFigure = -1;
        // Any edit state is dropped and the figure settled before its sheet opens, so mouse moves
        // afterwards do not drag it.
        m_bPlacing = m_bNodeMove = m_bFigureMove = false;
        m_nEditFigure = -1;
        Settle(f, true);
        if (EditFigureProperties(f))
            return true;
        if (f->m_nKind == FIGURE_TEXT)
            return true;
        if (f->m_nKind == FIGURE_MINSIG) {
            CKLineWnd* unit = Unit();
            CATTLineView* cur = unit ? unit->GetCurView() : nullptr;
            // The period is changed only if the current pane's data kind is not already 8. The
            // double click is used up either way.
            if (unit && cur && cur->m_nDataKind != 8) {
                UNIT_SETPERIOD period;
                period.nFamily = 8;
                period.nLength = 15;
                unit->ProcessCommand(UCMD_SETPERIOD, LPARAM(&period));
            }
            return true;
        }
        return false;
    }
    return false;
}

bool CATTLineView::EditFigureProperties(CBaseFigure* figure) { return DrawtoolsEditFigureProperties(this, figure); }

int CATTLineView::FirstSelectedFigure()
{
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        const CBaseFigure* f = m_arrDrawFigures[i];
        // Trade arrows and split marks are passed over even when selected, so DeleteSelectedFigure
        // cannot remove them.
        if (f->m_bSelected && f->m_nKind != FIGURE_TRADEARROW && f->m_nKind != FIGURE_SPLITSIG)
            return int(i);
    }
    return -1;
}

bool CATTLineView::DeleteSelectedFigure()
{
    const int sel = FirstSelectedFigure();
    if (sel < 0)
        return false;
    CBaseFigure* f = m_arrDrawFigures[sel];
    m_arrDrawFigures.RemoveAt(sel);
    // Removing an entry shifts the later ones, so the edit index would no longer point to the
    // right figure.
    m_nEditFigure = -1;
    m_bPlacing = m_bNodeMove = m_bFigureMove = false;
    delete f;
    for (INT_PTR i = 0; i < m_arrDrawFigures.GetSize(); ++i) {
        CBaseFigure* next = m_arrDrawFigures[i];
        if (next->m_nKind != FIGURE_TRADEARROW && next->m_nKind != FIGURE_SPLITSIG) {
            // The first remaining figure that may be deleted is selected next, so repeated
            // deleting works through the figures one by one.
            next->SelectFigure();
            break;
        }
    }
    return true;
}

void CATTLineView::RemoveAllFigures(bool all)
{
    // Running from the end keeps the indexes still to be visited valid while entries are removed.
    for (INT_PTR i = m_arrDrawFigures.GetSize() - 1; i >= 0; --i) {
        CBaseFigure* f = m_arrDrawFigures[i];
        const bool mark =
            f->m_nKind == FIGURE_TRADEARROW || f->m_nKind == FIGURE_SPLITSIG || f->m_nKind == FIGURE_EXCHSIG;
        if (mark && !all)
            continue;
        m_arrDrawFigures.RemoveAt(i);
        delete f;
    }
    m_nEditFigure = -1;
    m_bPlacing = m_bNodeMove = m_bFigureMove = false;
}

void CATTLineView::DeleteFigures()
{
    // With a figure selected only that one goes; with none selected all go except the trade, split
    // and exchange marks, which RemoveAllFigures keeps when given false.
    if (!DeleteSelectedFigure())
        RemoveAllFigures(false);
    if (GetSafeHwnd()) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}
