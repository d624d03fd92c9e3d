// The after-hours files quotesim serves, read back with the program's own readers: the finance
// table in the order its lookup searches, ex-rights records equal to the quote side's events,
// boards equal to the quote side's members with GBK names; served packed over HTTP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <set>

#include "platform/Conversions.h"
#include "tickvault/BoardScrambler.h"
#include "tickvault/StoreParsers.h"
#include "tools/quotesim/HttpSide.h"
#include "tools/quotesim/market/SimBoards.h"
#include "tools/quotesim/market/SimDownloads.h"
#include "tools/quotesim/market/SimLists.h"
#include "tools/quotesim/market/SimMarket.h"

namespace {

// Built on the first call and shared as const by the tests, so a file and the market it is
// compared with come from the same object.
const quotesim::SimMarket& Market()
{
    static const quotesim::SimMarket market(5, 20261214);
    return market;
}

// strnlen stops at the array's size, so a code that fills its field without a closing zero is
// still read within bounds.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// One GET on a fresh connection: the status line's code and the body.
std::pair<int, std::string> Get(uint16_t port, const std::string& path)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // Five seconds without data make recv fail, which ends the loop below instead of hanging the
    // test run.
    timeval tv {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return {0, {}};
    }
    const std::string request = "GET " + path + "?params=T HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would end the
    // whole test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char chunk[65536];
    for (;;) {
        // The side keeps the connection: stop once the announced length is in.
        const size_t head = all.find("\r\n\r\n");
        // The number starts 16 characters after the match, the length of "Content-Length: ", and
        // stoul stops at the line's end. With the blank line found at 120 and a length of 1000,
        // the answer is whole at 120 + 4 + 1000 = 1124 bytes. The test at < head keeps the same
        // words inside a body from counting.
        if (head != std::string::npos) {
            const size_t at = all.find("Content-Length: ");
            if (at != std::string::npos && at < head && all.size() - head - 4 >= std::stoul(all.substr(at + 16)))
                break;
        }
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // The end of the stream, an error and the time-out all stop here; a body cut short then
        // shows up in Gunzip as "not whole".
        if (n <= 0)
            break;
        all.append(chunk, size_t(n));
    }
    close(fd);
    const size_t head = all.find("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters with the code at 9 to 11; anything shorter, or without a
    // blank line, is reported as status 0 like a failed connect.
    if (all.size() < 12 || head == std::string::npos)
        return {0, {}};
    return {std::stoi(all.substr(9, 3)), all.substr(head + 4)};
}

std::string Gunzip(const std::string& packed)
{
    z_stream z {};
    // 15 is the largest window, and adding 16 makes zlib accept the gzip wrapper only, so a bare
    // zlib stream or plain bytes fail.
    inflateInit2(&z, 15 + 16);
    // inflate is called once with Z_FINISH, so the whole output must fit: 100 packed bytes get
    // room for 3024. A file that packs better than that needs a larger factor here, or it comes
    // back as "not whole".
    std::string out(packed.size() * 20 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = (uInt)packed.size();
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = (uInt)out.size();
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "not whole";
}

} // namespace

TEST(SimDownloads, TheFinanceTableHoldsEveryShareInCodeOrder)
{
    const std::string file = quotesim::FinListFile(Market());
    // The parser hands the array over to the caller, who releases it with free below.
    KEYFINANCEDATA* records = nullptr;
    int count = 0;
    ASSERT_TRUE(tv::ParseFinList(reinterpret_cast<const BYTE*>(file.data()), file.size(), records, count));
    int shares = 0;
    // Each comparison adds 1 or 0, so stocks of other kinds must have no row in the table.
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& s : Market().Stocks(m))
            shares += s.kind == 1 || s.kind == 2;
    EXPECT_EQ(count, shares);
    // Four bytes and then the rows back to back; padding or a trailer would break the equality.
    EXPECT_EQ(file.size(), 4 + (size_t)count * sizeof(KEYFINANCEDATA));
    // The program finds a row by a binary search on the code alone: codes ascend, none repeats.
    std::string previous;
    // The first code is compared with the empty string, so it must not be empty. The strict order
    // runs over both markets together, so a code may not occur once in each.
    for (int i = 0; i < count; ++i) {
        const KEYFINANCEDATA& r = records[i];
        const std::string code = Field(r.code, sizeof r.code);
        EXPECT_LT(previous, code);
        previous = code;
        // The lookup uses the row's own market, so a right code filed under the wrong market is
        // caught too.
        const quotesim::SimStock* s = Market().FindCode(r.market, code);
        ASSERT_NE(s, nullptr) << code;
        EXPECT_TRUE(s->kind == 1 || s->kind == 2);
        EXPECT_EQ(r.reportDate, 20260930);
        EXPECT_GT(r.totalShares, 0);
        EXPECT_GT(r.floatShares, 0);
        EXPECT_LE(r.floatShares, r.totalShares);
        EXPECT_GT(r.eps, 0);
        EXPECT_GT(r.totalAssets, r.netAssets);
    }
    free(records);
    // The same seed makes the same table.
    EXPECT_EQ(file, quotesim::FinListFile(quotesim::SimMarket(5, 20261214)));
}

