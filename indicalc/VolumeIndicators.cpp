// The indicators built on volume, on each bar's spread and on directional movement.
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

using namespace indicalc;

namespace {

void Common(FENXIDATA_PROPERTY* pp, int scale, const char* format, bool zeroIsValue = true)
{
    pp->nScale = scale;
    if (zeroIsValue)
        pp->bZeroIsValue = true;
    SetFormat(pp, format);
}


}  // namespace

void CTechAnalysis::GenerateVOL1(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !(pRows = Rows(n)))
        return;
    for (int i = 0; i < n; ++i)
        pRows[i].dLine[0] = Vol(pData[i]);
    Publish(pProp, 0, n, 11);
    Common(pProp, 1, "%.0f");
}

void CTechAnalysis::GenerateVOL(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = Rows(n)))
        return;
    int64_t* v = Int64Col(0, n);
    double* a1 = Col(1, n);
    double* a2 = Col(2, n);
    for (int i = 0; i < n; ++i)
        v[i] = (uint32_t)pData[i].volume;
    VolumeAverage(v, n, p1, a1);
    VolumeAverage(v, n, p2, a2);
    for (int i = 0; i < n; ++i) {
        double* l = pRows[i].dLine;
        l[0] = (double)v[i];
        l[2] = a1[i];
        l[3] = a2[i];
    }
    Publish(pProp, 0, n, 11);
    Publish(pProp, 2, n);
    Publish(pProp, 3, n);
    Common(pProp, 1, "%.0f");
}

void CTechAnalysis::GenerateVR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !(pRows = Rows(n)))
        return;
    // volume of bars j in (i - p, i], by how bar j closed against bar j - 1
    int64_t up = 0, down = 0, same = 0;
    auto add = [&](int j, int64_t sign) {
        const int64_t v = sign * (int64_t)(uint32_t)pData[j].volume;
        if (pData[j].close > pData[j - 1].close)
            up += v;
        else if (pData[j].close < pData[j - 1].close)
            down += v;
        else
            same += v;
    };
    for (int i = 1; i < n; ++i) {
        add(i, 1);
        if (i > p1)
            add(i - p1, -1);
        if (i < p1)
            continue;
        double* l = pRows[i].dLine;
        l[1] = (double)up;
        l[2] = (double)down;
        l[3] = (double)same;
        const double den = l[2] + l[3] * 0.5;
        // nothing fell and nothing stayed: 0 rather than a division by 0
        l[0] = den == 0 ? 0.0 : (l[1] + l[3] * 0.5) / den * 100;
    }
    if (pProp) {
        SetLine(pProp, 0, p1, n, 3);
        Common(pProp, 1, "%.0f", false);
    }
}

