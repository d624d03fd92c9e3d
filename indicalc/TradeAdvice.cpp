// The trade-advice system: a long-or-flat simulation over a stock's bars, driven by three
// moving averages, their trend strength, a parabolic SAR and the entry and exit tests.
#include "indicalc/TradeAdvice.h"

#include "indicalc/SignalMath.h"

using namespace indicalc;

namespace indicalc {
void SarColumns(const UNIKDATA* d, int n, int p, double* val, double* dir);
}

namespace {

const int kNoLevel = 0x7fffffff;

struct RunParams
{
    float decay;
    float T;
};

// The entry test (entry true) and the exit tests (level 0: the time stop; else the stop).
// histLast gives the price of the latest history row; it is asked only when there are signals.
template <typename HistLast>
bool Condition(const UNIKDATA* d, const CArray<_SIG_TABLE>& sig, const HistLast& histLast, int b, int& level,
               int bandPercent, bool entry, const SarView& sar, const RunParams& rp)
{
    if (sig.GetSize() == 0)
        return entry;
    if (b < 1)
        return false;
    const _SIG_TABLE& last = sig.GetAt(sig.GetSize() - 1);
    const int64_t LA = last.nPrice;
    const int n = b - last.nIndex;
    // an empty history with signals raises the class library's invalid-argument exception
    const int64_t M = std::max<int64_t>(d[b - 1].close, histLast());
    const int64_t c = d[b].close;
    const double T = rp.T;
    if (entry) {
        if (level < 0.995 * M)
            level = qv::SaturateCast<int>(0.995 * M + 100);
        // the band: 3 % right after the latest signal, narrowing by 1.5 points a bar
        const double X = (double)LA * ((double)bandPercent - n * (double)rp.decay) / 100;
        bool pass = false;
        if ((double)(level - LA) > X) {
            pass = c >= level;
        } else {
            const int band = qv::SaturateCast<int>(LA + X + 100);
            if (c >= band) {
                pass = true;
                level = band;
            }
        }
        if (pass)
            return true;
        if (!sar)
            return false;
        if (sar.Dir(b - 1) > 0 || c > sar.Value(b - 1)) {
            level = qv::SaturateCast<int>(sar.Value(b - 1) + 100);
            return true;
        }
        return false;
    }
    if (level == 0) {
        if (n <= 3)
            return false;
        const double Y = (T * n + 1) * LA;
        if (c > Y)
            return false;
        level = qv::SaturateCast<int>(std::min((double)d[b].high, Y));
        return true;
    }
    if (level > 0.995 * M)
        level = qv::SaturateCast<int>(0.995 * M);
    if (c > level) {
        if (!sar || sar.Dir(b - 1) <= 0 || c >= sar.Value(b - 1))
            return false;
        level = qv::SaturateCast<int>(sar.Value(b - 1) - 100);
        return true;
    }
    if (!sar || sar.Dir(b - 1) <= 0)
        return true;
    if (c > sar.Value(b - 1))
        return false;
    level = std::min(level, qv::SaturateCast<int>(sar.Value(b - 1) - 100));
    return true;
}

} // namespace

