// Painting the figures: a line figure drawn twice in mode 1 restores every pixel (all kinds and
// variants, figures far larger than the chart included); every paint leaves the device context
// as it found it; placing, dragging a node and moving a figure with the mouse leaves no trail;
// and a gallery of every kind for a person to look at.
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "DrawPane.h"
#include "DrawtoolsFixture.h"
#include "quotaris/drawtools/FigureArrows.h"
#include "quotaris/drawtools/FigureDrawArc.h"
#include "quotaris/drawtools/FigureFiboLine.h"
#include "quotaris/drawtools/FigureGannFan.h"
#include "quotaris/drawtools/FigureSRFan.h"
#include "quotaris/drawtools/FigureSignalMarks.h"
#include "quotaris/drawtools/FigureSingleLine.h"
#include "quotaris/drawtools/FigureSupportLine.h"
#include "quotaris/drawtools/FigureText.h"
#include "quotaris/drawtools/FigureTradeArrow.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"
#include "tickvault/CommonFun.h"

using namespace qvtest;

namespace {

// Holds no state of its own: each test builds its own DrawChart, so pixel snapshots from one test
// never mix with another's.
class FigurePaintTest : public DrawtoolsFolder
{
protected:
    void SetUp() override
    {
        DrawtoolsFolder::SetUp();
        CCommonFun::InitCommonFun();
    }
    // A figure of a kind with its points at two pixels (one-point kinds take the first).
    template <class F = CDrawFigure> F* Place(DrawChart& c, int kind, CPoint a, CPoint b)
    {
        // The last argument is the number of figures already in the pane plus one, so it has to be
        // read before c.Add puts the new one in. The cast to F at the end is unchecked: kind and F
        // must agree, as 9 does with CFigureSRFan.
        CDrawFigure* f =
            NewDrawingFigure(kind, a.x, a.y, c.pane.Host(), &c.pane, int(c.pane.m_arrDrawFigures.GetSize()) + 1);
        // One-point kinds have no second slot, so b is ignored for them and callers pass CPoint(0,
        // 0).
        if (f->m_arrPoints.GetSize() > 1)
            f->m_arrPoints[1] = f->PointAt(b);
        c.Add(f);
        return static_cast<F*>(f);
    }
};

// All switch settings of the speed-resistance fan, one per drawing-set code.
std::vector<std::array<int, 6>> FanSettingsByCode()
{
    // The code is used directly as an index, so DrawingSetCode must stay within 0 to 25. A code
    // that no combination yields keeps six zeros.
    std::vector<std::array<int, 6>> out(26);
    std::vector<bool> seen(26);
    DrawChart c(40, 200, 100, 40, false);
    CFigureSRFan fan(50, 50, c.pane.Host(), &c.pane, 1);
    // Bit n of the counter is element n of the array: 5 is binary 000101, which turns on split
    // time and diagonal only. Where several combinations share a code, the lowest number wins, so
    // settings with neither hide switch (0 to 15) are preferred to those with one.
    for (int bits = 0; bits < 64; ++bits) {
        std::array<int, 6> s {bits & 1,        (bits >> 1) & 1, (bits >> 2) & 1,
                              (bits >> 3) & 1, (bits >> 4) & 1, (bits >> 5) & 1};
        fan.m_bSplitTime = s[0];
        fan.m_bSplitPrice = s[1];
        fan.m_bDiagonal = s[2];
        fan.m_bSquare = s[3];
        fan.m_bHideTime = s[4];
        fan.m_bHidePrice = s[5];
        const int code = fan.DrawingSetCode();
        if (!seen[size_t(code)]) {
            seen[size_t(code)] = true;
            out[size_t(code)] = s;
        }
    }
    return out;
}

// The element order must match the one FanSettingsByCode packs, otherwise a fan is painted with
// another code's switches.
void ApplyFan(CFigureSRFan* f, const std::array<int, 6>& s)
{
    f->m_bSplitTime = s[0];
    f->m_bSplitPrice = s[1];
    f->m_bDiagonal = s[2];
    f->m_bSquare = s[3];
    f->m_bHideTime = s[4];
    f->m_bHidePrice = s[5];
}

} // namespace

