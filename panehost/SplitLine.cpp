// The split tree: size queries, placement, geometry and editing.
#include "panehost/SplitLine.h"

#include <algorithm>

#include "panehost/BaseUnitWnd.h"

// Keeps a binary tree whose inner nodes are split lines and whose leaves are unit windows, and
// turns a rectangle into window positions. Size queries combine the limits in the units' records
// from the leaves up; ModifyWindow2 goes down, dividing each rectangle by fixed sizes and m_dRate.
// GetViewRect reads the outcome back from the real windows, and ReCalRate turns it into rates
// again. During a placement the size queries without an argument are remembered per node, so
// whatever alters a unit's limits or visibility must raise the generation. The tree links units
// but does not own them.
CSplitLine* CSplitLine::m_pRoot = nullptr;

namespace {
// Placements in progress (they nest) and the generation of the sizes kept meanwhile.
int g_placing = 0;
// Raising this number outdates the remembered sizes of all nodes at once, without a walk through
// the tree.
unsigned g_placingGen = 0;
enum
{
    // Each value is both an index into m_memo and a bit in m_memoHave, so a new one needs room in
    // both.
    kMinW,
    kMinH,
    kMaxW,
    kMaxH,
    kFixW,
    kFixH
};

// Marks a placement for as long as it lives. Only the outermost one starts a new generation;
// nested ones go on using the sizes already remembered. The destructor lowers the count on every
// way out of ModifyWindow2.
struct Placing
{
    Placing()
    {
        if (g_placing++ == 0)
            ++g_placingGen;
    }
    ~Placing() { --g_placing; }
};

// Limits of a unit made without a placement record.
const CBaseUnitInfo& DefaultInfo()
{
    static const CBaseUnitInfo info;
    return info;
}
} // namespace

CSplitLine::CSplitLine(NodeType type, bool movable, CWnd* owner)
    : m_nNodeType(type), m_bMovable(movable), m_pOwner(owner)
{}

CSplitLine::~CSplitLine()
{
    // Units are unlinked first, so the deletes below reach inner nodes only.
    ReleaseWnd();
    CSplitLine* first = m_pFirst;
    CSplitLine* second = m_pSecond;
    // The slots are emptied before the deletes, so a child's destructor finds no slot that still
    // points to it.
    m_pFirst = m_pSecond = nullptr;
    delete first;
    delete second;
    // A node that goes while still linked leaves no dangling pointer behind.
    if (m_pParent) {
        if (m_pParent->m_pFirst == this)
            m_pParent->m_pFirst = nullptr;
        if (m_pParent->m_pSecond == this)
            m_pParent->m_pSecond = nullptr;
    }
    if (m_pRoot == this)
        m_pRoot = nullptr;
}

// Takes every unit out of this subtree and leaves the inner nodes in place. Units are neither
// deleted nor hidden.
void CSplitLine::ReleaseWnd()
{
    for (CSplitLine** slot : {&m_pFirst, &m_pSecond}) {
        CSplitLine* child = *slot;
        if (!child)
            continue;
        if (child->GetBaseUnitWnd()) {
            // A global unit may have moved to another frame's tree meanwhile.
            if (child->m_pParent == this)
                child->m_pParent = nullptr;
            *slot = nullptr;
        } else {
            child->ReleaseWnd();
        }
    }
}

// Sets the links in both directions; either child may be null. Nodes that stood in the slots
// before are neither deleted nor unlinked.
void CSplitLine::SetChildren(CSplitLine* first, CSplitLine* second)
{
    m_pFirst = first;
    m_pSecond = second;
    if (first)
        first->m_pParent = this;
    if (second)
        second->m_pParent = this;
}

// Returns the unit's live record rather than a copy, so changed limits count at the next query
// that is not answered from memory. A leaf without a unit or record gets the default limits.
const CBaseUnitInfo& CSplitLine::LeafInfo()
{
    CBaseUnitWnd* unit = GetBaseUnitWnd();
    return unit && unit->m_pInfo ? *unit->m_pInfo : DefaultInfo();
}

bool CSplitLine::LeafVisible()
{
    CBaseUnitWnd* unit = GetBaseUnitWnd();
    // IsWindowVisible also looks at the parent windows, so a shown unit inside a hidden frame
    // counts as not visible.
    return unit && unit->m_hWnd && unit->IsWindowVisible();
}

