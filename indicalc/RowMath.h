#pragma once
// Column kernels shared by the generators (internal to the library).
//
// The generators compute their lines in contiguous per-thread columns and write each row once
// (ForRows, WriteLines): the rows are 424 bytes apart, so a pass over them per line would cost a cache
// line per row and line. Every kernel gives bit for bit what the documented row formula gives:
// windows over integers use exact 64-bit running sums; windows over fractional values are summed
// directly in the documented order (vectorised across rows, not reordered within a row).
// A generator must not hold a column across a call to another generator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "indicalc/TechRecords.h"
#include "platform/Saturate.h"
#include "tickvault/BarRecords.h"

namespace indicalc {

// Periods beyond this cannot describe any bar array and would overflow the sums of periods
// that become first-valid rows.
constexpr int kMaxPeriod = 1 << 24;

inline bool PeriodOk(int p) { return p >= 1 && p <= kMaxPeriod; }
// A period of 0 switches the line off where the generator allows it.
inline bool PeriodOk0(int p) { return p >= 0 && p <= kMaxPeriod; }

inline double Vol(const UNIKDATA& b) { return (double)(uint32_t)b.volume; }

// Price levels become integers through qv::SaturateCast: truncated, out-of-range and NaN values
// held at an end (NaN at 0) instead of being undefined.

// Per-thread work columns, grown on demand and kept for the next call.
double* Col(int k, int n);
int* IntCol(int k, int n);

struct LineOut
{
    int line;
    const double* v;
};

// Plain vector stores: a memset of this size becomes a string store whose start-up cost is
// several times the cost of the stores themselves.
inline double* ZeroRow(FENXIDATA& r)
{
#ifdef __SSE2__
    double* d = r.dHead;
    const __m128d z = _mm_setzero_pd();
    // written out: as a loop the compiler turns it back into the string store
// clang-format off
#define INDICALC_Z4(k)                 \
    _mm_storeu_pd(d + (k), z);         \
    _mm_storeu_pd(d + (k) + 2, z);
    INDICALC_Z4(0) INDICALC_Z4(4) INDICALC_Z4(8) INDICALC_Z4(12) INDICALC_Z4(16) INDICALC_Z4(20)
    INDICALC_Z4(24) INDICALC_Z4(28) INDICALC_Z4(32) INDICALC_Z4(36) INDICALC_Z4(40) INDICALC_Z4(44)
    INDICALC_Z4(48)
#undef INDICALC_Z4
    d[52] = 0.0;
// clang-format on
#else
    std::memset((void*)&r, 0, sizeof(FENXIDATA));
#endif
    return r.dLine;
}

// Zeroes rows [0, n) of unzeroed rows and writes lines into them, a row at a time.
inline void ScatterZero(FENXIDATA* rows, int n, std::initializer_list<LineOut> outs)
{
    const LineOut* b = outs.begin();
    const LineOut* e = outs.end();
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(rows[i]);
        for (const LineOut* o = b; o != e; ++o)
            l[o->line] = o->v[i];
    }
}

// Blocks up to this size are zeroed by one block store and then visited for the lines while
// they are still in cache; a larger block is zeroed a row at a time as each row is written, so
// that it goes to memory once.
constexpr int kBlockZeroRows = (8 << 20) / (int)sizeof(FENXIDATA);

// Calls f(i, line) for rows [0, n) of an unzeroed block, each row zeroed before.
template <typename F> inline void ForRows(FENXIDATA* rows, int n, F&& f)
{
    // one call of f, so that it is inlined however large it is
    const bool block = n <= kBlockZeroRows;
    if (block)
        std::memset((void*)rows, 0, (size_t)n * sizeof(FENXIDATA));
    for (int i = 0; i < n; ++i)
        f(i, block ? rows[i].dLine : ZeroRow(rows[i]));
}

// Buy and sell arrows in lines 18 and 19 from the base lines of the row and the row before.
struct ArrowRule
{
    enum Kind
    {
        kStrictLevels, // line a crosses a level strictly: up through lo buys, down through hi sells
        kStochCross,   // line b (D) crosses line a (K): down with a < lo buys, up with a > hi sells
        kLineCross,    // line a meets line b from above: buy; from below: sell
        kFallBuys,     // line a falls to lo: buy; rises to hi: sell
        kRiseBuys,     // line a rises to lo: buy; falls to hi: sell
    };
    Kind kind;
    int a, b;
    double lo, hi;
};

