// The resource registry: modules, lookups in order, and the Load... calls.
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Log.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/ui/GdiCore.h"
#include "platform/ui/IconCursor.h"

namespace qv::ui {

std::shared_ptr<IconObject> GetIcon(uint32_t h) { return h ? HandleTable::Instance().GetAs<IconObject>(h) : nullptr; }

namespace {

// One registered resource of any type, of which only the fields for its type are filled. The data
// pointer is neither copied nor freed here, so the bytes must stay in place as long as the
// resource can be loaded.
struct Entry
{
    const void* data = nullptr;
    size_t size = 0;
    std::vector<QvMenuItem> menu;
    std::u16string text;
    int hotX = 0, hotY = 0;
    uint32_t loaded = 0; // shared handle of a loaded icon or cursor
    QImage decoded;      // a bitmap's pixels, decoded at its first load
};

struct Module
{
    std::string name;
    bool program = false;
    // type id -> resource id -> entry
    std::map<UINT, std::map<UINT, Entry>> types;
};

// All resource state of the process. The mutex is recursive because functions holding it call
// others that lock it again, as AfxFindResourceHandle does with AfxGetResourceHandle.
struct Registry
{
    std::recursive_mutex mutex;
    // A module must keep its place once it is registered, as its handle is its position; 0 is left
    // free to mean no module.
    std::vector<Module> modules; // handle = index + 1
    HINSTANCE current = 0;       // AfxSetResourceHandle
    std::map<UINT, uint32_t> systemIcons, systemCursors;

