#pragma once
// Internal: the visible-window layer. Each window that is not message-only gets a VisibleWindow
// (its extension of the core's record): geometry, the retained image of the whole window, the
// update region, and on the GUI thread a widget that shows the image.
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Wnd.h"
#include "platform/messages/WindowRecord.h"
#include "platform/ui/GdiCore.h"

namespace qv::ui {

class WndWidget;

// The pixels behind a window's retained image: mapped pages, so that rows the window never
// draws (under its children, beyond what it has shown) take no memory.
struct PixelStore
{
    unsigned char* data = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0; // capacity in pixels; the image's rows are width * 4 bytes apart
    bool large = false;        // asked for in large pages (an image its window draws whole)
};

struct VisibleWindow : WindowExtension
{
    ~VisibleWindow() override;
    HWND hwnd = 0;
    WndWidget* widget = nullptr;
    QImage image;            // the whole window, RGB32; null until something is drawn or shown
    PixelStore pixels;       // what `image` lies on
    unsigned coverEpoch = 0; // `cover` is the visible children's area as of this layout epoch
    QRegion cover;           // client coordinates
    QRegion uncovered;       // the client area less `cover`
    QRect rect;              // window rectangle: parent's client coordinates (children) or screen
    QMargins nc;             // border around the client area
    QRegion update;          // client coordinates
    QRegion unfilled;        // uncovered by a child, its background not filled in yet (client coordinates)
    QRegion unshown;         // drawn outside WM_PAINT, not on the screen yet (window coordinates)
    QRegion moved;           // scrolled in the backing store outside WM_PAINT, not on the screen yet
    // Left out of the backing store by the toolkit's paint, a WM_PAINT due there: the store keeps
    // what the screen shows until the paint's end writes the new pixels (window coordinates).
    QRegion unstored;
    bool unstoredQueued = false;
    bool showQueued = false;
    bool erase = false;
    bool internalPaint = false;
    bool paintPosted = false;
    bool paintHeld = false;    // its paint waits until siblings above stop covering it whole
    unsigned coveredEpoch = 0; // `coveredWhole` is as of this layout epoch
    bool coveredWhole = false;
    bool redraw = true; // WM_SETREDRAW
    QRect restoreRect;  // before maximize
    BYTE alpha = 255;
    SCROLLINFO scroll[2] {};   // SB_HORZ, SB_VERT
    bool scrollDisabled[2] {}; // SIF_DISABLENOSCROLL left the bar without a scrollable range
    bool frameDirty = false;   // the frame changed with the style; SWP_FRAMECHANGED reports it
    HDC ownDc = 0;             // CS_OWNDC
    bool inPaint = false;
    std::vector<QRect> painted; // drawn in this WM_PAINT, shown at its end (window coordinates)
    // The paint asked for its pixels to show with the window's next paint (QvShowWithNextPaint);
    // what the paints since `heldSince` drew waits in heldStored and heldRest.
    bool showWithNext = false;
    bool showHeld = false;
    std::chrono::steady_clock::time_point heldSince;
    QRegion heldStored; // held pixels written into the backing store, not on the screen yet (window coordinates)
    QRegion heldRest;   // held pixels the store could not take: the toolkit's paint shows them
    std::shared_ptr<gdi::Surface> clientSurface, windowSurface;