bool CTechAnalysis::MountVLMAdvSys(CArray<_SIG_TABLE>& arrSig, bool bEnable, const char*, int, int, int, int, int, int,
                                   int, int, int, int, int nCount, UNIKDATA* pData, bool, bool, bool, bool,
                                   bool bShortTerm)
{
    if (!bEnable)
        return false;
    const int n = pData ? std::max(nCount, 0) : 0;
    // The SAR and the averages go to private columns rather than through the output rows:
    // the run hands no rows out, and this spares zeroing and copying the row block.
    const int kSarPeriod = 4;
    SarView sar;
    if (n > kSarPeriod) {
        double* val = Col(20, n);
        double* dir = Col(21, n);
        std::fill(val, val + kSarPeriod, 0.0);
        std::fill(dir, dir + kSarPeriod, 0.0);
        SarColumns(pData, n, kSarPeriod, val, dir);
        sar.val = val;
        sar.dir = dir;
    }

    const int shortP = bShortTerm ? 5 : 25;
    const int midP = bShortTerm ? 9 : 25;
    const int longP = bShortTerm ? 27 : 75;
    const int shortestP = bShortTerm ? 3 : 5;
    m_fBandStart = 3.0f;
    m_fBandDecay = 1.5f;
    m_fTrend = 0.0015f;
    const RunParams rp {m_fBandDecay, m_fTrend};
    const double T = m_fTrend;

    // lines 1 short, 2 middle, 3 long, 4 shortest (the close, line 5, is read from the bars);
    // averages of equal periods are computed once
    const double* avg[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (n >= 1) {
        const int periods[4] = {shortP, midP, longP, shortestP};
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < k && !avg[k + 1]; ++j)
                if (periods[j] == periods[k])
                    avg[k + 1] = avg[j + 1];
            if (avg[k + 1])
                continue;
            double* c = Col(22 + k, n);
            MaClosePaired(pData, n, periods[k], nullptr, c);
            avg[k + 1] = c;
        }
    }

    m_arrSysSig.RemoveAll();
    arrSig.RemoveAll();
    if (n <= 3)
        return true;
    m_arrSysSig.SetSize(0, n);
    // Every bar from the fourth adds one history row: the rows are written in place rather
    // than added one by one (the two steps leave the capacity one-by-one adding would).
    m_arrSysSig.SetSize(1);
    m_arrSysSig.SetSize(n - 3);
    _SIG_TABLE* const hist = m_arrSysSig.GetData();
    int nHist = 0;
    // The latest row's price, kept aside rather than read back from the row just written. No
    // history row yet means no signal yet either, so the empty case is never asked for.
    int64_t lastHistPrice = 0;
    auto histLast = [&lastHistPrice]() { return lastHistPrice; };

    // The strengths of the long and middle averages are needed at every bar, the others often:
    // computed ahead in column passes, where the divisions of neighbouring bars pair up.
    int* qsCol[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int line = 2; line <= 3; ++line) {
        qsCol[line] = IntCol(15 + line, n);
        StrengthColumn(avg[line], 2, n, T, qsCol[line]);
    }
    if (avg[1] == avg[2])
        qsCol[1] = qsCol[2];
    auto qs = [&](int line, int bar) {
        if (qsCol[line])
            return qsCol[line][bar];
        const double* v = avg[line];
        return Strength([v](int j) { return v[j]; }, bar, T);
    };
    auto terms = [&](int period, int line, int i) {
        const double S = period * avg[line][i - 1];
        const double C0 = pData[std::max(i - period, 0)].close;
        return Terms(S, C0, period, T);
    };
    const int bandPercent = (int)m_fBandStart;

    bool in = false;
    int trade = 1;
    int lastSignal = -1;
    // The fields of the row being built carry over from bar to bar where a path leaves them. They
    // live in locals and each history row is written field by field: a record assembled on the
    // stack by narrow stores and copied at once would stall every bar on the wide reloads.
    int kind = 0, position = 0, price = 0, price1 = 0, price2 = 0, tradeNo = 0, qsNow = 0, days = 0;
    int prevQS = 0, evalDays = 0;
    double dMA = 0, dRef = 0;
    BYTE qsLongByte = 0, qsMidByte = 0, flatFlag = 0;
    auto emit = [&](int i, const UNIKDATA& bar) -> const _SIG_TABLE& {
        _SIG_TABLE& h = hist[nHist++];
        h.nIndex = i;
        h.nKind = kind;
        h.nPrice = price;
        h.nPrice1 = price1;
        h.nPrice2 = price2;
        h.nDate = bar.date;
        h.nTime = bar.time;
        h.nTrade = tradeNo;
        h.nBar = i;
        h.nPosition = position;
        h.nQS = qsNow;
        h.nDays = days;
        h.dMA = dMA;
        h.nPrevQS = prevQS;
        h.nEvalDays = evalDays;
        h.dRef = dRef;
        h.byQS[0] = qsLongByte;
        h.byQS[1] = qsMidByte;
        h.byQS[2] = flatFlag;
        h.byQS[3] = 0;
        h.nReserved = 0;
        lastHistPrice = price;
        return h;
    };
    int prevTrend = CombinedStrength(qs(3, 2), qs(2, 2));
    for (int i = 3; i < n; ++i) {
        const UNIKDATA& bar = pData[i];
        if (bar.close <= 0) {
            kind = in ? 4 : 3;
            position = in ? 2 : 1;
            price = in ? kNoLevel : 0;
            tradeNo = lastSignal;
            dMA = -1.0;
            dRef = -1.0;
            emit(i, bar);
            prevTrend = CombinedStrength(qs(3, i), qs(2, i));
            continue;
        }
        const int qLong = qs(3, i);
        const int qMid = qs(2, i);
        const int q = CombinedStrength(qLong, qMid);
        const int qPrev = prevTrend;
        prevTrend = q;
        const int chosen = q > 0 ? midP : q < 0 ? shortP : shortestP;
        const int chosenLine = chosen == shortP ? 1 : chosen == midP ? 2 : 4;
        qsNow = q;
        days = chosen;
        dMA = avg[chosenLine][i];
        prevQS = qPrev;
        qsLongByte = (BYTE)qLong;
        qsMidByte = (BYTE)qMid;
        const BYTE newestFlag = arrSig.GetSize() ? arrSig.GetAt(arrSig.GetSize() - 1).byQS[2] : 0;

        if (!in) {
            bool candidate = false;
            int level = 0;
            BYTE flat = 0;
            if (qPrev >= 1) {
                evalDays = midP;
                dRef = avg[2][i];
                if (bar.close > avg[2][i] && qs(2, i) >= 0) {
                    const PriceTerms t = terms(midP, 2, i);
                    candidate = true;
                    level = qv::SaturateCast<int>(std::max(t.A, t.D) + 100);
                }
            } else if (BS_QSALL != 0) {
                if (qPrev <= -1) {
                    evalDays = shortP;
                    dRef = avg[1][i];
                    if (qs(1, i) >= 1) {
                        candidate = true;
                        level = qv::SaturateCast<int>(terms(shortP, 1, i).U + 100);
                    }
                } else {
                    evalDays = shortestP;
                    dRef = avg[4][i];
                    if (bar.close > avg[4][i] && qs(4, i) >= 1) {
                        const PriceTerms t = terms(shortestP, 4, i);
                        candidate = true;
                        level = qv::SaturateCast<int>(std::max(t.A, t.U) + 100);
                        flat = 1;
                    }
                }
            }
            bool passed = false;
            bool changed = false;
            if (candidate) {
                if (level < bar.low)
                    level = bar.low;
                const int before = level;
                passed = Condition(pData, arrSig, histLast, i, level, bandPercent, true, sar, rp);
                changed = level != before;
            }
            if (passed) {
                kind = 0;
                position = 2;
                price = level;
                price1 = qv::SaturateCast<int>(1.05 * level);
                price2 = qv::SaturateCast<int>(0.95 * level);
                tradeNo = trade;
                flatFlag = flat;
                arrSig.Add(emit(i, bar));
                in = true;
                lastSignal = i;
            } else {
                kind = 3;
                position = 1;
                price = changed ? level : 0;
                tradeNo = lastSignal;
                flatFlag = newestFlag;
                emit(i, bar);
            }
            continue;
        }

        int exitLevel = 0;
        if (qPrev >= 1 || BS_QSALL == 0) {
            evalDays = midP;
            dRef = avg[2][i];
            if (qs(2, i) <= -1)
                exitLevel = qv::SaturateCast<int>(terms(midP, 2, i).D - 100);
        } else if (qPrev <= -1) {
            evalDays = shortP;
            dRef = avg[1][i];
            if (bar.close < avg[1][i])
                exitLevel = qv::SaturateCast<int>(terms(shortP, 1, i).A - 100);
        } else {
            evalDays = shortestP;
            dRef = avg[4][i];
            if (bar.close < avg[4][i])
                exitLevel = qv::SaturateCast<int>(terms(shortestP, 4, i).A - 100);
        }
        const int evaluated = exitLevel;
        int timeStop = 0;
        if (Condition(pData, arrSig, histLast, i, timeStop, bandPercent, false, sar, rp) && timeStop >= exitLevel)
            exitLevel = timeStop;
        if (Condition(pData, arrSig, histLast, i, exitLevel, bandPercent, false, sar, rp)) {
            const int level = std::min(exitLevel, bar.high);
            kind = 1;
            position = 1;
            price = level;
            price1 = qv::SaturateCast<int>(0.95 * level);
            price2 = qv::SaturateCast<int>(1.05 * level);
            tradeNo = trade++;
            flatFlag = 0;
            arrSig.Add(emit(i, bar));
            in = false;
            lastSignal = i;
        } else {
            kind = 4;
            position = 2;
            price = exitLevel != evaluated ? exitLevel : kNoLevel;
            tradeNo = lastSignal;
            flatFlag = q > 0 ? 0 : newestFlag;
            emit(i, bar);
        }
    }
    return true;
}

