/*
 * Turns an indicator code into a display text by a plain index into a constant table of 89 rows.
 * The three functions work alike: they test the code against the highest row they serve, copy the
 * chosen text into a static string and hand back its buffer. A code past the limit gets a fallback
 * text, so callers need no range check. The lookup goes from code to name alone: names repeat (EMA
 * is both 5 and 7, VOL both 11 and 42), so a name can't be turned back into a code.
 */
#include "quotaris/analysis/ATTNames.h"

#include "platform/AfxString.h"

namespace {

// One row, filled by position. The three members have the same type, so texts given in the wrong
// order still compile and show up as wrong names on screen. A row's place is its code: putting one
// in or taking one out renames the codes after it, and the UNKNOWN rows keep the later ones in
// place.
struct Names
{
    // Filled in each row, with UNKNOWN standing at codes 9 and 52 to 66, so a short name is not
    // empty for any code.
    const char16_t* shortName;
    // Codes 74 and 75 use other words here than in the short name, so neither text can be derived
    // from the other.
    const char16_t* chineseName; // empty for the codes that have none
    // Empty in many rows, such as 0 to 4. In some, such as 46 to 51, it repeats the Chinese text,
    // so a caller can't count on Latin letters.
    const char16_t* englishName;
};

// By indicator code, 0 to 88.
const Names kNames[89] = {
    {u"MA1", u"算术移动平均线1", u""},                                    // 0
    {u"MA2", u"算术移动平均线2", u""},                                    // 1
    {u"MA3", u"算术移动平均线3", u""},                                    // 2
    {u"MA5", u"算术移动平均线5", u""},                                    // 3
    {u"SMA", u"加权移动平均线", u""},                                     // 4
    {u"EMA", u"指数移动平均线", u"Moving Average Exponential"},           // 5
    {u"BOLLIN", u"布林线", u"Bollinger Bands"},                           // 6
    {u"EMA", u"指数移动平均线", u"Moving Average Exponential"},           // 7
    {u"SAR", u"停损指标", u""},                                           // 8
    {u"UNKNOWN", u"", u""},                                               // 9
    {u"KLINE", u"", u""},                                                 // 10
    {u"VOL", u"成交量均线", u"Volume Avg"},                               // 11
    {u"MACD", u"平滑异同移动平均线", u""},                                // 12
    {u"RSI", u"相对强弱指标", u""},                                       // 13
    {u"KDJ", u"随机指标KDJ", u""},                                        // 14
    {u"W%R", u"威廉指标", u""},                                           // 15
    {u"BIAS", u"乖离率", u""},                                            // 16
    {u"DMI", u"趋向指标", u""},                                           // 17
    {u"CR", u"能量指标", u""},                                            // 18
    {u"ARBR", u"人气意愿指标", u""},                                      // 19
    {u"DMA", u"平均线差", u""},                                           // 20
    {u"VR", u"容量比率", u""},                                            // 21
    {u"TRIX", u"三重指数平滑", u""},                                      // 22
    {u"PSY", u"心理线", u""},                                             // 23
    {u"ROC", u"变动速率", u"Rate of change"},                             // 24
    {u"CCI", u"顺势指标", u"Comm Channel Index"},                         // 25
    {u"MTM", u"动力指标", u""},                                           // 26
    {u"OSC", u"震荡量", u""},                                             // 27
    {u"ADX", u"平均定向移动指数", u"Average Directional Movement Index"}, // 28
    {u"OBV", u"能量潮", u"On Balance Volume"},                            // 29
    {u"ASI", u"振动升降指标", u"Accumulation Swing Index"},               // 30
    {u"KD", u"随机指标KD", u""},                                          // 31
    {u"MIKE", u"麦克指标", u""},                                          // 32
    {u"Chg", u"变动指标", u""},                                           // 33
    {u"CSI", u"CSI指标", u""},                                            // 34
    {u"MASS", u"梅斯指标", u"Mass Index"},                                // 35
    {u"CHAIKIN", u"佳庆指标", u""},                                       // 36
    {u"MAW", u"加权移动平均", u"Mov Avg Weighted"},                       // 37
    {u"TSF", u"时间序列预测指标", u"Time Series Forecast"},               // 38
    {u"MAE", u"移动平均通道", u"Mov Avg Envelops"},                       // 39
    {u"PC", u"价格通道指标", u"Price Channel"},                           // 40
    {u"TWR", u"宝塔线", u""},                                             // 41
    {u"VOL", u"成交量", u"Volume"},                                       // 42
    {u"CMP KLINE", u"", u""},                                             // 43
    {u"MACHANEL", u"MA通道", u"Ma Chanel"},                               // 44
    {u"Kavor生命线", u"生命线", u"Life Line"},                            // 45
    {u"主力筹码雷达", u"主力筹码雷达", u"主力筹码雷达"},                  // 46
    {u"散户筹码雷达", u"散户筹码雷达", u"散户筹码雷达"},                  // 47
    {u"大户筹码雷达", u"大户筹码雷达", u"大户筹码雷达"},                  // 48
    {u"主力筹码变动线", u"主力筹码变动线", u"主力筹码变动线"},            // 49
    {u"散户筹码变动线", u"散户筹码变动线", u"散户筹码变动线"},            // 50
    {u"大户筹码变动线", u"大户筹码变动线", u"大户筹码变动线"},            // 51
    {u"UNKNOWN", u"", u""},                                               // 52
    {u"UNKNOWN", u"", u""},                                               // 53
    {u"UNKNOWN", u"", u""},                                               // 54
    {u"UNKNOWN", u"", u""},                                               // 55
    {u"UNKNOWN", u"", u""},                                               // 56
    {u"UNKNOWN", u"", u""},                                               // 57
    {u"UNKNOWN", u"", u""},                                               // 58
    {u"UNKNOWN", u"", u""},                                               // 59
    {u"UNKNOWN", u"", u""},                                               // 60
    {u"UNKNOWN", u"", u""},                                               // 61
    {u"UNKNOWN", u"", u""},                                               // 62
    {u"UNKNOWN", u"", u""},                                               // 63
    {u"UNKNOWN", u"", u""},                                               // 64
    {u"UNKNOWN", u"", u""},                                               // 65
    {u"UNKNOWN", u"", u""},                                               // 66
    {u"即时机构资金流", u"即时机构资金流", u"即时机构资金流"},            // 67
    {u"即时散户资金流", u"即时散户资金流", u"即时散户资金流"},            // 68
    {u"WVAD", u"威廉变异离散量", u""},                                    // 69
    {u"EMV", u"简易波动指标", u""},                                       // 70
    {u"牛熊分析", u"牛熊分析", u"牛熊分析"},                              // 71
    {u"ACCER", u"幅度涨速", u""},                                         // 72
    {u"突破信号", u"突破信号", u"突破信号"},                              // 73
    {u"机构能量", u"机构资金", u"机构能量"},                              // 74
    {u"散户能量", u"散户资金", u"散户能量"},                              // 75
    {u"BIAS交易", u"BIAS交易", u""},                                      // 76
    {u"BOLL交易", u"BOLL交易", u""},                                      // 77
    {u"CCI交易", u"CCI交易", u""},                                        // 78
    {u"DMI交易", u"DMI交易", u""},                                        // 79
    {u"KD交易", u"KD交易", u""},                                          // 80
    {u"KDJ交易", u"KDJ交易", u""},                                        // 81
    {u"MA交易", u"MA交易", u""},                                          // 82
    {u"MACD交易", u"MACD交易", u""},                                      // 83
    {u"MTM交易", u"MTM交易", u""},                                        // 84
    {u"PSY交易", u"PSY交易", u""},                                        // 85
    {u"ROC交易", u"ROC交易", u""},                                        // 86
    {u"RSI交易", u"RSI交易", u""},                                        // 87
    {u"VR交易", u"VR交易", u""},                                          // 88
};

} // namespace

