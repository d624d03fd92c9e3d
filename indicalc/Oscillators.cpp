// The indicators drawn in a pane of their own: MACD, RSI, stochastics, %R, BIAS, ROC, MTM,
// OSC, CCI, TRIX, PSY, CSI and the regression slope.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

// Writes the constants into row 0 alone. The callers run it after the rows have been filled, so
// the row writers cannot wipe the values again.
void Levels(FENXIDATA* rows, std::initializer_list<std::pair<int, double>> levels)
{
    for (auto& l : levels)
        rows[0].dLine[l.first] = l.second;
}

void BaseLines(FENXIDATA_PROPERTY* pp, int n, std::initializer_list<int> lines)
{
    for (int k : lines)
        Publish(pp, k, n, 4);
}

// Passing false for zeroIsValue leaves bZeroIsValue as the caller had it; it does not clear the
// flag.
void Common(FENXIDATA_PROPERTY* pp, int scale, const char* format, bool zeroIsValue = true)
{
    pp->nScale = scale;
    if (zeroIsValue)
        pp->bZeroIsValue = true;
    SetFormat(pp, format);
}

} // namespace

void CTechAnalysis::GenerateMACD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                 FENXIDATA_PROPERTY* pProp)
{
    if (!Periods3Ok(pData, n, p1, p2, p3) || !(pRows = RawRows(n)))
        return;
    MacdRows(pData, pRows, n, p1, p2, p3, nullptr);
    if (pProp) {
        Publish(pProp, 4, n, 6);
        Publish(pProp, 5, n);
        Publish(pProp, 6, n);
        BaseLines(pProp, n, {0});
        Common(pProp, 10000, "%.2f");
    }
}

void indicalc::MacdRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, int p3, const ArrowRule* arrow)
{
    // the two averages and the signal line in one pass: their divisions overlap
    const int64_t d1 = (int64_t)p1 + 1, d2 = (int64_t)p2 + 1;
    const double div = (double)p3 + 1;
    // Both averages start at the first close, so the difference and the signal line are 0 at row
    // 0.
    double e1 = pData[0].close, e2 = e1, dif = e1 - e2, sig = dif;
    // The lambda carries e1, e2 and sig from one bar to the next, so the rows must be visited once
    // each and in ascending order.
    ForRowsArrow(rows, n, pData, arrow, [&](int i, double* l) {
        if (i > 0) {
            const int64_t c2 = 2 * (int64_t)pData[i].close;
            // The new-value term is an integer quotient, the carried term is not. With p1 = 12 and
            // a close of 10000 it is 20000 / 13 = 1538, not 1538.46.
            e1 = (double)(c2 / d1) + e1 * (p1 - 1) / (double)d1;
            e2 = (double)(c2 / d2) + e2 * (p2 - 1) / (double)d2;
            dif = e1 - e2;
            // Uses the difference just updated. With p3 = 9 it is 0.2 x dif + 0.8 x the previous
            // signal, with no truncation.
            sig = 2 * dif / div + (p3 - 1) * sig / div;
        }
        l[2] = e1;
        l[3] = e2;
        l[4] = dif - sig;
        l[5] = dif;
        l[6] = sig;
    });
}

void CTechAnalysis::GenerateRSI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!RsiArgsOk(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    RsiRows(pData, pRows, n, p1, p2, nullptr);
    if (pProp) {
        // Has to follow RsiRows, which writes row 0 as well.
        Levels(pRows, {{0, 20}, {1, 50}, {2, 80}});
        Publish(pProp, 7, n);
        Publish(pProp, 8, n);
        BaseLines(pProp, n, {0, 1, 2});
        Common(pProp, 1, "%.2f");
    }
}

