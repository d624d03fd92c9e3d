/*
 * Checks rectangles, points and sizes against fixed coordinates worked out by hand. The first test
 * carries one rectangle through a chain of edits, so an expectation there depends on the edits
 * above it. The second runs pairs of rectangles through intersection and union, then tries the
 * operators and subtraction; the third covers point and size arithmetic.
 */
#include <gtest/gtest.h>

#include "platform/Geometry.h"

namespace {

TEST(Geometry, RectMembers)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    // Right and bottom edges are outside.
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 30)));
    EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));
    EXPECT_TRUE(r.PtInRect(CPoint(109, 69)));
    // TopLeft refers to the rectangle's own corner, so this write moves left to 0 while right
    // stays at 110.
    r.TopLeft().x = 0;
    EXPECT_EQ(r.left, 0);
    r.InflateRect(5, 5);
    EXPECT_EQ(r, CRect(-5, 15, 115, 75));
    // The sides move inward by separate amounts: -5+5, 15+5, 115-15 and 75-25 give (0, 20, 100,
    // 50).
    r.DeflateRect(5, 5, 15, 25);
    EXPECT_EQ(r, CRect(0, 20, 100, 50));
    r.OffsetRect(CPoint(1, 2));
    EXPECT_EQ(r, CRect(1, 22, 101, 52));
    CRect n(10, 10, 0, 0);
    EXPECT_TRUE(n.IsRectEmpty());
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(0, 0, 10, 10));
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    const RECT* p = r; // usable where the system passes LPCRECT
    EXPECT_EQ(p->left, 1);
}

TEST(Geometry, IntersectAndUnion)
{
    struct Case
    {
        RECT a, b;
        BOOL intersects;
        RECT inter;
        RECT uni;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}}, // touching edges
        {{0, 0, 10, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},    // empty is left out
        {{3, 3, 3, 3}, {7, 7, 7, 9}, FALSE, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts as nines, so a call that left the output alone could not pass for an empty
        // result.
        RECT out = {9, 9, 9, 9};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(EqualRect(&out, &c.inter));
        UnionRect(&out, &c.a, &c.b);
        EXPECT_TRUE(EqualRect(&out, &c.uni));
    }
    CRect a(0, 0, 10, 10), b(5, 5, 15, 15);
    EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, CRect(0, 0, 15, 15));
    a &= CRect(20, 20, 30, 30);
    EXPECT_TRUE(a.IsRectNull());
    RECT s;
    // top spans the full width of big, so what remains is a single rectangle.
    RECT big {0, 0, 10, 10}, top {0, 0, 10, 4};
    EXPECT_TRUE(SubtractRect(&s, &big, &top));
    RECT rest {0, 4, 10, 10};
    EXPECT_TRUE(EqualRect(&s, &rest));
}

TEST(Geometry, PointsAndSizes)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    EXPECT_EQ(p, CPoint(4, 5));
    EXPECT_EQ(p - CPoint(1, 2), CSize(3, 3));
    EXPECT_EQ(p + CPoint(1, 1), CPoint(5, 6));
    EXPECT_EQ(-p, CPoint(-4, -5));
    // Both words are signed: x is stored as 0xFFFE and must come back as -2, not 65534.
    CPoint packed(LPARAM(MAKELPARAM(-2, 7)));
    EXPECT_EQ(packed, CPoint(-2, 7));
    CRect base(0, 0, 5, 5);
    CRect r = CPoint(10, 10) + &base;
    EXPECT_EQ(r, CRect(10, 10, 15, 15));
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
}

} // namespace
