#pragma once
// A window class whose procedure records every message (in the manner of Wine's message tests),
// and a comparison with a table of expected messages:
//
//     qvtest::MessageRecorder rec;
//     HWND w = rec.Create();
//     ...
//     EXPECT_TRUE(rec.Matches({{WM_NCCREATE, sent}, {WM_CREATE, sent}, {WM_TIMER, posted | wparam, 1}}));
//
// wParam and lParam are compared only when the entry asks (wparam, lparam); `optional` entries
// may be missing. "sent" covers direct calls and sends from other threads; "posted" what
// DispatchMessageW delivered.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/Messages.h"

namespace qvtest {

enum MsgFlags : unsigned
{
    sent = 1,
    posted = 2,
    wparam = 4,
    lparam = 8,
    optional = 16,
};

struct MsgEntry
{
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct RecordedMsg
{
    HWND hwnd;
    UINT message;
    bool posted;
    bool crossThread;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

class MessageRecorder
{
public:
    // Runs after a message is recorded; returns true when it produced the result itself,
    // otherwise the procedure answers with DefWindowProcW.
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // A window of the recording class on the calling thread; message-only unless a parent is given.
    HWND Create(HWND parent = HWND_MESSAGE, DWORD style = 0, LPVOID createParam = nullptr, HMENU id = 0);
    void SetHandler(Handler handler);
    std::vector<RecordedMsg> Messages() const;
    // Only the messages of one window.
    std::vector<RecordedMsg> MessagesOf(HWND hwnd) const;
    void Clear();
    ::testing::AssertionResult Matches(const std::vector<MsgEntry>& expected) const;
    ::testing::AssertionResult Matches(HWND hwnd, const std::vector<MsgEntry>& expected) const;

    static const char16_t* ClassName();
    static const char* MessageName(UINT message);

private:
    static LRESULT Proc(HWND, UINT, WPARAM, LPARAM);
    static ::testing::AssertionResult Compare(const std::vector<RecordedMsg>& actual,
                                              const std::vector<MsgEntry>& expected);
    mutable std::mutex m_mutex;
    std::vector<RecordedMsg> m_messages;
    Handler m_handler;
};

} // namespace qvtest
