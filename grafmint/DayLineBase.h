#pragma once
// The base of the K-line unit window: its chart panes stacked in a splitter, the one time axis
// all its panes share, and the trade-signal rows that colour the price candles. The unit is a
// split line of the layout through its unit-window base.
#include "grafmint/ChartRecords.h"
#include "grafmint/ExtSplitter.h"
#include "grafmint/GrafmintApi.h"
#include "indicalc/TechRecords.h"
#include "panehost/BaseUnitWnd.h"
#include "platform/Collections.h"

class CChartViewBase;
class CTechGroup;

class GRAFMINT_API CDayLineBase : public CBaseUnitWnd
{
    DECLARE_DYNAMIC(CDayLineBase)

public:
    CDayLineBase();
    ~CDayLineBase() override;

    // Rebuilds m_arrTimeAxis from the bars of all panes (the main program's unit).
    virtual void RebuildTimeAxis() = 0;
    static CTechGroup* GetTechGroup();

    CExtSplitter m_splitter;
    CChartViewBase* m_pCurView;
    CArray<_TIME_AXIS_PNT_, _TIME_AXIS_PNT_> m_arrTimeAxis;
    CArray<_SIG_TABLE, _SIG_TABLE> m_arrSignals;
    bool m_bSignalColor;
};