CArray<_SIG_TABLE>* CTechAnalysis::GetLastSysSig() { return &m_arrSysSig; }

int CTechAnalysis::GetQS(FENXIDATA* pRows, int nLine, int nBar)
{
    if (!pRows || nBar < 1 || nLine < 0 || nLine > 20)
        return 0;
    return Strength([pRows, nLine](int j) { return pRows[j].dLine[nLine]; }, nBar, (double)m_fTrend);
}

int CTechAnalysis::GetQS(FENXIDATA* pRows, int nLine1, int nLine2, int nBar)
{
    return CombinedStrength(GetQS(pRows, nLine1, nBar), GetQS(pRows, nLine2, nBar));
}

bool CTechAnalysis::ConditionIsTrue(UNIKDATA* pData, CArray<_SIG_TABLE>& arrSig, CArray<_SIG_TABLE>& arrHistory,
                                    int nBar, int& nLevel, int, int nBandPercent, bool bEntry, FENXIDATA* pSar)
{
    auto histLast = [&arrHistory]() -> int64_t { return arrHistory.GetAt(arrHistory.GetSize() - 1).nPrice; };
    return Condition(pData, arrSig, histLast, nBar, nLevel, nBandPercent, bEntry, SarView::FromRows(pSar),
                     RunParams {m_fBandDecay, m_fTrend});
}

int CTechAnalysis::GetDays(int nTrend, int nFalling, int nRising, int nFlat)
{
    if (nTrend >= 1)
        return nRising;
    if (nTrend <= -1)
        return nFalling;
    return nFlat;
}

void CTechAnalysis::ClearTechData() {}
