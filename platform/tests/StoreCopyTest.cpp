// A window's pixels go into its top-level window's backing store only where they differ from it,
// and what differed is what is sent to the screen: every differing pixel must be in it, in rows
// of any width and at any offset, and rows away from every change must not be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/WindowLayer.h"

namespace {

using qv::ui::CopyDiffering;
using qv::ui::MoveStored;
using qv::ui::StoreCopy;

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
    // Compared with the store itself, with a copy of it that knows all of it, and with one that
    // knows its upper half only: the same pixels written, the same changes answered.
    enum Known
    {
        kNoCopy,
        kAll,
        kUpperHalf
    };
    for (const Case& c : cases)
        for (Known known : {kNoCopy, kAll, kUpperHalf}) {
            SCOPED_TRACE(testing::Message() << c.name << ", copy " << int(known));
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
            StoreCopy copy;
            if (known != kNoCopy) {
                ASSERT_TRUE(copy.Fit(store));
                for (int y = 0; y < store.height(); ++y)
                    std::memcpy(copy.Row(y), store.constScanLine(y), size_t(store.width()) * 4);
                copy.known = known == kAll ? store.rect() : QRect(0, 0, store.width(), store.height() / 2);
            }
            const QRegion differed =
                CopyDiffering(img, store, QRegion(img.rect()), at, known == kNoCopy ? nullptr : &copy);
            if (known != kNoCopy) {
                // The copy holds what the store does, wherever it knows it, the window's area now too.
                EXPECT_TRUE((QRegion(img.rect().translated(at)) - copy.known).isEmpty());
                for (const QRect& r : copy.known)
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        ASSERT_EQ(std::memcmp(copy.Row(y) + r.left(), store.constScanLine(y) + r.left() * 4,
                                              size_t(r.width()) * 4),
                                  0)
                            << "row " << y;
            }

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
            if (c.rects > 0 && known != kUpperHalf) {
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

// The copy stands for the store where it knows it: a place taken out of what it knows is compared
// with the store again, and a move in the store moves what it knew.
TEST(StoreCopy, WhatTheCopyIsToldOfIsComparedAgainAndMovesAreFollowed)
{
    QImage img(40, 30, QImage::Format_RGB32), store(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, kOpaque | uint32_t(x * 7 + y * 1000));
    store.fill(0xFF000000u);
    StoreCopy copy;
    ASSERT_TRUE(copy.Fit(store));
    EXPECT_TRUE(copy.known.isEmpty());
    EXPECT_EQ(CopyDiffering(img, store, QRegion(img.rect()), QPoint(), &copy), QRegion(img.rect()));
    EXPECT_EQ(copy.known, QRegion(store.rect()));

    // Written behind the copy's back (as the toolkit's paint does) and taken out of what it
    // knows: the window's pixels go back in.
    store.setPixel(5, 5, 0xFFFFFFFFu);
    copy.known -= QRect(0, 0, 10, 10);
    EXPECT_EQ(CopyDiffering(img, store, QRegion(img.rect()), QPoint(), &copy), QRegion(5, 5, 1, 1));
    EXPECT_EQ(store.pixel(5, 5), img.pixel(5, 5));

    // A move of rows 10-29 up by 10 in the store, as a scroll makes it: the copy moves them too
    // and knows them where they went, except what came from a place it did not know.
    QImage fresh(40, 30, QImage::Format_RGB32);
    fresh.fill(0xFF000000u);
    ASSERT_TRUE(copy.Fit(fresh));
    EXPECT_TRUE(copy.known.isEmpty()) << "a store of another place knows nothing";
    CopyDiffering(img, fresh, QRegion(img.rect()), QPoint(), &copy);
    copy.known -= QRect(0, 25, 40, 5);
    const QRegion moved(0, 0, 40, 20);
    for (int y = 0; y < 20; ++y)
        std::memcpy(fresh.scanLine(y), fresh.constScanLine(y + 10), 40 * 4);
    MoveStored(copy, moved, QPoint(0, -10));
    EXPECT_EQ(copy.known, QRegion(0, 0, 40, 15) | QRegion(0, 20, 40, 5));
    for (int y = 0; y < 15; ++y)
        ASSERT_EQ(std::memcmp(copy.Row(y), fresh.constScanLine(y), 40 * 4), 0) << "row " << y;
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
