// The GUI thread's queue inside the toolkit's event loop: a wake-up event from any thread and one
// precise timer for the next WM_TIMER due.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/Log.h"
#include "platform/messages/GuiDrain.h"
#include "platform/messages/GuiPump.h"

namespace qv {
namespace {

const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 0x3A1);

class GuiPump : public QObject
{
public:
    GuiPump()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnWake(); });
        // A toolkit loop entered from a handler (a dialog, a menu) waits with the next WM_TIMER
        // armed; our own wait arms what its caller waits for.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
    }

    void Wake()
    {
        if (!m_wakePending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }

    void ProcessEvents(bool block, bool hasDeadline, Clock::time_point deadline)
    {
        ShowHeldDrawing();
        m_pumpLevels.push_back(QThread::currentThread()->loopLevel());
        m_pumpWaits.push_back(block);
        if (block) {
            if (hasDeadline)
                Arm(deadline);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        m_pumpLevels.pop_back();
        m_pumpWaits.pop_back();
        // Nothing is armed again here: the caller fetches what is due itself, and the next wait
        // (ours or a toolkit loop's) arms what it waits for. Re-arming after every wake-up cost
        // a toolkit timer's removal and registration per WM_TIMER.
    }

    void Rearm()
    {
        Clock::time_point when;
        if (NextGuiTimer(when))
            Arm(when);
        else
            m_timer.stop();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        m_wakePending = false;
        OnWake();
        return true;
    }

private:
    void Arm(Clock::time_point when)
    {
        if (m_timer.isActive() && m_armedFor == when)
            return;
        m_armedFor = when;
        // Rounded up: a toolkit timer that fires before the message's due time finds nothing due
        // and is armed again at 0 ms, polling the rest of that millisecond away.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
        m_timer.start((int)std::clamp<long long>(ms, 0, 0x7FFFFFFF));
    }

    void AboutToBlock()
    {
        // Our own blocking wait has armed its caller's deadline (which a message filter may put
        // past timers it does not take).
        if (!m_pumpLevels.empty() && m_pumpWaits.back() && m_pumpLevels.back() == QThread::currentThread()->loopLevel())
            return;
        Rearm();
    }

    void OnWake()
    {
        // Procedures catch their own exceptions; this keeps any other (a pre-translate hook's)
        // out of the toolkit too.
        try {
            Handle();
        } catch (const std::exception& e) {
            QvLog("GUI message loop: exception: %s", e.what());
        } catch (...) {
            QvLog("GUI message loop: exception");
        }
    }

    void Handle()
    {
        int level = QThread::currentThread()->loopLevel();
        // A GetMessageW of ours waits at this level: it takes posts and timers itself.
        if (!m_pumpLevels.empty() && m_pumpLevels.back() == level) {
            if (ServeGuiSends())
                Wake(); // the toolkit's events first
            return;
        }
        GuiDrainResult r = DrainGuiQueue();
        ShowHeldDrawing();
        if (r.more)
            Wake();
        if (r.hasTimer)
            Arm(r.nextTimer);
        else
            m_timer.stop();
    }

    std::atomic<bool> m_wakePending {false};
    QTimer m_timer;
    Clock::time_point m_armedFor;
    std::vector<int> m_pumpLevels;
    std::vector<bool> m_pumpWaits;
};

GuiPump* g_pump = nullptr;

void HookWake() { g_pump->Wake(); }

void HookProcessEvents(bool block, bool hasDeadline, Clock::time_point deadline)
{
    g_pump->ProcessEvents(block, hasDeadline, deadline);
}

void HookTimersChanged() { g_pump->Rearm(); }

const GuiLoopHooks kHooks {&HookWake, &HookProcessEvents, &HookTimersChanged};

} // namespace

void StartGuiPump()
{
    if (g_pump)
        return;
    RecordGuiThread();
    g_pump = new GuiPump;
    SetGuiLoopHooks(&kHooks);
    g_pump->Wake(); // anything queued before start-up
}

void StopGuiPump()
{
    if (!g_pump)
        return;
    // Windows left on the GUI thread let go of their widgets while the toolkit still exists.
    DropWindowsOfThread(GetCurrentThreadId());
    SetGuiLoopHooks(nullptr);
    delete g_pump;
    g_pump = nullptr;
}

} // namespace qv