TEST(SimDownloads, ExRightsRecordsAreTheQuoteSidesEvents)
{
    const std::string file = quotesim::CqcxFile(Market());
    std::vector<CQCXDATA> records;
    ASSERT_TRUE(tv::ParseCqcx(reinterpret_cast<const BYTE*>(file.data()), file.size(), records));
    // push_back keeps the file's order within a stock, on which the comparison by index below
    // relies.
    std::map<std::pair<uint16_t, std::string>, std::vector<CQCXDATA>> byStock;
    for (const CQCXDATA& r : records)
        byStock[{r.market, Field(r.code, sizeof r.code)}].push_back(r);
    size_t events = 0;
    for (uint16_t m : {quotesim::SIM_SH, quotesim::SIM_SZ})
        for (const quotesim::SimStock& s : Market().Stocks(m)) {
            const auto expected = Market().Events(s);
            events += expected.size();
            // A stock without records gets an empty list here, which matches a stock without
            // events.
            const auto& got = byStock[{s.market, s.code}];
            ASSERT_EQ(got.size(), expected.size()) << s.code;
            for (size_t i = 0; i < got.size(); ++i) {
                // The record's date is the exchange day the event's time falls on.
                EXPECT_EQ(quotesim::SimMarket::DayTime(got[i].date, 0), expected[i].time);
                // The values are compared exactly, without a tolerance, so the file may not round
                // them.
                EXPECT_EQ(got[i].bonusRatio, expected[i].bonus);
                EXPECT_EQ(got[i].rightsRatio, expected[i].rights);
                EXPECT_EQ(got[i].rightsPrice, expected[i].rightsPrice);
                EXPECT_EQ(got[i].dividend, expected[i].dividend);
                EXPECT_EQ(got[i].storedDate, 20261214);
            }
        }
    // Guards against a market with hardly any events, for which the loops above would pass without
    // checking much.
    EXPECT_GT(events, 1000u);
    // Records of a stock the market does not list are never looked up above; only this total
    // reveals them.
    EXPECT_EQ(records.size(), events);
}

TEST(SimDownloads, BoardsCarryGbkNamesAndTheQuoteSidesMembers)
{
    std::string file = quotesim::BoardListFile(Market());
    // Works in place on the copy: the served bytes are scrambled, and this pass with the default
    // key yields the text the parser reads.
    ScrambleBoardBytes(reinterpret_cast<uint8_t*>(file.data()), file.size(), kDefaultBoardScrambleKey);
    std::vector<tv::ParsedBoard> boards;
    tv::ParseBoardText(file, false, boards);
    ASSERT_EQ(boards.size(), quotesim::Boards().size());
    std::set<int> types;
    bool bank = false;
    for (const tv::ParsedBoard& b : boards) {
        types.insert(b.type);
        // Id and name must match on the same board. The name is compared as raw bytes, two for
        // each character, so UTF-8 would fail.
        bank |= b.id == 22 && b.name == std::string("\xD2\xF8\xD0\xD0"); // 银行 in GBK
        const auto expected = quotesim::BoardMembers(Market(), b.id, 1000);
        ASSERT_EQ(b.members.size(), expected.size()) << b.id;
        // Two empty lists would pass the size check, so an empty board is refused separately.
        EXPECT_FALSE(expected.empty());
        // Members are compared by position, so their order counts as well.
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(Field(b.members[k].code, sizeof b.members[k].code), expected[k]->code);
            EXPECT_EQ(b.members[k].market, expected[k]->market);
        }
    }
    EXPECT_TRUE(bank);
    // Equal sets mean that each of the three types occurs and no other does.
    EXPECT_EQ(types, (std::set<int> {BKTYPE_REGION, BKTYPE_INDUSTRY, BKTYPE_CONCEPT}));
}

TEST(SimDownloads, TheHttpSideServesThemPackedUnderTheirFaults)
{
    quotesim::HttpSide http("/nonexistent");
    ASSERT_TRUE(http.Start());
    quotesim::AddDownloads(http, Market());
    // The expected bytes are generated afresh, which works because the generators give the same
    // bytes for the same market.
    const std::pair<const char*, std::string> files[] = {
        {quotesim::kFinListPath, quotesim::FinListFile(Market())},
        {quotesim::kCqcxPath, quotesim::CqcxFile(Market())},
        {quotesim::kBoardListPath, quotesim::BoardListFile(Market())},
    };
    for (const auto& [path, bytes] : files) {
        const auto [status, body] = Get(http.Port(), path);
        EXPECT_EQ(status, 200) << path;
        EXPECT_EQ(Gunzip(body), bytes) << path;
    }
    // The fault is set while the side is running and applies to the next request. Get gives 0 when
    // no answer comes, so 404 proves that the side replied.
    http.SetFault(quotesim::kCqcxPath, quotesim::HttpFault::NotFound);
    EXPECT_EQ(Get(http.Port(), quotesim::kCqcxPath).first, 404);
    http.Stop();
}