    // The search order when no module is named: program modules first, then the others, each group
    // as registered. With a library, a program and another library registered in turn, the order
    // is 2, 1, 3.
    std::vector<HINSTANCE> Order()
    {
        std::vector<HINSTANCE> order;
        for (size_t i = 0; i < modules.size(); ++i)
            if (modules[i].program)
                order.push_back(HINSTANCE(i + 1));
        for (size_t i = 0; i < modules.size(); ++i)
            if (!modules[i].program)
                order.push_back(HINSTANCE(i + 1));
        return order;
    }
    Module* Get(HINSTANCE h) { return h >= 1 && h <= modules.size() ? &modules[h - 1] : nullptr; }
};

// Made at first use and never deleted, so registrations from static constructors and lookups
// during exit both find it alive.
Registry& Reg()
{
    static auto* r = new Registry;
    return *r;
}

// Types given by name all become type 0, so among them only the resource id tells entries apart.
UINT TypeId(LPCWSTR type) { return IS_INTRESOURCE(type) ? UINT(ULONG_PTR(type)) : 0; }

// Looks in the given module first and then through all modules in order, so a resource missing
// from its module is still found elsewhere; found tells where. The pointer leads into the
// registry, so the caller must hold the mutex while using it.
Entry* FindEntry(HINSTANCE module, UINT type, UINT id, HINSTANCE* found)
{
    Registry& r = Reg();
    auto look = [&](HINSTANCE h) -> Entry* {
        Module* m = r.Get(h);
        if (!m)
            return nullptr;
        auto t = m->types.find(type);
        if (t == m->types.end())
            return nullptr;
        auto e = t->second.find(id);
        return e == t->second.end() ? nullptr : &e->second;
    };
    if (module) {
        if (Entry* e = look(module)) {
            if (found)
                *found = module;
            return e;
        }
    }
    for (HINSTANCE h : r.Order()) {
        if (Entry* e = look(h)) {
            if (found)
                *found = h;
            return e;
        }
    }
    return nullptr;
}

// Creates the entry or returns the one already there, so registering the same id again overwrites
// it. The caller must hold the mutex while filling it in.
Entry& AddEntry(HINSTANCE module, UINT type, UINT id)
{
    Registry& r = Reg();
    Module* m = r.Get(module);
    static Entry dummy;
    if (!m) {
        QvLog("resources: unknown module %u", module);
        // For an unknown module the caller still gets an entry to write to, which no lookup
        // reaches. It is reset so that nothing from an earlier failed call remains.
        dummy = Entry {};
        return dummy;
    }
    return m->types[type][id];
}

// Answers string loads that name no module, so the first match in search order wins. False means
// there is no such string and leaves out untouched.
bool LoadStringHook(UINT id, CString& out)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry* e = FindEntry(0, UINT(ULONG_PTR(RT_STRING)), id, nullptr);
    if (!e)
        return false;
    out = CString(e->text.c_str(), int(e->text.size()));
    return true;
}

// Marks the icon as shared, which makes DestroyIcon leave it alone: the registry keeps the handle
// and gives it to later callers. A shape of -1 means the picture counts, not a Qt cursor shape.
uint32_t AddIcon(QImage image, QPoint hot, int shape, bool cursor)
{
    auto ic = std::make_shared<IconObject>();
    ic->image = std::move(image);
    ic->hotSpot = hot;
    ic->shape = shape;
    ic->cursor = cursor;
    ic->shared = true;
    return HandleTable::Instance().Add(ic);
}

// Maps the numbers of the Windows system cursors to Qt's shapes; -1 says the number is not one of
// them, which LoadIconOrCursor uses as its test.
int CursorShape(UINT id)
{
    switch (id) {
    case 32512: return Qt::ArrowCursor;
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    default: return -1;
    }
}

// Without a QApplication there is no style to ask, and the result is a fully transparent 32 by 32
// picture, not a null one. Numbers without a case of their own get the desktop icon.
QImage SystemIconImage(UINT id)
{
    QStyle::StandardPixmap sp;
    switch (id) {
    case 32513: sp = QStyle::SP_MessageBoxCritical; break;
    case 32514: sp = QStyle::SP_MessageBoxQuestion; break;
    case 32515: sp = QStyle::SP_MessageBoxWarning; break;
    case 32516: sp = QStyle::SP_MessageBoxInformation; break;
    default: sp = QStyle::SP_DesktopIcon; break;
    }
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QIcon icon = app->style()->standardIcon(sp);
        QPainter p(&img);
        icon.paint(&p, QRect(0, 0, 32, 32));
    }
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Its constructor does the work, so the static object in QvRegisterResourceModule sets the hook
// exactly once, at the first registration.
struct HookInstaller
{
    HookInstaller() { QvSetLoadStringHook(&LoadStringHook); }
};

} // namespace

} // namespace qv::ui

using namespace qv::ui;

HINSTANCE QvRegisterResourceModule(const char* name, bool program)
{
    static HookInstaller hook;
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // A name registered before gives back its existing handle; the program flag of the later call
    // is then ignored.
    for (size_t i = 0; i < r.modules.size(); ++i)
        if (r.modules[i].name == name)
            return HINSTANCE(i + 1);
    r.modules.push_back(Module {name ? name : "", program, {}});
    return HINSTANCE(r.modules.size());
}

// Keeps the pointer to the PNG bytes and decodes nothing yet; LoadBitmapW does that on first use.
void QvAddBitmapResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, 2, id);
    e.data = png;
    e.size = size;
    // Drops the pixels of an earlier registration under this id, which LoadBitmapW would otherwise
    // go on using.
    e.decoded = QImage();
}

// Filed under 14, the group icon type, which is where LoadIconOrCursor looks and what
// AfxFindResourceHandle turns type 3 into.
void QvAddIconResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, 14, id);
    e.data = png;
    e.size = size;
}

// The hot spot is registered separately, as the picture is only PNG bytes; it reaches the icon
// object when the cursor is first loaded.
void QvAddCursorResource(HINSTANCE module, UINT id, const unsigned char* png, size_t size, int hotX, int hotY)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, 12, id);
    e.data = png;
    e.size = size;
    e.hotX = hotX;
    e.hotY = hotY;
}