void indicalc::RsiRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow)
{
    // Both smoothings in one pass so that their divisions overlap. A zero period leaves its line
    // at 0; the work lines keep the last smoothing run.
    const bool on1 = p1 != 0, on2 = p2 != 0;
    // A disabled period is replaced by 1, which keeps the divisor nonzero; the on1 and on2 tests
    // keep its result out of the rows.
    const int q1 = on1 ? p1 : 1, q2 = on2 ? p2 : 1;
    double a5 = 0, a6 = 0, b5 = 0, b6 = 0;
    ForRowsArrow(rows, n, pData, arrow, [&](int i, double* l) {
        if (i == 0)
            return;
        // Widened first, because the difference of two int closes can exceed the int range.
        const int64_t d = (int64_t)pData[i].close - pData[i - 1].close;
        const double rise = d > 0 ? (double)d : 0.0;
        const double chg = (double)(d < 0 ? -d : d);
        l[3] = rise;
        l[4] = chg;
        // Rises and absolute changes are smoothed alike, and their ratio is the index. With period
        // 2 and changes of +4 and then -2, a5 goes 2, 1 and a6 goes 2, 2, so the line reads 100
        // and then 50.
        if (on1) {
            a5 = rise / q1 + a5 * (q1 - 1) / q1;
            a6 = chg / q1 + a6 * (q1 - 1) / q1;
            // flat closes leave nothing to compare: 0 rather than 0 / 0
            l[7] = a6 == 0 ? 0.0 : a5 / a6 * 100;
        }
        if (on2) {
            b5 = rise / q2 + b5 * (q2 - 1) / q2;
            b6 = chg / q2 + b6 * (q2 - 1) / q2;
            l[8] = b6 == 0 ? 0.0 : b5 / b6 * 100;
        }
        // The second smoothing wins when it is enabled, else the first; with both periods 0 the
        // lines receive 0.
        l[5] = on2 ? b5 : a5;
        l[6] = on2 ? b6 : a6;
    });
}

// RSV, K and D (and J) of the stochastics into rows.
void indicalc::Stochastics(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, int p3, bool withJ,
                           const ArrowRule* arrow)
{
    int* hi = IntCol(0, n);
    int* lo = IntCol(1, n);
    // Gives the highest and lowest price of the window ending at each bar. It must run before the
    // row pass, which reads both columns.
    WinHighLow(d, n, p1, hi, lo);
    // RSV, K and D in one pass: the two smoothings' divisions overlap
    double k = 0, dd = 0;
    ForRowsArrow(rows, n, d, arrow, [&](int i, double* l) {
        // The place of the close within the window's range: a low of 100, a high of 200 and a
        // close of 150 give 50. A window without range gives 0, which avoids dividing by 0.
        const double rsv =
            hi[i] == lo[i] ? 0.0 : (double)((int64_t)d[i].close - lo[i]) * 100 / (double)((int64_t)hi[i] - lo[i]);
        // The first bar seeds K and D with its own RSV, not with a neutral middle value.
        if (i == 0) {
            k = rsv;
            dd = k;
        } else {
            // K must be updated before D, since D smooths the new K. With p2 = 3, a K of 60 and an
            // RSV of 90, the new K is 40 + 30 = 70.
            k = (p2 - 1) * k / p2 + rsv / p2;
            dd = (p3 - 1) * dd / p3 + k / p3;
        }
        l[2] = rsv;
        l[3] = k;
        l[4] = dd;
        if (withJ)
            l[5] = 3 * k - 2 * dd;
    });
    Levels(rows, {{0, 20}, {1, 80}});
}

void CTechAnalysis::GenerateKDJ(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                FENXIDATA_PROPERTY* pProp)
{
    if (!Periods3Ok(pData, n, p1, p2, p3) || !(pRows = RawRows(n)))
        return;
    Stochastics(pData, pRows, n, p1, p2, p3, true, nullptr);
    if (pProp) {
        for (int k = 3; k <= 5; ++k)
            Publish(pProp, k, n);
        BaseLines(pProp, n, {0, 1});
        Common(pProp, 1, "%.2f");
    }
}

void CTechAnalysis::GenerateKD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                               FENXIDATA_PROPERTY* pProp)
{
    if (!Periods3Ok(pData, n, p1, p2, p3) || !(pRows = RawRows(n)))
        return;
    Stochastics(pData, pRows, n, p1, p2, p3, false, nullptr);
    if (pProp) {
        Publish(pProp, 3, n);
        Publish(pProp, 4, n);
        BaseLines(pProp, n, {0, 1});
        Common(pProp, 1, "%.2f");
    }
}

