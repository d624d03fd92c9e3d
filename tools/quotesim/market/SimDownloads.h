#pragma once
// The after-hours download files of the simulated market, as the web host serves them: the
// finance table (finlist.dat), the ex-rights records (cqcx.dat, the same events the quote side
// answers) and the board list (BKData.dat, scrambled, the same members the quote side answers),
// each gzip-packed under the path the program asks for.
#include <string>

namespace quotesim {

class HttpSide;
class SimMarket;

// The unpacked files.
std::string FinListFile(const SimMarket& market);
std::string CqcxFile(const SimMarket& market);
std::string BoardListFile(const SimMarket& market);
// A gzip member holding the bytes.
std::string GzipBytes(const std::string& bytes);

// The download paths of the after-hours files.
extern const char* const kFinListPath;
extern const char* const kCqcxPath;
extern const char* const kBoardListPath;

// Serves the three packed files on the HTTP side from the market.
void AddDownloads(HttpSide& http, const SimMarket& market);

} // namespace quotesim
