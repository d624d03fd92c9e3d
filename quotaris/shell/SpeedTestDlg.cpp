/*
 * Measures each server of the list on a detached worker thread and shows the results row by row.
 * StartTest copies the list, makes a fresh shared table and starts the worker, which calls
 * MeasureServer for a ping and a TCP connect, stores the row under the table's lock and posts a
 * progress message. OnProgress shows the rows and, once the worker has finished, writes the delays
 * and the choice into theApp, which OnClose saves. Clearing the table's running flag is the one
 * way to stop the worker; it is looked at between servers and between echo rounds.
 */
#include "quotaris/shell/SpeedTestDlg.h"

#include <netinet/ip_icmp.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/Conversions.h"
#include "platform/Log.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/QuotarisApp.h"
#include "tickvault/Profile.h"
#include "wirelink/SocketHelpers.h"

namespace {

enum
{
    IDC_LIST = 1167,
    IDC_AUTOTEST = 1141,
    IDC_RESULT = 1151,
    IDC_STOP = 2,
    WM_SPEEDTEST_PROGRESS = WM_APP + 286,
};

// Eight bytes of ICMP header and 36 of data, the first four of which hold the tick stamp.
constexpr int kEchoSize = 44;
constexpr int kRounds = 4;
// Must stay equal to the defaults of SpeedTestRow::delay and STOCK_SERVER_INFO::nDelay, which mean
// the same thing.
constexpr int kNoEcho = 99999;

// The ones' complement sum of the Internet protocols, taken over 16-bit words read low byte first.
// The caller therefore copies the result into the packet without htons.
WORD Checksum(const BYTE* data, int length)
{
    uint32_t sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum += (uint32_t)(data[i] | (data[i + 1] << 8));
    if (length & 1)
        sum += data[length - 1];
    // Carries out of the low 16 bits are added back until none is left: 0x1FFFE gives 0xFFFF + 1 =
    // 0x10000, then 0 + 1 = 1, and the result is 0xFFFE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return (WORD)~sum;
}

// An echo reply to this round: type 0 with our sequence (and, on a raw socket, our identifier
// after the IP header, skipped by its own length field).
bool IsOurReply(const BYTE* data, int length, bool datagram, WORD id, WORD seq)
{
    int at = 0;
    if (!datagram) {
        if (length < 20)
            return false;
        // The low four bits count 32-bit words, so a first byte of 0x45 gives 5 * 4 = 20 bytes to
        // skip.
        at = (data[0] & 0x0F) * 4;
    }
    // The eight header bytes read below must lie inside what was received; header options can push
    // the start beyond it.
    if (at < 0 || length - at < 8)
        return false;
    const BYTE* icmp = data + at;
    if (icmp[0] != 0 || icmp[1] != 0)
        return false;
    WORD gotId, gotSeq;
    memcpy(&gotId, icmp + 4, 2);
    memcpy(&gotSeq, icmp + 6, 2);
    if (ntohs(gotSeq) != seq)
        return false;
    // A datagram ICMP socket gets its identifier from the system, which also hands it only its own
    // replies, so ours cannot be compared there.
    return datagram || ntohs(gotId) == id;
}

} // namespace

SOCKET CPingSocket::Open(bool& datagram)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    datagram = fd >= 0;
    if (fd < 0)
        fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0)
        return INVALID_SOCKET;
    const DWORD timeout = 1000;
    // A socket whose time limits cannot be set is closed again, so the caller has nothing to
    // release when it gets INVALID_SOCKET.
    if (setsockopt((SOCKET)fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        setsockopt((SOCKET)fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
        ::close(fd);
        return INVALID_SOCKET;
    }
    return (SOCKET)fd;
}

int CPingSocket::SendTo(SOCKET s, const char* data, int length, const sockaddr_in& to)
{
    return (int)::sendto((int)s, data, length, 0, (const sockaddr*)&to, sizeof to);
}

int CPingSocket::Wait(SOCKET s, DWORD ms)
{
    pollfd p {(int)s, POLLIN, 0};
    return ::poll(&p, 1, (int)ms);
}

int CPingSocket::Receive(SOCKET s, char* buffer, int length) { return (int)::recv((int)s, buffer, length, 0); }

void CPingSocket::Close(SOCKET s) { ::close((int)s); }

// Only the difference of two calls has a meaning. The fraction is kept, so short round trips do
// not all collapse to whole milliseconds before they are averaged.
double CPingSocket::NowMs()
{
    LARGE_INTEGER count, frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&count))
        return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
    return (double)GetTickCount();
}

void CPingSocket::Pause(DWORD ms) { Sleep(ms); }

