// The trade-advice system and the next-day advice.
#include <gtest/gtest.h>

#include "indicalc/TradeAdvice.h"
#include "indicalc/tests/Bars.h"

namespace {

// A float literal widened to double keeps the float's rounding. The expected levels below are
// compared exactly, so a plain 0.0015 could shift them.
const double T = 0.0015f;

// The long-set test passes false for the last two flags and no code, and gets a 25-bar period; the
// calls through this helper get 5, 9 and 3 bars.
bool Mount(CTechAnalysis& ta, CArray<_SIG_TABLE>& sig, std::vector<UNIKDATA>& bars, bool enable = true)
{
    return ta.MountVLMAdvSys(sig, enable, "600000", 0x4853, 0, 2, 0, 0, 0, 0, 0, 0, 0, (int)bars.size(), bars.data(),
                             false, false, false, true, true);
}

// Buy at bar 3, hold through bar 6, sold by the time stop at bar 7, out at bar 8 (short-term
// periods 5, 9, 27, 3).
std::vector<UNIKDATA> Scenario()
{
    // Prices are in ten-thousandths of the printed price, so 100000 prints as 10.00. Seven closes
    // rise by 1000 each, then bar 7 drops to 99000, below the SAR.
    const int closes[9] = {100000, 101000, 102000, 103000, 104000, 105000, 106000, 99000, 98000};
    std::vector<UNIKDATA> v;
    for (int i = 0; i < 9; ++i) {
        UNIKDATA u {};
        u.date = 20240101 + i;
        u.time = 0;
        u.open = u.close = closes[i];
        u.high = closes[i] + 500;
        u.low = closes[i] - 500;
        u.volume = 1000;
        v.push_back(u);
    }
    // Raised from 99500, because the exit level of bar 7 is bounded by this high.
    v[7].high = 100000;
    return v;
}

// Both ends count, so from 0 to 3 averages four closes, here 101500. The range must hold at least
// one bar.
double Mean(const std::vector<UNIKDATA>& b, int from, int to)
{
    double s = 0;
    for (int j = from; j <= to; ++j)
        s += b[j].close;
    return s / (to - from + 1);
}

} // namespace

TEST(TradeAdvice, StrengthOfOneLine)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    Mount(ta, sig, bars); // sets the threshold
    std::vector<FENXIDATA> rows(3);
    std::memset(rows.data(), 0, sizeof(FENXIDATA) * 3);
    auto at = [&](double a, double b, double c) {
        rows[0].dLine[1] = a, rows[1].dLine[1] = b, rows[2].dLine[1] = c;
        return ta.GetQS(rows.data(), 1, 2);
    };
    // With no earlier value to divide by, the result is the limit itself: -1000 when the line
    // stays at zero, 1000 when it rises from it.
    EXPECT_EQ(at(0, 0, 0), -1000);
    EXPECT_EQ(at(0, 0, 5), 1000);
    // Strength is the relative change in units of T, truncated. A factor of 2.5 lies midway
    // between whole steps, so rounding cannot tip the result, and a change smaller than T counts
    // as flat.
    EXPECT_EQ(at(0, 1000, 1000 * (1 + 2.5 * T)), 2);
    EXPECT_EQ(at(0, 1000, 1000 * (1 - 2.5 * T)), -2);
    EXPECT_EQ(at(0, 1000, 1000 * (1 + 0.5 * T)), 0);
    EXPECT_EQ(at(1000, 0, 1000 * 3 * T), 3); // divided by the value two bars back
    // The change is 49 times the base, tens of thousands of units of T, and is cut to 1000.
    EXPECT_EQ(at(0, 1, 50), 1000);
}

