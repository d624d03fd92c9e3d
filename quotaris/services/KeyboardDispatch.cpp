/*
 * Turns wizard results and function keys into page openings and unit broadcasts.
 * ExecuteKeyboardCommand sorts by type number: securities go to OpenSecurity, short codes to
 * RunShortCode, and periods and indicators straight out as broadcasts. Function keys take the same
 * path, since HandleKeyDown translates most of them into type 32 short codes. The current security
 * and the current index are remembered separately, and m_bIndexPage says which of them
 * OpenCurrentOnTab works on. Opening a security stores this state first, then opens the page, then
 * broadcasts the stock.
 */
#include "quotaris/services/KeyboardDispatch.h"

#include <cstring>

#include "platform/Input.h"
#include "platform/Messages.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/UnitCommands.h"
#include "tickvault/CommonFun.h"
#include "tickvault/QuoteMng.h"

namespace {

// The classified-quote tabs of each list id: its tab title and page id.
struct ListTab
{
    int id;
    const char16_t* tab;
    int page;
};

const ListTab kListTabs[] = {
    {2, u"上证A 股", 2},  {3, u"上证B 股", 2}, {13, u"深证A 股", 3}, {14, u"深证B 股", 3},   {4, u"上证基金", 2},
    {15, u"深证基金", 3}, {6, u"上证债券", 2}, {17, u"深证债券", 3}, {38, u"深证中小板", 3},
};

// A linear search that gives null for an unknown id. RunShortCode uses the result unchecked, so
// every id in kDigitLists and kSixtyLists must have a row in kListTabs.
const ListTab* TabOf(int id)
{
    for (const ListTab& t : kListTabs)
        if (t.id == id)
            return &t;
    return nullptr;
}

// The list ids behind "1" to "9", and behind "61"..."69", "81"..."89", "21"..."29".
const int kDigitLists[9] = {2, 3, 13, 14, 6, 17, 4, 15, 38};
// Differs from the single-digit order in slots 4 to 7: "5" leads to list 6, while "65" leads to
// list 4.
const int kSixtyLists[9] = {2, 3, 13, 14, 4, 15, 6, 17, 38};
const int kTwentyLists[9] = {2, 3, 13, 14, 6, 17, 4, 15, 38};

// "p1".."p9" for a prefix p: the digit's position 0..8, else -1.
int TwoDigitSlot(const CString& code, WCHAR prefix)
{
    // Both characters are checked, so the result can index a nine-entry table directly: "65" with
    // prefix '6' gives 4, while "60" and "6" give -1.
    if (code.GetLength() != 2 || code[0] != prefix || code[1] < u'1' || code[1] > u'9')
        return -1;
    return code[1] - u'1';
}

} // namespace

// Starts with a security and an index in place, so that OpenCurrentOnTab and type 38 have
// something to broadcast before the first wizard result.
CKeyboardDispatch::CKeyboardDispatch()
    : m_strCurCode(u"600000"), m_nCurMarket(MARKET_WORD_SH), m_strIndexCode(u"000001"), m_nIndexMarket(MARKET_WORD_SH)
{}

bool CKeyboardDispatch::IsIndex(int market, const CString& code)
{
    return CCommonFun::IsZhiShu((unsigned short)market, code);
}

// The record lives on this stack frame and travels as a pointer, so a receiver must copy whatever
// it wants to keep. The same holds for the other broadcasts here.
void CKeyboardDispatch::BroadcastSetStock(const CString& code, int market)
{
    UNIT_SETSTOCK record;
    record.strCode = code;
    record.nMarket = market;
    BroadcastUnitCommand(UCMD_SETSTOCK, (LPARAM)&record);
}

void CKeyboardDispatch::SelectTab(int pageId, LPCWSTR name, bool select)
{
    UNIT_SELECTTAB record;
    record.nMode = 1;
    record.nPageId = pageId;
    // Longer titles are cut: at most 31 characters go into the record.
    const size_t n = name != nullptr ? std::char_traits<WCHAR>::length(name) : 0;
    std::memcpy(record.szName, name, (n < 31 ? n : 31) * sizeof(WCHAR));
    record.bSelect = select;
    BroadcastUnitCommand(UCMD_SELECTTAB, (LPARAM)&record);
}

void CKeyboardDispatch::ShowList(int kind, int id, int sortField, bool order)
{
    UNIT_SHOWLIST record;
    record.nKind = kind;
    record.nListId = id;
    record.nSortField = sortField;
    record.bOrder = order;
    BroadcastUnitCommand(UCMD_SHOWLIST, (LPARAM)&record);
}