// Both results are set before the first return, so a caller that ignores the code still reads
// 99999 and 0. The socket is closed on the single way out after it was opened; leave the loop with
// break, not return.
int PingServer(const CString& host, int& average, int& lost, CPingSocket* calls, const std::atomic<bool>* keepGoing)
{
    CPingSocket system;
    CPingSocket& io = calls ? *calls : system;
    average = kNoEcho;
    lost = 0;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    const std::string name = QvToUtf8(host);
    // A dotted address needs no lookup; anything else goes through the resolver, and only a
    // four-byte address is taken.
    if (inet_pton(AF_INET, name.c_str(), &to.sin_addr) != 1) {
        hostent* found = gethostbyname(name.c_str());
        if (!found || found->h_length != 4)
            return -2;
        memcpy(&to.sin_addr, found->h_addr_list[0], 4);
    }
    bool datagram = false;
    const SOCKET s = io.Open(datagram);
    if (s == INVALID_SOCKET)
        return -1;
    // On a raw socket, which also sees replies meant for others, this tells our echoes from those
    // of another thread.
    const WORD id = (WORD)(GetCurrentThreadId() & 0xFFFF);
    double sum = 0;
    int echoes = 0;
    int result = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (keepGoing && !keepGoing->load())
            break;
        if (theApp.m_hExitEvent && WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0)
            break;
        BYTE packet[kEchoSize];
        memset(packet, 0x45, sizeof packet);
        packet[0] = 8;
        packet[1] = 0;
        // The checksum field must be zero while the sum over the packet is taken; the result is
        // then written into it.
        packet[2] = packet[3] = 0;
        const WORD nid = htons(id), nseq = htons((WORD)round);
        memcpy(packet + 4, &nid, 2);
        memcpy(packet + 6, &nseq, 2);
        const DWORD stamp = GetTickCount();
        memcpy(packet + 8, &stamp, 4);
        const WORD sum16 = Checksum(packet, sizeof packet);
        memcpy(packet + 2, &sum16, 2);
        const double start = io.NowMs();
        if (io.SendTo(s, (const char*)packet, sizeof packet, to) < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            result = -5;
            break;
        }
        // Anything but our reply is read and ignored until the second is up.
        bool answered = false;
        for (;;) {
            // The wait shrinks with each foreign packet, so strays cannot stretch a round: one
            // read at 300 ms leaves 700 ms for the next wait.
            const double waited = io.NowMs() - start;
            if (waited >= 1000)
                break;
            const int ready = io.Wait(s, (DWORD)(1000 - waited));
            if (ready < 0) {
                result = -6;
                break;
            }
            if (ready == 0)
                break;
            BYTE reply[1500];
            const int got = io.Receive(s, (char*)reply, sizeof reply);
            if (got < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                result = -6;
                break;
            }
            // The round number is the sequence, so a late reply to an earlier round is not counted
            // for this one.
            if (IsOurReply(reply, got, datagram, id, (WORD)round)) {
                const double elapsed = io.NowMs() - start;
                sum += elapsed;
                ++echoes;
                answered = true;
                break;
            }
        }
        // A socket error ends all rounds, while a round that merely timed out leaves result at 0
        // and the next one runs.
        if (result != 0)
            break;
        // A lost round has already used up its second, so only a quick answer is followed by a
        // pause.
        if (answered)
            io.Pause(100);
        else
            ++lost;
    }
    io.Close(s);
    // Averaged over the answered rounds only and rounded to the nearest: 10, 20 and 31 ms with one
    // round lost give 61 / 3 + 0.5, cut to 20, and lost is 1.
    if (result == 0 && echoes > 0)
        average = (int)(sum / echoes + 0.5);
    return result;
}

// The connect is tried whatever the ping gave, because the state column depends on it alone.
// keepGoing reaches only the ping, so a stop request waits for a connect already under way.
SpeedTestRow MeasureServer(const STOCK_SERVER_INFO& server, CPingSocket* calls, const std::atomic<bool>* keepGoing)
{
    SpeedTestRow row;
    int average = kNoEcho, lost = 0;
    const int ping = PingServer(server.strHost, average, lost, calls, keepGoing);
    // Without an ICMP socket the connect time stands in for the echo.
    const bool tcpOnly = ping == -1;
    CPingSocket system;
    // The connect is timed by the same clock as the ping, so a test's double governs both.
    CPingSocket& clock = calls ? *calls : system;
    const double start = clock.NowMs();
    SOCKET sock = INVALID_SOCKET;
    const bool connected = BlockConnect(sock, server.strHost, (short)server.nPort) != 0;
    const int connectMs = (int)(clock.NowMs() - start + 0.5);
    if (connected)
        closesocket(sock);
    if (tcpOnly)
        average = connected ? connectMs : kNoEcho;
    const WCHAR* tcp = tcpOnly ? u"TCP " : u"";
    // The order matters: errors come first, then the missing echo, then the upper bounds, which
    // are exclusive. So 99 ms is still the fastest class, 100 ms the second and 400 ms the
    // slowest.
    if (ping != 0 && !tcpOnly)
        row.speed = u"网络错误";
    else if (average == kNoEcho)
        row.speed = u"通讯超时";
    else if (average < 100)
        row.speed.Format(u"快(%s%dms)", tcp, average);
    else if (average < 200)
        row.speed.Format(u"较快(%s%dms)", tcp, average);
    else if (average < 400)
        row.speed.Format(u"一般(%s%dms)", tcp, average);
    else
        row.speed.Format(u"慢(%s%dms)", tcp, average);
    if (tcpOnly)
        row.lost = u"-";
    else
        row.lost.Format(u"%d", lost);
    // A server that answers echoes but refuses the connect keeps the delay 99999, however quick
    // its echo was.
    if (connected) {
        row.state = u"正常";
        row.delay = average;
    } else {
        row.state.Format(u"无法连接(端口%d)", server.nPort);
    }
    row.done = true;
    return row;
}

