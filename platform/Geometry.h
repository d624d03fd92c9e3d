/*
 * Declares plain coordinate records and free functions that work on them, then wraps the records
 * in three C++ classes that add arithmetic without adding any data. Because the classes only
 * derive from the records, an object can be passed wherever the plain record or a pointer to it is
 * expected. Shifting and resizing are done inline on the fields, while emptiness, equality, hit
 * tests, intersection, union and subtraction go to the free functions. Points, sizes and
 * rectangles convert into one another, so the operators choose their meaning by the operand type.
 */
#pragma once
// Points, sizes and rectangles with GDI's rules: right and bottom edges are exclusive, a rectangle
// with right <= left or bottom <= top is empty. The records have the system's fixed layout.
#include "platform/WinTypes.h"

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
// Field order matters: left, top and right, bottom each lie in memory like the x, y of a POINT,
// which CRect's corner accessors depend on.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct POINTS
{
    SHORT x;
    SHORT y;
};
// Stops the build where LONG is not 32 bits or padding creeps in; the corner casts in CRect and
// the packed read in MAKEPOINTS need exactly this layout.
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16 && sizeof(POINTS) == 4,
              "geometry records have fixed sizes");

typedef POINT* LPPOINT;
typedef POINT* PPOINT;
typedef const POINT* LPCPOINT;
typedef SIZE* LPSIZE;
typedef SIZE* PSIZE;
typedef RECT* LPRECT;
typedef RECT* PRECT;
typedef const RECT* LPCRECT;

// Reinterprets the storage of l instead of converting its value, so l must be a variable with an
// address, not the result of an expression.
#define MAKEPOINTS(l) (*((POINTS*)&(l)))

PLATFORM_API BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
PLATFORM_API BOOL SetRectEmpty(LPRECT r);
PLATFORM_API BOOL CopyRect(LPRECT dst, const RECT* src);
PLATFORM_API BOOL IsRectEmpty(const RECT* r);
PLATFORM_API BOOL EqualRect(const RECT* a, const RECT* b);
PLATFORM_API BOOL PtInRect(const RECT* r, POINT p);
PLATFORM_API BOOL OffsetRect(LPRECT r, int dx, int dy);
PLATFORM_API BOOL InflateRect(LPRECT r, int dx, int dy);
// Empty intersection: dst becomes (0,0,0,0) and the result is FALSE.
PLATFORM_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// An empty source is left out; both empty: dst (0,0,0,0) and FALSE.
PLATFORM_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// a less b when b covers a whole side of a; otherwise a itself. FALSE when the result is empty.
PLATFORM_API BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

// Declared early because CPoint's signatures name both classes before either is complete; the
// bodies that build them follow after CRect.
class CSize;
class CRect;

class CPoint : public POINT
{
public:
    CPoint() noexcept : POINT {0, 0} {}
    CPoint(int x0, int y0) noexcept : POINT {x0, y0} {}
    CPoint(POINT p) noexcept : POINT(p) {}
    inline CPoint(SIZE s) noexcept;
    // The packed form of mouse messages: signed 16-bit x in the low word, y in the high word.
    explicit CPoint(LPARAM packed) noexcept : POINT {SHORT(LOWORD(packed)), SHORT(HIWORD(packed))} {}

    void Offset(int dx, int dy) noexcept
    {
        x += dx;
        y += dy;
    }
    void Offset(POINT p) noexcept { Offset(p.x, p.y); }
    inline void Offset(SIZE s) noexcept;
    void SetPoint(int x0, int y0) noexcept
    {
        x = x0;
        y = y0;
    }

    bool operator==(POINT p) const noexcept { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const noexcept { return !(*this == p); }
    inline CPoint& operator+=(SIZE s) noexcept;
    inline CPoint& operator-=(SIZE s) noexcept;
    CPoint& operator+=(POINT p) noexcept
    {
        Offset(p.x, p.y);
        return *this;
    }
    // Subtracts by offsetting with negated coordinates, so the smallest LONG is not a valid
    // operand: its negation does not fit.
    CPoint& operator-=(POINT p) noexcept
    {
        Offset(-p.x, -p.y);
        return *this;
    }
    inline CPoint operator+(SIZE s) const noexcept;
    inline CPoint operator-(SIZE s) const noexcept;
    CPoint operator+(POINT p) const noexcept { return CPoint(x + p.x, y + p.y); }
    inline CSize operator-(POINT p) const noexcept;
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
    inline CRect operator+(const RECT* r) const noexcept;
    inline CRect operator-(const RECT* r) const noexcept;
};

class CSize : public SIZE
{
public:
    CSize() noexcept : SIZE {0, 0} {}
    CSize(int cx0, int cy0) noexcept : SIZE {cx0, cy0} {}
    CSize(SIZE s) noexcept : SIZE(s) {}
    CSize(POINT p) noexcept : SIZE {p.x, p.y} {}
    // Both halves are read as signed 16-bit values: 0x00C80140 gives cx 320 and cy 200, but a half
    // of 0x8000 or more comes out negative. Explicit, so that a plain integer does not silently
    // become a size.
    explicit CSize(DWORD packed) noexcept : SIZE {SHORT(LOWORD(packed)), SHORT(HIWORD(packed))} {}