    QRect ClientRect() const
    {
        return QRect(0, 0, std::max(0, rect.width() - nc.left() - nc.right()),
                     std::max(0, rect.height() - nc.top() - nc.bottom()));
    }
    void WindowDestroyed(WindowRecord& window) override;
    void LongChanged(WindowRecord& window, int index, LONG_PTR oldValue) override;
    void TextChanged(WindowRecord& window) override;
};

// The visible part of a live window (owner thread), or null.
VisibleWindow* GetVisible(HWND hwnd);
DWORD StyleOf(HWND hwnd);
DWORD ExStyleOf(HWND hwnd);
UINT ClassStyleOf(HWND hwnd);
// Screen position of the window's client origin.
QPoint ClientOrigin(HWND hwnd);
// The top-level window that a window lies in.
HWND TopLevelOf(HWND hwnd);
// The window's widget shows its image changed in `rect` (window coordinates).
void ShowChanged(VisibleWindow& v, const QRect& rect);
// What the window's WM_PAINT drew shows, at its end: written into the top-level window's backing
// store and sent to the screen where it differs from what the screen shows, with no paint cycle of
// the toolkit; what the store cannot take now, by one update of the toolkit. A paint that left the
// rest of its area to the next one (QvShowWithNextPaint) shows with that one.
void ShowPainted(VisibleWindow& v);
// Pixels held for a window's next paint show now (a move of pixels in the store comes next).
void ShowHeldPaint(VisibleWindow& v);
// Copies img's pixels in `area` into the store image, `at` further (both 32-bit, the store's
// opaque), only where they differ from the store's, and answers where they differed (img's
// coordinates): a rectangle for each band of rows around its changes. The store holds what the
// screen shows, so only those need to reach the screen.
PLATFORM_API QRegion CopyDiffering(const QImage& img, QImage& store, const QRegion& area, QPoint at);
// Writes the window's pixels in `changed` into its top-level window's backing store where it can
// take them now and answers where (window coordinates); where they differ from what the store
// held is added to *differed.
QRegion WriteToStore(VisibleWindow& v, const QRegion& changed, QRegion* differed);

// Pixels drawn through a DC outside WM_PAINT: kept until the DC is released (ShowUnshown).
void QueueShow(VisibleWindow& v, const QRect& rect);
// What the window drew outside WM_PAINT reaches the screen now: written into the top-level
// window's backing store and flushed for only those rectangles, without a paint cycle where that
// can be done; else through the toolkit's update as ShowChanged does.
void ShowUnshown(VisibleWindow& v);
// Pixels scrolled outside WM_PAINT (`moved`: where they are now, window coordinates): moved in
// the backing store too where it holds them, else drawn again like QueueShow's.
void ScrollShown(VisibleWindow& v, const QRegion& moved, QPoint delta);
// Posts WM_PAINT when the window has something to paint and none is queued.
void SchedulePaint(VisibleWindow& v);
// Whether siblings above the window (or above one of its ancestors) cover it whole.
bool CoveredWhole(VisibleWindow& v);
// Posts the paint held back from windows that are covered no more.
void PaintUncovered();
// The same for the window and every visible window inside it: children made visible while an
// ancestor was hidden could not paint then, and would stay blank once it shows.
void SchedulePaintTree(HWND hwnd);
// The frame's borders (scroll bars not included); the whole non-client margin.
QMargins BorderOf(DWORD style, DWORD exStyle);
QMargins NonClientOf(DWORD style, DWORD exStyle);

// Standard scroll bars (ScrollBars.cpp). Rectangles are in window coordinates.
QRect ScrollBarRect(const VisibleWindow& v, DWORD style, int bar); // empty without the bar
void DrawScrollBars(VisibleWindow& v, DWORD style);
int ScrollHitTest(const VisibleWindow& v, DWORD style, QPoint windowPt); // HTVSCROLL, HTHSCROLL or 0
// DefWindowProc of WM_NCLBUTTONDOWN on a bar: holds the part under the pointer.
void ScrollStartTrack(HWND hwnd, int bar, QPoint screen);
// Mouse input while a bar is held; false when none is.
bool ScrollTrackMouse(int eventType, QPoint screen, bool leftDown);
void ScrollWindowGone(HWND hwnd);

// Input (InputLayer.cpp), called by the widget.
class InputSink
{
public:
    static void Mouse(WndWidget* w, QEvent* e);
    static void Wheel(WndWidget* w, QEvent* e);
    static void Key(WndWidget* w, QEvent* e);
    static void Ime(WndWidget* w, QEvent* e);
    static void Leave(WndWidget* w);
    static void Enter(WndWidget* w);
};
// DefWindowProc's share of input messages (WM_SETCURSOR, WM_MOUSEWHEEL to the parent, IME).
bool InputDefProc(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// TranslateMessage: WM_CHAR for keys that made text.
BOOL TranslateKey(const MSG* msg);
// A keyboard message leaves the queue: the key state becomes the one it was made with.
void KeyRetrieved(const MSG& msg);
// Forget a window in the input state (capture, tracking).
void InputWindowGone(HWND hwnd);

class WndWidget : public QWidget
{
public:
    WndWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND hwnd;
    int eventDepth = 0;
    bool settingGeometry = false;
    // A top-level window the toolkit composes: pixels of `source` in its store (top-level
    // coordinates) sent to the screen past the toolkit, for its next composition to take (see
    // FlushStore).
    void ComposeWith(WndWidget* source, const QRegion& region);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    bool TakeComposeDue();
    void EndCompose();
    QRegion m_composeDue;                              // top-level coordinates
    std::vector<QPointer<WndWidget>> m_composeSources; // the windows whose pixels they are
    std::vector<QPointer<WndWidget>> m_composing;      // those taken into the paint made now
    QPointer<QWindow> m_composeWatched;                // the native window whose exposes are watched

public:
    // Of this window, what it sent past the toolkit, taken into the toolkit's paint made now (its
    // coordinates): the store holds it already.
    QRegion composePart;
};

// ---- shared by the window layer's files ----

// Internal WINDOWPOS flags: what did not change for the client area.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// The offscreen platform of the tests has no stacking or grabs to ask for.
bool Offscreen();
QRect DesktopRect(bool workArea);
RECT ToRECT(const QRect& r);
QRect FromRECT(const RECT& r);
bool Contains(HWND ancestor, HWND hwnd);
Qt::WindowFlags TopFlags(DWORD style, DWORD exStyle);
// Sets the widget to the window's rectangle.
void PlaceWidget(VisibleWindow& v, HWND parent);
void SendPosChanged(HWND hwnd, WINDOWPOS& wp);

// The retained image and its way to the screen (WindowImage.cpp).
uint32_t BackgroundPixel(HWND hwnd);
// The window's image, made on first use: the background and the border, nothing under the
// visible children (those pixels are never shown). Null only when it cannot be had.
QImage* WindowImage(VisibleWindow& v);
// Sizes a made image to the window's rectangle: the pixels of `keep` (old window coordinates)
// stay, at `keepAt` (new window coordinates); what is new gets the background and the border.
void FitImage(VisibleWindow& v, const QRect& keep, QPoint keepAt);
// The part of the client area that the window's visible children cover: drawing leaves it out.
const QRegion& ChildCover(VisibleWindow& v);
// The window was hidden: its image and those of the windows inside it are let go; each is
// painted whole when it shows again, as it would be anyway.
void DropImages(HWND hwnd);
// A child was shown, hidden, moved or sized, or changed parent: the covers are out of date.
void LayoutChanged();
// The parent's pixels in `uncovered` (its client coordinates) were under a child until now: they
// get the background at once and are painted again.
void ExposeParent(HWND parent, const QRegion& uncovered);
// Draws the border of a window that has one (the frame of captioned top-level windows is the
// window manager's).
void DrawBorder(VisibleWindow& v, DWORD style, DWORD exStyle);
// The surface of the client area, or of the whole window, that device contexts draw on.
std::shared_ptr<gdi::Surface> MakeWindowSurface(HWND hwnd, bool whole);
std::shared_ptr<gdi::Surface> MakeScreenSurface();
// Keeps a top-level widget's screen overlay over the whole of it.
void FitOverlay(QWidget* w);
// Removes a queued WM_PAINT of the window (UpdateWindow painted it already).
void DropQueuedPaint(HWND hwnd);

// Z-order, activation and focus (WindowStacking.cpp).
extern thread_local HWND t_focus;
extern thread_local HWND t_active;
// Top-level windows of the process, top of the z-order first. Under g_zMutex.
extern std::mutex g_zMutex;
std::vector<HWND>& TopLevels();
void ActivateWindow(HWND hwnd, UINT how);
// Owned windows stay above their owner, as the system keeps them: X without a window manager
// knows no owners, so whatever raises a window raises the windows it owns after it.
void RaiseOwnedWindows(HWND owner);
// The topmost visible and enabled window owned (directly or further down) by `owner`: the modal
// dialog that disabled it.
HWND EnabledPopupOf(HWND owner);
// SetWindowPos's share: the window's place among its siblings after insertAfter (or HWND_TOP...).
void ApplyZOrder(WindowRecord& w, VisibleWindow& v, HWND insertAfter, HWND parent);

} // namespace qv::ui