CPingSocket* CSpeedTestDlg::s_pPingCalls = nullptr;

BEGIN_MESSAGE_MAP(CSpeedTestDlg, CDialog)
ON_BN_CLICKED(ID_SPEEDTEST_RESTART, &CSpeedTestDlg::OnRestart)
ON_BN_CLICKED(IDC_SPEEDTEST_CLOSE, &CSpeedTestDlg::OnClose)
ON_MESSAGE(WM_SPEEDTEST_PROGRESS, &CSpeedTestDlg::OnProgress)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSpeedTestDlg::CSpeedTestDlg(int mode, CWnd* parent) : CDialog(IDD_SPEEDTEST, parent), m_nMode(mode) {}

// The worker is not waited for; its own shared_ptr keeps the table alive until it sees the flag
// and ends.
CSpeedTestDlg::~CSpeedTestDlg()
{
    if (m_shared)
        m_shared->running = false;
}

BOOL CSpeedTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, u"主站名称", LVCFMT_LEFT, 90);
    m_list.InsertColumn(1, u"主站地址", LVCFMT_LEFT, 90);
    m_list.InsertColumn(2, u"网络测速", LVCFMT_LEFT, 80);
    m_list.InsertColumn(3, u"丢包数", LVCFMT_LEFT, 40);
    m_list.InsertColumn(4, u"主站状态", LVCFMT_LEFT, 80);
    CheckDlgButton(IDC_AUTOTEST, theApp.m_nSpeedTest ? BST_CHECKED : BST_UNCHECKED);
    StartTest();
    return TRUE;
}

// May run again while an older worker is still ending: that one keeps writing to its own table,
// and this run gets a new one.
void CSpeedTestDlg::StartTest()
{
    if (m_shared)
        m_shared->running = false;
    m_bCancelled = false;
    m_bFinished = false;
    std::vector<STOCK_SERVER_INFO> servers;
    {
        // The lock is held only for the copy, since measuring can take seconds for each server.
        std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
        for (INT_PTR i = 0; i < theApp.m_arrServers.GetSize(); ++i)
            servers.push_back(theApp.m_arrServers[i]);
    }
    m_shared = std::make_shared<SpeedTestShared>();
    m_shared->rows.resize(servers.size());
    m_shared->running = true;
    GetDlgItem(ID_SPEEDTEST_RESTART)->EnableWindow(FALSE);
    GetDlgItem(IDC_SPEEDTEST_CLOSE)->EnableWindow(FALSE);
    GetDlgItem(IDC_STOP)->EnableWindow(TRUE);
    SetDlgItemText(IDC_RESULT, u"");
    m_list.DeleteAllItems();
    for (size_t i = 0; i < servers.size(); ++i) {
        m_list.InsertItem((int)i, servers[i].strName);
        m_list.SetItemText((int)i, 1, servers[i].strHost);
        m_list.SetItemText((int)i, 2, u"开始测试");
        m_list.SetItemText((int)i, 3, u"");
        m_list.SetItemText((int)i, 4, u"开始测试");
    }
    // The worker owns its copy of the list and the shared table; it reaches the dialog only by
    // posting to its handle, which is harmless once the window is gone.
    std::thread([shared = m_shared, servers, window = m_hWnd, calls = s_pPingCalls] {
        // The first server is the choice when none is reachable. The limit starts one above 99999
        // so that a server that connects but sends no echo can still win.
        int best = servers.empty() ? -1 : 0;
        int bestDelay = kNoEcho + 1;
        for (size_t i = 0; i < servers.size() && shared->running; ++i) {
            if (theApp.m_hExitEvent && WaitForSingleObject(theApp.m_hExitEvent, 0) == WAIT_OBJECT_0)
                break;
            SpeedTestRow row = MeasureServer(servers[i], calls, &shared->running);
            // The state text is compared with the word MeasureServer writes, so the two must be
            // changed together. On equal delays the earlier server stays.
            if (row.state == u"正常" && row.delay < bestDelay) {
                best = (int)i;
                bestDelay = row.delay;
            }
            {
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->rows[i] = row;
            }
            ::PostMessageW(window, WM_SPEEDTEST_PROGRESS, 0, 0);
        }
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            // Set under one lock with finished, so whoever sees the end also sees the final
            // choice.
            shared->best = best;
            shared->finished = true;
        }
        ::PostMessageW(window, WM_SPEEDTEST_PROGRESS, 0, 0);
    }).detach();
}

