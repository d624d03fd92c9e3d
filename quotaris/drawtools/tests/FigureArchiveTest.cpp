// The figures' archives and snapshots are outside input: each kind reads its own byte layout back
// exactly, every truncation is refused with the archive exception (the old points kept), a point
// count the tool does not use is refused, and values no drawing can use are repaired.
#include <cmath>
#include <limits>
#include <memory>

#include "DrawPane.h"
#include "DrawtoolsFixture.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/drawtools/FigureTradeArrow.h"

namespace {

// Value first, then bar index. The two points differ in value, index and date, so swapped points
// or fields show up in the comparisons.
const _VALUE_INDEX_CTRL_POINT kP1 {101234, 200, 1, 20240805, 0};
const _VALUE_INDEX_CTRL_POINT kP2 {98765, 230, 1, 20240916, 0};

// Gives each test a temporary folder for the archive files and a chart without windows for the
// tools to refer to.
class FigureArchiveTest : public DrawtoolsFolder
{
protected:
    // Builds a fresh tool whose own point differs from kP1 for the marks (100000 against 101234),
    // so a loaded point can be told from the built one. The caller owns the tool; it is not added
    // to the pane's list, which would delete it a second time.
    std::unique_ptr<CDrawFigure> Make(int kind)
    {
        const _VALUE_INDEX_CTRL_POINT p {100000, 10, 1, 20240105, 0};
        switch (kind) {
        case 11:
            return std::make_unique<CFigureTradeArrow>(p, 0, 1, 1, 0, 0, 0, 1, 3, 100000, 20240105, 0,
                                                       chart.pane.Host(), &chart.pane, CString());
        case 12: return std::make_unique<CFigureSplitSig>(p, chart.pane.Host(), &chart.pane, CString());
        case 13: return std::make_unique<CMinSigFigure>(p, 0, 1, 0, 0, 0, 0, chart.pane.Host(), &chart.pane, CString());
        case 14: return std::make_unique<CFigureExchSig>(p, chart.pane.Host(), &chart.pane, CString());
        default:
            return std::unique_ptr<CDrawFigure>(NewDrawingFigure(kind, 100, 100, chart.pane.Host(), &chart.pane, 1));
        }
    }
    DrawChart chart {300, 640, 400, 120, false};
};

// Twelve doubles of 8 bytes, 96 bytes in all, without a count in front.
std::string Levels(const double (&v)[12])
{
    Bytes b;
    for (double x : v)
        b.f64(x);
    return b.s;
}

// The last entry is not zero, so a list read one entry short or shifted does not compare equal.
const double kLevels[12] = {0.1, 0.2, 0.3, 0, 0, 0.5, 0, 0, 0, 0, 0, 1.25};

// One fixture per kind: the bytes a tool of that kind reads and writes after the kind.
struct Fixture
{
    int kind;
    std::string bytes;
};

// Kind k sits at index k - 1, which the tests rely on when they pick Fixtures()[9] for kind 10. A
// base part takes 1 + 4 + 20 bytes per point, so kind 1 has 45 bytes of base and 10 of its own, 55
// together.
std::vector<Fixture> Fixtures()
{
    // The archive stores the length in bytes, not characters: two characters of two bytes and
    // three of one make 7 for this text of 5 characters.
    const std::string text = CStringA(CString(u"突破 ab")).GetString();
    return {
        {1, Bytes().base(false, {kP1, kP2}).i32(7).u8(3).i32(2).u8(1).s},
        {2, Bytes().base(true, {kP1}).s},
        {3, Bytes().base(false, {kP1}).i32(0x0000FF).s},
        {4, Bytes().base(false, {kP1}).i32(8).i32(0xC0C0C0).i32(0).u8(3).s},
        {5,
         Bytes().base(false, {kP1, kP2}).i32(9).i32(0).i32(1).i32(0).i32(0xFF00FF).i32(0).u8(2).raw(Levels(kLevels)).s},
        {6, Bytes().base(false, {kP1}).i32(10).i32(0x00FF00).i32(1).u8(1).s},
        {7,
         Bytes().base(false, {kP1, kP2}).i32(11).i32(1).i32(1).i32(0).i32(0xFFFF).i32(4).u8(1).raw(Levels(kLevels)).s},
        {8, Bytes()
                .base(false, {kP1})
                .i32(12)
                .u8(0)
                .i32(0)
                .u8(2)
                .i32(3)
                .f64(250.0)
                .i32(0)
                .i32(9)
                .i32(2)
                .i32(3)
                .i32(4)
                .i32(9)
                .i32(6)
                .i32(7)
                .i32(8)
                .i32(0xFFFF)
                .s},
        {9, Bytes()
                .base(false, {kP1, kP2})
                .raw(Levels(kLevels))
                .i32(13)
                .u8(1)
                .i32(0xFFFF)
                .i32(0)
                .u8(1)
                .i32(1)
                .i32(1)
                .i32(0)
                .i32(1)
                .i32(0)
                .i32(0)
                .i32(15)
                .s},
        {10, Bytes().base(false, {kP1}).i32(int32_t(text.size())).raw(text).i32(18).i32(0x00FFFF).s},
        {11, Bytes()
                 .base(true, {kP1})
                 .i32(0xFFFF)
                 .i32(6)
                 .u8(0)
                 .i32(4)
                 .i32(110000)
                 .i32(95000)
                 .i32(-1250)
                 .u8(2)
                 .u8(3)
                 .i32(101234)
                 .i32(20240805)
                 .i32(93000)
                 .s},
        {12, Bytes().base(true, {kP1}).s},
        {13, std::string()},
        {14, Bytes().base(true, {kP1}).s},
    };
}

} // namespace

