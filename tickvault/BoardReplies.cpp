// Replies that fill the quote manager's tables: the server's pools, its board lists and the
// ex-rights events of one stock.
#include <cstring>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "tickvault/CommonFun.h"
#include "tickvault/EngineInternals.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/TickvaultHelper.h"

namespace {

struct BoardName
{
    int id;
    const WCHAR* name;
    bool pool;  // given to boards made for pool lists
    bool board; // given to boards made for board lists
};

// The two flags tell which kind of reply a row serves: 211 gets its name only from a pool reply,
// 208 only from a board reply, and 200 from both.
const BoardName kBoardNames[] = {
    {200, u"Kavor主力股票池", true, true},
    {201, u"Kavor短线股票池", true, true},
    {202, u" B/S选股结果", true, true},
    {203, u"今日出现波段密码B点", true, true},
    {204, u"今日出现波段密码S点", true, true},
    {205, u"昨日出现B点", true, true},
    {206, u"昨日出现S点", true, true},
    {208, u"今日出现短线密码B点", false, true},
    {209, u"今日出现短线密码S点", false, true},
    {210, u"Kavor超短线股票池", true, true},
    {211, u"红区股票池", true, false},
    {212, u"短线红区股票池", true, false},
    {213, u"继续持股", false, true},
    {214, u"短线继续持股", false, true},
    {215, u"量价突破", true, true},
};

// Takes the first row that has the id and serves this kind of reply. Without one, the name stays
// as the constructor left it and the board still goes into the list.
void SetBoardName(BANKUAIDATA& board, int id, bool pool)
{
    for (const BoardName& n : kBoardNames) {
        if (n.id != id || !(pool ? n.pool : n.board))
            continue;
        const CStringA ansi(n.name);
        std::strncpy(board.name, ansi, sizeof(board.name) - 1);
        return;
    }
}

} // namespace

// Reads the request number at offset 3, the board id at 7, the extra value at 11, the member count
// at 15 and the members from 19. A count of 0 only closes the request and leaves a board already
// held as it was.
void CRecvDataEngine::OnPoolOrBoard(const BYTE* body, size_t, bool pool)
{
    const int32_t ask = tv::GetI32(body + 3);
    const int id = tv::GetU16(body + 7);
    const int count = tv::GetI32(body + 15);
    if (count == 0) {
        DelMsgIndex(ask, true);
        return;
    }
    if (m_pQuoteMng == nullptr)
        return;
    // A board already held keeps its name and type; only its members and extra are replaced below.
    BANKUAIDATA* board = m_pQuoteMng->FindBkRecord(id);
    if (board == nullptr) {
        board = new BANKUAIDATA();
        board->type = BKTYPE_POOL;
        board->id = id;
        SetBoardName(*board, id, pool);
        if (!m_pQuoteMng->InsertBkRecord(board)) {
            delete board;
            return;
        }
    }
    board->members.RemoveAll();
    board->extra = tv::GetI32(body + 11);

    // Stays null for a board reply and for a pool id outside s_poolIds; the members are then still
    // stored, but without entry values.
    CArray<StockPoolInfo>* poolList = nullptr;
    for (int i = 0; pool && i < CQuoteMng::POOL_COUNT; ++i)
        if (CQuoteMng::s_poolIds[i] == id)
            poolList = &m_pQuoteMng->m_poolLists[i];
    if (poolList != nullptr)
        poolList->RemoveAll();

    const BYTE* members = body + 19;
    for (int k = 0; k < count; ++k) {
        if (pool) {
            StockPoolInfo info;
            std::memcpy(&info, members + sizeof(StockPoolInfo) * (size_t)k, sizeof(info));
            info.stock.code[sizeof(info.stock.code) - 1] = 0;
            board->members.Add(info.stock);
            if (poolList != nullptr)
                poolList->Add(info);
        } else {
            tagStockID stock;
            std::memcpy(&stock, members + 4 * (size_t)k, 4);
            stockDefine s;
            std::memset(&s, 0, sizeof(s));
            s.market = stock.market;
            s.index = stock.index;
            // The reply carries only market and index. If no quote record is found for them, the
            // code stays empty from the memset above.
            if (QUOTEREC* rec = m_pQuoteMng->FindRecord(stock.market, stock.index))
                std::memcpy(s.code, rec->code, sizeof(s.code) - 1);
            board->members.Add(s);
        }
    }

    char name[sizeof(board->name) + 1] = {};
    std::memcpy(name, board->name, sizeof(board->name));
    CString text;
    text.Format(u"收到最新更新“%s”数据", (LPCWSTR)CString(name));
    AfxMessageBox(text);

    const int i = GetMsgIndex(ask);
    if (i >= 0 && m_slots[i].msg.hWnd != 0) {
        // lParam is the board id, no body.
        const int outer = m_nNotifyLength;
        // The send returns after the window has handled the message, so the old length is put back
        // for a notification that may enclose this one.
        m_nNotifyLength = -1;
        SendMessageW(m_slots[i].msg.hWnd, WM_DATA_NOTIFY, (WPARAM)m_slots[i].msg.nType, (LPARAM)id);
        m_nNotifyLength = outer;
    }
    if (pool)
        m_pQuoteMng->SavePoolList();
    DelMsgIndex(ask, true);
}

// The stock id stands at offset 7, the count at 11 and the 20-byte records from 15, so record k
// starts at 15 + 20 x k.
void CRecvDataEngine::OnCqData(const BYTE* body, size_t)
{
    if (m_pQuoteMng == nullptr)
        return;
    tagStockID stock;
    std::memcpy(&stock, body + 7, sizeof(stock));
    const int count = tv::GetI32(body + 11);
    // The records are copied: the quote manager may keep them beyond the delivery.
    std::vector<tagRCV_POWER_STRUCTEx> records((size_t)count);
    if (count > 0)
        std::memcpy(records.data(), body + 15, sizeof(tagRCV_POWER_STRUCTEx) * (size_t)count);
    m_pQuoteMng->SetCqcxData(records.data(), count, stock);
}
