// The split tree: where units go for a tree, its rates and the units' limits (a table); the hit
// rectangles of lines; hiding and showing neighbours; rates after a drag; swapping units in and
// out; locking lines; and that the tree never owns its units.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "UnitFixtures.h"
#include "testing/UiInput.h"

using namespace unittest;

namespace {

// Builds trees from texts such as "H.25(A,V.5(B,C))": V and H lines with their rates, units by
// letter. Units are children of the host; the tree lives in the host's client coordinates.
struct Forest
{
    Host host;
    std::map<char, std::unique_ptr<OwnedUnit>> units;
    CSplitLine* root = nullptr;
    int lines = 0;

    ~Forest() { delete root; }

    OwnedUnit& Unit(char c)
    {
        auto& u = units[c];
        if (!u) {
            char16_t name[2] = {char16_t(c), 0};
            u = std::make_unique<OwnedUnit>(&host, name);
        }
        return *u;
    }

    CSplitLine* Parse(const std::string& s, size_t& i)
    {
        char c = s[i++];
        if (c != 'V' && c != 'H')
            return Unit(c).unit;
        size_t open = s.find('(', i);
        double rate = std::stod(s.substr(i, open - i));
        i = open + 1;
        auto* line = new CSplitLine(c == 'H' ? NODE_HLINE : NODE_VLINE, true, &host);
        line->SetName(CString(CStringA(("S" + std::to_string(++lines)).c_str())));
        line->SetRate(rate);
        CSplitLine* a = Parse(s, i);
        ++i; // ','
        CSplitLine* b = Parse(s, i);
        ++i; // ')'
        line->SetChildren(a, b);
        return line;
    }

    void Build(const std::string& tree)
    {
        size_t i = 0;
        root = Parse(tree, i);
        CSplitLine::m_pRoot = root;
    }