void CKeyboardDispatch::OpenPageTab(LPCWSTR page, LPCWSTR tab)
{
    // Remembered for short code "05", which chooses between two tabs by comparing this title. Code
    // that calls SelectTab directly leaves it as it was, unless it sets the title itself.
    m_strCurTab = tab;
    OpenNamedPage(page);
    SelectTab(-1, tab, false);
    FocusActiveChild();
}

// Opens the index page when an index is allowed and IsIndex agrees, otherwise the stock page. An
// index leaves the current and previous security untouched, so both subjects survive a switch
// between the pages. With a null tab the page opens without a tab selection and m_strCurTab keeps
// its value.
void CKeyboardDispatch::OpenSecurity(int market, const CString& code, bool asIndexAllowed, bool savePrev, LPCWSTR tab)
{
    market &= 0xFFFF;
    if (asIndexAllowed && IsIndex(market, code)) {
        m_nIndexMarket = market;
        m_strIndexCode = code;
        m_bIndexPage = 1;
        if (tab != nullptr)
            OpenPageTab(u"大盘分析", tab);
        else
            OpenNamedPage(u"大盘分析");
        BroadcastSetStock(m_strIndexCode, m_nIndexMarket);
        return;
    }
    // Must run before the current security is overwritten below, or the previous one would simply
    // repeat the new one.
    if (savePrev) {
        m_nPrevMarket = m_nCurMarket;
        m_strPrevCode = m_strCurCode;
    }
    m_strCurCode = code;
    m_nCurMarket = market;
    m_bIndexPage = 0;
    if (tab != nullptr)
        OpenPageTab(u"个股分析", tab);
    else
        OpenNamedPage(u"个股分析");
    BroadcastSetStock(m_strCurCode, m_nCurMarket);
}

// Keeps the subject and changes only the tab. The stock or index is broadcast again after the page
// has been opened.
void CKeyboardDispatch::OpenCurrentOnTab(LPCWSTR tab)
{
    OpenPageTab(m_bIndexPage ? u"大盘分析" : u"个股分析", tab);
    if (m_bIndexPage)
        BroadcastSetStock(m_strIndexCode, m_nIndexMarket);
    else
        BroadcastSetStock(m_strCurCode, m_nCurMarket);
}

void CKeyboardDispatch::ShowFavoritePage()
{
    OpenNamedPage(u"分类报价");
    SelectTab(1, u"自选股", true);
    ShowList(LISTKIND_FAVORITE0, 0, 0, true);
}

bool CKeyboardDispatch::ExecuteKeyboardCommand(UINT type, int market, LPCWSTR code, LPCWSTR keyword)
{
    const CString text = code != nullptr ? CString(code) : CString();
    // Types 0 and 1 may turn out to be an index; 2 to 12 are opened as a security without asking
    // IsIndex. Both ranges save the previous security, unlike types 17 and 39.
    if (type <= 1)
        OpenSecurity(market, text, true, true, nullptr);
    else if (type <= 12)
        OpenSecurity(market, text, false, true, nullptr);
    else if (type == 16 || type == 32 || type == 40 || type == 41)
        RunShortCode(type, text);
    else if (type == 17)
        OpenSecurity(market, text, true, false, u"分时走势");
    else if (type >= 20 && type <= 24) {
        // Types 20 to 24 become 1 to 5 in the second field, so type 22 sends {9, 3}.
        UNIT_SETPERIOD period {9, (int)type - 19};
        BroadcastUnitCommand(UCMD_SETPERIOD, (LPARAM)&period);
    } else if (type >= 26 && type <= 30) {
        static const int minutes[5] = {5, 15, 30, 60, 120};
        UNIT_SETPERIOD period {8, minutes[type - 26]};
        BroadcastUnitCommand(UCMD_SETPERIOD, (LPARAM)&period);
    } else if (type == 38)
        BroadcastSetStock(m_strCurCode, m_nCurMarket);
    else if (type == 39) {
        // The security is opened and broadcast first; a recognised keyword then adds one more
        // command for it. Other keywords add nothing.
        OpenSecurity(market, text, true, false, u"技术分析");
        const CString word = keyword != nullptr ? CString(keyword) : CString();
        if (word == u"PDMM" || word == u"DXMM") {
            UNIT_SETPERIOD period {9, 1};
            BroadcastUnitCommand(UCMD_SETPERIOD, (LPARAM)&period);
        } else if (word == u"SMX") {
            // The same record that type 457 sends, since 457 - 412 = 45.
            UNIT_SHOWINDICATOR show {0, 45};
            BroadcastUnitCommand(UCMD_SHOWINDICATOR, (LPARAM)&show);
        }
    } else if (type >= 412 && type <= 611) {
        // The indicator number is the offset from 412, so the range covers 0 to 199.
        UNIT_SHOWINDICATOR show {0, (int)type - 412};
        BroadcastUnitCommand(UCMD_SHOWINDICATOR, (LPARAM)&show);
    }
    return false;
}