// Each function keeps one program-wide text and answers its buffer, valid until its next call.
const WCHAR* GetATTShortName(DWORD code)
{
    // Static because the returned pointer refers to this string's buffer and must outlive the
    // call. The other two functions have strings of their own, so one name of each kind can be
    // held at the same time, but not two short names.
    static CString s_text;
    // The code is unsigned, so a negative number passed in becomes a huge one and takes the
    // fallback too. The 88 is the last index of the table and has to move with its size: 88 reads
    // the last row, 89 gives UNKNOWN.
    s_text = code <= 88 ? kNames[code].shortName : u"UNKNOWN";
    return s_text;
}

// An unlisted code gives an empty text here, not UNKNOWN. Codes 10 and 43 give the same from their
// rows, so an empty answer doesn't tell whether the code is known.
const WCHAR* GetATTChineseName(DWORD code)
{
    static CString s_text;
    s_text = code <= 88 ? kNames[code].chineseName : u"";
    return s_text;
}

const WCHAR* GetATTEnglishName(DWORD code)
{
    static CString s_text;
    // The limit is 75, not 88. Rows 76 to 88 have no English text, so 76 is empty either way, but
    // a name entered in one of those rows appears only once this limit is raised as well.
    s_text = code <= 75 ? kNames[code].englishName : u"";
    return s_text;
}
