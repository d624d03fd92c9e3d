// Titles, hover tips and hit tests of the indicator figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grafmint/ATTFigure.h"
#include "grafmint/ChartViewBase.h"
#include "grafmint/DayLineBase.h"
#include "grafmint/FigureMath.h"
#include "tickvault/CommonFun.h"

using namespace grafmint;

namespace {

// A COLORREF holds blue, green and red from the high byte down, so this is full green plus full
// red.
constexpr COLORREF kYellow = 0x00FFFF;

// One fragment of a title; AddCAVTitle prints the fragments in list order. With param at 0 or
// above the format must take an integer and then a double, otherwise the double alone, and for a
// plain head nothing. A null format marks a head that AddCAVTitle has to build from the
// parameters.
struct Piece
{
    const char16_t* format;
    int param;  // -1: no parameter
    int line;   // -1: no value (a plain head); -2: line 5 minus line 6 (MACD's DIF)
    int colour; // colour index; -1 plain, -2 yellow
};

// Title pieces of the codes other than the price charts, MIKE and the fund-flow lines.
bool TitlePieces(DWORD att, std::vector<Piece>& out)
{
    auto maRun = [&](const char16_t* first, const char16_t* rest, int n) {
        out.push_back({first, 0, 1, 1});
        for (int i = 1; i < n; ++i)
            out.push_back({rest, i, 1 + i, 1 + i});
    };
    switch (att) {
    case 0: maRun(u" %dPMA%.2f  ", u"%dPMA%.2f  ", 1); break;
    case 1: maRun(u" %dPMA%.2f  ", u"%dPMA%.2f  ", 2); break;
    case 2: maRun(u" %dPMA%.2f  ", u"%dPMA%.2f  ", 3); break;
    case 3: maRun(u" %dPMA%.2f  ", u"%dPMA%.2f  ", 5); break;
    case 4: maRun(u" %dPSMA %.2f  ", u"%dPSMA %.2f  ", 5); break;
    case 5: maRun(u" %dPEMA %.2f  ", u"%dPEMA %.2f  ", 5); break;
    case 6: out = {{u"BOLL 中 %.2f  ", -1, 6, 6}, {u"高 %.2f  ", -1, 7, 7}, {u"低 %.2f  ", -1, 8, 8}}; break;
    // Not a case for maRun: here line and colour start at 0, the same index as the parameter.
    case 7:
        for (int i = 0; i < 4; ++i)
            out.push_back({u" %dEMA%.2f  ", i, i, i});
        break;
    case 8: out = {{u"SAR  ", -1, -1, -1}, {u"SAR:%.2f  ", -1, 4, 4}}; break;
    case 11:
        out = {{u"成交量  ", -1, -1, -1}, {u"%.0f  ", -1, 0, 0}, {u"%dMA=%.1f ", 0, 2, 2}, {u"%dMA=%.1f ", 1, 3, 3}};
        break;
    case 12:
        out = {
            {nullptr, -1, -1, -1}, {u"MACD %.2f  ", -1, 5, 6}, {u"SUB %.2f  ", -1, 6, 4}, {u"DIF %.2f  ", -1, -2, 5}};
        break;
    case 13: out = {{nullptr, -1, -1, -1}, {u"RSI1 %.2f  ", -1, 7, 7}, {u"RSI2 %.2f  ", -1, 8, 8}}; break;
    case 14:
        out = {{u"随机指标  ", -1, -1, -1}, {u"K %.2f  ", -1, 3, 3}, {u"D %.2f  ", -1, 4, 4}, {u"J %.2f  ", -1, 5, 5}};
        break;
    case 15: out = {{u"威廉指标  ", -1, -1, -1}, {u"WR1 %.2f  ", -1, 3, 3}}; break;
    case 16:
        out = {{u"乖离率  ", -1, -1, -1}, {u" %.2f  ", -1, 0, 0}, {u"%.2f  ", -1, 1, 1}, {u"%.2f  ", -1, 2, 2}};
        break;
    case 17:
        out = {{u"DMI  ", -1, -1, -1},
               {u"PDI:%.2f  ", -1, 6, 6},
               {u"MDI:%.2f  ", -1, 8, 8},
               {u"ADX:%.2f  ", -1, 10, 10},
               {u"ADXR:%.2f  ", -1, 11, 11}};
        break;
    case 18:
        out = {{u"CR  ", -1, -1, -1},   {u"CR:%.2f  ", -1, 5, 5}, {u"A:%.2f  ", -1, 6, 6},
               {u"B:%.2f  ", -1, 7, 7}, {u"C:%.2f  ", -1, 8, 8},  {u"D:%.2f  ", -1, 9, 9}};
        break;
    case 19: out = {{u"ARBR  ", -1, -1, -1}, {u"AR:%.2f  ", -1, 9, 9}, {u"BR:%.2f  ", -1, 8, 8}}; break;
    case 20: out = {{u"DMA  ", -1, -1, -1}, {u"DMA:%.2f  ", -1, 2, 2}, {u"AMA:%.2f  ", -1, 3, 3}}; break;
    case 21: out = {{u"容量指标  ", -1, -1, -1}, {u"VR:%.2f  ", -1, 0, 0}}; break;
    case 22: out = {{u"三重指数平滑  ", -1, -1, -1}, {u"TRIX:%.2f  ", -1, 2, 2}, {u"TMA:%.2f  ", -1, 3, 3}}; break;
    case 23: out = {{u"心理线  ", -1, -1, -1}, {u"PSY:%.2f  ", -1, 3, 3}}; break;
    case 24: out = {{u"变动速率  ", -1, -1, -1}, {u"ROC:%.2f  ", -1, 1, 1}, {u"ROCMA:%.2f  ", -1, 2, 2}}; break;
    case 25: out = {{u"顺势速率  ", -1, -1, -1}, {u"CCI:%.2f  ", -1, 5, 5}}; break;
    case 26: out = {{u"动量指标  ", -1, -1, -1}, {u"MTM:%.2f  ", -1, 1, 1}, {u"MA:%.2f  ", -1, 2, 2}}; break;
    case 27: out = {{u"振动量  ", -1, -1, -1}, {u"OSC:%.2f  ", -1, 0, 0}, {u"MAOSC:%.2f  ", -1, 1, 1}}; break;
    case 28:
        out = {{u"平均定向移动指数  ", -1, -1, -1},
               {u"ADX:%.2f  ", -1, 10, 10},
               {u"+DI:%.2f  ", -1, 6, 6},
               {u"-DI:%.2f  ", -1, 8, 8}};
        break;
    case 29: out = {{u"OBV  ", -1, -1, -1}, {u"%.2f  ", -1, 0, 0}}; break;
    case 30: out = {{u"振动升降指标  ", -1, -1, -1}, {u"ASI:%.5f", -1, 6, 6}, {u"MASI:%.5f  ", -1, 7, 7}}; break;
    case 31: out = {{u"随机指标  ", -1, -1, -1}, {u"K %.2f  ", -1, 3, 3}, {u"D %.2f  ", -1, 4, 4}}; break;
    // Colour -2 makes the head yellow, as for codes 35 to 37 below; the heads of the other codes
    // are plain.
    case 34: out = {{u"CSI指数  ", -1, -1, -2}, {u"CSI:%.2f  ", -1, 1, 1}, {u"CSIMA:%.2f  ", -1, 2, 2}}; break;
    case 35: out = {{u"MASS 指数  ", -1, -1, -2}, {u"MASS:%.2f  ", -1, 0, 0}}; break;
    case 36:
        out = {{u"佳庆指数  ", -1, -1, -2},
               {u"Chaikin:%.2f  ", -1, 1, 1},
               {u"MACH:%.2f  ", -1, 2, 2},
               {u"ZeroLine:%.2f  ", -1, 0, 0}};
        break;
    case 37: out = {{u"MAW 指数  ", -1, -1, -2}, {u"MAW:%.2f  ", -1, 0, 0}}; break;
    case 42: out = {{u"成交量  ", -1, -1, -1}, {u"%.0f  ", -1, 0, 0}}; break;
    case 44: out = {{u" %dHIMA%.2f  ", 0, 5, 5}, {u"%dLWMA%.2f  ", 1, 6, 6}}; break;
    case 46: out = {{u"主力筹码雷达 ", -1, -1, -1}, {u"ZLCM:%.2f  ", -1, 6, 6}}; break;
    case 47: out = {{u"散户筹码雷达 ", -1, -1, -1}, {u"SHCM:%.2f  ", -1, 6, 6}}; break;
    case 48: out = {{u"大户筹码雷达 ", -1, -1, -1}, {u"DHCM:%.2f  ", -1, 6, 6}}; break;
    case 69: out = {{u"威廉变异离散量 ", -1, -1, -1}, {u" WVAD%.2f  ", -1, 2, 2}}; break;
    case 70: out = {{u"简易波动指标 ", -1, -1, -1}, {u" EMV%.2f  ", -1, 4, 4}, {u"EMVMA%.2f  ", -1, 5, 5}}; break;
    case 71:
        out = {{u"牛熊分析  ", -1, -1, -1},
               {u"A线 %.2f  ", -1, 3, 3},
               {u"B线 %.2f  ", -1, 4, 4},
               {u"多空 %.2f  ", -1, 5, 5}};
        break;
    case 72: out = {{u"幅度涨速 ", -1, -1, -1}, {u" ACCER: %.2f\n", -1, 5, 5}}; break;
    case 73: out = {{u"突破信号 ", -1, -1, -1}, {u"%.0f  ", -1, 1, 1}}; break;
    // On false AddCAVTitle adds nothing. The codes with their own layout have already returned
    // there before this function is called.
    default: return false;
    }
    return true;
}

// The position in the array is the code minus 76, so code 76 gives BIAS and code 88 gives VR; an
// inserted text would shift those after it. The null for other codes also serves the callers as
// the test for this group.
const char16_t* ExchangeText(DWORD att)
{
    static const char16_t* const texts[] = {
        u" BIAS交易\n", u" BOLLIN交易\n", u" CCI交易\n", u" DMI交易\n", u" KD交易\n",  u" KDJ交易\n", u" MA交易\n",
        u" MACD交易\n", u" MTM交易\n",    u" PSY交易\n", u" ROC交易\n", u" RSI交易\n", u" VR交易\n"};
    return att >= 76 && att <= 88 ? texts[att - 76] : nullptr;
}

// A price in 1/10000 as sign, integer part and the leading decimals.
struct Split
{
    // Kept apart from the integer part because a price between -1 and 0 has a whole part of 0,
    // which cannot carry a minus.
    const char16_t* sign;
    int whole;
    int frac;
};
// Works on the absolute value and cuts instead of rounding. 123456 gives whole 12 and frac 3456,
// or 34 with two digits; -5000 with two digits gives "-", 0 and 50. The caller must print frac
// zero-padded to the same width, %02d or %04d, or 12.05 would come out as 12.5.
Split SplitPrice(double v, int digits)
{
    long long a = std::llabs((long long)v);
    int frac = int(a % 10000);
    if (digits == 2)
        frac /= 100;
    return Split {v < 0 ? u"-" : u"", int(a / 10000), frac};
}

} // namespace

