// The retained image of each window and its way to the screen: the surfaces device contexts draw
// on, the update region and WM_PAINT, the widget's paint event that copies the image, and the
// screen overlay of XOR drawing.
#include <QBackingStore>
#include <QPaintEngine>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/LargePages.h"
#include "platform/Log.h"
#include "platform/PaintWhileHidden.h"
#include "platform/ShowWithNextPaint.h"
#include "platform/Threads.h"
#include "platform/messages/GuiDrain.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowLayer.h"

namespace qv::ui {

uint32_t BackgroundPixel(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return 0xFFFFFFFFu;
    HBRUSH br = w->cls->info.hbrBackground;
    if (!br)
        return 0xFFFFFFFFu;
    if (br <= 31)
        return gdi::SysColorPixel(int(br) - 1);
    if (auto b = gdi::Get<gdi::Brush>(br); b && b->style == BS_SOLID)
        return gdi::ToPixel(b->color);
    return 0xFFFFFFFFu;
}

namespace {

std::atomic<unsigned> g_layoutEpoch {1};

void FillRegion(QImage& img, const QRegion& r, uint32_t pixel)
{
    QRect bounds = img.rect();
    for (QRect rc : r) {
        rc &= bounds;
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
            std::fill(row + rc.left(), row + rc.left() + rc.width(), pixel);
        }
    }
}

// Pixels let go by windows hidden, kept a moment for the images made after: a page that swaps
// its units hides one and shows another in its place (and the other back at the next switch), and
// fresh pages cost a fault each at the first fill (a few milliseconds of a switch). What is not
// taken again within kPoolHold goes: a hidden window's pixels cost nothing for long.
struct PooledPixels
{
    PixelStore store;
    HWND owner = 0; // the window that let them go
    std::chrono::steady_clock::time_point since;
};

struct PixelPool
{
    std::mutex mutex;
    std::vector<PooledPixels> stores; // oldest first
    size_t bytes = 0;
    bool drainQueued = false;
};

PixelPool& Pool()
{
    static PixelPool* p = new PixelPool; // outlives the windows dropped at exit
    return *p;
}

constexpr size_t kPoolBytes = size_t(32) << 20;
constexpr auto kPoolHold = std::chrono::milliseconds(1500);
constexpr size_t kPooledMin = size_t(256) << 10; // smaller images fault in few pages

// Lets go of what was kept longer than kPoolHold, and comes back for the rest (GUI thread).
void DrainPool()
{
    PixelPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    const auto now = std::chrono::steady_clock::now();
    while (!pool.stores.empty() && now - pool.stores.front().since >= kPoolHold) {
        munmap(pool.stores.front().store.data, pool.stores.front().store.bytes);
        pool.bytes -= pool.stores.front().store.bytes;
        pool.stores.erase(pool.stores.begin());
    }
    pool.drainQueued = !pool.stores.empty();
    if (pool.drainQueued) {
        auto due = std::chrono::ceil<std::chrono::milliseconds>(pool.stores.front().since + kPoolHold - now);
        QTimer::singleShot(std::max<int>(1, int(due.count())), QCoreApplication::instance(), [] { DrainPool(); });
    }
}

// The pages of a store that are resident (written by the window that had it).
size_t ResidentBytes(const PixelStore& s)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((s.bytes + page - 1) / page);
    if (mincore(s.data, s.bytes, in.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n * page;
}

// Only the pages a window wrote are resident: a frame under its children wrote its borders and
// little else, and a page left untouched faults at its first write (ten microseconds each in a
// virtual machine: a 4 MB image filled on such pages took 12 ms). So a window shown again takes
// back the pixels it let go (a page swapping its units back finds every page where it left it);
// another takes, of those that fit, the one with most pages resident, the smallest of equals.
bool TakePooled(PixelStore& s, int width, int height, HWND owner)
{
    PixelPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    const size_t needed = size_t(width) * size_t(height) * 4;
    auto fits = [&](const PixelStore& p) {
        return p.width >= width && p.height >= height && p.bytes <= 2 * needed + kPooledMin;
    };
    auto best = std::find_if(pool.stores.begin(), pool.stores.end(),
                             [&](const PooledPixels& p) { return owner && p.owner == owner && fits(p.store); });
    const bool own = best != pool.stores.end();
    size_t bestResident = 0;
    for (auto it = pool.stores.begin(); it != pool.stores.end() && !own; ++it) {
        if (!fits(it->store))
            continue;
        const size_t resident = ResidentBytes(it->store);
        if (best == pool.stores.end() || resident > bestResident ||
            (resident == bestResident && it->store.bytes < best->store.bytes)) {
            best = it;
            bestResident = resident;
        }
    }
    if (best == pool.stores.end())
        return false;
    s = best->store;
    pool.bytes -= best->store.bytes;
    pool.stores.erase(best);
    return true;
}

// Pages untouched until drawn on: a window's image costs what it shows, not its size (in large
// pages for a large image: what it shows, rounded up to 2 MB pieces).
bool MapPixels(PixelStore& s, int width, int height, bool large, HWND owner)
{
    if (TakePooled(s, width, height, owner)) {
        // Large pages or plain ones from now on, as the window taking them draws.
        if (s.large != large && s.bytes >= kLargePageBytes)
            madvise(s.data, s.bytes, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        s.large = large;
        return true;
    }
    size_t mapped = 0;
    unsigned char* p = MapPages(size_t(width) * size_t(height) * 4, mapped, large);
    if (!p) {
        QvLog("window image: %dx%d pixels cannot be had", width, height);
        return false;
    }
    s.data = p;
    s.bytes = mapped;
    s.width = width;
    s.height = height;
    s.large = large;
    return true;
}

// `owner`: the window hidden, whose pixels are kept for it or for the image shown in its place.
void UnmapPixels(PixelStore& s, HWND owner = 0)
{
    const bool pooled = owner != 0;
    if (!s.data)
        return;
    if (pooled && s.bytes >= kPooledMin) {
        PixelPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        // The oldest go first.
        while (!pool.stores.empty() && pool.bytes + s.bytes > kPoolBytes) {
            munmap(pool.stores.front().store.data, pool.stores.front().store.bytes);
            pool.bytes -= pool.stores.front().store.bytes;
            pool.stores.erase(pool.stores.begin());
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (s.bytes <= kPoolBytes && app) {
            pool.stores.push_back({s, owner, std::chrono::steady_clock::now()});
            pool.bytes += s.bytes;
            s = PixelStore {};
            if (!pool.drainQueued) {
                pool.drainQueued = true;
                QMetaObject::invokeMethod(
                    app,
                    [] {
                        QTimer::singleShot(int(kPoolHold.count()), QCoreApplication::instance(), [] { DrainPool(); });
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
    }
    munmap(s.data, s.bytes);
    s = PixelStore {};
}

QImage ImageOn(const PixelStore& s, QSize size)
{
    return QImage(s.data, size.width(), size.height(), qsizetype(s.width) * 4, QImage::Format_RGB32);
}

// Capacity for a size: a little room to grow, so that a window sized by a few pixels at a time
// keeps its pixels where they are.
int Room(int needed, int had)
{
    if (needed <= had)
        return had;
    return (std::max(needed, had + had / 4) + 15) & ~15;
}

// Whether the window draws most of its image itself (its children cover at most a quarter of
// it): such an image is asked for in large pages (see MapPages), written a cell here and a row
// there after seconds left alone (a list's new minute); not a frame whose children cover most of
// it (a large page is resident whole). (Bitmaps made and deleted at each paint stay on the heap:
// each would be fresh large pages, zeroed whole at the first write; under load a page switch took
// 214 ms once with them.)
bool DrawnWhole(VisibleWindow& v, QSize size)
{
    qint64 covered = 0;
    for (const QRect& r : ChildCover(v))
        covered += qint64(r.width()) * r.height();
    return covered * 4 <= qint64(size.width()) * size.height();
}

QSize ImageSize(const VisibleWindow& v) { return QSize(std::max(1, v.rect.width()), std::max(1, v.rect.height())); }

// What of the window's image is not under its children (window coordinates).
QRegion Uncovered(VisibleWindow& v, const QRect& area)
{
    QRegion r(area);
    const QRegion& cover = ChildCover(v);
    if (!cover.isEmpty())
        r -= cover.translated(v.nc.left(), v.nc.top());
    return r;
}

// What a child left shows the background, unless another child covers it by now.
void FillUnfilled(VisibleWindow& v)
{
    if (v.unfilled.isEmpty())
        return;
    QRegion r = (v.unfilled & v.ClientRect()) - ChildCover(v);
    v.unfilled = QRegion();
    if (!v.image.isNull())
        FillRegion(v.image, r.translated(v.nc.left(), v.nc.top()), BackgroundPixel(v.hwnd));
}

void DrawFrame(VisibleWindow& v)
{
    if (v.nc.isNull())
        return;
    if (auto w = GetWindowRecord(v.hwnd))
        DrawBorder(v, w->style, w->exStyle);
}

} // namespace

VisibleWindow::~VisibleWindow()
{
    NoteWindowGone();
    image = QImage();
    UnmapPixels(pixels);
}

void LayoutChanged() { g_layoutEpoch.fetch_add(1, std::memory_order_relaxed); }

const QRegion& ChildCover(VisibleWindow& v)
{
    unsigned epoch = g_layoutEpoch.load(std::memory_order_relaxed);
    if (v.coverEpoch == epoch)
        return v.cover;
    v.coverEpoch = epoch;
    v.cover = QRegion();
    std::vector<HWND> children;
    if (auto w = GetWindowRecord(v.hwnd)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        children = w->children;
    }
    for (HWND c : children) {
        VisibleWindow* cv = GetVisible(c);
        if (cv && cv->widget && !cv->rect.isEmpty() && (StyleOf(c) & WS_VISIBLE))
            v.cover |= cv->rect;
    }
    v.cover &= v.ClientRect();
    v.uncovered = QRegion(v.ClientRect()) - v.cover;
    return v.cover;
}

QImage* WindowImage(VisibleWindow& v)
{
    if (!v.image.isNull()) {
        FillUnfilled(v);
        return &v.image;
    }
    v.unfilled = QRegion();
    QSize size = ImageSize(v);
    if (!MapPixels(v.pixels, Room(size.width(), 0), Room(size.height(), 0), DrawnWhole(v, size), v.hwnd))
        return nullptr;
    v.image = ImageOn(v.pixels, size);
    FillRegion(v.image, Uncovered(v, v.image.rect()), BackgroundPixel(v.hwnd));
    DrawFrame(v);
    return &v.image;
}

void FitImage(VisibleWindow& v, const QRect& keep, QPoint keepAt)
{
    if (v.image.isNull())
        return; // made when first needed, at the size of then
    FillUnfilled(v);
    QSize size = ImageSize(v);
    QRect kept = QRect(keepAt, keep.size()) & QRect(QPoint(0, 0), size);
    bool inPlace =
        v.image.constBits() == v.pixels.data && size.width() <= v.pixels.width && size.height() <= v.pixels.height;
    // A window much smaller than its pages lets the rest go.
    if (inPlace && size_t(size.width()) * size.height() * 4 < v.pixels.bytes / 4 && v.pixels.bytes > (1u << 20))
        inPlace = false;
    if (inPlace && keepAt == keep.topLeft()) {
        v.image = ImageOn(v.pixels, size);
    } else if (inPlace) {
        QImage old = v.image.copy(keep);
        v.image = ImageOn(v.pixels, size);
        QPainter p(&v.image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(keepAt, old);
    } else {
        PixelStore fresh;
        if (!MapPixels(fresh, Room(size.width(), v.pixels.width), Room(size.height(), v.pixels.height),
                       DrawnWhole(v, size), v.hwnd)) {
            v.image = QImage();
            UnmapPixels(v.pixels);
            return;
        }
        QImage next = ImageOn(fresh, size);
        QRect src = QRect(keep.topLeft(), kept.size()) & v.image.rect();
        for (int y = 0; y < src.height(); ++y)
            std::memcpy(next.scanLine(kept.top() + y) + kept.left() * 4,
                        v.image.constScanLine(src.top() + y) + src.left() * 4, size_t(src.width()) * 4);
        v.image = std::move(next);
        UnmapPixels(v.pixels);
        v.pixels = fresh;
    }
    FillRegion(v.image, Uncovered(v, v.image.rect()) - QRegion(kept), BackgroundPixel(v.hwnd));
    DrawFrame(v);
}

namespace {
bool Paints(HWND hwnd);
} // namespace

void DropImages(HWND hwnd)
{
    std::vector<HWND> todo {hwnd};
    while (!todo.empty()) {
        HWND h = todo.back();
        todo.pop_back();
        VisibleWindow* v = GetVisible(h);
        if (!v)
            continue;
        if (!v->image.isNull()) {
            v->image = QImage();
            UnmapPixels(v->pixels, h);
        }
        v->unfilled = QRegion();
        if (h != hwnd && (StyleOf(h) & WS_VISIBLE)) {
            v->update = QRegion(v->ClientRect());
            v->erase = true;
        }
        // A paint asked for before the hide would draw what nothing shows (a page swapping its
        // units hides one just after something changed it); the update region waits for the
        // next show, which paints the whole window anyway.
        if (v->paintPosted && !Paints(h)) {
            DropQueuedPaint(h);
            v->paintPosted = false;
        }
        if (auto w = GetWindowRecord(h)) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            todo.insert(todo.end(), w->children.begin(), w->children.end());
        }
    }
}

void ExposeParent(HWND parent, const QRegion& uncovered)
{
    VisibleWindow* p = GetVisible(parent);
    if (!p)
        return;
    QRegion r = (uncovered & p->ClientRect()) - ChildCover(*p);
    if (r.isEmpty())
        return;
    // Filled when the parent's pixels are next drawn or shown: a sibling shown in the child's
    // place at once (a page swapping its units) leaves nothing to fill.
    if (!p->image.isNull())
        p->unfilled |= r;
    p->update |= r;
    p->erase = true;
    SchedulePaint(*p);
}

void DrawBorder(VisibleWindow& v, DWORD style, DWORD exStyle)
{
    if (v.nc.isNull() || v.image.isNull())
        return;
    QPainter p(&v.image);
    QRect r = v.image.rect();
    auto frame = [&](QColor tl, QColor br) {
        p.setPen(tl);
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(br);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    };
    QColor face = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNFACE));
    QColor shadow = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNSHADOW));
    QColor light = QColor::fromRgb(gdi::SysColorPixel(COLOR_BTNHIGHLIGHT));
    QColor dark = QColor::fromRgb(gdi::SysColorPixel(COLOR_3DDKSHADOW));
    if (style & WS_BORDER)
        frame(Qt::black, Qt::black);
    else if (style & WS_DLGFRAME)
        for (int i = 0; i < 3; ++i)
            frame(i == 1 ? light : face, i == 1 ? dark : face);
    if (style & WS_THICKFRAME)
        for (int i = 0; i < 3; ++i)
            frame(face, face);
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame(shadow, light);
        frame(dark, face);
    }
    if (exStyle & WS_EX_STATICEDGE)
        frame(shadow, light);
    p.end();
    DrawScrollBars(v, style);
}

void DropQueuedPaint(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w)
        return;
    std::lock_guard<std::mutex> lock(SyncMutex());
    auto& q = w->queue->posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_PAINT; }),
            q.end());
}

