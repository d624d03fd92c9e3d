/*
 * Builds an index of fixed commands and securities, finds the entries that match a text and runs
 * the one chosen in a list window. BuildIndex fills m_index, Search lowers the text and puts the
 * matches into m_results, and RunSelection hands the chosen record to the main window. m_nFirst is
 * the result at the top and m_nSelected a row counted from there, so the selected record is at
 * their sum. Movement keys and the wheel go through NavigateKey, which ends in SyncScrollBar and a
 * repaint. OnSize has to run before a paint, as it makes the row rectangles, fonts and memory
 * bitmap.
 */
#include "quotaris/quotes/SmartKeyboardWnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "quotaris/services/KeyboardDispatch.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"

CSmartKeyboardWnd* CSmartKeyboardWnd::s_pProgram = nullptr;

BEGIN_MESSAGE_MAP(CSmartKeyboardWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_SYSKEYDOWN()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

enum
{
    kMaxSpellings = 16,                 // distinct spellings kept per security
    kExtraNamesLimit = 4 * 1024 * 1024, // dname.dat read at most this far
    BMP_WIZARD_SELECTED = 133,
    BMP_WIZARD_NORMAL = 134,
};

// One row of the fixed table. Text is looked for in key first and then in spell, so the DAY entry
// is found by day and by rx; image is an index into the two wizard image strips.
struct ShortCode
{
    int type;
    uint16_t market;
    const char16_t* code;
    const char16_t* name;
    const char16_t* spell;
    const char16_t* key;
    int image;
};

const uint16_t SH = MARKET_SH, SZ = MARKET_SZ, NO = 99;

// The fixed entries that start the index, in their order.
const ShortCode kShortCodes[] = {
    {32, NO, u"1", u"沪Ａ股", u"1", u"1", 2},
    {32, NO, u"2", u"沪Ｂ股", u"2", u"2", 2},
    {32, NO, u"3", u"深Ａ股", u"3", u"3", 2},
    {32, NO, u"4", u"深Ｂ股", u"4", u"4", 2},
    {32, NO, u"5", u"沪债券", u"5", u"5", 2},
    {32, NO, u"6", u"深债券", u"6", u"6", 2},
    {32, NO, u"7", u"沪基金", u"7", u"7", 2},
    {32, NO, u"8", u"深基金", u"8", u"8", 2},
    {32, NO, u"9", u"深中小板", u"9", u"9", 2},
    {32, NO, u"01", u"逐笔明细", u"01", u"01", 2},
    {32, NO, u"02", u"分价成交", u"02", u"02", 2},
    {32, NO, u"03", u"上证指数", u"03", u"03", 2},
    {32, NO, u"04", u"深证成指", u"04", u"04", 2},
    {32, NO, u"05", u"走势/k线", u"05", u"05", 2},
    {32, NO, u"06", u"自选股", u"06", u"06", 2},
    {32, NO, u"08", u"分析周期切换", u"08", u"08", 2},
    {32, NO, u"10", u"个股基本资料", u"10", u"10", 2},
    {41, NO, u"21", u"沪Ａ多股同列", u"21", u"21", 2},
    {41, NO, u"22", u"沪Ｂ多股同列", u"22", u"22", 2},
    {41, NO, u"23", u"深Ａ多股同列", u"23", u"23", 2},
    {41, NO, u"24", u"深Ｂ多股同列", u"24", u"24", 2},
    {41, NO, u"25", u"沪债多股同列", u"25", u"25", 2},
    {41, NO, u"26", u"深债多股同列", u"26", u"26", 2},
    {41, NO, u"27", u"沪基多股同列", u"27", u"27", 2},
    {41, NO, u"28", u"深基多股同列", u"28", u"28", 2},
    {41, NO, u"29", u"深中小板同列", u"29", u"29", 2},
    {16, SH, u"61", u"沪Ａ涨跌", u"61", u"61", 2},
    {16, SH, u"62", u"沪Ｂ涨跌", u"62", u"62", 2},
    {16, SZ, u"63", u"深Ａ涨跌", u"63", u"63", 2},
    {16, SZ, u"64", u"深Ｂ涨跌", u"64", u"64", 2},
    {16, SH, u"65", u"沪基涨跌", u"65", u"65", 2},
    {16, SZ, u"66", u"深基涨跌", u"66", u"66", 2},
    {16, SH, u"67", u"沪债涨跌", u"67", u"67", 2},
    {16, SZ, u"68", u"深债涨跌", u"68", u"68", 2},
    {16, SZ, u"69", u"深中小板涨跌", u"69", u"69", 2},
    {32, NO, u"71", u"上交所公告", u"71", u"71", 2},
    {32, NO, u"72", u"深交所公告", u"72", u"72", 2},
    {40, SH, u"81", u"沪Ａ综合排名", u"81", u"81", 2},
    {40, SH, u"82", u"沪Ｂ综合排名", u"82", u"82", 2},
    {40, SZ, u"83", u"深Ａ综合排名", u"83", u"83", 2},
    {40, SZ, u"84", u"深Ｂ综合排名", u"84", u"84", 2},
    {40, SH, u"85", u"沪基综合排名", u"85", u"85", 2},
    {40, SZ, u"86", u"深基综合排名", u"86", u"86", 2},
    {40, SH, u"87", u"沪债综合排名", u"87", u"87", 2},
    {40, SZ, u"88", u"深债综合排名", u"88", u"88", 2},
    {40, SZ, u"89", u"深中小板排名", u"89", u"89", 2},
    {32, NO, u"M", u"Kavor密码", u"m", u"m", 0},
    {32, NO, u"X", u"生命线", u"x", u"x", 0},
    {20, NO, u"DAY", u"日线", u"rx", u"day", 1},
    {21, NO, u"WEEK", u"周线", u"zx", u"week", 1},
    {22, NO, u"MONTH", u"月线", u"yx", u"month", 1},
    {23, NO, u"QUARTER", u"季线", u"jx", u"quarter", 1},
    {24, NO, u"YEAR", u"年线", u"nx", u"year", 1},
    {26, NO, u"MIN5", u"5分钟线", u"5fzx", u"5min", 1},
    {27, NO, u"MIN15", u"15分钟线", u"15fzx", u"15min", 1},
    {28, NO, u"MIN30", u"30分钟线", u"30fzx", u"30min", 1},
    {29, NO, u"MIN60", u"60分钟线", u"60fzx", u"60min", 1},
    {30, NO, u"MIN120", u"120分钟线", u"120fzx", u"120min", 1},
    {422, NO, u"K", u"Ｋ线走势", u"kxzs", u"kline", 0},
    {412, NO, u"MA1", u"一条移动平均", u"ytydpj", u"ma1", 0},
    {414, NO, u"MA3", u"三条移动平均", u"ltydpj", u"ma3", 0},
    {415, NO, u"MA5", u"五条移动平均", u"wtydpj", u"ma5", 0},
    {416, NO, u"SMA", u"简单移动平均", u"jdydpj", u"ma5", 0},
    {424, NO, u"MACD", u"平滑异同移动平均线", u"phytydpjx", u"macd", 0},
    {429, NO, u"DMI", u"趋向指标", u"qxzb", u"dmi", 0},
    {432, NO, u"DMA", u"平均线差", u"pjxc", u"dma", 0},
    {417, NO, u"EMA", u"指数移动平均数", u"zsydpjs", u"ema", 0},
    {419, NO, u"EXPMA", u"指数平均", u"zspj", u"expma", 0},
    {434, NO, u"TRIX", u"三重指数平滑", u"sczsph", u"trix", 0},
    {431, NO, u"ARBR", u"人气意愿指标", u"rqyyzb", u"arbr", 0},
    {430, NO, u"CR", u"能量指标", u"nlzb", u"cr", 0},
    {433, NO, u"VR", u"容量比率", u"rlbl", u"vr", 0},
    {441, NO, u"OBV", u"能量潮", u"nlc", u"obv", 0},
    {442, NO, u"ASI", u"震动升降指标", u"zdsjx", u"asi", 0},
    {482, NO, u"EMV", u"简易波动指标", u"jybdzb", u"emv", 0},
    {481, NO, u"WVAD", u"威廉变异离散量", u"wlbylsl", u"wvad", 0},
    {425, NO, u"RSI", u"相对强弱指标", u"xdqrzb", u"rsi", 0},
    {427, NO, u"W%R", u"威廉指标", u"wrzb", u"wr", 0},
    {420, NO, u"SAR", u"停损指标", u"tszb", u"sar", 0},
    {426, NO, u"KDJ", u"随机指标", u"sjzb", u"kdj", 0},
    {437, NO, u"CCI", u"顺势指标", u"sszb", u"cci", 0},
    {436, NO, u"ROC", u"变动率", u"bdl", u"roc", 0},
    {444, NO, u"MIKE", u"麦克指标", u"mkzb", u"mike", 0},
    {418, NO, u"BOLLIN", u"布林线", u"blx", u"bollin", 0},
    {428, NO, u"BIAS", u"乖离率", u"glv", u"bias", 0},
    {443, NO, u"SLOWKD", u"慢速KD", u"mskd", u"slowkd", 0},
    {438, NO, u"MTM", u"动量指标", u"dlzb", u"mtm", 0},
    {447, NO, u"MASS", u"梅斯线", u"msx", u"mass", 0},
    {439, NO, u"OSC", u"振荡量", u"zdl", u"osc", 0},
    {448, NO, u"CHAIKIN", u"佳庆指标", u"jqzb", u"chaikin", 0},
    {435, NO, u"PSY", u"心理线", u"xlx", u"psy", 0},
    {440, NO, u"ADX", u"平均定向移动指数", u"pjdxydzs", u"adx", 0},
    {446, NO, u"CSI", u"股票选择指标", u"gpxzzb", u"csi", 0},
    {456, NO, u"MACHANEL", u"MA通道", u"matd", u"machanel", 0},
    {484, NO, u"ACCER", u"幅度涨速", u"fdzs", u"accer", 0},
    {33, NO, u"EXIT", u"退出程序", u"exit", u"exit", 3},
    {34, NO, u"QUIT", u"退出程序", u"quit", u"quit", 3},
};
static_assert(sizeof(kShortCodes) / sizeof(kShortCodes[0]) == 97, "97 short codes");

KEYWIZARDREC Record(int type, uint16_t market, const WCHAR* code, const WCHAR* name, const WCHAR* spell,
                    const WCHAR* key, int image)
{
    KEYWIZARDREC r;
    // Zeroing first leaves no undefined bytes in the unused ends of the arrays. The sizes 10 and
    // 11 for spelling and key are the same that MatchIndex passes to FindIn.
    std::memset(&r, 0, sizeof(r));
    r.nType = type;
    r.wMarket = market;
    WizardPutText(r.szCode, 10, code);
    WizardPutText(r.szName, 20, name);
    WizardPutText(r.szSpell, 10, spell);
    WizardPutText(r.szKey, 11, key);
    r.nImage = image;
    return r;
}

WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? (WCHAR)(c + 32) : c; }

