#pragma once
// CGPFXHelper: the helper of the single-stock analysis page. In its intraday (4) and K-line (5)
// styles it places the chart, the quote panel and the detail unit itself, the panel and the
// details sharing the right-hand column evenly except for Shenzhen A and B shares; every other
// style is placed by the framework.
#include "panehost/PanehostHelper.h"

class CGPFXHelper : public CPanehostHelper
{
    DECLARE_DYNCREATE(CGPFXHelper)
public:
    CGPFXHelper();

    GUID GetGUID() override;
    LRESULT ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam) override;
    void OnStyleInitial() override;
    void OnCalcWindowRect(RECT* area) override;

    // The stock type of the security shown (the main frame's current one); tests may replace it.
    static char (*s_pfnStockType)();
};
