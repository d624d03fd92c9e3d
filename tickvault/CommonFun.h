#pragma once
// CCommonFun: the library's static helpers — classification of securities, search keys of
// names, list-file tags, trading-time and calendar helpers, file, download, packing and process
// helpers, and the text cipher. They keep no state of their own beyond read-only tables and
// the cipher key setting.
#include <ctime>

#include "platform/AfxString.h"
#include "platform/Geometry.h"
#include "platform/WinTypes.h"
#include "tickvault/BarRecords.h"
#include "tickvault/QuoteRecords.h"
#include "tickvault/TickvaultApi.h"

class CDC;
class CFile;
class CFont;
class CPen;
class CTime;

// Stock types of GetStockType.
enum
{
    STOCKTYPE_SH_INDEX = 0,
    STOCKTYPE_SZ_INDEX = 1,
    STOCKTYPE_SH_A = 2,
    STOCKTYPE_SH_B = 3,
    STOCKTYPE_SH_BOND = 4,
    STOCKTYPE_SZ_A = 5,
    STOCKTYPE_SZ_B = 6,
    STOCKTYPE_SZ_BOND = 7,
    STOCKTYPE_SH_FUND = 8,
    STOCKTYPE_SZ_FUND = 9,
    STOCKTYPE_SZ_SMALL = 10,
    STOCKTYPE_HK = 11,
    STOCKTYPE_SZ_GROWTH = 12,
    STOCKTYPE_OTHER = 35,
};

class TICKVAULT_API CCommonFun
{
public:
    // --- Market words, identities and classification ---
    static char GetStockType(unsigned short market, const WCHAR* code);
    static const char* GetStockTypeName(int type); // GBK text
    static bool IsZhiShu(unsigned short market, const WCHAR* code);
    static bool IsAH(unsigned short market, const WCHAR* code);
    static CString GetStockIndexCode(unsigned short market, const WCHAR* code);
    static bool IsAGu(unsigned short market, const WCHAR* code);
    static bool IsBGu(unsigned short market, const WCHAR* code);
    static bool IsJiJin(unsigned short market, const WCHAR* code);
    static bool IsJiJinMiMa(unsigned short market, const WCHAR* code);
    static bool IsGuoZhai(unsigned short market, const WCHAR* code);
    static bool IsZhaiQuan(unsigned short market, const WCHAR* code);
    static bool IsZhuanZhai(unsigned short market, const WCHAR* code);
    static bool IsQuanZheng(unsigned short market, const WCHAR* code);
    static bool IsZZSmallStock(unsigned short market, const WCHAR* code);
    static bool IsCYStock(unsigned short market, const WCHAR* code);
    static bool IsHuiGouType(unsigned short market, const WCHAR* code);
    static char GetDecimal(unsigned short market, const WCHAR* code);
    static const WCHAR* GetMarketTag(int market);
    static int GetMarket(char serverMarket);
    static int TranslateFenLeiType(int category);
    static int TranslateStockType(int type);

    // Search key of a name: at most 31 characters plus NUL, so `out` needs 32 characters.
    enum
    {
        STANDARD_NAME_LEN = 32
    };
    static void StandardizeName(const WCHAR* name, WCHAR* out);
    // Every pinyin-initial spelling of a name, odometer order (first character turns fastest).
    // At most MAX_JIANPIN spellings are written (the first ones in that order); the caller
    // frees `out` with delete[].
    enum
    {
        MAX_JIANPIN = 256
    };
    static void GenerateAllJianPin(const WCHAR* name, char** out, int& count);

    static void SetIndex(stockDefine& s);
    static QUOTEREC* GetQuoteRec(stockDefine& s);
    static char* GetCode(tagStockID id);
    static bool IsST(int market, const WCHAR* code);

    // --- Tag records opening the list files ---
    static bool WriteTag(CFile& file, const WCHAR* tag, LONG version);
    static bool CheckTag(CFile& file, const WCHAR* tag, LONG version);

