#pragma once
// What each indicator code (0 to 88) means to a figure: its displayed lines, its parameters with
// their defaults, its flags, its default colours and which calculation fills its rows. Internal
// to the library; the tests read it.
#include <cstdint>
#include <initializer_list>

#include "grafmint/GrafmintApi.h"
#include "platform/WinTypes.h"

namespace grafmint {

constexpr DWORD kCodeCount = 89;

// The calculations of CTechAnalysis a figure can call.
enum TechGen : uint8_t
{
    G_NONE,
    G_KLINE,
    G_MA1,
    G_MA2,
    G_MA3,
    G_MA5,
    G_SMA,
    G_EMA,
    G_BOLLIN,
    G_EXPMA,
    G_SAR,
    G_VOL,
    G_MACD,
    G_RSI,
    G_KDJ,
    G_WR,
    G_BIAS,
    G_DMI,
    G_CR,
    G_BRAR,
    G_DMA,
    G_VR,
    G_TRIX,
    G_PSY,
    G_ROC,
    G_CCI,
    G_MTM,
    G_OSC,
    G_ADX,
    G_OBV,
    G_ASI,
    G_KD,
    G_MIKE,
    G_CSI,
    G_MASS,
    G_CHAIKIN,
    G_MAW,
    G_VOL1,
    G_MACHANEL,
    G_LIFELINE,
    G_JGCMX,
    G_SHCMX,
    G_DHCMX,
    G_ZJLDXFX,
    G_SHLDXFX,
    G_WVAD,
    G_EMV2,
    G_LIFELINEQS,
    G_SLOPE,
    G_VOLUMEPRICE,
    G_BIASEX,
    G_BOLLEX,
    G_CCIEX,
    G_DMIEX,
    G_KDEX,
    G_KDJEX,
    G_MAEX,
    G_MACDEX,
    G_MTMEX,
    G_PSYEX,
    G_ROCEX,
    G_RSIEX,
    G_VREX,
};

// When the calculation runs: always, for A shares, B shares and warrants only, for 15-minute
// bars only, for day bars only. Otherwise the figure is hidden.
enum Qualify : uint8_t
{
    Q_ANY,
    Q_STOCK,
    Q_MIN15,
    Q_DAY
};

enum CodeFlags : uint8_t
{
    F_OVERLAY = 1,
    F_PRICE = 2,
    F_VOLUME = 4,
    F_HOLLOW = 8
};

struct CodeLine
{
    int8_t line;          // output line 0 to 20
    const char16_t* name; // null: the line has no name
};
struct CodeParam
{
    const char16_t* name; // null: a default for a parameter without a name
    int8_t index;
    int value;
    bool hasDefault; // false: GetDefaultParam leaves the parameter as it is
};
struct CodeColor
{
    int8_t line;
    COLORREF color;
};
// An argument of the calculation: parameter `param` of the figure, or the constant `value`.
struct CodeArg
{
    int8_t param; // -1 for a constant
    int value;
};

struct CodeEntry
{
    bool bSetup = false; // the constructor knows the code (names, counts, flags)
    int nLines = 0;
    CodeLine lines[6] = {};
    int nParams = 0; // named parameters
    int nDefaults = 0;
    CodeParam defaults[5] = {};
    uint8_t flags = 0;
    int nColors = 0;
    CodeColor colors[8] = {};
    TechGen gen = G_NONE;
    int nArgs = 0;
    CodeArg args[5] = {};
    bool bMarket = false; // the market word follows the line description
    Qualify qualify = Q_ANY;
    // Parameters that are periods, checked when read from a parameter file (bit i: parameter i).
    uint8_t periodMask = 0;
};

// The entry of a code; codes without an entry (and codes above 88) give an empty one.
GRAFMINT_API const CodeEntry& CodeEntryOf(DWORD att);

} // namespace grafmint