namespace {

thread_local std::vector<HWND> t_paintHidden; // hidden top-level windows painted as if shown

// Whether the window takes its paints: shown, or inside a hidden top-level window that paints
// while hidden (every window between them visible).
bool Paints(HWND hwnd)
{
    if (!t_paintHidden.empty()) {
        HWND h = hwnd;
        for (int depth = 0; h && depth < 256; ++depth) {
            auto w = GetWindowRecord(h);
            if (!w)
                return false;
            HWND parent;
            DWORD style;
            {
                std::lock_guard<std::mutex> lock(SyncMutex());
                parent = w->parent;
                style = w->style;
            }
            if (!parent) {
                if (!(style & WS_VISIBLE) &&
                    std::find(t_paintHidden.begin(), t_paintHidden.end(), h) != t_paintHidden.end())
                    return true;
                break;
            }
            if (!(style & WS_VISIBLE))
                return false;
            h = parent;
        }
    }
    return IsWindowVisible(hwnd);
}

struct WindowSurface : gdi::Surface
{
    HWND hwnd;
    bool whole;
    WindowSurface(HWND h, bool w) : hwnd(h), whole(w) {}
    QImage* Image() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        return v ? WindowImage(*v) : nullptr;
    }
    bool ImageMade() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        return !v || !v->image.isNull();
    }
    bool Shown() override { return Paints(hwnd); }
    // The window's visible children are left out: their pixels are theirs.
    QRegion DeviceClip() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v)
            return {};
        const QRegion& cover = ChildCover(*v);
        if (!whole)
            return v->uncovered;
        QRegion area(QRect(QPoint(0, 0), v->rect.size()));
        return cover.isEmpty() ? area : area - cover.translated(v->nc.left(), v->nc.top());
    }
    bool DeviceClipRect(QRect& r) override
    {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v) {
            r = QRect();
            return true;
        }
        r = whole ? QRect(QPoint(0, 0), v->rect.size()) : v->ClientRect();
        const QRegion& cover = ChildCover(*v);
        if (cover.isEmpty())
            return true;
        if (whole || v->uncovered.rectCount() > 1)
            return false;
        r = v->uncovered.boundingRect();
        return true;
    }
    QPoint ImageOffset() override
    {
        VisibleWindow* v = GetVisible(hwnd);
        return v && !whole ? QPoint(v->nc.left(), v->nc.top()) : QPoint();
    }
    void Changed(const QRect& r) override
    {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v)
            return;
        // What WM_PAINT draws is shown by the paint cycle it is part of, all of it at its end (a
        // paint draws hundreds of pieces); an own DC is never released, so nothing would say
        // when its drawing is done.
        if (v->inPaint)
            v->painted.push_back(r.translated(ImageOffset()));
        else if (v->ownDc)
            ShowChanged(*v, r.translated(ImageOffset()));
        else
            QueueShow(*v, r.translated(ImageOffset()));
    }
    void Scrolled(const QRegion& moved, QPoint delta) override
    {
        VisibleWindow* v = GetVisible(hwnd);
        if (!v)
            return;
        if (v->inPaint || v->ownDc)
            ShowChanged(*v, moved.boundingRect().translated(ImageOffset()));
        else
            ScrollShown(*v, moved.translated(ImageOffset()), delta);
    }
    HWND Window() const override { return hwnd; }
};