    std::string Rects()
    {
        std::ostringstream out;
        for (auto& [c, u] : units) {
            CRect r = u->Rect();
            out << c << '=' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ';';
        }
        return out.str();
    }
};

struct PlacementCase
{
    const char* what;
    const char* tree;
    // unit letter -> {width min, width max, height min, height max}; '-' entries hide the unit
    std::map<char, std::array<int, 4>> limits;
    const char* hidden;
    CRect client;
    const char* expected;
};

TEST(SplitTree, PlacesUnitsByRatesAndLimits)
{
    const std::vector<PlacementCase> cases = {
        {"801 pixels split in half", "V.5(A,B)", {}, "", {0, 0, 801, 600}, "A=0,0,400,600;B=400,0,801,600;"},
        {"fixed first width",
         "V.5(A,B)",
         {{'A', {200, 200, 0, 10000}}},
         "",
         {0, 0, 1000, 600},
         "A=0,0,200,600;B=200,0,1000,600;"},
        {"fixed width kept when the view grows",
         "V.5(A,B)",
         {{'A', {200, 200, 0, 10000}}},
         "",
         {0, 0, 1400, 600},
         "A=0,0,200,600;B=200,0,1400,600;"},
        {"fixed second width",
         "V.5(A,B)",
         {{'B', {150, 150, 0, 10000}}},
         "",
         {0, 0, 1000, 600},
         "A=0,0,850,600;B=850,0,1000,600;"},
        {"horizontal rate truncated", "H.3(A,B)", {}, "", {0, 0, 800, 601}, "A=0,0,800,180;B=0,180,800,601;"},
        {"fixed height",
         "H.5(A,B)",
         {{'A', {0, 10000, 100, 100}}},
         "",
         {0, 0, 800, 600},
         "A=0,0,800,100;B=0,100,800,600;"},
        {"nested lines",
         "H.25(A,V.5(B,C))",
         {},
         "",
         {0, 0, 800, 600},
         "A=0,0,800,150;B=0,150,400,600;C=400,150,800,600;"},
        {"fixed extent leaves the rest to the rate",
         "V.5(A,V.5(B,C))",
         {{'B', {100, 100, 0, 10000}}},
         "",
         {0, 0, 1000, 600},
         "A=0,0,450,600;B=450,0,550,600;C=550,0,1000,600;"},
        {"hidden right neighbour gives its space",
         "V.5(A,B)",
         {},
         "B",
         {0, 0, 801, 600},
         "A=0,0,801,600;B=801,0,801,600;"},
        {"hidden upper neighbour gives its space", "H.5(A,B)", {}, "A", {0, 0, 800, 600}, "A=0,0,800,0;B=0,0,800,600;"},
        {"hidden subtree",
         "H.5(A,V.5(B,C))",
         {},
         "BC",
         {0, 10, 800, 610},
         "A=0,10,800,610;B=0,610,0,610;C=0,610,800,610;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forest f;
        f.Build(c.tree);
        for (auto& [letter, l] : c.limits) {
            CBaseUnitInfo* info = f.Unit(letter).info.get();
            info->m_nWidthMin = l[0], info->m_nWidthMax = l[1], info->m_nHeightMin = l[2], info->m_nHeightMax = l[3];
        }
        for (const char* h = c.hidden; *h; ++h)
            f.Unit(*h).unit->SetShown(false);
        // Twice, as the view does: heights count once units are visible.
        f.root->ModifyWindow(c.client);
        EXPECT_EQ(f.Rects(), c.expected);
    }
}

TEST(SplitTree, PlacementWritesRecordsAndActivatesOnce)
{
    Forest f;
    f.Build("V.5(A,B)");
    Journal().clear();
    f.root->ModifyWindow2(CRect(0, 0, 801, 600), NODE_VLINE);
    f.root->ModifyWindow2(CRect(0, 0, 600, 600), NODE_VLINE);
    EXPECT_EQ(Journal(), (std::vector<std::string> {"B:act1", "A:act1"}));
    const CBaseUnitInfo& b = *f.Unit('B').info;
    EXPECT_EQ(CRect(b.m_nX, b.m_nY, b.m_nX + b.m_nCX, b.m_nY + b.m_nCY), CRect(300, 0, 600, 600));
    EXPECT_TRUE(f.Unit('A').unit->IsWindowVisible());
    EXPECT_TRUE(f.Unit('A').unit->IsActive());
}

TEST(SplitTree, LineRectanglesAreWidenedForTheMouse)
{
    struct Case
    {
        const char* tree;
        CRect a, b, expected;
    } cases[] = {
        {"V.5(A,B)", {0, 0, 100, 100}, {100, 0, 200, 100}, {98, 0, 102, 100}}, // touching: 4 wide
        {"V.5(A,B)", {0, 0, 100, 100}, {103, 0, 200, 100}, {99, 0, 104, 100}}, // 3-pixel gap: 5 wide
        {"H.5(A,B)", {0, 0, 100, 50}, {0, 51, 100, 100}, {0, 48, 100, 53}},    // 1-pixel gap: 5 high
    };
    for (const auto& c : cases) {
        Forest f;
        f.Build(c.tree);
        f.Unit('A').unit->MoveWindow(&c.a);
        f.Unit('B').unit->MoveWindow(&c.b);
        CRect r;
        ASSERT_TRUE(f.root->GetSplitLineRect(r));
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(f.root->HitTest(r.TopLeft()), f.root);
        EXPECT_EQ(f.root->HitTest(CPoint(r.right, r.top)), nullptr);
        f.root->SetMovable(false);
        EXPECT_EQ(f.root->HitTest(r.TopLeft()), nullptr);
        EXPECT_FALSE(f.Unit('A').unit->GetSplitLineRect(r)); // a unit has no line
    }
}

TEST(SplitTree, NeighboursHideShowAndShare)
{
    Forest f;
    f.Build("H.5(C,V.5(A,B))");
    f.root->ModifyWindow2(CRect(0, 0, 801, 600), NODE_HLINE);
    TestUnit* a = f.Unit('A').unit;
    TestUnit* b = f.Unit('B').unit;
    EXPECT_EQ(a->GetSplitLine(DV_RIGHT), b);
    EXPECT_EQ(b->GetSplitLine(DV_LEFT), a);
    EXPECT_EQ(a->GetSplitLine(DV_TOP), f.Unit('C').unit); // up through the vertical line
    EXPECT_EQ(a->GetSplitLine(DV_LEFT), nullptr);
    EXPECT_EQ(a->GetSplitName(DV_RIGHT), CString(u"S2"));
    EXPECT_EQ(a->GetSplitName(DV_TOP), CString(u"S1"));

    EXPECT_FALSE(a->GetHideShowState(DV_RIGHT));
    EXPECT_FALSE(a->Hide(DV_RIGHT)); // the neighbour's new state
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 300, 801, 600));
    EXPECT_TRUE(a->GetHideShowState(DV_RIGHT));
    EXPECT_FALSE(a->m_bNeighbourShown[DV_RIGHT]);
    // HideShow toggles from the remembered state and answers the new one as a number.
    EXPECT_EQ(a->HideShow(DV_RIGHT), 1.0);
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 300, 400, 600));
    EXPECT_EQ(f.Unit('B').Rect(), CRect(400, 300, 801, 600));
    EXPECT_EQ(a->HideShow(DV_RIGHT), 0.0);
    EXPECT_EQ(a->HideShow((DIRECT_VALUE)7), 0.0);
    EXPECT_FALSE(a->Show((DIRECT_VALUE)-1));
    // No neighbour on that side: the request fails.
    EXPECT_FALSE(a->ProcessModifyWindow(DV_LEFT, true));
    EXPECT_TRUE(a->ProcessModifyWindow(DV_LEFT, false));
    a->Show(DV_RIGHT);

    // Shares: the neighbour to the right gets 30 %, the unit 70 %; the old share comes back.
    EXPECT_DOUBLE_EQ(a->ProcessModifyWindow(DV_RIGHT, 0.3), 0.5);
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 300, 560, 600));
    EXPECT_DOUBLE_EQ(b->ProcessModifyWindow(DV_LEFT, 0.5), 0.7);
    EXPECT_EQ(f.root->ModifyWindow(CString(u"nothing"), 0.1), -1);
    EXPECT_EQ(b->ProcessModifyWindow(DV_RIGHT, 0.4), 2.0); // no line there: 1 - (-1)
}