// Loading and storing again must give identical bytes, which catches a field that is skipped,
// reordered or changed on the way. The checks by member that follow catch two fields swapped in
// both directions, which a round trip alone would not show.
TEST_F(FigureArchiveTest, EveryKindReadsAndWritesItsOwnBytes)
{
    for (const Fixture& fx : Fixtures()) {
        SCOPED_TRACE(fx.kind);
        auto f = Make(fx.kind);
        ASSERT_TRUE(f);
        ASSERT_TRUE(Load(*f, fx.bytes));
        EXPECT_EQ(Store(*f), fx.bytes);
        // Kind 13 has an empty fixture: it reads no points, so there is nothing to compare with
        // kP1.
        if (fx.kind != 13) {
            ASSERT_EQ(f->m_arrPoints.GetSize(), f->PointCount());
            EXPECT_EQ(f->m_arrPoints[0].value, kP1.value);
            EXPECT_EQ(f->m_arrPoints[0].date, kP1.date);
        }
    }
    // What the fixtures stand for, field by field, for the kinds with most fields.
    auto text = Make(10);
    ASSERT_TRUE(Load(*text, Fixtures()[9].bytes));
    auto* note = static_cast<CFigureText*>(text.get());
    EXPECT_EQ(note->m_strText, CString(u"突破 ab"));
    EXPECT_EQ(note->m_nFontHeight, 18);
    EXPECT_EQ(note->m_bEditing, 0);
    auto gann = Make(8);
    ASSERT_TRUE(Load(*gann, Fixtures()[7].bytes));
    auto* g = static_cast<CFigureGannFan*>(gann.get());
    EXPECT_EQ(g->m_nDirection, 3);
    EXPECT_EQ(g->m_dRatio, 250.0);
    // Entry 1 of the list is 9 in the fixture, not 1, so it cannot be mistaken for its index.
    EXPECT_EQ(g->m_nLines[1], 9);
    EXPECT_EQ(g->m_nPenWidth, 2);
    // The trend line's colour is not archived: it keeps the constructor's.
    auto line = Make(1);
    ASSERT_TRUE(Load(*line, Fixtures()[0].bytes));
    EXPECT_EQ(line->m_crColor, 0xFFFFu);
    EXPECT_EQ(static_cast<CFigureSingleLine*>(line.get())->m_byExtend, 3);
}