// The screen overlay: an XOR mask over the top-level windows, in screen coordinates.
class OverlayWidget : public QWidget
{
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent* e) override;
};

// OverlayWidget has no meta-object of its own, so findChild<OverlayWidget*> would take any child
// widget (a child window's) for it.
OverlayWidget* OverlayOf(QWidget* w)
{
    for (QObject* c : w->children())
        if (auto* ov = dynamic_cast<OverlayWidget*>(c))
            return ov;
    return nullptr;
}

struct ScreenOverlay : gdi::Surface
{
    QImage mask;
    QPoint origin; // screen position of mask (0, 0)
    ScreenOverlay()
    {
        QRect s(0, 0, 1024, 768);
        if (auto* scr = QGuiApplication::primaryScreen())
            s = scr->virtualGeometry();
        origin = s.topLeft();
        mask = QImage(s.size(), QImage::Format_RGB32);
        mask.fill(0xFF000000u);
    }
    QImage* Image() override { return &mask; }
    QRegion DeviceClip() override { return QRegion(QRect(QPoint(0, 0), mask.size())); }
    bool DeviceClipRect(QRect& r) override
    {
        r = QRect(QPoint(0, 0), mask.size());
        return true;
    }
    bool XorOverlay() const override { return true; }
    void Changed(const QRect& r) override;
};

ScreenOverlay* g_overlay = nullptr;

} // namespace

std::shared_ptr<gdi::Surface> MakeScreenSurface()
{
    static std::shared_ptr<ScreenOverlay> s;
    if (!IsGuiThread())
        return nullptr;
    if (!s) {
        s = std::make_shared<ScreenOverlay>();
        g_overlay = s.get();
    }
    return s;
}

void OverlayWidget::paintEvent(QPaintEvent* e)
{
    if (!g_overlay)
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPoint screenPos = mapToGlobal(QPoint(0, 0)) - g_overlay->origin;
    QRect src = e->rect().translated(screenPos);
    p.drawImage(e->rect().topLeft(), g_overlay->mask.copy(src).convertToFormat(QImage::Format_RGB32));
}

void ScreenOverlay::Changed(const QRect& r)
{
    QRect screen = r.translated(origin);
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g_zMutex);
        tops = TopLevels();
    }
    for (HWND h : tops) {
        VisibleWindow* v = GetVisible(h);
        if (!v || !v->widget)
            continue;
        QRect wr = v->rect;
        if (!wr.intersects(screen))
            continue;
        OverlayWidget* ov = OverlayOf(v->widget);
        if (!ov) {
            ov = new OverlayWidget(v->widget);
            ov->setGeometry(v->widget->rect());
            ov->show();
        }
        ov->raise();
        ov->update((screen & wr).translated(-wr.topLeft()));
    }
}

std::shared_ptr<gdi::Surface> MakeWindowSurface(HWND hwnd, bool whole)
{
    return std::make_shared<WindowSurface>(hwnd, whole);
}

void FitOverlay(QWidget* w)
{
    if (OverlayWidget* ov = OverlayOf(w))
        ov->setGeometry(w->rect());
}

void ShowChanged(VisibleWindow& v, const QRect& rect)
{
    if (v.widget && v.redraw) {
        v.widget->composePart -= rect; // new pixels there: the toolkit's paint copies them
        v.widget->update(rect);
    }
}

