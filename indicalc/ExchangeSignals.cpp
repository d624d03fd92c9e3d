// Buy and sell arrows on the price chart from a classic indicator: the base indicator is
// computed into the rows without a line description, and every bar from the second on gets an
// arrow pair in lines 18 and 19.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

// Buy: 18 above 19 under the low. Sell: 19 above 18 over the high. Neither: both the open.
template <typename Buy, typename Sell> void Arrows(const UNIKDATA* d, FENXIDATA* rows, int n, Buy buy, Sell sell)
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

} // namespace

// The base indicator's rows with the arrows added as each row is written. A base that
// computes nothing (a period outside its domain) leaves the caller's pointer as it was.
#define EXCHANGE_ROWS(argsOk)     \
    if (!(argsOk))                \
        return;                   \
    FENXIDATA* rows = RawRows(n); \
    if (!rows)                    \
        return;                   \
    pRows = rows;

void CTechAnalysis::GenerateKDJExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow,
                                        int nHigh, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Periods3Ok(pData, n, p1, p2, p3));
    // strict: a J that lands exactly on a level does not cross it
    const ArrowRule r {ArrowRule::kStrictLevels, 5, 0, (double)nLow, (double)nHigh};
    Stochastics(pData, rows, n, p1, p2, p3, true, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateKDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow,
                                       int nHigh, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Periods3Ok(pData, n, p1, p2, p3));
    const ArrowRule r {ArrowRule::kStochCross, 3, 4, (double)nLow, (double)nHigh};
    Stochastics(pData, rows, n, p1, p2, p3, false, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMAExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                       FENXIDATA_PROPERTY* pProp)
{
    if (!Periods2Ok(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    FENXIDATA* rows = pRows;
    m_Buffer.ZeroBeyond(n);
    double* s = Col(0, n);
    double* a1 = Col(1, n);
    double* a2 = Col(2, n);
    MaClose(pData, n, p1, nullptr, a1);
    MaClose(pData, n, p2, s, a2);
    // the long average crossing the short one downward buys, upward sells
    const ArrowRule r {ArrowRule::kLineCross, 2, 1, 0, 0};
    WriteLines(rows, n, {{0, s}, {1, a1}, {2, a2}}, pData, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateBIASExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                         FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(BiasArgsOk(pData, n, p1, 0, 0));
    const ArrowRule r {ArrowRule::kFallBuys, 0, 0, (double)nLow, (double)nHigh};
    BiasRows(pData, rows, n, p1, 0, 0, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateCCIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Period1Ok(pData, n, p1));
    const ArrowRule r {ArrowRule::kFallBuys, 5, 0, (double)nLow, (double)nHigh};
    CciRows(pData, rows, n, p1, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateBOLLExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1)
        return;
    FENXIDATA* rows = nullptr;
    GenerateBOLLIN(pData, rows, n, p1, 0, 0, 0, nullptr, 0);
    if (!rows)
        return;
    pRows = rows;
    const LineAt upper {rows, 7}, lower {rows, 8};
    auto close = [&](int i) { return (double)pData[i].close; };
    Arrows(
        pData, rows, n, [&](int i) { return close(i - 1) <= lower(i) && close(i) >= lower(i); },
        [&](int i) { return close(i - 1) <= upper(i) && close(i) >= upper(i); });
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateDMIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(AdxArgsOk(pData, n, p1, p1));
    m_Buffer.ZeroBeyond(n);
    // -DI meeting +DI from above buys, from below sells
    const ArrowRule r {ArrowRule::kLineCross, 8, 6, 0, 0};
    AdxRows(pData, rows, n, p1, p1, true, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMACDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                         FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Periods3Ok(pData, n, p1, p2, p3));
    // crossing 0 upward (touching counts): buy; downward: sell
    const ArrowRule r {ArrowRule::kRiseBuys, 4, 0, 0, 0};
    MacdRows(pData, rows, n, p1, p2, p3, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateMTMExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Periods2Ok(pData, n, p1, p2));
    const ArrowRule r {ArrowRule::kRiseBuys, 2, 0, 0, 0};
    MtmRows(pData, rows, n, p1, p2, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GeneratePSYExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Period1Ok(pData, n, p1));
    const ArrowRule r {ArrowRule::kFallBuys, 3, 0, (double)nLow, (double)nHigh};
    PsyRows(pData, rows, n, p1, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateROCExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(Periods2Ok(pData, n, p1, p2));
    const ArrowRule r {ArrowRule::kRiseBuys, 2, 0, 0, 0};
    RocRows(pData, rows, n, p1, p2, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateRSIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                        FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(RsiArgsOk(pData, n, p1, 0));
    // rises to or through the lower level: buy; falls to or through the upper: sell
    const ArrowRule r {ArrowRule::kRiseBuys, 7, 0, (double)nLow, (double)nHigh};
    RsiRows(pData, rows, n, p1, 0, &r);
    ArrowLines(pProp, n);
}

void CTechAnalysis::GenerateVRExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                                       FENXIDATA_PROPERTY* pProp)
{
    EXCHANGE_ROWS(VrArgsOk(pData, n, p1));
    m_Buffer.ZeroBeyond(n);
    const ArrowRule r {ArrowRule::kFallBuys, 0, 0, (double)nLow, (double)nHigh};
    VrRows(pData, rows, n, p1, &r);
    ArrowLines(pProp, n);
}
