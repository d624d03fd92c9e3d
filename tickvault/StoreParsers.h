#pragma once
// The readers of stored and downloaded files, over their bytes: what the loaders use, exposed
// for the fuzz targets and the tests.
#include <string>
#include <vector>

#include "tickvault/BoardRecords.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

namespace tv {

// A list file (Data\List\sh.dat, sz.dat): a malloc'ed block of `count` records.
TICKVAULT_API bool ParseListFile(const BYTE* data, size_t size, QUOTEREC*& records, int& count);
// finlist.dat: a malloc'ed block of `count` records.
TICKVAULT_API bool ParseFinList(const BYTE* data, size_t size, KEYFINANCEDATA*& records, int& count);
// cqcx.dat.
TICKVAULT_API bool ParseCqcx(const BYTE* data, size_t size, std::vector<CQCXDATA>& out);

struct ParsedBoard
{
    int id = 0;
    int type = 0;
    int extra = 0;
    std::string name;
    std::vector<stockDefine> members;
    std::vector<std::pair<int, int>> values; // pool values, parallel to members
};
// The text of a board or pool file after unscrambling, as ANSI.
TICKVAULT_API void ParseBoardText(const std::string& text, bool pools, std::vector<ParsedBoard>& out);
// Whether the stored (scrambled) bytes are a whole board or pool file: at least one board, every
// line CR LF or LF ended with its five fields as written (numbers where numbers go, the members
// "market.code:" or, for pools, "market.code.value.value:"), no NUL byte.
TICKVAULT_API bool IsWholeBoardFile(const BYTE* data, size_t size, bool pools);

} // namespace tv
