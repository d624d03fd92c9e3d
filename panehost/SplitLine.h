#pragma once
// The split tree of a frame's style: inner nodes are horizontal or vertical split lines that
// divide their rectangle between two children, leaves are unit windows (CBaseUnitWnd derives from
// CSplitLine). The tree places units by the split rates and the units' size limits, lets the user
// drag movable lines, hides and shows neighbours, swaps units and locks lines.
//
// The tree owns its split nodes, never the units: a node detaches the units below it before it
// deletes its children, so units survive their tree. Nodes are not copied.
#include "panehost/PanehostApi.h"
#include "platform/AfxString.h"
#include "platform/Geometry.h"

class CWnd;
class CBaseUnitWnd;
class CBaseUnitInfo;

enum NodeType : int32_t
{
    NODE_HLINE = 0, // splits top and bottom (the SPLIT type "H_LINE")
    NODE_VLINE = 1, // splits left and right
    NODE_LEAF = 2,  // a unit window
};

// A side of a unit, by where its neighbour lies.
enum DIRECT_VALUE : int32_t
{
    DV_RIGHT = 0,  // the unit is the first child of a vertical line
    DV_LEFT = 1,   // the second child of a vertical line
    DV_TOP = 2,    // the second child of a horizontal line
    DV_BOTTOM = 3, // the first child of a horizontal line
};

class PANEHOST_API CSplitLine
{
public:
    CSplitLine(NodeType type, bool movable, CWnd* owner);
    virtual ~CSplitLine();
    CSplitLine(const CSplitLine&) = delete;
    CSplitLine& operator=(const CSplitLine&) = delete;

    NodeType GetNodeType() const { return m_nNodeType; }
    bool IsLeaf() const { return !m_pFirst && !m_pSecond; }
    double GetLRate() const { return m_dRate; }
    // Detaches every unit below this node (the units live on without the tree).
    void ReleaseWnd();
    // The unit this node is, or null for a split line.
    virtual CBaseUnitWnd* GetBaseUnitWnd() { return nullptr; }

    // Tree building (the frame document links the nodes of a style).
    void SetChildren(CSplitLine* first, CSplitLine* second);
    CSplitLine* GetFirst() const { return m_pFirst; }
    CSplitLine* GetSecond() const { return m_pSecond; }
    CSplitLine* GetParentLine() const { return m_pParent; }
    void SetRate(double rate) { m_dRate = rate; }
    bool IsShown() const { return m_bShown; }
    void SetShown(bool shown) { m_bShown = shown; }
    bool IsMovable() const { return m_bMovable; }
    void SetMovable(bool movable) { m_bMovable = movable; }
    CWnd* GetOwnerWnd() const { return m_pOwner; }
    void SetOwnerWnd(CWnd* owner) { m_pOwner = owner; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }

    // Size queries; hidden nodes answer 0.
    int GetMinWidth();
    int GetMinHeight();
    int GetMaxWidth();
    int GetMaxHeight();
    int GetMinWidth(NodeType t);
    int GetMinHeight(NodeType t);
    int GetMaxWidth(NodeType t);
    int GetMaxHeight(NodeType t);
    int GetWidthFixed();
    int GetHeightFixed();
    double GetWidthRate();
    double GetHeightRate();

    // Geometry, in the owner's client coordinates.
    CRect GetViewRect();
    static CRect MergeRect(CRect a, CRect b);
    bool GetSplitLineRect(CRect& rect);
    bool GetSplitLinePos(CPoint& from, CPoint& to);
    CSplitLine* HitTest(CPoint point);

    // Layout.
    void ModifyWindow2(CRect rect, NodeType t);
    void ModifyWindow(CRect rect, NodeType t) { ModifyWindow2(rect, t); }
    void ModifyWindow(CRect rect);
    void ModifyWindow();
    // Ends a drag: erases the indicator and places the line at point, clamped by the minimum sizes.
    void ModifyWindow(CPoint point);
    // The first node named name gets the rate and is laid out again; its old rate, or -1.
    double ModifyWindow(CString name, double rate);
    // Rates of the movable lines from where their children are now (after a drag).
    void ReCalRate();
    void ReCalRate(CRect) { ReCalRate(); }
    void ReCalRate2(CRect) { ReCalRate(); }

    // Dragging: the indicator follows point unless a child would get less than its minimum;
    // (-1, -1) only erases it.
    void DrawSplitLineByPos(CPoint point);
    void DrawIndicator(CPoint from, CPoint to);
    bool IsIndicatorDrawn() const { return m_nLastX != -1 || m_nLastY != -1; }

    // Editing.
    bool Replace(CString name, CBaseUnitWnd* unit);
    bool Replace(CBaseUnitWnd* old, CBaseUnitWnd* unit);
    bool Replace(CString split, bool first, CBaseUnitWnd* unit);
    bool EnableMove(CString child, bool movable);
    bool EnableMove(CString split, bool first, bool movable);
    CBaseUnitWnd* FindBaseUnitWnd(CString split, bool first);

    // The root of the tree of the frame built or activated last.
    static CSplitLine* m_pRoot;

protected:
    NodeType m_nNodeType;
    int m_nLastX = -1;
    int m_nLastY = -1;
    CSplitLine* m_pFirst = nullptr;
    CSplitLine* m_pSecond = nullptr;
    CSplitLine* m_pParent = nullptr;
    double m_dRate = 0.5;
    bool m_bShown = true;
    bool m_bMovable;
    CWnd* m_pOwner;
    CString m_strName;

private:
    const CBaseUnitInfo& LeafInfo();
    bool LeafVisible();
    bool AllLeavesVisible();
    // Within one placement the sizes of a subtree are asked again at every level below it; they
    // are kept for the placement's duration unless a unit becomes visible meanwhile.
    template <class F> int Memo(int which, F compute);
    unsigned m_memoGen = 0;
    unsigned m_memoHave = 0;
    int m_memo[6] = {};
    // Puts unit in the slot of the child old (a unit); hideFirst: old goes before unit comes.
    void Swap(CSplitLine*& slot, CBaseUnitWnd* unit, bool hideFirst);
    friend class CBaseUnitWnd;
};
