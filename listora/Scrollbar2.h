#pragma once
// Bitmap-skinned scroll bars. They scroll nothing themselves: arrows, a track and a thumb turn
// clicks, held buttons and thumb drags into WM_VSCROLLBAR2 / WM_HSCROLLBAR2 sent to the target,
// and the thumb moves when the target tells the bar its new position. The owner creates each as a
// notify-style static and sets m_pTarget.
#include "listora/ListoraApi.h"
#include "listora/ListoraMessages.h"
#include "platform/Static.h"

class LISTORA_API CVerticalScrollbar2 : public CStatic {
public:
    CVerticalScrollbar2();
    ~CVerticalScrollbar2() override;

    void SetWidth(int w) { m_nWidth = w; }
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int h) { m_nHeight = h; }
    int GetHeight() const { return m_nHeight; }
    void SetRowNumber(int rows) { m_nRows = rows; }
    void SetPageSize(int rows) { m_nPageSize = rows; }
    void SetThumbLength(int pixels);
    void UpdateThumbPosition(int row);
    void LimitThumbPosition();
    void Draw(CDC* dc);

    CWnd* m_pTarget = nullptr;
    int m_nRows = 0;
    int m_nPageSize = 0;
    bool m_bAltDownArrow = false;
    bool m_bUpHeld = false, m_bDownHeld = false;
    bool m_bDragging = false, m_bThumbGrabbed = false;
    bool m_bPageUpHeld = false, m_bPageDownHeld = false;
    bool m_bLeftDown = false, m_bLeftUp = false, m_bLeftPageUp = false, m_bLeftPageDown = false;
    int m_nThumbTop = 12;
    int m_nArrowWidth = 12, m_nArrowHeight = 12;
    int m_nWidth = 12;
    int m_nHeight = 100;
    int m_nThumbLength = 100;
    int m_nPosition = 0;
    CPoint m_ptDrag, m_ptPageUp, m_ptPageDown;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    int ClientHeight() const;
    void Send(WPARAM code, LPARAM value);
    void UpdateLeftFlags(CPoint pt);
    void InvalidateIfMoved();
    CBitmap m_bmUp, m_bmDown, m_bmAltDown, m_bmTrack, m_bmThumbTop, m_bmThumbBody;
    // The thumb the bar was last invalidated for: an unchanged thumb is not painted again.
    int m_nShownTop = -1, m_nShownLength = -1, m_nShownHeight = -1;
};

class LISTORA_API CHorizontalScrollbar2 : public CStatic {
public:
    CHorizontalScrollbar2();
    ~CHorizontalScrollbar2() override;

    void SetWidth(int w) { m_nWidth = w; }
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int h) { m_nHeight = h; }
    int GetHeight() const { return m_nHeight; }
    void SetColumnNumber(int columns) { m_nColumns = columns; }
    void SetPageSize(int columns) { m_nPageSize = columns; }
    void SetThumbLength(int pixels) { m_nThumbLength = pixels; }
    void UpdateThumbPosition(int column);
    void LimitThumbPosition();
    void Draw(CDC* dc);

    bool m_bRightHeld = false, m_bLeftHeld = false;
    bool m_bDragging = false, m_bThumbGrabbed = false;
    bool m_bPageLeftHeld = false, m_bPageRightHeld = false;
    bool m_bOffLeft = false, m_bOffRight = false, m_bOffPageLeft = false, m_bOffPageRight = false;
    int m_nThumbLeft = 12;
    int m_nWidth = 100;
    int m_nHeight = 12;
    int m_nThumbLength = 50;
    CWnd* m_pTarget = nullptr;
    CPoint m_ptDrag, m_ptPageLeft, m_ptPageRight;
    int m_nArrowWidth = 12, m_nArrowHeight = 12;
    int m_nColumns = 23;
    int m_nPageSize = 16;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonUp(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    afx_msg void OnMouseMove(UINT flags, CPoint pt);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void InvalidateIfMoved();
    int m_nShownLeft = -1, m_nShownLength = -1, m_nShownWidth = -1;
    int ClientWidth() const;
    int ColumnAtThumb() const;
    void Send(WPARAM code, LPARAM value);
    void UpdateLeftFlags(CPoint pt);
    CBitmap m_bmLeft, m_bmRight, m_bmTrack, m_bmThumbStart, m_bmThumbBody;
};
