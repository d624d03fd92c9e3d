#pragma once
// A real X server for the tests that only a real display shows faults in: an Xvfb of the test's
// own (it picks a free display number itself and ends with the test program), pictures of what
// the server shows (the root window, or one window by its X id) and input through the server
// (XTEST, by xdotool), as a user's mouse and keyboard would give it.
#include <string>
#include <vector>

#include "testing/ShownPixels.h"

namespace qvtest {

class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { Stop(); }

    // Starts Xvfb with one screen of the size (24-bit colour) and waits until it takes clients;
    // false (with the reason in Error()) when it does not start.
    bool Start(int width = 1920, int height = 1080);
    void Stop();
    // ":N", as DISPLAY names it.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    int m_pid = -1;
    std::string m_display, m_error;
};

// The display of the test program's own Xvfb (XvfbTestMain sets it).
extern std::string g_xDisplay;

// Runs a program of the X utilities on the display, waits for it and answers its output (empty
// when it fails).
std::string RunX(const std::string& display, const std::vector<std::string>& argv, bool* ok = nullptr);

// What the X server shows: the whole screen (windowId 0) or one window, as 0x00RRGGBB pixels.
ShownImage ScreenShot(const std::string& display, unsigned long windowId = 0);
// Saves a picture in the test pictures' folder (as the window snapshots are).
void SaveShot(const ShownImage& image, const char* name);

// Input through the X server: the pointer moves to a screen point and clicks; keys by their X
// names ("Tab", "shift+Tab", "Return", "F8"); text typed key by key.
void XClick(const std::string& display, int x, int y, int button = 1);
void XKey(const std::string& display, const std::string& keys);
void XType(const std::string& display, const std::string& text);

// How many pixels of the rectangle differ from the colour most of them have: text and pictures
// give many, a blank or solid rectangle none.
int InkPixels(const ShownImage& image, int x, int y, int width, int height);

} // namespace qvtest