// Cuts each fixture at every length from 0 to one byte short of whole; kind 1 alone gives 55
// loads. Kind 13 has no bytes and so no truncation.
TEST_F(FigureArchiveTest, EveryTruncationIsRefusedAndThePointsStay)
{
    for (const Fixture& fx : Fixtures()) {
        for (size_t n = 0; n < fx.bytes.size(); ++n) {
            // A new tool for each cut, because a load refused late may already have changed some
            // fields.
            auto f = Make(fx.kind);
            const _VALUE_INDEX_CTRL_POINT before = f->m_arrPoints[0];
            EXPECT_FALSE(Load(*f, fx.bytes.substr(0, n))) << "kind " << fx.kind << ", " << n << " bytes";
            // A refused base part leaves the tool's points as they were.
            if (n < 5 + 20 * size_t(f->PointCount())) {
                // The base part is 25 bytes for one point and 45 for two. From that length on the
                // points have been read in full and may be the new ones, so they are compared only
                // for shorter cuts.
                EXPECT_EQ(f->m_arrPoints[0].value, before.value) << "kind " << fx.kind << ", " << n << " bytes";
            }
        }
    }
}

// Load returns false for the archive exception alone. Any other exception, such as a failed
// allocation for the 2 GB note, leaves the test body and fails the test.
TEST_F(FigureArchiveTest, ForeignPointCountsAndTextLengthsAreRefused)
{
    struct Case
    {
        const char* what;
        int kind;
        std::string bytes;
    } cases[] = {
        {"trend line with 0 points", 1, Bytes().base(false, {}).i32(7).u8(1).i32(0).u8(1).s},
        {"trend line with 3 points", 1, Bytes().base(false, {kP1, kP2, kP1}).i32(7).u8(1).i32(0).u8(1).s},
        {"Fibonacci lines with 2 points", 6, Bytes().base(false, {kP1, kP2}).i32(1).i32(0).i32(0).u8(1).s},
        {"a note of length -1", 10, Bytes().base(false, {kP1}).i32(-1).i32(14).i32(0).s},
        {"a note longer than the archive", 10, Bytes().base(false, {kP1}).i32(9).raw("abc").i32(14).i32(0).s},
        {"a note of 2 GB", 10, Bytes().base(false, {kP1}).i32(0x7FFFFFFF).raw("abcdefgh").s},
    };
    // The note of length 9 has 11 bytes after its length: "abc", the height and the colour. Taking
    // 9 as text leaves 2, too few for the 4-byte height, so the archive ends inside the next
    // field.
    for (const Case& c : cases) {
        auto f = Make(c.kind);
        // Only the number of points is compared here, so a tool must not take on a foreign count
        // before refusing it.
        const INT_PTR points = f->m_arrPoints.GetSize();
        EXPECT_FALSE(Load(*f, c.bytes)) << c.what;
        EXPECT_EQ(f->m_arrPoints.GetSize(), points) << c.what;
    }
}

