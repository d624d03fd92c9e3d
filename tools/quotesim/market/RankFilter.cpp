/*
 * Tells whether a security is in the class a ranking asks for, testing its market and its code's
 * first digits together.
 */
#include "tools/quotesim/market/RankFilter.h"

#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {

bool RankTypeMatches(uint16_t market, const std::string& code, int stockType)
{
    // Searching backwards from position 0 can match only at the start of the code.
    auto begins = [&](const char* prefix) { return code.rfind(prefix, 0) == 0; };
    switch (stockType) {
    case 2: return market == SIM_SH && begins("6");
    case 3: return market == SIM_SH && begins("900");
    case 5: return market == SIM_SZ && begins("00");
    case 6: return market == SIM_SZ && begins("20");
    case 12: return market == SIM_SZ && begins("30");
    default: return true;
    }
}

} // namespace quotesim
