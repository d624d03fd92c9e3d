/*
 * Makes the texts of the information side: title records, message texts and the sectioned texts of
 * each security. The literals are UTF-16 and go through Gbk, so what leaves here is byte strings
 * in code page 936, ready to be put in a reply body. Titles are written in place into zero-filled
 * records of 128 bytes, while the longer texts are built by appending. Nothing is stored between
 * calls: the same arguments give the same bytes, which lets a caller compare stamps or ask again
 * for an item.
 */
#include "tools/quotesim/market/InfoTexts.h"

#include <cstring>
#include <vector>

#include "platform/Conversions.h"
#include "tools/quotesim/market/SimMarket.h"

namespace quotesim {
namespace {

// The buffer allows two bytes for each UTF-16 unit, the most code page 936 needs. The length is
// passed explicitly, so n counts no terminator, and an empty text or a failed conversion (n is 0)
// gives an empty string.
std::string Gbk(const std::u16string& text)
{
    std::string out(text.size() * 2 + 4, '\0');
    const int n =
        WideCharToMultiByte(936, 0, text.c_str(), (int)text.size(), out.data(), (int)out.size(), nullptr, nullptr);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

// Overwrites four bytes in place, so the caller must have sized the string to at least at + 4.
void Put32(std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); }

// Copies at most width - 1 bytes. The field's last byte keeps the zero of the record's initial
// fill, and that zero ends the text.
void PutText(std::string& s, size_t at, const std::string& text, size_t width)
{
    memcpy(&s[at], text.data(), std::min(text.size(), width - 1));
}

const char16_t* const kChannelTitles[] = {
    u"关于召开临时股东大会的通知", u"股票交易异常波动公告", u"关于股东减持股份的公告", u"年度业绩预告",
    u"关于重大资产重组停牌的公告", u"董事会决议公告",       u"关于签订重大合同的公告", u"分红派息实施公告",
    u"关于变更募集资金用途的公告"};

} // namespace

std::string InfoBanner() { return Gbk(u"本资讯由鑫源财经资讯中心提供,仅供参考，据此入市风险请自担。"); }

std::string TitleRecords(int subKind, const SimStock* stock, int date, int& count)
{
    const bool forStock = subKind == 1;
    count = forStock ? (stock != nullptr ? 3 : 0) : 30;
    // The zero fill supplies the terminators PutText relies on and the empty titles below. A stock
    // list without a stock has count 0 and gives an empty string, so the loop never touches the
    // null pointer.
    std::string out((size_t)count * 128, '\0');
    for (int i = 0; i < count; ++i) {
        const size_t at = (size_t)i * 128;
        Put32(out, at, i + 1);
        Put32(out, at + 4, subKind);
        // Integer division keeps three records on one day: i = 0 to 2 carry the given date, 3 to 5
        // one trading day earlier, and i = 29 nine trading days earlier.
        Put32(out, at + 8, SimMarket::AddTradingDays(date, -(i / 3)));
        // Three titles a day, ten minutes apart back from 15:00 (HHMMSS).
        const int minutes = 15 * 60 - (i % 3) * 10;
        // For i % 3 = 1 the minutes are 900 - 10 = 890, which is 14 hours and 50 minutes and is
        // written as 145000.
        Put32(out, at + 12, minutes / 60 * 10000 + minutes % 60 * 100);
        if (forStock) {
            // The code field runs from 33 to 49 and the title from 50 to 127, so the two widths
            // fill the record exactly to its end.
            PutText(out, at + 33, stock->code, 17);
            PutText(out, at + 50, stock->name + Gbk(u"公告") + std::to_string(i + 1), 78);
        } else if (i % 7 != 6) {
            // Records with i = 6, 13, 20 and 27 do not get here and keep a zeroed title. The nine
            // titles repeat, but the number in front goes on: i = 9 uses the first title again, as
            // "10. ".
            std::u16string title = kChannelTitles[(size_t)i % (sizeof kChannelTitles / sizeof kChannelTitles[0])];
            PutText(out, at + 50, std::to_string(i + 1) + ". " + Gbk(title), 78);
        }
    }
    return out;
}

// The item number stands in both the heading and the body, so a text can be matched to the record
// it was asked for. Odd items get the source line and the banner before the body.
std::string MessageText(uint32_t item, uint32_t subKind, std::string& heading)
{
    heading = Gbk(u"公告") + std::to_string(item);
    std::string body =
        Gbk(u"　　本公司及董事会全体成员保证信息披露的内容真实、准确、完整，没有虚假记载、误导性陈述或重大遗漏。\r\n"
            u"　　一、本次公告事项：第") +
        std::to_string(item) + Gbk(u"号公告，频道") + std::to_string(subKind) +
        Gbk(u"。\r\n\t二、备查文件：董事会决议。\r\n");
    // Every other text comes through an outside service, which opens it with its banner.
    if (item % 2 == 1)
        return Gbk(u"来源：鑫源财经\r\n") + InfoBanner() + body;
    return body;
}

namespace {

// One row of a section table. Sections tells the two kinds of marker apart by the first character
// alone, so a starred marker must begin with the star.
struct F10Section
{
    const char16_t* marker; // a numeral, or a starred mark
    const char16_t* title;
};

// The category tables the client cuts a text by, one per kind of security.
const F10Section kStockSections[] = {
    {u"一", u"最新提示"},   {u"二", u"公司概况"},   {u"三", u"财务分析"},   {u"四", u"股东研究"},
    {u"五", u"股本股改"},   {u"六", u"风险因素"},   {u"七", u"公司报道"},   {u"八", u"行业分析"},
    {u"九", u"公司大事"},   {u"十", u"港澳分析"},   {u"十一", u"经营分析"}, {u"十二", u"主力追踪"},
    {u"十三", u"分红扩股"}, {u"十四", u"高层治理"}, {u"十五", u"业内点评"}, {u"十六", u"关联个股"}};
// The numerals are data, not counted from the row's position: this table goes from six straight to
// eight and so has fifteen rows.
const F10Section kGrowthSections[] = {{u"一", u"最新提示"},   {u"二", u"公司概况"},   {u"三", u"财务分析"},
                                      {u"四", u"股东研究"},   {u"五", u"股权结构"},   {u"六", u"资本运作"},
                                      {u"八", u"经营分析"},   {u"九", u"风险因素"},   {u"十", u"发展规划"},
                                      {u"十一", u"分红扩股"}, {u"十二", u"行业题材"}, {u"十三", u"港澳统计"},
                                      {u"十四", u"主力追踪"}, {u"十五", u"公告快讯"}, {u"十六", u"业内财经"}};
const F10Section kFundSections[] = {
    {u"一", u"最新简况"},   {u"二", u"单位净值"},   {u"三", u"投资组合"},   {u"四", u"持股分析"},
    {u"五", u"行业分析"},   {u"六", u"分红扩股"},   {u"七", u"基金系"},     {u"八", u"基金概况"},
    {u"九", u"高管介绍"},   {u"十", u"财务指标"},   {u"十一", u"经营投资"}, {u"十二", u"股东情况"},
    {u"十三", u"基金动态"}, {u"十四", u"基金大事"}, {u"十五", u"交易席位"}, {u"十六", u"持股明细"}};
const F10Section kTreasurySections[] = {{u"一", u"国债概况"}, {u"二", u"付息情况"}, {u"三", u"国债回购"},
                                        {u"四", u"公告信息"}, {u"五", u"动态评论"}, {u"六", u"债券数据"},
                                        {u"七", u"债券估值"}};
// The stars belong to the marker, which is the whole heading line. The title repeats the words
// without them for use in the body lines.
const F10Section kCompositeSections[] = {
    {u"☆今日提示☆", u"今日提示"}, {u"☆证券要闻☆", u"证券要闻"}, {u"☆市场分析☆", u"市场分析"},
    {u"☆周边股市☆", u"周边股市"}, {u"☆风云榜☆", u"风云榜"},     {u"☆机构统计☆", u"机构统计"},
    {u"☆基金债券☆", u"基金债券"}, {u"☆行业三板☆", u"行业三板"}, {u"☆新股提示☆", u"新股提示"},
    {u"☆宏观研究☆", u"宏观研究"}, {u"☆投资教育☆", u"投资教育"}, {u"☆股指期货☆", u"股指期货"},
    {u"☆财务比较☆", u"财务比较"}, {u"☆分红比较☆", u"分红比较"}, {u"☆B股H股☆", u"B股H股"},
    {u"☆外汇牌价☆", u"外汇牌价"}};
const F10Section kIndexSections[] = {{u"☆指数概况☆", u"指数概况"}, {u"☆指数样本☆", u"指数样本"},
                                     {u"☆指数公告☆", u"指数公告"}, {u"☆业绩排行☆", u"业绩排行"},
                                     {u"☆股本排行☆", u"股本排行"}, {u"☆指数报道☆", u"指数报道"}};

// Takes the table by reference to an array, so its length comes from the type and a row added to a
// table needs no other change. Each row gives a heading, a line naming the security, three
// numbered lines and a blank line.
template <size_t N> std::string Sections(const SimStock& s, const F10Section (&table)[N])
{
    std::string text;
    for (const F10Section& row : table) {
        const bool numeral = row.marker[0] != u'☆';
        if (numeral)
            text += Gbk(row.marker) + Gbk(u"、========`") + Gbk(row.title) + Gbk(u"`========\r\n");
        else
            text += Gbk(row.marker) + Gbk(u"\r\n");
        // The name and code are already byte strings, so they are appended as they are; only the
        // literals are converted.
        text += s.name + "(" + s.code + ")" + Gbk(u"的") + Gbk(row.title) +
                Gbk(u"：本栏目内容由资讯中心整理，仅供参考。\r\n");
        for (int line = 0; line < 3; ++line)
            text += std::string("\t") + Gbk(u"第") + std::to_string(line + 1) + Gbk(u"项：") + Gbk(row.title) +
                    Gbk(u"的要点，情况稳定，请投资者注意投资风险。\r\n");
        text += "\r\n";
    }
    return text;
}

} // namespace

// The stamp depends on the security's hash alone, so it is the same at each call: a hash of 123456
// gives 20260456. OnContent compares it with the stamp the client sends to decide whether the text
// has to go out.
std::string F10Text(const SimStock& s, int32_t& stamp)
{
    // Every section of the security's table, in the table's order, so each tab has its text.
    stamp = 20260000 + (int32_t)(s.hash % 1000);
    // Kind 0 is an index, 3 a fund and 4 a treasury bond. Any other kind takes one of the two
    // stock tables.
    switch (s.kind) {
    case 0:
        // These two codes are tested only under kind 0, so a security of another kind with the
        // same code never gets the composite table.
        return s.code == "000001" || s.code == "399001" ? Sections(s, kCompositeSections) : Sections(s, kIndexSections);
    case 3: return Sections(s, kFundSections);
    case 4: return Sections(s, kTreasurySections);
    default:
        // Only Shenzhen codes beginning with 30 use the growth table; both conditions are needed,
        // as the code alone does not fix the market.
        return s.market == SIM_SZ && s.code.compare(0, 2, "30") == 0 ? Sections(s, kGrowthSections)
                                                                     : Sections(s, kStockSections);
    }
}

} // namespace quotesim