// XOR undoes itself: a pixel 0x202020 combined with 0x00FFFF becomes 0x20DFDF, and combined again
// is 0x202020. This only works if the second paint covers exactly the pixels of the first, so any
// rounding, dash phase or clipping that differs between two paints shows up here as a changed
// pixel.
TEST_F(FigurePaintTest, TwoXorPaintsRestoreEveryPixel)
{
    DrawChart c;
    const CPoint a(200, 260), b(420, 120);
    struct Variant
    {
        // More than a label for failures: the loop below picks out "fan code 14" and "fan code 15"
        // by this text, so renaming those variants would change what is checked.
        std::string name;
        int kind;
        std::function<void(CDrawFigure*)> set;
    };
    // The image marks and the note (kinds 2, 3 and 10) are left out because they do not erase by a
    // second paint; SelectedMarksEraseWithinTheirBox covers them.
    std::vector<Variant> variants = {
        {"trend line", 1, [](CDrawFigure*) {}},
        {"trend line both ways, dashed", 1,
         [](CDrawFigure* f) {
             static_cast<CFigureSingleLine*>(f)->m_byExtend = 3;
             f->m_nPenStyle = PS_DASH;
         }},
        {"horizontal line, width 3", 4, [](CDrawFigure* f) { f->m_nPenWidth = 3; }},
        {"Fibonacci lines", 6, [](CDrawFigure*) {}},
        {"Gann fan", 8, [](CDrawFigure*) {}},
        {"Gann fan of a huge ratio", 8, [](CDrawFigure* f) { static_cast<CFigureGannFan*>(f)->m_dRatio = 1e12; }},
        {"arc of a level of 10^6 %", 5,
         [](CDrawFigure* f) {
             // Levels are fractions, so 1e4 is 1,000,000 %. The two points lie about 261 pixels
             // apart, which puts this circle some 2.6 million pixels from its centre.
             static_cast<CFigureDrawArc*>(f)->m_dLevels[5] = 1e4;
             static_cast<CFigureDrawArc*>(f)->m_nWhole = 1;
         }},
        {"support lines of a level of 10^6 %", 7,
         [](CDrawFigure* f) { static_cast<CFigureSupportLine*>(f)->m_dLevels[7] = 1e4; }},
    };
    // The lambdas capture shape and whole by value, since they run in the loop over the variants,
    // long after these counters are gone.
    for (int shape = 0; shape < 2; ++shape)
        for (int whole = 0; whole < 2; ++whole)
            variants.push_back({"arc shape " + std::to_string(shape) + " whole " + std::to_string(whole), 5,
                                [shape, whole](CDrawFigure* f) {
                                    static_cast<CFigureDrawArc*>(f)->m_nShape = shape;
                                    static_cast<CFigureDrawArc*>(f)->m_nWhole = whole;
                                }});
    // The three bits are right extension, left extension and segment: 5 is binary 101, so right
    // extension and segment are on and left extension is off.
    for (int sw = 0; sw < 8; ++sw)
        variants.push_back({"support switches " + std::to_string(sw), 7, [sw](CDrawFigure* f) {
                                auto* s = static_cast<CFigureSupportLine*>(f);
                                s->m_nRightExt = sw & 1;
                                s->m_nLeftExt = (sw >> 1) & 1;
                                s->m_nSegment = (sw >> 2) & 1;
                            }});
    const auto codes = FanSettingsByCode();
    for (int code = 0; code < 26; ++code)
        variants.push_back({"fan code " + std::to_string(code), 9,
                            [s = codes[size_t(code)]](CDrawFigure* f) { ApplyFan(static_cast<CFigureSRFan*>(f), s); }});

    // The reference picture is taken from a fresh repaint. The variants' figures are never added
    // to the pane, so a repaint would not draw them and only their own paints can change the
    // window.
    c.Repaint();
    const auto clean = ClientPixels(c.Hwnd());
    // Every variant starts on the window its predecessor left. Residue from one can therefore fail
    // the ones after it too, and the first name reported is the one to look into.
    for (const Variant& v : variants) {
        std::unique_ptr<CDrawFigure> f(NewDrawingFigure(v.kind, a.x, a.y, c.pane.Host(), &c.pane, 1));
        if (f->m_arrPoints.GetSize() > 1)
            f->m_arrPoints[1] = f->PointAt(b);
        v.set(f.get());
        // The measured time covers both paints and the snapshot between them, and for code 15 the
        // saved image as well, so the limit below is a generous bound and not a benchmark.
        const auto t0 = std::chrono::steady_clock::now();
        f->DrawFigure(1);
        const auto drawn = ClientPixels(c.Hwnd());
        if (v.name == "fan code 15")
            SaveWindowPng(c.top.GetSafeHwnd(), "drawtools_xor_fan_code15");
        f->DrawFigure(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Only the check for visible output is skipped for this code; its two paints must still
        // leave the window unchanged.
        if (v.name != "fan code 14") { // the code of no element
            EXPECT_NE(drawn, clean) << v.name << " drew nothing";
        }
        EXPECT_EQ(ClientPixels(c.Hwnd()), clean) << v.name;
        EXPECT_LT(ms, 2000) << v.name; // a huge figure is not rasterised outside the chart
    }
}

TEST_F(FigurePaintTest, APaintLeavesTheDeviceContextAsItFoundIt)
{
    DrawChart c(300, 640, 400, 120, false);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 640, 400);
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    // Pen, colours and clip box all differ from those of a new device context, so a paint that
    // falls back to defaults instead of restoring what it found is caught.
    CPen red(PS_SOLID, 1, 0x0000FF);
    dc.SelectObject(&red);
    dc.SetBkColor(0x123456);
    dc.SetTextColor(0x654321);
    dc.SetROP2(R2_COPYPEN);
    // Smaller than the 640 by 400 bitmap on purpose: a paint that drops the clip region instead of
    // restoring it would make the clip box grow.
    dc.IntersectClipRect(0, 0, 600, 380);
    RECT clipBefore;
    dc.GetClipBox(&clipBefore);
    for (int kind = 1; kind <= 10; ++kind) {
        std::unique_ptr<CDrawFigure> f(NewDrawingFigure(kind, 200, 200, c.pane.Host(), &c.pane, 1));
        if (f->m_arrPoints.GetSize() > 1)
            f->m_arrPoints[1] = f->PointAt(CPoint(400, 100));
        // A note without text has no frame, so it needs some to exercise its text and frame
        // drawing.
        if (kind == 10)
            static_cast<CFigureText*>(f.get())->m_strText = u"注释";
        // Selected, so that drawing the selection is held to the same rule.
        f->m_bSelected = 1;
        RECT area = c.pane.Area();
        const RECT given = area;
        for (LONG mode : {0, 1}) {
            f->Paint(&dc, &area, mode);
            RECT clip;
            dc.GetClipBox(&clip);
            EXPECT_EQ(dc.GetROP2(), R2_COPYPEN) << kind;
            EXPECT_EQ(dc.GetBkColor(), 0x123456u) << kind;
            EXPECT_EQ(dc.GetTextColor(), 0x654321u) << kind;
            EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), red.GetSafeHandle()) << kind;
            EXPECT_TRUE(EqualRect(&clip, &clipBefore)) << kind;
            EXPECT_TRUE(EqualRect(&area, &given)) << kind << ": the caller's rectangle changed";
        }
    }
    // Pen and bitmap are destroyed before dc, in reverse order of declaration, and GDI objects
    // must not be deleted while selected into a device context. Hence both are swapped out here.
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectObject(oldBmp);
}

