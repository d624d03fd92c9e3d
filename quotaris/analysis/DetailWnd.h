#pragma once
// CDetailWnd: the small movable popup that lists the values under a chart cursor — a K-line bar
// (date, open, high, low, close, change, volume, amount, turnover) or a minute of the intraday
// chart (time, price or index, change, average, volumes). The main frame owns the one instance;
// the charts fill it through SetDetailData with a DETAIL_DATA record.
#include <cstddef>
#include <cstdint>

#include "platform/Gdi.h"
#include "platform/Wnd.h"

#pragma pack(push, 1)
struct DETAIL_DATA
{
    char szName[9];  // 0: ANSI, at most 8 bytes
    char szCode[7];  // 9
    int32_t nMarket; // 16
    int32_t nYear;   // 20
    int32_t nMonth;  // 24
    int32_t nDay;    // 28
    int32_t nHour;   // 32
    int32_t nMinute; // 36
    BYTE bMinuteBar; // 40
    BYTE reserved41[3];
    int32_t nDecimals;      // 44
    double dIndex;          // 48: index value (intraday overlay)
    double dIndexPrevClose; // 56
    double dOpen;           // 64
    double dHigh;           // 72
    double dLow;            // 80
    double dClose;          // 88
    double dVolume;         // 96: total volume of an intraday point
    double dAmount;         // 104
    double dTurnover;       // 112: percent
    double dChangeRatio;    // 120: percent
    double dExtra;          // 128: kept by display mode 2
    double dPointVolume;    // 136
    double dPrice;          // 144
    double dPrevClose;      // 152
    double dAverage;        // 160
    BYTE reserved168[8];
    char szVolumeUnit[7]; // 176
    char szAmountUnit[7]; // 183
    BYTE reserved190[2];
};
#pragma pack(pop)
static_assert(sizeof(DETAIL_DATA) == 192, "DETAIL_DATA is 192 bytes");
static_assert(offsetof(DETAIL_DATA, dIndex) == 48 && offsetof(DETAIL_DATA, dAverage) == 160 &&
                  offsetof(DETAIL_DATA, szVolumeUnit) == 176 && offsetof(DETAIL_DATA, szAmountUnit) == 183,
              "DETAIL_DATA layout");

// A name or code for a fixed field of DETAIL_DATA: at most `room` bytes of the narrow `text`
// (of `size` bytes, ending early at a zero), cut only between whole double-byte characters.
// The field must be zero-filled beforehand; its terminator is left as it is.
void CopyDetailField(char* field, size_t room, const char* text, size_t size);

enum
{
    DETAIL_MODE_MINUTE = 1,
    DETAIL_MODE_MINUTE_INDEX = 2,
    DETAIL_MODE_BAR = 3,
    DETAIL_MODE_BAR_INDEX = 4,
};

class CDetailWnd : public CWnd
{
public:
    CDetailWnd();
    ~CDetailWnd() override;

    // The popup, owned by `owner` (the main frame), hidden until a chart shows it.
    BOOL Create(CWnd* owner);
    void RecalcLayout(int labelHeight, int valueHeight, int ignored, bool indexRow);
    BOOL SetDetailData(int mode, const DETAIL_DATA* data, bool indexRow);

    // The program's popup (the main frame's), or null.
    static CDetailWnd* GetProgramPopup() { return s_pProgram; }
    static void SetProgramPopup(CDetailWnd* popup) { s_pProgram = popup; }
    // Set while a chart shows the popup; its close box clears it.
    bool m_bShown = false;

    int GetMode() const { return m_nMode; }
    int GetRowCount() const { return m_nRows; }
    const CString& GetName() const { return m_strName; }
    double Value(int slot) const { return m_values[slot]; }
    const CString& GetVolumeUnit() const { return m_strVolumeUnit; }
    const CString& GetAmountUnit() const { return m_strAmountUnit; }
    void Paint(CDC* dc);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

    void DeleteFonts();

    static CDetailWnd* s_pProgram;

    HWND m_hWndBefore = 0;
    int m_nDecimals = 0;
    int m_nMode = 0;
    bool m_bDragging = false;
    CPoint m_ptLast;
    bool m_bNoTurnover = false;
    bool m_bMinuteBar = false;
    CString m_strName, m_strCode;
    int m_nMarket = 0, m_nYear = 2010, m_nMonth = 4, m_nDay = 1, m_nHour = 0, m_nMinute = 0;
    // index, index previous close, change ratio, point volume, price, previous close, average,
    // total volume, turnover or extra; open, high, low, close, amount for bars.
    double m_values[15] = {};
    CString m_strVolumeUnit, m_strAmountUnit;
    bool m_bPainting = true;
    bool m_bIndexRow = false;
    CRect m_rcClient;
    CRect m_rcRows[20];
    int m_nRows = 14;
    CFont* m_pLabelFont = nullptr;
    CFont* m_pValueFont = nullptr;
    CFont* m_pSmallFont = nullptr;
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_pOldBitmap = nullptr;
};

// Value slots of CDetailWnd::Value.
enum
{
    DV_INDEX = 0,
    DV_INDEX_PREV,
    DV_CHANGE_RATIO,
    DV_POINT_VOLUME,
    DV_PRICE,
    DV_PREV_CLOSE,
    DV_AVERAGE,
    DV_VOLUME,
    DV_TURNOVER,
    DV_OPEN,
    DV_HIGH,
    DV_LOW,
    DV_CLOSE,
    DV_AMOUNT,
    DV_EXTRA,
};