// The text is copied, so unlike picture data it need not outlive the call. Null is stored as an
// empty string, which still counts as found.
void QvAddStringResource(HINSTANCE module, UINT id, const char16_t* text)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, 6, id);
    e.text = text ? text : u"";
}

// Takes a flat table in which flags mark submenus and the end of each level; BuildMenu turns it
// into a tree at load time.
void QvAddMenuResource(HINSTANCE module, UINT id, const QvMenuItem* items, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, 4, id);
    e.menu.assign(items, items + count);
}

// Bitmaps can be registered this way too, hence the reset of the decoded pixels.
void QvAddResource(HINSTANCE module, LPCWSTR type, UINT id, const void* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry& e = AddEntry(module, TypeId(type), id);
    e.data = data;
    e.size = size;
    e.decoded = QImage();
}

// Hands out the registered pointer itself, not a copy, so the caller must not free it. Strings and
// menus registered through their own calls have no data pointer and give null here even though
// they exist.
const void* QvFindResource(HINSTANCE module, LPCWSTR type, UINT id, size_t* size, HINSTANCE* found)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Entry* e = FindEntry(module, TypeId(type), id, found);
    if (!e)
        return nullptr;
    if (size)
        *size = e->size;
    return e->data;
}

// The module set by AfxSetResourceHandle wins; setting 0 returns to the first module in search
// order. The result is 0 only when nothing was set and no module is registered.
HINSTANCE AfxGetResourceHandle()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (r.current)
        return r.current;
    auto order = r.Order();
    return order.empty() ? 0 : order.front();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    Reg().current = module;
}

HINSTANCE AfxGetInstanceHandle()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (size_t i = 0; i < r.modules.size(); ++i)
        if (r.modules[i].program)
            return HINSTANCE(i + 1);
    return 0;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type)
{
    if (!IS_INTRESOURCE(name))
        return AfxGetResourceHandle();
    UINT t = TypeId(type);
    // Single icons and cursors, types 3 and 1, are looked up under the group types 14 and 12,
    // because the registering calls above file them there.
    if (t == 3)
        t = 14;
    if (t == 1)
        t = 12;
    HINSTANCE found = 0;
    std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
    if (FindEntry(0, t, UINT(ULONG_PTR(name)), &found))
        return found;
    // When nothing is found the default module is returned instead of 0, so a result does not
    // prove that the resource exists.
    return AfxGetResourceHandle();
}

HINSTANCE GetModuleHandleW(LPCWSTR name)
{
    if (!name)
        return AfxGetInstanceHandle();
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // Only the part before the first dot is compared, so "app.exe" finds a module registered as
    // "app". A module whose registered name contains a dot cannot match.
    QString n = QString::fromUtf16(name).section(QLatin1Char('.'), 0, 0);
    for (size_t i = 0; i < r.modules.size(); ++i)
        if (n.compare(QString::fromStdString(r.modules[i].name), Qt::CaseInsensitive) == 0)
            return HINSTANCE(i + 1);
    return 0;
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        QvLog("LoadBitmap: resources by name are not used");
        return 0;
    }
    UINT id = UINT(ULONG_PTR(name));
    // Each resource is decoded once: a chart makes a bitmap for every mark it places. A loaded
    // bitmap shares the decoded pixels until it is drawn on (the image copies itself then).
    QImage img;
    {
        std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
        Entry* e = FindEntry(module, 2, id, nullptr);
        if (!e || !e->data) {
            QvLog("LoadBitmap: no bitmap %u", id);
            return 0;
        }
        // A failed decode leaves the image null, so the next load tries again. RGB32 drops any
        // transparency and is a format Canvas can draw on without converting.
        if (e->decoded.isNull())
            e->decoded = QImage::fromData(static_cast<const uchar*>(e->data), int(e->size), "PNG")
                             .convertToFormat(QImage::Format_RGB32);
        img = e->decoded;
    }
    if (img.isNull()) {
        QvLog("LoadBitmap: bitmap %u is not a readable PNG", id);
        return 0;
    }
    // Every call makes a new bitmap object with its own handle, even though the pixels are shared;
    // the caller owns that handle.
    auto bm = std::make_shared<qv::gdi::Bitmap>();
    bm->image = img;
    return qv::HandleTable::Instance().Add(bm);
}

