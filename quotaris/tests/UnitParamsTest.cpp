// The units' parameter texts: whole keys ("LOCKCODE=" and "ACPTCODE=" never answer for "CODE="),
// one-digit server markets through the market table, several digits as a market word, CURCODE
// with or without a market, and markets the program does not know set nothing.
#include <gtest/gtest.h>

#include "platform/Conversions.h"
#include "quotaris/services/UnitParams.h"
#include "tickvault/QuoteRecords.h"

TEST(UnitParams, CodeKeysByTheirWholeName)
{
    struct Case
    {
        const char16_t* text;
        UNIT_CODE_RESULT result;
        int market;
        const char16_t* code;
    } cases[] = {
        {u"CODE=1.600000;", UNIT_CODE_FIXED, MARKET_SZ, u"600000"},
        {u"CODE=0.600000;", UNIT_CODE_FIXED, MARKET_SH, u"600000"},
        {u"CODE=2.600036", UNIT_CODE_FIXED, MARKET_SH, u"600036"},
        {u"CODE=18515.000001;", UNIT_CODE_FIXED, MARKET_SH, u"000001"},
        {u"CODE=23123,399001;", UNIT_CODE_FIXED, MARKET_SZ, u"399001"},
        {u"CODE=1.CURCODE;", UNIT_CODE_CURRENT, 0, u""},
        {u"CODE=CURCODE;", UNIT_CODE_CURRENT, 0, u""},
        // The substring fault: the lock and accept keys stand first and are not read as CODE=.
        {u"LOCKCODE=1;CODE=0.600000;", UNIT_CODE_FIXED, MARKET_SH, u"600000"},
        {u"ACPTCODE=1;CODE=1.000002;", UNIT_CODE_FIXED, MARKET_SZ, u"000002"},
        {u"LOCKCODE=1;", UNIT_CODE_NONE, 0, u""},
        {u"ACPTCODE=1;", UNIT_CODE_NONE, 0, u""},
        // Server market 13 and above, and any market word out of range, name no market.
        {u"CODE=99.600000;", UNIT_CODE_NONE, 0, u""},
        {u"CODE=70000.600000;", UNIT_CODE_NONE, 0, u""},
        {u"CODE=.600000;", UNIT_CODE_NONE, 0, u""},
        {u"CODE=1;", UNIT_CODE_NONE, 0, u""},
        {u"", UNIT_CODE_NONE, 0, u""},
    };
    for (const Case& c : cases) {
        int market = 0;
        CString code;
        EXPECT_EQ(c.result, ParseUnitCode(CString(c.text), market, code)) << QvToUtf8(CString(c.text));
        EXPECT_EQ(c.market, market) << QvToUtf8(CString(c.text));
        EXPECT_EQ(CString(c.code), code) << QvToUtf8(CString(c.text));
    }
}

TEST(UnitParams, NumbersAndKeysThatContainOthers)
{
    const CString text(u"STOCKTYPE=5;COLNUM=3;COL=2;ROWNUM=3;ROW=1;TITLE=-1;COLUMN=7");
    struct Case
    {
        const char16_t* key;
        bool found;
        int value;
    } cases[] = {{u"COL=", true, 2},       {u"COLNUM=", true, 3}, {u"ROW=", true, 1},
                 {u"ROWNUM=", true, 3},    {u"COLUMN=", true, 7}, {u"TITLE=", true, -1},
                 {u"STOCKTYPE=", true, 5}, {u"TYPE=", false, 0},  {u"MAINROLE=", false, 0}};
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(c.found, ReadUnitNumber(text, c.key, v)) << QvToUtf8(CString(c.key));
        EXPECT_EQ(c.value, v) << QvToUtf8(CString(c.key));
    }
}