// Where the lower-case pattern occurs in the field, ignoring case: -1 none, 0 at its start,
// 1 further in.
int FindIn(const WCHAR* field, int room, const WCHAR* pattern, int n)
{
    int length = 0;
    while (length < room && field[length] != 0)
        ++length;
    // The leftmost match decides: 600 in 600600 gives 0, and 00 in 600000 gives 1. A pattern
    // longer than the field does not enter the loop and gives -1.
    for (int at = 0; at + n <= length; ++at) {
        int k = 0;
        while (k < n && Lower(field[at + k]) == pattern[k])
            ++k;
        if (k == n)
            return at == 0 ? 0 : 1;
    }
    return -1;
}

CString CodeText(const char* code, size_t size) { return CString(CStringA(code, (int)strnlen(code, size))); }

} // namespace

CSmartKeyboardWnd::CSmartKeyboardWnd() = default;

CSmartKeyboardWnd::~CSmartKeyboardWnd()
{
    if (s_pProgram == this)
        s_pProgram = nullptr;
    delete m_pCodeFont;
    delete m_pNameFont;
    // The original bitmap goes back in before the DC is deleted, so m_memBitmap is no longer
    // selected when its own destructor runs.
    if (m_memDC.GetSafeHdc() != 0) {
        m_memDC.SelectObject(m_pOldBitmap);
        m_memDC.DeleteDC();
    }
}

