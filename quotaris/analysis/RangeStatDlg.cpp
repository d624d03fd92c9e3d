/*
 * Computes price, volume and trade-return figures for a range of bars and shows them in a dialog
 * whose arrow buttons move the range's ends. ComputeRangeSum fills a CRangeSum from the bars, the
 * signal table and the quote manager; CTechRangeSum is that record and its window in one, so
 * ShowSum reads the figures straight from its own members. The buttons change nothing themselves
 * but pass the request to m_pUnit. The record has to be filled before ShowSum runs, which
 * OnInitDialog does as its last step. Returns are worked out twice, in ComputeRangeSum for the
 * summary and in ShowSum for the rows, and the two walks must stay alike.
 */
#include "quotaris/analysis/RangeStatDlg.h"

#include <cmath>

#include "platform/Gdi.h"
#include "tickvault/BoardRecords.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultContext.h"

namespace {

enum
{
    IDC_FIRSTDATE = 1031,
    IDC_LASTDATE = 1032,
    IDC_BARCOUNT = 1035,
    IDC_LOW = 1036,
    IDC_HIGH = 1037,
    IDC_AVERAGE = 1038,
    IDC_VOLUME = 1039,
    IDC_AMOUNT = 1040,
    IDC_TURNOVER = 1041,
    IDC_AMPLITUDE = 1042,
    IDC_CHANGE = 1043,
    IDC_INDEXCHANGE = 1044,
    IDC_START_EARLIER = 1045,
    IDC_SUMMARY = 1046,
    IDC_START_LATER = 1047,
    IDC_END_EARLIER = 1048,
    IDC_END_LATER = 1049,
    IDC_TRADES = 1112,
};

// Nothing shown is inf or NaN.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Splits a yyyymmdd number into three ints, so the format must take exactly three: 20240305 gives
// 2024, 3 and 5.
CString DateText(int date, const WCHAR* format)
{
    CString s;
    s.Format(format, date / 10000, date / 100 % 100, date % 100);
    return s;
}

} // namespace