void CSpeedTestDlg::ShowRows()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    for (size_t i = 0; i < m_shared->rows.size(); ++i) {
        const SpeedTestRow& row = m_shared->rows[i];
        if (!row.done)
            continue;
        m_list.SetItemText((int)i, 2, row.speed);
        m_list.SetItemText((int)i, 3, row.lost);
        m_list.SetItemText((int)i, 4, row.state);
    }
}

// Posts may arrive in any number: each one shows the whole table again, and those after the end
// are ignored through m_bFinished.
LRESULT CSpeedTestDlg::OnProgress(WPARAM, LPARAM)
{
    if (!m_shared || m_bFinished)
        return 0;
    ShowRows();
    int best = -1;
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (!m_shared->finished)
            return 0;
        best = m_shared->best;
        // Taken inside the table's lock; code that needs both must keep this order or it can
        // deadlock.
        std::lock_guard<std::recursive_mutex> servers(theApp.m_csServers);
        // Rows and servers are matched by index, and the list may have changed size since it was
        // copied, so both lengths bound the loop.
        for (size_t i = 0; i < m_shared->rows.size() && (INT_PTR)i < theApp.m_arrServers.GetSize(); ++i)
            theApp.m_arrServers[i].nDelay = m_shared->rows[i].done ? m_shared->rows[i].delay : kNoEcho;
    }
    m_bFinished = true;
    if (!m_bCancelled && m_shared->running) {
        if (best >= 0) {
            CString name;
            {
                std::lock_guard<std::recursive_mutex> hold(theApp.m_csServers);
                if (best < theApp.m_arrServers.GetSize()) {
                    theApp.m_nLastTestPos = best;
                    theApp.m_strServerIp = theApp.m_arrServers[best].strHost;
                    name = theApp.m_arrServers[best].strName;
                }
            }
            CString text;
            text.Format(u"系统为您选取的最佳服务器是：%s", (LPCWSTR)name);
            SetDlgItemText(IDC_RESULT, text);
        }
    } else {
        SetDlgItemText(IDC_RESULT, u"系统自动选取被取消！");
    }
    m_shared->running = false;
    GetDlgItem(ID_SPEEDTEST_RESTART)->EnableWindow(TRUE);
    GetDlgItem(IDC_SPEEDTEST_CLOSE)->EnableWindow(TRUE);
    GetDlgItem(IDC_STOP)->EnableWindow(FALSE);
    // Posted as a click on the close button, so the dialog ends through OnClose, and saves, only
    // after this handler has returned.
    if (m_nMode != 0 && !m_bCancelled)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SPEEDTEST_CLOSE, BN_CLICKED),
                    (LPARAM)GetDlgItem(IDC_SPEEDTEST_CLOSE)->m_hWnd);
    return 0;
}

void CSpeedTestDlg::OnRestart() { StartTest(); }

// Button 2 "取消自动选站": the worker stops before the next server and the choice is not made.
void CSpeedTestDlg::OnCancel() { OnStop(); }

// Only asks for the stop. The buttons change back when the worker's last post reaches OnProgress.
void CSpeedTestDlg::OnStop()
{
    if (m_shared && !m_bFinished) {
        m_bCancelled = true;
        m_shared->running = false;
    }
}

void CSpeedTestDlg::OnClose()
{
    // After a cancelled test neither the check box nor the server choice is saved.
    if (m_bCancelled) {
        EndDialog(IDCANCEL);
        return;
    }
    theApp.m_nSpeedTest = IsDlgButtonChecked(IDC_AUTOTEST) == BST_CHECKED;
    CProfile profile;
    if (profile.Open(0, u"\\SysParam") == 0) {
        profile.Write(u"SpeedTest", (DWORD)theApp.m_nSpeedTest);
        profile.Write(u"LastTestPos", (DWORD)theApp.m_nLastTestPos);
        profile.Write(u"ServerIp", theApp.GetServerIp());
        profile.Close();
    }
    EndDialog(IDOK);
}

void CSpeedTestDlg::OnDestroy()
{
    if (m_shared)
        m_shared->running = false;
    CDialog::OnDestroy();
}
