#pragma once
// CSpeedTestDlg: measures every quote server with four ICMP echoes and a TCP connect to its
// port, and picks the fastest reachable one. The measuring runs on a worker that owns a copy of
// the server list and reports through a locked table it shares with the dialog; the dialog alone
// touches its controls and the application's members.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Sockets.h"
#include "quotaris/shell/ServerInfo.h"

#define IDD_SPEEDTEST 286
#define IDC_SPEEDTEST_CLOSE 3

// The socket calls of PingServer: the system's, or a test's echo source.
class CPingSocket
{
public:
    virtual ~CPingSocket() = default;
    // An ICMP socket: a datagram one where the system allows it, else a raw one; -1 when neither.
    virtual SOCKET Open(bool& datagram);
    virtual int SendTo(SOCKET s, const char* data, int length, const sockaddr_in& to);
    // > 0 a datagram is waiting, 0 none within ms, < 0 an error.
    virtual int Wait(SOCKET s, DWORD ms);
    virtual int Receive(SOCKET s, char* buffer, int length);
    virtual void Close(SOCKET s);
    // Milliseconds of a steady clock, and a pause.
    virtual double NowMs();
    virtual void Pause(DWORD ms);
};

// Four echo rounds to host. 0 done (average 99999 when no echo came back); -1 no ICMP socket;
// -2 unknown host; -5 sending failed; -6 receiving failed. keepGoing ends the rounds early.
int PingServer(const CString& host, int& average, int& lost, CPingSocket* calls = nullptr,
               const std::atomic<bool>* keepGoing = nullptr);

// What the worker reports, one row a server, and its choice.
struct SpeedTestRow
{
    CString speed;
    CString lost;
    CString state;
    int delay = 99999;
    bool done = false;
};

struct SpeedTestShared
{
    std::mutex lock;
    std::vector<SpeedTestRow> rows;
    int best = -1;
    bool finished = false;
    std::atomic<bool> running {false};
};

// One server's measurement as the worker makes it (ping, then the TCP connect).
SpeedTestRow MeasureServer(const STOCK_SERVER_INFO& server, CPingSocket* calls = nullptr,
                           const std::atomic<bool>* keepGoing = nullptr);

class CSpeedTestDlg : public CDialog
{
public:
    CSpeedTestDlg(int mode, CWnd* parent = nullptr);
    ~CSpeedTestDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void StartTest();
    void OnStop();
    void OnClose();

    int m_nMode = 0;
    CListCtrl m_list;
    // For tests: the echo source of the next runs (null: the system's).
    static CPingSocket* s_pPingCalls;

protected:
    afx_msg void OnRestart();
    afx_msg LRESULT OnProgress(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ShowRows();
    std::shared_ptr<SpeedTestShared> m_shared;
    bool m_bCancelled = false;
    bool m_bFinished = false;
};
