#pragma once
// CMultiHelper: the helper of the multi-stock pages ("2x2股同列" to "4x4股同列"). It fills the
// page's intraday chart units in unit order with consecutive stocks of the main frame's current
// list, pages through the list with Page Up and Page Down, keeps one standing quote request for
// the stocks shown, and opens a stock's analysis page on a double click.
#include "panehost/PanehostHelper.h"
#include "tickvault/RecvDataEngine.h"

enum
{
    MULTI_MAX_STOCKS = 16,
};

// How the helper drives the intraday chart units of its page. The default recognises them by
// the intraday unit's GUID and reaches them through the unit interface; tests put doubles here.
class CMultiUnitAccess
{
public:
    virtual ~CMultiUnitAccess() = default;
    virtual bool IsIntraday(CBaseUnitWnd* unit);
    // The grid's compact form: the title flag and context menu 176.
    virtual void SetCompact(CBaseUnitWnd* unit);
    // The unit shows the stock (mode 0, the unit's lock honoured), redrawn.
    virtual void SetStock(CBaseUnitWnd* unit, const CString& code, int market);
};

class CMultiHelper : public CPanehostHelper
{
    DECLARE_DYNCREATE(CMultiHelper)
public:
    CMultiHelper();
    ~CMultiHelper() override;

    void ProcessActivate2(bool activate) override;
    GUID GetGUID() override;
    LRESULT ProcessMessage(DWORD id, WPARAM wParam, LPARAM lParam) override;
    void OnStyleInitial() override;

    // The stocks shown (market word and quote-cache index) and the list position.
    int GetCount() const { return m_nCount; }
    const stockDefine& Stock(int i) const { return m_stocks[i]; }
    int GetPosition() const { return m_nPosition; }
    int GetAskIndex() const { return m_nAskIndex; }
    // The standing request last sent (for tests).
    const _ReqDataMsg& LastRequest() const { return m_lastRequest; }

    // The request of the stocks shown: type 14, kind 2, 60 at 20, 10 at 24, the count at 28,
    // market words from 32, indices from 64 (at most 16 of each).
    static void BuildRequest(const stockDefine* stocks, int count, _ReqDataMsg& msg);
    // Where the next set-up's first page starts in the frame's list (0 unless a list gives the
    // row its "多股同列" was asked on).
    static void SetStartPosition(int position);
    static int StartPosition();

protected:
    // Shows a page of the frame's list from `start` (wrapping); false when the list call
    // answered nothing, and then the page stays as it is.
    bool ShowPage(int start);
    // The units filled: the page's units, at most 16.
    int PageSize() const;
    void RenewRequest();
    CMultiUnitAccess& Units();

    stockDefine m_stocks[MULTI_MAX_STOCKS] {};
    int m_nCount = 0;
    int m_nAskIndex = -1;
    int m_nPosition = 0;
    // No page shown since construction or the restart message.
    bool m_bFresh = true;
    _ReqDataMsg m_lastRequest;
};
