// The F10 unit's category tables and the cutting of a received text into category files.
#include <algorithm>
#include <functional>
#include <cstring>
#include <mutex>

#include "platform/Conversions.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Log.h"
#include "quotaris/quotes/StockF10Wnd.h"
#include "quotaris/services/UnitServices.h"
#include "tickvault/CommonFun.h"

namespace {

// Source form of a table row in wide text; MakeTable turns it into the GBK form that received
// texts are compared with.
struct Row
{
    // Either a Chinese numeral, from which HeadingOf builds the full heading, or a complete
    // starred mark just as it stands in the text.
    const char16_t* marker;
    const char16_t* title;
    // Becomes the extension of the section's file, so a new number would no longer reach sections
    // stored under the old one.
    int category;
};

// Rows as marker / title / category; an empty marker and title make a blank tab.
const Row kStock[] = {
    {u"一", u"最新提示", 1},    {u"二", u"公司概况", 2},    {u"三", u"财务分析", 3},    {u"四", u"股东研究", 4},
    {u"五", u"股本股改", 5},    {u"六", u"风险因素", 6},    {u"七", u"公司报道", 7},    {u"八", u"行业分析", 8},
    {u"九", u"公司大事", 9},    {u"十", u"港澳分析", 10},   {u"十一", u"经营分析", 11}, {u"十二", u"主力追踪", 12},
    {u"十三", u"分红扩股", 13}, {u"十四", u"高层治理", 14}, {u"十五", u"业内点评", 15}, {u"十六", u"关联个股", 16}};
const Row kComposite[] = {
    {u"☆今日提示☆", u"今日提示", 1},  {u"☆证券要闻☆", u"证券要闻", 2},  {u"☆市场分析☆", u"市场分析", 3},
    {u"☆周边股市☆", u"周边股市", 4},  {u"☆风云榜☆", u"风云榜", 5},      {u"☆机构统计☆", u"机构统计", 6},
    {u"☆基金债券☆", u"基金债券", 7},  {u"☆行业三板☆", u"行业三板", 8},  {u"☆新股提示☆", u"新股提示", 9},
    {u"☆宏观研究☆", u"宏观研究", 10}, {u"☆投资教育☆", u"投资教育", 11}, {u"☆股指期货☆", u"股指期货", 12},
    {u"☆财务比较☆", u"财务比较", 13}, {u"☆分红比较☆", u"分红比较", 14}, {u"☆B股H股☆", u"B股H股", 15},
    {u"☆外汇牌价☆", u"外汇牌价", 16}};
// Blank rows fill the table up to sixteen tabs. Their empty marker gives an empty heading, which
// ExtractSection turns down.
const Row kIndex[] = {{u"☆指数概况☆", u"指数概况", 1},
                      {u"☆指数样本☆", u"指数样本", 2},
                      {u"☆指数公告☆", u"指数公告", 3},
                      {u"☆业绩排行☆", u"业绩排行", 4},
                      {u"☆股本排行☆", u"股本排行", 5},
                      {u"☆指数报道☆", u"指数报道", 6},
                      {u"", u"", 7},
                      {u"", u"", 8},
                      {u"", u"", 9},
                      {u"十", u"", 10},
                      {u"", u"", 11},
                      {u"", u"", 12},
                      {u"", u"", 13},
                      {u"", u"", 14},
                      {u"", u"", 15},
                      {u"", u"", 16}};
const Row kFund[] = {
    {u"一", u"最新简况", 1},    {u"二", u"单位净值", 2},    {u"三", u"投资组合", 3},    {u"四", u"持股分析", 4},
    {u"五", u"行业分析", 5},    {u"六", u"分红扩股", 6},    {u"七", u"基金系", 7},      {u"八", u"基金概况", 8},
    {u"九", u"高管介绍", 9},    {u"十", u"财务指标", 10},   {u"十一", u"经营投资", 11}, {u"十二", u"股东情况", 12},
    {u"十三", u"基金动态", 13}, {u"十四", u"基金大事", 14}, {u"十五", u"交易席位", 15}, {u"十六", u"持股明细", 16}};
// The spaces inside a title count: it is part of the heading searched for and must match the text
// byte for byte.
const Row kWarrant[] = {
    {u"一", u"操盘精要", 1}, {u"二", u"权证概况", 2}, {u"三", u"公司大事", 3}, {u"四", u"涨跌异动", 4},
    {u"五", u"相关报道", 5}, {u"六", u"创设注销", 6}, {u"七", u"持 有 人", 7}, {u"八", u"行权调整", 8},
    {u"九", u"权证学校", 9}, {u"", u"", 10},          {u"", u"", 11},          {u"", u"", 12},
    {u"", u"", 13},          {u"", u"", 14},          {u"", u"", 15},          {u"", u"", 16}};
// The numeral is not the category here: 七 is left out, so from 八 on the category is one lower than
// the numeral, and the table has fifteen rows.
const Row kGrowth[] = {{u"一", u"最新提示", 1},    {u"二", u"公司概况", 2},    {u"三", u"财务分析", 3},
                       {u"四", u"股东研究", 4},    {u"五", u"股权结构", 5},    {u"六", u"资本运作", 6},
                       {u"八", u"经营分析", 7},    {u"九", u"风险因素", 8},    {u"十", u"发展规划", 9},
                       {u"十一", u"分红扩股", 10}, {u"十二", u"行业题材", 11}, {u"十三", u"港澳统计", 12},
                       {u"十四", u"主力追踪", 13}, {u"十五", u"公告快讯", 14}, {u"十六", u"业内财经", 15}};
const Row kTreasury[] = {
    {u"一", u"国债概况", 1}, {u"二", u"付息情况", 2}, {u"三", u"国债回购", 3}, {u"四", u"公告信息", 4},
    {u"五", u"动态评论", 5}, {u"六", u"债券数据", 6}, {u"七", u"债券估值", 7}, {u"", u"", 8},
    {u"", u"", 9},           {u"", u"", 10},          {u"", u"", 11},          {u"", u"", 12},
    {u"", u"", 13},          {u"", u"", 14},          {u"", u"", 15},          {u"", u"", 16}};
// 六 and 七 share one title, so the numeral in the heading is what tells these two sections apart.
const Row kBond[] = {{u"一", u"大事记", 1},
                     {u"二", u"担保情况", 2},
                     {u"三", u"动态评论", 3},
                     {u"四", u"付息情况", 4},
                     {u"五", u"经营情况", 5},
                     {u"六", u"债券财务", 6},
                     {u"七", u"债券财务", 7},
                     {u"八", u"债券概况", 8},
                     {u"九", u"资金投向", 9},
                     {u"十", u"债券回购", 10},
                     {u"十一", u"债券数据", 11},
                     {u"十二", u"债券估值", 12},
                     {u"", u"", 13},
                     {u"", u"", 14},
                     {u"", u"", 15},
                     {u"", u"", 16}};
const Row kConvertible[] = {
    {u"一", u"债券大事", 1}, {u"二", u"投资情况", 2},  {u"三", u"动态点评", 3}, {u"四", u"经营情况", 4},
    {u"五", u"股东情况", 5}, {u"六", u"债券概况", 6},  {u"七", u"财务分析", 7}, {u"八", u"转股情况", 8},
    {u"九", u"付息情况", 9}, {u"十", u"财务指标", 10}, {u"", u"", 11},          {u"", u"", 12},
    {u"", u"", 13},          {u"", u"", 14},           {u"", u"", 15},          {u"", u"", 16}};

// Index into the array built by Tables; kTCount is its size and has to stay last.
enum TableId
{
    kTStock,
    kTComposite,
    kTIndex,
    kTFund,
    kTWarrant,
    kTGrowth,
    kTTreasury,
    kTBond,
    kTConvertible,
    kTCount
};

template <size_t N> F10_TABLE MakeTable(const Row (&rows)[N])
{
    F10_TABLE t;
    for (const Row& r : rows) {
        // The zeroed row and the limit of size - 1 keep both strings terminated; a longer marker
        // or title is cut off by bytes.
        _F10_NAME_ID_ row {};
        const CStringA marker = WideToGbk(r.marker);
        const CStringA title = WideToGbk(r.title);
        strncpy(row.szMarker, marker, sizeof row.szMarker - 1);
        strncpy(row.szTitle, title, sizeof row.szTitle - 1);
        row.nCategory = r.category;
        t.push_back(row);
    }
    return t;
}

// Filled once, from the source text converted to GBK, the first time any unit needs them.
const F10_TABLE* Tables()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // array is not freed, so the references that GetCategoryTable returns stay valid for the rest
    // of the run.
    static const F10_TABLE* tables = [] {
        auto* t = new F10_TABLE[kTCount];
        t[kTStock] = MakeTable(kStock);
        t[kTComposite] = MakeTable(kComposite);
        t[kTIndex] = MakeTable(kIndex);
        t[kTFund] = MakeTable(kFund);
        t[kTWarrant] = MakeTable(kWarrant);
        t[kTGrowth] = MakeTable(kGrowth);
        t[kTTreasury] = MakeTable(kTreasury);
        t[kTBond] = MakeTable(kBond);
        t[kTConvertible] = MakeTable(kConvertible);
        return t;
    }();
    return tables;
}

