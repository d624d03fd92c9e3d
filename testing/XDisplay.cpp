// Xvfb, pictures and input through the X server for the tests on a real display.
#include "testing/XDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "testing/WindowSnapshot.h"

// The child environment is built from this array, since the spawn calls take a full list of
// NAME=value strings rather than a change to the present one.
extern char** environ;

namespace qvtest {
namespace {

// The result borrows the characters of `args`, so that vector must stay alive and unchanged until
// the spawn call has returned. The const_cast only meets the char* signature.
std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> v;
    for (const std::string& a : args)
        v.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the list by this null pointer, as no count is passed.
    v.push_back(nullptr);
    return v;
}

// The environment of a child on the display (DISPLAY replaced).
std::vector<std::string> EnvOn(const std::string& display)
{
    std::vector<std::string> env;
    // The caller's own DISPLAY is left out before the new one is added, so the child cannot find
    // two entries and take the first.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    // With an empty display the child gets no DISPLAY at all.
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    return env;
}

// Reads a big-endian number byte by byte, so neither the alignment of the buffer nor the byte
// order of this machine matters. The caller must make sure that four bytes are there.
uint32_t Be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The pixels of an xwd picture (ZPixmap, 24 or 32 bits a pixel, true colour).
ShownImage ReadXwd(const std::string& data)
{
    // A picture that is cut short or of another kind returns this untouched image; the fields are
    // set only after the checks have passed.
    ShownImage img;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    // The header fields read below end at byte 80, so this bound must come before the first Be32.
    if (data.size() < 100)
        return img;
    uint32_t headerSize = Be32(p), format = Be32(p + 8), width = Be32(p + 16), height = Be32(p + 20);
    uint32_t byteOrder = Be32(p + 28), bpp = Be32(p + 44), bytesPerLine = Be32(p + 48);
    uint32_t red = Be32(p + 56), green = Be32(p + 60), blue = Be32(p + 64), ncolors = Be32(p + 76);
    // The size limit also keeps the 32-bit products below from overflowing: 16384 pixels of 4
    // bytes make 65536 bytes a row.
    if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return img;
    // The pixels follow the header and a colour table of 12 bytes an entry: a header of 107 bytes
    // with 256 entries puts them at 107 + 3072 = 3179.
    size_t offset = size_t(headerSize) + size_t(ncolors) * 12;
    // The rows must lie inside the data and each must hold its full width; the pixel loop relies
    // on this and checks nothing itself. Rows may be longer than the pixels need, which is why
    // they are stepped by bytesPerLine.
    if (offset + size_t(bytesPerLine) * height > data.size() || bytesPerLine < width * (bpp / 8))
        return img;
    // Counts the zero bits below a colour mask: 0xFF0000 gives 16. A zero mask gives 0 instead of
    // looping for good.
    auto shiftOf = [](uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    int rs = shiftOf(red), gs = shiftOf(green), bs = shiftOf(blue);
    img.width = int(width);
    img.height = int(height);
    img.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = p + offset + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* q = row + x * (bpp / 8);
            uint32_t v = 0;
            // Joins the bytes of a pixel in the order the picture names. With 24 bits and order 0,
            // the bytes 30 20 10 (hex) become 0x102030; with the other order they become 0x302010.
            for (uint32_t b = 0; b < bpp / 8; ++b)
                v |= byteOrder == 0 ? uint32_t(q[b]) << (8 * b) : uint32_t(q[b]) << (8 * (bpp / 8 - 1 - b));
            uint32_t r = (v & red) >> rs, g = (v & green) >> gs, bl = (v & blue) >> bs;
            img.pixels[size_t(y) * width + x] = (r << 16) | (g << 8) | bl;
        }
    }
    return img;
}

} // namespace

std::string g_xDisplay;

bool XvfbServer::Start(int width, int height)
{
    int fds[2];
    // Both ends close on exec, so other programs started meanwhile do not hold the pipe open. Just
    // the write end is handed on to the server.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server takes the first free display number and writes it once it listens.
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                     "tcp",  "-noreset"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]); // keeps it open across exec
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0)
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    auto argv = Argv(args);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (devnull >= 0)
        close(devnull);
    // The parent must drop its own write end: if the server dies before writing, the read below
    // then sees the end of the pipe instead of waiting.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        m_error = "Xvfb could not be started (is it installed? scripts/setup installs it)";
        return false;
    }
    m_pid = pid;
    std::string number;
    char c;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Reads a byte at a time up to the newline that ends the number. An end or error before
        // any digit leaves `number` empty, which is reported as a failure.
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not tell its display number";
        // The process was started although it named no display, so it has to be ended and reaped
        // here.
        Stop();
        return false;
    }
    m_display = ":" + number;
    return true;
}