// Place with the mouse, drag a node, move by the body: after each gesture the pane shows exactly
// the picture without the figure until it repaints with it.
TEST_F(FigurePaintTest, MouseGesturesLeaveNoTrail)
{
    DrawChart c;
    for (int kind = 1; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        // The array holds plain pointers and RemoveAll drops only those, so the previous kind's
        // figure is deleted first.
        for (INT_PTR i = 0; i < c.pane.m_arrDrawFigures.GetSize(); ++i)
            delete c.pane.m_arrDrawFigures[i];
        c.pane.m_arrDrawFigures.RemoveAll();
        c.Repaint();
        const auto empty = ClientPixels(c.Hwnd());

        // While this is set, a press places a new figure of the kind. It goes back to 0 after the
        // release so that the later presses grab the node and the body instead of placing a second
        // figure.
        c.pane.m_nNewKind = kind;
        MouseDown(c.Hwnd(), 300, 220);
        // Two moves, so that the picture drawn at the first position has to be erased before the
        // one at the second.
        MouseMove(c.Hwnd(), 330, 200, true);
        MouseMove(c.Hwnd(), 380, 150, true);
        MouseUp(c.Hwnd(), 380, 150);
        c.pane.m_nNewKind = 0;
        // Stops the test here, because element 0 is read next.
        ASSERT_EQ(c.pane.m_arrDrawFigures.GetSize(), 1);
        EXPECT_EQ(ClientPixels(c.Hwnd()), empty) << "placing";
        CDrawFigure* f = static_cast<CDrawFigure*>(c.pane.m_arrDrawFigures[0]);
        // Set before the repaint: the note gets its frame when painted with text, and without a
        // frame neither the picture nor the body search below would find it.
        if (kind == 10)
            static_cast<CFigureText*>(f)->m_strText = u"买点 B";
        c.Repaint();
        const auto with = ClientPixels(c.Hwnd());
        EXPECT_NE(with, empty);

        // A node: the last point.
        const CPoint node = f->PixelOf(f->m_arrPoints[f->m_arrPoints.GetSize() - 1]);
        // The press uses the node's position as PixelOf gives it, since a point is stored as bar
        // index and value and may not fall on the exact pixel where the mouse was released.
        MouseDown(c.Hwnd(), node.x, node.y);
        MouseMove(c.Hwnd(), node.x - 20, node.y + 25, true);
        MouseMove(c.Hwnd(), node.x - 40, node.y + 30, true);
        MouseUp(c.Hwnd(), node.x - 40, node.y + 30);
        EXPECT_EQ(ClientPixels(c.Hwnd()), empty) << "dragging a node";
        c.Repaint();

        // The body: the first point of the chart area that hits the figure and is no node.
        CPoint body(-1, -1);
        // Receives whatever CheckCtrlNodeHit reports about the node; only its yes or no matters
        // here.
        LONG ignored;
        // A step of 3 cannot jump over a figure: a level line is hit up to 5 pixels either side, a
        // band of 11 rows, and the up arrow's image is 9 by 14. Nodes are ruled out because a
        // press there would drag the node and not move the whole figure. Setting body ends both
        // loops.
        for (int y = 30; y < 380 && body.x < 0; y += 3)
            for (int x = 50; x < 610 && body.x < 0; x += 3)
                if (!f->CheckCtrlNodeHit(CPoint(x, y), ignored) && f->HitTest(CPoint(x, y)))
                    body = CPoint(x, y);
        ASSERT_GE(body.x, 0) << "no place hits the figure";
        MouseDown(c.Hwnd(), body.x, body.y);
        MouseMove(c.Hwnd(), body.x + 15, body.y + 10, true);
        MouseMove(c.Hwnd(), body.x + 30, body.y - 10, true);
        MouseUp(c.Hwnd(), body.x + 30, body.y - 10);
        EXPECT_EQ(ClientPixels(c.Hwnd()), empty) << "moving";
        c.Repaint();
        EXPECT_NE(ClientPixels(c.Hwnd()), with) << "the figure did not move";
    }
}