// ---------------------------------------------------------------------------------------------
// The index

void CSmartKeyboardWnd::BuildIndex()
{
    CRecvDataEngine* engine = CRecvDataEngine::Instance(nullptr, nullptr);
    BuildIndex(engine != nullptr ? engine->GetQuoteMng() : nullptr);
}

// The order of insertion matters, because MatchIndex keeps index order within its two groups:
// fixed entries, then Shanghai, Hong Kong and Shenzhen, then the names from dname.dat. A security
// gets one record per distinct spelling, so one with two spellings appears twice under the same
// code.
void CSmartKeyboardWnd::BuildIndex(CQuoteMng* mng)
{
    std::vector<KEYWIZARDREC> built;
    built.reserve(8192);
    for (const ShortCode& s : kShortCodes)
        built.push_back(Record(s.type, s.market, s.code, s.name, s.spell, s.key, s.image));
    if (mng != nullptr)
        for (uint16_t market : {MARKET_SH, MARKET_HK, MARKET_SZ}) {
            STOCKREC* list = nullptr;
            int count = 0;
            if (!mng->GetStockList(market, list, count))
                continue;
            for (int i = 0; i < count; ++i) {
                const CString code = CodeText(list[i].code, sizeof(list[i].code));
                const CString name = CodeText(list[i].name, sizeof(list[i].name));
                WCHAR standard[CCommonFun::STANDARD_NAME_LEN] = {};
                CCommonFun::StandardizeName(name, standard);
                char* spellings = nullptr;
                int n = 0;
                CCommonFun::GenerateAllJianPin(standard, &spellings, n);
                // A security without a spelling gets no record here, not even one for its code.
                if (spellings == nullptr || n <= 0) {
                    delete[] spellings;
                    continue;
                }
                // The spellings lie end to end in one block at equal steps, and the first one sets
                // the step. With zgyh it is 5, so spelling 2 starts at offset 10.
                const size_t width = std::strlen(spellings) + 1;
                const int type = CCommonFun::GetStockType(market, code);
                std::vector<std::string> seen;
                for (int k = 0; k < n && (int)seen.size() < kMaxSpellings; ++k) {
                    std::string spell(spellings + (size_t)k * width);
                    for (char& c : spell)
                        if (c >= 'A' && c <= 'Z')
                            c = (char)(c + 32);
                    if (spell.empty() || std::find(seen.begin(), seen.end(), spell) != seen.end())
                        continue;
                    seen.push_back(spell);
                    // The code serves as search key as well, and image -1 makes Paint draw no
                    // picture and start the text 16 pixels further left.
                    built.push_back(Record(type, market, code, name, CString(spell.c_str()), code, -1));
                }
                delete[] spellings;
            }
            // The two blocks need different releases: the spellings go with delete[] and the stock
            // list with free.
            std::free(list);
        }
    m_index.Assign(built.data(), (int)built.size());
    LoadExtraNames(mng);
}