// Searches a byte range that needs no terminating zero. An empty search string counts as not
// found, which ExtractSection relies on when there is no next heading.
const char* Find(const char* text, size_t length, const std::string& what)
{
    if (what.empty() || what.size() > length)
        return nullptr;
    const char* at = std::search(text, text + length, std::boyer_moore_horspool_searcher(what.begin(), what.end()));
    return at == text + length ? nullptr : at;
}

// For a numeral the heading is put together from marker and title, such as
// 一、========`最新提示`========; the numeral alone could turn up anywhere in the text. A starred mark
// is returned as it is.
std::string HeadingOf(const _F10_NAME_ID_& row, bool numbered)
{
    if (!numbered)
        return row.szMarker;
    static const std::string sep = (const char*)WideToGbk(u"、========`");
    static const std::string tail = (const char*)WideToGbk(u"`========");
    return std::string(row.szMarker) + sep + row.szTitle + tail;
}

// The code becomes a file name, so it may hold one to nine ASCII letters and digits. Dots, slashes
// and wildcards are refused, as they would change the path.
bool SafeCode(const CString& code)
{
    if (code.GetLength() < 1 || code.GetLength() > 9)
        return false;
    for (int i = 0; i < code.GetLength(); ++i) {
        const WCHAR c = code[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

CString CodeOf(const QUOTEREC& record)
{
    // The record's code may fill its field without a terminating zero; the extra zero byte
    // supplies one.
    char code[sizeof record.code + 1] = {};
    memcpy(code, record.code, sizeof record.code);
    return GbkToWide(code);
}

} // namespace

// The first test that holds decides, so a code that passes several of them gets the earlier table,
// and moving a test can change the result. What matches none is treated as an ordinary stock.
const F10_TABLE& CStockF10Wnd::GetCategoryTable(WORD market, const CString& code)
{
    const F10_TABLE* t = Tables();
    if (CCommonFun::IsGuoZhai(market, code))
        return t[kTTreasury];
    // Of the indexes, these two codes get the market-wide table. The same digits on a security
    // that is not an index do not reach this line.
    if (CCommonFun::IsZhiShu(market, code))
        return code == u"000001" || code == u"399001" ? t[kTComposite] : t[kTIndex];
    if (CCommonFun::IsZhuanZhai(market, code))
        return t[kTConvertible];
    if (CCommonFun::IsZhaiQuan(market, code))
        return t[kTBond];
    if (CCommonFun::IsJiJin(market, code))
        return t[kTFund];
    if (CCommonFun::IsQuanZheng(market, code))
        return t[kTWarrant];
    if (CCommonFun::IsCYStock(market, code))
        return t[kTGrowth];
    return t[kTStock];
}

// Compares just the first two bytes, the length of one GBK character, so 十一 to 十六 are recognised
// by their 十. Starred marks and empty markers give false.
bool CStockF10Wnd::IsNumeralMarker(const char* marker)
{
    static const std::string numerals = (const char*)WideToGbk(u"一二三四五六七八九十");
    if (marker == nullptr || strlen(marker) < 2)
        return false;
    for (size_t i = 0; i + 1 < numerals.size(); i += 2)
        if (marker[0] == numerals[i] && marker[1] == numerals[i + 1])
            return true;
    return false;
}

// Returns an empty string for a refused code, which callers must check. Category 3 of code 000001
// ends in 000001.003.
CString CStockF10Wnd::CategoryPath(WORD market, const CString& code, int category)
{
    if (!SafeCode(code))
        return CString();
    CString path;
    path.Format(u"%s\\data\\info\\%s\\%s.%03d", (LPCWSTR)UnitServices().AppDir(), CCommonFun::GetMarketTag(market),
                (LPCWSTR)code, category);
    return path;
}

// The file holds the stamp as four bytes, lowest first, followed by the unconverted GBK text: a
// stamp of 0x01020304 is written as 04 03 02 01.
bool CStockF10Wnd::SaveCategoryText(int category, const CString& code, WORD market, int32_t stamp, const char* text,
                                    size_t length)
{
    const CString path = CategoryPath(market, code, category);
    if (path.IsEmpty()) {
        QvLog("F10: a stock code that cannot name a file was refused");
        return false;
    }
    CString folder;
    folder.Format(u"%s\\data\\info\\%s", (LPCWSTR)UnitServices().AppDir(), CCommonFun::GetMarketTag(market));
    // Made once; a text's sixteen sections then only look.
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
        // CreateDirectoryW makes one level at a time, so the parents come first. The results are
        // not checked: a folder that exists already fails here too, and a truly missing one shows
        // up when the file is written.
        CreateDirectoryW(UnitServices().AppDir() + u"\\data", nullptr);
        CreateDirectoryW(UnitServices().AppDir() + u"\\data\\info", nullptr);
        CreateDirectoryW(folder, nullptr);
    }
    // Written beside the file and renamed over it, so a failed write leaves the old section.
    const BYTE le[4] = {BYTE(stamp), BYTE(stamp >> 8), BYTE(stamp >> 16), BYTE(uint32_t(stamp) >> 24)};
    const qv::FilePiece pieces[2] = {{le, 4}, {text, length}};
    return qv::ReplaceFileContents(path, pieces, 2) != FALSE;
}

// Cuts one section, from the row's heading to that of the next row. The result tells whether the
// heading was found; the outcome of the write does not enter into it.
bool CStockF10Wnd::ExtractSection(const _F10_NAME_ID_& row, const _F10_NAME_ID_* next, const char* text, size_t length,
                                  const QUOTEREC& record, int32_t stamp)
{
    const bool numbered = IsNumeralMarker(row.szMarker);
    static const std::string sendMarker = (const char*)WideToGbk(u"发送☆☆☆");
    const bool fallback = sendMarker == row.szMarker;
    const std::string heading = HeadingOf(row, numbered);
    if (heading.empty())
        return false;
    // The next heading is built in the style of the current row. For the last row it stays empty,
    // and the section runs to the end of the text.
    const std::string end = next != nullptr ? HeadingOf(*next, numbered) : std::string();
    const char* at = Find(text, length, heading);
    if (at == nullptr)
        return false;
    // A built heading and the 发送 marker are left out of the stored section, while a starred mark
    // stays as its first line.
    const char* start = numbered || fallback ? at + heading.size() : at;
    const char* stop = text + length;
    // A next heading that stands before this section cannot end it; the section then runs to the
    // end of the text.
    if (const char* e = Find(text, length, end); e != nullptr && e > start)
        stop = e;
    SaveCategoryText(row.nCategory, CodeOf(record), record.market, stamp, start, size_t(stop - start));
    return true;
}

// Cuts by the titles between stars in the order they stand in the text, whatever the order of the
// table. Marks at 0, 500 and 300 give the sections 0-300, 300-500 and 500 to the end; text before
// the first mark is not stored.
bool CStockF10Wnd::SplitByTitleMarks(const char* text, size_t length, const QUOTEREC& record, int32_t stamp)
{
    // A copy, because pFound is written below and the tables are shared.
    F10_TABLE rows = GetCategoryTable(record.market, CodeOf(record));
    const std::string star = (const char*)WideToGbk(u"☆");
    // Blank tabs are never shown, and "☆☆" would find any run of stars.
    for (_F10_NAME_ID_& r : rows)
        r.pFound = r.szTitle[0] != 0 ? Find(text, length, star + r.szTitle + star) : nullptr;
    bool saved = false;
    // Each round stores the earliest mark left and clears it, so the loop ends after as many
    // rounds as titles were found.
    for (;;) {
        _F10_NAME_ID_* first = nullptr;
        for (_F10_NAME_ID_& r : rows)
            if (r.pFound != nullptr && (first == nullptr || r.pFound < first->pFound))
                first = &r;
        if (first == nullptr)
            break;
        // The nearest mark that remains ends the section; those before it have been cleared
        // already.
        const _F10_NAME_ID_* next = nullptr;
        for (_F10_NAME_ID_& r : rows)
            if (&r != first && r.pFound != nullptr && (next == nullptr || r.pFound < next->pFound))
                next = &r;
        const char* stop = next != nullptr ? next->pFound : text + length;
        if (stop < first->pFound)
            stop = first->pFound;
        SaveCategoryText(first->nCategory, CodeOf(record), record.market, stamp, first->pFound,
                         size_t(stop - first->pFound));
        saved = true;
        first->pFound = nullptr;
    }
    return saved;
}

// Tries the ways of cutting from the most exact to the loosest and stops at the first that finds
// something: star marks for starred tables, then headings row by row, then star marks for numbered
// tables if window is set, and last the whole text behind the 发送 marker.
bool CStockF10Wnd::StoreText(const char* text, size_t length, const QUOTEREC& record, int32_t stamp, bool window)
{
    const F10_TABLE& table = GetCategoryTable(record.market, CodeOf(record));
    // Star-marked tables (the indexes): the marks are the titles between stars, so cutting by them
    // in the order they stand in the text keeps each section to itself, whatever the table order.
    if (!table.empty() && !IsNumeralMarker(table[0].szMarker) && SplitByTitleMarks(text, length, record, stamp))
        return true;
    bool stored = false;
    // The |= form calls ExtractSection for every row; a short-circuit || would stop after the
    // first section found.
    for (size_t i = 0; i < table.size(); ++i)
        stored |= ExtractSection(table[i], i + 1 < table.size() ? &table[i + 1] : nullptr, text, length, record, stamp);
    if (stored)
        return true;
    if (window && SplitByTitleMarks(text, length, record, stamp))
        return true;
    if (table.empty())
        return false;
    // Keeps the category of the table's first row and swaps its marker, so a text without known
    // headings is stored under the first tab. The new marker is no numeral, so HeadingOf uses it
    // unchanged.
    _F10_NAME_ID_ fallback = table[0];
    memset(fallback.szMarker, 0, sizeof fallback.szMarker);
    strncpy(fallback.szMarker, WideToGbk(u"发送☆☆☆"), sizeof fallback.szMarker - 1);
    return ExtractSection(fallback, nullptr, text, length, record, stamp);
}