void CTechAnalysis::GenerateOBV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = RawRows(n)))
        return;
    double* obv = Col(0, n);
    double* s = Col(1, n);
    double* avg = Col(2, n);
    obv[0] = 0;
    for (int i = 1; i < n; ++i) {
        // an unchanged close counts as a rise
        const double v = Vol(pData[i]);
        obv[i] = obv[i - 1] + (pData[i].close >= pData[i - 1].close ? v : -v) / 10000;
    }
    Ma(obv, n, p1, s, avg);
    ScatterZero(pRows, n, {{0, obv}, {1, avg}, {2, s}});
    SetLine(pProp, 0, 1, n, 3);
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateEMV2(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = Rows(n)))
        return;
    int64_t* vol = Int64Col(0, n);
    double* range = Col(1, n);
    double* s = Col(2, n);
    double* avgRange = Col(3, n);
    double* vma = Col(4, n);
    double* ratio = Col(5, n);
    double* raw = Col(6, n);
    double* emv = Col(7, n);
    double* emvAvg = Col(8, n);
    vol[0] = 0;
    range[0] = 0;
    for (int i = 1; i < n; ++i) {
        vol[i] = (uint32_t)pData[i].volume;
        range[i] = (double)((int64_t)pData[i].high - pData[i].low);
    }
    Ma(range, n, p1, s, avgRange);
    VolumeAverage(vol, n, p1, vma);
    ratio[0] = 0;
    raw[0] = avgRange[0];
    for (int i = 1; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const UNIKDATA& a = pData[i - 1];
        // a bar without volume has neither ratio nor movement
        const double v = vol[i] == 0 ? 0.0 : vma[i] / (double)vol[i];
        const int64_t hl = (int64_t)b.high + b.low;
        const double mid = hl == 0 ? 0.0 : (double)(hl - a.high - a.low) * 100 / (double)hl;
        ratio[i] = v;
        raw[i] = avgRange[i] != 0 ? 100 * mid * v * (double)((int64_t)b.high - b.low) / avgRange[i] : 0.0;
    }
    Ma(raw, n, p1, s, emv);
    Ma(emv, n, p2, s, emvAvg);
    for (int i = 0; i < n; ++i) {
        double* l = pRows[i].dLine;
        l[0] = (double)vol[i];
        l[1] = ratio[i];
        l[2] = s[i];
        l[3] = raw[i];
        l[4] = emv[i];
        l[5] = emvAvg[i];
    }
    SetLine(pProp, 4, p1, n, 3);
    SetLine(pProp, 5, p2, n, 3);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GenerateEMV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* mid = Col(0, n);
    double* box = Col(1, n);
    double* emv = Col(2, n);
    double* s = Col(3, n);
    double* avg = Col(4, n);
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        mid[i] = (double)((int64_t)b.high + b.low) * 0.5;
        const double range = (double)((int64_t)b.high - b.low);
        const double x = i == 0 ? range * mid[0] : (mid[i] - mid[i - 1]) * range;
        // a bar without volume moves nothing
        box[i] = b.volume == 0 ? 0.0 : x / Vol(b);
    }
    WinSumDirect(box, n, p1, emv);
    Ma(emv, n, p2, s, avg);
    ScatterZero(pRows, n, {{1, mid}, {2, s}, {4, emv}, {5, avg}});
    SetLine(pProp, 4, p1, n, 3);
    SetLine(pProp, 5, p2, n, 3);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GenerateWVAD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = Rows(n)))
        return;
    double* w = Col(0, n);
    double* s = Col(1, n);
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const int64_t range = (int64_t)b.high - b.low;
        // a bar without range carries no weight
        w[i] = range == 0 ? 0.0 : Vol(b) * (double)((int64_t)b.close - b.open) / (double)range;
    }
    WinSumDirect(w, n, p1, s);
    for (int i = 0; i < n; ++i) {
        double* l = pRows[i].dLine;
        l[1] = w[i];
        l[2] = i >= p1 - 1 ? s[i] : (double)((int64_t)pData[i].high - pData[i].low);
    }
    SetLine(pProp, 2, p1 - 1, n, 3);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GenerateChaikin(UNIKDATA* pData, FENXIDATA*& pRows, int n, int a, int b, int c,
                                    FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(a) || !PeriodOk(b) || !PeriodOk(c) || !(pRows = RawRows(n)))
        return;
    double* acc = Col(0, n);
    double* s = Col(1, n);
    double* fa = Col(2, n);
    double* fb = Col(3, n);
    double* osc = Col(4, n);
    double* avg = Col(5, n);
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        const UNIKDATA& d = pData[i];
        const int64_t hl = (int64_t)d.high + d.low;
        // the denominator is high + low; a bar at 0 adds nothing
        const double t = hl == 0 ? 0.0 : Vol(d) * (double)(2 * (int64_t)d.close - d.high - d.low) / (double)hl;
        acc[i] = prev = i == 0 ? t : prev + t;
    }
    Ma(acc, n, a, s, fa);
    Ma(acc, n, b, s, fb);
    for (int i = 0; i < n; ++i)
        osc[i] = fa[i] - fb[i];
    Ma(osc, n, c, acc, avg);
    ScatterZero(pRows, n, {{1, osc}, {2, avg}, {3, acc}, {4, fa}, {5, fb}});
    SetLine(pProp, 0, 0, n, 4);
    SetLine(pProp, 1, std::max(a, b), n, 3);
    SetLine(pProp, 2, std::max(a, b) + c, n, 3);
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateBRAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = Rows(n)))
        return;
    int64_t s0 = 0, s4 = 0, s1 = 0, s5 = 0;
    auto terms = [&](int i, int64_t& t0, int64_t& t4, int64_t& t1, int64_t& t5) {
        const UNIKDATA& d = pData[i];
        // the first bar has no close before it: its own open stands in
        const int64_t prevClose = i == 0 ? d.open : pData[i - 1].close;
        t0 = (int64_t)d.high - d.open;
        t4 = (int64_t)d.open - d.low;
        t1 = d.high - prevClose;
        t5 = prevClose - d.low;
    };
    for (int i = 0; i < n; ++i) {
        int64_t t0, t4, t1, t5;
        terms(i, t0, t4, t1, t5);
        s0 += t0, s4 += t4, s1 += t1, s5 += t5;
        if (i >= p1) {
            terms(i - p1, t0, t4, t1, t5);
            s0 -= t0, s4 -= t4, s1 -= t1, s5 -= t5;
            terms(i, t0, t4, t1, t5);
        }
        double* l = pRows[i].dLine;
        l[0] = (double)t0;
        l[4] = (double)t4;
        l[1] = (double)t1;
        l[5] = (double)t5;
        l[2] = (double)s0;
        l[6] = (double)s4;
        l[3] = (double)s1;
        l[7] = (double)s5;
        // a window without spread on one side: 0 rather than a division by 0
        l[9] = s4 == 0 ? 0.0 : l[2] / l[6] * 100;
        l[8] = s5 == 0 ? 0.0 : l[3] / l[7] * 100;
    }
    SetLine(pProp, 8, 0, n, 3);
    SetLine(pProp, 9, 0, n, 3);
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateCR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int a, int b, int c, int d,
                               FENXIDATA_PROPERTY* pProp)
{
    const int p[4] = {a, b, c, d};
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(a) || !PeriodOk(b) || !PeriodOk(c) || !PeriodOk(d) ||
        !(pRows = Rows(n)))
        return;
    double* m = Col(0, n);
    double* t1 = Col(1, n);
    double* t2 = Col(2, n);
    double* s1 = Col(3, n);
    double* s2 = Col(4, n);
    double* cr = Col(5, n);
    double* s = Col(6, n);
    t1[0] = t2[0] = 0;
    m[n - 1] = 0;
    for (int i = 1; i < n; ++i) {
        const UNIKDATA& q = pData[i - 1];
        const double mm = (double)((int64_t)q.high + q.low + q.close) / 3;
        m[i - 1] = mm;
        // not bounded below by 0
        t1[i] = pData[i].high - mm;
        t2[i] = mm - pData[i].low;
    }
    WinSumDirect(t1, n, p1, s1);
    WinSumDirect(t2, n, p1, s2);
    for (int i = 0; i < n; ++i)
        cr[i] = s2[i] == 0 ? 0.0 : s1[i] / s2[i] * 100;
    for (int i = 0; i < n; ++i) {
        double* l = pRows[i].dLine;
        l[0] = m[i];
        l[2] = t2[i];
        l[3] = s1[i];
        l[4] = s2[i];
        l[5] = cr[i];
    }
    for (int k = 0; k < 4; ++k) {
        Ma(cr, n, p[k], s, t2);
        for (int i = 0; i < n; ++i)
            pRows[i].dLine[6 + k] = t2[i];
    }
    for (int i = 0; i < n; ++i)
        pRows[i].dLine[1] = s[i];
    SetLine(pProp, 5, p1, n, 3);
    for (int k = 0; k < 4; ++k)
        SetLine(pProp, 6 + k, ClampSum((int64_t)p1 + p[k]), n, 3);
    Common(pProp, 1, "%.2f");
}

