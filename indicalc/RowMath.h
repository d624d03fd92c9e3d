#pragma once
// Column kernels shared by the generators (internal to the library).
//
// The generators compute their lines in contiguous per-thread columns and write the rows in one
// pass at the end: the rows are 424 bytes apart, so a pass over them per line would cost a cache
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
#include "tickvault/BarRecords.h"

namespace indicalc {

// Periods beyond this cannot describe any bar array and would overflow the sums of periods
// that become first-valid rows.
constexpr int kMaxPeriod = 1 << 24;

inline bool PeriodOk(int p) { return p >= 1 && p <= kMaxPeriod; }
// A period of 0 switches the line off where the generator allows it.
inline bool PeriodOk0(int p) { return p >= 0 && p <= kMaxPeriod; }

inline double Vol(const UNIKDATA& b) { return (double)(uint32_t)b.volume; }

// Price levels become integers by truncation; out-of-range and NaN values saturate instead of
// being undefined.
inline int TruncInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return (-2147483647 - 1);
    return (int)x;
}

// Per-thread work columns, grown on demand and kept for the next call.
double* Col(int k, int n);
int* IntCol(int k, int n);

struct LineOut
{
    int line;
    const double* v;
};

// Writes lines into rows [from, n).
inline void Scatter(FENXIDATA* rows, int n, std::initializer_list<LineOut> outs, int from = 0)
{
    const LineOut* b = outs.begin();
    const LineOut* e = outs.end();
    for (int i = from; i < n; ++i) {
        double* l = rows[i].dLine;
        for (const LineOut* o = b; o != e; ++o)
            l[o->line] = o->v[i];
    }
}

// Plain vector stores: a memset of this size becomes a string store whose start-up cost is
// several times the cost of the stores themselves.
inline double* ZeroRow(FENXIDATA& r)
{
#ifdef __SSE2__
    double* d = r.dHead;
    const __m128d z = _mm_setzero_pd();
    // written out: as a loop the compiler turns it back into the string store
#define INDICALC_Z4(k)                 \
    _mm_storeu_pd(d + (k), z);         \
    _mm_storeu_pd(d + (k) + 2, z);
    INDICALC_Z4(0) INDICALC_Z4(4) INDICALC_Z4(8) INDICALC_Z4(12) INDICALC_Z4(16) INDICALC_Z4(20)
    INDICALC_Z4(24) INDICALC_Z4(28) INDICALC_Z4(32) INDICALC_Z4(36) INDICALC_Z4(40) INDICALC_Z4(44)
    INDICALC_Z4(48)
#undef INDICALC_Z4
    d[52] = 0.0;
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

inline void CloseCol(const UNIKDATA* d, int n, double* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = d[i].close;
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

// `ema` over the close: the new-value term is an integer quotient.
inline void EmaClose(const UNIKDATA* d, int n, int p, double* dst)
{
    double prev = d[0].close;
    dst[0] = prev;
    const int64_t div = (int64_t)p + 1;
    for (int i = 1; i < n; ++i) {
        double q = (double)((2 * (int64_t)d[i].close) / div);
        prev = q + prev * (p - 1) / (double)div;
        dst[i] = prev;
    }
}

// `ema` over a line, all in doubles.
inline void Ema(const double* src, int n, int p, double* dst)
{
    double prev = src[0];
    dst[0] = prev;
    const double div = (double)p + 1;
    for (int i = 1; i < n; ++i) {
        prev = (2 * src[i] + prev * (p - 1)) / div;
        dst[i] = prev;
    }
}

// Y = (N - 1) x Y' / N + X / N.
inline void Mva(const double* src, int n, int p, double* dst)
{
    double prev = src[0];
    dst[0] = prev;
    for (int i = 1; i < n; ++i) {
        prev = (p - 1) * prev / p + src[i] / p;
        dst[i] = prev;
    }
}

// The `sum` helper for every row: 0 + src[j] for j = max(0, i - p + 1) .. i in ascending
// order. Rows are independent, so the adds run across rows with each row's order kept.
inline void WinSumDirect(const double* __restrict src, int n, int p, double* __restrict dst)
{
    for (int i = 0; i < n; ++i)
        dst[i] = 0.0;
    const int terms = std::min(p, n);
    for (int k = 0; k < terms; ++k) {
        // term k of row i is src[i - (p - 1) + k]; rows below p - 1 - k have no such term
        const int off = p - 1 - k;
        const double* s = src - off;
        for (int i = off; i < n; ++i)
            dst[i] += s[i];
    }
}

// Exact window sums of integer terms, window of p ending at i (shorter at the start).
inline void WinSumInt(const int64_t* src, int n, int p, double* dst)
{
    int64_t s = 0;
    for (int i = 0; i < n; ++i) {
        s += src[i];
        if (i >= p)
            s -= src[i - p];
        dst[i] = (double)s;
    }
}

// GetVolMA for every row: the mean of up to p values ending at the row, of the rows there are.
// Volumes are integers, so the running sum equals the walk back over the window.
inline void VolumeAverage(const int64_t* v, int n, int p, double* dst)
{
    int64_t s = 0;
    for (int i = 0; i < n; ++i) {
        s += v[i];
        if (i >= p)
            s -= v[i - p];
        dst[i] = p <= i ? (double)s / p : (double)s / (i + 1);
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

inline int ClampSum(int64_t v) { return v > 2147483647 ? 2147483647 : (int)v; }

}  // namespace indicalc
