// Resources by id in search order, string tables behind CString::LoadString, menus.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Resources.h"

namespace {

// Encodes a one-colour picture as PNG in memory: the image is saved through a buffer that writes
// into the byte array, and the result is returned as a string of raw bytes. Size and colour let a
// test tell which resource it was given.
std::string Png(int w, int h, QRgb color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

TEST(Resources, ProgramFirstThenLibraries)
{
    // Static, so the bytes outlive the test: the registration gets only a pointer and a length,
    // and the modules are not unregistered here.
    static const std::string libPng = Png(6, 14, qRgb(255, 0, 0));
    static const std::string progPng = Png(16, 14, qRgb(0, 0, 255));
    // The library is registered before the program, so the program's precedence below cannot come
    // from the order of registration.
    HINSTANCE lib = QvRegisterResourceModule("restest_lib", false);
    HINSTANCE prog = QvRegisterResourceModule("restest_prog", true);
    QvAddBitmapResource(lib, 7052, reinterpret_cast<const unsigned char*>(libPng.data()), libPng.size());
    QvAddBitmapResource(lib, 7040, reinterpret_cast<const unsigned char*>(libPng.data()), libPng.size());
    QvAddBitmapResource(prog, 7040, reinterpret_cast<const unsigned char*>(progPng.data()), progPng.size());
    QvAddStringResource(lib, 61000, u"库的文字");
    QvAddStringResource(prog, 61001, u"程序的文字");

    CBitmap a, b;
    // Only the library has 7052, so the search must go on past the program; the width of 6 shows
    // whose picture came back.
    ASSERT_TRUE(a.LoadBitmap(7052));
    BITMAP bm {};
    a.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 6);
    EXPECT_EQ(bm.bmHeight, 14);
    ASSERT_TRUE(b.LoadBitmap(7040)); // both have it: the program's wins
    b.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 16);
    // Names the module that holds the resource, not the first one searched.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(7052), RT_BITMAP), lib);
    // No module here has 7777; a missing bitmap gives a null handle.
    EXPECT_EQ(LoadBitmapW(prog, MAKEINTRESOURCEW(7777)), 0u);

    CString s;
    EXPECT_TRUE(s.LoadString(61000));
    EXPECT_EQ(s, CString(u"库的文字"));
    EXPECT_TRUE(s.LoadString(61001));
    EXPECT_FALSE(s.LoadString(61999));
    WCHAR buf[4];
    // The text has five characters but the buffer holds four with the terminator, so three are
    // copied and three is returned.
    EXPECT_EQ(LoadStringW(prog, 61001, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"程序的");

    // System cursors and icons come from module 0.
    EXPECT_NE(LoadCursorW(0, IDC_SIZEWE), 0u);
    // Asking twice gives the same shared handle, not a new cursor.
    EXPECT_EQ(LoadCursorW(0, IDC_SIZEWE), LoadCursorW(0, IDC_SIZEWE));
    EXPECT_NE(LoadIconW(0, IDI_EXCLAMATION), 0u);
}

// A bitmap loaded again has the resource's pixels, whatever was drawn on one loaded before, and
// a resource given new bytes loads those.
TEST(Resources, EachLoadedBitmapHasTheResourcesPixels)
{
    static const std::string red = Png(8, 8, qRgb(255, 0, 0));
    static const std::string green = Png(8, 8, qRgb(0, 255, 0));
    HINSTANCE lib = QvRegisterResourceModule("restest_pixels", false);
    QvAddBitmapResource(lib, 7060, reinterpret_cast<const unsigned char*>(red.data()), red.size());
    // Reads one pixel by selecting the bitmap into a temporary memory DC. The old bitmap is
    // selected back before the DC goes, because a bitmap can be in only one DC at a time and the
    // caller uses it again.
    auto pixelOf = [](HBITMAP bmp, int x, int y) {
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, bmp);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    };
    HBITMAP first = LoadBitmapW(lib, MAKEINTRESOURCEW(7060));
    ASSERT_TRUE(first);
    // Paints the first bitmap blue all over. If loads shared their pixels, the second one would
    // come back blue instead of the resource's red.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, first);
    RECT all {0, 0, 8, 8};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, blue);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(blue);
    EXPECT_EQ(pixelOf(first, 3, 3), RGB(0, 0, 255));
    HBITMAP second = LoadBitmapW(lib, MAKEINTRESOURCEW(7060));
    EXPECT_EQ(pixelOf(second, 3, 3), RGB(255, 0, 0));
    // Adding under an id already in use replaces its bytes for later loads; the third bitmap is
    // green, while the first keeps the blue painted on it.
    QvAddBitmapResource(lib, 7060, reinterpret_cast<const unsigned char*>(green.data()), green.size());
    HBITMAP third = LoadBitmapW(lib, MAKEINTRESOURCEW(7060));
    EXPECT_EQ(pixelOf(third, 3, 3), RGB(0, 255, 0));
    EXPECT_EQ(pixelOf(first, 3, 3), RGB(0, 0, 255));
    for (HBITMAP b : {first, second, third})
        DeleteObject(b);
}

