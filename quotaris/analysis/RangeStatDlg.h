#pragma once
// Range statistics: the record CRangeSum that the K-line unit fills for a range of bars, its
// computation over the bars and the trade-advice rows of the range, and the dialog
// CTechRangeSum ("区域统计") that shows it and moves the range's ends through the unit.
#include "indicalc/TechRecords.h"
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/Dialog.h"
#include "quotaris/quotes/SearchListCtrl.h"
#include "tickvault/BarRecords.h"

#define IDD_RANGESUM 183

class CRangeSum;

// What the record's unit offers the arrow buttons: the K-line unit moves one end of its range
// selection and computes the record again (which end: 0 start, 1 end; direction -1 earlier,
// +1 later).
class CRangeSumHost
{
public:
    virtual ~CRangeSumHost() = default;
    virtual void MoveRangeEnd(CRangeSum* record, int end, int direction, int step) = 0;
};

class CRangeSum
{
public:
    virtual ~CRangeSum() = default;
    virtual void ShowSum() = 0;
    virtual void Invalidate() = 0;

    int m_nFirstBar = 0;
    int m_nLastBar = 0;
    int m_nFirstDate = 0;
    int m_nLastDate = 0;
    int m_nBarCount = 0;
    double m_dHighClose = 0;
    double m_dLowClose = 0;
    double m_dChange = 0;
    double m_dAvgPrice = 0;
    double m_dAmount = 0;
    double m_dVolume = 0;
    double m_dIndexChange = 0;
    double m_dTurnover = 0;
    double m_dAmplitude = 0;
    int m_nTradeCount = 0;
    double m_dCompound = 0;
    CArray<_SIG_TABLE> m_arrTrades;
    CRangeSumHost* m_pUnit = nullptr;
    CString m_strCode;
    // No average to show: a range without volume (not an index).
    bool m_bNoAverage = false;
};

// Fills the record from bars s..e (the unit's pane bars) and the unit's signal table; false, and
// nothing filled, when an end has no bar.
bool ComputeRangeSum(CRangeSum& r, const UNIKDATA* bars, int count, int s, int e, const CArray<_SIG_TABLE>& signals,
                     uint16_t market, const CString& code);
// The price to the nearest hundredth of a unit (the stored price is x 10000).
inline long long RangeRoundPrice(int price) { return ((long long)price + 50) / 100 * 100; }

class CTechRangeSum : public CDialog, public CRangeSum
{
public:
    explicit CTechRangeSum(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void ShowSum() override;
    void Invalidate() override;

    // The texts of the record as the dialog shows them (also for tests).
    static CString VolumeText(double volume);
    static CString AmountText(double amount);

    CSearchListCtrl m_wndList;
    // The trade (index into m_arrTrades) each list row shows; it follows the rows when the user
    // sorts the list.
    CArray<int> m_arrRowTrades;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type);
    void OnStartEarlier();
    void OnStartEarlierFive();
    void OnStartLater();
    void OnEndEarlier();
    void OnEndLater();
    DECLARE_MESSAGE_MAP()
};
