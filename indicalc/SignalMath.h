#pragma once
// Column kernels of the averages, the trade-advice system and the stop-and-reverse (internal to
// the library). Like RowMath.h, each gives bit for bit what the row formula gives: the divisions
// of neighbouring rows run two at a time, which changes no quotient (each is still one correctly
// rounded division of the same operands).
#include "indicalc/RowMath.h"
#include "indicalc/TradeAdvice.h"

namespace indicalc {

// The life lines' description (lines 1 to 3).
void LifeLineProperty(FENXIDATA_PROPERTY* pProp, int n);

// Generators over more bars than the caches hold run in blocks of rows: a block's columns are
// computed and written to its rows while they are still cached.
constexpr int kBlockRows = 4096;

template <typename Fn> inline void ForBlocks(int n, Fn&& fn)
{
    for (int from = 0; from < n; from += kBlockRows)
        fn(from, std::min(n, from + kBlockRows));
}

// MaClose over consecutive ranges of bars, the running sum carried from one to the next: the
// sums are taken first and the divisions paired. Rows [from, to) go to [0, to - from) of the
// columns.
struct MaCloseRun
{
    int p;
    int64_t acc = 0;

    explicit MaCloseRun(int period) : p(period) {}

    void Run(const UNIKDATA* d, int from, int to, double* sum, double* avg)
    {
        RunOf([d](int i) { return (int64_t)d[i].close; }, from, to, sum, avg);
    }

    // the same over any integer terms (src(i) for row i)
    template <typename Src> void RunOf(const Src& src, int from, int to, double* sum, double* avg)
    {
        double* s = sum ? sum : avg;
        // rows below p average the rows there are; x / 1 is x, so row 0 needs no case of its own
        const int grow = std::min(std::max(p, from), to);
        for (int i = from; i < grow; ++i) {
            acc += src(i);
            s[i - from] = (double)acc;
        }
        for (int i = grow; i < to; ++i) {
            acc += src(i);
            acc -= src(i - p);
            s[i - from] = (double)acc;
        }
        for (int i = from; i < grow; ++i)
            avg[i - from] = s[i - from] / (double)(i + 1);
        const double dp = p;
        const int a = grow - from, e = to - from;
        // in place as its own loop: the compiler's overlap check would send it to scalar code
        if (s == avg) {
            for (int i = a; i < e; ++i)
                avg[i] = avg[i] / dp;
        } else {
            for (int i = a; i < e; ++i)
                avg[i] = s[i] / dp;
        }
    }
};

inline void MaClosePaired(const UNIKDATA* d, int n, int p, double* sum, double* avg)
{
    MaCloseRun(p).Run(d, 0, n, sum, avg);
}

// Mva over consecutive ranges: Y = (N - 1) x Y' / N + X / N, the first row X itself.
struct MvaRun
{
    int p;
    double prev = 0;

    explicit MvaRun(int period) : p(period) {}

    void Run(const double* src, int from, int to, double* dst)
    {
        int i = from;
        if (i == 0 && i < to) {
            prev = src[0];
            dst[0] = prev;
            ++i;
        }
        for (; i < to; ++i) {
            prev = (p - 1) * prev / p + src[i - from] / p;
            dst[i - from] = prev;
        }
    }
};

// Ma over a line (src(i) for row i) over consecutive ranges, the running sum carried: the sums
// are taken first in the same order and the divisions paired.
struct MaRun
{
    int p;
    double acc = 0;

    explicit MaRun(int period) : p(period) {}

    template <typename Src> void Run(const Src& src, int from, int to, double* sum, double* avg)
    {
        double* s = sum ? sum : avg;
        const int grow = std::min(std::max(p, from), to);
        for (int i = from; i < grow; ++i) {
            // the first row is the value itself: 0 + -0.0 would not be
            acc = i == 0 ? src(0) : acc + src(i);
            s[i - from] = acc;
        }
        for (int i = grow; i < to; ++i) {
            acc = acc + src(i);
            acc -= src(i - p);
            s[i - from] = acc;
        }
        for (int i = from; i < grow; ++i)
            avg[i - from] = s[i - from] / (i + 1);
        const double dp = p;
        const int a = grow - from, e = to - from;
        if (s == avg) {
            for (int i = a; i < e; ++i)
                avg[i] = avg[i] / dp;
        } else {
            for (int i = a; i < e; ++i)
                avg[i] = s[i] / dp;
        }
    }
};

// GetHL over consecutive ranges of bars: the highest high (never below 0) and the lowest low of
// the last p bars, from monotonic queues of bar indexes kept in rings between the ranges.
struct HighLowRun
{
    int p;
    int* qh;
    int* ql;
    unsigned mask;
    unsigned hh = 0, ht = 0, lh = 0, lt = 0;

    // n: the number of bars; the queues hold at most p + 1 of them
    HighLowRun(int period, int n, int colHigh, int colLow) : p(period)
    {
        unsigned cap = 1;
        while (cap < (unsigned)std::min(p, n) + 1)
            cap <<= 1;
        mask = cap - 1;
        qh = IntCol(colHigh, (int)cap);
        ql = IntCol(colLow, (int)cap);
    }