// For row i >= 1 once its base lines are final: l is row i, p row i - 1.
inline void ApplyArrow(const ArrowRule& r, const UNIKDATA& d, double* l, const double* p)
{
    const double pa = p[r.a], ca = l[r.a];
    bool buy, sell;
    switch (r.kind) {
    case ArrowRule::kStrictLevels:
        buy = pa < r.lo && r.lo < ca;
        sell = !buy && pa > r.hi && r.hi > ca;
        break;
    case ArrowRule::kStochCross:
        buy = ca < r.lo && p[r.b] >= pa && l[r.b] <= ca;
        sell = !buy && ca > r.hi && p[r.b] <= pa && l[r.b] >= ca;
        break;
    case ArrowRule::kLineCross:
        buy = pa >= p[r.b] && ca <= l[r.b];
        sell = !buy && pa <= p[r.b] && ca >= l[r.b];
        break;
    case ArrowRule::kFallBuys:
        buy = pa >= r.lo && ca <= r.lo;
        sell = !buy && pa <= r.hi && ca >= r.hi;
        break;
    default:
        buy = pa <= r.lo && ca >= r.lo;
        sell = !buy && pa >= r.hi && ca <= r.hi;
        break;
    }
    if (buy) {
        l[18] = (double)d.low - 1;
        l[19] = (double)d.low - 2;
    } else if (sell) {
        l[19] = (double)d.high + 1;
        l[18] = d.high;
    } else {
        l[18] = l[19] = d.open;
    }
}

// ForRows with the arrows of rule (if any) added to each row from the second on.
template <typename F> inline void ForRowsArrow(FENXIDATA* rows, int n, const UNIKDATA* d, const ArrowRule* rule, F&& f)
{
    if (!rule) {
        ForRows(rows, n, f);
        return;
    }
    ForRows(rows, n, [&](int i, double* l) {
        f(i, l);
        if (i > 0)
            ApplyArrow(*rule, d[i], l, rows[i - 1].dLine);
    });
}

// Writes lines into rows [0, n) of an unzeroed block, zeroing each row first, with the arrows of
// rule (if any).
inline void WriteLines(FENXIDATA* rows, int n, std::initializer_list<LineOut> outs, const UNIKDATA* d = nullptr,
                       const ArrowRule* rule = nullptr)
{
    const LineOut* b = outs.begin();
    const LineOut* e = outs.end();
    ForRowsArrow(rows, n, d, rule, [&](int i, double* l) {
        for (const LineOut* o = b; o != e; ++o)
            l[o->line] = o->v[i];
    });
}

// `ma` over a line a row at a time: Step(i, src[i], src) gives the average of row i and leaves
// the window sum in s; src needs rows i - p and before only.
struct RunMa
{
    int p;
    double s = 0;
    explicit RunMa(int period) : p(period) {}
    double Step(int i, double x, const double* src)
    {
        if (i == 0) {
            s = x;
            return x;
        }
        s = s + x;
        if (i < p)
            return s / (i + 1);
        s -= src[i - p];
        return s / p;
    }
};

// Two quotients from one vector division; each lane rounds as its own division does.
inline void Div2(double a0, double b0, double a1, double b1, double& q0, double& q1)
{
#ifdef __SSE2__
    const __m128d q = _mm_div_pd(_mm_set_pd(a1, a0), _mm_set_pd(b1, b0));
    q0 = _mm_cvtsd_f64(q);
    q1 = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
    q0 = a0 / b0;
    q1 = a1 / b1;
#endif
}

// `ma` over the close: growing window, then period bars; sum keeps the window sums.
inline void MaClose(const UNIKDATA* d, int n, int p, double* sum, double* avg)
{
    int64_t s = d[0].close;
    if (sum)
        sum[0] = (double)s;
    avg[0] = (double)s;
    for (int i = 1; i < n; ++i) {
        s += d[i].close;
        if (i < p) {
            avg[i] = (double)s / (i + 1);
        } else {
            s -= d[i - p].close;
            avg[i] = (double)s / p;
        }
        if (sum)
            sum[i] = (double)s;
    }
}

// `ma` over a line: the running sum in doubles is the documented formula itself.
inline void Ma(const double* src, int n, int p, double* sum, double* avg)
{
    double s = src[0];
    if (sum)
        sum[0] = s;
    avg[0] = s;
    for (int i = 1; i < n; ++i) {
        s = s + src[i];
        if (i < p) {
            avg[i] = s / (i + 1);
        } else {
            s -= src[i - p];
            avg[i] = s / p;
        }
        if (sum)
            sum[i] = s;
    }
}

