// The indicator code table over all 89 codes: what a figure of each code is made of (lines,
// parameters with defaults, flags, default colours) and which calculation it calls with which
// arguments, seen through a calculator that records its calls.
#include <gtest/gtest.h>

#include <string>

#include "ChartFixtures.h"
#include "grafmint/CodeTable.h"
#include "grafmint/TechCall.h"

namespace {

// Encodes each 16-bit unit on its own as one, two or three UTF-8 bytes, so failure messages and
// table strings can be compared as plain std::string. 均 (0x5747) becomes E5 9D 87. Surrogate pairs
// are not joined, which suffices for the characters used in the table.
std::string Utf8(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) {
        unsigned c = s[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            // The three-byte form splits the unit 4+6+6 bits: for 0x5747 the parts are 5, 0x1D and
            // 7.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Records "Name(a,b;M)": the integer arguments, and M when the market word follows the line
// description.
struct RecordingCalc
{
    // Holds only the latest call. It stays empty when no calculation is reached, which is what an
    // empty calc in the table is compared with.
    std::string call;
    // Arguments are handled left to right. With 9, 18, a pointer and a market word the text grows
    // to "MA2(9,18", the pointer adds nothing, and the market word adds ";M". The market's value
    // is not recorded, only that it was passed.
    template <class... T> void Record(const char* name, T... rest)
    {
        call = name;
        call += "(";
        // Once a pointer has been seen, afterProp stays set, so every later non-pointer argument
        // is written as ";M" and not as a number.
        bool afterProp = false, first = true;
        // The branch on the type must be if constexpr: std::to_string has no overload for these
        // pointers, so the other branches must not be instantiated for them.
        auto one = [&](auto v) {
            if constexpr (std::is_pointer_v<decltype(v)>) {
                afterProp = true;
            } else if (afterProp) {
                call += ";M";
            } else {
                call += (first ? "" : ",") + std::to_string(v);
                first = false;
            }
        };
        (one(rest), ...);
        call += ")";
    }
// clang-format off
#define RECORD(NAME) \
    template <class... T> void Generate##NAME(UNIKDATA*, FENXIDATA*&, int, T... rest) { Record(#NAME, rest...); }
    // Each RECORD makes a Generate method that drops the bars, the rows and the count and passes
    // the remaining arguments on. Being variadic, it accepts whatever argument list RunTechCall
    // uses for that calculation. The macro argument is also the recorded name, so its spelling and
    // case must match the table.
    RECORD(MA1) RECORD(MA2) RECORD(MA3) RECORD(MA5) RECORD(SMA) RECORD(EMA) RECORD(BOLLIN) RECORD(EXPMA)
    RECORD(SAR) RECORD(VOL) RECORD(MACD) RECORD(RSI) RECORD(KDJ) RECORD(WR) RECORD(BIAS) RECORD(DMI) RECORD(CR)
    RECORD(BRAR) RECORD(DMA) RECORD(VR) RECORD(TRIX) RECORD(PSY) RECORD(ROC) RECORD(CCI) RECORD(MTM) RECORD(OSC)
    RECORD(ADX) RECORD(OBV) RECORD(ASI) RECORD(KD) RECORD(Mike) RECORD(CSI) RECORD(MASS) RECORD(Chaikin)
    RECORD(MAW) RECORD(VOL1) RECORD(MAChanel) RECORD(LifeLine) RECORD(JGCMX) RECORD(SHCMX) RECORD(DHCMX)
    RECORD(ZJLDXFX) RECORD(SHLDXFX) RECORD(WVAD) RECORD(EMV2) RECORD(LifeLineQS) RECORD(SLOPE)
    RECORD(BIASExchange) RECORD(BOLLExchange) RECORD(CCIExchange) RECORD(DMIExchange) RECORD(KDExchange)
    RECORD(KDJExchange) RECORD(MAExchange) RECORD(MACDExchange) RECORD(MTMExchange) RECORD(PSYExchange)
    RECORD(ROCExchange) RECORD(RSIExchange) RECORD(VRExchange)
#undef RECORD
    template <class... T>
    void VolumePrice(UNIKDATA*, FENXIDATA*&, int, T... rest)
    {
        // Written out by hand because this method has no Generate prefix for the macro to build.
        Record("VolumePrice", rest...);
    }
};
// clang-format on

struct Expect
{
    // Codes 52 to 66 have no row here; the test expects them to be empty in every respect.
    DWORD code;
    // The order is that of the call, not of the parameters: code 36 lists 14, 3, 10 as parameters
    // but is called as Chaikin(3,10,14).
    const char* calc;   // the recorded call with the default parameters; "" for none
    // The number before each name is the line's index, not its place in the list, so code 28 reads
    // 10, 6, 8. A name may be empty, as the last one of code 13 is.
    const char* lines;  // "output name|..." in display order
    const char* params; // "name=default|..." of the named parameters
    const char* flags;  // O overlay, P price, V volume, H hollow
    // The hex is printed without leading zeros and, as in any COLORREF, has red in the lowest
    // byte: "ffff" is yellow and "80" a dark red.
    const char* colors; // "line:RRGGBB in COLORREF hex|..." of the colours the defaults set
};

// clang-format off
const Expect kTable[] = {
    {0, "MA1(9;M)", "1 算术均线1", "算术移动平均期数1=9", "OP", "1:ffffff"},
    {1, "MA2(9,18;M)", "1 算术均线1|2 算术均线2", "算术移动平均期数1=9|算术移动平均期数2=18", "OP", "1:ffffff|2:ffff"},
    {2, "MA3(5,10,20;M)", "1 算术均线1|2 算术均线2|3 算术均线3", "算术移动平均期数1=5|算术移动平均期数2=10|算术移动平均期数3=20", "OP", "1:ffffff|2:ffff|3:ff00ff"},
    {3, "MA5(5,10,20,60,120;M)", "1 算术均线1|2 算术均线2|3 算术均线3|4 算术均线4|5 算术均线5", "算术移动平均期数1=5|算术移动平均期数2=10|算术移动平均期数3=20|算术移动平均期数4=60|算术移动平均期数5=120", "OP", "1:ffffff|2:ffff|3:ff00ff|4:403fff|5:ff00"},
    {4, "SMA(4,9,18,60,120;M)", "1 SMA1|2 SMA2|3 SMA3|4 SMA4|5 SMA5", "加权移动平均期数1=4|加权移动平均期数2=9|加权移动平均期数3=18|加权移动平均期数4=60|加权移动平均期数5=120", "O", "1:ffff|2:ff00ff|3:ffff00|4:808000|5:8080"},
    {5, "EMA(9;M)", "1 AvgExp", "EMA期数=9", "OP", "1:403fff"},
    {6, "BOLLIN(20,2,-2,0;M)", "6 中|7 高|8 低", "BOLLIN期数=20|Up期数=2|Down期数=-2|HasKLine=0", "OP", "0:403fff|1:ffff00|2:ffffff|3:0|6:ffffff|7:ffff|8:ff00ff"},
    {7, "EXPMA(5,10,20,60;M)", "0 EMA1|1 EMA2|2 EMA3|3 EMA4", "EMA1期数=5|EMA2期数=10|EMA3期数=20|EMA4期数=60", "OP", "0:ffffff|1:ffff|2:ff00ff|3:ff00"},
    {8, "SAR(4)", "4 SAR", "SAR期数=4", "OP", "4:403fff"},
    {9, "", "", "", "", ""},
    {10, "", "0 上涨|1 下跌|2 平盘", "", "H", "0:403fff|1:ffff00|2:ffffff|3:0|4:ffff"},
    {11, "VOL(5,10)", "0 VOLUME|2 MA1|3 MA2", "VOL1期数=5|VOL2期数=10", "V", "0:403fff|1:ffff00|2:ffff|3:ff00ff"},
    {12, "MACD(12,26,9)", "4 SUB|5 DIF|6 MACD|0 水平线", "MACD期数1=12|MACD期数2=26|MACD期数3=9", "", "0:8000|4:403fff|5:ffffff|6:ffff"},
    {13, "RSI(6,12)", "7 RSI1|8 RSI2|0 超买|1 超卖|2 ", "RSI1期数=6|RSI2期数=12", "", "0:8000|1:8000|2:8000|7:c0c0c0|8:ffff"},
    {14, "KDJ(9,3,3)", "3 K|4 D|5 J|0 超买|1 超卖", "KDJ期数1=9|KDJ期数2=3|KDJ期数3=3", "", "0:80|1:80|3:ffffff|4:ffff|5:ff00ff"},
    {15, "WR(10,0,0)", "3 W%R|0 着重线1|1 着重线2|2 着重线3", "VR1期数=10|VR2期数=0|VR3期数=0", "", "0:8000|1:8000|2:8000|3:ffffff"},
    {16, "BIAS(6,12,24)", "0 BIAS1|1 BIAS2|2 BIAS3", "BIAS期数1=6|BIAS期数2=12|BIAS期数3=24", "", "0:ffffff|1:ffff|2:ff00ff"},
    {17, "DMI(14,6)", "6 PDI|8 MDI|10 ADX|11 ADXR", "DMI期数1=14|DMI期数2=6", "", "6:ffffff|8:ffff|10:800080|11:c000"},
    {18, "CR(26,10,20,40,62)", "5 CR|6 A|7 B|8 C|9 D", "CR期数=26|CRA期数=10|CRB期数=20|CRC期数=40|CRD期数=62", "", "5:ffffff|6:ffff|7:800080|8:8000|9:c0c0c0"},
    {19, "BRAR(26)", "8 BR|9 AR", "ARBR期数=26", "", "8:ffffff|9:ffff"},
    {20, "DMA(10,50)", "2 DMA|3 AMA", "DMA1期数=10|DMA2期数=50", "", "2:ffffff|3:ffff"},
    {21, "VR(24)", "0 VR", "VR期数=24", "V", "0:ffffff"},
    {22, "TRIX(12,9)", "2 TRIX|3 TMA", "TRIX期数1=12|TRIX期数2=9", "", "2:ffffff|3:ffff"},
    {23, "PSY(12)", "3 PSY_UP|0 着重线1|1 着重线2|2 着重线3", "PSY期数=12", "", "0:8000|3:ffffff"},
    {24, "ROC(12,6)", "1 ROC|2 ROCMA", "ROC期数=12|ROCMA期数=6", "", "1:ffffff|2:ffff"},
    {25, "CCI(14)", "5 CCI|0 超买|1 超卖", "CCI期数=14", "", "0:8000|1:8000|5:ffffff"},
    {26, "MTM(6,6)", "1 MTM|2 MA", "MTM期数=6|平均周期=6", "", "1:ffffff|2:ffff"},
    {27, "OSC(6,6)", "0 OSC|1 MAOSC", "OSC期数=6|平均周期=6", "", "0:ffffff|1:ffff"},
    {28, "ADX(14,6)", "10 ADX|6 +DI|8 -DI", "ADX期数1=14|ADX期数2=6", "", "6:ffffff|8:800040|10:ffff"},
    {29, "OBV(10)", "0 OBV", "", "V", "0:ffff"},
    {30, "ASI(6)", "6 ASI|7 MASI", "ASI期数=6", "", "6:ffffff|7:ffff"},
    {31, "KD(14,3,3)", "3 K|4 D|0 超买|1 超卖", "KDJ期数1=14|KDJ期数2=3|KDJ期数3=3", "", "0:80|1:80|3:ffffff|4:ffff"},
    {32, "Mike(25)", "", "", "", ""},
    {33, "", "1 CHG|0 水平线", "CHG期数=14", "", "0:8000|1:ffffff"},
    {34, "CSI(7,13)", "1 CSI|2 CSIMA", "CSI期数=7|CSIMA期数=13", "", "1:c0c0c0|2:ffff"},
    {35, "MASS(25,9)", "0 MASS", "MASS期数=25|平滑指数=9", "", "0:ffffff"},
    {36, "Chaikin(3,10,14)", "1 CHAIKIN|2 MACH|0 ZEROLINE", "CHAIKIN期数=14|SlowLength=3|FastLength=10", "V", "0:8000|1:ffffff|2:ffff"},
    {37, "MAW(9)", "0 MAW", "MAW期数=9", "O", "0:ffffff"},
    {38, "", "0 TSF", "TSF期数=9|TgtBar=7", "OP", "0:ffffff"},
    {39, "", "0 MAE上边界|1 MAE下边界", "MAE期数=20|PctAbove=1|PctBelow=1", "OP", "0:800080|1:ffff00"},
    {40, "", "0 价格上边界|1 价格下边界", "PC期数=20", "OP", "0:ffffff|1:ffff"},
    {41, "", "", "", "", ""},
    {42, "VOL1()", "0 VOLUME", "", "V", "0:403fff|1:ffff00"},
    {43, "", "0 上涨|1 下跌|2 平盘", "", "", "0:403fff|1:ffff00|2:ffffff|3:0|4:ffff"},
    {44, "MAChanel(10,10;M)", "5 HIMA|6 LWMA", "上通道=10|下通道=10", "OP", "5:ffffff|6:ffff"},
    {45, "LifeLine(;M)", "1 LIFELN1|2 LIFELN2", "", "", "1:ff00ff|2:ff00"},
    {46, "JGCMX(14)", "6 机构CM", "期数=14", "", "6:403fff"},
    {47, "SHCMX(14)", "6 散户CM", "期数=14", "", "6:ffff00"},
    {48, "DHCMX(14)", "6 大户CM", "期数=14", "", "6:ffff"},
    {49, "", "7 机构DLT", "期数=14", "", ""},
    {50, "", "7 散户DLT", "期数=14", "", ""},
    {51, "", "7 大户DLT", "期数=14", "", ""},
    {67, "ZJLDXFX(65)", "", "", "", "0:808000|3:ffff"},
    {68, "SHLDXFX()", "", "", "", "0:ffff00|8:ff00ff"},
    {69, "WVAD(24)", "2 WVAD", "WVAD期数=24", "", "2:ffffff"},
    {70, "EMV2(14,9)", "4 EMV|5 EMVMA", "EMV期数=14|EMVMA期数=9", "", "4:ffffff|5:ffff"},
    {71, "LifeLineQS(;M)", "0 水平线|5 牛熊值", "", "", "0:8000|3:ff00ff|4:ff00|5:ff"},
    {72, "SLOPE(5;M)", "5 幅度涨速", "期数=5", "", "5:ffffff"},
    {73, "VolumePrice(6,1)", "1 突破信号", "VOL1期数=6|价格期数=1", "", "1:ffff"},
    {74, "ZJLDXFX(35)", "", "", "", "0:808000|3:ffff"},
    {75, "SHLDXFX()", "", "", "", "0:ffff00|8:ff00ff"},
    {76, "BIASExchange(12,-6,6)", "18 买入|19 买出", "BIAS期数=12|买入:BIAS下穿=-6|卖出:BIAS上穿=6", "OP", "18:ff00ff|19:ff00"},
    {77, "BOLLExchange(26)", "18 买入|19 买出", "BOLLIN期数=26", "OP", "18:ff00ff|19:ff00"},
    {78, "CCIExchange(14,-100,100)", "18 买入|19 买出", "CCI期数=14|买入:CCI下穿=-100|卖出:CCI上穿=100", "OP", "18:ff00ff|19:ff00"},
    {79, "DMIExchange(41)", "18 买入|19 买出", "DMI期数=41", "OP", "18:ff00ff|19:ff00"},
    {80, "KDExchange(9,3,3,20,80)", "18 买入|19 买出", "KDJ期数1=9|KDJ期数2=3|KDJ期数3=3|买入:K上穿D且K<=20|卖出:K下穿D且K>=80", "OP", "18:ff00ff|19:ff00"},
    {81, "KDJExchange(9,3,3,0,100)", "18 买入|19 买出", "KDJ期数1=9|KDJ期数2=3|KDJ期数3=3|买入:J上穿=0|卖出:J下穿=100", "OP", "18:ff00ff|19:ff00"},
    {82, "MAExchange(5,15)", "18 买入|19 买出", "短期均线=5|长期均线=15", "OP", "18:ff00ff|19:ff00"},
    {83, "MACDExchange(12,26,9)", "18 买入|19 买出", "MACD期数1=12|MACD期数2=26|MACD期数3=9", "OP", "18:ff00ff|19:ff00"},
    {84, "MTMExchange(6,6)", "18 买入|19 买出", "MTM期数=6|平均周期=6", "OP", "18:ff00ff|19:ff00"},
    {85, "PSYExchange(12,17,83)", "18 买入|19 买出", "PSY期数=12|买入:PSY下穿=17|卖出:PSY上穿=83", "OP", "18:ff00ff|19:ff00"},
    {86, "ROCExchange(12,6)", "18 买入|19 买出", "ROC期数=12|ROCMA期数=6", "OP", "18:ff00ff|19:ff00"},
    {87, "RSIExchange(6,20,80)", "18 买入|19 买出", "RSI1期数=6|买入:RSI上穿=20|卖出:RSI下穿=80", "OP", "18:ff00ff|19:ff00"},
    {88, "VRExchange(26,70,250)", "18 买入|19 买出", "VR期数=26|买入:VR下穿=70|卖出:VR上穿=250", "OP", "18:ff00ff|19:ff00"},
};
// clang-format on

const Expect* Find(DWORD code)
{
    // The first row with the code wins, so a second row for the same code would never be compared.
    // A code without a row gives nullptr, which the caller must handle.
    for (const Expect& e : kTable)
        if (e.code == code)
            return &e;
    return nullptr;
}

// An empty list gives "", the same text the table uses for a code that has nothing of that kind.
std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (size_t i = 0; i < v.size(); ++i)
        s += (i ? "|" : "") + v[i];
    return s;
}

class CodeTableTest : public ChartWorkFolder
{};

// Each code is checked through a newly built figure, with no data set, so all that is compared
// comes from the code's defaults. The EXPECT checks let the loop go on to the remaining codes
// after a mismatch.
TEST_F(CodeTableTest, EveryCodeHasItsLinesParametersFlagsColoursAndCalculation)
{
    // Stands in for codes without a row. Its own code field is 0 and is not compared; the loop
    // variable is used instead.
    static const Expect kNothing = {0, "", "", "", "", ""};
    for (DWORD code = 0; code < 89; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const Expect& want = Find(code) ? *Find(code) : kNothing;
        CATTFigure f(code, nullptr);
        EXPECT_EQ(f.GetATT(), code);

        std::vector<std::string> lines;
        // This has to be an ASSERT: the loop below indexes the names by m_nLineCount and would run
        // past the array if the two counts differed. A failure ends the test for the later codes
        // too.
        ASSERT_EQ(f.m_arrLineNames.GetSize(), f.m_nLineCount);
        for (int i = 0; i < f.m_nLineCount; ++i)
            lines.push_back(std::to_string(f.m_nLineIndex[i]) + " " + Utf8(f.m_arrLineNames[i]));
        EXPECT_EQ(Join(lines), want.lines);

        std::vector<std::string> params;
        // The same guard for the parameter names, before they are indexed by m_nParamCount.
        ASSERT_EQ(f.m_arrParamNames.GetSize(), f.m_nParamCount);
        // Only named parameters are listed. A calculation can still get a number that has no name
        // here, as code 29 does with OBV(10).
        for (int i = 0; i < f.m_nParamCount; ++i)
            params.push_back(Utf8(f.m_arrParamNames[i]) + "=" + std::to_string(f.m_param.lParam[i]));
        EXPECT_EQ(Join(params), want.params);
        EXPECT_EQ(f.m_param.dwATT, code);

        // The letters are appended in the fixed order O, P, V, H, so a table entry must be written
        // "OP", not "PO".
        std::string flags;
        if (f.m_property.bOverlay)
            flags += "O";
        if (f.m_property.bPriceValue)
            flags += "P";
        if (f.m_property.bVolume)
            flags += "V";
        if (f.m_property.bHollowRise)
            flags += "H";
        EXPECT_EQ(flags, want.flags);

        // Colours the defaults do not name keep what was there.
        FENXIDATA_PROPERTY prop;
        // The marker tells an untouched colour from one set to black: code 6 sets colour 3 to 0,
        // and that must appear as "3:0".
        for (COLORREF& c : prop.crColor)
            c = 0x5A5A5A5A;
        prop.dwColorExtra = 0x5A5A5A5A;
        CATTFigure::GetDefaultColor(code, prop);
        std::vector<std::string> colors;
        // Indexes 0 to 19 are crColor; 20 stands for dwColorExtra, so a default set there would be
        // listed as "20:".
        for (int i = 0; i < 21; ++i) {
            COLORREF c = i < 20 ? prop.crColor[i] : prop.dwColorExtra;
            if (c != 0x5A5A5A5A) {
                char buf[32];
                snprintf(buf, sizeof buf, "%d:%x", i, unsigned(c));
                colors.push_back(buf);
            }
        }
        EXPECT_EQ(Join(colors), want.colors);

        // Created anew for each code; otherwise a code that calls nothing would still show the
        // previous code's call.
        RecordingCalc calc;
        // Null rows and a single zeroed bar are enough, since the recorder ignores both and
        // computes nothing.
        FENXIDATA* rows = nullptr;
        UNIKDATA bar {};
        // The figure's own default parameters go in, so the recorded numbers are the defaults as
        // the calculation receives them.
        grafmint::RunTechCall(calc, grafmint::CodeEntryOf(code), &bar, rows, 1, f.m_param, &f.m_property, 0x4853);
        EXPECT_EQ(calc.call, want.calc);
    }
}

TEST_F(CodeTableTest, DefaultsOfACodeWithoutEntryOnlyStampTheCode)
{
    LINE_PARAM p {};
    // A non-zero value, so that clearing the record would be noticed as well as overwriting it.
    p.lParam[0] = 77;
    CATTFigure::GetDefaultParam(9, &p);
    EXPECT_EQ(p.dwATT, 9u);
    EXPECT_EQ(p.lParam[0], 77);
    // There is nothing to compare; the check is that the call returns with a null record.
    CATTFigure::GetDefaultParam(6, nullptr); // nothing happens

    // "HasKLine" has no default of its own: it keeps what the record held.
    p.lParam[3] = 5;
    // The record still holds 77 in its first slot, so the 20 below shows that parameters with a
    // default are overwritten while slot 3 is left alone.
    CATTFigure::GetDefaultParam(6, &p);
    EXPECT_EQ(p.lParam[0], 20);
    EXPECT_EQ(p.lParam[3], 5);
}

TEST_F(CodeTableTest, QualifyingRulesHideFiguresOfOtherSecuritiesAndPeriods)
{
    std::vector<UNIKDATA> bars = MakeChartBars(60);
    // The rows are chosen to differ in one respect at a time: code 67 with period 15 against 5,
    // code 46 with different securities. Code 11 uses the security that hides code 46 and stays
    // visible, so the rule belongs to the code.
    struct Case
    {
        DWORD code;
        const char16_t* stock;
        int kind, period;
        bool hidden;
    } cases[] = {
        {46, u"600000", 9, 1, false},  {46, u"000001", 9, 1, false}, {46, u"999999", 9, 1, true},
        {67, u"600000", 8, 15, false}, {67, u"600000", 8, 5, true},  {68, u"600000", 9, 1, true},
        {74, u"600000", 9, 1, false},  {75, u"600000", 9, 2, true},  {11, u"999999", 9, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.kind) + "/" + std::to_string(c.period));
        CATTFigure f(c.code, nullptr);
        LINE_PARAM p = f.m_param;
        // Numbers starting with 6 or 9 go with 0x4853, the others with 0x5A53. The market matters:
        // 000001 stays visible for code 46 here, while DrawStyleTest passes the same number with
        // 0x4853 and expects it hidden.
        LONG market = c.stock[0] == u'6' || c.stock[0] == u'9' ? 0x4853 : 0x5A53;
        f.SetData(bars.data(), int(bars.size()), c.code, &p, market, c.stock, c.kind, c.period);
        // The figure is new for each case, so the flag cannot be left over from an earlier one.
        EXPECT_EQ(f.m_property.bHidden, c.hidden);
        EXPECT_EQ(f.m_nBarCount, int(bars.size())); // the bars are kept either way
    }
}

} // namespace