template <class F> int CSplitLine::Memo(int which, F compute)
{
    // Outside a placement nothing is remembered, because limits and visibility may change between
    // any two calls.
    if (g_placing == 0)
        return compute();
    // A node whose stamp differs from the current generation drops all its remembered sizes
    // together.
    if (m_memoGen != g_placingGen) {
        m_memoGen = g_placingGen;
        m_memoHave = 0;
    }
    if (!(m_memoHave & (1u << which))) {
        m_memo[which] = compute();
        m_memoHave |= 1u << which;
    }
    return m_memo[which];
}

// ---- size queries ----
// A missing child answers like a hidden one.

namespace {
template <class F> int Of(CSplitLine* n, F f) { return n ? f(n) : 0; }
template <class F> double RateOf(CSplitLine* n, F f) { return n ? f(n) : 0.0; }
} // namespace

int CSplitLine::GetMinWidth()
{
    return Memo(kMinW, [&]() -> int {
        if (!m_bShown)
            return 0;
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return LeafInfo().m_nWidthMin;
        // Side by side the minimums add up, one above the other the larger one counts: 100 and 150
        // give 250 for a vertical line and 150 for a horizontal one.
        int a = Of(m_pFirst, [](CSplitLine* n) { return n->GetMinWidth(); });
        int b = Of(m_pSecond, [](CSplitLine* n) { return n->GetMinWidth(); });
        return m_nNodeType == NODE_VLINE ? a + b : std::max(a, b);
    });
}

int CSplitLine::GetMinHeight()
{
    return Memo(kMinH, [&]() -> int {
        if (!m_bShown)
            return 0;
        // Unlike the width, a unit's minimum height counts only while its window is visible. A
        // placement that shows units therefore changes the result, which is why ModifyWindow may
        // place twice.
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return LeafVisible() ? LeafInfo().m_nHeightMin : 0;
        int a = Of(m_pFirst, [](CSplitLine* n) { return n->GetMinHeight(); });
        int b = Of(m_pSecond, [](CSplitLine* n) { return n->GetMinHeight(); });
        return m_nNodeType == NODE_HLINE ? a + b : std::max(a, b);
    });
}

// The variants with an argument add up the children on lines of type t and take the larger child
// elsewhere, passing t down unchanged. They are not remembered, as the result depends on t, and
// the heights here ignore whether a unit is visible.
#define QV_TYPED_QUERY(Name, field)                                       \
    int CSplitLine::Name(NodeType t)                                      \
    {                                                                     \
        if (!m_bShown)                                                    \
            return 0;                                                     \
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())                 \
            return LeafInfo().field;                                      \
        int a = Of(m_pFirst, [t](CSplitLine* n) { return n->Name(t); });  \
        int b = Of(m_pSecond, [t](CSplitLine* n) { return n->Name(t); }); \
        return m_nNodeType == t ? a + b : std::max(a, b);                 \
    }
QV_TYPED_QUERY(GetMinWidth, m_nWidthMin)
QV_TYPED_QUERY(GetMinHeight, m_nHeightMin)
QV_TYPED_QUERY(GetMaxWidth, m_nWidthMax)
QV_TYPED_QUERY(GetMaxHeight, m_nHeightMax)
#undef QV_TYPED_QUERY

int CSplitLine::GetMaxWidth()
{
    return Memo(kMaxW, [&]() -> int {
        // A hidden node answers 0 here and in GetMinWidth, so its limits meet and it counts as
        // fixed at width 0; the neighbour gets its space.
        if (!m_bShown)
            return 0;
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return LeafInfo().m_nWidthMax;
        if (m_nNodeType == NODE_VLINE)
            return Of(m_pFirst, [](CSplitLine* n) { return n->GetMaxWidth(NODE_VLINE); }) +
                   Of(m_pSecond, [](CSplitLine* n) { return n->GetMaxWidth(NODE_VLINE); });
        return std::max(Of(m_pFirst, [](CSplitLine* n) { return n->GetMaxWidth(NODE_HLINE); }),
                        Of(m_pSecond, [](CSplitLine* n) { return n->GetMaxWidth(NODE_HLINE); }));
    });
}

int CSplitLine::GetMaxHeight()
{
    return Memo(kMaxH, [&]() -> int {
        if (!m_bShown)
            return 0;
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return LeafInfo().m_nHeightMax;
        if (m_nNodeType == NODE_HLINE)
            return Of(m_pFirst, [](CSplitLine* n) { return n->GetMaxHeight(NODE_HLINE); }) +
                   Of(m_pSecond, [](CSplitLine* n) { return n->GetMaxHeight(NODE_HLINE); });
        return std::max(Of(m_pFirst, [](CSplitLine* n) { return n->GetMaxHeight(NODE_VLINE); }),
                        Of(m_pSecond, [](CSplitLine* n) { return n->GetMaxHeight(NODE_VLINE); }));
    });
}