namespace {

// Where the XOR overlay has nothing drawn it shows the windows below it as they are.
bool OverlayClear(QWidget* overlay, const QRect& r)
{
    if (!g_overlay)
        return true;
    QRect s =
        QRect(overlay->mapToGlobal(r.topLeft()), r.size()).translated(-g_overlay->origin) & g_overlay->mask.rect();
    for (int y = s.top(); y <= s.bottom(); ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(g_overlay->mask.constScanLine(y));
        for (int x = s.left(); x <= s.right(); ++x)
            if (row[x] & 0xFFFFFFu)
                return false;
    }
    return true;
}

// Whether a widget above or inside `w` hides `g` (w's coordinates) from it.
bool Hides(QWidget* other, const QRect& g, const QRegion& area)
{
    if (other->isWindow() || !other->isVisible() || !area.intersects(g))
        return false;
    if (dynamic_cast<OverlayWidget*>(other))
        return !OverlayClear(other, g & area.boundingRect());
    return true;
}

// The part of `area` (w's coordinates) where the top-level window's backing store holds w's own
// pixels: inside its ancestors, not under a widget above it or one inside it, opaque or not
// (hosted controls and the overlay are composed by the toolkit's paint).
QRegion OwnPixels(QWidget* w, const QRegion& area)
{
    QRegion r = area & w->rect();
    for (QObject* o : w->children())
        if (o->isWidgetType()) {
            auto* c = static_cast<QWidget*>(o);
            if (Hides(c, c->geometry(), r))
                r -= c->geometry();
        }
    QPoint origin; // x's origin in w's coordinates
    for (QWidget* x = w; !x->isWindow() && !r.isEmpty(); x = x->parentWidget()) {
        QWidget* parent = x->parentWidget();
        if (!parent)
            return QRegion();
        QPoint parentOrigin = origin - x->pos();
        r &= parent->rect().translated(parentOrigin);
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(x) + 1; i < siblings.size(); ++i) {
            if (!siblings[i]->isWidgetType())
                continue;
            auto* s = static_cast<QWidget*>(siblings[i]);
            QRect g = s->geometry().translated(parentOrigin);
            if (Hides(s, g, r))
                r -= g;
        }
        origin = parentOrigin;
    }
    return r;
}

// The top-level window's backing store when w's pixels can be written into it and flushed now.
QBackingStore* DirectStore(QWidget* w)
{
    if (w->thread() != QThread::currentThread() || !w->isVisible() || !w->updatesEnabled())
        return nullptr;
    QWidget* top = w->window();
    if (w != top && (w->internalWinId() || w->nativeParentWidget() != top))
        return nullptr; // a native child window is flushed on its own
    QWindow* window = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!window || !window->isExposed() || !store || store->size() != top->size() || top->devicePixelRatio() != 1.0)
        return nullptr; // the toolkit resizes or makes it at its next paint
    QPaintDevice* device = store->paintDevice();
    if (!device || device->paintingActive() || device->devType() != QInternal::Image)
        return nullptr;
    return store;
}

// Sends pixels of the store (top-level coordinates) to the screen. A top-level window that has
// held a view drawn by the graphics library (a page's browser) is shown as the toolkit composes
// it, from its own copy of the store, which takes only what the toolkit painted: what is sent
// past it is named to the toolkit's next composition of the window, which takes it from the store
// then, or the window would show what it had before there.
void FlushStore(QBackingStore* store, QWidget* w, const QRegion& region)
{
    QWidget* top = w->window();
    QWindow* window = top->windowHandle();
    store->flush(region, window);
    if (window->surfaceType() != QSurface::RasterSurface)
        if (auto* t = dynamic_cast<WndWidget*>(top))
            if (auto* source = dynamic_cast<WndWidget*>(w))
                t->ComposeWith(source, region);
}

// Whether the store's pixels are shared with the X server (the toolkit's MIT-SHM way, a mapping
// shared with the server): a flush then sends no pixels down the socket, the server reads them
// where they lie. Pixels written there reach the screen by a flush alone: the toolkit's
// bookkeeping between its begin and end of a paint serves its scroll of the server's copy, which
// is not used with such a store, and its begin waits for a round trip to the server wherever the
// server may still be reading pixels flushed before (a ticker step a round trip). The server
// reads what is there when it takes the request; a write before it only shows the newer pixels,
// and the flush that follows the write shows them anyway.
bool SharedWithServer(const QImage& pixels)
{
    static const uchar* checkedBits = nullptr;
    static qsizetype checkedBytes = 0;
    static bool shared = false;
    if (pixels.constBits() == checkedBits && pixels.sizeInBytes() == checkedBytes)
        return shared;
    checkedBits = pixels.constBits();
    checkedBytes = pixels.sizeInBytes();
    shared = false;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(checkedBits);
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%llx-%llx %7s", &from, &to, perms) != 3 || at < from || at >= to)
            continue;
        shared = perms[3] == 's' && at + size_t(checkedBytes) <= to;
        break;
    }
    std::fclose(maps);
    return shared;
}

// Moves a rectangle of pixels inside an image: `moved` is where they go, `delta` how far they
// go. Moves of several rectangles are left to be written again.
bool MoveInImage(QImage& img, const QRegion& moved, QPoint delta)
{
    const QRect r = moved.boundingRect();
    if (moved.rectCount() != 1 || img.depth() != 32 || !img.rect().contains(r) ||
        !img.rect().contains(r.translated(-delta)))
        return false;
    // Rows in the order that reads each before it is written over.
    const size_t bytes = size_t(r.width()) * 4;
    for (int i = 0; i < r.height(); ++i) {
        const int y = delta.y() > 0 ? r.bottom() - i : r.top() + i;
        std::memmove(img.scanLine(y) + size_t(r.left()) * 4,
                     img.constScanLine(y - delta.y()) + size_t(r.left() - delta.x()) * 4, bytes);
    }
    return true;
}

// Where w's pixels lie in its top-level window's backing store.
QPoint InTop(QWidget* w)
{
    QWidget* top = w->window();
    return w == top ? QPoint() : w->mapTo(top, QPoint());
}

// Windows whose drawing outside WM_PAINT waits for the DC's release.
thread_local std::vector<HWND> t_unshown;

void FlushQueued(VisibleWindow& v)
{
    if (v.showQueued)
        return;
    v.showQueued = true;
    t_unshown.push_back(v.hwnd);
}

} // namespace

void QueueShow(VisibleWindow& v, const QRect& rect)
{
    if (!v.widget || !v.redraw || rect.isEmpty())
        return;
    if (v.widget->thread() != QThread::currentThread()) {
        ShowChanged(v, rect);
        return;
    }
    v.unshown |= rect;
    FlushQueued(v);
}

void ScrollShown(VisibleWindow& v, const QRegion& moved, QPoint delta)
{
    QWidget* w = v.widget;
    if (!w || !v.redraw || moved.isEmpty())
        return;
    ShowHeldPaint(v);
    v.unshown |= v.unstored;
    v.unstored = QRegion();
    ShowUnshown(v); // the store holds what was drawn before the move
    QRegion from = moved.translated(-delta);
    QBackingStore* store = v.image.isNull() ? nullptr : DirectStore(w);
    // The store holds the whole window composed: only pixels of the window's own, coming from
    // pixels of its own, can be moved there: in the X server's copy of the store, without
    // sending them again, or, in a store shared with the server, in the shared pixels, the
    // server taking them from there at the flush (one copy on its side, no round trip).
    auto* pixels = store ? static_cast<QImage*>(store->paintDevice()) : nullptr;
    if (store && pixels && OwnPixels(w, moved | from) == (moved | from)) {
        const bool shared = SharedWithServer(*pixels);
        if (shared ? MoveInImage(*pixels, moved.translated(InTop(w)), delta)
                   : store->scroll(from.translated(InTop(w)), delta.x(), delta.y())) {
            v.moved |= moved;
            FlushQueued(v); // shown with what is drawn next, at the DC's release
            return;
        }
    }
    for (const QRect& r : moved)
        QueueShow(v, r);
}

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