// Reads UTF-16 text with comma-separated fields, one record per CR LF line, of which field 0 is
// the code, field 2 the name and field 4 the spelling. The manager is needed to confirm that a
// code exists and to settle its market. A missing or oversized file leaves the index as BuildIndex
// made it.
void CSmartKeyboardWnd::LoadExtraNames(CQuoteMng* mng)
{
    if (mng == nullptr)
        return;
    CFile file;
    CString path = CQuoteMng::GetWorkPath() + u"\\Data\\FinData\\dname.dat";
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return;
    const ULONGLONG size = file.GetLength();
    if (size > kExtraNamesLimit) {
        QvLog("keyboard wizard: dname.dat is %llu bytes, over the %d-byte limit; not read", (unsigned long long)size,
              (int)kExtraNamesLimit);
        return;
    }
    // Sizes are in 16-bit units and an odd last byte is dropped: 7 bytes give 3 units and a read
    // of 6. The extra unit keeps the buffer from being empty for an empty file.
    std::vector<WCHAR> text((size_t)(size / 2) + 1, 0);
    const UINT got = file.Read(text.data(), (UINT)(size / 2 * 2));
    const size_t n = got / 2;
    size_t at = n > 0 && text[0] == 0xFEFF ? 1 : 0;
    std::vector<KEYWIZARDREC> extra;
    while (at < n) {
        size_t end = at;
        while (end < n && text[end] != u'\r')
            ++end;
        if (end >= n || end + 1 >= n || text[end + 1] != u'\n')
            break; // a line without its CR LF ends the file
        std::vector<CString> fields;
        size_t from = at;
        // The loop runs to end inclusive so that the last field, which has no comma after it, is
        // closed as well. Empty fields are kept, so the later ones hold their positions: a,,b
        // gives three.
        for (size_t k = at; k <= end; ++k)
            if (k == end || text[k] == u',') {
                fields.emplace_back(text.data() + from, (int)(k - from));
                from = k + 1;
            }
        if (fields.size() < 5)
            break; // a line short of its fields ends the reading
        // The position moves on before the checks, so the continue below goes to the next line and
        // does not read the same one for good.
        at = end + 2;
        const CString& code = fields[0];
        CString spell = fields[4];
        spell.MakeLower();
        int market = 0;
        int type = -1;
        if (mng->Find(code, MARKET_SH) != nullptr) {
            const int t = CCommonFun::GetStockType(MARKET_SH, code);
            if (t == STOCKTYPE_SH_A || t == STOCKTYPE_SH_B) {
                market = MARKET_SH;
                type = t;
            }
        }
        // Shenzhen is tried even when Shanghai knows the code, if the type there was not an A or B
        // share; the same digits can name an index in Shanghai and a share in Shenzhen, as 000001
        // does.
        if (market == 0 && mng->Find(code, MARKET_SZ) != nullptr) {
            const int t = CCommonFun::GetStockType(MARKET_SZ, code);
            if (t == STOCKTYPE_SZ_A || t == STOCKTYPE_SZ_B) {
                market = MARKET_SZ;
                type = t;
            }
        }
        if (market == 0)
            continue;
        extra.push_back(Record(type, (uint16_t)market, code, fields[2], spell, code, 0));
    }
    m_index.Append(extra.data(), (int)extra.size());
}