// Mostly for the eye: each block fills its own chart and saves one image, and only the fans' codes
// are checked.
TEST_F(FigurePaintTest, Gallery)
{
    // Lines, arrows, a note and the program's marks.
    {
        DrawChart c(300, 900, 520, 120);
        // The extension is two bits: 1 carries the line on past its second point, 2 past its
        // first, and 3 does both.
        const int ext[4] = {0, 1, 2, 3};
        for (int i = 0; i < 4; ++i) {
            auto* t = Place<CFigureSingleLine>(c, 1, CPoint(120 + 190 * i, 420), CPoint(190 + 190 * i, 330));
            t->m_byExtend = BYTE(ext[i]);
            // COLORREF is 0x00BBGGRR, so these are yellow, green, cyan and magenta, in order of
            // the extension values.
            t->m_crColor = i == 0 ? 0xFFFF : i == 1 ? 0x00FF00 : i == 2 ? 0xFFFF00 : 0xFF00FF;
        }
        Place(c, 4, CPoint(100, 60), CPoint(0, 0));
        auto* fibo = Place(c, 6, CPoint(100, 200), CPoint(0, 0));
        fibo->m_crColor = 0x808080;
        Place(c, 7, CPoint(480, 90), CPoint(640, 250));
        Place(c, 2, CPoint(300, 300), CPoint(0, 0));
        Place(c, 3, CPoint(330, 120), CPoint(0, 0));
        auto* note = Place<CFigureText>(c, 10, CPoint(620, 300), CPoint(0, 0));
        note->m_strText = u"突破颈线 注意回抽";
        note->m_bEditing = 0;
        CATTFigure* host = c.pane.Host();
        struct Trade
        {
            int bar, image;
            BYTE below, side, action;
        } trades[] = {{200, 0, 1, 1, 3}, {215, 4, 0, 2, 4}, {240, 6, 0, 2, 3}, {260, 2, 1, 1, 4}};
        for (const Trade& t : trades) {
            const UNIKDATA& bar = c.bars[size_t(t.bar)];
            // A mark below the bar is anchored at its low, one above at its high.
            const _VALUE_INDEX_CTRL_POINT p {t.below ? bar.low : bar.high, t.bar, 1, bar.date, 0};
            c.Add(new CFigureTradeArrow(p, t.image, t.below, t.bar, bar.close + 3000, bar.close - 2000, 1234, t.side,
                                        t.action, bar.close, bar.date, 0, host, &c.pane, CString()));
        }
        for (int bar : {190, 230, 270}) {
            const UNIKDATA& b = c.bars[size_t(bar)];
            c.Add(new CFigureSplitSig(_VALUE_INDEX_CTRL_POINT {b.low, bar, 1, b.date, 0}, host, &c.pane,
                                      CString(u"10送3")));
            c.Add(
                new CFigureExchSig(_VALUE_INDEX_CTRL_POINT {b.high, bar + 5, 1, b.date, 0}, host, &c.pane, CString()));
        }
        // The marks stand on bars 276, 280, 284 and 288, inside the chart's 300, with the second
        // and fourth below their bars.
        for (int k = 0; k < 4; ++k) {
            const int bar = 276 + 4 * k;
            const UNIKDATA& b = c.bars[size_t(bar)];
            const BYTE below = k % 2;
            c.Add(new CMinSigFigure(_VALUE_INDEX_CTRL_POINT {below ? b.low : b.high, bar, 1, b.date, 0}, k, below, 0, 0,
                                    b.date, 0, host, &c.pane, CString()));
        }
        c.Repaint();
        SaveWindowPng(c.top.GetSafeHwnd(), "drawtools_gallery_lines");
    }
    // Arcs whole and half, circles and ellipses, and the Gann fan's four directions.
    {
        DrawChart c(300, 900, 520, 120);
        int i = 0;
        // From left to right: whole circles, half circles, whole ellipses, half ellipses, with
        // centres 210 pixels apart.
        for (int shape = 1; shape >= 0; --shape)
            for (int whole = 1; whole >= 0; --whole) {
                auto* arc = Place<CFigureDrawArc>(c, 5, CPoint(130 + 210 * i, 140), CPoint(190 + 210 * i, 190));
                arc->m_nShape = shape;
                arc->m_nWhole = whole;
                arc->m_crColor = shape ? 0xFFFF : 0x00FF00;
                ++i;
            }
        const COLORREF colours[4] = {0xFFFF, 0x00FF00, 0xFFFF00, 0xFF00FF};
        // Direction 1 opens to the upper right, 2 to the lower left and 3 to the lower right,
        // which leaves the upper left for 0.
        for (int dir = 0; dir < 4; ++dir) {
            auto* g = Place<CFigureGannFan>(c, 8, CPoint(150 + 200 * dir, 370), CPoint(0, 0));
            g->m_nDirection = dir;
            g->m_crColor = colours[dir];
        }
        c.Repaint();
        SaveWindowPng(c.top.GetSafeHwnd(), "drawtools_gallery_arcs_gann");
    }
    // Speed-resistance fans of codes 3, 15, 16 and 24.
    {
        DrawChart c(300, 900, 520, 120);
        const auto codes = FanSettingsByCode();
        const int shown[4] = {3, 15, 16, 24};
        for (int i = 0; i < 4; ++i) {
            auto* fan = Place<CFigureSRFan>(c, 9, CPoint(70 + 210 * i, 440), CPoint(230 + 210 * i, 120));
            ApplyFan(fan, codes[size_t(shown[i])]);
            fan->m_crColor = i % 2 ? 0x00FF00 : 0xFFFF;
        }
        c.Repaint();
        // Read after the repaint, since ApplyFan sets only the switches and nothing here computes
        // the code by hand. It also confirms that the table from FanSettingsByCode leads back to
        // the codes it was built from.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<CFigureSRFan*>(c.pane.m_arrDrawFigures[i])->m_nCode, shown[i]);
        SaveWindowPng(c.top.GetSafeHwnd(), "drawtools_gallery_srfans");
    }
}

