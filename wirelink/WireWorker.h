#pragma once
// CComHandler, the one worker thread of the library: it owns the connection to the quote server,
// works requests through connect, proxy, send, receive and decode, delivers replies, keeps the
// connection after a logon, reads what the server pushes while idle, logs on again by itself and
// switches servers. Everything here runs on the worker thread except the facade's calls.
#include <atomic>
#include <mutex>
#include <random>
#include <vector>

#include "platform/Sockets.h"
#include "platform/Sync.h"
#include "wirelink/ReplyDecoder.h"
#include "wirelink/RequestQueue.h"
#include "wirelink/Wirelink.h"
#include "wirelink/WirelinkTimings.h"

// The transfer-speed meter: a ring of 10 samples (bytes, ms).
class WIRELINK_API CSpeedMeter
{
public:
    void AddSample(DWORD bytes, DWORD ms);
    int Level() const;

private:
    DWORD m_bytes[10] = {};
    DWORD m_ms[10] = {};
    int m_next = 0;
    unsigned m_count = 0;
};

enum LinkState : LONG
{
    LINK_NOT_CONNECTED = 0,
    LINK_BUSY = 1,
    LINK_IDLE = 2,
    LINK_DISCONNECT = 3,
};

class WIRELINK_API CComHandler
{
public:
    typedef void (*HostChangedFn)(CWirelink* object, CString host);
    typedef void (*NotifyFn)(CWirelink* object);

    CComHandler();
    ~CComHandler();
    CComHandler(const CComHandler&) = delete;
    CComHandler& operator=(const CComHandler&) = delete;

    bool CreateSuspended();
    void Resume();
    // Waits for the thread to end (serving sent messages meanwhile).
    void WaitForEnd();

    void SetOwner(CWirelink* owner) { m_owner = owner; }
    void AddHostChanged(CWirelink* object, HostChangedFn fn) { m_hostChanged.push_back({object, fn}); }
    void AddLoggedOff(CWirelink* object, NotifyFn fn) { m_loggedOff.push_back({object, fn}); }
    void AddOffline(CWirelink* object, NotifyFn fn) { m_offline.push_back({object, fn}); }
    void SetStopEvent(HANDLE stop) { m_stop = stop; }

    // The settings record, read and written whole under its lock.
    CComHandlerSetting Settings() const;
    void SetSettings(const CComHandlerSetting& s);

    // The facade's side.
    bool QueueRequest(WORD type, const char* name, const BYTE* body, int length, HWND window, bool keepFailed,
                      bool cancelActive, bool dropPending);
    void SaveLogonText(const BYTE* body, int length);
    void SetLoggedOn()
    {
        m_loggedOn = 1;
        m_restorable = true;
    }
    void SweepFinished();
    void RequestDisconnect();
    void SetStatusWindow(HWND w) { m_statusWindow = w; }
    // The decoded body length of the reply under delivery, -1 outside a delivery.
    int DeliveredLength() const { return m_delivered; }
    // Wakes the worker from its wait between passes.
    void Wake();

private:
    static DWORD ThreadProc(LPVOID self);
    DWORD Run();
    void Pass();
    bool Process(RequestRecord* r);
    bool ReadIdle();
    bool Deliver(RequestRecord* r);
    bool DeliverRecord(RequestRecord* r);
    bool Fail(RequestRecord* r, const WCHAR* text, bool postCode2);
    void LogCutReply(DWORD received);
    void LogNoAnswer(DWORD received);
    bool SwitchServer();
    void CloseKept();
    // Gives up the kept connection: closed, and the link state back to not connected.
    void DropLink();
    void CloseRecordSocket(RequestRecord* r);
    void MakeKept(RequestRecord* r);
    bool Transition(LONG from, LONG to);
    void Post(HWND window, WPARAM code, LPARAM lParam);
    void PostText(HWND window, WPARAM code, const CString& text);
    void FireOffline();
    void FireLoggedOff();
    void Requeue(RequestRecord* r);
    void Resume(RequestRecord* r);
    void WaitBetweenPasses();
    // Waits up to ms for the socket to become readable; false when the stop event is set.
    bool WaitReadable(SOCKET s, DWORD ms);
    void RefreshSettings();
    void Free(RequestRecord* r);
    // Not logged on and nothing to do: after a lost session, the saved logon again once its pause
    // is over.
    void RetryLogon(WORD logonType);

    HANDLE m_thread = 0;
    std::atomic<LONG> m_state {LINK_NOT_CONNECTED};
    SOCKET m_kept = INVALID_SOCKET;
    DWORD m_lastActivity = 0;
    CSequenceRule m_sequence;
    HANDLE m_stop = 0;
    CWirelink* m_owner = nullptr;
    struct HostEntry
    {
        CWirelink* object;
        HostChangedFn fn;
    };
    struct NotifyEntry
    {
        CWirelink* object;
        NotifyFn fn;
    };
    std::vector<HostEntry> m_hostChanged;
    std::vector<NotifyEntry> m_loggedOff;
    std::vector<NotifyEntry> m_offline;
    RequestQueue m_incoming;
    RequestQueue m_active;
    RequestQueue m_finished;
    std::atomic<HWND> m_statusWindow {0};
    std::atomic<int> m_delivered {-1};
    std::atomic<BYTE> m_loggedOn {0};
    std::atomic<int> m_switchCount {0};
    CSpeedMeter m_speed;
    CReplyBufferPool m_replyBuffers;

    mutable std::mutex m_settingsLock;
    CComHandlerSetting m_settings;
    std::atomic<unsigned> m_settingsVersion {0};
    unsigned m_seenVersion = ~0u;
    CComHandlerSetting m_cfg; // the worker's copy
    WirelinkTimings m_timings;

    std::mutex m_logonLock;
    char m_savedLogon[1024] = {};
    // The saved logon once succeeded: a lost session is restored with it until the program logs
    // on anew or disconnects.
    std::atomic<bool> m_restorable {false};
    DWORD m_relogonPause = 0; // 0 until the first retry after a success
    DWORD m_relogonFrom = 0;
    bool m_relogonWaiting = false;

    int m_wakeFd = -1;
    // What the next wait between passes watches: a socket and poll events, or nothing.
    SOCKET m_waitSocket = INVALID_SOCKET;
    short m_waitEvents = 0;
    bool m_again = false;
    DWORD m_waitMs = 0; // the wait of an idle link (0: the pass wait)
    std::mt19937 m_random {std::random_device {}()};
};