#if defined(__SSE2__)
// Four pixels from `at`: a lane all ones where the window's pixel, opaque, is the store's.
__m128i Equal4(const uint32_t* src, const uint32_t* dst, int at)
{
    const __m128i a =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)), _mm_set1_epi32(int(kOpaque)));
    return _mm_cmpeq_epi32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at)));
}

int Same4(const uint32_t* src, const uint32_t* dst, int at) { return _mm_movemask_epi8(Equal4(src, dst, at)); }

// Whether sixteen pixels from `at` are all the store's.
bool Same16(const uint32_t* src, const uint32_t* dst, int at)
{
    const __m128i all = _mm_and_si128(_mm_and_si128(Equal4(src, dst, at), Equal4(src, dst, at + 4)),
                                      _mm_and_si128(Equal4(src, dst, at + 8), Equal4(src, dst, at + 12)));
    return _mm_movemask_epi8(all) == 0xFFFF;
}
#endif

// The first pixel of a row that differs from what the store holds (n when none does): sixteen
// pixels a step while they match, then four at a time.
int FirstDiffering(const uint32_t* src, const uint32_t* dst, int n)
{
    int i = 0;
#if defined(__SSE2__)
    while (i + 16 <= n && Same16(src, dst, i))
        i += 16;
    for (; i + 4 <= n; i += 4)
        if (const int same = Same4(src, dst, i); same != 0xFFFF)
            return i + (__builtin_ctz(unsigned(~same) & 0xFFFFu) >> 2);
#endif
    for (; i < n; ++i)
        if ((src[i] | kOpaque) != dst[i])
            return i;
    return n;
}

// The last pixel of a row that differs (-1 when none does).
int LastDiffering(const uint32_t* src, const uint32_t* dst, int n)
{
    int i = n;
#if defined(__SSE2__)
    while (i >= 16 && Same16(src, dst, i - 16))
        i -= 16;
    for (; i >= 4; i -= 4)
        if (const int same = Same4(src, dst, i - 4); same != 0xFFFF)
            return i - 1 - (__builtin_clz(unsigned(~same) << 16) >> 2);
#endif
    for (; i > 0; --i)
        if ((src[i - 1] | kOpaque) != dst[i - 1])
            return i - 1;
    return -1;
}

} // namespace

QRegion CopyDiffering(const QImage& img, QImage& store, const QRegion& area, QPoint at)
{
    constexpr int kBand = 16;
    uchar* bits = store.bits();
    const qsizetype line = store.bytesPerLine();
    std::vector<QRect> bands;
    // A band: rows that differ, one after another (at most kBand of them), from the first
    // differing column of any of them to the last. Rows that do not differ end a band and are
    // not sent (the blank lines between a list's rows of texts).
    constexpr int kGap = 2;
    auto addBand = [&bands](const QRect& band) {
        // Bands that follow on, or with a row or two between (scattered changes would make a
        // rectangle a row), at about the same columns, go as one rectangle.
        if (!bands.empty()) {
            QRect& prev = bands.back();
            const QRect both = prev | band;
            const int gap = band.top() - prev.bottom() - 1;
            if (gap >= 0 && gap <= kGap &&
                qint64(both.width()) * both.height() <= qint64(prev.width()) * prev.height() +
                                                            qint64(band.width()) * band.height() +
                                                            qint64(gap) * both.width() + 64 * kBand) {
                prev = both;
                return;
            }
        }
        bands.push_back(band);
    };
    for (const QRect& r : area) {
        const int n = r.width();
        int top = -1, left = n, right = -1;
        auto close = [&](int bottom) {
            if (top >= 0)
                addBand(QRect(r.left() + left, top, right - left + 1, bottom - top + 1));
            top = -1;
            left = n;
            right = -1;
        };
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y)) + r.left();
            auto* dst = reinterpret_cast<uint32_t*>(bits + qsizetype(y + at.y()) * line) + r.left() + at.x();
            const int first = FirstDiffering(src, dst, n);
            if (first == n) {
                close(y - 1);
                continue;
            }
            const int last = LastDiffering(src, dst, n);
            for (int i = first; i <= last; ++i)
                dst[i] = src[i] | kOpaque;
            if (top < 0)
                top = y;
            left = std::min(left, first);
            right = std::max(right, last);
            if (y - top + 1 == kBand)
                close(y);
        }
        close(r.bottom());
    }
    QRegion differed;
    for (const QRect& b : bands)
        differed |= b;
    return differed;
}

QRegion WriteToStore(VisibleWindow& v, const QRegion& changed, QRegion* differed)
{
    QWidget* w = v.widget;
    QBackingStore* store = !w || v.image.isNull() ? nullptr : DirectStore(w);
    const QRegion own = store ? OwnPixels(w, changed) & v.image.rect() : QRegion();
    if (own.isEmpty())
        return QRegion();
    const QPoint at = InTop(w);
    const QRegion target = own.translated(at);
    auto* pixels = static_cast<QImage*>(store->paintDevice());
    const bool shared = pixels && SharedWithServer(*pixels);
    if (!shared) {
        store->beginPaint(target);
        pixels = static_cast<QImage*>(store->paintDevice());
    }
    const bool written = pixels && pixels->depth() == 32 && (pixels->rect().contains(target.boundingRect()));
    if (written) {
        const QRegion d = CopyDiffering(v.image, *pixels, own, at);
        if (differed)
            *differed |= d;
    }
    if (!shared)
        store->endPaint();
    return written ? own : QRegion();
}

void ShowUnshown(VisibleWindow& v)
{
    v.showQueued = false;
    if (v.unshown.isEmpty() && v.moved.isEmpty())
        return;
    QRegion changed, moved;
    changed.swap(v.unshown);
    moved.swap(v.moved);
    QWidget* w = v.widget;
    if (!w || !v.redraw)
        return;
    if (!moved.isEmpty()) {
        // The store has them moved already: the window shows them with what is drawn now, or at
        // the toolkit's paint when the store cannot be flushed now.
        QBackingStore* store = DirectStore(w);
        if (store && changed.isEmpty()) {
            FlushStore(store, w, moved.translated(InTop(w)));
            return;
        }
        if (!store)
            changed |= moved;
    }
    QRegion differed;
    const QRegion own = WriteToStore(v, changed, &differed);
    if (!own.isEmpty()) {
        const QPoint at = InTop(w);
        if (!differed.isEmpty() || !moved.isEmpty())
            FlushStore(DirectStore(w), w, differed.translated(at) | moved.translated(at));
        changed -= own;
        moved = QRegion();
    }
    if (!moved.isEmpty())
        if (QBackingStore* store = DirectStore(w))
            FlushStore(store, w, moved.translated(InTop(w)));
    if (!changed.isEmpty()) {
        v.widget->composePart -= changed; // new pixels there: the toolkit's paint copies them
        w->update(changed);
    }
}

namespace {

// Windows whose painted pixels wait for their next paint.
thread_local std::vector<HWND> t_heldPaint;
// Windows with pixels the toolkit's paint left out of the store for their next paint.
thread_local std::vector<HWND> t_unstored;
constexpr auto kHeldPaintMax = std::chrono::milliseconds(50);

} // namespace

