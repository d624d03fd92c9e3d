#include "tools/quotesim/market/InfoTexts.h"

#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {
namespace {

std::string Gbk(const std::u16string& text)
{
    std::string out(text.size() * 2 + 4, '\0');
    const int n = WideCharToMultiByte(936, 0, text.c_str(), (int)text.size(), out.data(), (int)out.size(), nullptr, nullptr);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

void Put32(std::string& s, size_t at, int32_t v)
{
    memcpy(&s[at], &v, 4);
}

void PutText(std::string& s, size_t at, const std::string& text, size_t width)
{
    memcpy(&s[at], text.data(), std::min(text.size(), width - 1));
}

const char16_t* const kChannelTitles[] = {u"关于召开临时股东大会的通知", u"股票交易异常波动公告", u"关于股东减持股份的公告",
                                          u"年度业绩预告",             u"关于重大资产重组停牌的公告", u"董事会决议公告",
                                          u"关于签订重大合同的公告",   u"分红派息实施公告",         u"关于变更募集资金用途的公告"};

} // namespace

std::string InfoBanner()
{
    return Gbk(u"本资讯由鑫源财经资讯中心提供,仅供参考，据此入市风险请自担。");
}

std::string TitleRecords(int subKind, const SimStock* stock, int date, int& count)
{
    const bool forStock = subKind == 1;
    count = forStock ? (stock != nullptr ? 3 : 0) : 30;
    std::string out((size_t)count * 128, '\0');
    for (int i = 0; i < count; ++i)
    {
        const size_t at = (size_t)i * 128;
        Put32(out, at, i + 1);
        Put32(out, at + 4, subKind);
        Put32(out, at + 8, SimMarket::AddTradingDays(date, -(i / 3)));
        Put32(out, at + 12, 150000 - i * 100);
        if (forStock)
        {
            PutText(out, at + 33, stock->code, 17);
            PutText(out, at + 50, stock->name + Gbk(u"公告") + std::to_string(i + 1), 78);
        }
        else if (i % 7 != 6)
        {
            std::u16string title = kChannelTitles[(size_t)i % (sizeof kChannelTitles / sizeof kChannelTitles[0])];
            PutText(out, at + 50, std::to_string(i + 1) + ". " + Gbk(title), 78);
        }
    }
    return out;
}

std::string MessageText(uint32_t item, uint32_t subKind, std::string& heading)
{
    heading = Gbk(u"公告") + std::to_string(item);
    std::string body = Gbk(u"　　本公司及董事会全体成员保证信息披露的内容真实、准确、完整，没有虚假记载、误导性陈述或重大遗漏。\r\n"
                           u"　　一、本次公告事项：第") +
                       std::to_string(item) + Gbk(u"号公告，频道") + std::to_string(subKind) + Gbk(u"。\r\n\t二、备查文件：董事会决议。\r\n");
    // Every other text comes through an outside service, which opens it with its banner.
    if (item % 2 == 1)
        return Gbk(u"来源：鑫源财经\r\n") + InfoBanner() + body;
    return body;
}

std::string F10Text(const SimStock& s, int32_t& stamp)
{
    stamp = 20260000 + (int32_t)(s.hash % 1000);
    std::string text;
    if (s.code == "000001" || s.code == "399001")
    {
        const char16_t* const marks[] = {u"今日提示", u"证券要闻", u"市场分析", u"周边股市"};
        for (const char16_t* m : marks)
            text += Gbk(u"☆") + Gbk(m) + Gbk(u"☆\r\n") + s.name + Gbk(u"：") + Gbk(m) + Gbk(u"的内容，市场运行平稳，成交量较上一交易日有所放大。\r\n\r\n");
        return text;
    }
    const char last = s.code.empty() ? '0' : s.code.back();
    if (last >= '0' && last <= '5')
    {
        const char16_t* const numerals[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八",
                                            u"九", u"十", u"十一", u"十二", u"十三", u"十四", u"十五", u"十六"};
        const char16_t* const titles[] = {u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素",
                                          u"公司报道", u"行业分析", u"公司大事", u"港澳分析", u"经营分析", u"主力追踪",
                                          u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};
        for (int i = 0; i < 16; ++i)
        {
            text += Gbk(numerals[i]) + Gbk(u"、========`") + Gbk(titles[i]) + Gbk(u"`========\r\n");
            text += s.name + "(" + s.code + ")" + Gbk(u"的") + Gbk(titles[i]) + Gbk(u"：本栏目内容由资讯中心整理，仅供参考。\r\n");
            for (int line = 0; line < 3; ++line)
                text += "\t" + Gbk(u"第") + std::to_string(line + 1) + Gbk(u"项：公司经营稳健，主营业务收入保持增长。\r\n");
        }
        return text;
    }
    return Gbk(u"资讯路由发送☆☆☆") + s.name + Gbk(u"最新提示：公司近期无重大事项，经营情况正常，请投资者注意投资风险。\r\n") +
           Gbk(u"本资料仅供参考，不构成投资建议。\r\n");
}

} // namespace quotesim
