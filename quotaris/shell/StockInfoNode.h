#pragma once
// The ticker of the status bar: a closed ring of nodes (notices, advert lines and one quote line
// per favourite stock) that CStockInfoNodeWnd scrolls sideways. The ring belongs to the
// application; the status bar fills it, the ticker draws it.
#include <mutex>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Wnd.h"

enum
{
    INFONODE_STOCK = 100,
    INFONODE_CHANNEL = 1,
};

struct STOCKINFONODE
{
    STOCKINFONODE() = default;
    ~STOCKINFONODE();
    STOCKINFONODE(const STOCKINFONODE&) = delete;
    STOCKINFONODE& operator=(const STOCKINFONODE&) = delete;

    int m_bRendered = 0;
    int m_bVisible = 0;
    int m_nKind = 0;
    int m_nChannel = 0;
    COLORREF m_crText = RGB(255, 255, 255);
    WORD m_wMarket = 99;
    WCHAR m_szCode[7] = {};
    CString m_strText;
    CString m_strLink;
    CDC* m_pDC = nullptr;
    CBitmap* m_pBitmap = nullptr;
    CFont* m_pMainFont = nullptr;
    CFont* m_pPrefixFont = nullptr;
    CFont* m_pValueFont = nullptr;
    CFont* m_pSmallFont = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Which picture the node holds: a new one for every render.
    unsigned m_nPicture = 0;
    STOCKINFONODE* m_pPrev = nullptr;
    STOCKINFONODE* m_pNext = nullptr;

    bool IsText() const { return m_nKind >= 1 && m_nKind <= 6; }
    bool IsStock() const { return m_nKind == INFONODE_STOCK; }
    // Width from the node's fonts at height h (the node keeps h).
    void Measure(CDC* dc, int height);
    // The node's picture in its own bitmap, made once and kept while rendered.
    void Render(CDC* dc);
    // Frees the picture; the node is no longer on screen.
    void Release();
};

class CStockInfoNodeList
{
public:
    explicit CStockInfoNodeList(int channel = INFONODE_CHANNEL) : m_nChannel(channel) {}
    ~CStockInfoNodeList();
    CStockInfoNodeList(const CStockInfoNodeList&) = delete;
    CStockInfoNodeList& operator=(const CStockInfoNodeList&) = delete;

    STOCKINFONODE* AddTextNode(CDC* dc, CFont* font, int height, int kind, int channel, COLORREF colour,
                               const CString& text, const CString& link, int position);
    STOCKINFONODE* AddStockNode(CDC* dc, CFont* main, CFont* prefix, CFont* value, CFont* small, int height,
                                WORD market, const CString& code);
    void InsertAt(STOCKINFONODE* node, int position);
    int GetCount();
    void ResizeAll(CDC* dc, CFont* main, CFont* prefix, CFont* value, CFont* small, int height);
    // The advert items of the program folder's ad.dat; false when it is missing or empty.
    bool LoadAdFile(CDC* dc, CFont* font, int height);
    // The same from a text already read (tests and the file path share it).
    bool LoadAdText(const CString& text, CDC* dc, CFont* font, int height);

    STOCKINFONODE* GetHead() const { return m_pHead; }
    STOCKINFONODE* GetTail() const { return m_pTail; }
    int GetChannel() const { return m_nChannel; }
    std::recursive_mutex& Lock() { return m_lock; }

    // Items an advert file may bring, and the longest text taken.
    static constexpr int kMaxAdItems = 200;
    static constexpr int kMaxAdText = 256;

private:
    STOCKINFONODE* m_pHead = nullptr;
    STOCKINFONODE* m_pTail = nullptr;
    std::recursive_mutex m_lock;
    int m_nChannel;
};

class CStockInfoNodeWnd : public CWnd
{
public:
    CStockInfoNodeWnd();
    ~CStockInfoNodeWnd() override;

    void SetSpeed(int speed);
    void Enable() { m_bEnabled = 1; }
    void RegisterFavorites();
    // Every node measured again with the ticker's fonts and height.
    void Remeasure();
    void ScrollStep();
    STOCKINFONODE* NodeAt(int x);

    int GetSpeed() const { return m_nSpeed; }
    int GetDirection() const { return m_nDirection; }
    int GetOffset() const { return m_nOffset; }
    UINT GetScrollPeriod() const { return 1000 / (UINT)m_nSpeed; }
    bool IsScrolling() const { return m_bTimer2; }

    CFont* m_pNameFont = nullptr;
    CFont* m_pDigitFont = nullptr;
    CFont* m_pNumberFont = nullptr;
    CFont* m_pSmallFont = nullptr;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    void MakeFonts();
    void FreeFonts();
    void MakeBuffer();
    void RestartScroll();
    void StopScroll();

    int m_bEnabled = 0;
    int m_nSpeed = 50;
    int m_nDirection = 1;
    int m_nOffset = 0;
    bool m_bTimer2 = false;
    CDC m_dcBuffer;
    CBitmap m_bmpBuffer;
    CBitmap* m_pOldBitmap = nullptr;
    CSize m_szBuffer;
    // One node's picture placed on the strip: its pixel 0 at `origin`.
    struct Piece
    {
        const STOCKINFONODE* node;
        unsigned picture;
        int origin, width, height;
        bool operator==(const Piece&) const = default;
    };
    // The pieces of the strip the window shows after the last step, and this step's: a step that
    // places the same pictures one pixel over scrolls the window and draws the column that came in.
    std::vector<Piece> m_shown, m_step;
    bool m_bShownValid = false;
    bool OnlyMoved(int dx) const;
    void DrawColumn(CDC& dc, int column);
};

class CQuoteMng;
// The quote cache stock nodes read: the data engine's (the main frame).
CQuoteMng* GetTickerQuotes();