    void SetSize(int cx0, int cy0) noexcept
    {
        cx = cx0;
        cy = cy0;
    }
    bool operator==(SIZE s) const noexcept { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const noexcept { return !(*this == s); }
    CSize& operator+=(SIZE s) noexcept
    {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    CSize& operator-=(SIZE s) noexcept
    {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    CSize operator+(SIZE s) const noexcept { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const noexcept { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
    CPoint operator+(POINT p) const noexcept { return CPoint(cx + p.x, cy + p.y); }
    CPoint operator-(POINT p) const noexcept { return CPoint(cx - p.x, cy - p.y); }
};

class CRect : public RECT
{
public:
    CRect() noexcept : RECT {0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : RECT {l, t, r, b} {}
    CRect(const RECT& r) noexcept : RECT(r) {}
    // A null pointer gives (0,0,0,0), unlike CopyRect, which leaves the rectangle as it was.
    CRect(LPCRECT r) noexcept : RECT(r ? *r : RECT {0, 0, 0, 0}) {}
    // The exclusive far edges are origin plus extent: point (10,20) with size (30,40) gives
    // (10,20,40,60), whose Width() is 30 again.
    CRect(POINT p, SIZE s) noexcept : RECT {p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT topLeft, POINT bottomRight) noexcept : RECT {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // No +1 is needed since right is exclusive. The result is negative while left > right; call
    // NormalizeRect first if the edges may be swapped.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    // The corners as points that alias the rectangle, as the class library hands them out.
    CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
    // Writing through the reference moves this corner alone and so changes the size. CPoint must
    // gain no fields or virtual functions, or the cast no longer matches right and bottom.
    CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const noexcept { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2. The sum of two opposite edges must fit in a LONG.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Lets a CRect be handed straight to functions taking a RECT pointer. The pointer refers to
    // this object and is valid only while it lives.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // The leading :: is required here and in the wrappers below, because the member's name hides
    // the free function of the same name.
    BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
    // Stricter than empty: (5,5,5,5) encloses nothing but is not null, since all four fields must
    // be zero.
    BOOL IsRectNull() const noexcept { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const noexcept { return ::PtInRect(this, p); }
    BOOL EqualRect(const RECT* r) const noexcept { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) noexcept
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(POINT topLeft, POINT bottomRight) noexcept
    {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() noexcept { SetRect(0, 0, 0, 0); }
    void CopyRect(const RECT* r) noexcept
    {
        if (r)
            *static_cast<RECT*>(this) = *r;
    }

    // Each side moves outward, so the width grows by twice dx: (10,10,20,20) inflated by 2, 3
    // becomes (8,7,22,23).
    void InflateRect(int dx, int dy) noexcept { InflateRect(dx, dy, dx, dy); }
    void InflateRect(SIZE s) noexcept { InflateRect(s.cx, s.cy); }
    // The fields of r are read as four separate margins, not as coordinates. r must not be null.
    void InflateRect(const RECT* r) noexcept { InflateRect(r->left, r->top, r->right, r->bottom); }
    void InflateRect(int l, int t, int r, int b) noexcept
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Nothing stops at zero size: (0,0,10,10) deflated by 6 becomes (6,6,4,4), which counts as
    // empty, yet NormalizeRect would turn it into a non-empty (4,4,6,6).
    void DeflateRect(int dx, int dy) noexcept { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) noexcept { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(const RECT* r) noexcept { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
    void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }

    void OffsetRect(int dx, int dy) noexcept
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) noexcept { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) noexcept { OffsetRect(s.cx, s.cy); }
    // Shifts by the distance from the present left edge, so the width is kept: edges 10 and 40
    // moved to 25 become 25 and 55.
    void MoveToX(int x) noexcept { OffsetRect(x - left, 0); }
    void MoveToY(int y) noexcept { OffsetRect(0, y - top); }
    void MoveToXY(int x, int y) noexcept { OffsetRect(x - left, y - top); }
    void MoveToXY(POINT p) noexcept { MoveToXY(p.x, p.y); }
    // Each axis is put in order on its own: (40,10,20,30) becomes (20,10,40,30). Equal edges stay
    // equal, so a rectangle without area remains empty.
    void NormalizeRect() noexcept
    {
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }

    BOOL IntersectRect(const RECT* a, const RECT* b) noexcept { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) noexcept { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) noexcept { return ::SubtractRect(this, a, b); }

    // The cast selects RECT's own assignment; assigning r to *this directly would call this
    // operator again without end.
    CRect& operator=(const RECT& r) noexcept
    {
        *static_cast<RECT*>(this) = r;
        return *this;
    }
    bool operator==(const RECT& r) const noexcept { return ::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const noexcept { return !(*this == r); }
    CRect& operator+=(POINT p) noexcept
    {
        OffsetRect(p.x, p.y);
        return *this;
    }
    CRect& operator+=(SIZE s) noexcept
    {
        OffsetRect(s.cx, s.cy);
        return *this;
    }
    // A RECT pointer on the right resizes the rectangle side by side, whereas a POINT or SIZE
    // moves it.
    CRect& operator+=(const RECT* r) noexcept
    {
        InflateRect(r);
        return *this;
    }
    CRect& operator-=(POINT p) noexcept
    {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CRect& operator-=(SIZE s) noexcept
    {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    CRect& operator-=(const RECT* r) noexcept
    {
        DeflateRect(r);
        return *this;
    }
    // This object is both destination and first source, so the free function has to cope with the
    // two overlapping. Its result is dropped; without overlap the rectangle ends as (0,0,0,0).
    CRect& operator&=(const RECT& r) noexcept
    {
        ::IntersectRect(this, this, &r);
        return *this;
    }
    // Since empty sources are left out, a default CRect is a neutral start for gathering a
    // bounding box: the first non-empty r is taken over unchanged.
    CRect& operator|=(const RECT& r) noexcept
    {
        ::UnionRect(this, this, &r);
        return *this;
    }
    CRect operator+(POINT p) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(p.x, p.y);
        return r;
    }
    CRect operator-(POINT p) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(-p.x, -p.y);
        return r;
    }
    CRect operator+(SIZE s) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(s.cx, s.cy);
        return r;
    }
    CRect operator-(SIZE s) const noexcept
    {
        CRect r(*this);
        r.OffsetRect(-s.cx, -s.cy);
        return r;
    }
    // Returns an inflated copy: (10,10,20,20) + (1,2,3,4) gives (9,8,23,24).
    CRect operator+(const RECT* o) const noexcept
    {
        CRect r(*this);
        r.InflateRect(o);
        return r;
    }
    CRect operator-(const RECT* o) const noexcept
    {
        CRect r(*this);
        r.DeflateRect(o);
        return r;
    }
    // The BOOL result is not passed on, so callers detect a missing overlap with IsRectEmpty on
    // the returned rectangle.
    CRect operator&(const RECT& o) const noexcept
    {
        CRect r;
        ::IntersectRect(&r, this, &o);
        return r;
    }
    CRect operator|(const RECT& o) const noexcept
    {
        CRect r;
        ::UnionRect(&r, this, &o);
        return r;
    }
};

inline CPoint::CPoint(SIZE s) noexcept : POINT {s.cx, s.cy} {}
inline void CPoint::Offset(SIZE s) noexcept { Offset(s.cx, s.cy); }
inline CPoint& CPoint::operator+=(SIZE s) noexcept
{
    Offset(s.cx, s.cy);
    return *this;
}
inline CPoint& CPoint::operator-=(SIZE s) noexcept
{
    Offset(-s.cx, -s.cy);
    return *this;
}
inline CPoint CPoint::operator+(SIZE s) const noexcept { return CPoint(x + s.cx, y + s.cy); }
inline CPoint CPoint::operator-(SIZE s) const noexcept { return CPoint(x - s.cx, y - s.cy); }
inline CSize CPoint::operator-(POINT p) const noexcept { return CSize(x - p.x, y - p.y); }
// Moves a copy of r by this point, unlike CRect + RECT pointer, which inflates. A null r counts as
// (0,0,0,0) through the CRect constructor.
inline CRect CPoint::operator+(const RECT* r) const noexcept
{
    CRect o(r);
    o.OffsetRect(x, y);
    return o;
}
// Despite the operand order, the rectangle is what gets shifted, by the negated point: (5,5) -
// (10,10,20,20) gives (5,5,15,15).
inline CRect CPoint::operator-(const RECT* r) const noexcept
{
    CRect o(r);
    o.OffsetRect(-x, -y);
    return o;
}