void CATTFigure::AddCAVTitle(CChartViewBase* pane)
{
    if (!pane || !m_pRows || !m_pBars || m_nBarCount <= 0 || m_property.bHidden)
        return;
    const int c = pane->m_nCursorIndex;
    int d;
    double refClose;
    // A cursor index outside the bars means the title describes the last bar, with that bar's own
    // close as the reference.
    if (c < 0 || c >= m_nBarCount) {
        d = m_nBarCount - 1;
        refClose = m_pBars[d].close;
    } else {
        // The cursor counts positions on the time axis, not bars, so it is translated first. A
        // negative result means there is no bar at that position, and no title is added.
        d = GetDataIdxOfAxisTime(c);
        if (d < 0)
            return;
        // The reference is the close of the bar before; the first bar has none and uses its own.
        refClose = m_pBars[d > 0 ? d - 1 : d].close;
    }
    // A scale of 0 counts as 1, which keeps the divisions below defined.
    const double scale = m_property.nScale ? m_property.nScale : 1;
    auto plain = [&](const CString& s) { pane->AddTitleItem(CChartViewBase::CAV_TITLE_ITEM {s, pane->m_crTitle}); };
    auto coloured = [&](const CString& s, COLORREF col) {
        pane->AddTitleItem(CChartViewBase::CAV_TITLE_ITEM {s, col});
    };
    auto val = [&](int row, int line) { return RowValue(row, line) / scale; };
    // Index 20 is the extra colour stored outside the array. The negative colour codes of a Piece
    // must not get here; the loop at the end only calls this for pieces with a value.
    auto colourOf = [&](int i) { return i < 20 ? m_property.crColor[i] : m_property.dwColorExtra; };

    if (m_dwATT == 10 || m_dwATT == 43) {
        // Code 10 is described by a block behind a pointer, which may be null; code 43 uses the
        // figure's own m_cmp, so the null test matters only for code 10.
        const ATP_KLINE* block = m_dwATT == 10 ? m_pKLineParam : &m_cmp;
        if (!block)
            return;
        const CString name(block->szName);
        CString s;
        if (block->nDataKind == 8) {
            s.Format(u"%s(%d分钟线) ", (LPCWSTR)name, block->nPeriod);
            // For kind 9 the period 1 to 5 selects the day, week, month, quarter or year head. Any
            // other period gets no head, but the four prices below are still added.
            plain(s);
        } else if (block->nDataKind == 9 && block->nPeriod >= 1 && block->nPeriod <= 5) {
            static const char16_t* const heads[] = {u"%s(日线) ", u"%s(周线) ", u"%s(月线) ", u"%s(季线) ",
                                                    u"%s(年线) "};
            s.Format(heads[block->nPeriod - 1], (LPCWSTR)name);
            plain(s);
        }
        unsigned short market = (unsigned short)m_nMarket;
        CString code = m_strCode;
        // The market and code of the owner's current view take precedence over the figure's own.
        // They are used here only to find the number of decimals.
        if (m_pOwner && m_pOwner->m_pCurView) {
            market = (unsigned short)m_pOwner->m_pCurView->m_nMarket;
            code = m_pOwner->m_pCurView->m_strCode;
        }
        const int decimals = CCommonFun::GetDecimal(market, code);
        if (block->nDataKind == 8 || block->nDataKind == 9) {
            static const char16_t* const labels[] = {u"开:", u"高:", u"低:", u"收:"};
            static const int lines[] = {0, 1, 2, 3};
            for (int i = 0; i < 4; ++i) {
                plain(CString(labels[i]));
                // Row values are in 1/10000 of the price: 123456 becomes 12.3456 and prints as
                // 12.35, or as 12.346 with three decimals.
                const double v = RowValue(d, lines[i]) / 10000.0;
                s.Format(decimals == 3 ? u"%.03f " : u"%.02f ", v);
                // The reference close is brought to the same unit first, so the colour follows the
                // price's difference from it.
                coloured(s, CCommonFun::GetColorNew(v - refClose / 10000.0));
            }
        } else if (block->nDataKind == 11) {
            // Four decimals are kept only for a decimal count of exactly 4. The same value picks
            // the format below, so the padding fits the fraction that SplitPrice returns.
            const int digits = decimals == 4 ? 4 : 2;
            Split close = SplitPrice(RowValue(d, 3), digits);
            const int date = m_pBars[d].date;
            s.Format(digits == 4 ? u"%s - 闪电线 %s%d.%04d 收:%s%d.%04d 时:%d%02d%02d"
                                 : u"%s - 闪电线 %s%d.%02d 收:%s%d.%02d 时:%d%02d%02d",
                     (LPCWSTR)name, u"", 0, 0, close.sign, close.whole, close.frac, date / 10000, date / 100 % 100,
                     date % 100);
            plain(s);
        }
        return;
    }

    CString s;
    // This group has no values to show; its title is the fixed text alone.
    if (const char16_t* text = ExchangeText(m_dwATT)) {
        coloured(CString(text), kYellow);
        return;
    }
    if (m_dwATT == 32) {
        plain(CString(u"MIKE 指标  "));
        static const char16_t* const names[] = {u"初级压力 %.2f  ", u"中级压力 %.2f  ", u"高级压力 %.2f  ",
                                                u"初级支撑 %.2f  ", u"中级支撑 %.2f  ", u"高级支撑 %.2f  "};
        for (int i = 0; i < 6; ++i) {
            const double v = val(d, 2 + i);
            s.Format(names[i], v);
            coloured(s, CCommonFun::GetColor(v - m_pBars[d].close / scale));
        }
        // The table follows the title; repainting only on a change keeps a title built while
        // painting from asking for the next paint forever.
        if (m_nCurAxisIndex != d) {
            m_nCurAxisIndex = d;
            // Invalidate needs an existing window; a pane without one keeps the new index and is
            // not repainted.
            if (pane->GetSafeHwnd())
                pane->Invalidate(FALSE);
        }
        return;
    }
    if (m_dwATT == 67 || m_dwATT == 68 || m_dwATT == 74 || m_dwATT == 75) {
        const bool institution = m_dwATT == 67 || m_dwATT == 74;
        const int line = institution ? 3 : 8;
        plain(CString(m_dwATT == 67   ? u"即时机构资金流 "
                      : m_dwATT == 68 ? u"即时散户资金流 "
                      : m_dwATT == 74 ? u"机构能量 "
                                      : u"散户能量 "));
        const double v = val(d, line);
        s.Format(m_dwATT == 67   ? u"JGZJL:%.2f  "
                 : m_dwATT == 68 ? u"SHZJL:%.2f  "
                 : m_dwATT == 74 ? u"JGNL:%.2f  "
                                 : u"SHNL:%.2f  ",
                 v);
        // A value of exactly 0 takes colour 0 together with the negative ones.
        coloured(s, v > 0 ? colourOf(line) : colourOf(0));
        return;
    }
    std::vector<Piece> pieces;
    if (!TitlePieces(m_dwATT, pieces))
        return;
    // Kept separate from d because code 7 may have to step back to an earlier row.
    int row = d;
    if (m_dwATT == 7) {
        if (m_property.nEnd[0] <= 0)
            return;
        // For code 7 the rows from nEnd[0] on count as having no value, so the title holds the
        // last row before it: with nEnd[0] = 50 and the cursor on bar 60, row 49 is shown.
        if (row >= m_property.nEnd[0])
            row = m_property.nEnd[0] - 1;
    }
    for (const Piece& p : pieces) {
        if (!p.format) {
            // The parameter heads of MACD and RSI.
            if (m_dwATT == 12)
                s.Format(u"MACD (%d, %d, %d)  ", m_param.lParam[0], m_param.lParam[1], m_param.lParam[2]);
            else
                s.Format(u"RSI (%d, %d)  ", m_param.lParam[0], m_param.lParam[1]);
            plain(s);
            continue;
        }
        if (p.line == -1) {
            if (p.colour == -2)
                coloured(CString(p.format), kYellow);
            else
                plain(CString(p.format));
            continue;
        }
        // The difference is taken after scaling, so it is in the same unit as the two values
        // printed beside it.
        const double v = p.line == -2 ? val(row, 5) - val(row, 6) : val(row, p.line);
        // The parameter goes first because the formats put %d ahead of the value; passing it to a
        // format without %d would shift the arguments.
        if (p.param >= 0)
            s.Format(p.format, m_param.lParam[p.param], v);
        else
            s.Format(p.format, v);
        coloured(s, colourOf(p.colour));
    }
}