void ShowPainted(VisibleWindow& v)
{
    const bool withNext = v.showWithNext;
    v.showWithNext = false;
    if (v.painted.empty() && !v.showHeld && v.unstored.isEmpty())
        return;
    std::vector<QRect> pieces;
    pieces.swap(v.painted);
    QRegion shown;
    if (pieces.size() <= 16) {
        for (const QRect& r : pieces)
            shown |= r;
    } else {
        // Many pieces: the rectangle around them, less the children (their pixels are theirs).
        QRect box;
        for (const QRect& r : pieces)
            box |= r;
        shown = QRegion(box) - ChildCover(v).translated(v.nc.left(), v.nc.top());
    }
    // What the toolkit's paint left to this paint, drawn on or not.
    shown |= v.unstored;
    v.unstored = QRegion();
    if (withNext && v.widget && v.redraw) {
        const auto now = std::chrono::steady_clock::now();
        if (!v.showHeld) {
            v.showHeld = true;
            v.heldSince = now;
            t_heldPaint.push_back(v.hwnd);
        }
        if (now - v.heldSince < kHeldPaintMax) {
            // Into the store now, a piece at a time; on the screen with the last piece.
            const QRegion stored = WriteToStore(v, shown, &v.heldStored);
            v.heldRest |= shown - stored;
            return;
        }
    }
    v.showHeld = false;
    QRegion stored, rest;
    stored.swap(v.heldStored);
    rest.swap(v.heldRest);
    // Where the store can take them now, the pixels go straight into it and to the screen, and
    // only those that differ from what the screen shows are sent; the rest waits for the
    // toolkit's paint, which copies it from the image.
    if (v.widget && v.redraw) {
        shown -= WriteToStore(v, shown, &stored);
        if (!stored.isEmpty()) {
            if (QBackingStore* store = DirectStore(v.widget))
                FlushStore(store, v.widget, stored.translated(InTop(v.widget)));
            else
                shown |= stored;
        }
    } else {
        shown |= stored;
    }
    shown |= rest;
    for (const QRect& r : shown)
        ShowChanged(v, r);
}

void ShowHeldPaint(VisibleWindow& v)
{
    if (!v.showHeld || v.inPaint)
        return;
    v.showWithNext = false;
    ShowPainted(v);
}

namespace {
thread_local std::vector<HWND> t_held; // windows whose paint waits for them to be uncovered
} // namespace

bool CoveredWhole(VisibleWindow& v)
{
    unsigned epoch = g_layoutEpoch.load(std::memory_order_relaxed);
    if (v.coveredEpoch == epoch)
        return v.coveredWhole;
    v.coveredEpoch = epoch;
    v.coveredWhole = false;
    if (v.rect.isEmpty())
        return false;
    auto w = GetWindowRecord(v.hwnd);
    if (!w)
        return false;
    HWND parent;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        parent = w->parent;
    }
    if (!parent)
        return false; // top-level windows are the window manager's to stack
    std::vector<HWND> siblings;
    if (auto p = GetWindowRecord(parent)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        siblings = p->children;
    }
    // Sibling widgets clip each other: what lies under those above never shows.
    QRegion left(v.rect);
    for (HWND s : siblings) {
        if (s == v.hwnd)
            break;
        VisibleWindow* sv = GetVisible(s);
        if (sv && sv->widget && (StyleOf(s) & WS_VISIBLE) && !(ExStyleOf(s) & (WS_EX_TRANSPARENT | WS_EX_LAYERED)))
            left -= sv->rect;
    }
    if (left.isEmpty())
        v.coveredWhole = true;
    else if (VisibleWindow* pv = GetVisible(parent))
        v.coveredWhole = CoveredWhole(*pv);
    return v.coveredWhole;
}

void PaintUncovered()
{
    if (t_held.empty())
        return;
    std::vector<HWND> held;
    held.swap(t_held);
    for (HWND h : held)
        if (VisibleWindow* v = GetVisible(h)) {
            v->paintHeld = false;
            SchedulePaint(*v); // held again if still covered
        }
}

void SchedulePaint(VisibleWindow& v)
{
    if (v.paintPosted || (v.update.isEmpty() && !v.internalPaint) || !Paints(v.hwnd))
        return;
    // As the system does for a window covered whole: nothing of it shows, so it takes no paint
    // until a move, hide or restack uncovers it; its update region waits until then.
    if (CoveredWhole(v)) {
        if (!v.paintHeld) {
            v.paintHeld = true;
            t_held.push_back(v.hwnd);
        }
        return;
    }
    v.paintPosted = true;
    PostMessageW(v.hwnd, WM_PAINT, 0, 0);
}

void SchedulePaintTree(HWND hwnd)
{
    // Shown, a window painted while hidden paints as any shown window from now on.
    if (auto it = std::find(t_paintHidden.begin(), t_paintHidden.end(), hwnd);
        it != t_paintHidden.end() && (StyleOf(hwnd) & WS_VISIBLE))
        t_paintHidden.erase(it);
    if (VisibleWindow* v = GetVisible(hwnd))
        SchedulePaint(*v);
    std::vector<HWND> children;
    if (auto w = GetWindowRecord(hwnd)) {
        std::lock_guard<std::mutex> lock(SyncMutex());
        children = w->children;
    }
    for (HWND c : children)
        if (StyleOf(c) & WS_VISIBLE)
            SchedulePaintTree(c);
}

namespace {

// The top-level window's backing store image when the painter draws into it unscaled, and where
// the widget's pixels lie in it.
QImage* StoreImage(QWidget* w, QPainter& p, QPoint& at)
{
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QBackingStore* store = w->window()->backingStore();
    if (!device || !store || device != store->paintDevice() || device->devType() != QInternal::Image)
        return nullptr;
    auto* pixels = static_cast<QImage*>(device);
    const QTransform& t = p.deviceTransform();
    // A store image shared with another would be copied at the first write, and the pixels
    // written would never reach the screen.
    if (!pixels->isDetached() || t.type() > QTransform::TxTranslate || pixels->devicePixelRatio() != 1.0 ||
        (pixels->format() != QImage::Format_RGB32 && pixels->format() != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    at = QPoint(int(t.dx()), int(t.dy()));
    if (QPointF(at) != QPointF(t.dx(), t.dy()))
        return nullptr;
    return pixels;
}

} // namespace

void WndWidget::paintEvent(QPaintEvent* e)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return;
    QRegion region = e->region();
    // What the window sent to the screen past the toolkit, painted again for its composition:
    // the store holds it already (and a WM_PAINT due there would only hold it back again).
    if (!composePart.isEmpty()) {
        region -= composePart;
        composePart = QRegion();
        if (region.isEmpty())
            return;
    }
    // Where the window's WM_PAINT is due (a window just shown, most often), its image is about to
    // change: the store keeps what it holds, which the screen shows, and the paint's end writes
    // the new pixels in. Not copied now, the image's old or blank pixels never reach the screen.
    if (v->paintPosted && !v->update.isEmpty()) {
        const QRegion due = region & v->update.translated(v->nc.left(), v->nc.top());
        if (!due.isEmpty()) {
            region -= due;
            v->unstored |= due;
            if (!v->unstoredQueued) {
                v->unstoredQueued = true;
                t_unstored.push_back(hwnd);
            }
            if (region.isEmpty())
                return;
        }
    }
    QImage* img = WindowImage(*v);
    if (!img)
        return;
    QPainter p(this);
    // The event's region is the painter's clip: where the backing store holds the image's
    // pixels, the rows are copied as they are. The painter's own copy goes span by span through
    // a clip of several rectangles (the border of a frame around its panes), a few hundred
    // microseconds for a column of 2 pixels.
    QPoint at;
    QImage* store = StoreImage(this, p, at);
    const QRect inImage = img->rect();
    if (store && img->depth() == 32) {
        const QRect target = store->rect().translated(-at) & inImage;
        bool inside = true;
        for (const QRect& r : region)
            inside = inside && target.contains(r);
        if (inside) {
            uchar* bits = store->bits();
            const qsizetype line = store->bytesPerLine();
            for (const QRect& r : region) {
                const size_t n = size_t(r.width());
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    auto* src = reinterpret_cast<const uint32_t*>(img->constScanLine(y)) + r.left();
                    auto* dst = reinterpret_cast<uint32_t*>(bits + qsizetype(y + at.y()) * line) + r.left() + at.x();
                    for (size_t i = 0; i < n; ++i)
                        dst[i] = src[i] | 0xFF000000u;
                }
            }
            return;
        }
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region)
        p.drawImage(r.topLeft(), *img, r);
}

} // namespace qv::ui

