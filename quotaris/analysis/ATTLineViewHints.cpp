// The pane's next-day hint: the unit's advice text of the newest bar, or of the bar under the
// mouse, in the unit's layered tip window.
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineTipWnd.h"
#include "quotaris/analysis/KLineWnd.h"

namespace {

// The bar whose high-low span is under a client point of the unit's current pane, -1 when none.
// A span of two pixels or less is widened by two on each side.
int HitHintBar(CATTLineView* pane, CPoint pt)
{
    CKLineWnd* unit = pane->Unit();
    if (!unit || !unit->IsCurView(pane) || !pane->m_pBars)
        return -1;
    const int bar = pane->MapAxisToBar(pane->XToBar(pt.x));
    if (bar < 0 || bar >= pane->m_nBarCount)
        return -1;
    int yh = pane->ValueToY(pane->m_pBars[bar].high, false);
    int yl = pane->ValueToY(pane->m_pBars[bar].low, false);
    if (yl - yh <= 2) {
        yh -= 2;
        yl += 2;
    }
    return yh <= pt.y && pt.y < yl ? bar : -1;
}

void ShowHint(CATTLineView* pane, CKLineWnd* unit, CPoint paneClient, const CString& text)
{
    CKLineTipWnd* tip = unit->m_pTips[0];
    if (!tip)
        return;
    CPoint at = paneClient;
    pane->ClientToScreen(&at);
    unit->ScreenToClient(&at);
    KLINE_TIP t;
    t.x = at.x;
    t.y = at.y;
    t.strText = text;
    tip->ShowTip(t);
    if (tip->GetSafeHwnd())
        tip->Invalidate(FALSE);
    pane->m_bHintShown = true;
}

int HideHint(CATTLineView* pane, CKLineWnd* unit)
{
    if (unit && unit->m_pTips[0] && (pane->m_bHintShown || unit->m_pTips[0]->m_bShown))
        unit->m_pTips[0]->HideTip();
    pane->m_bHintShown = false;
    return 1;
}

} // namespace

int CATTLineView::TrackHintTip(int x, int y, const RECT* client)
{
    CKLineWnd* unit = Unit();
    CPoint pt(x, y);
    if (GetSafeHwnd())
        ScreenToClient(&pt);
    const bool inside =
        !client || (pt.x >= client->left && pt.x < client->right && pt.y >= client->top && pt.y < client->bottom);
    const int bar = unit && inside ? HitHintBar(this, pt) : -1;
    CString text;
    if (bar < 0 || !unit->GetNextDayTips(bar, text))
        return HideHint(this, unit);
    unit->m_strNextDayHint = text;
    ShowHint(this, unit, pt, text);
    return 0;
}

int CATTLineView::ShowLastBarHint()
{
    CKLineWnd* unit = Unit();
    CString text;
    if (!unit || m_nBarCount <= 0 || !unit->GetNextDayTips(m_nBarCount - 1, text))
        return HideHint(this, unit);
    unit->m_strNextDayHint = text;
    CRect client;
    GetClientRect(&client);
    ShowHint(this, unit, CPoint(client.right, client.bottom), text);
    return 0;
}