TEST(TradeAdvice, CombinedStrengthTable)
{
    using indicalc::CombinedStrength;
    // A rise beside a flat line gives 0, while a fall beside a flat line still counts. Opposite
    // signs cancel.
    EXPECT_EQ(CombinedStrength(5, 0), 0);
    EXPECT_EQ(CombinedStrength(-5, 0), -5);
    EXPECT_EQ(CombinedStrength(0, -7), -7);
    EXPECT_EQ(CombinedStrength(3, -2), 0);
    EXPECT_EQ(CombinedStrength(3, 9), 3);
    EXPECT_EQ(CombinedStrength(0, 0), 0);
    CTechAnalysis ta;
    // The sign of the strength picks the period: positive takes 9, negative 5, and zero the last
    // argument.
    EXPECT_EQ(ta.GetDays(1, 5, 9, 3), 9);
    EXPECT_EQ(ta.GetDays(-4, 5, 9, 3), 5);
    EXPECT_EQ(ta.GetDays(0, 5, 9, 3), 3);
}

TEST(TradeAdvice, DisabledRunTouchesNothingAndShortSeriesGiveNoRows)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    ASSERT_TRUE(Mount(ta, sig, bars));
    // The counts come from a successful run and are not zero, so a disabled run that cleared
    // either list would be noticed.
    const INT_PTR nSig = sig.GetSize(), nHist = ta.GetLastSysSig()->GetSize();
    EXPECT_FALSE(Mount(ta, sig, bars, false));
    EXPECT_EQ(sig.GetSize(), nSig);
    EXPECT_EQ(ta.GetLastSysSig()->GetSize(), nHist);

    // The first row belongs to bar 3, so three bars give none. The run still succeeds and empties
    // what the earlier run left.
    std::vector<UNIKDATA> three(bars.begin(), bars.begin() + 3);
    EXPECT_TRUE(Mount(ta, sig, three));
    EXPECT_EQ(sig.GetSize(), 0);
    EXPECT_EQ(ta.GetLastSysSig()->GetSize(), 0);
    // A count of 100 comes with a null bar pointer, so the pointer has to be tested before any bar
    // is read.
    EXPECT_TRUE(
        ta.MountVLMAdvSys(sig, true, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, nullptr, false, false, false, false, true));
}