int CSplitLine::GetWidthFixed()
{
    return Memo(kFixW, [&]() -> int {
        // The fixed width is the part that resizing cannot share out. Beside a unit fixed at 120,
        // one that ranges from 100 to 1000 adds 0: the line's limits are 220 and 1120, they
        // differ, and the children's 120 + 0 gives 120.
        int maxW = GetMaxWidth();
        if (maxW == GetMinWidth())
            return maxW;
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return 0;
        int a = Of(m_pFirst, [](CSplitLine* n) { return n->GetWidthFixed(); });
        int b = Of(m_pSecond, [](CSplitLine* n) { return n->GetWidthFixed(); });
        return m_nNodeType == NODE_VLINE ? a + b : std::max(a, b);
    });
}

int CSplitLine::GetHeightFixed()
{
    return Memo(kFixH, [&]() -> int {
        // A unit with both height limits at 30 counts as fixed only once it is visible. Before
        // that its minimum is 0, the limits differ, and it adds 0 here.
        int maxH = GetMaxHeight();
        if (maxH == GetMinHeight())
            return maxH;
        if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
            return 0;
        int a = Of(m_pFirst, [](CSplitLine* n) { return n->GetHeightFixed(); });
        int b = Of(m_pSecond, [](CSplitLine* n) { return n->GetHeightFixed(); });
        return m_nNodeType == NODE_HLINE ? a + b : std::max(a, b);
    });
}

double CSplitLine::GetWidthRate()
{
    // Rates do not look at m_bShown, so a hidden unit still counts with its share.
    if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
        return LeafInfo().m_dRateWidth;
    double a = RateOf(m_pFirst, [](CSplitLine* n) { return n->GetWidthRate(); });
    double b = RateOf(m_pSecond, [](CSplitLine* n) { return n->GetWidthRate(); });
    return m_nNodeType == NODE_VLINE ? a + b : std::max(a, b);
}

double CSplitLine::GetHeightRate()
{
    if (m_nNodeType == NODE_LEAF || GetBaseUnitWnd())
        return LeafInfo().m_dRateHeight;
    double a = RateOf(m_pFirst, [](CSplitLine* n) { return n->GetHeightRate(); });
    double b = RateOf(m_pSecond, [](CSplitLine* n) { return n->GetHeightRate(); });
    return m_nNodeType == NODE_HLINE ? a + b : std::max(a, b);
}

// ---- geometry ----

CRect CSplitLine::MergeRect(CRect a, CRect b)
{
    // An empty rectangle, such as that of a hidden child, is left out so that it cannot stretch
    // the union towards the origin. If both are empty, b is returned as it is.
    if (a.IsRectEmpty())
        return b;
    if (b.IsRectEmpty())
        return a;
    CRect u;
    u.UnionRect(&a, &b);
    return u;
}

CRect CSplitLine::GetViewRect()
{
    if (!m_bShown)
        return CRect(0, 0, 0, 0);
    // The answer comes from the window itself, not from the position stored in its record, and is
    // in the client coordinates of the unit's parent.
    if (CBaseUnitWnd* unit = GetBaseUnitWnd()) {
        if (!unit->m_hWnd)
            return CRect(0, 0, 0, 0);
        CRect r;
        unit->GetWindowRect(&r);
        if (CWnd* parent = unit->GetParent())
            parent->ScreenToClient(&r);
        return r;
    }
    // An inner node has no rectangle of its own; it covers whatever its children cover now.
    CRect a = m_pFirst ? m_pFirst->GetViewRect() : CRect(0, 0, 0, 0);
    CRect b = m_pSecond ? m_pSecond->GetViewRect() : CRect(0, 0, 0, 0);
    return MergeRect(a, b);
}

bool CSplitLine::GetSplitLineRect(CRect& r)
{
    if (IsLeaf() || GetBaseUnitWnd())
        return false;
    CRect a = m_pFirst ? m_pFirst->GetViewRect() : CRect(0, 0, 0, 0);
    CRect b = m_pSecond ? m_pSecond->GetViewRect() : CRect(0, 0, 0, 0);
    if (m_nNodeType == NODE_VLINE) {
        r.SetRect(a.right, a.top, b.left, b.bottom);
        int gap = b.left - a.right;
        // A narrow gap is widened so that the mouse can catch it. With both edges at 300 the gap
        // is 0, each side grows by 5 / 2 = 2, and the line reaches from 298 to 302.
        if (gap < 5)
            r.InflateRect((5 - gap) / 2, 0);
    } else {
        r.SetRect(a.left, a.bottom, b.right, b.top);
        int gap = b.top - a.bottom;
        if (gap < 3)
            r.InflateRect(0, (5 - gap) / 2);
    }
    return true;
}