    void Run(const UNIKDATA* d, int from, int to, int* hi, int* lo)
    {
        for (int i = from; i < to; ++i) {
            while (ht != hh && d[qh[(ht - 1) & mask]].high <= d[i].high)
                --ht;
            qh[ht++ & mask] = i;
            while (lt != lh && d[ql[(lt - 1) & mask]].low >= d[i].low)
                --lt;
            ql[lt++ & mask] = i;
            const int first = i - p + 1;
            while (qh[hh & mask] < first)
                ++hh;
            while (ql[lh & mask] < first)
                ++lh;
            hi[i - from] = std::max(0, d[qh[hh & mask]].high);
            lo[i - from] = d[ql[lh & mask]].low;
        }
    }
};

// x > 0 ? sqrt(x) : 0 for every row: a running sum of squares can end a hair below 0 where the
// true value is 0. The roots are correctly rounded, two at a time or one.
inline void SqrtOrZero(const double* x, int n, double* out)
{
    int i = 0;
#ifdef __SSE2__
    const __m128d zero = _mm_setzero_pd();
    for (; i + 1 < n; i += 2) {
        const __m128d v = _mm_loadu_pd(x + i);
        const __m128d pos = _mm_cmpgt_pd(v, zero);
        _mm_storeu_pd(out + i, _mm_and_pd(pos, _mm_sqrt_pd(_mm_and_pd(pos, v))));
    }
#endif
    for (; i < n; ++i)
        out[i] = x[i] > 0 ? std::sqrt(x[i]) : 0.0;
}

// ScatterZero with the number of lines fixed, so that the per-row work is unrolled.
template <size_t K> inline void ScatterZeroN(FENXIDATA* rows, int n, const LineOut (&outs)[K])
{
    int line[K];
    const double* v[K];
    for (size_t k = 0; k < K; ++k) {
        line[k] = outs[k].line;
        v[k] = outs[k].v;
    }
    for (int i = 0; i < n; ++i) {
        double* l = ZeroRow(rows[i]);
        for (size_t k = 0; k < K; ++k)
            l[line[k]] = v[k][i];
    }
}

// Strength of a line at bars [from, n), from >= 1, into out. Two bars at a time: both divisions
// of each bar and the clamping run on pairs; a pair with a zero average goes to Strength itself.
inline void StrengthColumn(const double* v, int from, int n, double T, int* out)
{
    auto one = [v, T](int j) { return Strength([v](int k) { return v[k]; }, j, T); };
    int j = from;
#ifdef __SSE2__
    const __m128d t = _mm_set1_pd(T);
    const __m128d negT = _mm_set1_pd(-T);
    const __m128d one_ = _mm_set1_pd(1.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_set1_pd(1001.0);
    const __m128d bottom = _mm_set1_pd(-1001.0);
    const __m128d capHi = _mm_set1_pd(1000.0);
    const __m128d capLo = _mm_set1_pd(-1000.0);
    auto sel = [](__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); };
    for (; j + 1 < n; j += 2) {
        const __m128d prev = _mm_loadu_pd(v + j - 1);
        const __m128d cur = _mm_loadu_pd(v + j);
        if (_mm_movemask_pd(_mm_cmpeq_pd(prev, zero))) {
            out[j] = one(j);
            out[j + 1] = one(j + 1);
            continue;
        }
        const __m128d r = _mm_div_pd(_mm_sub_pd(cur, prev), prev);
        const __m128d up = _mm_cmpgt_pd(r, t);
        const __m128d down = _mm_cmplt_pd(r, negT);
        // rising: trunc((r - T) / T + 1), within [1, 1000] or else 1000;
        // falling: trunc((r + T) / T - 1), within [-1000, -1] or else -1000
        const __m128d x = _mm_div_pd(sel(up, _mm_sub_pd(r, t), _mm_add_pd(r, t)), t);
        const __m128d yUp = _mm_add_pd(x, one_);
        const __m128d yDown = _mm_sub_pd(x, one_);
        const __m128d okUp = _mm_and_pd(_mm_cmpge_pd(yUp, one_), _mm_cmplt_pd(yUp, top));
        const __m128d okDown = _mm_and_pd(_mm_cmple_pd(yDown, _mm_sub_pd(zero, one_)), _mm_cmpgt_pd(yDown, bottom));
        const __m128d qUp = sel(okUp, yUp, capHi);
        const __m128d qDown = sel(okDown, yDown, capLo);
        const __m128d q = sel(up, qUp, sel(down, qDown, zero));
        const __m128i qi = _mm_cvttpd_epi32(q);
        out[j] = _mm_cvtsi128_si32(qi);
        out[j + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(qi, 1));
    }
#endif
    for (; j < n; ++j)
        out[j] = one(j);
}

} // namespace indicalc
