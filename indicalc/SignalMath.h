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

// MaClose with the running sums taken first and the divisions paired.
inline void MaClosePaired(const UNIKDATA* d, int n, int p, double* sum, double* avg)
{
    if (n < 1)
        return;
    double* s = sum ? sum : avg;
    const int grow = std::min(p, n);
    int64_t acc = 0;
    for (int i = 0; i < grow; ++i) {
        acc += d[i].close;
        s[i] = (double)acc;
    }
    for (int i = grow; i < n; ++i) {
        acc += d[i].close;
        acc -= d[i - p].close;
        s[i] = (double)acc;
    }
    avg[0] = s[0];
    for (int i = 1; i < grow; ++i)
        avg[i] = s[i] / (double)(i + 1);
    const double dp = p;
    // in place as its own loop: the compiler's overlap check would send it to scalar code
    if (s == avg) {
        for (int i = grow; i < n; ++i)
            avg[i] = avg[i] / dp;
    } else {
        for (int i = grow; i < n; ++i)
            avg[i] = s[i] / dp;
    }
}

// Ma (over a line) with the running sums taken first, in the same order, and the divisions
// paired.
inline void MaPaired(const double* src, int n, int p, double* sum, double* avg)
{
    if (n < 1)
        return;
    double* s = sum ? sum : avg;
    const int grow = std::min(p, n);
    double acc = src[0];
    s[0] = acc;
    for (int i = 1; i < grow; ++i) {
        acc = acc + src[i];
        s[i] = acc;
    }
    for (int i = grow; i < n; ++i) {
        acc = acc + src[i];
        acc -= src[i - p];
        s[i] = acc;
    }
    avg[0] = s[0];
    for (int i = 1; i < grow; ++i)
        avg[i] = s[i] / (i + 1);
    const double dp = p;
    if (s == avg) {
        for (int i = grow; i < n; ++i)
            avg[i] = avg[i] / dp;
    } else {
        for (int i = grow; i < n; ++i)
            avg[i] = s[i] / dp;
    }
}

// ScatterZero with the number of lines fixed, so that the per-row work is unrolled.
template <size_t K>
inline void ScatterZeroN(FENXIDATA* rows, int n, const LineOut (&outs)[K])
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

}  // namespace indicalc
