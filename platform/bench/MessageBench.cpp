// Cross-thread SendMessageW round trips: to a worker thread's window (owner in GetMessageW) and
// to a window of the GUI thread (owner in the toolkit-driven loop), as the communication worker
// delivers replies to the engine's hidden window. Run by hand; read the median.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/Messages.h"
#include "platform/Startup.h"

namespace {

constexpr UINT kPing = WM_USER + 1;

LRESULT CALLBACK EchoProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == kPing)
        return (LRESULT)w + 1;
    return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow()
{
    static bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = &EchoProc;
        wc.lpszClassName = u"QvBenchEcho";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, u"QvBenchEcho", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, 0, nullptr);
}

// The GUI thread of this program: the benchmark main belongs to the whole bench program and runs
// benchmarks on the main thread, so the toolkit and its loop live on a thread of their own here.
struct GuiThread
{
    std::thread thread;
    HWND window = 0;
    DWORD id = 0;
    GuiThread()
    {
        std::promise<HWND> made;
        thread = std::thread([&] {
            static int argc = 1;
            static char name[] = "platform_bench";
            static char* argv[] = {name, nullptr};
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            AfxPlatformStartup(argc, argv);
            id = GetCurrentThreadId();
            made.set_value(MakeWindow());
            qv::RunMessageLoop();
            DestroyWindow(window);
            AfxPlatformShutdown();
        });
        window = made.get_future().get();
    }
    ~GuiThread()
    {
        PostThreadMessageW(id, WM_QUIT, 0, 0);
        thread.join();
    }
};

void BM_SendToWorkerThread(benchmark::State& state)
{
    std::promise<HWND> made;
    std::thread owner([&] {
        made.set_value(MakeWindow());
        qv::RunMessageLoop();
    });
    HWND w = made.get_future().get();
    DWORD ownerId = GetWindowThreadProcessId(w, nullptr);
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessageW(w, kPing, i, 0);
        benchmark::DoNotOptimize(r);
        ++i;
    }
    PostThreadMessageW(ownerId, WM_QUIT, 0, 0);
    owner.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendToWorkerThread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();

void BM_SendToGuiThread(benchmark::State& state)
{
    static GuiThread* gui = new GuiThread; // lives to the end of the program
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessageW(gui->window, kPing, i, 0);
        benchmark::DoNotOptimize(r);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendToGuiThread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();

} // namespace