// A neighbour on the tree's outer edge: the tree's rectangle is read before the neighbour's flag
// changes, so hiding it gives the unit its space and showing it again restores the halves.
TEST(SplitTree, AnEdgeNeighbourHidesAndShowsInTheWholeRectangle)
{
    Forest f;
    f.Build("V.5(A,B)");
    f.root->ModifyWindow2(CRect(0, 0, 801, 300), NODE_VLINE);
    TestUnit* a = f.Unit('A').unit;
    ASSERT_EQ(f.Unit('A').Rect(), CRect(0, 0, 400, 300));
    EXPECT_FALSE(a->Hide(DV_RIGHT));
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 0, 801, 300));
    EXPECT_TRUE(a->Show(DV_RIGHT));
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 0, 400, 300));
    EXPECT_EQ(f.Unit('B').Rect(), CRect(400, 0, 801, 300));
}

TEST(SplitTree, RatesAfterADragAndWhereNothingCanMove)
{
    Forest f;
    f.Build("V.5(A,B)");
    f.root->ModifyWindow2(CRect(0, 0, 1000, 600), NODE_VLINE);
    f.root->ModifyWindow(CPoint(300, 10));
    f.root->ReCalRate();
    EXPECT_DOUBLE_EQ(f.root->GetLRate(), 0.3);
    // Released closer to the edge than the minimum: placed at the minimum.
    f.Unit('B').info->m_nWidthMin = 200;
    f.root->ModifyWindow(CPoint(950, 10));
    EXPECT_EQ(f.Unit('B').Rect(), CRect(800, 0, 1000, 600));

    // Both widths fixed: the free extent is 0 and the rate stands.
    Forest g;
    g.Build("V.25(A,B)");
    g.Unit('A').info->m_nWidthMin = g.Unit('A').info->m_nWidthMax = 400;
    g.Unit('B').info->m_nWidthMin = g.Unit('B').info->m_nWidthMax = 600;
    g.root->ModifyWindow2(CRect(0, 0, 1000, 600), NODE_VLINE);
    g.root->ReCalRate();
    EXPECT_EQ(g.root->GetLRate(), 0.25);

    // A line beside a hidden child keeps its rate for when the child comes back.
    Forest h;
    h.Build("H.5(C,V.4(A,B))");
    h.Unit('B').unit->SetShown(false);
    h.root->ModifyWindow2(CRect(0, 0, 1000, 600), NODE_HLINE);
    h.root->ModifyWindow(CPoint(10, 200));
    h.root->ReCalRate();
    EXPECT_DOUBLE_EQ(h.root->GetSecond()->GetLRate(), 0.4);
    EXPECT_NEAR(h.root->GetLRate(), 200.0 / 600, 1e-12);
}

