#pragma once
// The message channel: CMessageWnd lists the server's announcements and messages (128-byte title
// records: date, time, tag, title), pages through them and, on a click, fetches the text: in news
// mode (2) it goes to the information-text units with UCMD_SHOWINFOTEXT, in the current
// security's mode (3) to the program's second information dialog. A worker only wakes the window,
// whose thread sends the requests and keeps the ask index.
#include <atomic>
#include <vector>

#include "listora/Scrollbar2.h"
#include "panehost/BaseUnitWnd.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/WindowReplies.h"

#define WM_MESSAGELIST_CHANGED 1025

using tv::MSGTITLEREC;

enum
{
    MSG_ROW_HEIGHT = 21,
};

class CMessage
{
public:
    CMessage();
    virtual ~CMessage();
    virtual void Draw(CDC* dc, int x, int y, int right);
    virtual void DrawBullet(CDC* dc, const CRect& region, int rowBottom);
    virtual void DrawTitle(CDC* dc, const CRect& region);
    virtual bool HitTest(CPoint point);
    virtual void SetRecord(const MSGTITLEREC& record, CWnd* owner);

    const MSGTITLEREC& GetRecord() const { return m_rec; }
    // The title, "交易所公告" when the record has none; within its 78 bytes.
    CString GetTitle() const;
    CString GetTag() const;
    bool IsHovered() const { return m_bHover; }
    void SetHover(bool hover) { m_bHover = hover; }
    CRect m_rcHit;
    CRect m_rcTag;

protected:
    MSGTITLEREC m_rec {};
    COLORREF m_crTitle = RGB(255, 128, 0);
    COLORREF m_crHover = RGB(225, 225, 225);
    COLORREF m_crDate = RGB(225, 225, 225);
    COLORREF m_crBullet = RGB(255, 128, 0);
    bool m_bHover = false;
    CWnd* m_pOwner = nullptr;
};

class CMessageFrame
{
public:
    explicit CMessageFrame(CWnd* owner);
    virtual ~CMessageFrame();
    virtual void Draw(CDC* dc, const CRect& rect, int start);
    virtual CMessage* CreateMessage();
    virtual void SetMessages(const MSGTITLEREC* records, int count);

    int GetCount();
    CMessage* HitTest(CPoint point);
    // Hover by the point; true when an item changed (its rectangles are then in `dirty`).
    bool Hover(CPoint point, std::vector<CRect>& dirty);
    void Clear();
    void SetChannel(int channel);
    BYTE m_bContentKind = 0;

protected:
    std::vector<CMessage*> m_items;
    int m_nChannel = 0;
    CWnd* m_pOwner;
};

// The program-wide lock of the message lists.
CCriticalSection& MessageListLock();

class CStockInfoDlg;
struct _ReqDataMsg;

class CMessageWnd : public CBaseUnitWnd
{
    DECLARE_DYNAMIC(CMessageWnd)
public:
    CMessageWnd();
    ~CMessageWnd() override;

    GUID GetGUID() override;
    virtual int GetKindValue() { return 60; }

    bool InitMode(int mode);
    void SetChannel(int channel);
    void SetStock(const CString& code, WORD market);
    void RefreshStock();
    void Wake();
    void RequestList();
    void RequestText(const CMessage& item, bool forStock = true);
    LRESULT OnEngineData(UINT type, LPARAM data) override;
    void UpdateScrollBar();

    // Paging.
    void LineDown();
    void LineUp();
    void PageDown();
    void PageUp();
    void GoToRow(int row);

    CVerticalScrollbar2* m_pScroll = nullptr; // the news unit's
    int GetMode() const { return m_nMode; }
    int GetChannel() const { return m_nChannel; }
    int GetStart() const { return m_nStart; }
    int GetPage() const { return m_nPage; }
    int GetAskIndex() const { return m_nAskIndex; }
    CMessageFrame* GetFrame() const { return m_pFrame; }
    const CString& GetCode() const { return m_strStockCode; }
    WORD GetStockMarket() const { return m_wStockMarket; }

    // The information dialog of mode 3, shared by every message window.
    static CStockInfoDlg* GetInfoDialog();

protected:
    static UINT WorkerProc(LPVOID param);
    void Moved();
    void ToStock(_ReqDataMsg& msg);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnListChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVScrollBar2(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStoreValue(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWorkerWake(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    int m_nMode = 0;
    int m_nChannel = 0;
    CString m_strStockCode;
    WORD m_wStockMarket = 0;
    QUOTEREC m_quote {};
    int m_nAskIndex = -1;
    int m_nStart = 0;
    int m_nPage = 1;
    int m_nStored = 0;
    bool m_bOverTitle = false;
    CMessageFrame* m_pFrame = nullptr;
    CWinThread* m_pWorker = nullptr;
    HANDLE m_hWake = 0;
    std::atomic<bool> m_bRunning {true};
};

// The news variant of the list (the news unit's file).
CMessageFrame* MakeNewsFrame(CWnd* owner);

// At the application's exit: the shared information dialog goes.
void ReleaseMessageChannel();
