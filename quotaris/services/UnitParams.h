#pragma once
// The parameter texts of unit windows: "KEY=value;" pairs from the layout description. Keys are
// whole words, so "LOCKCODE=" or "ACPTCODE=" never answer for "CODE=".
#include "platform/AfxString.h"

// The value of a key (up to the next ";" or the end); false when the key is not there. The text
// is compared as given: units upper-case their texts first.
bool ReadUnitKey(const CString& text, LPCWSTR key, CString& value);
// The number a key holds (leading digits, an optional minus sign); false when absent or empty.
bool ReadUnitNumber(const CString& text, LPCWSTR key, int& value);

enum UNIT_CODE_RESULT
{
    UNIT_CODE_NONE = 0,    // no CODE= key, or one that names no security the program knows
    UNIT_CODE_FIXED = 1,   // market and code are set
    UNIT_CODE_CURRENT = 2, // CURCODE: the main frame's current security
};

// CODE= of a unit's text: "d.CODE" with one digit d is the server's market number d
// (CCommonFun::GetMarket); several digits before the separator are a decimal market word
// ("18515.600000"); "CURCODE" after the separator, or alone, follows the main frame. A market the program
// does not know (99) sets nothing and writes a log line.
UNIT_CODE_RESULT ParseUnitCode(const CString& text, int& market, CString& code);