// Returns the number of UTF-16 units copied, without the terminating zero. A missing string, a
// null buffer and a size of 0 all give 0.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size)
{
    std::u16string text;
    {
        std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
        Entry* e = FindEntry(module, 6, id, nullptr);
        if (!e)
            return 0;
        text = e->text;
    }
    if (!buffer || size <= 0)
        return 0;
    // One place is kept for the terminator: with a size of 5, "Cancel" is cut to "Canc" and the
    // result is 4.
    int n = std::min<int>(size - 1, int(text.size()));
    for (int i = 0; i < n; ++i)
        buffer[i] = text[size_t(i)];
    buffer[n] = 0;
    return n;
}

namespace {
// Builds one level of a menu table into menu; returns the index after the level.
size_t BuildMenu(HMENU menu, const std::vector<QvMenuItem>& items, size_t i)
{
    while (i < items.size()) {
        const QvMenuItem& it = items[i];
        // MF_END only marks the last item of a level in the table, so it is taken out before the
        // flags go to AppendMenuW.
        UINT flags = it.flags & ~UINT(MF_END);
        bool end = it.flags & MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            // The items after a popup belong to it, and the nested call returns the index where
            // this level goes on. For File (popup), Open, Exit (end), Help (end), the inner call
            // starts at 1 and returns 3, so Help follows File at the outer level.
            i = BuildMenu(sub, items, i + 1);
            AppendMenuW(menu, flags, UINT_PTR(sub), it.text);
        } else {
            AppendMenuW(menu, flags, it.id, (flags & MF_SEPARATOR) ? nullptr : it.text);
            ++i;
        }
        // For a popup this is the popup's own end mark, read before its items were built; their
        // end mark stopped only the nested call.
        if (end)
            break;
    }
    return i;
}
} // namespace

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name))
        return 0;
    std::vector<QvMenuItem> items;
    {
        std::lock_guard<std::recursive_mutex> lock(Reg().mutex);
        Entry* e = FindEntry(module, 4, UINT(ULONG_PTR(name)), nullptr);
        if (!e) {
            QvLog("LoadMenu: no menu %u", UINT(ULONG_PTR(name)));
            return 0;
        }
        // Copied so that the menu calls below run without the registry's lock.
        items = e->menu;
    }
    HMENU menu = CreateMenu();
    BuildMenu(menu, items, 0);
    return menu;
}

