#pragma once
// Paging through display lines by rows per page, as the text and F10 units page: the first shown
// line moves by pages, by three lines or to the ends; the last page starts on a page boundary.
// A window too low for a row pages by nothing.
#include <algorithm>

struct CTextPager
{
    int first = 0;
    int rows = 1;
    int count = 0;

    int LastPageFirst() const { return rows > 0 && count > 0 ? rows * ((rows + count - 1) / rows - 1) : 0; }
    int Pages() const { return rows > 0 ? (rows + count - 1) / rows : 0; }
    // Each returns whether the first line moved.
    bool Set(int line)
    {
        const int old = first;
        first = line;
        return first != old;
    }
    bool PageUp() { return Set(std::max(first - rows, 0)); }
    bool PageDown() { return Set(first + rows >= count - 1 ? LastPageFirst() : first + rows); }
    bool Home() { return Set(0); }
    bool End() { return Set(LastPageFirst()); }
    bool Up(int by) { return Set(std::max(first - by, 0)); }
    bool Down(int by) { return Set(std::max(std::min(first + by, count - 1), 0)); }
    bool GoTo(int line) { return line >= 0 && line < count ? Set(line) : false; }
};
