// Buy and sell arrows on the price chart from a classic indicator: the base indicator is
// computed into the rows without a line description, then every bar from the second on gets
// an arrow pair in lines 18 and 19.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

// Buy: 18 above 19 under the low. Sell: 19 above 18 over the high. Neither: both the open.
template <typename Buy, typename Sell>
void Arrows(const UNIKDATA* d, FENXIDATA* rows, int n, Buy buy, Sell sell)
{
    for (int i = 1; i < n; ++i) {
        double* l = rows[i].dLine;
        if (buy(i)) {
            l[18] = (double)d[i].low - 1;
            l[19] = (double)d[i].low - 2;
        } else if (sell(i)) {
            l[19] = (double)d[i].high + 1;
            l[18] = d[i].high;
        } else {
            l[18] = l[19] = d[i].open;
        }
    }
}

void ArrowLines(FENXIDATA_PROPERTY* pp, int n)
{
    if (!pp)
        return;
    SetLine(pp, 18, 1, n, 16);
    SetLine(pp, 19, 1, n, 16);
    pp->nScale = 10000;
    SetFormat(pp, "%.2f");
}

// Lines compared against themselves or a level, prev at i - 1 and now at i.
struct LineAt
{
    const FENXIDATA* rows;
    int k;
    double operator()(int i) const { return rows[i].dLine[k]; }
};

// Falls to or through the lower level: buy; rises to or through the upper: sell.
template <typename F>
void FallBuysRiseSells(const UNIKDATA* d, FENXIDATA* rows, int n, F v, double lo, double hi)
{
    Arrows(
        d, rows, n, [&](int i) { return v(i - 1) >= lo && v(i) <= lo; },
        [&](int i) { return v(i - 1) <= hi && v(i) >= hi; });
}

// Crossing 0 upward (touching counts): buy; downward: sell.
template <typename F>
void ZeroCross(const UNIKDATA* d, FENXIDATA* rows, int n, F v)
{
    Arrows(
        d, rows, n, [&](int i) { return v(i - 1) <= 0 && v(i) >= 0; },
        [&](int i) { return v(i - 1) >= 0 && v(i) <= 0; });
}

}  // namespace

// The base generator runs on a local pointer so that a base that computes nothing (a period
// outside its domain) leaves the caller's pointer as it was.
#define EXCHANGE_BASE(call)            \
    if (!pData || n < 1)               \
        return;                        \
    FENXIDATA* rows = nullptr;         \
    call;                              \
    if (!rows)                         \
        return;                        \
    pRows = rows;

void CTechAnalysis::GenerateKDJExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow,
                                        int nHigh, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateKDJ(pData, rows, n, p1, p2, p3, nullptr));
    const LineAt J{rows, 5};
    // strict: a J that lands exactly on a level does not cross it
    Arrows(
        pData, rows, n, [&](int i) { return J(i - 1) < nLow && nLow < J(i); },
        [&](int i) { return J(i - 1) > nHigh && nHigh > J(i); });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateKDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow,
                                       int nHigh, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateKD(pData, rows, n, p1, p2, p3, nullptr));
    const LineAt K{rows, 3}, D{rows, 4};
    Arrows(
        pData, rows, n, [&](int i) { return K(i) < nLow && D(i - 1) >= K(i - 1) && D(i) <= K(i); },
        [&](int i) { return K(i) > nHigh && D(i - 1) <= K(i - 1) && D(i) >= K(i); });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMAExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                       FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = Rows(n)))
        return;
    FENXIDATA* rows = pRows;
    double* s = Col(0, n);
    double* a1 = Col(1, n);
    double* a2 = Col(2, n);
    MaClose(pData, n, p1, nullptr, a1);
    MaClose(pData, n, p2, s, a2);
    Scatter(rows, n, {{0, s}, {1, a1}, {2, a2}});
    Arrows(
        pData, rows, n, [&](int i) { return a2[i - 1] >= a1[i - 1] && a2[i] <= a1[i]; },
        [&](int i) { return a2[i - 1] <= a1[i - 1] && a2[i] >= a1[i]; });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateBIASExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                         FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateBIAS(pData, rows, n, p1, 0, 0, nullptr));
    FallBuysRiseSells(pData, rows, n, LineAt{rows, 0}, nLow, nHigh);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateCCIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateCCI(pData, rows, n, p1, nullptr));
    FallBuysRiseSells(pData, rows, n, LineAt{rows, 5}, nLow, nHigh);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateBOLLExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateBOLLIN(pData, rows, n, p1, 0, 0, 0, nullptr, 0));
    const LineAt upper{rows, 7}, lower{rows, 8};
    auto close = [&](int i) { return (double)pData[i].close; };
    Arrows(
        pData, rows, n, [&](int i) { return close(i - 1) <= lower(i) && close(i) >= lower(i); },
        [&](int i) { return close(i - 1) <= upper(i) && close(i) >= upper(i); });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateDMIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateDMI(pData, rows, n, p1, p1, nullptr));
    const LineAt pdi{rows, 6}, mdi{rows, 8};
    Arrows(
        pData, rows, n, [&](int i) { return mdi(i - 1) >= pdi(i - 1) && mdi(i) <= pdi(i); },
        [&](int i) { return pdi(i - 1) >= mdi(i - 1) && pdi(i) <= mdi(i); });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMACDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                         FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateMACD(pData, rows, n, p1, p2, p3, nullptr));
    ZeroCross(pData, rows, n, LineAt{rows, 4});
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMTMExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateMTM(pData, rows, n, p1, p2, nullptr));
    ZeroCross(pData, rows, n, LineAt{rows, 2});
    ArrowLines(pProp, n);
}

void CTechAnalysis::GeneratePSYExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GeneratePSY(pData, rows, n, p1, nullptr));
    FallBuysRiseSells(pData, rows, n, LineAt{rows, 3}, nLow, nHigh);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateROCExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateROC(pData, rows, n, p1, p2, nullptr));
    ZeroCross(pData, rows, n, LineAt{rows, 2});
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateRSIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateRSI(pData, rows, n, p1, 0, nullptr));
    const LineAt r{rows, 7};
    // rises to or through the lower level: buy; falls to or through the upper: sell
    Arrows(
        pData, rows, n, [&](int i) { return r(i - 1) <= nLow && r(i) >= nLow; },
        [&](int i) { return r(i - 1) >= nHigh && r(i) <= nHigh; });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateVRExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                       FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_BASE(GenerateVR(pData, rows, n, p1, nullptr));
    FallBuysRiseSells(pData, rows, n, LineAt{rows, 0}, nLow, nHigh);
    ArrowLines(pProp, n);
}
