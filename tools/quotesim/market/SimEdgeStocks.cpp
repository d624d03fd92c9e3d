// The securities that exercise the clients' edges: names read two ways (行 hang/xing,
// 长 chang/zhang), two securities of one name in the two markets, a first listing whose
// previous close is 0 and a suspended stock without an open or trades.
#include <cstdio>

#include "platform/Conversions.h"
#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {
namespace {

std::string Gbk(const char16_t* text)
{
    char buffer[64] = {};
    const int n = WideCharToMultiByte(936, 0, text, -1, buffer, sizeof(buffer) - 1, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

SimStock* FindIn(std::vector<SimStock>& list, const char* code)
{
    for (SimStock& s : list)
        if (s.code == code)
            return &s;
    return nullptr;
}

struct Special
{
    bool shanghai;
    const char* code;
    const char16_t* name;
    int special;
};

const Special kSpecials[] = {
    {true, "600036", u"招商银行", SIM_SPECIAL_NONE},  // 行: zsyh, zsyx
    {false, "000066", u"长城电脑", SIM_SPECIAL_NONE}, // 长: ccdn, zcdn
    {true, "600100", u"同名股份", SIM_SPECIAL_NONE},  // the same name ...
    {false, "000100", u"同名股份", SIM_SPECIAL_NONE}, // ... in the other market
    {true, "601499", u"N新上市", SIM_SPECIAL_NEW_LISTING}, {true, "600099", u"停牌股份", SIM_SPECIAL_SUSPENDED},
};

} // namespace

void SimMarket::ApplySpecials(std::vector<SimStock>& sh, std::vector<SimStock>& sz)
{
    for (const Special& x : kSpecials)
        if (SimStock* s = FindIn(x.shanghai ? sh : sz, x.code)) {
            s->name = Gbk(x.name);
            s->special = x.special;
        }
}

} // namespace quotesim
