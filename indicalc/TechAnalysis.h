/*
 * Gathers the indicator calculations around one reusable row block and one history array, both
 * owned by the object. A generator points the caller's row pointer at that block, so results must
 * be used or copied before the next one runs. The private helpers work from line to line within
 * the rows, so the lines a helper reads must be filled first. The trade-advice run bypasses the
 * block: it computes in per-thread columns, adds signals to the caller's array and keeps a row per
 * bar in the history. GetQS and ConditionIsTrue apply the same strength and condition tests to
 * data the caller supplies.
 */
#pragma once
// The indicator calculator: turns a security's bars (oldest first) into one output row per bar
// for every indicator, and runs the trade-advice system over them. Pure computation on the
// caller's thread; one thread per calculator object.
#include "indicalc/DataBuffer.h"
#include "indicalc/IndicalcApi.h"
#include "indicalc/TechRecords.h"
#include "platform/AfxString.h"
#include "platform/Collections.h"
#include "platform/WinTypes.h"
#include "tickvault/BarRecords.h"

struct ATP_KLINE;

class INDICALC_API CTechAnalysis
{
public:
    // These alias the global records, so CTechAnalysis::FENXIDATA and ::FENXIDATA are the same
    // type and their pointers interchange freely.
    typedef ::FENXIDATA FENXIDATA;
    typedef ::FENXIDATA_PROPERTY FENXIDATA_PROPERTY;

    // Sets the trade-advice floats, so GetQS and ConditionIsTrue can be called before any advice
    // run.
    CTechAnalysis();
    ~CTechAnalysis();
    // Row and history pointers handed to callers refer to storage tied to one object. Deleting the
    // copies also rules out implicit moves.
    CTechAnalysis(const CTechAnalysis&) = delete;
    CTechAnalysis& operator=(const CTechAnalysis&) = delete;

    // Every generator: bars, the row pointer (set to the calculator's block, valid until the next
    // call on this calculator), the bar count, the periods, the line description (may be null
    // unless the generator needs it) and, for some, a market word that no calculation reads.

