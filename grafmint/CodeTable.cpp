/*
 * Describes each indicator code by its named lines, parameter defaults, colours and calculation,
 * in one table indexed by the code. Make fills one entry through the chained calls of Builder,
 * Table runs it for every code on first use and keeps the result, and CodeEntryOf is the lookup
 * that the rest of the program calls. The entries are constant once built, so a code's behaviour
 * is changed only in its case in Make.
 */
#include "grafmint/CodeTable.h"

#include <array>
#include <string_view>

namespace grafmint {
namespace {

// Two kinds of argument share CodeArg: P0 to P4 hold a parameter's position and a zero constant,
// while K holds position -1 and a fixed number. Codes 67 and 74 use K to run one generator with 65
// and 35.
constexpr CodeArg P0 {0, 0}, P1 {1, 0}, P2 {2, 0}, P3 {3, 0}, P4 {4, 0};
constexpr CodeArg K(int v) { return CodeArg {-1, v}; }

struct Named
{
    const char16_t* name;
    int value;
    bool hasDefault = true;
};
// A parameter whose default the table does not give ("HasKLine").
constexpr Named NoDefault(const char16_t* name) { return Named {name, 0, false}; }

// Matches any part of the name, so SlowLength counts through Length and 短期均线 through 均线. Params
// builds periodMask from this test, so renaming a parameter in Make can change its entry's mask as
// well as its label.
bool IsPeriodName(std::u16string_view n)
{
    for (std::u16string_view w : {u"期数", u"周期", u"Length", u"平滑指数", u"通道", u"均线"})
        if (n.find(w) != std::u16string_view::npos)
            return true;
    return false;
}

// Collects one CodeEntry. The list calls append at the entry's running counters without a bounds
// test, so the lists of one code must fit the fixed arrays of CodeEntry; lengthen those first when
// a code needs more.
struct Builder
{
    CodeEntry e;
    // The number in each CodeLine is the line's slot, and Colors uses the same numbers, so the two
    // lists must agree. List order is separate from slot order: code 12 lists slots 4, 5, 6 and
    // then 0. Lines and Params set bSetup; the other calls leave it alone.
    Builder& Lines(std::initializer_list<CodeLine> l)
    {
        e.bSetup = true;
        for (const CodeLine& x : l)
            e.lines[e.nLines++] = x;
        return *this;
    }
    Builder& Params(std::initializer_list<Named> l)
    {
        e.bSetup = true;
        for (const Named& x : l) {
            // The bit is taken before nParams advances, so bit i stands for parameter i. Code 6
            // has 20, 2 and -2 under period names and then HasKLine: the negative default and the
            // last name fail the test, which leaves bits 0 and 1, a mask of 3.
            if (IsPeriodName(x.name) && x.value > 0)
                e.periodMask |= uint8_t(1u << e.nParams);
            // nDefaults counts stored defaults and nParams counts named parameters. They part only
            // through Unnamed, which adds to the first alone, so neither can stand in for the
            // other.
            e.defaults[e.nDefaults++] = CodeParam {x.name, int8_t(e.nParams++), x.value, x.hasDefault};
        }
        return *this;
    }
    // A default for a parameter that has no name (the count stays as it is).
    Builder& Unnamed(int index, int value)
    {
        // The name test of Params is skipped here, so a code that wants its unnamed value marked
        // as a period has to set periodMask itself, as codes 29 and 32 do.
        e.defaults[e.nDefaults++] = CodeParam {nullptr, int8_t(index), value, true};
        return *this;
    }
    Builder& Flags(uint8_t f)
    {
        // Assigns and does not merge: a second call would drop the flags of the first, so all
        // flags of a code go into one call.
        e.flags = f;
        return *this;
    }
    Builder& Colors(std::initializer_list<CodeColor> l)
    {
        for (const CodeColor& x : l)
            e.colors[e.nColors++] = x;
        return *this;
    }
    // The order of args is the order in which they are stored for the generator, whatever the
    // order of the parameters. A code that never calls this keeps the gen, bMarket and qualify
    // that CodeEntry starts with, as codes 33, 38 to 40, 43 and 49 to 51 do.
    Builder& Calc(TechGen g, std::initializer_list<CodeArg> args = {}, bool market = false, Qualify q = Q_ANY)
    {
        e.gen = g;
        for (const CodeArg& a : args)
            e.args[e.nArgs++] = a;
        e.bMarket = market;
        e.qualify = q;
        return *this;
    }
};

// COLORREF keeps blue in the high byte and red in the low one, so in this table 0x00FFFF is
// yellow, 0xFFFF00 is cyan and 0x403FFF is RGB(255, 63, 64).
constexpr COLORREF kBuyColor = 0xFF00FF, kSellColor = 0x00FF00;

// The trade-signal figures: buy and sell marks on lines 18 and 19.
Builder Exchange(TechGen g, std::initializer_list<CodeArg> args, std::initializer_list<Named> params)
{
    Builder b;
    b.Lines({{18, u"买入"}, {19, u"买出"}}).Params(params).Flags(F_OVERLAY | F_PRICE);
    b.Colors({{18, kBuyColor}, {19, kSellColor}}).Calc(g, args);
    return b;
}

// Starts from a fresh Builder for each code, so no setting leaks from one case to the next. A code
// without a case returns the entry just as CodeEntry initialises it.
Builder Make(DWORD att)
{
    Builder b;
    switch (att) {
    case 0:
        b.Lines({{1, u"算术均线1"}}).Params({{u"算术移动平均期数1", 9}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{1, 0xFFFFFF}}).Calc(G_MA1, {P0}, true);
        break;
    case 1:
        b.Lines({{1, u"算术均线1"}, {2, u"算术均线2"}}).Flags(F_OVERLAY | F_PRICE);
        b.Params({{u"算术移动平均期数1", 9}, {u"算术移动平均期数2", 18}});
        b.Colors({{1, 0xFFFFFF}, {2, 0x00FFFF}}).Calc(G_MA2, {P0, P1}, true);
        break;
    case 2:
        b.Lines({{1, u"算术均线1"}, {2, u"算术均线2"}, {3, u"算术均线3"}}).Flags(F_OVERLAY | F_PRICE);
        b.Params({{u"算术移动平均期数1", 5}, {u"算术移动平均期数2", 10}, {u"算术移动平均期数3", 20}});
        b.Colors({{1, 0xFFFFFF}, {2, 0x00FFFF}, {3, 0xFF00FF}}).Calc(G_MA3, {P0, P1, P2}, true);
        break;
    case 3:
        b.Lines({{1, u"算术均线1"}, {2, u"算术均线2"}, {3, u"算术均线3"}, {4, u"算术均线4"}, {5, u"算术均线5"}});
        b.Params({{u"算术移动平均期数1", 5},
                  {u"算术移动平均期数2", 10},
                  {u"算术移动平均期数3", 20},
                  {u"算术移动平均期数4", 60},
                  {u"算术移动平均期数5", 120}});
        b.Flags(F_OVERLAY | F_PRICE);
        b.Colors({{1, 0xFFFFFF}, {2, 0x00FFFF}, {3, 0xFF00FF}, {4, 0x403FFF}, {5, 0x00FF00}});
        b.Calc(G_MA5, {P0, P1, P2, P3, P4}, true);
        break;
    case 4:
        b.Lines({{1, u"SMA1"}, {2, u"SMA2"}, {3, u"SMA3"}, {4, u"SMA4"}, {5, u"SMA5"}});
        b.Params({{u"加权移动平均期数1", 4},
                  {u"加权移动平均期数2", 9},
                  {u"加权移动平均期数3", 18},
                  {u"加权移动平均期数4", 60},
                  {u"加权移动平均期数5", 120}});
        b.Flags(F_OVERLAY);
        b.Colors({{1, 0x00FFFF}, {2, 0xFF00FF}, {3, 0xFFFF00}, {4, 0x808000}, {5, 0x008080}});
        b.Calc(G_SMA, {P0, P1, P2, P3, P4}, true);
        break;
    case 5:
        b.Lines({{1, u"AvgExp"}}).Params({{u"EMA期数", 9}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{1, 0x403FFF}}).Calc(G_EMA, {P0}, true);
        break;
    case 6:
        b.Lines({{6, u"中"}, {7, u"高"}, {8, u"低"}}).Flags(F_OVERLAY | F_PRICE);
        // HasKLine takes position 3 although it has no default, and P3 below passes it on. Moving
        // it in the list would shift the positions that P0 to P3 and the mask refer to.
        b.Params({{u"BOLLIN期数", 20}, {u"Up期数", 2}, {u"Down期数", -2}, NoDefault(u"HasKLine")});
        b.Colors(
            {{0, 0x403FFF}, {1, 0xFFFF00}, {2, 0xFFFFFF}, {3, 0x000000}, {6, 0xFFFFFF}, {7, 0x00FFFF}, {8, 0xFF00FF}});
        b.Calc(G_BOLLIN, {P0, P1, P2, P3}, true);
        break;
    case 7:
        b.Lines({{0, u"EMA1"}, {1, u"EMA2"}, {2, u"EMA3"}, {3, u"EMA4"}}).Flags(F_OVERLAY | F_PRICE);
        b.Params({{u"EMA1期数", 5}, {u"EMA2期数", 10}, {u"EMA3期数", 20}, {u"EMA4期数", 60}});
        b.Colors({{0, 0xFFFFFF}, {1, 0x00FFFF}, {2, 0xFF00FF}, {3, 0x00FF00}});
        b.Calc(G_EXPMA, {P0, P1, P2, P3}, true);
        break;
    case 8:
        b.Lines({{4, u"SAR"}}).Params({{u"SAR期数", 4}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{4, 0x403FFF}}).Calc(G_SAR, {P0});
        break;
    case 10:
        b.Lines({{0, u"上涨"}, {1, u"下跌"}, {2, u"平盘"}}).Flags(F_HOLLOW);
        // AddAnalysisTechnique in the pane writes its own background into crColor[3] of a new
        // figure of code 10 or 43, so black does not stay in that slot there.
        b.Colors({{0, 0x403FFF}, {1, 0xFFFF00}, {2, 0xFFFFFF}, {3, 0x000000}, {4, 0x00FFFF}});
        b.Calc(G_KLINE);
        break;
    case 11:
        b.Lines({{0, u"VOLUME"}, {2, u"MA1"}, {3, u"MA2"}}).Params({{u"VOL1期数", 5}, {u"VOL2期数", 10}});
        b.Flags(F_VOLUME).Colors({{0, 0x403FFF}, {1, 0xFFFF00}, {2, 0x00FFFF}, {3, 0xFF00FF}});
        b.Calc(G_VOL, {P0, P1});
        break;
    case 12:
        b.Lines({{4, u"SUB"}, {5, u"DIF"}, {6, u"MACD"}, {0, u"水平线"}});
        b.Params({{u"MACD期数1", 12}, {u"MACD期数2", 26}, {u"MACD期数3", 9}});
        b.Colors({{0, 0x008000}, {4, 0x403FFF}, {5, 0xFFFFFF}, {6, 0x00FFFF}}).Calc(G_MACD, {P0, P1, P2});
        break;
    case 13:
        // Slot 2 is a line with a null name, so code that shows line names has to test for it.
        b.Lines({{7, u"RSI1"}, {8, u"RSI2"}, {0, u"超买"}, {1, u"超卖"}, {2, nullptr}});
        b.Params({{u"RSI1期数", 6}, {u"RSI2期数", 12}});
        b.Colors({{0, 0x008000}, {1, 0x008000}, {2, 0x008000}, {7, 0xC0C0C0}, {8, 0x00FFFF}});
        b.Calc(G_RSI, {P0, P1});
        break;
    case 14:
        b.Lines({{3, u"K"}, {4, u"D"}, {5, u"J"}, {0, u"超买"}, {1, u"超卖"}});
        b.Params({{u"KDJ期数1", 9}, {u"KDJ期数2", 3}, {u"KDJ期数3", 3}});
        b.Colors({{0, 0x000080}, {1, 0x000080}, {3, 0xFFFFFF}, {4, 0x00FFFF}, {5, 0xFF00FF}});
        b.Calc(G_KDJ, {P0, P1, P2});
        break;
    case 15:
        b.Lines({{3, u"W%R"}, {0, u"着重线1"}, {1, u"着重线2"}, {2, u"着重线3"}});
        // All three values are passed to the generator, but the two zero defaults fail the test
        // for positive values in Params, so the mask is 1 and not 7.
        b.Params({{u"VR1期数", 10}, {u"VR2期数", 0}, {u"VR3期数", 0}});
        b.Colors({{0, 0x008000}, {1, 0x008000}, {2, 0x008000}, {3, 0xFFFFFF}}).Calc(G_WR, {P0, P1, P2});
        break;
    case 16:
        b.Lines({{0, u"BIAS1"}, {1, u"BIAS2"}, {2, u"BIAS3"}});
        b.Params({{u"BIAS期数1", 6}, {u"BIAS期数2", 12}, {u"BIAS期数3", 24}});
        b.Colors({{0, 0xFFFFFF}, {1, 0x00FFFF}, {2, 0xFF00FF}}).Calc(G_BIAS, {P0, P1, P2});
        break;
    case 17:
        b.Lines({{6, u"PDI"}, {8, u"MDI"}, {10, u"ADX"}, {11, u"ADXR"}});
        b.Params({{u"DMI期数1", 14}, {u"DMI期数2", 6}});
        b.Colors({{6, 0xFFFFFF}, {8, 0x00FFFF}, {10, 0x800080}, {11, 0x00C000}}).Calc(G_DMI, {P0, P1});
        break;
    case 18:
        b.Lines({{5, u"CR"}, {6, u"A"}, {7, u"B"}, {8, u"C"}, {9, u"D"}});
        b.Params({{u"CR期数", 26}, {u"CRA期数", 10}, {u"CRB期数", 20}, {u"CRC期数", 40}, {u"CRD期数", 62}});
        b.Colors({{5, 0xFFFFFF}, {6, 0x00FFFF}, {7, 0x800080}, {8, 0x008000}, {9, 0xC0C0C0}});
        b.Calc(G_CR, {P0, P1, P2, P3, P4});
        break;
    case 19:
        b.Lines({{8, u"BR"}, {9, u"AR"}}).Params({{u"ARBR期数", 26}});
        b.Colors({{8, 0xFFFFFF}, {9, 0x00FFFF}}).Calc(G_BRAR, {P0});
        break;
    case 20:
        b.Lines({{2, u"DMA"}, {3, u"AMA"}}).Params({{u"DMA1期数", 10}, {u"DMA2期数", 50}});
        b.Colors({{2, 0xFFFFFF}, {3, 0x00FFFF}}).Calc(G_DMA, {P0, P1});
        break;
    case 21:
        b.Lines({{0, u"VR"}}).Params({{u"VR期数", 24}}).Flags(F_VOLUME);
        b.Colors({{0, 0xFFFFFF}}).Calc(G_VR, {P0});
        break;
    case 22:
        b.Lines({{2, u"TRIX"}, {3, u"TMA"}}).Params({{u"TRIX期数1", 12}, {u"TRIX期数2", 9}});
        b.Colors({{2, 0xFFFFFF}, {3, 0x00FFFF}}).Calc(G_TRIX, {P0, P1});
        break;
    case 23:
        b.Lines({{3, u"PSY_UP"}, {0, u"着重线1"}, {1, u"着重线2"}, {2, u"着重线3"}}).Params({{u"PSY期数", 12}});
        b.Colors({{0, 0x008000}, {3, 0xFFFFFF}}).Calc(G_PSY, {P0});
        break;
    case 24:
        b.Lines({{1, u"ROC"}, {2, u"ROCMA"}}).Params({{u"ROC期数", 12}, {u"ROCMA期数", 6}});
        b.Colors({{1, 0xFFFFFF}, {2, 0x00FFFF}}).Calc(G_ROC, {P0, P1});
        break;
    case 25:
        b.Lines({{5, u"CCI"}, {0, u"超买"}, {1, u"超卖"}}).Params({{u"CCI期数", 14}});
        b.Colors({{0, 0x008000}, {1, 0x008000}, {5, 0xFFFFFF}}).Calc(G_CCI, {P0});
        break;
    case 26:
        b.Lines({{1, u"MTM"}, {2, u"MA"}}).Params({{u"MTM期数", 6}, {u"平均周期", 6}});
        b.Colors({{1, 0xFFFFFF}, {2, 0x00FFFF}}).Calc(G_MTM, {P0, P1});
        break;
    case 27:
        b.Lines({{0, u"OSC"}, {1, u"MAOSC"}}).Params({{u"OSC期数", 6}, {u"平均周期", 6}});
        b.Colors({{0, 0xFFFFFF}, {1, 0x00FFFF}}).Calc(G_OSC, {P0, P1});
        break;
    case 28:
        b.Lines({{10, u"ADX"}, {6, u"+DI"}, {8, u"-DI"}}).Params({{u"ADX期数1", 14}, {u"ADX期数2", 6}});
        b.Colors({{6, 0xFFFFFF}, {8, 0x800040}, {10, 0x00FFFF}}).Calc(G_ADX, {P0, P1});
        break;
    case 29:
        b.Lines({{0, u"OBV"}}).Unnamed(0, 10).Flags(F_VOLUME).Colors({{0, 0x00FFFF}}).Calc(G_OBV, {P0});
        // Set by hand because the value 10 was added with Unnamed; bit 0 is the position given
        // there.
        b.e.periodMask = 1;
        break;
    case 30:
        b.Lines({{6, u"ASI"}, {7, u"MASI"}}).Params({{u"ASI期数", 6}});
        b.Colors({{6, 0xFFFFFF}, {7, 0x00FFFF}}).Calc(G_ASI, {P0});
        break;
    case 31:
        b.Lines({{3, u"K"}, {4, u"D"}, {0, u"超买"}, {1, u"超卖"}});
        b.Params({{u"KDJ期数1", 14}, {u"KDJ期数2", 3}, {u"KDJ期数3", 3}});
        b.Colors({{0, 0x000080}, {1, 0x000080}, {3, 0xFFFFFF}, {4, 0x00FFFF}}).Calc(G_KD, {P0, P1, P2});
        break;
    case 32:
        // With neither Lines nor Params, bSetup keeps its initial value here, and nParams does too
        // although one default is stored. Codes 67, 68, 74 and 75 likewise never set bSetup.
        b.Unnamed(0, 25).Calc(G_MIKE, {P0});
        b.e.periodMask = 1;
        break;
    case 33:
        b.Lines({{1, u"CHG"}, {0, u"水平线"}}).Params({{u"CHG期数", 14}});
        b.Colors({{0, 0x008000}, {1, 0xFFFFFF}});
        break;
    case 34:
        b.Lines({{1, u"CSI"}, {2, u"CSIMA"}}).Params({{u"CSI期数", 7}, {u"CSIMA期数", 13}});
        b.Colors({{1, 0xC0C0C0}, {2, 0x00FFFF}}).Calc(G_CSI, {P0, P1});
        break;
    case 35:
        b.Lines({{0, u"MASS"}}).Params({{u"MASS期数", 25}, {u"平滑指数", 9}});
        b.Colors({{0, 0xFFFFFF}}).Calc(G_MASS, {P0, P1});
        break;
    case 36:
        b.Lines({{1, u"CHAIKIN"}, {2, u"MACH"}, {0, u"ZEROLINE"}}).Flags(F_VOLUME);
        b.Params({{u"CHAIKIN期数", 14}, {u"SlowLength", 3}, {u"FastLength", 10}});
        // The arguments do not follow the parameter order: the defaults 14, 3 and 10 reach the
        // generator as 3, 10 and 14. All three names count as periods, so the mask is 7.
        b.Colors({{0, 0x008000}, {1, 0xFFFFFF}, {2, 0x00FFFF}}).Calc(G_CHAIKIN, {P1, P2, P0});
        break;
    case 37:
        b.Lines({{0, u"MAW"}}).Params({{u"MAW期数", 9}}).Flags(F_OVERLAY);
        b.Colors({{0, 0xFFFFFF}}).Calc(G_MAW, {P0});
        break;
    case 38:
        // TgtBar contains none of the words for a period, so only bit 0 is set even though its
        // default of 7 is positive. PctAbove and PctBelow of code 39 are left out in the same way.
        b.Lines({{0, u"TSF"}}).Params({{u"TSF期数", 9}, {u"TgtBar", 7}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{0, 0xFFFFFF}});
        break;
    case 39:
        b.Lines({{0, u"MAE上边界"}, {1, u"MAE下边界"}}).Flags(F_OVERLAY | F_PRICE);
        b.Params({{u"MAE期数", 20}, {u"PctAbove", 1}, {u"PctBelow", 1}});
        b.Colors({{0, 0x800080}, {1, 0xFFFF00}});
        break;
    case 40:
        b.Lines({{0, u"价格上边界"}, {1, u"价格下边界"}}).Params({{u"PC期数", 20}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{0, 0xFFFFFF}, {1, 0x00FFFF}});
        break;
    case 42: b.Lines({{0, u"VOLUME"}}).Flags(F_VOLUME).Colors({{0, 0x403FFF}, {1, 0xFFFF00}}).Calc(G_VOL1); break;
    case 43:
        b.Lines({{0, u"上涨"}, {1, u"下跌"}, {2, u"平盘"}});
        b.Colors({{0, 0x403FFF}, {1, 0xFFFF00}, {2, 0xFFFFFF}, {3, 0x000000}, {4, 0x00FFFF}});
        break;
    case 44:
        // Both names contain 通道, which makes them periods and gives a mask of 3.
        b.Lines({{5, u"HIMA"}, {6, u"LWMA"}}).Params({{u"上通道", 10}, {u"下通道", 10}}).Flags(F_OVERLAY | F_PRICE);
        b.Colors({{5, 0xFFFFFF}, {6, 0x00FFFF}}).Calc(G_MACHANEL, {P0, P1}, true);
        break;
    case 45:
        b.Lines({{1, u"LIFELN1"}, {2, u"LIFELN2"}}).Colors({{1, 0xFF00FF}, {2, 0x00FF00}});
        // The empty list is needed to reach the market argument behind it; the generator gets no
        // parameters.
        b.Calc(G_LIFELINE, {}, true);
        break;
    case 46:
        b.Lines({{6, u"机构CM"}}).Params({{u"期数", 14}}).Colors({{6, 0x403FFF}});
        // Market is written out as false only to reach the qualifier behind it. Codes 46 to 48
        // share Q_STOCK and differ in generator, label and colour.
        b.Calc(G_JGCMX, {P0}, false, Q_STOCK);
        break;
    case 47:
        b.Lines({{6, u"散户CM"}}).Params({{u"期数", 14}}).Colors({{6, 0xFFFF00}});
        b.Calc(G_SHCMX, {P0}, false, Q_STOCK);
        break;
    case 48:
        b.Lines({{6, u"大户CM"}}).Params({{u"期数", 14}}).Colors({{6, 0x00FFFF}});
        b.Calc(G_DHCMX, {P0}, false, Q_STOCK);
        break;
    case 49: b.Lines({{7, u"机构DLT"}}).Params({{u"期数", 14}}); break;
    case 50: b.Lines({{7, u"散户DLT"}}).Params({{u"期数", 14}}); break;
    case 51: b.Lines({{7, u"大户DLT"}}).Params({{u"期数", 14}}); break;
    // Codes 67 and 68 pair with 74 and 75: the generators and colours are the same, while the
    // qualifier is Q_MIN15 here and Q_DAY there, and the constant of the first pair changes from
    // 65 to 35. A change to one usually concerns its partner.
    case 67: b.Colors({{0, 0x808000}, {3, 0x00FFFF}}).Calc(G_ZJLDXFX, {K(65)}, false, Q_MIN15); break;
    case 68: b.Colors({{0, 0xFFFF00}, {8, 0xFF00FF}}).Calc(G_SHLDXFX, {}, false, Q_MIN15); break;
    case 69: b.Lines({{2, u"WVAD"}}).Params({{u"WVAD期数", 24}}).Colors({{2, 0xFFFFFF}}).Calc(G_WVAD, {P0}); break;
    case 70:
        b.Lines({{4, u"EMV"}, {5, u"EMVMA"}}).Params({{u"EMV期数", 14}, {u"EMVMA期数", 9}});
        b.Colors({{4, 0xFFFFFF}, {5, 0x00FFFF}}).Calc(G_EMV2, {P0, P1});
        break;
    case 71:
        b.Lines({{0, u"水平线"}, {5, u"牛熊值"}});
        // Slots 3 and 4 have colours but no entry in Lines, so a walk over the named lines alone
        // would miss them.
        b.Colors({{0, 0x008000}, {3, 0xFF00FF}, {4, 0x00FF00}, {5, 0x0000FF}}).Calc(G_LIFELINEQS, {}, true);
        break;
    case 72:
        b.Lines({{5, u"幅度涨速"}}).Params({{u"期数", 5}}).Colors({{5, 0xFFFFFF}}).Calc(G_SLOPE, {P0}, true);
        break;
    case 73:
        b.Lines({{1, u"突破信号"}}).Params({{u"VOL1期数", 6}, {u"价格期数", 1}});
        b.Colors({{1, 0x00FFFF}}).Calc(G_VOLUMEPRICE, {P0, P1});
        break;
    case 74: b.Colors({{0, 0x808000}, {3, 0x00FFFF}}).Calc(G_ZJLDXFX, {K(35)}, false, Q_DAY); break;
    case 75: b.Colors({{0, 0xFFFF00}, {8, 0xFF00FF}}).Calc(G_SHLDXFX, {}, false, Q_DAY); break;
    case 76:
        // The thresholds -6 and 6 are ordinary parameters that travel as P1 and P2. Their names
        // hold no period word, so only the 12 is marked and the mask is 1.
        b = Exchange(G_BIASEX, {P0, P1, P2}, {{u"BIAS期数", 12}, {u"买入:BIAS下穿", -6}, {u"卖出:BIAS上穿", 6}});
        break;
    case 77: b = Exchange(G_BOLLEX, {P0}, {{u"BOLLIN期数", 26}}); break;
    case 78:
        b = Exchange(G_CCIEX, {P0, P1, P2}, {{u"CCI期数", 14}, {u"买入:CCI下穿", -100}, {u"卖出:CCI上穿", 100}});
        break;
    case 79: b = Exchange(G_DMIEX, {P0}, {{u"DMI期数", 41}}); break;
    case 80:
        // The three periods give a mask of 7; the limits 20 and 80 stay out of it and fill the
        // last two arguments.
        b = Exchange(
            G_KDEX, {P0, P1, P2, P3, P4},
            {{u"KDJ期数1", 9}, {u"KDJ期数2", 3}, {u"KDJ期数3", 3}, {u"买入:K上穿D且K<", 20}, {u"卖出:K下穿D且K>", 80}});
        break;
    case 81:
        b = Exchange(G_KDJEX, {P0, P1, P2, P3, P4},
                     {{u"KDJ期数1", 9}, {u"KDJ期数2", 3}, {u"KDJ期数3", 3}, {u"买入:J上穿", 0}, {u"卖出:J下穿", 100}});
        break;
    case 82: b = Exchange(G_MAEX, {P0, P1}, {{u"短期均线", 5}, {u"长期均线", 15}}); break;
    case 83: b = Exchange(G_MACDEX, {P0, P1, P2}, {{u"MACD期数1", 12}, {u"MACD期数2", 26}, {u"MACD期数3", 9}}); break;
    case 84: b = Exchange(G_MTMEX, {P0, P1}, {{u"MTM期数", 6}, {u"平均周期", 6}}); break;
    case 85:
        b = Exchange(G_PSYEX, {P0, P1, P2}, {{u"PSY期数", 12}, {u"买入:PSY下穿", 17}, {u"卖出:PSY上穿", 83}});
        break;
    case 86: b = Exchange(G_ROCEX, {P0, P1}, {{u"ROC期数", 12}, {u"ROCMA期数", 6}}); break;
    case 87:
        b = Exchange(G_RSIEX, {P0, P1, P2}, {{u"RSI1期数", 6}, {u"买入:RSI上穿", 20}, {u"卖出:RSI下穿", 80}});
        break;
    case 88: b = Exchange(G_VREX, {P0, P1, P2}, {{u"VR期数", 26}, {u"买入:VR下穿", 70}, {u"卖出:VR上穿", 250}}); break;
    default: break; // 9, 41, 52 to 66: nothing at all
    }
    return b;
}

// A local static is built on the first call, and the language makes other threads wait until it is
// complete. This also lets static objects elsewhere look up codes during start-up without
// depending on initialisation order.
const std::array<CodeEntry, kCodeCount>& Table()
{
    static const std::array<CodeEntry, kCodeCount> table = [] {
        std::array<CodeEntry, kCodeCount> t;
        // Each index is filled with the entry of the same number, which lets CodeEntryOf use the
        // code as the index directly.
        for (DWORD i = 0; i < kCodeCount; ++i)
            t[i] = Make(i).e;
        return t;
    }();
    return table;
}

} // namespace

// Does not fail: a code past the table gets one shared empty entry, and a negative number
// converted to DWORD is large and ends there too. The reference stays valid until the statics are
// destroyed at exit, so callers may keep it. An unused code inside the table looks the same as one
// outside.
const CodeEntry& CodeEntryOf(DWORD att)
{
    static const CodeEntry empty;
    return att < kCodeCount ? Table()[att] : empty;
}

} // namespace grafmint