void CKeyboardDispatch::RunShortCode(UINT type, const CString& code)
{
    if (type == 16) {
        const int slot = TwoDigitSlot(code, u'6');
        if (slot < 0)
            return;
        // For "65" the slot is 4, the list id 4, and the row found selects page 2 with its fund
        // tab.
        const ListTab* t = TabOf(kSixtyLists[slot]);
        OpenNamedPage(u"分类报价");
        SelectTab(t->page, t->tab, true);
        ShowList(LISTKIND_SYSTEM, t->id, 0, true);
        return;
    }
    if (type == 40) {
        const int slot = TwoDigitSlot(code, u'8');
        if (slot < 0)
            return;
        // This family shares the table of the "6x" codes but selects no tab and passes false as
        // the order.
        OpenNamedPage(u"综合排名");
        ShowList(LISTKIND_SYSTEM, kSixtyLists[slot], 0, false);
        return;
    }
    if (type == 41) {
        OpenNamedPage(u"3x3股同列");
        SelectTab(-1, u"多股同列", false);
        // The list must be stored before the paging messages below go out. A code that is not "21"
        // to "29" keeps the list chosen earlier and still restarts the paging.
        const int slot = TwoDigitSlot(code, u'2');
        if (slot >= 0) {
            m_nListParam = kTwentyLists[slot];
            m_nListKind = 0;
        }
        SendHelperMessage(WM_HELPER_RESTARTPAGING, 0, 0);
        SendHelperMessage(WM_KEYDOWN, VK_NEXT, 0);
        return;
    }

    // Type 32.
    if (code == u"01")
        OpenCurrentOnTab(u"逐笔明细");
    else if (code == u"02")
        OpenCurrentOnTab(u"分价成交");
    else if (code == u"03")
        ExecuteKeyboardCommand(17, MARKET_WORD_SH, u"000001", nullptr);
    else if (code == u"04")
        ExecuteKeyboardCommand(17, MARKET_WORD_SZ, u"399001", nullptr);
    else if (code == u"05") {
        // Toggles between two tabs without opening a page. Any other remembered tab, or none yet,
        // leads to 分时走势 first.
        const CString tab = m_strCurTab == u"分时走势" ? CString(u"技术分析") : CString(u"分时走势");
        SelectTab(-1, tab, false);
        m_strCurTab = tab;
        FocusActiveChild();
    } else if (code == u"06")
        ShowFavoritePage();
    else if (code == u"08")
        SendKeyToActiveView(VK_F8);
    else if (code == u"10")
        OpenCurrentOnTab(u"基本资料");
    else if (code == u"M" || code == u"m")
        RunCommand(ID_BAND_SIGNALS);
    else if (code == u"X" || code == u"x")
        RunCommand(ID_LIFE_LINE);
    else if (code == u"71")
        RunCommand(ID_SH_ANNOUNCEMENTS);
    else if (code == u"72")
        RunCommand(ID_SZ_ANNOUNCEMENTS);
    else if (code.GetLength() == 1 && code[0] >= u'1' && code[0] <= u'9') {
        // The range test above keeps the index within 0 to 8. "71" and "72" were matched earlier
        // and could not arrive here anyway, being two characters long.
        const ListTab* t = TabOf(kDigitLists[code[0] - u'1']);
        OpenNamedPage(u"分类报价");
        SelectTab(t->page, t->tab, true);
        ShowList(LISTKIND_SYSTEM, t->id, 7, false);
    }
}

void CKeyboardDispatch::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Indexed by distance from VK_F1, so the order matters: F3 gives index 2 and runs "03".
    static const char16_t* const fkeys[] = {u"01", u"02", u"03", u"04", u"05", u"06"};
    if (key == VK_ESCAPE)
        ReturnToPrevPage();
    else if (key >= VK_F1 && key <= VK_F6)
        ExecuteKeyboardCommand(32, 0, fkeys[key - VK_F1], nullptr);
    else if (key == VK_F8)
        ExecuteKeyboardCommand(32, 0, u"08", nullptr);
    else if (key == VK_F10)
        OpenCurrentOnTab(u"基本资料");
    else if ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9))
        ForwardKeyToWizard(key, (LPARAM)((flags << 16) | repeat));
}

void CKeyboardDispatch::ReturnToPrevPage()
{
    // Without an active child there is no page to return from, and an empty previous name also
    // leaves everything in place.
    if (!HasActiveChild())
        return;
    const CString name = GetPrevPage();
    if (!name.IsEmpty())
        ActivatePage(name);
}
