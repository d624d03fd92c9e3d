/*
 * Turns a code table entry and a parameter record into one member call on the calculator. Up to
 * five integers are first resolved into a local array, from the entry or the record; a switch on
 * the generator then picks the method and how many of them it receives. Calc needs no base class,
 * but it must offer the methods of all the cases under these exact names, whichever generator is
 * used. Nothing is returned; rows refers to the caller's own pointer, so a method taking it by
 * reference can repoint it.
 */
#pragma once
// Runs the calculation a code's entry names on a calculator: the real CTechAnalysis in the
// figure, a recording fake in the tests. Every call gets the bars, the row pointer and the bar
// count, then the arguments of the entry, then the line description and, where the entry says
// so, the market word.
#include "grafmint/CodeTable.h"
#include "grafmint/LineParam.h"
#include "indicalc/TechRecords.h"
#include "tickvault/BarRecords.h"

namespace grafmint {

template <class Calc>
void RunTechCall(Calc& calc, const CodeEntry& e, UNIKDATA* bars, FENXIDATA*& rows, int n, const LINE_PARAM& param,
                 FENXIDATA_PROPERTY* prop, LONG market)
{
    // Slots the entry does not fill stay 0, so a case that passes more integers than e.nArgs hands
    // over 0, not an undefined value.
    int a[5] = {0, 0, 0, 0, 0};
    // A negative param marks a constant taken from value; otherwise param indexes lParam and must
    // be below 10. With lParam starting 12, 26, 5 and arguments of param 0, param 2 and a constant
    // 9, a becomes 12, 5, 9, 0, 0.
    for (int i = 0; i < e.nArgs && i < 5; ++i)
        a[i] = e.args[i].param < 0 ? e.args[i].value : param.lParam[e.args[i].param];
    // Without a default, a generator that has no case makes no call and reports nothing. A new one
    // needs its case here, passing the slots its table entry fills in the order the method
    // expects.
    switch (e.gen) {
    case G_NONE:
    case G_KLINE: break;
    // Whether market goes along is fixed by the case, not by a field of e; the run from here to
    // EXPMA passes it.
    case G_MA1: calc.GenerateMA1(bars, rows, n, a[0], prop, market); break;
    case G_MA2: calc.GenerateMA2(bars, rows, n, a[0], a[1], prop, market); break;
    case G_MA3: calc.GenerateMA3(bars, rows, n, a[0], a[1], a[2], prop, market); break;
    case G_MA5: calc.GenerateMA5(bars, rows, n, a[0], a[1], a[2], a[3], a[4], prop, market); break;
    case G_SMA: calc.GenerateSMA(bars, rows, n, a[0], a[1], a[2], a[3], a[4], prop, market); break;
    case G_EMA: calc.GenerateEMA(bars, rows, n, a[0], prop, market); break;
    case G_BOLLIN: calc.GenerateBOLLIN(bars, rows, n, a[0], a[1], a[2], a[3], prop, market); break;
    case G_EXPMA: calc.GenerateEXPMA(bars, rows, n, a[0], a[1], a[2], a[3], prop, market); break;
    // From here on market is left out, except for MACHANEL, LIFELINE, LIFELINEQS and SLOPE.
    case G_SAR: calc.GenerateSAR(bars, rows, n, a[0], prop); break;
    case G_VOL: calc.GenerateVOL(bars, rows, n, a[0], a[1], prop); break;
    case G_MACD: calc.GenerateMACD(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_RSI: calc.GenerateRSI(bars, rows, n, a[0], a[1], prop); break;
    case G_KDJ: calc.GenerateKDJ(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_WR: calc.GenerateWR(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_BIAS: calc.GenerateBIAS(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_DMI: calc.GenerateDMI(bars, rows, n, a[0], a[1], prop); break;
    case G_CR: calc.GenerateCR(bars, rows, n, a[0], a[1], a[2], a[3], a[4], prop); break;
    case G_BRAR: calc.GenerateBRAR(bars, rows, n, a[0], prop); break;
    case G_DMA: calc.GenerateDMA(bars, rows, n, a[0], a[1], prop); break;
    case G_VR: calc.GenerateVR(bars, rows, n, a[0], prop); break;
    case G_TRIX: calc.GenerateTRIX(bars, rows, n, a[0], a[1], prop); break;
    case G_PSY: calc.GeneratePSY(bars, rows, n, a[0], prop); break;
    case G_ROC: calc.GenerateROC(bars, rows, n, a[0], a[1], prop); break;
    case G_CCI: calc.GenerateCCI(bars, rows, n, a[0], prop); break;
    case G_MTM: calc.GenerateMTM(bars, rows, n, a[0], a[1], prop); break;
    case G_OSC: calc.GenerateOSC(bars, rows, n, a[0], a[1], prop); break;
    case G_ADX: calc.GenerateADX(bars, rows, n, a[0], a[1], prop); break;
    case G_OBV: calc.GenerateOBV(bars, rows, n, a[0], prop); break;
    case G_ASI: calc.GenerateASI(bars, rows, n, a[0], prop); break;
    case G_KD: calc.GenerateKD(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_MIKE: calc.GenerateMike(bars, rows, n, a[0], prop); break;
    case G_CSI: calc.GenerateCSI(bars, rows, n, a[0], a[1], prop); break;
    case G_MASS: calc.GenerateMASS(bars, rows, n, a[0], a[1], prop); break;
    case G_CHAIKIN: calc.GenerateChaikin(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_MAW: calc.GenerateMAW(bars, rows, n, a[0], prop); break;
    // No slot is passed here, nor for LIFELINE, SHLDXFX and LIFELINEQS, so arguments in such an
    // entry have no effect.
    case G_VOL1: calc.GenerateVOL1(bars, rows, n, prop); break;
    case G_MACHANEL: calc.GenerateMAChanel(bars, rows, n, a[0], a[1], prop, market); break;
    case G_LIFELINE: calc.GenerateLifeLine(bars, rows, n, prop, market); break;
    case G_JGCMX: calc.GenerateJGCMX(bars, rows, n, a[0], prop); break;
    case G_SHCMX: calc.GenerateSHCMX(bars, rows, n, a[0], prop); break;
    case G_DHCMX: calc.GenerateDHCMX(bars, rows, n, a[0], prop); break;
    case G_ZJLDXFX: calc.GenerateZJLDXFX(bars, rows, n, a[0], prop); break;
    case G_SHLDXFX: calc.GenerateSHLDXFX(bars, rows, n, prop); break;
    case G_WVAD: calc.GenerateWVAD(bars, rows, n, a[0], prop); break;
    case G_EMV2: calc.GenerateEMV2(bars, rows, n, a[0], a[1], prop); break;
    case G_LIFELINEQS: calc.GenerateLifeLineQS(bars, rows, n, prop, market); break;
    case G_SLOPE: calc.GenerateSLOPE(bars, rows, n, a[0], prop, market); break;
    case G_VOLUMEPRICE: calc.VolumePrice(bars, rows, n, a[0], a[1], prop); break;
    case G_BIASEX: calc.GenerateBIASExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    // An EX case may take a different number of slots from the case with the like name: BOLLEX
    // passes one where BOLLIN passes four, KDEX five where KD passes three.
    case G_BOLLEX: calc.GenerateBOLLExchange(bars, rows, n, a[0], prop); break;
    case G_CCIEX: calc.GenerateCCIExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_DMIEX: calc.GenerateDMIExchange(bars, rows, n, a[0], prop); break;
    case G_KDEX: calc.GenerateKDExchange(bars, rows, n, a[0], a[1], a[2], a[3], a[4], prop); break;
    case G_KDJEX: calc.GenerateKDJExchange(bars, rows, n, a[0], a[1], a[2], a[3], a[4], prop); break;
    case G_MAEX: calc.GenerateMAExchange(bars, rows, n, a[0], a[1], prop); break;
    case G_MACDEX: calc.GenerateMACDExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_MTMEX: calc.GenerateMTMExchange(bars, rows, n, a[0], a[1], prop); break;
    case G_PSYEX: calc.GeneratePSYExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_ROCEX: calc.GenerateROCExchange(bars, rows, n, a[0], a[1], prop); break;
    case G_RSIEX: calc.GenerateRSIExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    case G_VREX: calc.GenerateVRExchange(bars, rows, n, a[0], a[1], a[2], prop); break;
    }
}

} // namespace grafmint
