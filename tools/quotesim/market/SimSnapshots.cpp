// The order book's snapshots of the session: every three seconds of continuous trading the
// price, sums and cumulative figures move a step from the minute before towards the minute's
// trade (its last snapshot is that trade), and one snapshot a minute in the closing call. A day
// is 4,783 snapshots, within the clients' 4,800.
#include <algorithm>
#include <cmath>

#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

std::vector<SimTrade> SimMarket::Snapshots(const SimStock& s, int minute) const
{
    const std::vector<SimTrade> trades = Trades(s, minute);
    std::vector<SimTrade> out;
    out.reserve(trades.size() * 20);
    const float start = Open(s);
    for (size_t m = 0; m < trades.size(); ++m) {
        const SimTrade& t = trades[m];
        const int per = m < 239 ? 20 : 1;
        const float fromPrice = m > 0 ? trades[m - 1].price : start;
        const float fromVolume = m > 0 ? trades[m - 1].volume : 0;
        const float fromAmount = m > 0 ? trades[m - 1].amount : 0;
        const int32_t base = MinuteTime(m_date, (int)m);
        for (int k = 0; k < per; ++k) {
            SimTrade snap = t;
            if (k + 1 < per) {
                const float f = (float)(k + 1) / (float)per;
                const float unit = s.kind == 2 || s.kind == 3 ? 1000.0f : 100.0f;
                snap.price = std::round((fromPrice + (t.price - fromPrice) * f) * unit) / unit;
                // An index's volume keeps its step between the minutes' trades (IndexLots).
                const double step = s.kind == 0 ? kIndexLotStep : 1;
                snap.volume = (float)(step * std::floor((fromVolume + ((double)t.volume - fromVolume) * f) / step));
                snap.amount = fromAmount + (t.amount - fromAmount) * f;
            }
            snap.time = base + 3 * k;
            out.push_back(snap);
        }
    }
    return out;
}

} // namespace quotesim