bool CSplitLine::GetSplitLinePos(CPoint& from, CPoint& to)
{
    if (IsLeaf() || GetBaseUnitWnd())
        return false;
    // The line is taken to lie on the near edge of the second child, the left one for a vertical
    // line and the top one for a horizontal line.
    CRect b = m_pSecond ? m_pSecond->GetViewRect() : CRect(0, 0, 0, 0);
    from = CPoint(b.left, b.top);
    to = m_nNodeType == NODE_VLINE ? CPoint(b.left, b.bottom) : CPoint(b.right, b.top);
    return true;
}

CSplitLine* CSplitLine::HitTest(CPoint p)
{
    if (IsLeaf() || GetBaseUnitWnd())
        return nullptr;
    CRect r;
    // The outer line is tested before those inside it, so it wins where they overlap. A line that
    // cannot be moved is passed over, but the search still goes on below it.
    if (m_bMovable && GetSplitLineRect(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
        return this;
    if (m_pFirst)
        if (CSplitLine* hit = m_pFirst->HitTest(p))
            return hit;
    return m_pSecond ? m_pSecond->HitTest(p) : nullptr;
}

// ---- layout ----

void CSplitLine::ModifyWindow2(CRect rect, NodeType t)
{
    // Keeps the size queries remembered for the whole descent; without it each level would compute
    // the sizes of its subtree again.
    Placing placing;
    CSplitLine* node = this;
    for (;;) {
        if (CBaseUnitWnd* unit = node->GetBaseUnitWnd()) {
            // The record gets the new rectangle before the unit is activated or moved, so code
            // that runs in the unit during those calls already finds it there.
            if (CBaseUnitInfo* info = unit->m_pInfo) {
                info->m_nX = rect.left;
                info->m_nY = rect.top;
                info->m_nCX = rect.Width();
                info->m_nCY = rect.Height();
            }
            // Activation happens at the first placement only; the flag is set before the call, so
            // a placement started from inside it does not activate the unit again.
            if (!unit->m_bActive) {
                unit->m_bActive = true;
                unit->ProcessActivate2(true);
                ++g_placingGen; // the unit may have changed its limits
            }
            if (unit->m_hWnd) {
                // The style bit has to be read before SetWindowPos, which also shows the window.
                bool shown = unit->GetStyle() & WS_VISIBLE;
                unit->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW);
                if (!shown)
                    ++g_placingGen; // its height now counts
            }
            return;
        }
        CSplitLine* a = node->m_pFirst;
        CSplitLine* b = node->m_pSecond;
        if (!a && !b)
            return;
        CRect rectA, rectB;
        if (node->m_nNodeType == NODE_VLINE) {
            // A missing child takes no space, as a hidden one.
            int x;
            // A first child of fixed width comes before everything else: it keeps its width and
            // the second takes the rest, even if that one is fixed too. A fixed second child is
            // measured from the right edge. Otherwise the fixed parts are set aside and m_dRate
            // divides what remains: in 0 to 1000, with 100 fixed inside the first child and a rate
            // of 0.5, x is 100 + 900 * 0.5 = 550.
            if (!a || a->GetMaxWidth() == a->GetMinWidth())
                x = rect.left + (a ? a->GetWidthFixed() : 0);
            else if (!b || b->GetMaxWidth() == b->GetMinWidth())
                x = rect.right - (b ? b->GetWidthFixed() : 0);
            else
                x = (int)(rect.left + (a ? a->GetWidthFixed() : 0) +
                          (rect.right - rect.left - node->GetWidthFixed()) * node->m_dRate);
            rectB.SetRect(x, rect.top, rect.right, rect.bottom);
            rectA.SetRect(rect.left, rect.top, x, rect.bottom);
        } else {
            int y;
            // The same rules as for the width, from top to bottom. A unit that is not visible yet
            // has a minimum height of 0 and so is usually not seen as fixed in the first pass.
            if (!a || a->GetMaxHeight() == a->GetMinHeight())
                y = rect.top + (a ? a->GetHeightFixed() : 0);
            else if (!b || b->GetMaxHeight() == b->GetMinHeight())
                y = rect.bottom - (b ? b->GetHeightFixed() : 0);
            else
                y = (int)(rect.top + (a ? a->GetHeightFixed() : 0) +
                          (rect.bottom - rect.top - node->GetHeightFixed()) * node->m_dRate);
            rectB.SetRect(rect.left, y, rect.right, rect.bottom);
            rectA.SetRect(rect.left, rect.top, rect.right, y);
        }
        // The second child is placed by recursion and the first by going round the loop. If a unit
        // shown on the second side raised the generation, the sizes on the first side are computed
        // afresh.
        if (b)
            b->ModifyWindow2(rectB, t);
        if (!a)
            return;
        node = a;
        rect = rectA;
    }
}

bool CSplitLine::AllLeavesVisible()
{
    // A missing child, or a leaf without a unit, does not count as invisible, so it never causes a
    // second pass.
    if (GetBaseUnitWnd())
        return LeafVisible();
    return (!m_pFirst || m_pFirst->AllLeavesVisible()) && (!m_pSecond || m_pSecond->AllLeavesVisible());
}

// Placing twice lets the heights of units that the first pass showed count in the second. When
// every unit is visible already, the first pass changes nothing the second depends on, and its
// moves would only resize every window twice.
void CSplitLine::ModifyWindow(CRect r)
{
    if (!AllLeavesVisible()) {
        // The first pass keeps the present width and takes the new top and bottom; its purpose is
        // to show the units, so that their heights count in the pass below.
        CRect c = GetViewRect();
        ModifyWindow2(CRect(c.left, r.top, c.right, r.bottom), m_nNodeType);
    }
    ModifyWindow2(r, m_nNodeType);
}

void CSplitLine::ModifyWindow()
{
    // Taken once before any window moves, so both passes fill the same area.
    CRect c = GetViewRect();
    if (!AllLeavesVisible())
        ModifyWindow2(c, m_nNodeType);
    ModifyWindow2(c, m_nNodeType);
}

// Sets the rate of the first node with this name, searching depth first, and lays out only that
// node's area. Returns the former rate, or -1 when the name is not in this subtree.
double CSplitLine::ModifyWindow(CString name, double rate)
{
    if (m_strName == name) {
        double old = m_dRate;
        m_dRate = rate;
        ModifyWindow(GetViewRect());
        return old;
    }
    if (m_pFirst)
        if (double r = m_pFirst->ModifyWindow(name, rate); r != -1)
            return r;
    if (m_pSecond)
        return m_pSecond->ModifyWindow(name, rate);
    return -1;
}

// Reverses the division in ModifyWindow2, so that the next layout reproduces what is on the
// screen. A line that cannot be moved keeps its rate, but the lines below it are still visited.
void CSplitLine::ReCalRate()
{
    if (m_bMovable && !IsLeaf() && !GetBaseUnitWnd() && m_pFirst && m_pSecond && m_pFirst->m_bShown &&
        m_pSecond->m_bShown) {
        // A line beside a hidden child keeps its rate: the child gets its share back when shown.
        CRect all = GetViewRect();
        CRect first = m_pFirst->GetViewRect();
        double free, part;
        if (m_nNodeType == NODE_VLINE) {
            free = all.Width() - GetWidthFixed();
            // For a width of 1000 with 100 fixed inside a first child that is now 550 wide, the
            // rate is (550 - 100) / (1000 - 100) = 0.5. Both values are doubles, so the division
            // keeps its fraction.
            part = first.Width() - m_pFirst->GetWidthFixed();
        } else {
            free = all.Height() - GetHeightFixed();
            part = first.Height() - m_pFirst->GetHeightFixed();
        }
        // Nothing to share out: the old rate stands.
        if (free != 0)
            m_dRate = part / free;
    }
    if (m_pFirst)
        m_pFirst->ReCalRate();
    if (m_pSecond)
        m_pSecond->ReCalRate();
}

// ---- editing ----

void CSplitLine::Swap(CSplitLine*& slot, CBaseUnitWnd* unit, bool hideFirst)
{
    CBaseUnitWnd* old = slot->GetBaseUnitWnd();
    if (old == unit)
        return;
    CRect r(0, 0, 0, 0);
    if (old->m_hWnd) {
        old->GetWindowRect(&r);
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->ScreenToClient(&r);
    }
    auto hideOld = [&] {
        if (old->m_hWnd)
            old->ShowWindow(SW_HIDE);
        // Told before its active flag is cleared: a unit that acts only while active still
        // drops its standing requests.
        old->ProcessActivate2(false);
        old->ProcessActivate(false);
    };
    if (hideFirst)
        hideOld();
    unit->CSplitLine::m_bShown = old->CSplitLine::m_bShown;
    unit->m_pParent = this;
    slot = unit;
    old->m_pParent = nullptr;
    if (unit->m_hWnd)
        unit->ShowWindow(SW_SHOW);
    // Activation runs in the opposite order to the one used for hiding.
    unit->ProcessActivate(true);
    unit->ProcessActivate2(true);
    if (unit->m_hWnd)
        unit->MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
    if (!hideFirst)
        hideOld();
}

// Looks for a unit called name among the direct children, then deeper, and shows the new unit
// before hiding the old one. An inner node of that name is not replaced.
bool CSplitLine::Replace(CString name, CBaseUnitWnd* unit)
{
    if (!unit)
        return false;
    for (CSplitLine** slot : {&m_pFirst, &m_pSecond}) {
        if (*slot && (*slot)->m_strName == name && (*slot)->GetBaseUnitWnd()) {
            Swap(*slot, unit, false);
            return true;
        }
    }
    if (m_pFirst && m_pFirst->Replace(name, unit))
        return true;
    return m_pSecond && m_pSecond->Replace(name, unit);
}

bool CSplitLine::Replace(CBaseUnitWnd* old, CBaseUnitWnd* unit)
{
    if (!old || !unit)
        return false;
    // The place is found by the old unit's name, not by its pointer. True is also returned when
    // unit already stands there and Swap has nothing to do.
    const CString& name = old->m_strName;
    for (CSplitLine** slot : {&m_pFirst, &m_pSecond}) {
        if (*slot && (*slot)->m_strName == name && (*slot)->GetBaseUnitWnd()) {
            Swap(*slot, unit, true);
            return true;
        }
    }
    if (m_pFirst && m_pFirst->Replace(old, unit))
        return true;
    return m_pSecond && m_pSecond->Replace(old, unit);
}

bool CSplitLine::Replace(CString split, bool first, CBaseUnitWnd* unit)
{
    if (!unit)
        return false;
    if (m_strName == split && !GetBaseUnitWnd()) {
        CSplitLine*& slot = first ? m_pFirst : m_pSecond;
        // A side that holds another split line is left alone, and the search goes on further down.
        if (slot && slot->GetBaseUnitWnd()) {
            Swap(slot, unit, false);
            return true;
        }
    }
    if (m_pFirst && m_pFirst->Replace(split, first, unit))
        return true;
    return m_pSecond && m_pSecond->Replace(split, first, unit);
}

// Sets the flag on the line that has child as a direct child, be it a unit or another line. The
// flag decides whether HitTest can find the line and whether ReCalRate updates its rate.
bool CSplitLine::EnableMove(CString child, bool movable)
{
    if ((m_pFirst && m_pFirst->m_strName == child) || (m_pSecond && m_pSecond->m_strName == child)) {
        m_bMovable = movable;
        return true;
    }
    if (m_pFirst && m_pFirst->EnableMove(child, movable))
        return true;
    return m_pSecond && m_pSecond->EnableMove(child, movable);
}

bool CSplitLine::EnableMove(CString split, bool first, bool movable)
{
    // The flag belongs to the line, so both sides share it; first only requires that a child
    // exists on that side.
    if (m_strName == split && (first ? m_pFirst : m_pSecond)) {
        m_bMovable = movable;
        return true;
    }
    if (m_pFirst && m_pFirst->EnableMove(split, first, movable))
        return true;
    return m_pSecond && m_pSecond->EnableMove(split, first, movable);
}

// Finds a unit by the name of its line and its side, the same address that Replace takes. A side
// that is empty or holds another line does not end the search; null means that no unit was found.
CBaseUnitWnd* CSplitLine::FindBaseUnitWnd(CString split, bool first)
{
    if (m_strName == split && !GetBaseUnitWnd()) {
        CSplitLine* child = first ? m_pFirst : m_pSecond;
        if (child && child->GetBaseUnitWnd())
            return child->GetBaseUnitWnd();
    }
    if (m_pFirst)
        if (CBaseUnitWnd* u = m_pFirst->FindBaseUnitWnd(split, first))
            return u;
    return m_pSecond ? m_pSecond->FindBaseUnitWnd(split, first) : nullptr;
}
