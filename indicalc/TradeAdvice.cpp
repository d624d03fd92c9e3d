// The trade-advice system: a long-or-flat simulation over a stock's bars, driven by three
// moving averages, their trend strength, a parabolic SAR and the entry and exit tests.
#include "indicalc/TradeAdvice.h"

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
bool Condition(const UNIKDATA* d, const CArray<_SIG_TABLE>& sig, const CArray<_SIG_TABLE>& hist, int b, int& level,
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
    const int64_t M = std::max<int64_t>(d[b - 1].close, hist.GetAt(hist.GetSize() - 1).nPrice);
    const int64_t c = d[b].close;
    const double T = rp.T;
    if (entry) {
        if (level < 0.995 * M)
            level = TruncInt(0.995 * M + 100);
        // the band: 3 % right after the latest signal, narrowing by 1.5 points a bar
        const double X = (double)LA * ((double)bandPercent - n * (double)rp.decay) / 100;
        bool pass = false;
        if ((double)(level - LA) > X) {
            pass = c >= level;
        } else {
            const int band = TruncInt(LA + X + 100);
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
            level = TruncInt(sar.Value(b - 1) + 100);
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
        level = TruncInt(std::min((double)d[b].high, Y));
        return true;
    }
    if (level > 0.995 * M)
        level = TruncInt(0.995 * M);
    if (c > level) {
        if (!sar || sar.Dir(b - 1) <= 0 || c >= sar.Value(b - 1))
            return false;
        level = TruncInt(sar.Value(b - 1) - 100);
        return true;
    }
    if (!sar || sar.Dir(b - 1) <= 0)
        return true;
    if (c > sar.Value(b - 1))
        return false;
    level = std::min(level, TruncInt(sar.Value(b - 1) - 100));
    return true;
}

}  // namespace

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
    const RunParams rp{m_fBandDecay, m_fTrend};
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
            MaClose(pData, n, periods[k], nullptr, c);
            avg[k + 1] = c;
        }
    }

    m_arrSysSig.RemoveAll();
    arrSig.RemoveAll();
    if (n <= 3)
        return true;
    m_arrSysSig.SetSize(0, n);

    // The strengths of the long and middle averages are needed at every bar: computed in one
    // tight pass, where the divisions of neighbouring bars overlap.
    int* qsLong = IntCol(16, n);
    int* qsMid = IntCol(17, n);
    {
        const double* l3 = avg[3];
        const double* l2 = avg[2];
        for (int j = 2; j < n; ++j) {
            qsLong[j] = Strength([l3](int k) { return l3[k]; }, j, T);
            qsMid[j] = Strength([l2](int k) { return l2[k]; }, j, T);
        }
    }
    auto qs = [&](int line, int bar) {
        if (line == 3)
            return qsLong[bar];
        if (line == 2 || (line == 1 && shortP == midP))
            return qsMid[bar];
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
    _SIG_TABLE w;
    std::memset(&w, 0, sizeof(w));
    int prevTrend = CombinedStrength(qs(3, 2), qs(2, 2));
    for (int i = 3; i < n; ++i) {
        const UNIKDATA& bar = pData[i];
        w.nIndex = i;
        w.nDate = bar.date;
        w.nTime = bar.time;
        w.nBar = i;
        if (bar.close <= 0) {
            w.nKind = in ? 4 : 3;
            w.nPosition = in ? 2 : 1;
            w.nPrice = in ? kNoLevel : 0;
            w.nTrade = lastSignal;
            w.dMA = -1.0;
            w.dRef = -1.0;
            m_arrSysSig.Add(w);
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
        w.nQS = q;
        w.nDays = chosen;
        w.dMA = avg[chosenLine][i];
        w.nPrevQS = qPrev;
        w.byQS[0] = (BYTE)qLong;
        w.byQS[1] = (BYTE)qMid;
        const BYTE newestFlag = arrSig.GetSize() ? arrSig.GetAt(arrSig.GetSize() - 1).byQS[2] : 0;

        if (!in) {
            bool candidate = false;
            int level = 0;
            BYTE flat = 0;
            if (qPrev >= 1) {
                w.nEvalDays = midP;
                w.dRef = avg[2][i];
                if (bar.close > avg[2][i] && qs(2, i) >= 0) {
                    const PriceTerms t = terms(midP, 2, i);
                    candidate = true;
                    level = TruncInt(std::max(t.A, t.D) + 100);
                }
            } else if (BS_QSALL != 0) {
                if (qPrev <= -1) {
                    w.nEvalDays = shortP;
                    w.dRef = avg[1][i];
                    if (qs(1, i) >= 1) {
                        candidate = true;
                        level = TruncInt(terms(shortP, 1, i).U + 100);
                    }
                } else {
                    w.nEvalDays = shortestP;
                    w.dRef = avg[4][i];
                    if (bar.close > avg[4][i] && qs(4, i) >= 1) {
                        const PriceTerms t = terms(shortestP, 4, i);
                        candidate = true;
                        level = TruncInt(std::max(t.A, t.U) + 100);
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
                passed = Condition(pData, arrSig, m_arrSysSig, i, level, bandPercent, true, sar, rp);
                changed = level != before;
            }
            if (passed) {
                w.nKind = 0;
                w.nPosition = 2;
                w.nPrice = level;
                w.nPrice1 = TruncInt(1.05 * level);
                w.nPrice2 = TruncInt(0.95 * level);
                w.nTrade = trade;
                w.byQS[2] = flat;
                arrSig.Add(w);
                m_arrSysSig.Add(w);
                in = true;
                lastSignal = i;
            } else {
                w.nKind = 3;
                w.nPosition = 1;
                w.nPrice = changed ? level : 0;
                w.nTrade = lastSignal;
                w.byQS[2] = newestFlag;
                m_arrSysSig.Add(w);
            }
            continue;
        }

        int exitLevel = 0;
        if (qPrev >= 1 || BS_QSALL == 0) {
            w.nEvalDays = midP;
            w.dRef = avg[2][i];
            if (qs(2, i) <= -1)
                exitLevel = TruncInt(terms(midP, 2, i).D - 100);
        } else if (qPrev <= -1) {
            w.nEvalDays = shortP;
            w.dRef = avg[1][i];
            if (bar.close < avg[1][i])
                exitLevel = TruncInt(terms(shortP, 1, i).A - 100);
        } else {
            w.nEvalDays = shortestP;
            w.dRef = avg[4][i];
            if (bar.close < avg[4][i])
                exitLevel = TruncInt(terms(shortestP, 4, i).A - 100);
        }
        const int evaluated = exitLevel;
        int timeStop = 0;
        if (Condition(pData, arrSig, m_arrSysSig, i, timeStop, bandPercent, false, sar, rp) && timeStop >= exitLevel)
            exitLevel = timeStop;
        if (Condition(pData, arrSig, m_arrSysSig, i, exitLevel, bandPercent, false, sar, rp)) {
            const int level = std::min(exitLevel, bar.high);
            w.nKind = 1;
            w.nPosition = 1;
            w.nPrice = level;
            w.nPrice1 = TruncInt(0.95 * level);
            w.nPrice2 = TruncInt(1.05 * level);
            w.nTrade = trade++;
            w.byQS[2] = 0;
            arrSig.Add(w);
            m_arrSysSig.Add(w);
            in = false;
            lastSignal = i;
        } else {
            w.nKind = 4;
            w.nPosition = 2;
            w.nPrice = exitLevel != evaluated ? exitLevel : kNoLevel;
            w.nTrade = lastSignal;
            w.byQS[2] = q > 0 ? 0 : newestFlag;
            m_arrSysSig.Add(w);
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
    return Condition(pData, arrSig, arrHistory, nBar, nLevel, nBandPercent, bEntry, SarView::FromRows(pSar),
                     RunParams{m_fBandDecay, m_fTrend});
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