bool ComputeRangeSum(CRangeSum& r, const UNIKDATA* bars, int count, int s, int e, const CArray<_SIG_TABLE>& signals,
                     uint16_t market, const CString& code)
{
    // Both ends are checked before anything is written, so a false return leaves the record as it
    // was. A count of 0 fails here too, as no index is below it.
    if (bars == nullptr || s < 0 || e < 0 || s >= count || e >= count)
        return false;
    // The ends may come in either order; from here on s is the earlier bar, which the loops and
    // the bar count rely on.
    if (s > e)
        std::swap(s, e);
    r.m_nFirstBar = s;
    r.m_nLastBar = e;
    r.m_nFirstDate = bars[s].date;
    r.m_nLastDate = bars[e].date;
    r.m_nBarCount = e - s + 1;
    // 64-bit copies keep the multiplication by 100 below from overflowing. Closes of 100000 and
    // 105000 (10.00 and 10.50) give a change of 5.0 percent.
    const long long cs = bars[s].close, ce = bars[e].close;
    // A range that starts at no price has no change and no amplitude.
    r.m_dChange = cs != 0 ? (double)((ce - cs) * 100) / (double)cs : 0.0;
    // High and low are taken from closes, not from the bars' own extremes. Their start values lie
    // outside the expected prices, so the first bar replaces both.
    long long high = 0, low = 99999999, closes = 0;
    // 64-bit sums: 32-bit ones wrap within days for large stocks.
    unsigned long long volume = 0, amount = 0;
    for (int i = s; i <= e; ++i) {
        high = std::max<long long>(high, bars[i].close);
        low = std::min<long long>(low, bars[i].close);
        closes += bars[i].close;
        // The cast reads the stored 32 bits as unsigned, so a value with its top bit set adds as a
        // large positive number instead of a negative one.
        volume += (uint32_t)bars[i].volume;
        amount += (uint32_t)bars[i].amount;
    }
    r.m_dVolume = (double)volume;
    r.m_dAmount = (double)amount;
    // The base is the first close, not the low: closes reaching from 9.00 to 12.00 in a range that
    // starts at 10.00 give 30 percent.
    r.m_dAmplitude = cs != 0 ? (double)(high - low) * 100 / (double)cs : 0.0;
    r.m_dHighClose = high / 10000.0;
    r.m_dLowClose = low / 10000.0;
    r.m_strCode = code;
    // An index gets the plain mean of its closes; for others the average is amount over volume.
    // The flag is cleared first because the record is filled again each time the range moves, and
    // an earlier range may have set it.
    r.m_bNoAverage = false;
    if (CCommonFun::IsZhiShu(market, code))
        r.m_dAvgPrice = (double)closes / r.m_nBarCount / 10000.0;
    else if (volume > 0)
        r.m_dAvgPrice = r.m_dAmount * 100 / r.m_dVolume;
    else {
        r.m_dAvgPrice = 0;
        r.m_bNoAverage = true;
    }
    if (CQuoteMng* mng = CTickvaultContext::GetQuoteMng()) {
        const KEYFINANCEDATA* fin = mng->GetFinRecord(code, market);
        if (fin != nullptr && fin->floatShares > 0.01f)
            r.m_dTurnover = r.m_dVolume * 10 / fin->floatShares;
    }

    // The record may still hold the rows of its previous range, so they go before the new ones are
    // collected.
    r.m_arrTrades.RemoveAll();
    for (INT_PTR i = 0; i < signals.GetSize(); ++i)
        if (signals[i].nBar >= s && signals[i].nBar <= e)
            r.m_arrTrades.Add(signals[i]);
    // Only a range reaching the newest bar, with a buy as the last signal, gets this extra row.
    // Its kind 2 counts as a closing row in the walk below. If that buy lies before the range, no
    // entry price is known and the row adds no trade.
    if (e == count - 1 && signals.GetSize() > 0 && signals[signals.GetSize() - 1].nKind == 0) {
        // The open position valued at the newest close.
        _SIG_TABLE now = signals[signals.GetSize() - 1];
        now.nKind = 2;
        now.nDate = bars[e].date;
        now.nPrice = bars[e].close;
        r.m_arrTrades.Add(now);
    }
    // An entry of -1 means no buy seen yet, so a sell whose buy lies before the range is not
    // counted.
    double factor = 1;
    long long entry = -1;
    int trades = 0;
    for (INT_PTR i = 0; i < r.m_arrTrades.GetSize(); ++i) {
        const _SIG_TABLE& t = r.m_arrTrades[i];
        if (t.nKind == 0)
            entry = RangeRoundPrice(t.nPrice);
        else if (entry > 0) {
            ++trades;
            // Returns multiply: a buy at 10.00 sold at 11.00 and another at 10.00 sold at 9.00
            // give 1.1 * 0.9 = 0.99, a compound return of -1 percent over two trades.
            factor *= (double)(RangeRoundPrice(t.nPrice) - entry) / (double)entry + 1;
        }
    }
    r.m_dCompound = (factor - 1) * 100;
    r.m_nTradeCount = trades;
    // The index is compared between the range's two dates, not its bar numbers, which belong to
    // this stock's own series.
    if (market == 0x4853)
        r.m_dIndexChange = CCommonFun::CalcDapanPercent(r.m_nFirstDate, r.m_nLastDate, market, u"000001");
    else if (market == 0x5A53)
        r.m_dIndexChange = CCommonFun::CalcDapanPercent(r.m_nFirstDate, r.m_nLastDate, market, u"399001");
    return true;
}

BEGIN_MESSAGE_MAP(CTechRangeSum, CDialog)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_START_EARLIER, &CTechRangeSum::OnStartEarlier)
ON_BN_DOUBLECLICKED(IDC_START_EARLIER, &CTechRangeSum::OnStartEarlierFive)
ON_BN_CLICKED(IDC_START_LATER, &CTechRangeSum::OnStartLater)
ON_BN_CLICKED(IDC_END_EARLIER, &CTechRangeSum::OnEndEarlier)
ON_BN_CLICKED(IDC_END_LATER, &CTechRangeSum::OnEndLater)
END_MESSAGE_MAP()

CTechRangeSum::CTechRangeSum(CWnd* parent) : CDialog(IDD_RANGESUM, parent) {}

