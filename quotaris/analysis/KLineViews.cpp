// The K-line unit as the main frame's view commands reach it: the unit of the active page and the
// views those commands switch (signal overlays, chip radar, fund flow, energy).
#include "quotaris/analysis/KLineViews.h"

#include "panehost/PanehostChildWnd.h"
#include "panehost/PanehostDoc.h"
#include "platform/Frame.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/UnitServices.h"

namespace {

// The indicator rows each special view shows below the price chart, and its display flag.
struct SpecialView
{
    KLineView view;
    // Index into the unit's m_bSpecial.
    int flag;
    // Only the first count entries are used. The first one also serves IsViewShown as the sign
    // that the view is still there.
    DWORD codes[3];
    int count;
};

// The two overlays are not listed, since they are signal marks on the price chart and not
// indicator rows.
const SpecialView kSpecialViews[] = {
    {KLINE_CHIP_RADAR, 0, {46, 47, 48}, 3},
    {KLINE_FUND_FLOW, 1, {67, 68, 0}, 2},
    {KLINE_ENERGY, 2, {74, 0, 0}, 1},
};

const SpecialView* SpecialOf(KLineView view)
{
    for (const SpecialView& s : kSpecialViews)
        if (s.view == view)
            return &s;
    return nullptr;
}

// The first two rules compare the whole name, the third searches in it: a page named 个股分析2 passes
// only the third.
bool PageAccepted(const CString& page, KLinePageRule rule)
{
    switch (rule) {
    case KLINE_STOCK_PAGE: return page == u"个股分析";
    case KLINE_ANALYSIS_PAGES: return page == u"个股分析" || page == u"大盘分析";
    case KLINE_STOCK_PAGE_NAMED: return page.Find(u"个股分析") >= 0;
    }
    return false;
}

// Holds no state of its own: each call works on the unit passed in, so one instance serves them
// all.
class CKLineUnitViews : public CKLineViews
{
public:
    CBaseUnitWnd* FindUnit(KLinePageRule rule) override
    {
        // Goes from the main frame to the active child, its document and the page's style name. A
        // missing link at any step gives null, so a caller must expect no unit.
        auto* frame = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
        auto* child = frame != nullptr ? DYNAMIC_DOWNCAST(CPanehostChildWnd, frame->MDIGetActive()) : nullptr;
        CPanehostDoc* doc = child != nullptr ? child->GetPanehostDoc() : nullptr;
        if (doc == nullptr || doc->GetName().CompareNoCase(u"股市分析") != 0)
            return nullptr;
        LPCWSTR style = doc->GetCurrentStyleName();
        if (style == nullptr || !PageAccepted(CString(style), rule))
            return nullptr;
        // Units of other types fail the cast, and a chart whose window does not exist is passed
        // over.
        for (int i = 0; i < doc->GetBaseUnitWndCount(); ++i)
            if (auto* unit = dynamic_cast<CKLineWnd*>(doc->GetBaseUnitWnd(i));
                unit != nullptr && unit->GetSafeHwnd() != 0)
                return unit;
        return nullptr;
    }

    void ShowView(CBaseUnitWnd* unit, KLineView view) override
    {
        auto* kline = dynamic_cast<CKLineWnd*>(unit);
        if (kline == nullptr)
            return;
        if (view == KLINE_BAND_OVERLAY || view == KLINE_SHORT_OVERLAY) {
            // Loading an overlay leaves its marks shown (the chart's own command toggles them).
            const int variant = view == KLINE_BAND_OVERLAY ? 0 : 1;
            // ChooseSignalVariant hides the marks when its variant is already shown, so it is
            // called only when the marks are off or the variant differs. Loading the same overlay
            // twice thus leaves it visible.
            if (!kline->m_bSignalMarks || (variant != 0) != (UnitServices().SignalVariant() != 0))
                kline->ChooseSignalVariant(variant);
            return;
        }
        const SpecialView* special = SpecialOf(view);
        if (special == nullptr)
            return;
        CArray<DWORD, DWORD> codes;
        for (int i = 0; i < special->count; ++i)
            codes.Add(special->codes[i]);
        kline->SetTechList(codes);
        // Exactly one flag ends up set, so one special view replaces another. While a flag is set,
        // SaveKLineLayout and SaveOwnRecord skip the unit, and these temporary rows don't
        // overwrite the user's own.
        for (int i = 0; i < 3; ++i)
            kline->m_bSpecial[i] = i == special->flag;
        kline->RefreshAllPanes();
    }

    bool IsViewShown(CBaseUnitWnd* unit, KLineView view) override
    {
        auto* kline = dynamic_cast<CKLineWnd*>(unit);
        if (kline == nullptr)
            return false;
        if (view == KLINE_BAND_OVERLAY || view == KLINE_SHORT_OVERLAY)
            return kline->m_bSignalMarks && (UnitServices().SignalVariant() != 0) == (view == KLINE_SHORT_OVERLAY);
        const SpecialView* special = SpecialOf(view);
        // The flag alone is not enough, because the user can change the rows after the view was
        // loaded. The search below starts at row 1, as row 0 is the price chart.
        if (special == nullptr || !kline->m_bSpecial[special->flag])
            return false;
        // Shown while its first row still carries the view's indicator.
        for (int row = 1; row < KLINE_ROWS; ++row)
            if (!kline->m_byHidden[row] && kline->Pane(row) != nullptr &&
                kline->Pane(row)->FindAnalysisTechnique(special->codes[0]))
                return true;
        return false;
    }

    CChartViewBase* GetCurView(CBaseUnitWnd* unit) override
    {
        auto* kline = dynamic_cast<CKLineWnd*>(unit);
        // Null for a unit of another type, and also while the K-line unit has no panes yet.
        return kline != nullptr ? kline->GetCurView() : nullptr;
    }

    void RelayoutPane(CBaseUnitWnd* unit, CChartViewBase* pane) override
    {
        auto* kline = dynamic_cast<CKLineWnd*>(unit);
        if (kline == nullptr)
            return;
        // The pointer is looked up among the unit's own panes, so a pane of another unit is not
        // touched; the heights are set again in either case.
        for (int row = 0; row < KLINE_ROWS; ++row)
            if (kline->Pane(row) == pane)
                kline->Pane(row)->SetFiguresData();
        kline->RecalcPaneHeights();
    }
};

} // namespace

CKLineViews* KLineUnitViews()
{
    // Built on the first call and kept until the program ends; callers must not delete it.
    static CKLineUnitViews views;
    return &views;
}