// Only the first period is used; the two unnamed ones are ignored.
void CTechAnalysis::GenerateWR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int, int, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    int* hi = IntCol(0, n);
    int* lo = IntCol(1, n);
    WinHighLow(pData, n, p1, hi, lo);
    ForRows(pRows, n, [&](int i, double* l) {
        // a window without range has no position in it: 0
        l[3] =
            hi[i] == lo[i] ? 0.0 : (double)((int64_t)hi[i] - pData[i].close) * 100 / (double)((int64_t)hi[i] - lo[i]);
    });
    Levels(pRows, {{0, 20}, {1, 80}});
    Publish(pProp, 3, n);
    BaseLines(pProp, n, {0, 1});
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateBIAS(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                                 FENXIDATA_PROPERTY* pProp)
{
    if (!BiasArgsOk(pData, n, p1, p2, p3) || !(pRows = RawRows(n)))
        return;
    BiasRows(pData, pRows, n, p1, p2, p3, nullptr);
    if (pProp) {
        for (int k = 0; k < 3; ++k)
            Publish(pProp, k, n);
        // The false keeps Common from marking zero as a real value, unlike in the other generators
        // here.
        Common(pProp, 1, "%.02f", false);
    }
}

void indicalc::BiasRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, int p3, const ArrowRule* arrow)
{
    const int p[3] = {p1, p2, p3};
    // The average and its sums share one pair of columns across the periods, so after the loop
    // they belong to the last nonzero period. Each bias therefore has to be stored in its own
    // column before the next period runs.
    double* avg = Col(0, n);
    double* s = Col(1, n);
    double* bias[3] = {Col(2, n), Col(3, n), Col(4, n)};
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        // A zero period switches its line off; MaClose is not called for it.
        if (p[k] == 0)
            continue;
        any = true;
        MaClose(pData, n, p[k], s, avg);
        double* b = bias[k];
        // The distance of the close from its average in percent: 110 against 100 gives 10. A zero
        // average gives 0.
        for (int i = 0; i < n; ++i)
            b[i] = avg[i] == 0 ? 0.0 : (pData[i].close - avg[i]) * 100 / avg[i];
    }
    ForRowsArrow(rows, n, pData, arrow, [&](int i, double* l) {
        for (int k = 0; k < 3; ++k)
            if (p[k] != 0)
                l[k] = bias[k][i];
        // If every period is 0, neither column has been filled, so they must not be read.
        if (any) {
            l[3] = avg[i];
            l[4] = s[i];
        }
    });
}

void CTechAnalysis::GenerateROC(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!Periods2Ok(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    RocRows(pData, pRows, n, p1, p2, nullptr);
    if (pProp) {
        SetLine(pProp, 1, p1, n, 3);
        // The first rate is at row p1, and p2 of them are needed for a full average. With 12 and
        // 6, rows 12 to 17 fill it, hence 12 + 6 - 1 = 17.
        SetLine(pProp, 2, p1 + p2 - 1, n, 3);
        Common(pProp, 1, "%.2f");
    }
}

void indicalc::RocRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow)
{
    double* roc = Col(0, n);
    double* s = Col(1, n);
    double* avg = Col(2, n);
    for (int i = 0; i < n; ++i) {
        // The first p1 bars have no close to compare with. Their zeros still go into the averaging
        // below, so its early rows mix them with real rates.
        if (i < p1) {
            roc[i] = 0;
            continue;
        }
        const int c0 = pData[i - p1].close;
        // The change over p1 bars in percent of the older close: from 200 to 210 is 5. An older
        // close of 0 gives 0.
        roc[i] = c0 == 0 ? 0.0 : (double)((int64_t)pData[i].close - c0) * 100 / c0;
    }
    Ma(roc, n, p2, s, avg);
    WriteLines(rows, n, {{0, s}, {1, roc}, {2, avg}}, pData, arrow);
}

void CTechAnalysis::GenerateMTM(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!Periods2Ok(pData, n, p1, p2) || !(pRows = RawRows(n)))
        return;
    MtmRows(pData, pRows, n, p1, p2, nullptr);
    if (pProp) {
        SetLine(pProp, 1, p1, n, 3);
        SetLine(pProp, 2, p1 + p2, n, 3);
        Common(pProp, 10000, "%.2f");
    }
}