// ---------------------------------------------------------------------------------------------
// Matching

void CSmartKeyboardWnd::Match(const CString& lowered, CKeyWizardArray& results)
{
    MatchIndex(m_index, lowered, results);
}

void CSmartKeyboardWnd::MatchIndex(CKeyWizardArray& index, const CString& lowered, CKeyWizardArray& results)
{
    results.Clear();
    if (lowered.IsEmpty()) {
        results.Assign(index);
        return;
    }
    const WCHAR* pattern = lowered;
    const int n = lowered.GetLength();
    static thread_local std::vector<KEYWIZARDREC> first, second;
    first.clear();
    second.clear();
    {
        KEYWIZARDREC* records = index.Lock();
        const int count = index.GetCount();
        for (int i = 0; i < count; ++i) {
            const KEYWIZARDREC& r = records[i];
            // The spelling is tried only when the key holds no match, and the position decides the
            // group. For 5, keys 5 and 5min go to first, while 05 and 15min go to second and are
            // listed after them.
            int where = FindIn(r.szKey, 11, pattern, n);
            if (where < 0)
                where = FindIn(r.szSpell, 10, pattern, n);
            if (where == 0)
                first.push_back(r);
            else if (where > 0)
                second.push_back(r);
        }
        index.Unlock();
    }
    results.Assign(first.data(), (int)first.size());
    results.Append(second.data(), (int)second.size());
    // Typing a code matches all records of a security, one per spelling, so repeats have to be
    // taken out at the end.
    results.RemoveDuplicates();
}

// A new search starts again at the top, since the old position may lie past the end of the new
// results. It can run before the window exists, as the scroll bar and the repaint are skipped
// without a handle.
void CSmartKeyboardWnd::Search(const CString& text)
{
    CString lowered = text;
    lowered.MakeLower();
    Match(lowered, m_results);
    m_nFirst = 0;
    m_nSelected = 0;
    ResetScrollBar();
    if (m_hWnd != 0)
        Invalidate(FALSE);
}

// Leaves m_results and the selection untouched, so it can serve a caller other than this window's
// own list. Null text is treated as empty and returns the whole index.
void CSmartKeyboardWnd::SearchInto(const char* text, CKeyWizardArray& out)
{
    CString lowered(CStringA(text != nullptr ? text : ""));
    lowered.MakeLower();
    Match(lowered, out);
}