TEST(SplitTree, SwapsUnitsInAndOut)
{
    Forest f;
    f.Build("V.5(A,B)");
    OwnedUnit& spare = f.Unit('C');
    f.root->ModifyWindow2(CRect(0, 0, 800, 600), NODE_VLINE);
    Journal().clear();
    EXPECT_TRUE(f.root->Replace(CString(u"B"), spare.unit));
    EXPECT_EQ(Journal(), (std::vector<std::string> {"C:act1", "B:act0"}));
    // The unit swapped out is told while its active flag is still set: units that act only while
    // active drop their standing requests then.
    EXPECT_TRUE(f.Unit('B').unit->activeWhenTold);
    EXPECT_TRUE(spare.unit->activeWhenTold);
    EXPECT_EQ(spare.Rect(), CRect(400, 0, 800, 600));
    EXPECT_TRUE(spare.unit->IsWindowVisible());
    EXPECT_FALSE(f.Unit('B').unit->IsWindowVisible());
    EXPECT_FALSE(f.Unit('B').unit->IsActive());
    EXPECT_EQ(f.root->GetSecond(), spare.unit);
    EXPECT_EQ(spare.unit->GetParentLine(), f.root);
    EXPECT_TRUE(f.root->Replace(CString(u"C"), spare.unit)); // already there: nothing changes

    Journal().clear();
    EXPECT_TRUE(f.root->Replace(spare.unit, f.Unit('B').unit)); // by object: the old one goes first
    EXPECT_EQ(Journal(), (std::vector<std::string> {"C:act0", "B:act1"}));
    EXPECT_TRUE(f.root->Replace(CString(u"S1"), true, spare.unit)); // first child of S1
    EXPECT_EQ(f.root->GetFirst(), spare.unit);
    EXPECT_EQ(f.root->FindBaseUnitWnd(CString(u"S1"), false), f.Unit('B').unit);
    EXPECT_FALSE(f.root->Replace(CString(u"nobody"), f.Unit('A').unit));
    EXPECT_FALSE(f.root->Replace(CString(u"B"), nullptr));

    EXPECT_TRUE(f.root->EnableMove(CString(u"B"), false));
    EXPECT_FALSE(f.root->IsMovable());
    EXPECT_TRUE(f.root->EnableMove(CString(u"S1"), false, true));
    EXPECT_TRUE(f.root->IsMovable());
    EXPECT_FALSE(f.root->EnableMove(CString(u"nobody"), true));
}

TEST(SplitTree, TreeNeverOwnsItsUnits)
{
    int before = TestUnit::s_alive;
    {
        Forest f;
        f.Build("H.5(A,V.5(B,C))");
        delete f.root;
        f.root = nullptr;
        EXPECT_EQ(TestUnit::s_alive, before + 3);
        EXPECT_EQ(f.Unit('A').unit->GetParentLine(), nullptr);
        EXPECT_EQ(CSplitLine::m_pRoot, nullptr);
    }
    // A unit that goes first leaves no dangling child behind.
    Forest g;
    g.Build("V.5(A,B)");
    g.units.erase('B');
    EXPECT_EQ(g.root->GetSecond(), nullptr);
    g.root->ModifyWindow2(CRect(0, 0, 500, 500), NODE_VLINE);
    EXPECT_EQ(g.Unit('A').Rect(), CRect(0, 0, 500, 500));
}

TEST(SplitTree, DragIndicatorIsInvertedAndLeavesNothing)
{
    Forest f;
    f.Build("V.5(A,B)");
    f.Unit('A').info->m_nWidthMin = 100;
    f.root->ModifyWindow2(CRect(0, 0, 800, 600), NODE_VLINE);
    qvtest::PumpMessages();
    HDC screen = ::GetDC(0);
    auto at = [&](int x, int y) {
        CPoint p(x, y);
        f.host.ClientToScreen(&p);
        return ::GetPixel(screen, p.x, p.y);
    };
    COLORREF clean = at(300, 50);
    f.root->DrawSplitLineByPos(CPoint(300, 50));
    EXPECT_NE(at(300, 50), clean);
    EXPECT_NE(at(301, 500), clean);             // 3 pixels wide, top to bottom
    f.root->DrawSplitLineByPos(CPoint(50, 50)); // closer to A's edge than its minimum: stays
    EXPECT_NE(at(300, 50), clean);
    EXPECT_EQ(at(50, 50), clean);
    f.root->ModifyWindow(CPoint(50, 50)); // released there: erased and clamped
    EXPECT_EQ(at(300, 50), clean);
    EXPECT_EQ(at(299, 500), clean);
    EXPECT_FALSE(f.root->IsIndicatorDrawn());
    EXPECT_EQ(f.Unit('A').Rect(), CRect(0, 0, 100, 600));
    ::ReleaseDC(0, screen);
}

} // namespace