void indicalc::MtmRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow)
{
    double* mtm = Col(0, n);
    double* s = Col(1, n);
    double* avg = Col(2, n);
    // Same comparison as in RocRows but left as a price difference, so a zero close needs no test.
    // Bars before p1 get 0 and take part in the average.
    for (int i = 0; i < n; ++i)
        mtm[i] = i < p1 ? 0.0 : (double)((int64_t)pData[i].close - pData[i - p1].close);
    Ma(mtm, n, p2, s, avg);
    WriteLines(rows, n, {{1, mtm}, {2, avg}, {3, s}}, pData, arrow);
}

void CTechAnalysis::GenerateOSC(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* a = Col(0, n);
    double* osc = Col(1, n);
    double* s = Col(2, n);
    double* avg = Col(3, n);
    MaClose(pData, n, p1, nullptr, a);
    for (int i = 0; i < n; ++i)
        osc[i] = (pData[i].close - a[i]) / 100;
    Ma(osc, n, p2, s, avg);
    WriteLines(pRows, n, {{0, osc}, {1, avg}, {2, s}});
    Publish(pProp, 0, n);
    Publish(pProp, 1, n);
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateCCI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!Period1Ok(pData, n, p1) || !(pRows = RawRows(n)))
        return;
    CciRows(pData, pRows, n, p1, nullptr);
    if (pProp) {
        SetLine(pProp, 5, p1, n, 3);
        BaseLines(pProp, n, {0, 1});
        Common(pProp, 1, "%.2f");
    }
}

void indicalc::CciRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow)
{
    double* typ = Col(0, n);
    double* avg = Col(1, n);
    double* dist = Col(2, n);
    double* md = Col(3, n);
    double* s6 = Col(4, n);
    double* s7 = Col(5, n);
    // The typical price, a third of high, low and close. Widening the first term makes the whole
    // sum 64-bit.
    for (int i = 0; i < n; ++i)
        typ[i] = (double)((int64_t)pData[i].high + pData[i].low + pData[i].close) / 3;
    Ma(typ, n, p1, s6, avg);
    // Distances are taken from the average at each bar itself, not from the one at the end of the
    // window, so the mean deviation is a moving average of these distances.
    for (int i = 0; i < n; ++i)
        dist[i] = std::fabs(typ[i] - avg[i]);
    Ma(dist, n, p1, s7, md);
    // From here dist is reused for the result, which works only because md has already been
    // computed from it. With a typical price of 103, an average of 100 and a deviation of 2, the
    // divisor is 0.03 and the result 100.
    for (int i = 0; i < n; ++i) {
        const double den = md[i] * 0.015;
        // no deviation in the window (always so at row 0): 0
        dist[i] = den == 0 ? 0.0 : (typ[i] - avg[i]) / den;
    }
    WriteLines(rows, n, {{2, typ}, {3, avg}, {4, md}, {5, dist}, {6, s6}, {7, s7}}, pData, arrow);
    Levels(rows, {{0, 100}, {1, -100}});
}

void CTechAnalysis::GenerateTRIX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    // the three smoothings and the average in one pass: their divisions overlap
    double* e2c = Col(0, n);
    const int64_t div = (int64_t)p1 + 1;
    double e0 = pData[0].close, e1 = e0, e2 = e0, sum = e0, avg = e0;
    e2c[0] = e2;
    ForRows(pRows, n, [&](int i, double* l) {
        if (i > 0) {
            // The doubled close is divided as an integer, so the fraction is dropped before the
            // cast, as in MacdRows.
            const double q = (double)((2 * (int64_t)pData[i].close) / div);
            e0 = q + e0 * (p1 - 1) / (double)div;
            // The second and third smoothings weigh the new value by 1 / p1, the first by about 2
            // / (p1 + 1). Each uses the value just computed above it, so their order matters.
            e1 = (p1 - 1) * e1 / p1 + e0 / p1;
            e2 = (p1 - 1) * e2 / p1 + e1 / p1;
            e2c[i] = e2;
            // The sum starts with the value of row 0, so at row i it covers i + 1 values until the
            // window is full.
            sum = sum + e2;
            if (i < p2) {
                avg = sum / (i + 1);
            } else {
                // With p2 = 3, row 3 has just added a fourth value, so the one of row 0 leaves and
                // three remain.
                sum -= e2c[i - p2];
                avg = sum / p2;
            }
        }
        l[0] = e0;
        l[1] = e1;
        l[2] = e2;
        l[3] = avg;
        l[4] = sum;
    });
    SetLine(pProp, 2, p1, n, 3);
    SetLine(pProp, 3, p2, n, 3);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GeneratePSY(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!Period1Ok(pData, n, p1) || !(pRows = RawRows(n)))
        return;
    PsyRows(pData, pRows, n, p1, nullptr);
    if (pProp) {
        SetLine(pProp, 3, p1, n, 3);
        Common(pProp, 1, "%.2f");
    }
}

