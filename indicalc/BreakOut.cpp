// The volume-price break-out: rising volume of two to three times its average on a bar that
// gains 1 % to 3 % and closes above its open and its close average.
#include "indicalc/RowMath.h"
#include "indicalc/SignalMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

int CTechAnalysis::VolumePrice(UNIKDATA* pData, FENXIDATA*& pRows, int n, int nVolPeriod, int nClosePeriod,
                               FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(nVolPeriod) || !PeriodOk(nClosePeriod))
        return 0;
    if (!(pRows = RawRows(n)))
        return 0;
    int64_t* vol = Int64Col(0, n);
    double* volAvg = Col(1, n);
    double* closeSum = Col(2, n);
    double* closeAvg = Col(3, n);
    for (int i = 0; i < n; ++i)
        vol[i] = (uint32_t)pData[i].volume;
    // the average includes the bar itself
    VolumeAverage(vol, n, nVolPeriod, volAvg);
    MaClosePaired(pData, n, nClosePeriod, closeSum, closeAvg);
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(pRows[i]);
        l[0] = closeSum[i];
        l[2] = volAvg[i];
        l[3] = closeAvg[i];
        if (i == 0)
            continue;
        const UNIKDATA& b = pData[i];
        const double v = (double)vol[i];
        if (!(2 * volAvg[i] <= v && v <= 3 * volAvg[i]))
            continue;
        if (!(b.close >= closeAvg[i] && b.close > b.open))
            continue;
        // the gain is compared exactly: 1 <= 100 x rise / c <= 3
        const int64_t c = std::max(pData[i - 1].close, 1);
        const int64_t rise100 = ((int64_t)b.close - pData[i - 1].close) * 100;
        if (rise100 >= c && rise100 <= 3 * c)
            l[1] = 100;
    }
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

void CTechAnalysis::highVol(UNIKDATA* pData, FENXIDATA* pRows, int n, int nWorkLine, int nResultLine, int nPeriod)
{
    for (int i = 0; i < n; ++i) {
        uint32_t m = (uint32_t)pData[i].volume >> 1;
        for (int j = std::max(i - nPeriod, 0); j < i; ++j)
            m = std::max(m, (uint32_t)pData[j].volume >> 1);
        pRows[i].dLine[nWorkLine] = pRows[i].dLine[nResultLine] = m;
    }
}