// Fails when the selected position holds no record, as with empty results, or when the main window
// does not implement CKeyboardDispatch. The record is copied out first, so it stays intact if the
// results change while the command runs.
bool CSmartKeyboardWnd::RunSelection()
{
    KEYWIZARDREC r;
    if (!m_results.GetAt(m_nFirst + m_nSelected, r))
        return false;
    auto* frame = dynamic_cast<CKeyboardDispatch*>(AfxGetMainWnd());
    if (frame == nullptr)
        return false;
    const CString code(r.szCode, (int)std::char_traits<WCHAR>::length(r.szCode));
    // IsQuanZheng is asked before the plain type translation, because its securities take list
    // parameter 5 for Shanghai and 16 otherwise. Types above 12, such as the fixed commands from
    // 16 on, leave the frame's list fields alone. Both fields are set before the command is sent.
    if (r.nType <= 12 && CCommonFun::IsQuanZheng(r.wMarket, code)) {
        frame->m_nListKind = 0;
        frame->m_nListParam = r.wMarket == MARKET_SH ? 5 : 16;
    } else if (r.nType >= 0 && r.nType <= 12) {
        frame->m_nListKind = 0;
        frame->m_nListParam = CCommonFun::TranslateStockType(r.nType);
    }
    frame->ExecuteKeyboardCommand((UINT)r.nType, r.wMarket, r.szKey, r.szName);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The window

BOOL CSmartKeyboardWnd::Create(CWnd* parent, const RECT& rect, UINT id)
{
    LPCWSTR cls = AfxRegisterWndClass(12459, ::LoadCursorW(0, IDC_ARROW), 0, 0);
    return CWnd::Create(cls, u"QV_INNER_KB", WS_CHILD | WS_VSCROLL, rect, parent, id);
}

int CSmartKeyboardWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_imgSelected.Create(BMP_WIZARD_SELECTED, 16, 1, RGB(255, 255, 255));
    m_imgNormal.Create(BMP_WIZARD_NORMAL, 16, 1, RGB(255, 255, 255));
    return 0;
}

void CSmartKeyboardWnd::OnDestroy()
{
    delete m_pCodeFont;
    delete m_pNameFont;
    // Null pointers make the second delete in the destructor harmless.
    m_pCodeFont = m_pNameFont = nullptr;
    CWnd::OnDestroy();
}

void CSmartKeyboardWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0)
        return;
    // At least one row, whatever the height.
    m_nRows = std::clamp(cy / m_nRowHeight, 1, 64);
    // Scaling by cy spreads the remainder, so rows meet without gaps and the last one ends at the
    // bottom edge: height 100 with 3 rows gives edges 0, 33, 66 and 100.
    for (int i = 0; i < m_nRows; ++i)
        m_rcRows[i].SetRect(0, i * cy / m_nRows, cx, (i + 1) * cy / m_nRows);
    CClientDC dc(this);
    if (m_memDC.GetSafeHdc() != 0) {
        m_memDC.SelectObject(m_pOldBitmap);
        m_memDC.DeleteDC();
        m_memBitmap.DeleteObject();
    }
    m_memDC.CreateCompatibleDC(&dc);
    m_memBitmap.CreateCompatibleBitmap(&dc, cx, cy);
    m_pOldBitmap = m_memDC.SelectObject(&m_memBitmap);
    CRect half(0, 0, std::max(1, cx / 2), std::max(1, m_rcRows[0].Height() - 2));
    CCommonFun::CreateMatchFont(&dc, &m_pNameFont, half, u"宋体", u"上证指数", false, false);
    CRect full(0, 0, std::max(1, cx / 2), std::max(1, m_rcRows[0].Height()));
    CCommonFun::CreateMatchFont(&dc, &m_pCodeFont, full, u"Arial Bold", u"888888", false, true);
    m_nSelected = std::min(m_nSelected, m_nRows - 1);
    ResetScrollBar();
}

