#pragma once
// quotesim's information texts: announcement and message titles (128-byte records), message
// texts (some opened by an information service's banner) and each security's F10 text in one of
// the three forms the program cuts (numbered headings, star marks, the send marker), with stamps.
#include <cstdint>
#include <string>

namespace quotesim {

struct SimStock;

// The banner an outside information service opens its texts with (GBK, 59 bytes); the program's
// setting InfoBanner has the same default.
std::string InfoBanner();

// Title records: sub-kind 1 lists a security's messages (3, tagged with its code); the others a
// news channel (30, every seventh without a title). `count` receives how many.
std::string TitleRecords(int subKind, const SimStock* stock, int date, int& count);

// A message's heading and text by the record's identity (item number, sub-kind).
std::string MessageText(uint32_t item, uint32_t subKind, std::string& heading);

// The F10 text of a security and its stamp: composite indexes in star marks, codes ending in
// 0-5 with numbered headings, the others behind the send marker.
std::string F10Text(const SimStock& stock, int32_t& stamp);

} // namespace quotesim
