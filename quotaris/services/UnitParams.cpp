/*
 * Looks keys up in a unit's "KEY=value;" parameter text and turns their values into a string, a
 * number or a security. The number and CODE= readers both go through ReadUnitKey, which relies on
 * FindWholeKey to skip keys that merely end in the one asked for. The callers' output arguments
 * are written only on success, so a default set beforehand survives a failed read.
 */
#include "quotaris/services/UnitParams.h"

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteRecords.h"

namespace {

// The position of the key's value: the key must start the text or follow a ";" or a blank.
int FindWholeKey(const CString& text, LPCWSTR key)
{
    const CString k(key);
    int from = 0;
    for (;;) {
        const int at = text.Find(k, from);
        if (at < 0)
            return -1;
        // A key at position 0 counts as following a ";". In "LOCKCODE=1;CODE=2" the first hit for
        // "CODE=" is at 4, after a "K", so the search goes on from 5 and accepts the hit at 11.
        const WCHAR before = at > 0 ? text[at - 1] : u';';
        if (before == u';' || before == u' ' || before == u'\t' || before == u'\r' || before == u'\n')
            return at + k.GetLength();
        from = at + 1;
    }
}

} // namespace

bool ReadUnitKey(const CString& text, LPCWSTR key, CString& value)
{
    const int start = FindWholeKey(text, key);
    if (start < 0)
        return false;
    const int end = text.Find(u';', start);
    value = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
    return true;
}

bool ReadUnitNumber(const CString& text, LPCWSTR key, int& value)
{
    CString v;
    if (!ReadUnitKey(text, key, v))
        return false;
    v.Trim();
    int i = 0;
    bool negative = false;
    if (i < v.GetLength() && v[i] == u'-') {
        negative = true;
        ++i;
    }
    long long n = 0;
    int digits = 0;
    // Ten digits at most keep n below 10^10, well inside a long long; the clamp below then brings
    // it into int range, so a negative result goes no lower than -2147483647. Text after the
    // digits is ignored: "-12px" gives -12.
    for (; i < v.GetLength() && v[i] >= u'0' && v[i] <= u'9' && digits < 10; ++i, ++digits)
        n = n * 10 + (v[i] - u'0');
    if (digits == 0)
        return false;
    if (n > 0x7FFFFFFF)
        n = 0x7FFFFFFF;
    value = (int)(negative ? -n : n);
    return true;
}

UNIT_CODE_RESULT ParseUnitCode(const CString& text, int& market, CString& code)
{
    CString v;
    if (!ReadUnitKey(text, u"CODE=", v))
        return UNIT_CODE_NONE;
    // The layout's own pages write the current security without a market.
    if (v == u"CURCODE")
        return UNIT_CODE_CURRENT;
    int digits = 0;
    long long number = 0;
    while (digits < v.GetLength() && v[digits] >= u'0' && v[digits] <= u'9' && digits < 6) {
        number = number * 10 + (v[digits] - u'0');
        ++digits;
    }
    // The market, one separator character, then the code.
    if (digits == 0 || digits + 1 >= v.GetLength()) {
        QvLog("unit parameters: CODE=%s names no market and code; ignored", QvToUtf8(v).c_str());
        return UNIT_CODE_NONE;
    }
    const CString rest = v.Mid(digits + 1);
    if (rest == u"CURCODE")
        return UNIT_CODE_CURRENT;
    // One digit is passed on as its value, not as its character; a longer number is already the
    // market word, so "18515.600000" gives 18515 (0x4853, MARKET_WORD_SH) and the code "600000".
    // The check below keeps the result within 16 bits.
    const int m = digits == 1 ? CCommonFun::GetMarket((char)number) : (int)number;
    if (m == MARKET_OTHER || m <= 0 || m > 0xFFFF) {
        QvLog("unit parameters: CODE=%s names no market the program knows; ignored", QvToUtf8(v).c_str());
        return UNIT_CODE_NONE;
    }
    market = m;
    code = rest;
    return UNIT_CODE_FIXED;
}