void indicalc::PsyRows(const UNIKDATA* pData, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow)
{
    // count of rising closes among bars i - p + 1 .. i, for i >= p (so every bar has one before)
    int count = 0;
    ForRowsArrow(rows, n, pData, arrow, [&](int j, double* l) {
        if (j == 0)
            return;
        count += pData[j].close > pData[j - 1].close;
        // The comparison that drops out needs bar j - p1 - 1, which exists only once j is greater
        // than p1; at j = p1 the window is just full and nothing leaves.
        if (j > p1)
            count -= pData[j - p1].close > pData[j - p1 - 1].close;
        // The cast comes first, as an integer division would give 0 for anything but a full count.
        // With 9 rises in 12 bars the line reads 75; unchanged closes do not count as rises.
        if (j >= p1)
            l[3] = (double)count / p1 * 100;
    });
}

void CTechAnalysis::GenerateCSI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* a = Col(0, n);
    double* sm = Col(1, n);
    double* csi = Col(2, n);
    double* s = Col(3, n);
    double* avg = Col(4, n);
    MaClose(pData, n, p1, nullptr, a);
    // Replaces the average in place by the close's absolute distance from it; the average is not
    // needed after this.
    for (int i = 0; i < n; ++i)
        a[i] = std::fabs(pData[i].close - a[i]);
    sm[0] = 0;
    csi[0] = 0;
    for (int i = 1; i < n; ++i) {
        // Two smoothings in a row, first half and half, then one third old and two thirds new.
        // From zero, a distance of 60 gives sm = 30 and csi = 20. Both depend on the row before,
        // so row 0 is set apart.
        sm[i] = 0.5 * a[i] + 0.5 * sm[i - 1];
        csi[i] = csi[i - 1] / 3 + 2 * sm[i] / 3;
    }
    Ma(csi, n, p2, s, avg);
    WriteLines(pRows, n, {{1, csi}, {2, avg}, {3, s}});
    pRows[0].dLine[4] = pRows[0].dLine[5] = pData[0].close;
    Publish(pProp, 1, n);
    Publish(pProp, 2, n);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GenerateSLOPE(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    double* s = Col(0, n);
    double* avg = Col(1, n);
    MaClose(pData, n, p1, s, avg);
    // The mean of the bar numbers 1 to p1, such as 3 for a period of 5. Centring them is what lets
    // the slope be a plain ratio of two sums.
    const float m = (float)((p1 + 1) * 0.5);
    ForRows(pRows, n, [&](int i, double* l) {
        l[0] = s[i];
        l[1] = avg[i];
        // Rows before p1 keep just the sum and the average; the regression lines start at row p1.
        if (i < p1)
            return;
        double sxy = 0, sxx = 0;
        // The window is summed afresh at each row, so the work grows with n x p1. For closes 100,
        // 102 and 104 with period 3, x is -1, 0 and 1, sxy is 4, sxx is 2 and the slope is 2 per
        // bar.
        for (int t = 1; t <= p1; ++t) {
            const double x = (double)t - (double)m;
            sxy += x * (pData[i - p1 + t].close - avg[i]);
            sxx += x * x;
        }
        // With a period of 1 the single x is 0, so sxx is 0 and the slope is given as 0.
        const double slope = sxx == 0 ? 0.0 : sxy / sxx;
        l[2] = sxy;
        l[3] = sxx;
        l[4] = slope;
        // Relates the slope to the close, so stocks of different prices compare: a slope of 50 at
        // a close of 100000 gives 5. A zero close gives 0.
        l[5] = pData[i].close == 0 ? 0.0 : slope / pData[i].close * 10000;
    });
    Publish(pProp, 5, n);
    pProp->bOverlay = false;
    Common(pProp, 10000, "%.2f");
}