void CSmartKeyboardWnd::Paint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    const int n = m_results.GetCount();
    if (n == 0) {
        CFont* old = dc->SelectObject(m_pNameFont);
        dc->SetTextColor(RGB(0, 0, 0));
        CRect middle = m_rcRows[m_nRows / 2];
        dc->DrawText(u"输入代码无效 !", -1, &middle, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->SelectObject(old);
        return;
    }
    for (int row = 0; row < m_nRows; ++row) {
        KEYWIZARDREC r;
        if (!m_results.GetAt(m_nFirst + row, r))
            break;
        const CRect& box = m_rcRows[row];
        const bool selected = row == m_nSelected;
        if (selected)
            dc->FillSolidRect(&box, RGB(0x80, 0x80, 0xC0));
        dc->SetTextColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        int x = box.left + 2;
        if (r.nImage >= 0) {
            CImageList& images = selected ? m_imgSelected : m_imgNormal;
            images.Draw(dc, r.nImage, CPoint(x, box.top + (box.Height() - 16) / 2), ILD_TRANSPARENT);
            x += 16;
        }
        const int middle = box.left + box.Width() / 2;
        // The code starts 24 pixels from the left with a picture and 8 without. The name's box
        // begins 6 pixels before the middle, where the code's box ends, so the two overlap by that
        // much.
        CRect code(x + 6, box.top, middle, box.bottom);
        CFont* old = dc->SelectObject(m_pCodeFont);
        dc->DrawText(r.szCode, -1, &code, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        CRect name(middle - 6, box.top, box.right, box.bottom);
        dc->SelectObject(m_pNameFont);
        dc->DrawText(r.szName, -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The previous font goes back so that the list's own fonts are not selected when OnDestroy
        // deletes them while the memory DC still exists.
        dc->SelectObject(old);
        if (selected)
            dc->DrawFocusRect(&box);
    }
}

void CSmartKeyboardWnd::OnPaint()
{
    // CPaintDC has to be made even when there is nothing to copy, because it validates the window;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_memDC.GetSafeHdc() == 0)
        return;
    Paint(&m_memDC);
    CRect client;
    GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
}

BOOL CSmartKeyboardWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSmartKeyboardWnd::ResetScrollBar()
{
    if (m_hWnd == 0)
        return;
    const int n = m_results.GetCount();
    SCROLLINFO si {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Scroll positions count from 1, and SyncScrollBar sets the position of the selected record
    // rather than of the top row: first 20 and selected 3 give 24.
    si.nMin = 1;
    si.nMax = std::max(1, n);
    si.nPage = (UINT)m_nRows;
    si.nPos = 1;
    SetScrollInfo(SB_VERT, &si, TRUE);
    ShowScrollBar(SB_VERT, n > m_nRows);
}

void CSmartKeyboardWnd::SyncScrollBar()
{
    if (m_hWnd == 0)
        return;
    const int pos = m_nFirst + m_nSelected + 1;
    if (GetScrollPos(SB_VERT) != pos)
        SetScrollPos(SB_VERT, pos, TRUE);
    Invalidate(FALSE);
}

void CSmartKeyboardWnd::SetScrollState(int first, int selected)
{
    m_nFirst = first;
    m_nSelected = selected;
    SyncScrollBar();
}

void CSmartKeyboardWnd::NavigateKey(UINT key)
{
    const int n = m_results.GetCount();
    const int r = m_nRows;
    int& t = m_nFirst;
    int& s = m_nSelected;
    switch (key) {
    case VK_UP:
        if (s > 0)
            --s;
        else if (t > 0)
            --t;
        break;
    case VK_DOWN:
        if (s < r - 1 && t + s + 1 < n)
            ++s;
        else if (s == r - 1 && t + s + 1 < n)
            ++t;
        break;
    case VK_PRIOR:
        if (t == 0)
            s = 0;
        else
            t = std::max(t - r, 0);
        break;
    case VK_NEXT:
        // A page down keeps the selected row if the new page has one there. With 25 results and 10
        // rows, first goes 0, 10, 20, where selected is at most 4; one more press selects row 4,
        // the last result.
        if (t + r < n) {
            t += r;
            s = std::min(s, n - 1 - t);
        } else if (n > 0)
            s = n - 1 - t;
        break;
    case VK_HOME: t = s = 0; break;
    case VK_END:
        if (n == 0)
            break; // nothing to select
        if (n - 1 < t + r)
            s = n - 1 - t;
        else {
            // The last page starts at a multiple of the row count: 25 results and 10 rows give
            // first 20, selected 4. When the division is exact the product equals n, so the limit
            // n - 1 applies, and 30 results give first 29, selected 0.
            t = std::min(r * (n / r), n - 1);
            s = n - 1 - t;
        }
        break;
    default: return;
    }
    SyncScrollBar();
}

void CSmartKeyboardWnd::HideWizard()
{
    // The list shows with the popup: hiding one hides both.
    if (CWnd* parent = GetParent())
        parent->ShowWindow(SW_HIDE);
    else if (m_hWnd != 0)
        ShowWindow(SW_HIDE);
}

// F10 comes as a system key; like the other function keys it is the main window's.
void CSmartKeyboardWnd::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_F10 && !(flags & KF_ALTDOWN))
        OnKeyDown(key, repeat, flags);
    else
        Default();
}

void CSmartKeyboardWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CWnd* main = AfxGetMainWnd();
    if (key >= VK_F1 && key <= VK_F10) {
        if (main != nullptr)
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
        return;
    }
    // The list takes no typed text itself. Focus moves to the parent's control 1 before the key is
    // passed on, so the following keys reach it directly.
    if ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
        if (CWnd* parent = GetParent())
            if (CWnd* input = parent->GetDlgItem(1)) {
                input->SetFocus();
                input->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
            }
        return;
    }
    switch (key) {
    case VK_TAB:
        if (main != nullptr)
            main->SendMessage(WM_KEYDOWN, key, (LPARAM)((flags << 16) | repeat));
        return;
    case VK_RETURN:
        // Hidden first, so the popup is gone while the command runs; it also closes when there is
        // no record to run.
        HideWizard();
        RunSelection();
        return;
    case VK_ESCAPE: HideWizard(); return;
    default: NavigateKey(key); return;
    }
}