TEST(TradeAdvice, BuyHoldSellAndStayOutWithTheirLevels)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    ASSERT_TRUE(Mount(ta, sig, bars));
    const CArray<_SIG_TABLE>& h = *ta.GetLastSysSig();
    // Rows cover bars 3 to 8, so the row number is the bar number minus 3. The signal list holds
    // just the buy and the sell.
    ASSERT_EQ(h.GetSize(), 6);
    ASSERT_EQ(sig.GetSize(), 2);

    // bar 3: the first candidate passes at once, its level raised to the bar's low
    const _SIG_TABLE& buy = h[0];
    EXPECT_EQ(buy.nIndex, 3);
    EXPECT_EQ(buy.nKind, 0);
    // Only three closes exist, so their mean of 101000 stands for all nine bars of the window,
    // giving a sum of 909000.
    const double S = 9 * Mean(bars, 0, 2);
    // A is the next close that equals the new nine-bar average, 101125. D is the next close that
    // lowers the average by exactly the threshold, about 98636. The larger plus 100 is 101225,
    // under the low of 102500, so the low becomes the price.
    const double A = (S - 100000) / 8, D = 100000 - T * S;
    ASSERT_LT((int)(std::max(A, D) + 100), bars[3].low);
    EXPECT_EQ(buy.nPrice, bars[3].low);
    EXPECT_EQ(buy.nPrice1, (int)(1.05 * bars[3].low));
    EXPECT_EQ(buy.nPrice2, (int)(0.95 * bars[3].low));
    EXPECT_EQ(buy.nTrade, 1);
    EXPECT_EQ(buy.nPosition, 2);
    EXPECT_EQ(buy.nDate, 20240104);
    EXPECT_EQ(buy.nQS, 3); // (1500 / 101000 - T) / T + 1, truncated
    EXPECT_EQ(buy.nDays, 9);
    EXPECT_EQ(buy.dMA, Mean(bars, 0, 3));
    EXPECT_EQ(buy.nPrevQS, 3);
    EXPECT_EQ(buy.nEvalDays, 9);
    EXPECT_EQ(buy.dRef, Mean(bars, 0, 3));
    EXPECT_EQ(buy.byQS[0], 3);
    EXPECT_EQ(buy.byQS[2], 0);
    // Comparing raw bytes takes in every field and any padding, so the signal must be a full copy
    // of the finished history row.
    EXPECT_EQ(std::memcmp(&sig[0], &buy, sizeof(buy)), 0);

    // bars 4 to 6: held, no exit level
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(h[i].nKind, 4);
        // The largest int stands for no exit level on a held bar.
        EXPECT_EQ(h[i].nPrice, 0x7fffffff);
        EXPECT_EQ(h[i].nTrade, 3);
        EXPECT_EQ(h[i].nPosition, 2);
        EXPECT_EQ(h[i].nPrice1, buy.nPrice1); // kept from the row before
    }

    // bar 7: the time stop passes at the bar's high, then the stop under the SAR decides
    CTechAnalysis sarCalc;
    FENXIDATA* sarRows = nullptr;
    auto prop = FreshProperty();
    ASSERT_TRUE(sarCalc.GenerateSAR(bars.data(), sarRows, 9, 4, &prop));
    const double sar6 = L(sarRows, 6, 4);
    ASSERT_LT(bars[7].close, sar6);
    // The SAR runs 99500, 99600 and then just under 99836 at bar 6. Less 100 and truncated, that
    // is 99735, the smallest of the three bounds.
    const int level = std::min(std::min(100000, (int)(sar6 - 100)), bars[7].high);
    const _SIG_TABLE& sell = h[4];
    EXPECT_EQ(sell.nKind, 1);
    EXPECT_EQ(sell.nPrice, level);
    // The bands swap sides compared with a buy: nPrice1 is now the lower level and nPrice2 the
    // upper one.
    EXPECT_EQ(sell.nPrice1, (int)(0.95 * level));
    EXPECT_EQ(sell.nPrice2, (int)(1.05 * level));
    EXPECT_EQ(sell.nTrade, 1);
    EXPECT_EQ(sell.nPosition, 1);
    EXPECT_EQ(sell.nEvalDays, 9);
    EXPECT_LE(sell.nPrice, bars[7].high);
    EXPECT_EQ(std::memcmp(&sig[1], &sell, sizeof(sell)), 0);

    // bar 8: out, falling short average: no candidate
    const _SIG_TABLE& out = h[5];
    EXPECT_EQ(out.nKind, 3);
    EXPECT_EQ(out.nPrice, 0);
    EXPECT_EQ(out.nTrade, 7);
    EXPECT_EQ(out.nEvalDays, 5);
    // The average has turned down, so the five-bar period applies: bars 4 to 8 give 102400,
    // against 103400 one bar earlier.
    EXPECT_EQ(out.dRef, Mean(bars, 4, 8));
    EXPECT_EQ(out.nPosition, 1);
}

TEST(TradeAdvice, LongSetChoosesLineOneForARisingTrend)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    ASSERT_TRUE(ta.MountVLMAdvSys(sig, true, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, bars.data(), false, false, false,
                                  false, false));
    const _SIG_TABLE& r = ta.GetLastSysSig()->GetAt(0);
    EXPECT_EQ(r.nDays, 25);
    EXPECT_EQ(r.dMA, Mean(bars, 0, 3)); // 25 bars not yet there: the growing window
}

TEST(TradeAdvice, BarsWithoutAUsableCloseKeepThePosition)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    bars[5].close = 0;
    ASSERT_TRUE(Mount(ta, sig, bars));
    const _SIG_TABLE& r = ta.GetLastSysSig()->GetAt(2);
    EXPECT_EQ(r.nIndex, 5);
    EXPECT_EQ(r.nKind, 4);
    EXPECT_EQ(r.nPrice, 0x7fffffff);
    // A value of -1 marks an average that was not computed, while the holding state carries on.
    EXPECT_EQ(r.dMA, -1.0);
    EXPECT_EQ(r.dRef, -1.0);
    EXPECT_EQ(r.nTrade, 3);

    CString text;
    int scratch = 0;
    EXPECT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 5, text, 0, scratch, false, false), 1);
    // The date is that of the bar asked about, and the line break in the middle of the sentence
    // belongs to the expected text.
    EXPECT_TRUE(text == CString(u"2024/01/06 明日提示\n价格为负系统未计算,请通\n过上复权方式查看！"));
}