// The base OnInitDialog runs this exchange, so m_wndList is attached before the columns are set
// up.
void CTechRangeSum::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TRADES, m_wndList);
}

BOOL CTechRangeSum::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    m_wndList.GetClientRect(&client);
    // Five equal columns, less 20 pixels in all: a client width of 520 gives 100 each.
    const int width = (client.Width() - 20) / 5;
    // Dates and kinds sort as text; prices and returns by their whole part, so 10.00 comes after
    // 9.00 and -5.00 before 2.00 (as text they would not).
    const WCHAR* titles[] = {u"日期", u"交易提示", u"提示价格", u"本次收益率(%)", u"复合收益率(%)"};
    const COL_TYPE types[] = {COL_TYPE_TEXT, COL_TYPE_TEXT, COL_TYPE_NUMBER, COL_TYPE_NUMBER, COL_TYPE_NUMBER};
    CStringArray names;
    CArray<int> widths;
    CArray<COL_TYPE> columnTypes;
    for (int i = 0; i < 5; ++i) {
        names.Add(titles[i]);
        widths.Add(width);
        columnTypes.Add(types[i]);
    }
    m_wndList.SetColumns(names, widths, &columnTypes);
    m_wndList.SetSignColumn(3);
    m_wndList.EnableMultipleSort(TRUE);
    // The list works on m_arrRowTrades itself, so that array must hold one entry for each row;
    // ShowSum clears and refills the two together.
    m_wndList.SetIndexArray(&m_arrRowTrades);
    ShowSum();
    return TRUE;
}

// Switches unit at 10000: 9999 shows as 9999手 and 12345 as 1.23万手.
CString CTechRangeSum::VolumeText(double volume)
{
    CString s;
    if (volume >= 10000)
        s.Format(u"%.02f万手", Finite(volume / 10000));
    else
        s.Format(u"%d手", (int)Finite(volume));
    return s;
}

// The amount is taken as already in 万, so 500 shows as 500.0万 and 12345 as 1.23亿.
CString CTechRangeSum::AmountText(double amount)
{
    CString s;
    if (amount >= 10000)
        s.Format(u"%.02f亿", Finite(amount / 10000));
    else
        s.Format(u"%.1f万", Finite(amount));
    return s;
}

// Rebuilds the rows and texts from the record and can be called again after each change. The walk
// follows the one in ComputeRangeSum, so the total on the last closing row agrees with the summary
// line.
void CTechRangeSum::ShowSum()
{
    m_wndList.DeleteAllItems();
    m_arrRowTrades.RemoveAll();
    double compound = 1;
    long long entry = -1;
    // An exact zero shows as dashes too, so a trade sold at its entry price reads "--" rather than
    // 0.00.
    auto percent = [](double v) {
        CString s;
        if (v == 0 || !std::isfinite(v))
            s = u"--";
        else
            s.Format(u"%.02f", v);
        return s;
    };
    for (INT_PTR i = 0; i < m_arrTrades.GetSize(); ++i) {
        const _SIG_TABLE& t = m_arrTrades[i];
        double ret = 0, total = 0;
        if (t.nKind == 0)
            entry = RangeRoundPrice(t.nPrice);
        else if (entry > 0) {
            const double r = (double)(RangeRoundPrice(t.nPrice) - entry) / (double)entry;
            compound *= 1 + r;
            ret = r * 100;
            total = (compound - 1) * 100;
        } else
            continue;
        const int row = m_wndList.GetItemCount();
        m_wndList.InsertItem(row, DateText(t.nDate, u"%d-%02d-%02d"));
        m_wndList.SetItemText(row, 1,
                              t.nKind == 0   ? u"买入"
                              : t.nKind == 1 ? u"卖出"
                              : t.nKind == 2 ? u"目前股价"
                                             : u"");
        CString price;
        price.Format(u"%.02f", t.nPrice / 10000.0);
        m_wndList.SetItemText(row, 2, price);
        m_wndList.SetItemText(row, 3, t.nKind == 0 ? CString() : percent(ret));
        m_wndList.SetItemText(row, 4, t.nKind == 0 ? CString() : percent(total));
        m_wndList.SetItemData(row, (DWORD_PTR)row);
        // Row and trade numbers drift apart once a sell without a buy is skipped: if trade 0 is
        // such a sell, row 0 shows trade 1.
        m_arrRowTrades.Add((int)i);
    }
    CString s;
    SetDlgItemText(IDC_FIRSTDATE, DateText(m_nFirstDate, u"%d/%02d/%02d"));
    SetDlgItemText(IDC_LASTDATE, DateText(m_nLastDate, u"%d/%02d/%02d"));
    s.Format(u"%d", m_nBarCount);
    SetDlgItemText(IDC_BARCOUNT, s);
    s.Format(u"%.02f", Finite(m_dLowClose));
    SetDlgItemText(IDC_LOW, s);
    s.Format(u"%.02f", Finite(m_dHighClose));
    SetDlgItemText(IDC_HIGH, s);
    if (m_bNoAverage)
        s = u"----";
    else
        s.Format(u"%.02f", Finite(m_dAvgPrice));
    SetDlgItemText(IDC_AVERAGE, s);
    SetDlgItemText(IDC_VOLUME, VolumeText(m_dVolume));
    SetDlgItemText(IDC_AMOUNT, AmountText(m_dAmount));
    s.Format(u"%.02f%%", Finite(m_dTurnover));
    SetDlgItemText(IDC_TURNOVER, s);
    s.Format(u"%.02f%%", Finite(m_dAmplitude));
    SetDlgItemText(IDC_AMPLITUDE, s);
    s.Format(u"%.02f%%", Finite(m_dChange));
    SetDlgItemText(IDC_CHANGE, s);
    s.Format(u"%.02f%%", Finite(m_dIndexChange));
    SetDlgItemText(IDC_INDEXCHANGE, s);
    s.Format(u"总共交易 %d 笔, 投资复合收益率%.02f%% 【注：计算时未扣除交易费用】", m_nTradeCount, Finite(m_dCompound));
    SetDlgItemText(IDC_SUMMARY, s);
}

