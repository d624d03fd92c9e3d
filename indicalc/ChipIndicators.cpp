// Fund-flow bars derived from on-balance volume and chip radars derived from directional
// movement. Each shows one line of its base generator's rows and hides the rest.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

void ShowOnly(FENXIDATA_PROPERTY* pp, int line, int nBegin, int n, std::initializer_list<int> hidden, int scale)
{
    SetLine(pp, line, nBegin, n, 12);
    for (int k : hidden)
        pp->nBegin[k] = pp->nEnd[k] = 0;
    pp->nScale = scale;
    SetFormat(pp, "%.2f");
    pp->bOverlay = pp->bPriceValue = pp->bVolume = pp->bHidden = false;
    pp->bHollowRise = 0;
    pp->bZeroIsValue = true;
}

enum class Radar
{
    Institutions,
    Retail,
    LargeHolders
};

} // namespace

void CTechAnalysis::GenerateZJLDXFX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pProp || !PeriodOk(p1))
        return;
    if (pData && n >= 1) {
        GenerateOBV(pData, pRows, n, p1, pProp);
        if (FENXIDATA* rows = pRows) {
            for (int i = p1; i < n; ++i)
                rows[i].dLine[3] = (rows[i].dLine[0] - rows[i].dLine[1]) * 100;
            rows[0].dLine[4] = 0;
        }
    }
    ShowOnly(pProp, 3, p1, n, {0, 1, 2}, 100);
    pProp->byStyle[4] = 4;
}

void CTechAnalysis::GenerateSHLDXFX(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp)
{
    if (!pProp)
        return;
    if (pData && n >= 1) {
        GenerateOBV(pData, pRows, n, 3, pProp);
        if (FENXIDATA* rows = pRows) {
            // the two averages and the signal line in one pass over the rows: each waits on a
            // division of the bar before, and the three chains overlap
            double e12 = 0, e28 = 0, dea = 0;
            for (int i = 0; i < n; ++i) {
                double* l = rows[i].dLine;
                const double x = l[0] / 100;
                if (i == 0) {
                    e12 = e28 = x;
                } else {
                    e12 = (2 * x + e12 * (12 - 1)) / ((double)12 + 1);
                    e28 = (2 * x + e28 * (28 - 1)) / ((double)28 + 1);
                }
                const double dif = e12 - e28;
                dea = i == 0 ? dif : dea * 9 / 11 + dif * 2 / 11;
                l[4] = x;
                l[5] = e12;
                l[6] = e28;
                l[7] = dif;
                l[9] = dea;
                l[8] = (dea - dif) * 1000 * 100;
            }
            rows[0].dLine[10] = 0;
        }
    }
    ShowOnly(pProp, 8, 37, n, {0, 1, 2, 3, 4, 5, 6, 7, 9}, 100);
    pProp->byStyle[10] = 4;
}

namespace {
void ChipRadar(FENXIDATA* rows, int n, int N, Radar kind)
{
    const double seed = kind == Radar::Institutions ? 3.0 : kind == Radar::Retail ? 2.0 : 0.0;
    // a series no longer than the period still gets its seed, on its last bar
    rows[std::min(N, n) - 1].dLine[7] = seed;
    for (int i = N; i < n; ++i) {
        double* l = rows[i].dLine;
        const double prev = rows[i - 1].dLine[6];
        switch (kind) {
        case Radar::Institutions: {
            l[13] = l[6];
            // rows before the first hold what fresh rows hold there: 0
            const double back = i >= 3 ? rows[i - 3].dLine[13] : 0.0;
            l[6] = (l[13] - back) / 3 + prev;
            break;
        }
        case Radar::Retail: {
            l[13] = l[8];
            const double back = i >= 2 ? rows[i - 2].dLine[13] : 0.0;
            l[6] = (l[13] - back) * 0.5 + prev;
            break;
        }
        case Radar::LargeHolders: l[6] = (l[8] + l[6]) * 0.25; break;
        }
        l[7] = l[6] - prev;
    }
}
} // namespace

namespace {
void RunRadar(CTechAnalysis& ta, UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp,
              Radar kind)
{
    if (!pProp || !PeriodOk(p1) || !pData || n < 1)
        return;
    ta.GenerateDMI(pData, pRows, n, p1, p1, pProp);
    if (!pRows)
        return;
    ChipRadar(pRows, n, p1, kind);
    ShowOnly(pProp, 6, p1, n, {8, 10, 11, 12}, 1);
}
} // namespace

void CTechAnalysis::GenerateJGCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    RunRadar(*this, pData, pRows, n, p1, pProp, Radar::Institutions);
}

void CTechAnalysis::GenerateSHCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    RunRadar(*this, pData, pRows, n, p1, pProp, Radar::Retail);
}

void CTechAnalysis::GenerateDHCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    RunRadar(*this, pData, pRows, n, p1, pProp, Radar::LargeHolders);
}