namespace qv {

void ShowHeldDrawing()
{
    // Pixels held for a next paint that is not due any more (the rest was validated, or the
    // window hidden), or held too long.
    if (!ui::t_heldPaint.empty()) {
        std::vector<HWND> held;
        held.swap(ui::t_heldPaint);
        const auto now = std::chrono::steady_clock::now();
        for (HWND h : held) {
            ui::VisibleWindow* v = ui::GetVisible(h);
            if (!v || !v->showHeld)
                continue;
            const bool due = !v->update.isEmpty() && (v->paintPosted || v->inPaint);
            if (due && now - v->heldSince < ui::kHeldPaintMax)
                ui::t_heldPaint.push_back(h);
            else
                ui::ShowHeldPaint(*v);
        }
    }
    if (!ui::t_unstored.empty()) {
        std::vector<HWND> left;
        left.swap(ui::t_unstored);
        for (HWND h : left) {
            ui::VisibleWindow* v = ui::GetVisible(h);
            if (!v)
                continue;
            v->unstoredQueued = false;
            if (v->unstored.isEmpty())
                continue;
            if (!v->update.isEmpty() && (v->paintPosted || v->inPaint)) {
                v->unstoredQueued = true;
                ui::t_unstored.push_back(h);
                continue;
            }
            // The paint did not come (validated, or held while covered): the image's pixels go
            // to the screen as they are.
            v->unshown |= v->unstored;
            v->unstored = QRegion();
            ui::ShowUnshown(*v);
        }
    }
    if (ui::t_unshown.empty())
        return;
    std::vector<HWND> held;
    held.swap(ui::t_unshown);
    for (HWND h : held)
        if (ui::VisibleWindow* v = ui::GetVisible(h))
            ui::ShowUnshown(*v);
}

} // namespace qv

using namespace qv;
using namespace qv::ui;

// ---- painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return hwnd == 0; // the desktop: nothing of ours to paint
    QRect client = v->ClientRect();
    QRect r = rc ? FromRECT(*rc) & client : client;
    if (!r.isEmpty()) {
        v->update |= r;
        if (erase)
            v->erase = true;
    }
    SchedulePaint(*v);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    QRegion r(v->ClientRect());
    if (rgn)
        if (auto g = gdi::Get<gdi::Region>(rgn))
            r &= g->rgn;
    if (!r.isEmpty()) {
        v->update |= r;
        if (erase)
            v->erase = true;
    }
    SchedulePaint(*v);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (rc)
        v->update -= FromRECT(*rc);
    else
        v->update = QRegion();
    if (v->update.isEmpty()) {
        v->erase = false;
        v->internalPaint = false;
        if (v->paintPosted) {
            DropQueuedPaint(hwnd);
            v->paintPosted = false;
        }
    }
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (!rgn)
        return ValidateRect(hwnd, nullptr);
    if (auto g = gdi::Get<gdi::Region>(rgn))
        v->update -= g->rgn;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if ((v->update.isEmpty() && !v->internalPaint) || !Paints(hwnd) || v->inPaint)
        return TRUE;
    if (CoveredWhole(*v)) {
        SchedulePaint(*v);
        return TRUE;
    }
    if (v->paintPosted) {
        DropQueuedPaint(hwnd);
        v->paintPosted = false;
    }
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return hwnd == 0;
    if (flags & RDW_INVALIDATE) {
        if (rgn)
            InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rc, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_INTERNALPAINT) {
        v->internalPaint = true;
        SchedulePaint(*v);
    }
    if (flags & RDW_VALIDATE) {
        if (rgn)
            ValidateRgn(hwnd, rgn);
        else
            ValidateRect(hwnd, rc);
        if (flags & RDW_NOERASE)
            v->erase = false;
    }
    if (flags & RDW_FRAME) {
        auto w = GetWindowRecord(hwnd);
        DrawBorder(*v, w->style, w->exStyle);
        ShowChanged(*v, QRect(QPoint(0, 0), v->rect.size()));
    }
    if (flags & RDW_ALLCHILDREN) {
        std::vector<HWND> children;
        if (auto w = GetWindowRecord(hwnd)) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            children = w->children;
        }
        for (HWND c : children)
            RedrawWindow(c, nullptr, 0, flags & ~(UINT)RDW_UPDATENOW & ~(UINT)RDW_ERASENOW);
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN) {
            std::vector<HWND> children;
            if (auto w = GetWindowRecord(hwnd)) {
                std::lock_guard<std::mutex> lock(SyncMutex());
                children = w->children;
            }
            for (HWND c : children)
                RedrawWindow(c, nullptr, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    } else if ((flags & RDW_ERASENOW) && (v = GetVisible(hwnd)) && v->erase) {
        HDC dc = GetDC(hwnd);
        if (auto d = gdi::GetDc(dc))
            d->paintClip = v->update;
        if (SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0))
            if ((v = GetVisible(hwnd)))
                v->erase = false;
        ReleaseDC(hwnd, dc);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    if (rc)
        *rc = v->update.isEmpty() ? RECT {0, 0, 0, 0} : ToRECT(v->update.boundingRect());
    return !v->update.isEmpty();
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL)
{
    VisibleWindow* v = GetVisible(hwnd);
    auto g = gdi::Get<gdi::Region>(rgn);
    if (!v || !g)
        return ERROR;
    g->rgn = v->update;
    return v->update.isEmpty() ? NULLREGION : v->update.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !ps)
        return 0;
    std::memset(ps, 0, sizeof *ps);
    QRegion update = v->update;
    bool erase = v->erase;
    v->update = QRegion();
    v->erase = false;
    v->internalPaint = false;
    if (v->paintPosted) {
        DropQueuedPaint(hwnd);
        v->paintPosted = false;
    }
    HDC hdc;
    if (ClassStyleOf(hwnd) & CS_OWNDC) {
        if (!v->ownDc)
            v->ownDc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
        hdc = v->ownDc;
    } else {
        hdc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
    }
    if (auto d = gdi::GetDc(hdc))
        d->paintClip = update;
    v->inPaint = true;
    // Painted while hidden, the window has its image ready for its show, even where it draws
    // nothing itself.
    if (v->image.isNull() && !IsWindowVisible(hwnd) && Paints(hwnd))
        WindowImage(*v);
    ps->hdc = hdc;
    ps->rcPaint = update.isEmpty() ? RECT {0, 0, 0, 0} : ToRECT(update.boundingRect());
    ps->fErase = TRUE;
    if (erase && !update.isEmpty())
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    VisibleWindow* v = GetVisible(hwnd);
    if (v) {
        v->inPaint = false;
        ShowPainted(*v);
    }
    if (v && ps->hdc == v->ownDc) {
        if (auto d = gdi::GetDc(ps->hdc))
            d->paintClip.reset();
        return TRUE;
    }
    gdi::ReleaseSurfaceDc(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return gdi::CreateSurfaceDc(gdi::Dc::Screen, gdi::ScreenSurface(), 0);
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return 0;
    if (ClassStyleOf(hwnd) & CS_OWNDC) {
        if (!v->ownDc)
            v->ownDc = gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
        return v->ownDc;
    }
    return gdi::CreateSurfaceDc(gdi::Dc::Window, v->clientSurface, hwnd);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return GetDC(0);
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return 0;
    return gdi::CreateSurfaceDc(gdi::Dc::Window, v->windowSurface, hwnd);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    HDC dc = (flags & 0x1) ? GetWindowDC(hwnd) : GetDC(hwnd); // DCX_WINDOW
    if (dc && clip && (flags & 0x80))                         // DCX_INTERSECTRGN
        if (auto g = gdi::Get<gdi::Region>(clip))
            if (auto d = gdi::GetDc(dc))
                d->paintClip = g->rgn;
    return dc;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    if (VisibleWindow* v = GetVisible(hwnd); v && hdc == v->ownDc && hdc)
        return 1;
    auto d = gdi::GetDc(hdc);
    HWND drawnOn = d && d->hwnd ? d->hwnd : hwnd;
    int released = gdi::ReleaseSurfaceDc(hdc) ? 1 : 0;
    // What the DC drew shows now, as it does on the system.
    if (VisibleWindow* v = GetVisible(drawnOn))
        ShowUnshown(*v);
    return released;
}

