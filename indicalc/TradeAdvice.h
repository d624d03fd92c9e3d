#pragma once
// Shared pieces of the trade-advice system and the next-day advice (internal to the library).
#include "indicalc/RowMath.h"
#include "indicalc/TechAnalysis.h"

namespace indicalc {

// SAR value and direction of a bar, read from output rows or from private columns.
struct SarView
{
    const double* val = nullptr;
    const double* dir = nullptr;
    int stride = 1;

    explicit operator bool() const { return val != nullptr; }
    double Value(int b) const { return val[(ptrdiff_t)b * stride]; }
    double Dir(int b) const { return dir[(ptrdiff_t)b * stride]; }

    static SarView FromRows(const FENXIDATA* rows)
    {
        SarView v;
        if (rows) {
            v.val = &rows[0].dLine[4];
            v.dir = &rows[0].dLine[5];
            v.stride = (int)(sizeof(FENXIDATA) / sizeof(double));
        }
        return v;
    }
};

// Trend strength of one line at a bar, -1000 to 1000 (bar >= 1).
template <typename Line> int Strength(const Line& v, int bar, double T)
{
    const double prev = v(bar - 1);
    const double d = v(bar) - prev;
    double r;
    if (prev != 0)
        r = d / prev;
    else if (bar >= 2 && v(bar - 2) != 0)
        r = d / v(bar - 2);
    else
        r = d > 0 ? 100.0 : -100.0;
    if (r > T) {
        const double q = std::trunc((r - T) / T + 1);
        return q >= 1 && q <= 1000 ? (int)q : 1000;
    }
    if (r < -T) {
        const double q = std::trunc((r + T) / T - 1);
        return q <= -1 && q >= -1000 ? (int)q : -1000;
    }
    return 0;
}

inline int CombinedStrength(int qa, int qb)
{
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    if (sign(qa) == sign(qb))
        return qa;
    if (qa == 0)
        return qb;
    if (qb == 0)
        return qa < 0 ? qa : 0;
    return 0;
}

// The closes that would carry an average of period P to a turning point tomorrow or today:
// S = P x the average at the bar before; C0 the close that leaves the window.
struct PriceTerms
{
    double A; // cross price: the close at which the bar's close equals its own average
    double D; // turn-down price
    double U; // turn-up price
};

inline PriceTerms Terms(double S, double C0, int P, double T)
{
    PriceTerms t;
    t.A = (S - C0) / (P - 1);
    t.D = C0 - T * S;
    t.U = C0 + T * S;
    return t;
}

} // namespace indicalc
