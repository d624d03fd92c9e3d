/*
 * Builds price series for CTechAnalysis and reads its results back. MakeBars, Closes and Walk each
 * return a vector whose data() goes to a generator, so the vector has to outlive that call.
 * FreshProperty supplies the description a generator may fill, and L reads one cell of the rows it
 * produced.
 */
#pragma once
// Small bar fixtures for the calculator tests. Prices are at the stored scale (x 10000).
#include <cstring>
#include <initializer_list>
#include <vector>

#include "indicalc/TechAnalysis.h"

struct Bar
{
    int open, high, low, close;
    uint32_t volume;
};

inline std::vector<UNIKDATA> MakeBars(std::initializer_list<Bar> bars)
{
    std::vector<UNIKDATA> v;
    // Dates are plain rising integers, not calendar days: a 32nd bar would get 20240132.
    int date = 20240101;
    for (const Bar& b : bars) {
        UNIKDATA u {};
        u.date = date++;
        u.open = b.open;
        u.high = b.high;
        u.low = b.low;
        u.close = b.close;
        u.volume = (int32_t)b.volume;
        v.push_back(u);
    }
    return v;
}

// Bars whose open, high and low equal the close.
inline std::vector<UNIKDATA> Closes(std::initializer_list<int> closes, uint32_t volume = 1000)
{
    std::vector<UNIKDATA> v;
    int date = 20240101;
    for (int c : closes) {
        UNIKDATA u {};
        u.date = date++;
        u.open = u.high = u.low = u.close = c;
        u.volume = (int32_t)volume;
        v.push_back(u);
    }
    return v;
}

// A deterministic wandering series with spread and volume.
inline std::vector<UNIKDATA> Walk(int n, uint32_t seed = 7)
{
    std::vector<UNIKDATA> v((size_t)n);
    uint32_t s = seed;
    auto next = [&s]() {
        // Unsigned arithmetic wraps, so a seed gives the same series on each run. A bar takes five
        // draws in a fixed order; adding or moving one changes the whole series.
        s = s * 1103515245u + 12345u;
        return (s >> 8) & 0xFFFF;
    };
    int close = 100000;
    for (int i = 0; i < n; ++i) {
        UNIKDATA& u = v[(size_t)i];
        u.date = 20000101 + i;
        u.open = close + (int)(next() % 2001) - 1000;
        close = std::max(1000, close + (int)(next() % 4001) - 2000);
        u.close = close;
        u.high = std::max(u.open, u.close) + (int)(next() % 1500);
        u.low = std::min(u.open, u.close) - (int)(next() % 1500);
        u.volume = (int32_t)(1000 + next() * 37 % 900000);
    }
    return v;
}

inline FENXIDATA_PROPERTY FreshProperty()
{
    FENXIDATA_PROPERTY p;
    std::memset(&p, 0, sizeof(p));
    for (int k = 0; k < 21; ++k)
        p.byWidth[k] = 1;
    return p;
}

// No bounds check: k has to stay within 0 to 20.
inline double L(const FENXIDATA* rows, int i, int k) { return rows[i].dLine[k]; }
