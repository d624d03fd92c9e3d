// The volume-price break-out: rising volume of two to three times its average on a bar that
// gains 1 % to 3 % and closes above its open and its close average.
#include "indicalc/RowMath.h"
#include "indicalc/SignalMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {
void BreakOutRow(const UNIKDATA* d, int i, double* l, double closeSum, double volAvg, double closeAvg)
{
    l[0] = closeSum;
    l[2] = volAvg;
    l[3] = closeAvg;
    if (i == 0)
        return;
    const UNIKDATA& b = d[i];
    const double v = (double)(uint32_t)b.volume;
    // the gain is compared exactly: 1 <= 100 x rise / c <= 3
    const int64_t c = std::max(d[i - 1].close, 1);
    const int64_t rise100 = ((int64_t)b.close - d[i - 1].close) * 100;
    // all tests taken without branches: their outcomes follow the prices, not a pattern
    const bool volume = (2 * volAvg <= v) & (v <= 3 * volAvg);
    const bool price = (b.close >= closeAvg) & (b.close > b.open);
    const bool gain = (rise100 >= c) & (rise100 <= 3 * c);
    l[1] = volume & price & gain ? 100.0 : 0.0;
}
} // namespace

int CTechAnalysis::VolumePrice(UNIKDATA* pData, FENXIDATA*& pRows, int n, int nVolPeriod, int nClosePeriod,
                               FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(nVolPeriod) || !PeriodOk(nClosePeriod))
        return 0;
    if (!(pRows = RawRows(n)))
        return 0;
    const int cap = std::min(n, kBlockRows);
    double* volAvg = Col(1, cap);
    double* closeSum = Col(2, cap);
    double* closeAvg = Col(3, cap);
    const UNIKDATA* d = pData;
    MaCloseRun volRun(nVolPeriod), closeRun(nClosePeriod);
    ForBlocks(n, [&](int from, int to) {
        // the average includes the bar itself
        volRun.RunOf([d](int i) { return (int64_t)(uint32_t)d[i].volume; }, from, to, nullptr, volAvg);
        closeRun.Run(d, from, to, closeSum, closeAvg);
        for (int k = 0; k < to - from; ++k)
            BreakOutRow(d, from + k, ZeroRow(pRows[from + k]), closeSum[k], volAvg[k], closeAvg[k]);
    });
    Publish(pProp, 1, n, 12);
    pProp->nScale = 1;
    SetFormat(pProp, "%.0f");
    pProp->bZeroIsValue = true;
    return 0;
}

void CTechAnalysis::high(UNIKDATA* pData, FENXIDATA* pRows, int n, int nWorkLine, int nResultLine, int nPeriod)
{
    for (int i = 0; i < n; ++i) {
        int m = pData[i].high;
        for (int j = std::max(i - nPeriod, 0); j < i; ++j)
            m = std::max(m, pData[j].high);
        pRows[i].dLine[nWorkLine] = pRows[i].dLine[nResultLine] = m;
    }
}