TEST(NextDayAdvice, SellThresholdTruncatedOrAPhraseWithST)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    ASSERT_TRUE(Mount(ta, sig, bars));
    CString text(u"untouched");
    int scratch = 0;
    // Bar 4 gives advice further down, so here the false flag alone causes the refusal. Bar 2
    // comes before the first row and index 9 is past the last bar; in all three cases the text
    // stays as it was.
    EXPECT_EQ(ta.GetVLMTips(0, "", false, 0, bars.data(), 9, sig, 4, text, 0, scratch, false, false), 0);
    EXPECT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 2, text, 0, scratch, false, false), 0);
    EXPECT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 9, text, 0, scratch, false, false), 0);
    EXPECT_TRUE(text == CString(u"untouched"));

    // bar 4, held one bar after the buy: D of the middle average, under the SAR and 0.995 rule
    const double S = 9 * Mean(bars, 0, 4);
    const double X = 100000 - T * S;
    ASSERT_LT(X, 99500.0);              // below the SAR at bar 4
    ASSERT_GT(X, bars[4].close * 0.9);  // inside the 10 % band
    ASSERT_LT(X, bars[4].close * 0.95); // outside the 5 % band
    EXPECT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 4, text, 0, scratch, false, false), 1);
    CString want;
    // The integer division drops the last two digits before formatting: 98623 becomes 986 and
    // prints as 9.86, without rounding up.
    want.Format(u"2024/01/05 明日提示\n操作建议：如果明日收盘价格 < %.2f\n卖出！\n", (double)((int)X / 100) / 100);
    EXPECT_TRUE(text == want);
    EXPECT_TRUE(text == CString(u"2024/01/05 明日提示\n操作建议：如果明日收盘价格 < 9.86\n卖出！\n"));
    // The same bar with this flag set uses the 5 % band. The threshold then cannot be reached the
    // next day, and the advice is to keep holding.
    EXPECT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 4, text, 0, scratch, true, false), 1);
    EXPECT_TRUE(text == CString(u"2024/01/05 明日提示\n操作建议：继续持股！\n"));
}

TEST(NextDayAdvice, BuyAdviceAfterTheSell)
{
    CTechAnalysis ta;
    CArray<_SIG_TABLE> sig;
    auto bars = Scenario();
    ASSERT_TRUE(Mount(ta, sig, bars));
    CString text;
    int scratch = 0;
    ASSERT_EQ(ta.GetVLMTips(0, "", true, 0, bars.data(), 9, sig, 8, text, 0, scratch, false, false), 1);
    // out after a falling bar: the turn-up price of the short average, at least 0.995 x the
    // close and the band over the sell level
    const _SIG_TABLE& h = ta.GetLastSysSig()->GetAt(5);
    ASSERT_LT(h.nQS, 0);
    const double S = 5 * h.dMA;
    // This is the next close that lifts the five-bar average by exactly the threshold: 104000 +
    // 0.0015 * 512000, about 104768.
    const double U = bars[4].close + T * S; // C0 = close of bar 8 - 5 + 1
    const _SIG_TABLE& sell = sig[1];
    // The factor 3.0 - 2 * 1.5 is zero, so the band adds nothing and the sell level itself is the
    // lower bound.
    const int step = (int)(sell.nPrice * (3.0 - 2 * 1.5) / 100);
    double X = std::max(U, 0.995 * bars[8].close);
    X = std::max(X, (double)(sell.nPrice + step));
    CString want;
    // With a close of 98000 the band runs from 88200 to 107800, so 104768 is inside and the buy
    // text is expected. Here the price is rounded by the format, not truncated first.
    if (X >= bars[8].close * 0.9 && X <= bars[8].close * 1.1)
        want.Format(u"2024/01/09 明日提示\n操作建议：如果明日收盘价格 > %.2f\n买入！\n", X / 10000);
    else
        want = u"2024/01/09 明日提示\n操作建议：持币观望！\n";
    EXPECT_TRUE(text == want);
}