void CSmartKeyboardWnd::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    switch (code) {
    case SB_LINEUP: NavigateKey(VK_UP); break;
    case SB_LINEDOWN: NavigateKey(VK_DOWN); break;
    case SB_PAGEUP: NavigateKey(VK_PRIOR); break;
    case SB_PAGEDOWN: NavigateKey(VK_NEXT); break;
    case SB_TOP: NavigateKey(VK_HOME); break;
    case SB_BOTTOM: NavigateKey(VK_END); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Selecting row 0 makes the synced position first + 1, which is the thumb's own position:
        // 24 gives first 23 and 24 again. The inner max keeps the upper limit at 0 for empty
        // results.
        m_nFirst = std::clamp((int)pos - 1, 0, std::max(0, m_results.GetCount() - 1));
        m_nSelected = 0;
        SyncScrollBar();
        break;
    default: break;
    }
}

// May return a row below the last result, so callers also compare m_nFirst + row with the count.
int CSmartKeyboardWnd::RowAt(CPoint point) const
{
    for (int i = 0; i < m_nRows; ++i)
        if (m_rcRows[i].PtInRect(point))
            return i;
    return -1;
}

void CSmartKeyboardWnd::OnLButtonDown(UINT, CPoint point)
{
    const int row = RowAt(point);
    if (row >= 0 && m_nFirst + row < m_results.GetCount()) {
        m_nSelected = row;
        SyncScrollBar();
    }
    // Capture keeps mouse moves coming when the pointer leaves the window, and the 32 ms timer
    // repeats the step while it rests outside.
    SetCapture();
    m_bCapture = true;
    SetTimer(1, 32, nullptr);
}

void CSmartKeyboardWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bCapture)
        return;
    CRect client;
    GetClientRect(&client);
    // Above the window the list moves up and below it down; a move steps at once and OnTimer goes
    // on from the stored key. Back inside, 0 stops the repeat.
    m_nRepeatKey = point.y < client.top ? VK_UP : point.y >= client.bottom ? VK_DOWN : 0;
    if (m_nRepeatKey != 0)
        NavigateKey((UINT)m_nRepeatKey);
    else if (const int row = RowAt(point); row >= 0 && m_nFirst + row < m_results.GetCount() && row != m_nSelected) {
        m_nSelected = row;
        SyncScrollBar();
    }
}

void CSmartKeyboardWnd::OnTimer(UINT_PTR id)
{
    if (id == 1 && m_bCapture && m_nRepeatKey != 0)
        NavigateKey((UINT)m_nRepeatKey);
}

void CSmartKeyboardWnd::OnLButtonUp(UINT, CPoint)
{
    // The release after a double-click has no drag to end, because OnLButtonDblClk does not start
    // one.
    if (!m_bCapture)
        return;
    m_bCapture = false;
    m_nRepeatKey = 0;
    KillTimer(1);
    ReleaseCapture();
}

void CSmartKeyboardWnd::OnLButtonDblClk(UINT, CPoint point)
{
    const int row = RowAt(point);
    if (row < 0 || m_nFirst + row >= m_results.GetCount())
        return;
    m_nSelected = row;
    HideWizard();
    RunSelection();
}

void CSmartKeyboardWnd::OnRButtonDown(UINT, CPoint) { HideWizard(); }

BOOL CSmartKeyboardWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    NavigateKey(delta < 0 ? VK_DOWN : VK_UP);
    return TRUE;
}

// Closing hides the window and does not destroy it, so index and results stay for the next use.
void CSmartKeyboardWnd::OnClose() { HideWizard(); }