// The `sum` helper for every row: 0 + src[j] for j = max(0, i - p + 1) .. i in ascending
// order. Rows are independent, so the adds run across rows with each row's order kept.
inline void WinSumDirect(const double* __restrict src, int n, int p, double* __restrict dst)
{
    // rows before p - 1 (all rows when the window is longer than the series) have a window
    // cut by the start: term by term over those rows
    const int head = std::min(n, p - 1);
    for (int i = 0; i < head; ++i)
        dst[i] = 0.0;
    for (int k = 0; k < head; ++k) {
        // term k of every cut row i >= k is src[k]
        const double x = src[k];
        for (int i = k; i < head; ++i)
            dst[i] += x;
    }
    int i = head;
#ifdef __SSE2__
    // full windows, eight rows at a time with the sums in registers
    for (; i + 8 <= n; i += 8) {
        const double* s = src + i - (p - 1);
        __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        for (int k = 0; k < p; ++k, ++s) {
            a0 = _mm_add_pd(a0, _mm_loadu_pd(s));
            a1 = _mm_add_pd(a1, _mm_loadu_pd(s + 2));
            a2 = _mm_add_pd(a2, _mm_loadu_pd(s + 4));
            a3 = _mm_add_pd(a3, _mm_loadu_pd(s + 6));
        }
        _mm_storeu_pd(dst + i, a0);
        _mm_storeu_pd(dst + i + 2, a1);
        _mm_storeu_pd(dst + i + 4, a2);
        _mm_storeu_pd(dst + i + 6, a3);
    }
#endif
    for (; i < n; ++i) {
        const double* s = src + i - (p - 1);
        double a = 0.0;
        for (int k = 0; k < p; ++k)
            a += s[k];
        dst[i] = a;
    }
}

inline int64_t* Int64Col(int k, int n) { return reinterpret_cast<int64_t*>(Col(k, n)); }

// GetHL for every bar: highest high (never below 0) and lowest low over the last p bars.
void WinHighLow(const UNIKDATA* d, int n, int p, int* hi, int* lo);

inline void SetLine(FENXIDATA_PROPERTY* pp, int k, int nBegin, int nEnd, int style)
{
    if (nBegin >= 0)
        pp->nBegin[k] = nBegin;
    pp->nEnd[k] = nEnd;
    pp->byStyle[k] = (BYTE)style;
}

// Publishes a line: nEnd n and a style, nBegin left as it is.
inline void Publish(FENXIDATA_PROPERTY* pp, int k, int n, int style = 3) { SetLine(pp, k, -1, n, style); }

inline void SetFormat(FENXIDATA_PROPERTY* pp, const char* f)
{
    std::memset(pp->szFormat, 0, sizeof(pp->szFormat));
    std::strncpy(pp->szFormat, f, sizeof(pp->szFormat) - 1);
}

// Generators whose rows the exchange signals reuse, arrows written in the same pass. Each
// takes valid arguments (the ArgsOk test) and an unzeroed block of n rows.
inline bool VrArgsOk(const UNIKDATA* d, int n, int p1) { return d && n >= 1 && PeriodOk(p1); }
void VrRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow);
inline bool AdxArgsOk(const UNIKDATA* d, int n, int p1, int p2) { return d && n >= 1 && PeriodOk(p1) && PeriodOk(p2); }
// dmi: line 11 as well
void AdxRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, bool dmi, const ArrowRule* arrow);

inline bool Period1Ok(const UNIKDATA* d, int n, int p1) { return d && n >= 1 && PeriodOk(p1); }
inline bool Periods2Ok(const UNIKDATA* d, int n, int p1, int p2) { return Period1Ok(d, n, p1) && PeriodOk(p2); }
inline bool Periods3Ok(const UNIKDATA* d, int n, int p1, int p2, int p3)
{
    return Periods2Ok(d, n, p1, p2) && PeriodOk(p3);
}
inline bool RsiArgsOk(const UNIKDATA* d, int n, int p1, int p2)
{
    return d && n >= 1 && PeriodOk0(p1) && PeriodOk0(p2);
}
inline bool BiasArgsOk(const UNIKDATA* d, int n, int p1, int p2, int p3)
{
    return d && n >= 1 && PeriodOk0(p1) && PeriodOk0(p2) && PeriodOk0(p3);
}
void MacdRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, int p3, const ArrowRule* arrow);
void RsiRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow);
// withJ: line 5 as well
void Stochastics(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, int p3, bool withJ, const ArrowRule* arrow);
void BiasRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, int p3, const ArrowRule* arrow);
void RocRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow);
void MtmRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, int p2, const ArrowRule* arrow);
void CciRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow);
void PsyRows(const UNIKDATA* d, FENXIDATA* rows, int n, int p1, const ArrowRule* arrow);

} // namespace indicalc