    // Price chart, averages and bands.
    void GenerateKLINE(UNIKDATA* pData, int n, UNIKDATA*& pCopy, int& nCopy, FENXIDATA*& pRows,
                       FENXIDATA_PROPERTY* pProp, ATP_KLINE* pParam, const char* pszCode, LONG lMarket);
    void GenerateMA1(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateMA2(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp,
                     LONG lMarket);
    void GenerateMA3(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp,
                     LONG lMarket);
    void GenerateMA5(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4, int p5,
                     FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateSMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4, int p5,
                     FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateEMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateEXPMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4,
                       FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateDMA(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateMAW(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateLifeLine(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp, LONG lMarket);
    void GenerateMAChanel(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp,
                          LONG lMarket);
    void GenerateBOLLIN(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int p4,
                        FENXIDATA_PROPERTY* pProp, LONG lMarket);

    // Oscillators and momentum.
    void GenerateMACD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    void GenerateRSI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateKDJ(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    void GenerateKD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    void GenerateWR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    void GenerateBIAS(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    void GenerateROC(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateMTM(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateOSC(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateCCI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateTRIX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GeneratePSY(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateCSI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateSLOPE(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp, LONG lMarket);

    // Volume, breadth and direction.
    void GenerateVOL1(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp);
    void GenerateVOL(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateVR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateOBV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateEMV2(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateEMV(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateWVAD(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateChaikin(UNIKDATA* pData, FENXIDATA*& pRows, int n, int a, int b, int c, FENXIDATA_PROPERTY* pProp);
    void GenerateBRAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateCR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int a, int b, int c, int d,
                    FENXIDATA_PROPERTY* pProp);
    void GenerateASI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateMASS(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateADX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateDMI(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);

    // Stop-and-reverse, pressure levels, life-line trend state.
    bool GenerateSAR(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateMike(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateLifeLineQS(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp, LONG lMarket);
    int GetLifeLineQSState(FENXIDATA*& pRows, int nFirst, int nEnd, int nPrevState);

    // Kept for callers; they compute nothing.
    void GenerateMAE(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, FENXIDATA_PROPERTY* pProp);
    // The empty bodies do not assign pRows, so after such a call it still holds whatever the
    // caller put there, perhaps rows of an earlier indicator.
    void GenerateTSF(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GeneratePC(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateChg(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateCMFB(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp);
    void GenerateCWKZ(unsigned short wMarket, CString strCode, UNIKDATA* pData1, UNIKDATA* pData2, FENXIDATA* pRows,
                      int n1, int n2);

    // Volume-price break-out; always 0.
    int VolumePrice(UNIKDATA* pData, FENXIDATA*& pRows, int n, int nVolPeriod, int nClosePeriod,
                    FENXIDATA_PROPERTY* pProp);

    // Fund-flow and chip indicators; the line description must be given.
    void GenerateZJLDXFX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateSHLDXFX(UNIKDATA* pData, FENXIDATA*& pRows, int n, FENXIDATA_PROPERTY* pProp);
    void GenerateJGCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateSHCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateDHCMX(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);

    // Buy and sell arrows from a base indicator (lines 18 and 19).
    void GenerateKDJExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow, int nHigh,
                             FENXIDATA_PROPERTY* pProp);
    void GenerateKDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3, int nLow, int nHigh,
                            FENXIDATA_PROPERTY* pProp);
    void GenerateMAExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateBIASExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                              FENXIDATA_PROPERTY* pProp);
    void GenerateCCIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                             FENXIDATA_PROPERTY* pProp);
    void GenerateBOLLExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateDMIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, FENXIDATA_PROPERTY* pProp);
    void GenerateMACDExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, int p3,
                              FENXIDATA_PROPERTY* pProp);
    void GenerateMTMExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GeneratePSYExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                             FENXIDATA_PROPERTY* pProp);
    void GenerateROCExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int p2, FENXIDATA_PROPERTY* pProp);
    void GenerateRSIExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                             FENXIDATA_PROPERTY* pProp);
    void GenerateVRExchange(UNIKDATA* pData, FENXIDATA*& pRows, int n, int p1, int nLow, int nHigh,
                            FENXIDATA_PROPERTY* pProp);

    // The trade-advice system.
    bool MountVLMAdvSys(CArray<_SIG_TABLE>& arrSig, bool bEnable, const char* pszCode, int nMarket, int n1, int n2,
                        int n3, int n4, int n5, int n6, int n7, int n8, int n9, int nCount, UNIKDATA* pData, bool b1,
                        bool b2, bool b3, bool b4, bool bShortTerm);
    // Returns the address of the live history, not a copy; the next enabled run clears and refills
    // it, while a disabled run leaves it alone. Row k describes bar k + 3, so 10 bars give 7 rows,
    // and 3 bars or fewer leave it empty.
    CArray<_SIG_TABLE>* GetLastSysSig();
    // Returns 0 for null rows, a bar below 1 or a line outside 0 to 20. The upper end of nBar is
    // not checked, so the caller must keep it within the rows.
    int GetQS(FENXIDATA* pRows, int nLine, int nBar);
    // The order matters to match the advice run, which passes the long average first and the
    // middle one second. A rejected line counts as strength 0.
    int GetQS(FENXIDATA* pRows, int nLine1, int nLine2, int nBar);
    // nLevel is both input and output: on entry, level 900 against a reference price of 1000 is
    // raised to 995 + 100 = 1095. An exit call with level 0 asks for the time stop instead.
    // Without signals the result is simply bEntry; with signals and nBar of at least 1, arrHistory
    // must not be empty, because its last price is read. nClose is ignored in favour of the bar's
    // own close.
    bool ConditionIsTrue(UNIKDATA* pData, CArray<_SIG_TABLE>& arrSig, CArray<_SIG_TABLE>& arrHistory, int nBar,
                         int& nLevel, int nClose, int nBandPercent, bool bEntry, FENXIDATA* pSar);
    // Picks by the sign of the trend. With periods 5 falling, 9 rising and 3 flat, trend 120 gives
    // 9, -40 gives 5 and 0 gives 3.
    int GetDays(int nTrend, int nFalling, int nRising, int nFlat);
    // Does nothing: the rows and the history stay until they are replaced or the object is
    // destroyed.
    void ClearTechData();
    int GetVLMTips(int nMarket, const char* pszCode, bool bEnable, int n1, UNIKDATA* pData, int nCount,
                   CArray<_SIG_TABLE>& arrSig, int nBar, CString& strTips, double d1, int& nOut, bool bST, bool b2);

    // 0: the simulation takes only the entry rule of a rising trend and the exit rule of the
    // middle average.
    static int BS_QSALL;

private:
    void ma(UNIKDATA* pData, FENXIDATA* pRows, int n, LONG nSumLine, LONG nAvgLine, LONG nPeriod);
    // The source line must differ from both targets, since its value from nPeriod rows back is
    // read again to leave the sum.
    void ma(int nSrcLine, FENXIDATA* pRows, int n, int nSumLine, int nAvgLine, int nPeriod);
    void ema(UNIKDATA* pData, FENXIDATA* pRows, int n, int nDstLine, int nPeriod);
    // Keeps fractions, unlike the overload that reads bars. The source may also be the
    // destination, because each row is read before it is overwritten.
    void ema(int nSrcLine, FENXIDATA* pRows, int n, int nDstLine, int nPeriod);
    // Works on fixed lines: 3 and 4 must be filled for all rows, 5 and 6 receive their smoothed
    // values, and the result is 100 times their ratio. Row 0 only seeds the smoothing; its
    // nDstLine is not written.
    void rsi(FENXIDATA* pRows, int n, int nDstLine, int nPeriod);
    void GetHL(int& nHigh, int& nLow, UNIKDATA* pData, int i, int nPeriod);
    double GetVolMA(FENXIDATA* pRows, int n, int i, int nPeriod, int nLine);
    void sum(FENXIDATA* pRows, int nPeriod, int nSrcLine, int nDstLine, int i);
    void high(UNIKDATA* pData, FENXIDATA* pRows, int n, int nWorkLine, int nResultLine, int nPeriod);

    // Rows for n bars, zeroed; null when memory is exhausted.
    FENXIDATA* Rows(int n) { return m_Buffer.GetRows(n); }
    // Rows for n bars not zeroed: every row [0, n) must go through ZeroRow or ScatterZero
    // before anything else is written to it.
    FENXIDATA* RawRows(int n) { return m_Buffer.GetRowsUnzeroed(n); }

    // Rows and RawRows both draw on this one buffer, which is why a generator's result lasts only
    // until the next call.
    CDataBuffer<FENXIDATA, 0, 1> m_Buffer;
    // An advice run sizes this to n - 3 and then writes through a raw pointer, so nothing may
    // resize it meanwhile. Each bar from the fourth must emit exactly one row, or the tail would
    // stay unwritten.
    CArray<_SIG_TABLE> m_arrSysSig;
    float m_fBandStart;
    // Percentage points taken off the entry band for each bar since the latest signal. For a
    // signal at 10000 and a 3 % start, the band is 150 after one bar, 0 after two and -150 after
    // three.
    float m_fBandDecay;
    // Serves both as the threshold for trend strength and as the time stop's growth per bar. Four
    // bars after a signal at 10000 the stop price is about 10000 x (1 + 4 x 0.0015) = 10060, and a
    // close above it does not trigger the stop.
    float m_fTrend;
};