TEST(Menus, TablesItemsStatesAndColumns)
{
    // A flat table in depth-first order: a popup's items follow it directly, and MF_END marks the
    // last item of its level. The first popup thus takes 100, the separator and 101, then the top
    // level goes on with the second popup, which ends it and holds 200.
    static const QvMenuItem table[] = {
        {MF_POPUP, 0, u"文件"},          {MF_STRING, 100, u"打开"},
        {MF_SEPARATOR, 0, nullptr},      {MF_STRING | MF_END, 101, u"退出"},
        {MF_POPUP | MF_END, 0, u"帮助"}, {MF_STRING | MF_END, 200, u"关于"},
    };
    HINSTANCE prog = QvRegisterResourceModule("menutest_prog", true);
    QvAddMenuResource(prog, 128, table, std::size(table));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemCount(), 3);
    EXPECT_EQ(file->GetMenuItemID(0), 100u);
    // The separator counts as an item and has id 0.
    EXPECT_EQ(file->GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetSubMenu(1)->GetMenuItemID(0), 200u);
    CString text;
    menu.GetMenuString(101, text, MF_BYCOMMAND); // found through the submenu
    EXPECT_EQ(text, CString(u"退出"));

    // Returns the state before the change, so the new one is read back separately. Item 100 is in
    // a submenu, yet is found by command from the top menu.
    EXPECT_EQ(menu.CheckMenuItem(100, MF_BYCOMMAND | MF_CHECKED), UINT(MF_UNCHECKED));
    EXPECT_EQ(menu.GetMenuState(100, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(menu.EnableMenuItem(101, MF_BYCOMMAND | MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_EQ(menu.GetMenuState(101, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    // An unknown id gives all bits set, which can't be mistaken for a former state.
    EXPECT_EQ(menu.CheckMenuItem(999, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);

    CMenu popup;
    popup.CreatePopupMenu();
    // Six items, A to F with ids 300 to 305; the fourth, 303, starts a new column with a dividing
    // line.
    for (UINT i = 0; i < 6; ++i) {
        WCHAR label[] = {WCHAR(u'A' + i), 0};
        popup.AppendMenu(MF_STRING | (i == 3 ? MF_MENUBARBREAK : 0), 300 + i, label);
    }
    EXPECT_EQ(popup.GetMenuState(303, MF_BYCOMMAND) & MF_MENUBARBREAK, UINT(MF_MENUBARBREAK));
    popup.InsertMenu(0, MF_BYPOSITION | MF_STRING, 299, u"first");
    EXPECT_EQ(popup.GetMenuItemID(0), 299u);
    // Changes the item in place, id included: 299 becomes 298 and stays at position 0.
    popup.ModifyMenu(299, MF_BYCOMMAND | MF_STRING, 298, u"renamed");
    EXPECT_EQ(popup.GetMenuItemID(0), 298u);
    EXPECT_TRUE(popup.DeleteMenu(0, MF_BYPOSITION));
    // Six items plus the inserted one made seven; deleting position 0 leaves the original six.
    EXPECT_EQ(popup.GetMenuItemCount(), 6);
    // Deleting an item with a submenu destroys the submenu; removing keeps it.
    HMENU sub = CreatePopupMenu();
    popup.AppendMenu(MF_POPUP, UINT_PTR(sub), u"sub");
    // The six items hold positions 0 to 5, so the appended submenu is at 6, both here and when it
    // is added again below.
    popup.RemoveMenu(6, MF_BYPOSITION);
    EXPECT_TRUE(IsMenu(sub));
    popup.AppendMenu(MF_POPUP, UINT_PTR(sub), u"sub");
    popup.DeleteMenu(6, MF_BYPOSITION);
    EXPECT_FALSE(IsMenu(sub));
    // Detaching hands the menu to the test, so the CMenu no longer destroys it and the test must.
    HMENU h = popup.Detach();
    EXPECT_TRUE(DestroyMenu(h));
    // A destroyed handle is refused: a second destroy fails and the item count is -1, not 0 as for
    // an empty menu.
    EXPECT_FALSE(DestroyMenu(h));
    EXPECT_EQ(GetMenuItemCount(h), -1);
}

} // namespace
