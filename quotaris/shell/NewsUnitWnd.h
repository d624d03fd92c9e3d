#pragma once
// CNewsUnitWnd: the unit a layout places where announcements and news are listed. It hosts one
// message list window and its scroll bar, takes its list mode from "MSGTYPE=" (2 news channel,
// 3 the current security's messages) and turns new securities and news channels into list
// refreshes. Its rows are the news variants of the message classes.
#include "quotaris/shell/MessageWnd.h"

class CNewsMessage : public CMessage
{
public:
    CNewsMessage();
    void Draw(CDC* dc, int x, int y, int right) override;
    virtual void Reserved() {}
};

class CNewsMsgFrame : public CMessageFrame
{
public:
    using CMessageFrame::CMessageFrame;
    void Draw(CDC* dc, const CRect& rect, int start) override;
    CMessage* CreateMessage() override;
    // The row's right end in a rectangle (the news layout).
    static int RowRight(const CRect& rect);
};

class CNewsUnitWnd : public CBaseUnitWnd
{
    DECLARE_DYNCREATE(CNewsUnitWnd)
public:
    CNewsUnitWnd();
    ~CNewsUnitWnd() override;
    GUID GetGUID() override;
    BOOL Init(LPCWSTR param) override;
    LRESULT ProcessCommand(UINT id, LPARAM param) override;

    CMessageWnd& GetList() { return m_list; }
    int GetMode() const { return m_nMode; }

protected:
    void CustomDraw(CPaintDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CMessageWnd m_list;
    CVerticalScrollbar2 m_scroll;
    int m_nMode = 2;
    CRect m_rcClient;
};