void CTechAnalysis::GenerateASI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !(pRows = Rows(n)))
        return;
    double* asi = Col(0, n);
    double* s = Col(1, n);
    double* avg = Col(2, n);
    asi[0] = 0;
    for (int i = 1; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const UNIKDATA& q = pData[i - 1];
        const double A = std::fabs((double)b.high - q.close);
        const double B = std::fabs((double)b.low - q.close);
        const double D = std::fabs((double)b.high - q.low);
        const double E = std::fabs((double)q.close - q.open);
        double R;
        if (A >= B && A >= D)
            R = A + B / 2 + E / 4;
        else if (B >= A && B >= D)
            R = B + A / 2 + E / 4;
        else
            R = D + E / 4;
        const double K = std::max(A, B);
        const double X = ((double)b.close - q.close) + ((double)b.close - b.open) / 2 + ((double)q.close - q.open);
        // a bar that does not move against the one before swings nothing
        const double si = R == 0 ? 0.0 : 16 * X / R * K / 10000;
        asi[i] = asi[i - 1] + si;
        double* l = pRows[i].dLine;
        l[0] = (double)b.close - q.close;
        l[1] = (double)b.close - b.open;
        l[2] = (double)q.close - q.open;
        l[3] = R;
        l[4] = K;
        l[5] = X;
    }
    Ma(asi, n, p1, s, avg);
    Scatter(pRows, n, {{6, asi}, {7, avg}, {8, s}});
    Publish(pProp, 6, n);
    Publish(pProp, 7, n);
    Common(pProp, 1, "%.02f");
}

