// A window's pixels go into its top-level window's backing store only where they differ from it,
// and what differed is what is sent to the screen: every differing pixel must be in it, in rows
// of any width and at any offset, and rows away from every change must not be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/WindowLayer.h"

namespace {

using qv::ui::CopyDiffering;

constexpr uint32_t kOpaque = 0xFF000000u;

struct Change
{
    int x, y;
};

struct Case
{
    const char* name;
    int width, height;
    std::vector<Change> changes; // pixels of the window that differ from the store's
    bool alphaOnly = false;      // they differ in the alpha byte alone, which the store never holds
    int rects = 0;               // how many rectangles the region has, where that is asked
};

TEST(StoreCopy, OnlyDifferingPixelsAreCopiedAndEachIsInTheRegionAnswered)
{
    const std::vector<Case> cases = {
        {"nothing differs", 37, 40, {}},
        {"first pixel", 37, 40, {{0, 0}}},
        {"last pixel of a row not a multiple of four wide", 37, 40, {{36, 5}}},
        {"pixels at each end of one row", 37, 40, {{0, 17}, {36, 17}}},
        {"either side of a four-pixel step", 37, 40, {{3, 20}, {4, 21}}},
        {"either side of a sixteen-pixel step", 37, 40, {{15, 30}, {16, 31}, {20, 33}}},
        {"a row three pixels wide", 3, 20, {{2, 19}}},
        {"two pixels far apart", 200, 100, {{5, 2}, {190, 97}}},
        {"two rows a few apart, unchanged rows between", 37, 40, {{4, 2}, {30, 9}}},
        {"rows changed every third, one rectangle",
         37,
         40,
         {{4, 0}, {6, 3}, {8, 6}, {10, 9}, {12, 12}, {14, 15}, {16, 18}},
         false,
         1},
        {"a run of rows longer than a band",
         37,
         40,
         {{1, 3},
          {2, 4},
          {3, 5},
          {4, 6},
          {5, 7},
          {6, 8},
          {7, 9},
          {8, 10},
          {9, 11},
          {10, 12},
          {11, 13},
          {12, 14},
          {13, 15},
          {14, 16},
          {15, 17},
          {16, 18},
          {17, 19},
          {18, 20}}},
        {"the alpha byte alone", 37, 40, {{10, 10}}, true},
    };
    const QPoint at(11, 7); // where the window lies in its top-level window
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(c.width, c.height, QImage::Format_RGB32);
        QImage store(c.width + 30, c.height + 20, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                img.setPixel(x, y, (uint32_t(x * 2654435761u + y * 40503u) & 0xFFFFFFu) | kOpaque);
        store.fill(0xFF123456u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                store.setPixel(x + at.x(), y + at.y(), img.pixel(x, y));
        for (const Change& p : c.changes) {
            const uint32_t was = img.pixel(p.x, p.y);
            img.setPixel(p.x, p.y, c.alphaOnly ? was & 0xFFFFFFu : (was ^ 0x00808080u));
        }
        const QImage before = store.copy();
        const QRegion differed = CopyDiffering(img, store, QRegion(img.rect()), at);

        for (int y = 0; y < store.height(); ++y)
            for (int x = 0; x < store.width(); ++x) {
                const QPoint in(x - at.x(), y - at.y());
                const uint32_t want = img.rect().contains(in) ? img.pixel(in) | kOpaque : before.pixel(x, y);
                ASSERT_EQ(store.pixel(x, y), want) << x << "," << y;
            }
        if (c.alphaOnly) {
            EXPECT_TRUE(differed.isEmpty());
            continue;
        }
        for (const Change& p : c.changes)
            EXPECT_TRUE(differed.contains(QPoint(p.x, p.y))) << p.x << "," << p.y;
        EXPECT_EQ(differed.isEmpty(), c.changes.empty());
        if (c.rects > 0) {
            EXPECT_EQ(differed.rectCount(), c.rects);
        }
        // Rows more than two from every change are not sent, not even between changed rows a
        // few apart.
        for (const QRect& r : differed)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                bool near = false;
                for (const Change& p : c.changes)
                    near = near || std::abs(p.y - y) <= 2;
                EXPECT_TRUE(near) << "a row far from every change: " << y;
            }
    }
}

TEST(StoreCopy, OnlyTheAreaAskedForIsLookedAt)
{
    QImage img(64, 64, QImage::Format_RGB32), store(64, 64, QImage::Format_RGB32);
    img.fill(0xFF00FF00u);
    store.fill(0xFF0000FFu);
    const QRegion area = QRegion(QRect(0, 0, 10, 10)) | QRegion(QRect(40, 40, 24, 5));
    const QRegion differed = CopyDiffering(img, store, area, QPoint());
    EXPECT_EQ(differed, area);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(store.pixel(x, y), area.contains(QPoint(x, y)) ? 0xFF00FF00u : 0xFF0000FFu) << x << "," << y;
}

} // namespace