// The caller's text stays as it was when the axis position has no bar. Date and time are packed
// decimal numbers taken apart by division: a time of 93005 gives 9, 30 and 5 and prints as
// 9:30:05.
void CATTFigure::GetFirst2LineTip(int axisIndex, CString& out)
{
    const int d = GetDataIdxOfAxisTime(axisIndex);
    if (d < 0)
        return;
    const UNIKDATA& b = m_pBars[d];
    out.Format(u" 日期: %.4d年%.2d月%.2d日 \n 时间: %d:%.2d:%.2d\n", b.date / 10000, b.date / 100 % 100, b.date % 100,
               b.time / 10000, b.time / 100 % 100, b.time % 100);
}

// Builds the tip for the bar at an axis position from the same rows and scale as the title.
// Without a bar or rows, or for a code with neither a case nor an exchange text, out is left
// unchanged. The line numbers are written out again here, so moving a line in the rows means
// changing both this switch and TitlePieces.
void CATTFigure::GetTipMsg(int axisIndex, CString& out)
{
    const int d = GetDataIdxOfAxisTime(axisIndex);
    if (d < 0 || !m_pRows)
        return;
    const double scale = m_property.nScale ? m_property.nScale : 1;
    auto v = [&](int line) { return RowValue(d, line) / scale; };
    const LONG* p = m_param.lParam;
    switch (m_dwATT) {
    case 0: out.Format(u" %dPMA: %.2f\n", p[0], v(1)); break;
    case 1: out.Format(u" %dPMA: %.2f\n %dPMA: %.2f\n", p[0], v(1), p[1], v(2)); break;
    case 2: out.Format(u" %dPMA: %.2f\n %dPMA: %.2f\n %dPMA: %.2f\n", p[0], v(1), p[1], v(2), p[2], v(3)); break;
    case 3:
    case 4:
    case 5: {
        // The three codes differ only in the unit name. Line i + 1 belongs to parameter i, as in
        // the title.
        const char16_t* unit = m_dwATT == 3 ? u"PMA" : m_dwATT == 4 ? u"PSMA" : u"PEMA";
        // The loop appends, so text left over from an earlier call has to go first.
        out.Empty();
        CString line;
        for (int i = 0; i < 5; ++i) {
            line.Format(u" %d%s: %.2f\n", p[i], unit, v(1 + i));
            out += line;
        }
        break;
    }
    case 6: out.Format(u" MB: %.2f\n UP: %.2f\n DN: %.2f\n", v(6), v(7), v(8)); break;
    case 7:
        // Past the computed rows the tip shows an empty label, where the title falls back to the
        // last valid row.
        if (d >= m_property.nEnd[0])
            out = u" EXPMA: \n";
        else
            out.Format(u" EMA1: %.2f\n EMA2: %.2f\n EMA3: %.2f\n EMA4: %.2f\n", v(0), v(1), v(2), v(3));
        break;
    case 8: out.Format(u" SAR: %.2f\n", v(4)); break;
    case 10:
    case 43: {
        const double o = RowValue(d, 0), c = RowValue(d, 3);
        // Split by hand, so the prices are cut to two decimals and not rounded. They stay in
        // 1/10000 and are not divided by the figure's scale.
        Split s[4] = {SplitPrice(o, 2), SplitPrice(RowValue(d, 1), 2), SplitPrice(RowValue(d, 2), 2), SplitPrice(c, 2)};
        // A zero open (a bar without trades) has no change ratio.
        const double ratio = o != 0 ? (c - o) / o * 100 : 0.0;
        // The change is measured from this bar's own open, not from the previous close. An open of
        // 100000 and a close of 103000 give 0.30 and 3.0000%.
        out.Format(
            u" 开盘: %s%d.%02d\n 最高: %s%d.%02d\n 最低: %s%d.%02d\n 收盘: %s%d.%02d\n 涨跌: %.2f \n 涨跌幅: %.4f%%\n",
            s[0].sign, s[0].whole, s[0].frac, s[1].sign, s[1].whole, s[1].frac, s[2].sign, s[2].whole, s[2].frac,
            s[3].sign, s[3].whole, s[3].frac, (c - o) / 10000, ratio);
        break;
    }
    case 11:
    case 42: out.Format(u" 手数: %.0f\n", v(0)); break;
    // The zero line is a constant and not a row; it must stay a double to match its %.4f.
    case 12: out.Format(u" MACD: %.4f\n AVG: %.4f\n DIF: %.4f\n 零线: %.4f\n", v(5), v(6), v(4), 0.0); break;
    case 13: out.Format(u" RSI1: %.2f\n RSI2: %.2f\n", v(7), v(8)); break;
    case 14:
    case 31: out.Format(u" K: %.2f\n D: %.2f\n", v(3), v(4)); break;
    case 15: out.Format(u" WR1: %.2f\n", v(3)); break;
    // The periods 6, 12 and 24 are fixed text here and do not follow m_param.
    case 16: out.Format(u" 6PBIAS: %.2f\n 12PBIAS: %.2f\n 24PBIAS: %.2f\n", v(0), v(1), v(2)); break;
    case 17: out.Format(u" DMI+: %.2f\n DMI-: %.2f\n ADX: %.2f ADXR: %.2f\n", v(6), v(8), v(10), v(11)); break;
    case 18: out.Format(u" CR: %.2f\n A: %.2f\n B: %.2f\n C: %.2f\n D: %.2f\n", v(5), v(6), v(7), v(8), v(9)); break;
    case 19: out.Format(u" AR: %.2f\n BR: %.2f\n", v(9), v(8)); break;
    case 20: out.Format(u" DMA: %.2f\n AMA: %.2f\n", v(2), v(3)); break;
    case 21: out.Format(u" VR: %.2f\n", v(0)); break;
    case 22: out.Format(u" TRIX: %.2f\n TMA: %.2f\n", v(2), v(3)); break;
    case 23: out.Format(u" PSY: %.2f\n", v(3)); break;
    case 24: out.Format(u" ROC: %.2f\n ROCMA: %.2f\n", v(1), v(2)); break;
    case 25: out.Format(u" CCI: %.2f\n", v(5)); break;
    case 26: out.Format(u" MTM: %.2f\n MA: %.2f\n", v(1), v(2)); break;
    case 27: out.Format(u" OSC: %.2f\n MAOSC: %.2f\n", v(0), v(1)); break;
    case 28: out.Format(u" ADX: %.2f\n +DI: %.2f\n -DI: %.2f\n", v(10), v(6), v(8)); break;
    case 29: out.Format(u" OVB: %.2f\n", v(0)); break;
    case 30: out.Format(u" SwingX: %.5f\n", v(6)); break;
    case 32:
        out.Format(
            u" 初级压力: %.2f\n 中级压力: %.2f\n 强力压力: %.2f\n 初级支撑: %.2f\n 中级支撑: %.2f\n 强力支撑: %.2f\n",
            v(2), v(3), v(4), v(5), v(6), v(7));
        // Records the bar as the title code does, but requests no repaint. A title built
        // afterwards for the same bar finds the index unchanged and does not invalidate the pane.
        m_nCurAxisIndex = d;
        break;
    case 34: out.Format(u" CSI: %.4f\n CSIMA: %.4f\n", v(1), v(2)); break;
    case 35: out.Format(u" MASS: %.2f\n", v(0)); break;
    case 36: out.Format(u" Chaikin: %.2f\n MACH: %.2f\n ZeroLine: %.2f\n", v(1), v(2), v(0)); break;
    case 37: out.Format(u" MAW: %.2f\n", v(0)); break;
    case 44: out.Format(u" %dHIMA: %.2f\n %dLWMA: %.2f\n", p[0], v(5), p[1], v(6)); break;
    case 69: out.Format(u" WVAD: %.2f\n", v(2)); break;
    case 70: out.Format(u" EMV: %.2f\n EMVMA: %.2f\n", v(4), v(5)); break;
    // Line 4 under "B线", as the title has it.
    case 71: out.Format(u" 牛熊分析 \n A线: %.4f\n B线: %.4f\n 多空: %.4f\n", v(3), v(4), v(5)); break;
    case 72: out.Format(u" ACCER: %.2f\n", v(5)); break;
    case 73: out.Format(u" 突破信号: %.f\n", v(1)); break;
    default:
        // Covers codes 76 to 88; for other codes without a case, out keeps what it held.
        if (const char16_t* text = ExchangeText(m_dwATT))
            out = text;
        break;
    }
}

