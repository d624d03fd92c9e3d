// Placement and split records, and the GUID texts of the layout description.
#include "panehost/LayoutRecords.h"

#include "platform/Archive.h"

IMPLEMENT_DYNAMIC(CBaseUnitInfo, CObject)

CBaseUnitInfo::CBaseUnitInfo() = default;

CBaseUnitInfo& CBaseUnitInfo::operator=(const CBaseUnitInfo& other)
{
    m_nHeightMax = other.m_nHeightMax;
    m_nHeightMin = other.m_nHeightMin;
    m_nWidthMax = other.m_nWidthMax;
    m_nWidthMin = other.m_nWidthMin;
    m_dRateHeight = other.m_dRateHeight;
    m_dRateWidth = other.m_dRateWidth;
    return *this;
}

// Both branches must list the same fields in the same order and with the same widths, as the
// archive carries no field names. A change to one alone shifts all values after it.
void CBaseUnitInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strName;
        ar << (UINT)m_guid.Data1 << (WORD)m_guid.Data2 << (WORD)m_guid.Data3;
        for (BYTE b : m_guid.Data4)
            ar << b;
        ar << m_nCX << m_nCY << m_nX << m_nY;
        ar << m_dLeftRate << m_dTopRate << m_dRightRate << m_dBottomRate;
        ar << m_nBorderStyle;
    } else {
        UINT d1 = 0;
        WORD d2 = 0, d3 = 0;
        ar >> m_strName;
        ar >> d1 >> d2 >> d3;
        m_guid.Data1 = d1;
        m_guid.Data2 = d2;
        m_guid.Data3 = d3;
        for (BYTE& b : m_guid.Data4)
            ar >> b;
        ar >> m_nCX >> m_nCY >> m_nX >> m_nY;
        ar >> m_dLeftRate >> m_dTopRate >> m_dRightRate >> m_dBottomRate;
        ar >> m_nBorderStyle;
    }
}

void CopySplitText(WCHAR* field, int size, LPCWSTR text)
{
    if (!field || size <= 0)
        return;
    int i = 0;
    // With size 20 the loop stops at index 19 at the latest, which leaves room for the final zero.
    // A null text gives an empty field.
    for (; text && text[i] && i < size - 1; ++i)
        field[i] = text[i];
    field[i] = 0;
}

namespace {

int HexValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

bool StringToGUID(LPCWSTR text, GUID& guid)
{
    if (!text)
        return false;
    while (IsBlank(*text))
        ++text;
    // Digits of each group; a hyphen follows every group but the last.
    static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
    uint64_t values[5] = {};
    const WCHAR* p = text;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < kGroups[g]; ++i, ++p) {
            int v = HexValue(*p);
            // The terminating zero is no hex digit either, so a text that is too short ends here
            // before p can run past it.
            if (v < 0)
                return false;
            // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
            // The longest group, 12 digits, needs 48 of the 64 bits.
            values[g] = values[g] << 4 | uint64_t(v);
        }
        if (g < 4 && *p++ != u'-')
            return false;
    }
    while (IsBlank(*p))
        ++p;
    // A closing brace or a thirteenth digit in the last group is refused here.
    if (*p)
        return false;
    GUID out;
    out.Data1 = DWORD(values[0]);
    out.Data2 = WORD(values[1]);
    out.Data3 = WORD(values[2]);
    out.Data4[0] = BYTE(values[3] >> 8);
    out.Data4[1] = BYTE(values[3]);
    // The highest byte goes first: i = 0 shifts by 40 bits and i = 5 by none, so 0123456789AB
    // fills Data4[2] to Data4[7] with 01, 23, 45, 67, 89, AB.
    for (int i = 0; i < 6; ++i)
        out.Data4[2 + i] = BYTE(values[4] >> (8 * (5 - i)));
    guid = out;
    return true;
}