// A bad value here does not refuse the archive: each load has to succeed, and the field then holds
// a usable replacement that depends on the tool.
TEST_F(FigureArchiveTest, UnusableValuesAreRepaired)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The usable 0.5 stands between bad entries to show that repair works entry by entry and does
    // not reset the whole list.
    const double bad[12] = {nan, 0.5, inf, 0, 0, 0, 0, 0, 0, 0, 0, -inf};
    auto arc = Make(5);
    ASSERT_TRUE(
        Load(*arc, Bytes().base(false, {kP1, kP2}).i32(9).i32(0).i32(1).i32(0).i32(0).i32(9).u8(0).raw(Levels(bad)).s));
    auto* a = static_cast<CFigureDrawArc*>(arc.get());
    EXPECT_EQ(a->m_dLevels[0], 0);
    EXPECT_EQ(a->m_dLevels[1], 0.5);
    EXPECT_EQ(a->m_dLevels[2], 0);
    EXPECT_EQ(a->m_dLevels[11], 0);
    EXPECT_EQ(a->m_nPenStyle, 0); // style 9
    EXPECT_EQ(a->m_nPenWidth, 1); // width 0

    auto support = Make(7);
    ASSERT_TRUE(Load(
        *support, Bytes().base(false, {kP1, kP2}).i32(11).i32(1).i32(0).i32(1).i32(0).i32(0).u8(8).raw(Levels(bad)).s));
    auto* s = static_cast<CFigureSupportLine*>(support.get());
    // This tool replaces an unusable level with -1, where the arc above and the fan below use 0.
    EXPECT_EQ(s->m_dLevels[0], -1.0);
    EXPECT_EQ(s->m_dLevels[2], -1.0);
    // A width that is too large becomes 1, not the largest width allowed.
    EXPECT_EQ(s->m_nPenWidth, 1); // width 8

    // The fan's levels come directly after the base part, before its other fields, unlike those of
    // the arc and the support line.
    auto fan = Make(9);
    ASSERT_TRUE(Load(*fan, Bytes()
                               .base(false, {kP1, kP2})
                               .raw(Levels(bad))
                               .i32(1)
                               .u8(1)
                               .i32(0)
                               .i32(-1)
                               .u8(1)
                               .i32(0)
                               .i32(1)
                               .i32(1)
                               .i32(1)
                               .i32(0)
                               .i32(0)
                               .i32(0)
                               .s));
    EXPECT_EQ(static_cast<CFigureSRFan*>(fan.get())->m_dLevels[0], 0);
    // The style was -1, so the lower end of the range is checked as well as the upper one tried
    // with the arc.
    EXPECT_EQ(fan->m_nPenStyle, 0);

    auto gann = Make(8);
    ASSERT_TRUE(Load(*gann, Bytes()
                                .base(false, {kP1})
                                .i32(1)
                                .u8(0)
                                .i32(0)
                                .u8(1)
                                .i32(1)
                                .f64(nan)
                                .i32(0)
                                .i32(1)
                                .i32(2)
                                .i32(3)
                                .i32(4)
                                .i32(5)
                                .i32(6)
                                .i32(7)
                                .i32(8)
                                .i32(0xFFFF)
                                .s));
    // The ratio was not a number; the tool falls back to 100.
    EXPECT_EQ(static_cast<CFigureGannFan*>(gann.get())->m_dRatio, 100.0);

    auto note = Make(10);
    ASSERT_TRUE(Load(*note, Bytes().base(false, {kP1}).i32(1).raw("x").i32(0).i32(0xFF).s));
    // A height of 0 is replaced by 14, while the one-byte text before it loads as it is.
    EXPECT_EQ(static_cast<CFigureText*>(note.get())->m_nFontHeight, 14);
}