HWND WindowFromDC(HDC hdc)
{
    auto d = gdi::GetDc(hdc);
    return d ? d->hwnd : 0;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rc, const RECT* clip)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v)
        return FALSE;
    QRect client = v->ClientRect();
    QRect area = rc ? FromRECT(*rc) & client : client;
    if (clip)
        area &= FromRECT(*clip);
    QPoint off(v->nc.left(), v->nc.top());
    ShowHeldPaint(*v);
    if (!v->image.isNull()) { // else nothing is kept to move: the whole area is painted
        FillUnfilled(*v);
        QImage copy = v->image.copy(area.translated(off));
        QPainter p(&v->image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRect(area.translated(off));
        p.drawImage(area.topLeft() + off + QPoint(dx, dy), copy);
    }
    QRegion exposed = QRegion(area) - QRegion(area.translated(dx, dy));
    if (v->image.isNull())
        exposed = QRegion(area);
    else if (const QRegion& cover = ChildCover(*v); !cover.isEmpty())
        exposed |= (cover & area).translated(dx, dy) & area; // never drawn there: nothing to show
    v->update.translate(dx, dy);
    v->update |= exposed;
    v->erase = true;
    ShowChanged(*v, area.translated(off));
    SchedulePaint(*v);
    return TRUE;
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect)
{
    auto d = gdi::GetDc(hdc);
    if (!d)
        return FALSE;
    QPoint lo = d->LogicalToDeviceOffset();
    QRegion visible = d->surface ? d->Clip() : QRegion();
    QRect area = scroll ? FromRECT(*scroll).translated(lo) : visible.boundingRect();
    if (clip)
        area &= FromRECT(*clip).translated(lo);
    QPoint delta(dx, dy);
    // Pixels move only from and to what the DC shows; the rest of the area is left to be drawn.
    QRegion shown = visible & area;
    QRegion moved = shown & shown.translated(delta);
    QRegion uncovered = QRegion(area) - moved;
    auto& s = d->surface;
    QImage* img = nullptr;
    if (s && !moved.isEmpty() && (s->ImageMade() || s->Shown()))
        img = s->Image();
    if (img && !img->isNull() && img->depth() == 32) {
        QPoint off = s->ImageOffset();
        QRegion inImage = moved.translated(off) & img->rect() & img->rect().translated(delta);
        if (inImage.rectCount() == 1) {
            // Rows in the order that reads each before it is written over.
            QRect r = inImage.boundingRect();
            size_t bytes = size_t(r.width()) * 4;
            for (int i = 0; i < r.height(); ++i) {
                int y = dy > 0 ? r.bottom() - i : r.top() + i;
                std::memmove(img->scanLine(y) + size_t(r.left()) * 4,
                             img->constScanLine(y - dy) + size_t(r.left() - dx) * 4, bytes);
            }
        } else if (!inImage.isEmpty()) {
            // Several rectangles may read what another one wrote: from a copy of the sources.
            QRect from = inImage.boundingRect().translated(-delta);
            QImage sources = img->copy(from);
            for (const QRect& r : inImage)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(img->scanLine(y) + size_t(r.left()) * 4,
                                sources.constScanLine(y - dy - from.top()) + size_t(r.left() - dx - from.left()) * 4,
                                size_t(r.width()) * 4);
        }
        s->Scrolled(inImage.translated(-off), delta);
    }
    if (update)
        if (auto g = gdi::Get<gdi::Region>(update))
            g->rgn = uncovered.translated(-lo);
    if (updateRect)
        *updateRect = uncovered.isEmpty() ? RECT {0, 0, 0, 0} : ToRECT(uncovered.boundingRect().translated(-lo));
    return TRUE;
}

namespace {

// A hidden top-level window's native window and backing store, with the X server's copy of that
// store, made at the size the window shows at and written once: made at the show, they cost the
// first show about 45 ms of fresh memory on both sides (the show still composes the window and
// sends its pixels; what is written here never shows, the window is not mapped).
void PrepareStore(QWidget* top)
{
    top->winId();
    QBackingStore* store = top->backingStore();
    if (!store || top->size().isEmpty())
        return;
    const QRect all(QPoint(), top->size());
    store->resize(all.size());
    store->beginPaint(all);
    store->endPaint();
    store->flush(all, top->windowHandle());
}

} // namespace

BOOL QvPaintWhileHidden(HWND hwnd)
{
    auto w = GetWindowRecord(hwnd);
    if (!w || !GetVisible(hwnd) || (StyleOf(hwnd) & WS_VISIBLE))
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(SyncMutex());
        if (w->parent)
            return FALSE;
    }
    // Windows destroyed before they were shown leave the list.
    std::erase_if(t_paintHidden, [](HWND h) { return !GetWindowRecord(h); });
    if (std::find(t_paintHidden.begin(), t_paintHidden.end(), hwnd) == t_paintHidden.end())
        t_paintHidden.push_back(hwnd);
    // As its show would: the whole window is painted.
    if (VisibleWindow* v = GetVisible(hwnd)) {
        v->update = QRegion(v->ClientRect());
        v->erase = true;
        if (v->widget)
            PrepareStore(v->widget);
    }
    SchedulePaintTree(hwnd);
    return TRUE;
}

BOOL QvShowWithNextPaint(HWND hwnd)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !v->inPaint)
        return FALSE;
    v->showWithNext = true;
    return TRUE;
}

BOOL QvSaveWindowPng(HWND hwnd, const char* path)
{
    VisibleWindow* v = GetVisible(hwnd);
    if (!v || !path)
        return FALSE;
    QImage img;
    if (v->widget) {
        // Children are composed over the window as on screen; hidden ones are left out.
        img = v->widget->grab().toImage();
    } else if (QImage* own = WindowImage(*v)) {
        img = *own;
    }
    return img.save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
}