namespace {
// Returns a shared handle, the same for each load of one resource. System numbers are considered
// when no module is given, the module is unknown, or no module has the resource. Without a module
// only system numbers work, and any other number gives 0 without a search.
uint32_t LoadIconOrCursor(HINSTANCE module, LPCWSTR name, bool cursor)
{
    if (!IS_INTRESOURCE(name))
        return 0;
    UINT id = UINT(ULONG_PTR(name));
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // FindEntry also searches the other modules, so a resource registered anywhere under a system
    // number takes precedence over the system picture when a known module is given.
    if (!module || !r.Get(module) || !FindEntry(module, cursor ? 12 : 14, id, nullptr)) {
        // System cursors and icons; a resource of the program may have the same number.
        int shape = CursorShape(id);
        if (!module || (cursor ? shape >= 0 : (id >= 32512 && id <= 32517))) {
            // Two caches are needed because the numbers overlap: 32512 is the arrow as a cursor
            // and the application icon as an icon.
            auto& cache = cursor ? r.systemCursors : r.systemIcons;
            auto it = cache.find(id);
            if (it != cache.end())
                return it->second;
            uint32_t h = 0;
            if (cursor && shape >= 0)
                h = AddIcon(QImage(), QPoint(), shape, true);
            else if (!cursor && id >= 32512 && id <= 32517)
                h = AddIcon(SystemIconImage(id), QPoint(), -1, false);
            // Failures are not stored, so the cache holds only real handles.
            if (h)
                cache[id] = h;
            return h;
        }
    }
    Entry* e = FindEntry(module, cursor ? 12 : 14, id, nullptr);
    if (!e) {
        QvLog("Load%s: no resource %u", cursor ? "Cursor" : "Icon", id);
        return 0;
    }
    // The handle is checked as well as remembered: should it no longer lead to an icon, the
    // picture is decoded again and a new handle stored.
    if (e->loaded && GetIcon(e->loaded))
        return e->loaded;
    QImage img = QImage::fromData(static_cast<const uchar*>(e->data), int(e->size), "PNG");
    if (img.isNull()) {
        QvLog("Load%s: resource %u is not a readable PNG", cursor ? "Cursor" : "Icon", id);
        return 0;
    }
    e->loaded = AddIcon(img.convertToFormat(QImage::Format_ARGB32), QPoint(e->hotX, e->hotY), -1, cursor);
    return e->loaded;
}
} // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) { return LoadIconOrCursor(module, name, true); }

HICON LoadIconW(HINSTANCE module, LPCWSTR name) { return LoadIconOrCursor(module, name, false); }

// The requested size is ignored: pictures come at the size they were registered with, and
// DrawIconEx can scale icons when drawing.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int, int, UINT flags)
{
    if (flags & LR_LOADFROMFILE) {
        QvLog("LoadImage: loading from files is not used");
        return 0;
    }
    switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(module, name);
    case IMAGE_ICON: return LoadIconW(module, name);
    case IMAGE_CURSOR: return LoadCursorW(module, name);
    default: return 0;
    }
}

BOOL DestroyIcon(HICON icon)
{
    auto ic = GetIcon(icon);
    if (!ic)
        return FALSE;
    // Shared icons stay in the table because the registry and other callers hold the same handle,
    // yet the call reports success, so code that destroys what it loaded works unchanged.
    if (!ic->shared)
        qv::HandleTable::Instance().Remove(icon);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// The frame number, the background brush and the flags are ignored. System cursors are only a
// shape with no picture, so drawing one returns FALSE.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    auto ic = GetIcon(icon);
    auto dc = qv::gdi::GetDc(hdc);
    if (!ic || !dc || ic->image.isNull())
        return FALSE;
    QImage* img = qv::gdi::DcImage(*dc);
    if (!img)
        return TRUE;
    // The image offset takes device coordinates to image pixels. The clip needs the same shift,
    // and Changed() below takes device coordinates, so it is subtracted again there.
    QPoint p = dc->ToDevice(x, y) + dc->surface->ImageOffset();
    // Both sizes must be positive to scale: DrawIcon passes 0 and 0 and gets the natural size, and
    // so does 16 by 0.
    QSize sz = (cx > 0 && cy > 0) ? QSize(cx, cy) : ic->image.size();
    QPainter painter(img);
    painter.setClipRegion(dc->Clip().translated(dc->surface->ImageOffset()));
    painter.drawImage(QRect(p, sz), ic->image);
    // Ends the painter before the surface is told of the change, so no painter is active on the
    // image by then.
    painter.end();
    dc->surface->Changed(QRect(p - dc->surface->ImageOffset(), sz));
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, 0, DI_NORMAL); }

// The resource exception lives with the resources: window classes and loaded images raise it.
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)

LPCTSTR CResourceException::Text() const { return u"A required resource was unavailable."; }

// Throws a pointer to a heap object, as MFC does, so handlers must catch CResourceException* or a
// base class pointer; catching by reference would miss it.
void AfxThrowResourceException() { throw new CResourceException; }
