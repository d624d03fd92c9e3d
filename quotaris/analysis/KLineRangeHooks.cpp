// Range statistics of the unit's selection.
#include "platform/Log.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/KLineWnd.h"

void CKLineWnd::OnRangeStatistics()
{
    QvLog("kline: range statistics are not shown yet");
}

void CKLineWnd::StatVisibleRange()
{
    OnRangeStatistics();
}
