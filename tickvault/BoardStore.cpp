/*
 * Loads, saves and searches the quote manager's boards, pools and favourite folders. Board and
 * pool files are unscrambled, turned into ANSI text, parsed and stored as records in m_arBanKuai,
 * with the pools' entry values in m_poolLists at the same positions as the members; saving goes
 * the same way back. Folders travel between m_arZiDing and the settings instead. Both arrays own
 * their records, so a pointer obtained from a search is dead once its record is removed or the
 * list is reloaded. The stored forms hold market and code but no index, which has to be looked up
 * again after loading.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Saturate.h"
#include "tickvault/BoardScrambler.h"
#include "tickvault/CalendarMath.h"
#include "tickvault/CommonFun.h"
#include "tickvault/FileStore.h"
#include "tickvault/Profile.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/StoreParsers.h"
#include "tickvault/TickvaultContext.h"

namespace tv {

namespace {

// Text without a leading number, an empty field included, gives 0; "12x" gives 12.
int ToInt(const std::string& s) { return (int)strtol(s.c_str(), nullptr, 10); }

// Bytes of at most `limit` that do not end inside a two-byte GBK character.
std::string CutAnsi(const std::string& s, size_t limit)
{
    size_t i = 0;
    while (i < s.size()) {
        // A byte from 0x81 up takes the next byte with it. With a limit of 31, sixteen two-byte
        // characters are cut after the fifteenth: 30 + 2 would pass 31, so 30 bytes are kept.
        const size_t w = ((unsigned char)s[i] >= 0x81 && i + 1 < s.size()) ? 2 : 1;
        if (i + w > limit)
            break;
        i += w;
    }
    return s.substr(0, i);
}

} // namespace

// The board text after unscrambling, as ANSI: one board per LF-ended line. Exposed for the
// fuzz target.
void ParseBoardText(const std::string& text, bool pools, std::vector<ParsedBoard>& out)
{
    out.clear();
    size_t pos = 0;
    for (;;) {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string::npos)
            break; // a last line without a line feed is not read
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        // A line is id;type;extra;name;members; and semi holds the positions of its separators. A
        // carriage return before the line feed stands behind the fifth one and is therefore
        // ignored.
        size_t semi[5] = {};
        size_t at = 0;
        int found = 0;
        for (; found < 5; ++found) {
            const size_t s = line.find(';', at);
            if (s == std::string::npos)
                break;
            semi[found] = s;
            at = s + 1;
        }
        if (found < 4)
            return; // a malformed line ends the file; the boards read so far stay
        ParsedBoard b;
        b.id = ToInt(line.substr(0, semi[0]));
        b.type = ToInt(line.substr(semi[0] + 1, semi[1] - semi[0] - 1));
        b.extra = ToInt(line.substr(semi[1] + 1, semi[2] - semi[1] - 1));
        b.name = CutAnsi(line.substr(semi[2] + 1, semi[3] - semi[2] - 1), 31);
        // With only four separators the name is complete but the member list is not closed, so the
        // board is kept without members.
        if (found == 5) {
            const std::string members = line.substr(semi[3] + 1, semi[4] - semi[3] - 1);
            size_t m = 0;
            for (;;) {
                const size_t dot = members.find('.', m);
                if (dot == std::string::npos)
                    break;
                // A board member is "market.code:", a pool member "market.code.value1.value2:". In
                // a pool file "0.000001.7.123400:" gives value1 7 and value2 123400, an entry
                // price of 12.34. A member that is cut short ends the list, and those before it
                // stay.
                const size_t codeEnd = members.find(pools ? '.' : ':', dot + 1);
                if (codeEnd == std::string::npos)
                    break;
                stockDefine s {};
                s.index = -1;
                const int market = ToInt(members.substr(m, dot - m));
                // Both 0 and MARKET_SZ are read as MARKET_SZ; any other number becomes MARKET_SH.
                s.market = market == MARKET_SZ || market == 0 ? MARKET_SZ : MARKET_SH;
                // At most six characters are taken, so the zeroed rest of the field ends the code.
                const std::string code = members.substr(dot + 1, std::min<size_t>(codeEnd - dot - 1, 6));
                memcpy(s.code, code.data(), code.size());
                int v1 = 0, v2 = 0;
                if (pools) {
                    const size_t dot2 = members.find('.', codeEnd + 1);
                    if (dot2 == std::string::npos)
                        break;
                    const size_t end = members.find(':', dot2 + 1);
                    if (end == std::string::npos)
                        break;
                    v1 = ToInt(members.substr(codeEnd + 1, dot2 - codeEnd - 1));
                    v2 = ToInt(members.substr(dot2 + 1, end - dot2 - 1));
                    m = end + 1;
                } else {
                    m = codeEnd + 1;
                }
                b.members.push_back(s);
                // Kept in step with members: LoadBanKuaiFile reads both lists with the same
                // position. In a board file the pair is 0, 0.
                b.values.emplace_back(v1, v2);
            }
        }
        out.push_back(std::move(b));
    }
}

BoardScrambleKey CurrentBoardScrambleKey();

namespace {

// Accepts one to ten digits after an optional minus sign in the range from (included) to to
// (excluded). An empty range and a lone "-" fail.
bool IsNumber(const std::string& s, size_t from, size_t to)
{
    if (from < to && s[from] == '-')
        ++from;
    if (from >= to || to - from > 10)
        return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

bool IsCode(const std::string& s, size_t from, size_t to)
{
    if (from >= to || to - from > 10)
        return false;
    for (size_t i = from; i < to; ++i)
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')))
            return false;
    return true;
}

// Stricter than ParseBoardText: all five separators must be there and the fifth must end the line.
// "12;1;0;X;0.000001:;" passes as a board line, and an empty member list passes too. The name is
// not checked.
bool IsBoardLine(const std::string& line, bool pools)
{
    size_t semi[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        semi[i] = line.find(';', at);
        if (semi[i] == std::string::npos)
            return false;
        at = semi[i] + 1;
    }
    if (at != line.size() || !IsNumber(line, 0, semi[0]) || !IsNumber(line, semi[0] + 1, semi[1]) ||
        !IsNumber(line, semi[1] + 1, semi[2]))
        return false;
    // The members: each ended by ':', its parts joined by '.'.
    size_t m = semi[3] + 1;
    while (m < semi[4]) {
        const size_t end = line.find(':', m);
        if (end == std::string::npos || end > semi[4])
            return false;
        size_t dots[3];
        int n = 0;
        for (size_t i = m; i < end; ++i)
            if (line[i] == '.') {
                // A further dot is refused before it could be written past the end of dots.
                if (n == 3)
                    return false;
                dots[n++] = i;
            }
        // The count is tested first, so the later conditions read only positions in dots that have
        // been filled.
        if (n != (pools ? 3 : 1) || !IsNumber(line, m, dots[0]) || !IsCode(line, dots[0] + 1, pools ? dots[1] : end))
            return false;
        if (pools && (!IsNumber(line, dots[1] + 1, dots[2]) || !IsNumber(line, dots[2] + 1, end)))
            return false;
        m = end + 1;
    }
    return true;
}

} // namespace

// Tells whether the bytes form a complete board or pool file. It unscrambles a copy, so the
// caller's bytes stay as they are, and converts the text as LoadBanKuaiFile does. Where loading
// would skip or stop early, this returns false: an odd UTF-16 length, a zero character, an empty
// text or a line of the wrong form.
bool IsWholeBoardFile(const BYTE* data, size_t size, bool pools)
{
    std::vector<BYTE> bytes(data, data + size);
    ScrambleBoardBytes(bytes.data(), bytes.size(), CurrentBoardScrambleKey());
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        if (bytes.size() % 2 != 0)
            return false;
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
        if (wide.find(u'\0') != std::u16string::npos)
            return false;
        const CStringA ansi(CString(wide.c_str(), (int)wide.size()));
        text.assign((const char*)ansi, (size_t)ansi.GetLength());
    } else {
        text.assign((const char*)bytes.data(), bytes.size());
    }
    // The last line must end in a line feed, because ParseBoardText would leave it unread
    // otherwise.
    if (text.empty() || text.back() != '\n' || text.find('\0') != std::string::npos)
        return false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        // IsBoardLine wants the fifth separator to be the last character, so the carriage return
        // written by SaveBoardText has to go first.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!IsBoardLine(line, pools))
            return false;
    }
    return true;
}

// Reads the setting at each call. Loading and saving both use it, so a file written under one key
// can be read back only while the setting gives that same key. A section that does not open, an
// empty value or a malformed one gives the default.
BoardScrambleKey CurrentBoardScrambleKey()
{
    BoardScrambleKey key = kDefaultBoardScrambleKey;
    CProfile profile;
    if (profile.OpenReadOnly(0, u"\\SysParam") != 0)
        return key;
    CString text;
    profile.Read(u"BoardScrambleKey", text);
    profile.Close();
    if (text.IsEmpty())
        return key;
    const CStringA hex(text);
    uint8_t bytes[8];
    // A wrong length makes ok false before the loop, so no digit is read. Digits 1 and 2 give
    // start[0], digits 9 and 10 give step[0].
    bool ok = hex.GetLength() == 16;
    for (int i = 0; ok && i < 8; ++i) {
        unsigned v = 0;
        ok = sscanf((const char*)hex + 2 * i, "%2x", &v) == 1;
        bytes[i] = (uint8_t)v;
    }
    if (!ok) {
        QvLog("boards: the setting BoardScrambleKey is not 16 hexadecimal digits; the default is used");
        return key;
    }
    // Copied only after all eight bytes have been read, so the key is never a mix of setting and
    // default.
    memcpy(key.start, bytes, 4);
    memcpy(key.step, bytes + 4, 4);
    return key;
}

} // namespace tv

namespace {

// Decides which of the two files a board belongs to when saving, and which boards LoadPoolData
// replaces.
bool IsPoolId(int id)
{
    for (int p : CQuoteMng::s_poolIds)
        if (p == id)
            return true;
    return false;
}

CString BoardFilePath()
{
    CString path;
    path.Format(u"%s\\BKData.dat", (LPCWSTR)CQuoteMng::GetWorkPath());
    return path;
}

CString PoolFilePath()
{
    CString path;
    path.Format(u"%s\\%s\\PoolData.dat", (LPCWSTR)CQuoteMng::GetWorkPath(), u"Data\\FinData");
    return path;
}

// The first `n` characters of a wide text, as characters, in a wide field of 32.
void PutWideName(WCHAR* field, const CString& name)
{
    // The whole field is cleared and at most 31 characters are copied, so a zero always ends the
    // name.
    memset(field, 0, 32 * sizeof(WCHAR));
    const int n = std::min(name.GetLength(), 31);
    for (int i = 0; i < n; ++i)
        field[i] = name[i];
}

// Compares a code field, which has no end mark when all 10 bytes are used, with a zero-ended wide
// code. The code must end where the field ends: "600000" does not match "6000001". The code must
// not be null; both callers rule that out beforehand.
bool CodeEquals(const char* field, const WCHAR* code)
{
    size_t i = 0;
    for (; i < 10 && field[i] != 0; ++i)
        if (code[i] != (WCHAR)(unsigned char)field[i])
            return false;
    return code[i] == 0;
}

// Null counts as length 0, which is how AddSelfDefine refuses a null code.
size_t WideLen(const WCHAR* s)
{
    size_t n = 0;
    while (s != nullptr && s[n] != 0)
        ++n;
    return n;
}

// Board id of a code "BK" + digits, either case; -1 otherwise.
int BoardIdOf(const WCHAR* code)
{
    if (code == nullptr || (code[0] != u'B' && code[0] != u'b') || (code[1] != u'K' && code[1] != u'k'))
        return -1;
    long v = 0;
    size_t i = 2;
    // Reading stops at the first character that is not a digit and leading zeros have no effect,
    // so "BK0012" and "bk12" both give 12.
    for (; code[i] >= u'0' && code[i] <= u'9' && i < 12; ++i)
        v = v * 10 + (code[i] - u'0');
    return i == 2 ? -1 : (int)v;
}

// The text of a board record's name for the board file: no field or line separators in it.
std::string FileName(const char* name)
{
    // Stops at 32 bytes if the name has no end mark. Replacing single bytes cannot split a GBK
    // character, whose second byte is 0x40 or above while the three separators lie below that.
    std::string s(name, strnlen(name, 32));
    for (char& c : s)
        if (c == ';' || c == '\r' || c == '\n')
            c = ' ';
    return s;
}

} // namespace

// List i belongs to id i of s_poolIds, so the two arrays must keep the same order. LoadPoolData
// uses the results for 200 and 201 without a null test, so these ids have to stay in the table.
CArray<StockPoolInfo>* CQuoteMng::PoolListOf(int id)
{
    for (int i = 0; i < POOL_COUNT; ++i)
        if (s_poolIds[i] == id)
            return &m_poolLists[i];
    return nullptr;
}

// Adds the boards of one file to those already held; the callers clear the lists beforehand. A
// file that cannot be read counts as empty, and the result is true in that case too.
bool CQuoteMng::LoadBanKuaiFile(CString path, bool pools)
{
    std::vector<BYTE> bytes;
    if (!tv::ReadFileBytes(path, bytes, 64u << 20))
        bytes.clear();
    ScrambleBoardBytes(bytes.data(), bytes.size(), tv::CurrentBoardScrambleKey());
    std::string text;
    // FF FE marks UTF-16 little-endian text. The division drops an odd last byte: 7 bytes give 2
    // characters.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        memcpy(wide.data(), bytes.data() + 2, wide.size() * 2);
        const CStringA ansi(CString(wide.c_str(), (int)wide.size()));
        text.assign((const char*)ansi, (size_t)ansi.GetLength());
    } else {
        text.assign((const char*)bytes.data(), bytes.size());
    }
    std::vector<tv::ParsedBoard> boards;
    tv::ParseBoardText(text, pools, boards);
    for (const tv::ParsedBoard& b : boards) {
        BANKUAIDATA* rec = new BANKUAIDATA;
        rec->id = b.id;
        rec->type = b.type;
        rec->extra = b.extra;
        memcpy(rec->name, b.name.data(), b.name.size());
        rec->quote.id = b.id;
        rec->quote.type = b.type;
        memcpy(rec->quote.name, rec->name, sizeof(rec->name));
        // Null for the board file and for an id outside s_poolIds; such a board is still stored,
        // only without entry values.
        CArray<StockPoolInfo>* pool = pools ? PoolListOf(b.id) : nullptr;
        for (size_t k = 0; k < b.members.size(); ++k) {
            rec->members.Add(b.members[k]);
            if (pool != nullptr) {
                StockPoolInfo info;
                info.stock = b.members[k];
                info.value1 = b.values[k].first;
                info.value2 = b.values[k].second;
                pool->Add(info);
            }
        }
        // From here on the array owns the record.
        m_arBanKuai.Add(rec);
    }
    return true;
}

// Frees all records before reading, so board pointers held elsewhere must be fetched again. After
// both files are read, the boards are put in order by the first six characters of the abbreviated
// spelling of their names.
bool CQuoteMng::LoadBanKuaiList(bool)
{
    FreeBanKuaiList();
    // A reload rebuilds the pools from the file; the old entries would otherwise be doubled.
    for (auto& pool : m_poolLists)
        pool.RemoveAll();
    LoadBanKuaiFile(BoardFilePath(), false);
    LoadBanKuaiFile(PoolFilePath(), true);
    if (m_arBanKuai.GetSize() > 1) {
        struct Keyed
        {
            std::string key;
            BANKUAIDATA* rec;
        };
        std::vector<Keyed> keyed;
        for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
            BANKUAIDATA* rec = m_arBanKuai[i];
            char name[33] = {};
            memcpy(name, rec->name, 32);
            char* spellings = nullptr;
            int count = 0;
            CCommonFun::GenerateAllJianPin(CString(name), &spellings, count);
            std::string key;
            // A name without a spelling keeps an empty key and sorts to the front.
            if (spellings != nullptr && count > 0) {
                key.assign(spellings, strnlen(spellings, 6));
                for (char& c : key)
                    c = (char)tolower((unsigned char)c);
            }
            // The buffer comes from GenerateAllJianPin and is released here on each pass; delete[]
            // on null does nothing.
            delete[] spellings;
            keyed.push_back({key, rec});
        }
        // The sort is stable, so boards with equal keys stay in file order, those of the board
        // file before those of the pool file.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_arBanKuai[(int)i] = keyed[i].rec;
    }
    return true;
}

// Replaces the pools and leaves the other boards alone. If pools 200 and 201 both come out empty,
// the backup PoolData.datBk is moved over the pool file and read instead. The pools then stand at
// the end of m_arBanKuai, since only LoadBanKuaiList sorts.
void CQuoteMng::LoadPoolData()
{
    // Reading the pool file alone replaces the pools already held.
    for (int i = m_arBanKuai.GetSize() - 1; i >= 0; --i) {
        // The loop runs backwards because RemoveAt shifts the later records down; going forwards
        // would skip the one after each removal.
        if (IsPoolId(m_arBanKuai[i]->id)) {
            delete m_arBanKuai[i];
            m_arBanKuai.RemoveAt(i);
        }
    }
    for (auto& pool : m_poolLists)
        pool.RemoveAll();
    const CString path = PoolFilePath();
    LoadBanKuaiFile(path, true);
    if (PoolListOf(200)->GetSize() == 0 && PoolListOf(201)->GetSize() == 0) {
        CString backup;
        backup.Format(u"%sBk", (LPCWSTR)path);
        // The move uses up the backup. If there is none or the move fails, the result of the first
        // reading stays.
        if (tv::FileExists(backup) && MoveFileExW(backup, path, MOVEFILE_REPLACE_EXISTING)) {
            // The first reading may have brought in other pools, such as 210, which would be
            // doubled by the second one.
            for (int i = m_arBanKuai.GetSize() - 1; i >= 0; --i) {
                if (IsPoolId(m_arBanKuai[i]->id)) {
                    delete m_arBanKuai[i];
                    m_arBanKuai.RemoveAt(i);
                }
            }
            for (auto& pool : m_poolLists)
                pool.RemoveAll();
            LoadBanKuaiFile(path, true);
        }
    }
}

// Writes one kind of board as text in the form ParseBoardText reads. With no boards at all it
// returns false and leaves the file untouched, so an empty list does not wipe it.
bool CQuoteMng::SaveBoardText(bool pools)
{
    if (m_arBanKuai.GetSize() == 0)
        return false;
    std::string text;
    // Large enough for the longest member: 5 digits of market, 10 characters of code, two numbers
    // of 11 characters and four separators make 41, plus the end mark.
    char buf[64];
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
        const BANKUAIDATA* rec = m_arBanKuai[i];
        // Id 200 goes only to the pool file, id 12 only to the board file, and id 10001 to
        // neither.
        if (pools ? !IsPoolId(rec->id) : (rec->id >= 10000 || IsPoolId(rec->id)))
            continue;
        const CArray<StockPoolInfo>* pool = pools ? PoolListOf(rec->id) : nullptr;
        std::string members;
        for (int k = 0; k < rec->members.GetSize(); ++k) {
            const stockDefine& s = rec->members[k];
            const std::string code(s.code, strnlen(s.code, sizeof(s.code)));
            if (pools) {
                // Entry k belongs to member k. Where the list is shorter, zeros are written so
                // that the member keeps its four parts, as in "0.000001.0.0:".
                const bool has = pool != nullptr && k < pool->GetSize();
                snprintf(buf, sizeof(buf), "%d.%s.%d.%d:", s.market, code.c_str(), has ? pool->GetAt(k).value1 : 0,
                         has ? pool->GetAt(k).value2 : 0);
            } else {
                snprintf(buf, sizeof(buf), "%d.%s:", s.market, code.c_str());
            }
            members += buf;
        }
        snprintf(buf, sizeof(buf), "%d;%d;%d;", rec->id, rec->type, rec->extra);
        text += buf;
        text += FileName(rec->name);
        text += ';';
        text += members;
        // The semicolon closes the member list and the line feed makes the line count as complete;
        // ParseBoardText depends on both.
        text += ";\r\n";
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ScrambleBoardBytes(bytes.data(), bytes.size(), tv::CurrentBoardScrambleKey());
    return tv::ReplaceFile(pools ? PoolFilePath() : BoardFilePath(), bytes.data(), bytes.size());
}

void CQuoteMng::SaveBanKuaiList() { SaveBoardText(false); }

void CQuoteMng::SavePoolList() { SaveBoardText(true); }

// Leaves m_poolLists alone; the loading methods clear those themselves.
void CQuoteMng::FreeBanKuaiList()
{
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i)
        delete m_arBanKuai[i];
    m_arBanKuai.RemoveAll();
}

// Looks up the index of each board member and folder member again from its market and code. It is
// needed when the quote table has changed, because a stored index refers to a position in that
// table.
void CQuoteMng::RefreshBanKuai()
{
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
        BANKUAIDATA* rec = m_arBanKuai[i];
        for (int k = 0; k < rec->members.GetSize(); ++k) {
            // Cleared first, so that the lookup does not start from an index of an earlier table.
            rec->members[k].index = -1;
            CCommonFun::SetIndex(rec->members[k]);
        }
    }
    for (int i = 0; i < m_arZiDing.GetSize(); ++i) {
        _ZIDING_STOCK_LIST_* folder = m_arZiDing[i];
        for (int k = 0; k < folder->members.GetSize(); ++k)
            CCommonFun::SetIndex(folder->members[k]);
    }
}

BANKUAIDATA* CQuoteMng::FindBkRecord(int id)
{
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i)
        if (m_arBanKuai[i]->id == id)
            return m_arBanKuai[i];
    return nullptr;
}

// This search can change the list: a board from 202 to 206 whose extra lies before the quote date
// is deleted and reported as not found. On the date in extra itself the board is still valid.
// Pointers to a deleted board must not be used any more.
BANKUAIDATA* CQuoteMng::FindBkRecord(CString name)
{
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
        BANKUAIDATA* rec = m_arBanKuai[i];
        char ansi[33] = {};
        memcpy(ansi, rec->name, 32);
        if (CString(ansi) != name)
            continue;
        if (rec->id >= 202 && rec->id <= 206 && rec->extra < CTickvaultContext::GetQuoteDate()) {
            DeleteBkRecord(rec); // the board has expired
            return nullptr;
        }
        return rec;
    }
    return nullptr;
}

// Takes ownership only when it returns true. On null or an id already held it returns false and
// the record stays with the caller, which must delete it.
bool CQuoteMng::InsertBkRecord(BANKUAIDATA* rec)
{
    if (rec == nullptr || FindBkRecord(rec->id) != nullptr)
        return false;
    m_arBanKuai.Add(rec);
    return true;
}

// Finds the record by id, not by address, and deletes the first one with that id. After true, rec
// normally points to freed memory.
bool CQuoteMng::DeleteBkRecord(BANKUAIDATA* rec)
{
    if (rec == nullptr)
        return false;
    const int id = rec->id;
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
        if (m_arBanKuai[i]->id == id) {
            delete m_arBanKuai[i];
            m_arBanKuai.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// Selects by type and not by s_poolIds, so boards that OnPoolOrBoard created from a board reply
// are included. The pointers are only lent; m_arBanKuai still owns the records.
void CQuoteMng::FindBkSpRecord(CArray<BANKUAIDATA*>& out)
{
    out.RemoveAll();
    for (int i = 0; i < m_arBanKuai.GetSize(); ++i)
        if (m_arBanKuai[i]->type == BKTYPE_POOL)
            out.Add(m_arBanKuai[i]);
}

// Adds a submenu with one popup for each of the three kinds below; boards of other types, pools
// among them, do not appear. A command number is baseId plus the board id, so the caller gets the
// id back by subtracting.
void CQuoteMng::LoadBankuaiMenu(CMenu* menu, int baseId, int perColumn, int lastId)
{
    if (menu == nullptr || m_arBanKuai.GetSize() == 0)
        return;
    if (menu->GetSafeHmenu() == 0 && !menu->CreatePopupMenu())
        return;
    const HMENU boards = CreatePopupMenu();
    static const struct
    {
        int type;
        const WCHAR* name;
    } kinds[] = {{BKTYPE_REGION, u"地区板块"}, {BKTYPE_INDUSTRY, u"行业板块"}, {BKTYPE_CONCEPT, u"概念板块"}};
    for (const auto& kind : kinds) {
        const HMENU popup = CreatePopupMenu();
        int k = 0;
        for (int i = 0; i < m_arBanKuai.GetSize(); ++i) {
            const BANKUAIDATA* bk = m_arBanKuai[i];
            if (bk->type != kind.type)
                continue;
            // The sum is formed in 64 bits so that it cannot overflow. With baseId 5000 and lastId
            // 5999, board 1200 would need 6200 and is left out.
            if ((long long)baseId + bk->id > lastId || bk->id < 0) {
                QvLog("board menu: board %d left out, its command would pass %d", bk->id, lastId);
                continue;
            }
            char name[33] = {};
            memcpy(name, bk->name, 32);
            // With perColumn 20, the entries at k = 20 and 40 start new columns. The test for
            // perColumn > 0 comes first and prevents a division by zero.
            const UINT flags = MF_STRING | (perColumn > 0 && k > 0 && k % perColumn == 0 ? MF_MENUBARBREAK : 0);
            AppendMenuW(popup, flags, (UINT_PTR)(baseId + bk->id), CString(name));
            ++k;
        }
        AppendMenuW(boards, MF_POPUP, (UINT_PTR)popup, kind.name);
    }
    AppendMenuW(*menu, MF_POPUP, (UINT_PTR)boards, u"板块");
}

// Builds a quote record from the board's own quote, so that a board can be shown like a stock;
// UpdateBanKuai is the opposite direction. When it returns false, out has not been touched.
bool CQuoteMng::FormBanKuaiRec(unsigned short market, const WCHAR* code, QUOTEREC* out)
{
    if (out == nullptr || market != MARKET_BK)
        return false;
    const int id = BoardIdOf(code);
    const BANKUAIDATA* rec = id >= 0 ? FindBkRecord(id) : nullptr;
    if (rec == nullptr)
        return false;
    memset(out, 0, sizeof(*out));
    const BANKUAIQUOTE& q = rec->quote;
    const int64_t t = tv::LocalSeconds(q.date, q.time);
    // A time that does not fit a positive 32-bit number is stored as 0.
    out->time = t > 0 && t < INT32_MAX ? (int32_t)t : 0;
    // Id 12 becomes "BK0012". The remainder limits the number to five digits, so the code has at
    // most seven characters.
    snprintf(out->code, sizeof(out->code), "BK%04d", id % 100000);
    memcpy(out->name, rec->name, 8);
    out->market = MARKET_BK;
    out->latest = q.latest;
    // The board's quote block has no bid or ask prices, so the first level on both sides takes the
    // latest price.
    out->bid[0].price = q.latest;
    out->ask[0].price = q.latest;
    out->high = q.high;
    out->low = q.low;
    out->open = q.open;
    out->prevClose = q.prevClose;
    out->amount = q.amount;
    // The block's volume is a double from outside; keep the conversion defined.
    out->volume = qv::SaturateCast<uint32_t>(q.volume);
    return true;
}

// Copies a received quote into the board named by its code. It creates no board: an unknown id
// returns false.
bool CQuoteMng::UpdateBanKuai(QUOTEREC* rec)
{
    if (rec == nullptr || rec->market != MARKET_BK)
        return false;
    WCHAR code[11] = {};
    for (int i = 0; i < 10 && rec->code[i] != 0; ++i)
        code[i] = (unsigned char)rec->code[i];
    const int id = BoardIdOf(code);
    BANKUAIDATA* board = id >= 0 ? FindBkRecord(id) : nullptr;
    if (board == nullptr)
        return false;
    int date = 0, time = 0;
    // If the time cannot be converted, the former date and time stay while the prices are still
    // updated.
    if (tv::LocalDateTime(rec->time, date, time)) {
        board->quote.date = date;
        board->quote.time = time;
    }
    board->quote.latest = rec->latest;
    board->quote.high = rec->high;
    board->quote.low = rec->low;
    board->quote.open = rec->open;
    board->quote.prevClose = rec->prevClose;
    board->quote.amount = rec->amount;
    board->quote.volume = rec->volume;
    return true;
}

// --- Favourite folders ---

namespace {

// Each folder is one value in this section, named "id.name", with its securities as "market.code,"
// one after the other.
const WCHAR kSelfSelect[] = u"\\SelfSelect";
const WCHAR kDefaultFolderName[] = u"自选股";

_ZIDING_STOCK_LIST_* NewFolder(int id, const CString& name)
{
    _ZIDING_STOCK_LIST_* folder = new _ZIDING_STOCK_LIST_;
    folder->id = id;
    PutWideName(folder->name, name);
    return folder;
}

} // namespace

// Rebuilds the folders from the settings. After a successful load there is a folder with id 0,
// created here if the settings hold none.
bool CQuoteMng::LoadZiDingList()
{
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    CProfile profile;
    CStringArray names;
    profile.GetEnumValues(0, kSelfSelect, names);
    FreeZiDingList();
    if (names.GetSize() == 0) {
        m_arZiDing.Add(NewFolder(0, kDefaultFolderName));
        m_bZiDingLoaded = true;
        return true;
    }
    // Returns with no folders and without setting m_bZiDingLoaded. If no earlier load succeeded,
    // SaveZiDingList then writes nothing and the stored folders survive.
    if (profile.Open(0, kSelfSelect) != 0)
        return false;
    CStringArray values;
    // Emptied so that names of the first enumeration cannot stay in front and shift names against
    // values.
    names.RemoveAll();
    profile.GetEnumValues(0, kSelfSelect, values, names);
    profile.Close();
    bool hasZero = false;
    for (int i = 0; i < names.GetSize() && m_arZiDing.GetSize() < MAX_ZIDING; ++i) {
        const CString& valueName = names[i];
        // Only the first dot separates, so a folder name may contain dots: "3.A.B" is folder 3
        // with the name "A.B".
        const int dot = valueName.Find(u'.');
        if (dot < 0)
            continue;
        const int id = (int)strtol(CStringA(valueName.Left(dot)), nullptr, 10);
        _ZIDING_STOCK_LIST_* folder = NewFolder(id, valueName.Mid(dot + 1));
        const CString value = i < values.GetSize() ? values[i] : CString();
        int pos = 0, dropped = 0;
        while (pos < value.GetLength()) {
            // The last piece may lack its comma. The comma that SaveZiDingList writes at the end
            // adds no empty piece, since pos then equals the length.
            int comma = value.Find(u',', pos);
            if (comma < 0)
                comma = value.GetLength();
            const CString piece = value.Mid(pos, comma - pos);
            pos = comma + 1;
            const int pdot = piece.Find(u'.');
            if (pdot < 0) {
                dropped += piece.IsEmpty() ? 0 : 1;
                continue;
            }
            const CString code = piece.Mid(pdot + 1);
            // A code that does not fit the 9 characters of the field is dropped, not cut.
            if (code.IsEmpty() || code.GetLength() > 9) {
                ++dropped;
                continue;
            }
            stockDefine s {};
            s.index = -1;
            s.market = (uint16_t)strtol(CStringA(piece.Left(pdot)), nullptr, 10);
            const CStringA ansi(code);
            // Nine wide characters can become more than nine ANSI bytes, so the length is limited
            // again; the tenth byte stays 0.
            memcpy(s.code, (const char*)ansi, std::min<size_t>((size_t)ansi.GetLength(), 9));
            CCommonFun::SetIndex(s);
            folder->members.Add(s);
        }
        if (dropped > 0)
            QvLog("folders: folder \"%s\" of config\\QuotarisSelf.ini holds %d malformed entries; dropped, its %d "
                  "securities kept",
                  QvToUtf8(folder->name).c_str(), dropped, (int)folder->members.GetSize());
        hasZero = hasZero || id == 0;
        m_arZiDing.Add(folder);
    }
    if (!hasZero)
        m_arZiDing.Add(NewFolder(0, kDefaultFolderName));
    m_bZiDingLoaded = true;
    return true;
}

void CQuoteMng::SaveZiDingList()
{
    // An empty list that was never loaded must not replace the folders in the settings. An empty
    // list after a load is written.
    if (!m_bZiDingLoaded && m_arZiDing.GetSize() == 0)
        return;
    CStringArray names, values;
    for (int i = 0; i < m_arZiDing.GetSize(); ++i) {
        const _ZIDING_STOCK_LIST_* folder = m_arZiDing[i];
        CString name;
        name.Format(u"%d.%s", folder->id, folder->name);
        CString value;
        for (int k = 0; k < folder->members.GetSize(); ++k) {
            const stockDefine& s = folder->members[k];
            // One byte longer than the field, so a code that fills all 10 bytes still ends in a
            // zero.
            char code[11] = {};
            memcpy(code, s.code, sizeof(s.code));
            value.AppendFormat(u"%d.%s,", (int)s.market, (LPCWSTR)CString(code));
        }
        names.Add(name);
        values.Add(value);
    }
    CProfile profile;
    profile.ReplaceValues(0, kSelfSelect, names, values);
}

void CQuoteMng::FreeZiDingList()
{
    // LoadZiDingList calls this while holding the lock, which works because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> hold(m_listLock);
    for (int i = 0; i < m_arZiDing.GetSize(); ++i)
        delete m_arZiDing[i];
    m_arZiDing.RemoveAll();
}

_ZIDING_STOCK_LIST_* CQuoteMng::FindZiDingList(int id)
{
    for (int i = 0; i < m_arZiDing.GetSize(); ++i)
        if (m_arZiDing[i]->id == id)
            return m_arZiDing[i];
    return nullptr;
}

void CQuoteMng::RemoveZiDingList(int id)
{
    for (int i = 0; i < m_arZiDing.GetSize(); ++i) {
        if (m_arZiDing[i]->id == id) {
            delete m_arZiDing[i];
            m_arZiDing.RemoveAt(i);
            return;
        }
    }
}

// Returns the folder's own list, not a copy: changes through it change the folder, and it dies
// with the folder.
CArray<stockDefine>* CQuoteMng::GetFavoriteList(int id)
{
    _ZIDING_STOCK_LIST_* folder = FindZiDingList(id);
    return folder != nullptr ? &folder->members : nullptr;
}

// Folder names are cut to 31 characters when stored, so a longer name finds nothing and gives -1.
int CQuoteMng::GetFavoriteID(CString name)
{
    for (int i = 0; i < m_arZiDing.GetSize(); ++i)
        if (name == CString(m_arZiDing[i]->name))
            return m_arZiDing[i]->id;
    return -1;
}

// Adds a security only if its code has six characters, its market is Shanghai or Shenzhen, the
// folder exists, the folder does not hold it yet and the quote table knows it. The change is in
// memory until SaveZiDingList runs.
bool CQuoteMng::AddSelfDefine(int id, int market, const WCHAR* code)
{
    if (WideLen(code) != 6 || (market != MARKET_SH && market != MARKET_SZ))
        return false;
    _ZIDING_STOCK_LIST_* folder = FindZiDingList(id);
    if (folder == nullptr)
        return false;
    for (int k = 0; k < folder->members.GetSize(); ++k) {
        const stockDefine& s = folder->members[k];
        if (s.market == market && CodeEquals(s.code, code))
            return false;
    }
    QUOTEREC rec;
    if (!GetRecord((unsigned short)market, code, rec, false))
        return false;
    stockDefine s {};
    s.index = rec.index;
    s.market = (uint16_t)market;
    for (int i = 0; i < 6; ++i)
        s.code[i] = (char)code[i];
    folder->members.Add(s);
    return true;
}

bool CQuoteMng::RemoveSelfDefine(int id, int market, const WCHAR* code)
{
    _ZIDING_STOCK_LIST_* folder = FindZiDingList(id);
    if (folder == nullptr || code == nullptr)
        return false;
    for (int k = 0; k < folder->members.GetSize(); ++k) {
        const stockDefine& s = folder->members[k];
        if (s.market == market && CodeEquals(s.code, code)) {
            folder->members.RemoveAt(k);
            return true;
        }
    }
    return false;
}

namespace {

// Holds a position in m_arZiDing, not a copy of the list, so adding or removing folders during a
// walk changes what comes next.
struct FavoriteIterator
{
    int position;
};

} // namespace

// Delivers the first folder at once. The returned iterator must be released with
// FindCloseFavoriteList; with no folders the result is null and out is unchanged.
void* CQuoteMng::FindFirstFavoriteList(CArray<stockDefine>& out)
{
    if (m_arZiDing.GetSize() == 0)
        return nullptr;
    out.Copy(m_arZiDing[0]->members);
    return new FavoriteIterator {0};
}

int CQuoteMng::FindNextFavoriteList(void* it, CArray<stockDefine>& out)
{
    if (it == nullptr)
        return 0;
    FavoriteIterator* iter = static_cast<FavoriteIterator*>(it);
    if (iter->position + 1 >= m_arZiDing.GetSize()) {
        // Moved past the end so that GetFavoriteListName gives an empty text and further calls
        // return 0 again. With two folders the position goes 0, 1, 2.
        iter->position = m_arZiDing.GetSize();
        return 0;
    }
    ++iter->position;
    out.Copy(m_arZiDing[iter->position]->members);
    return 1;
}

CString CQuoteMng::GetFavoriteListName(void* it)
{
    if (it == nullptr)
        return CString();
    const FavoriteIterator* iter = static_cast<const FavoriteIterator*>(it);
    // Covers a finished walk as well as a list that has become shorter since the last step.
    if (iter->position < 0 || iter->position >= m_arZiDing.GetSize())
        return CString();
    return CString(m_arZiDing[iter->position]->name);
}

void CQuoteMng::GetFavoriteMenu(HMENU menu, int baseId)
{
    for (int i = 0; i < m_arZiDing.GetSize(); ++i)
        AppendMenuW(menu, MF_STRING, (UINT_PTR)(baseId + m_arZiDing[i]->id), m_arZiDing[i]->name);
}

// The cast restores the type FindFirstFavoriteList allocated, which delete needs; a null iterator
// is harmless.
void CQuoteMng::FindCloseFavoriteList(void* it) { delete static_cast<FavoriteIterator*>(it); }