void XvfbServer::Stop()
{
    // Waiting after the signal reaps the child, so no zombie stays behind. The pid is then reset,
    // which makes a second call, such as the destructor's after an explicit Stop, do nothing.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status;
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

// Spawns the program with its standard output on a pipe, reads that until it closes, then reaps
// the child. `args` must not be empty, as args[0] is the program looked up in PATH. Output of a
// program that exits with an error is still returned; `ok` tells the difference.
std::string RunX(const std::string& display, const std::vector<std::string>& args, bool* ok)
{
    // Cleared first, so the early returns below count as failures.
    if (ok)
        *ok = false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // `envp` points into these strings, so `env` has to live until the spawn is done.
    auto env = EnvOn(display);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    auto argv = Argv(args);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the loop would never see the end of the output, because this process would
    // itself still hold a write end.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        // A utility that does not end within 30 s is stopped: a test waits for its own limit then,
        // not for ctest's, and says which utility hung.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char buf[65536];
        for (;;) {
            // The time left is worked out anew each round, so the limit covers the whole run and a
            // program that keeps printing cannot extend it.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd {fds[0], POLLIN, 0};
            const int ready = left.count() > 0 ? poll(&pfd, 1, int(left.count())) : 0;
            // A signal that interrupts the wait is no timeout; the next round waits for the rest
            // of the time.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                std::fprintf(stderr, "%s did not end within 30 s; stopped\n", args[0].c_str());
                // The waitpid below still reaps the killed child. It did not exit by itself, so
                // `ok` stays false, while the output read so far is returned.
                kill(pid, SIGKILL);
                break;
            }
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
    }
    close(fds[0]);
    if (rc != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (ok)
        *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

ShownImage ScreenShot(const std::string& display, unsigned long windowId)
{
    // The screen is read as the server holds it (GetImage on the root, as the toolkit grabs it).
    // xwd -root builds its picture window by window when the windows do not share the root's
    // colormap, and the toolkit's windows have one of their own: where two of them overlap, its
    // picture is black although the server shows the upper window's pixels there.
    const char* ownDisplay = std::getenv("DISPLAY");
    // Grabbing through the toolkit works only for the display this program is itself connected to
    // by xcb. Other displays and single windows go through xwd.
    if (windowId == 0 && ownDisplay && display == ownDisplay && QGuiApplication::platformName() == "xcb")
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QImage img = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            ShownImage out;
            out.width = img.width();
            out.height = img.height();
            out.pixels.resize(size_t(out.width) * size_t(out.height));
            for (int y = 0; y < out.height; ++y) {
                const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
                // Format_RGB32 keeps 0xFF in the top byte; it is masked off so that the values
                // equal the 0x00RRGGBB that ReadXwd gives.
                for (int x = 0; x < out.width; ++x)
                    out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = line[x] & 0xFFFFFFu;
            }
            // An empty grab falls through to xwd instead of being returned as a picture.
            if (out.width > 0)
                return out;
        }
    std::vector<std::string> args = {"xwd", "-silent", "-display", display};
    if (windowId) {
        args.push_back("-id");
        args.push_back(std::to_string(windowId));
    } else {
        args.push_back("-root");
    }
    // If xwd fails without output, ReadXwd gets fewer than 100 bytes and answers an image without
    // pixels.
    return ReadXwd(RunX(display, args));
}

void SaveShot(const ShownImage& image, const char* name)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    QImage q(image.width, image.height, QImage::Format_RGB32);
    // Copied row by row, as QImage decides where each of its rows starts; both sides use 4 bytes a
    // pixel.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(q.scanLine(y), image.pixels.data() + size_t(y) * size_t(image.width), size_t(image.width) * 4);
    q.save(QString::fromStdString(PngDir() + "/" + name + ".png"), "PNG");
}

void XClick(const std::string& display, int x, int y, int button)
{
    RunX(display, {"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    // The server has the pointer there before the press: the window under it takes the click.
    RunX(display, {"xdotool", "click", std::to_string(button)});
}

void XKey(const std::string& display, const std::string& keys)
{
    RunX(display, {"xdotool", "key", "--clearmodifiers", keys});
}

void XType(const std::string& display, const std::string& text)
{
    RunX(display, {"xdotool", "type", "--delay", "5", text});
}

// Counts each colour in the rectangle and subtracts the most frequent one, taken as the
// background: 100 pixels with 90 white ones give 10.
int InkPixels(const ShownImage& image, int x, int y, int width, int height)
{
    std::map<uint32_t, int> counts;
    int total = 0;
    // The rectangle is clipped to the picture. One wholly outside visits no pixel and gives 0, the
    // same as a blank one.
    for (int yy = std::max(0, y); yy < std::min(image.height, y + height); ++yy)
        for (int xx = std::max(0, x); xx < std::min(image.width, x + width); ++xx) {
            ++counts[image.At(xx, yy)];
            ++total;
        }
    int most = 0;
    for (auto& [colour, n] : counts)
        most = std::max(most, n);
    return total - most;
}

} // namespace qvtest
