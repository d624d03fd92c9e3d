#pragma once
// The records the layout description is read into: the placement record of a unit window and the
// record of one split line, and the parser of the GUID texts that name classes in it.
#include "panehost/PanehostApi.h"
#include "platform/AfxString.h"
#include "platform/Guid.h"
#include "platform/Object.h"

class CArchive;

// Placement of one unit window. Position and size are rewritten by every placement.
class PANEHOST_API CBaseUnitInfo : public CObject
{
    DECLARE_DYNAMIC(CBaseUnitInfo)
public:
    CBaseUnitInfo();
    // Copies only the size limits and the RATE values: the record keeps its identity and place.
    CBaseUnitInfo& operator=(const CBaseUnitInfo& other);
    // Name, GUID, position, size, the four rates and the border style; the global flag, the limits
    // and the RATE values are not archived.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    bool m_bGlobal = false;
    GUID m_guid = GUID_NULL;
    int m_nCX = 0;
    int m_nCY = 0;
    int m_nX = 0;
    int m_nY = 0;
    double m_dLeftRate = 0.0;
    double m_dTopRate = 0.0;
    double m_dRightRate = 0.0;
    double m_dBottomRate = 0.0;
    int m_nBorderStyle = 1; // 0 no border; 1 also placed by rates
    int m_nHeightMax = 10000;
    int m_nHeightMin = 0;
    int m_nWidthMax = 10000;
    int m_nWidthMin = 0;
    double m_dRateHeight = 10.0;
    double m_dRateWidth = 10.0;
};

#define SPLIT_TEXT_LEN 20

// One SPLIT element of a style. Texts longer than 19 characters are cut to fit.
struct _SPLIT_INFO
{
    WCHAR szName[SPLIT_TEXT_LEN];
    WCHAR szType[SPLIT_TEXT_LEN];
    bool bMobile;
    WCHAR szLeft[SPLIT_TEXT_LEN];
    WCHAR szRight[SPLIT_TEXT_LEN];
    double dRate;
};

// Copies text into a field of `size` characters, cut to size - 1, zero-terminated.
PANEHOST_API void CopySplitText(WCHAR* field, int size, LPCWSTR text);

// Reads the 8-4-4-4-12 form (hexadecimal, any case, no braces; blanks around are ignored). Each
// group is read whole and must fit its field; false, and guid untouched, for any other text.
PANEHOST_API bool StringToGUID(LPCWSTR text, GUID& guid);