    // --- Trading time and calendar (market 3 is Hong Kong, everything else the mainland) ---
    static int TimeToRtMinIndex(int market, int hour, int minute);
    static int TimeToIndex(int market, int time);
    static int RtMinIndexToTime(int market, int slot);
    static int RtMinIndexToMin(int market, int slot);
    static int TimeToHisminIndex(int market, int hour, int minute);
    static int IndexToHismin(int market, int slot, int length);
    static void GetMinDayTime(int market, int kind, int index, int count, const DAYDATA* records, LONG& hour,
                              LONG& minute);
    static void GetMinDayTimeForword(int market, int length, LONG time, LONG& hour, LONG& minute);
    static void GetMinDayTimeBackword(int market, int length, LONG time, LONG& hour, LONG& minute);
    static CString GetChsWeekName(int date);
    static CString GetWeekName(int date);
    static bool IsSameDay(int64_t a, int64_t b);
    // The date tests answer false for a date that is not a valid YYYYMMDD from 1900 on.
    static bool IsSameWeek(int a, int b);
    static bool IsSameMonth(int a, int b);
    static bool IsSameQuatery(int a, int b);
    static bool IsSameYear(int a, int b);
    static int GetFinanceSeason(int date);
    static int FindMatchDate(int date, const UNIKDATA* bars, int count);
    // 0 when the date is not valid.
    static int GetAppointDate(int date, int days, const CTime& time);

    // --- Files, downloads, packing and processes ---
    static int WriteDirectory(CString& path);
    static bool FileExist(CString& path);
    static void BrowseHome(CString address);
    static LONG HttpGet(const WCHAR* address, char*& buffer, LONG& length);
    static int StartProgram(const WCHAR* path, const WCHAR* arguments = nullptr);
    static bool ZipFile(CString path);
    static bool UnZipFile(CString path);
    static double CalcDapanPercent(int beginDate, int endDate, int market, const WCHAR* code);
    static bool IsValideFinanceData(float value);

    // --- Text cipher and token ---
    static CString Encrypt(const char* text);
    static CString DeEncrypt(const char* hex, int length);
    static CString GetToken(CString text);
    // The cipher key setting: [\SysParam] TextCipherKey of the system settings file, or the
    // value set here, or the default "qnwtkebj4173".
    static void SetCipherKey(const char* key);
    static CStringA GetCipherKey();

    // --- Shared fonts and colours, number drawing, watermark and bars ---
    // Created by the data engine's Instance and released by its UnInstance.
    static CFont m_fnHeight12;
    static CFont m_fnArialDigitHeigt14;
    static CFont m_fnMiniDigitHeight14;
    static CFont m_fnHeight9;
    static CFont m_fnDigitHeight12;
    static CFont m_fnDigitHeight14;
    static CFont m_fnWordHeight16;
    static CFont m_fnWordHeight14Blod;
    static CFont m_fnWordHeight14;
    static CFont m_fnWordHeight12;
    static CFont m_fnWordHeight11;
    static CFont m_fnWordHeight12WithAngle;
    static unsigned long m_colorTitleNumber;
    static unsigned long m_colorTitleWord;
    static unsigned long m_colorContent;

    static void InitCommonFun();
    static void UinitCommonFun();
    static int CreateMatchFont(CDC* dc, CFont** font, CRect& rect, const WCHAR* face, const WCHAR* text, bool underline,
                               bool bold);
    static unsigned long GetColor(double change);
    static unsigned long GetColorNew(double change);
    static unsigned long GetColorEx(double change);
    static unsigned long GetColor2(long change);
    // Composed from rect's right edge leftwards; rect is narrowed for the caller. Returns the width used.
    static long DrawNumber(CDC* dc, CFont* font, CFont* decimalFont, CRect& rect, int height, int baselineShift,
                           bool showZero, double value, short decimals, bool percent, bool withSign, bool arrow,
                           bool plus, WCHAR* unit);
    static long DrawNumber2(CDC* dc, CFont* font, CFont* decimalFont, CRect& rect, int height, int baselineShift,
                            bool showZero, double value, short decimals, bool percent, bool withSign, bool arrow,
                            bool plus);
    static void DrawClose(CDC* dc, CRect rect, CPen* pen);
    static int Char2Int(char c);
    static void DrawWaterMark(CDC* dc, CString text1, CString text2, CRect rect, unsigned long colour1,
                              unsigned long colour2);
    static void DrawWaterMark(CDC* dc, CString text1, CString text2, CRect rect);
    static void DrawWaterMark2(CDC* dc, CString text1, CString text2, CRect rect);
    static void DrawBar(CDC* dc, unsigned long colour, CPoint origin, int width, int height, int extra, int vertical,
                        unsigned long otherColour, unsigned long positiveColour);
    static void DrawBar(CDC* dc, unsigned long colour, CPoint origin, int width, int height, int extra, int vertical);
};