// Image marks and the note erase by having the pane repaint their box without them: the
// selection frame lies inside that box, and nothing outside it is touched.
TEST_F(FigurePaintTest, SelectedMarksEraseWithinTheirBox)
{
    DrawChart c;
    c.Repaint();
    const auto empty = ClientPixels(c.Hwnd());
    const UNIKDATA& b = c.bars[250];
    // The order matters: the marks enter the pane in this order, so the one being erased below is
    // always at index 0, and element 2 is the note.
    std::vector<CDrawFigure*> marks = {
        NewDrawingFigure(2, 300, 200, c.pane.Host(), &c.pane, 1),
        NewDrawingFigure(3, 330, 200, c.pane.Host(), &c.pane, 2),
        NewDrawingFigure(10, 360, 260, c.pane.Host(), &c.pane, 3),
        new CMinSigFigure(_VALUE_INDEX_CTRL_POINT {b.high, 250, 1, b.date, 0}, 2, 0, 0, 0, b.date, 0, c.pane.Host(),
                          &c.pane, CString()),
    };
    static_cast<CFigureText*>(marks[2])->m_strText = u"支撑";
    static_cast<CFigureText*>(marks[2])->m_bEditing = 0;
    for (CDrawFigure* m : marks) {
        m->m_bSelected = 1;
        c.Add(m);
    }
    c.Repaint();
    EXPECT_NE(ClientPixels(c.Hwnd()), empty);
    for (CDrawFigure* m : marks) {
        // Erasing comes first, while the mark is still in the pane's array, because the pane
        // repaints the box and leaves that figure out. Only then is the pointer removed, and the
        // figure deleted last, so the array never holds a dangling pointer.
        m->EraseFigure();
        c.pane.m_arrDrawFigures.RemoveAt(0); // as the pane takes it out after erasing
        delete m;
    }
    // Lets repaints still waiting in the message queue run before the final picture is taken.
    PumpMessages();
    const auto after = ClientPixels(c.Hwnd());
    // Pixels are stored row by row in a window 640 wide: index 128300 is 200 full rows plus 300,
    // so (300, 200). The loop ends at the first difference to report one failure instead of
    // thousands.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != empty[i]) {
            ADD_FAILURE() << "residue at (" << i % 640 << ", " << i / 640 << ")";
            break;
        }
    // Back at -1, no figure is being left out; any other value would keep one missing from later
    // repaints.
    EXPECT_EQ(c.pane.m_nSkipDrawFigure, -1);
}
