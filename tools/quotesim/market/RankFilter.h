#pragma once
// Which shares a ranking request's stock type asks for: the client's market classes of shares
// (Shanghai A and B, Shenzhen A, B and the "30" board); other types rank every share.
#include <cstdint>
#include <string>

namespace quotesim {

bool RankTypeMatches(uint16_t market, const std::string& code, int stockType);

} // namespace quotesim