void CTechAnalysis::GenerateMASS(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !pProp || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = RawRows(n)))
        return;
    double* range = Col(0, n);
    double* e1 = Col(1, n);
    double* e2 = Col(2, n);
    double* ratio = Col(3, n);
    double* mass = Col(4, n);
    for (int i = 0; i < n; ++i)
        range[i] = (double)((int64_t)pData[i].high - pData[i].low);
    // both smoothings in one pass: their divisions overlap
    {
        const double div = (double)p2 + 1;
        double a = range[0], b = range[0];
        e1[0] = a;
        e2[0] = b;
        for (int i = 1; i < n; ++i) {
            a = (2 * range[i] + a * (p2 - 1)) / div;
            b = (2 * a + b * (p2 - 1)) / div;
            e1[i] = a;
            e2[i] = b;
        }
    }
    for (int i = 0; i < n; ++i)
        ratio[i] = e2[i] == 0 ? 0.0 : e1[i] / e2[i] * 100;
    WinSumDirect(ratio, n, p1, mass);
    ScatterZero(pRows, n, {{0, mass}, {1, range}, {2, e1}, {3, e2}, {4, ratio}});
    SetLine(pProp, 0, p1 + p2, n, 3);
    Common(pProp, 100, "%.2f");
}

void CTechAnalysis::GenerateADX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !PeriodOk(p2) || !(pRows = Rows(n)))
        return;
    int64_t* tr = Int64Col(0, n);
    int64_t* pdm = Int64Col(1, n);
    int64_t* mdm = Int64Col(2, n);
    double* dx = Col(3, n);
    double* s = Col(4, n);
    double* adx = Col(5, n);
    tr[0] = pdm[0] = mdm[0] = 0;
    dx[0] = 0;
    int64_t str = 0, spd = 0, smd = 0;
    for (int i = 1; i < n; ++i) {
        const UNIKDATA& b = pData[i];
        const UNIKDATA& q = pData[i - 1];
        const int64_t up = std::max<int64_t>((int64_t)b.high - q.high, 0);
        const int64_t down = std::max<int64_t>((int64_t)q.low - b.low, 0);
        pdm[i] = up > down ? up : 0;
        mdm[i] = down > up ? down : 0;
        const int64_t hl = (int64_t)b.high - b.low;
        const int64_t hc = (int64_t)b.high - q.close;
        const int64_t lc = (int64_t)b.low - q.close;
        tr[i] = std::max({hl < 0 ? -hl : hl, hc < 0 ? -hc : hc, lc < 0 ? -lc : lc});
        str += tr[i], spd += pdm[i], smd += mdm[i];
        if (i >= p1)
            str -= tr[i - p1], spd -= pdm[i - p1], smd -= mdm[i - p1];
        double* l = pRows[i].dLine;
        l[0] = (double)tr[i];
        l[1] = (double)pdm[i];
        l[2] = (double)mdm[i];
        l[3] = (double)str;
        l[4] = (double)spd;
        l[5] = (double)smd;
        const double pdi = str == 0 ? 0.0 : l[4] * 100 / l[3];
        const double mdi = str == 0 ? 0.0 : l[5] * 100 / l[3];
        l[6] = pdi;
        l[8] = mdi;
        dx[i] = pdi + mdi != 0 ? std::fabs(pdi - mdi) * 100 / (pdi + mdi) : 0.0;
    }
    Ma(dx, n, p2, s, adx);
    Scatter(pRows, n, {{7, s}, {9, dx}, {10, adx}});
    if (pProp) {
        SetLine(pProp, 6, p1, n, 3);
        SetLine(pProp, 8, p1, n, 3);
        SetLine(pProp, 10, p1 + p2, n, 3);
        Common(pProp, 1, "%.2f");
    }
}

void CTechAnalysis::GenerateDMI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp)
{
    if (!pData || n < 1 || !PeriodOk(p1) || !PeriodOk(p2))
        return;
    GenerateADX(pData, pRows, n, p1, p2, pProp);
    if (!pRows)
        return;
    for (int i = p2; i < n; ++i)
        pRows[i].dLine[11] = (pRows[i - p2].dLine[10] + pRows[i].dLine[10]) * 0.5;
    if (pProp)
        SetLine(pProp, 11, p1 + p2 + 1, n, 3);
}
