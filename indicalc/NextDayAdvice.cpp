// The next-day advice text: a price threshold or a one-phrase recommendation for the trading
// day after a bar, from the state the latest trade-advice run left for that bar.
#include "indicalc/TradeAdvice.h"

using namespace indicalc;

// Returns 0 when there is nothing to say about the bar, with strTips left alone, and 1 when
// strTips has been set, possibly to an empty string. It reads m_arrSysSig, so a trade-advice run
// must have filled that for the same bars first.
int CTechAnalysis::GetVLMTips(int, const char*, bool bEnable, int, UNIKDATA* pData, int nCount, CArray<_SIG_TABLE>&,
                              int nBar, CString& strTips, double, int&, bool bST, bool)
{
    if (!bEnable)
        return 0;
    FENXIDATA_PROPERTY prop;
    std::memset(&prop, 0, sizeof(prop));
    FENXIDATA* rows = nullptr;
    // Without SAR rows the view is a default one that tests false, and the later steps simply
    // leave the SAR limit out.
    const bool hasSar = GenerateSAR(pData, rows, nCount, 4, &prop) && rows;
    const SarView sar = hasSar ? SarView::FromRows(rows) : SarView();

    const CArray<_SIG_TABLE>& hist = m_arrSysSig;
    const INT_PTR size = hist.GetSize();
    if (nBar <= 0 || size == 0)
        return 0;
    const int first = hist.GetAt(0).nIndex;
    if (nBar < first || nBar > hist.GetAt(size - 1).nIndex)
        return 0;
    // bars other than those of the run cannot be advised on
    if (!pData || nBar >= nCount)
        return 0;
    // The bar number minus the first index serves as the position, which requires one history row
    // per consecutive bar: with first = 30, bar 42 is row 12.
    const _SIG_TABLE& H = hist.GetAt(nBar - first);

    // nDate packs the date as yyyymmdd, so division and remainder split off year, month and day.
    const int y = H.nDate / 10000, m = H.nDate / 100 % 100, d = H.nDate % 100;
    if (H.dMA < 0 && H.dRef < 0) {
        strTips.Format(u"%d/%02d/%02d 明日提示\n价格为负系统未计算,请通\n过上复权方式查看！", y, m, d);
        return 1;
    }

    const double T = m_fTrend;
    const int b = nBar;
    const double c = pData[b].close;
    // The range that counts as reachable tomorrow: 10 percent either way, or 5 percent with bST. A
    // close of 100000 gives 90000 to 110000.
    const double up = c * (bST ? 1.05 : 1.1);
    const double down = c * (bST ? 0.95 : 0.9);
    const int q = H.nQS;
    const int P = H.nDays;
    const double S = P * H.dMA;
    // The oldest close of the P-bar window ending at b; for b = 50 and P = 5 it is bar 46. Early
    // bars are clamped to bar 0.
    const double C0 = pData[std::max(b - P + 1, 0)].close;
    const PriceTerms t = Terms(S, C0, P, T);
    const double level = std::max(c, (double)H.nPrice);

    // the latest signal: the row itself for a buy or sell, else the row of the bar it names
    auto latest = [&](int signalKind) -> const _SIG_TABLE& {
        // The second branch needs H.nTrade to name a bar of the history, so both callers test for
        // a negative value first.
        return H.nKind == signalKind ? H : hist.GetAt(H.nTrade - first);
    };

    CString text;
    if (H.nKind == 0 || H.nKind == 4) {
        double X = (BS_QSALL != 0 && q <= 0) ? t.A : t.D;
        bool haveSignal = false;
        int n = 0;
        int64_t LA = 0;
        if (H.nTrade >= 0) {
            const _SIG_TABLE& s = latest(0);
            haveSignal = true;
            LA = s.nPrice;
            n = b - s.nIndex + 1;
        }
        double price;
        if (haveSignal && n > 3) {
            // With T = 0.01, n = 5 and a signal price of 100000, the floor is 105000; the SAR
            // value may then pull it down.
            X = std::max(X, (T * n + 1) * LA);
            if (sar)
                X = std::min(X, sar.Value(b));
            price = X / 10000;
        } else {
            if (sar)
                X = std::min(X, sar.Value(b));
            X = std::min(X, 0.995 * level);
            // truncated to whole hundredths, not rounded
            price = (double)(qv::SaturateCast<int>(X) / 100) / 100;
        }
        // A threshold outside tomorrow's range cannot be met, so a plain phrase chosen by the SAR
        // replaces it.
        if (down <= X && X <= up)
            text.Format(u"%d/%02d/%02d 明日提示\n操作建议：如果明日收盘价格 < %.2f\n卖出！", y, m, d, price);
        else
            text.Format(u"%d/%02d/%02d 明日提示\n操作建议：%s！", y, m, d,
                        (sar && c < sar.Value(b)) ? u"减持股票" : u"继续持股");
    } else if (H.nKind == 1 || H.nKind == 3) {
        double X;
        if (q >= 1)
            X = std::max(t.A, t.D);
        else if (BS_QSALL == 0)
            X = 0;
        else if (q == 0)
            X = std::max(t.A, t.U);
        else
            X = t.U;
        if (sar && sar.Dir(b) > 0)
            X = std::max(X, sar.Value(b));
        X = std::max(X, 0.995 * level);
        if (H.nTrade >= 0) {
            const _SIG_TABLE& s = latest(1);
            const int64_t LA = s.nPrice;
            const int n = b - s.nIndex + 1;
            // With a start of 5, a decay of 1 and n = 2, the step is 3 percent of the signal
            // price. It shrinks each bar and can turn negative; the maximum below keeps it from
            // lowering X.
            const int step =
                qv::SaturateCast<int>((double)LA * ((double)m_fBandStart - n * (double)m_fBandDecay) / 100);
            X = std::max(X, (double)(LA + step));
        }
        if (down <= X && X <= up)
            text.Format(u"%d/%02d/%02d 明日提示\n操作建议：如果明日收盘价格 > %.2f\n买入！", y, m, d, X / 10000);
        else
            text.Format(u"%d/%02d/%02d 明日提示\n操作建议：%s！", y, m, d,
                        (sar && c < sar.Value(b)) ? u"持币观望" : u"少量介入");
    } else {
        strTips.Empty();
        return 1;
    }
    text += u"\n";
    strTips = text;
    return 1;
}