// Unlike the archive, a snapshot with a foreign point count is accepted and fitted: surplus points
// are dropped and missing ones filled in, so the tool ends up with the number of points it works
// with.
TEST_F(FigureArchiveTest, SnapshotsFitTheToolsPointCount)
{
    BaseFigure_Info info {};
    info.lFirst = 1;
    info.bLocked = 0;
    info.crColor = 0x123456;
    info.points[0] = kP1;
    info.points[1] = kP2;
    info.points[2] = kP1;
    struct Case
    {
        int kind, points;
        std::vector<LONG> want; // values of the points after the put
    } cases[] = {
        {1, 3, {kP1.value, kP2.value}}, // cut
        {1, 1, {kP1.value, kP1.value}}, // padded with the first
        {6, 2, {kP1.value}},            // cut
        {5, 2, {kP1.value, kP2.value}},
    };
    for (const Case& c : cases) {
        auto f = Make(c.kind);
        // Only the count changes between cases; the three points stay filled, so a tool that
        // ignored the count would not pass the padded case.
        info.nPoints = c.points;
        f->PutBaseFigureInfo(&info);
        ASSERT_EQ(f->m_arrPoints.GetSize(), INT_PTR(c.want.size())) << c.kind << "/" << c.points;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(f->m_arrPoints[i].value, c.want[i]);
        // The snapshot carries the colour for the trend line too, although that line's archive
        // leaves it out.
        EXPECT_EQ(f->m_crColor, 0x123456u);
    }
    // No point at all: the tool stays where it was built.
    auto f = Make(1);
    const LONG built = f->m_arrPoints[0].value;
    // The record still holds kP1 and kP2, so a tool that read points despite the count of 0 would
    // move to kP1 and fail below.
    info.nPoints = 0;
    f->PutBaseFigureInfo(&info);
    ASSERT_EQ(f->m_arrPoints.GetSize(), 2);
    EXPECT_EQ(f->m_arrPoints[0].value, built);
}

// The text field has 100 bytes, one of them for the terminator, which leaves 99. Of 61 two-byte
// characters 49 fit, 98 bytes, as a 50th would need 100; with one single-byte character in front
// the same 49 give 99.
TEST_F(FigureArchiveTest, SnapshotTextIsCutOnAWholeCharacterAndAlwaysEnds)
{
    struct Case
    {
        CString text;
        size_t bytes; // of GBK text kept
    } cases[] = {
        {CString(u"abc"), 3},
        {CString(u'x', 150), 99},
        {CString(u"中", 1) + CString(u'文', 60), 98}, // 61 characters of two bytes: 49 fit
        {CString(u"a") + CString(u'文', 60), 99},     // 1 + 49 x 2
    };
    for (const Case& c : cases) {
        CFigureText note(100, 100, chart.pane.Host(), &chart.pane, 1);
        note.m_strText = c.text;
        note.SetFontSize(20);
        BaseFigure_Info info;
        // Filled with non-zero bytes, so a terminator found below must have been written by the
        // tool and not left over from a cleared record.
        memset(&info, 0xEE, sizeof info);
        note.GetBaseFigureInfo(&info, 10, 0);
        const char* t = reinterpret_cast<const char*>(info.byTool);
        EXPECT_EQ(strnlen(t, 100), c.bytes);
        int32_t height = 0;
        // The height follows the 100 bytes of text; copying it out makes no demand on the
        // alignment of the byte array.
        memcpy(&height, info.byTool + 100, 4);
        EXPECT_EQ(height, 20);

        // Built elsewhere and with its own text and height, so the values checked next can only
        // come from the record.
        CFigureText back(10, 10, chart.pane.Host(), &chart.pane, 2);
        back.PutBaseFigureInfo(&info);
        EXPECT_EQ(back.m_bEditing, 0);
        EXPECT_EQ(back.m_nFontHeight, 20);
        EXPECT_EQ(CStringA(back.m_strText).GetLength(), int(c.bytes));
        // What comes back must be a prefix of the original, so a character cut in half would show
        // as a wrong last character.
        EXPECT_EQ(back.m_strText, c.text.Left(back.m_strText.GetLength()));
    }
    // A record without a terminator: reading stops at 100 bytes.
    BaseFigure_Info info {};
    info.nPoints = 1;
    info.points[0] = kP1;
    memset(info.byTool, 'z', 100);
    const int32_t height = 16;
    // The first byte of this height is 16, not zero, so a reader that ran past the text would pick
    // it up as a 101st character.
    memcpy(info.byTool + 100, &height, 4);
    CFigureText back(10, 10, chart.pane.Host(), &chart.pane, 2);
    back.PutBaseFigureInfo(&info);
    EXPECT_EQ(back.m_strText, CString(u'z', 100));
}