// Returns the index of the line under the point, or -1. The x coordinate is turned into an axis
// position and then a bar, and only that bar is tested, against each line in the way its style
// calls for. Lines are tried in ascending order, so where two overlap the lower index wins.
int CATTFigure::HitTest(CPoint pt, RECT* area, AXISPARAM* axis)
{
    if (!area || !axis || !m_pRows || !m_pBars || m_nBarCount <= 0 || m_property.bHidden)
        return -1;
    // The pitch is a divisor below, so 0 or a negative value is replaced by 1.
    const double pitch = axis->dPitch > 0 ? axis->dPitch : 1.0;
    const int firstX = XFromValueX(axis->nFirstVisible, area);
    // Each pitch of pixels spans nStep axis positions. A point 45 pixels right of the first
    // position, with pitch 9 and step 2, lies 10 positions further on: 110 when the first visible
    // one is 100.
    const int i = axis->nFirstVisible + qv::SaturateCast<int>(double(pt.x - firstX) / pitch * axis->nStep);
    const int d = GetDataIdxOfAxisTime(i);
    if (d < 0 || i < axis->nFirstVisible || i > axis->nLastVisible)
        return -1;
    // Pixel of the value 0, the base from which the column styles 6 and 11 are measured.
    const int y0 = YFromValueY(0, area);
    // When there is a price figure, styles 3 and 16 are placed on its scale; the other styles use
    // this figure's own.
    CATTFigure* price = OverlayPriceFigure();
    const int x = XFromValueX(i, area);
    // The figure passed in supplies only the scale; the value comes from this figure's rows.
    auto yOf = [&](CATTFigure* f, double v) { return f->YFromValueY(qv::SaturateCast<int>(v), area); };
    // Within 10 pixels of the segment from this bar's value to the next bar's, at pt.x.
    auto nearSegment = [&](CATTFigure* scaleFig, int line) {
        const int y1 = yOf(scaleFig, RowValue(d, line));
        int y = y1;
        if (d + 1 < m_nBarCount) {
            const int a2 = GetTimeAxisIdxOfData(d + 1);
            if (a2 >= 0) {
                const int x2 = XFromValueX(a2, area), y2 = yOf(scaleFig, RowValue(d + 1, line));
                // Two bars may share a pixel column when many are squeezed together; the division
                // would then be by zero.
                if (x2 != x)
                    y = qv::SaturateCast<int>(y1 + double(y2 - y1) * (pt.x - x) / double(x2 - x));
            }
        }
        return std::abs(pt.y - y) <= 10;
    };
    for (int k = 0; k < 21; ++k) {
        switch (m_property.byStyle[k]) {
        case 2:
        case 8:
        case 10: {
            // A third of the pitch to each side, at least one pixel: pitch 9 gives x - 3 to x + 3.
            const int half = std::max(int(pitch / 3), 1);
            if (pt.x >= x - half && pt.x <= x + half && pt.y >= yOf(this, RowValue(d, 1)) - 10 &&
                pt.y <= yOf(this, RowValue(d, 2)) + 10)
                return k;
            break;
        }
        case 3:
            // Bars before nBegin[k] are not part of the line, so they cannot be hit.
            if (d >= m_property.nBegin[k] && nearSegment(price ? price : this, k))
                return k;
            break;
        case 7:
            if (nearSegment(this, 3))
                return k;
            break;
        case 4:
            // Reads row 0 and not the row under the pointer: the line is level, with one height
            // across the whole area.
            if (std::abs(pt.y - yOf(this, RowValue(0, k))) <= 10)
                return k;
            break;
        case 5:
            // Uses the bar's own value without interpolating towards the next bar.
            if (std::abs(pt.y - yOf(this, RowValue(d, k))) <= 10)
                return k;
            break;
        case 6: {
            const int y = yOf(this, RowValue(d, k));
            // A negative value puts y below the zero line, so the two ends are sorted before the
            // test.
            if (pt.y >= std::min(y, y0) && pt.y <= std::max(y, y0))
                return k;
            break;
        }
        case 11: {
            const int y = yOf(this, RowValue(d, k));
            // Unlike style 6, this accepts only columns that rise above the zero line.
            if (y < y0 && pt.y >= y && pt.y <= y0)
                return k;
            break;
        }
        case 16: {
            if (!price || (k != 18 && k != 19))
                break;
            const double buy = RowValue(d, 18), sell = RowValue(d, 19);
            if (buy == sell)
                break;
            const bool isBuy = sell < buy;
            // The smaller of the two values decides the side: buy 120 with sell 100 is a buy and
            // answers only for k = 18, the reverse only for k = 19. Equal values mean neither.
            if (isBuy != (k == 18))
                break;
            const int y = yOf(price, RowValue(d, k));
            // A buy box hangs below its value and a sell box stands above it. With y = 200 a buy
            // covers 200 to 219 and a sell 180 to 199, each 20 pixels wide around the bar.
            const int top = isBuy ? y : y - 20;
            if (pt.x >= x - 10 && pt.x < x + 10 && pt.y >= top && pt.y < top + 20)
                return k;
            break;
        }
        default: break;
        }
    }
    return -1;
}
