// The authored defaults as the build makes them: the scrambled layout description names every
// page the program opens by name, and names classes only by the GUIDs the program registers; the
// scrambled advert file reads back with its greeting for the guest logon.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/Conversions.h"
#include "tickvault/FileScrambler.h"

namespace {

std::string ReadDefault(const char* name)
{
    CString text;
    const CString path = CString(QvFromUtf8(std::string(QUOTARIS_HOME_TEMPLATE) + "/" + name));
    // The platform maps the path at the file-system boundary; a host path works as well.
    EXPECT_TRUE(ReadScrambledText(path, text)) << name;
    return QvToUtf8(text);
}

} // namespace

TEST(AuthoredDefaults, TheLayoutNamesEveryPageOpenedByName)
{
    const std::string layout = ReadDefault("StockBase.dat");
    ASSERT_FALSE(layout.empty());
    const char* pages[] = {"股市分析",  "个股分析",  "大盘分析",  "RTLINE",    "DAYLINE",   "RIGHTQUOTE",
                           "FENSHI",    "分类报价",  "综合排名",  "新闻资讯",  "Kavor监测", "KavorB/S选股",
                           "首页",      "多股同列",  "1x2股同列", "2x1股同列", "2x2股同列", "3x2股同列",
                           "2x3股同列", "3x3股同列", "4x3股同列", "3x4股同列", "4x4股同列"};
    for (const char* page : pages)
        EXPECT_NE(std::string::npos, layout.find(std::string("<NAME>") + page + "</NAME>")) << page;

    const std::set<std::string> known = {
        "261E099A-E1B4-4E49-BF09-E00E6312FB5A", "46816708-68DA-49D8-B21E-DB425DC008C6",
        "C71E65B2-D55D-42F8-A1B9-F4D47604F9C2", "27B766CD-3E34-40B8-A94B-0ADC95247355",
        "1E508887-E92D-45DD-8E05-97E460FE33EC", "FD128671-BCF0-4488-8411-D226191C4453",
        "B45EAFA0-C461-4FFB-B210-C3CB83D731FD", "FD57C003-07BB-456D-B88D-387BCBBDE8A0",
        "E6E7F97F-7979-4265-ACDD-4DAFE67190A8", "FC9F61FE-C391-44C9-99CE-D02F4D7891B2",
        "E5AA6055-DD65-4953-B87D-DDDF8CE1EB41", "B15381BB-F0D3-4D61-A9CE-96F52EF0D889",
        "5A629CBE-4206-44E5-8A08-83E8C251D25E", "FC759BC0-7BD5-4528-9856-02E245A5F905",
        "5230F7B2-3D1B-403D-82E2-F73981DFEEC5", "B494C493-8FFE-457E-93B8-812052D9CECA",
        "81481ED4-9912-4F57-9308-BF40552D8A92", "0F8E0748-77E8-4852-ACA5-A5EEDFCDE5D2",
        "21B226B1-3B8E-4E58-A94D-0FE501C8642A", "A6B602BB-0714-4EDA-AB75-0000871A96F0",
        "2FC98C21-CC4F-4D32-B989-FE4B04E7B927", "8B7ABE7C-D4E1-43B5-BC2E-A70713BCCAA9",
        "609D3186-D4BD-471B-A536-0C9401F32FD7", "C63B6919-A38D-4804-8327-3AFF6DD0CAC1"};
    const std::regex guid("<GUID>([^<]*)</GUID>");
    int count = 0;
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), guid); it != std::sregex_iterator();
         ++it, ++count)
        EXPECT_EQ(1u, known.count((*it)[1].str())) << (*it)[1].str();
    EXPECT_GT(count, 20);
}

TEST(AuthoredDefaults, TheAdvertFileHoldsTheGuestGreeting)
{
    const std::string ad = ReadDefault("ad.dat");
    EXPECT_NE(std::string::npos, ad.find("<AD>"));
    EXPECT_NE(std::string::npos, ad.find("CHANNEL=\"0\""));
    EXPECT_NE(std::string::npos, ad.find("欢迎使用Velmar证券分析决策系统"));
}

TEST(AuthoredDefaults, TheTickersAdvertsAreOfAKindTheTickerDraws)
{
    // Text nodes of kinds 1 to 6 are drawn; any other kind stays in the ring unseen.
    const std::string ad = ReadDefault("ad.dat");
    const std::regex item("<ITEM[^>]*CHANNEL=\"1\"[^>]*TYPE=\"(-?[0-9]+)\"");
    int adverts = 0;
    for (auto it = std::sregex_iterator(ad.begin(), ad.end(), item); it != std::sregex_iterator(); ++it, ++adverts) {
        const int type = std::stoi((*it)[1].str());
        EXPECT_TRUE(type >= 1 && type <= 6) << (*it)[0].str();
    }
    EXPECT_GE(adverts, 2);
}
