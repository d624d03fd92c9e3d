/*
 * Places the three units of a quote page for styles 4 and 5 and leaves other styles to the base
 * class. OnCalcWindowRect starts from the rates in the page's description, aligns the rectangles
 * into a main area on the left and a column of two on the right, and divides that column according
 * to the type of the frame's current stock.
 */
#include "quotaris/analysis/GPFXHelper.h"

#include "panehost/PanehostDoc.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"

IMPLEMENT_DYNCREATE(CGPFXHelper, CPanehostHelper)

namespace {

// Gives STOCKTYPE_OTHER when there is no frame or no current code, which leads to the evenly
// divided column.
char FrameStockType()
{
    CKeyboardDispatch* frame = UnitServices().FrameOf(AfxGetMainWnd()).keys;
    if (!frame || frame->m_strCurCode.IsEmpty())
        return STOCKTYPE_OTHER;
    return CCommonFun::GetStockType(WORD(frame->m_nCurMarket), frame->m_strCurCode);
}

} // namespace

// A replaceable source of the stock type; when it is null the layout uses STOCKTYPE_OTHER.
char (*CGPFXHelper::s_pfnStockType)() = &FrameStockType;

CGPFXHelper::CGPFXHelper() = default;

GUID CGPFXHelper::GetGUID()
{
    GUID g {};
    QvGuidFromString(u"{C63B6919-A38D-4804-8327-3AFF6DD0CAC1}", &g);
    return g;
}

LRESULT CGPFXHelper::ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam)
{
    return CPanehostHelper::ProcessMessage(id, wParam, lParam);
}

void CGPFXHelper::OnStyleInitial() { CPanehostHelper::OnStyleInitial(); }

void CGPFXHelper::OnCalcWindowRect(RECT* area)
{
    const int style = m_pDoc ? m_pDoc->GetCurrentStyle() : -1;
    if (!area || (style != 4 && style != 5)) {
        CPanehostHelper::OnCalcWindowRect(area);
        return;
    }
    CBaseUnitWnd* a = GetBaseUnitWnd(style == 4 ? u"RTLINE" : u"DAYLINE");
    CBaseUnitWnd* b = GetBaseUnitWnd(u"RIGHTQUOTE");
    CBaseUnitWnd* c = GetBaseUnitWnd(u"FENSHI");
    CBaseUnitInfo* ia = a ? a->GetBaseUnitInfo() : nullptr;
    CBaseUnitInfo* ib = b ? b->GetBaseUnitInfo() : nullptr;
    CBaseUnitInfo* ic = c ? c->GetBaseUnitInfo() : nullptr;
    if (!ia || !ib || !ic) {
        // The page's description lacks a unit of the style: the framework places it.
        QvLog("page helper: style %d lacks %s; placed by rates", style,
              !ia   ? (style == 4 ? "RTLINE" : "DAYLINE")
              : !ib ? "RIGHTQUOTE"
                    : "FENSHI");
        CPanehostHelper::OnCalcWindowRect(area);
        return;
    }
    const char type = s_pfnStockType ? s_pfnStockType() : char(STOCKTYPE_OTHER);
    CRect rb, rc, ra;
    CalcRectByRate(ib, area, rb);
    CalcRectByRate(ic, area, rc);
    // The lower unit takes the upper one's left and right edges, so both form one column whatever
    // their own rates say.
    rc.left = rb.left;
    rc.right = rb.right;
    CalcRectByRate(ia, area, ra);
    // The main unit fills the width up to the column and reaches down to its bottom edge.
    ra.right = rb.left;
    ra.bottom = rc.bottom;
    if (type != STOCKTYPE_SZ_A && type != STOCKTYPE_SZ_B) {
        // Both units get half of their joint height: 300 and 100 from top 0 put the border at 200.
        // The two Shenzhen types keep the heights from the rates.
        const int split = int(rb.top + (rb.Height() + rc.Height()) * 0.5);
        rb.bottom = split;
        rc.top = split;
    }
    b->MoveWindow(&rb, TRUE);
    c->MoveWindow(&rc, TRUE);
    a->MoveWindow(&ra, TRUE);
}