// Serves the record's pure virtual with the window's own repaint. The call must stay qualified, or
// it would call itself without end.
void CTechRangeSum::Invalidate() { CDialog::Invalidate(); }

HBRUSH CTechRangeSum::OnCtlColor(CDC* dc, CWnd* wnd, UINT)
{
    const int id = wnd != nullptr ? wnd->GetDlgCtrlID() : 0;
    COLORREF color;
    switch (id) {
    case IDC_LOW:
    case IDC_HIGH:
    case IDC_AVERAGE:
    // A COLORREF holds red in its low byte, so this is pure red.
    case IDC_AMPLITUDE: color = 0x0000FF; break;
    case IDC_FIRSTDATE:
    case IDC_LASTDATE:
    case IDC_BARCOUNT:
    case IDC_VOLUME:
    case IDC_AMOUNT:
    case IDC_TURNOVER: color = RGB(0, 0, 0); break;
    case IDC_CHANGE: color = CCommonFun::GetColorEx(m_dChange); break;
    case IDC_INDEXCHANGE: color = CCommonFun::GetColorEx(m_dIndexChange); break;
    default: return 0;
    }
    dc->SetTextColor(color);
    // Transparent text over the button-face brush lets the labels blend with the dialog's
    // background.
    dc->SetBkMode(TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
}

// The arrow handlers differ only in end (0 start, 1 end), direction and step. Without a unit they
// do nothing.
void CTechRangeSum::OnStartEarlier()
{
    if (m_pUnit != nullptr)
        m_pUnit->MoveRangeEnd(this, 0, -1, 1);
}

void CTechRangeSum::OnStartEarlierFive()
{
    if (m_pUnit != nullptr)
        m_pUnit->MoveRangeEnd(this, 0, -1, 5);
}

void CTechRangeSum::OnStartLater()
{
    if (m_pUnit != nullptr)
        m_pUnit->MoveRangeEnd(this, 0, 1, 1);
}

void CTechRangeSum::OnEndEarlier()
{
    if (m_pUnit != nullptr)
        m_pUnit->MoveRangeEnd(this, 1, -1, 1);
}

void CTechRangeSum::OnEndLater()
{
    if (m_pUnit != nullptr)
        m_pUnit->MoveRangeEnd(this, 1, 1, 1);
}
