// Shared by the kit's tests: their resources and the status-bar stand-in.
#include "platform/tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/KitBars.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

void RegisterKitTestResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // MF_END closes the innermost open list: on a string it ends that popup, on a popup it marks
    // the last top-level entry. The seven MF_POPUP rows are the seven buttons the menu-bar test
    // counts.
    static const QvMenuItem menu[] = {
        {MF_POPUP, 0, u"系统"},
        {MF_STRING, 33500, u"连接行情服务器"},
        {MF_SEPARATOR, 0, nullptr},
        {MF_STRING | MF_END, 32773, u"退出"},
        {MF_POPUP, 0, u"报价"},
        {MF_STRING, 33127, u"上证A股"},
        {MF_STRING, 33128, u"上证B股"},
        {MF_STRING | MF_MENUBARBREAK, 33129, u"深证A股"},
        {MF_STRING | MF_END, 33130, u"深证B股"},
        {MF_POPUP, 0, u"分析"},
        {MF_STRING | MF_END, 33185, u"分时走势图"},
        {MF_POPUP, 0, u"Kavor数据"},
        {MF_STRING | MF_END, 33125, u"加载Kavor明日提示"},
        {MF_POPUP, 0, u"Kavor监测"},
        {MF_STRING | MF_END, 33278, u"Kavor全景监测"},
        {MF_POPUP, 0, u"工具"},
        {MF_STRING | MF_END, 33247, u"显示绘图工具"},
        {MF_POPUP | MF_END, 0, u"帮助"},
        {MF_STRING | MF_END, 33144, u"关于..."},
    };
    // A board menu of two columns, the way the favourites and board popups are built.
    static const QvMenuItem boards[] = {
        {MF_POPUP | MF_END, 0, u"板块"},
        {MF_STRING, 3001, u"自选股"},
        {MF_STRING, 2001, u"上海板块"},
        {MF_STRING, 2002, u"深圳板块"},
        {MF_STRING | MF_MENUBARBREAK, 2003, u"银行"},
        {MF_STRING, 2004, u"地产"},
        {MF_STRING | MF_END, 2005, u"券商"},
    };
    static const WORD tools[] = {1,     16,    15,    14, 32774, 0,     32775, 32776, 32777,
                                 32778, 32779, 32780, 0,  32781, 32782, 32783, 32784, 32785};
    HINSTANCE module = QvRegisterResourceModule("kitbars-test", true);
    QvAddMenuResource(module, kMenuId, menu, std::size(menu));
    QvAddMenuResource(module, 291, boards, std::size(boards));
    QvAddToolBarResource(module, kToolBarId, tools, std::size(tools));

    // Twelve 16x15 images on the grey that the kit takes as transparent.
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a 1x1 monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 16 * 12, 15);
    ReleaseDC(0, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all {0, 0, 16 * 12, 15};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 120, 0), RGB(0, 0, 200)};
    // The remainder by four picks both colour and shape. Image 5 starts at x = 80 and, with 5 % 4
    // = 1, is a red ellipse from 82 to 94.
    for (int i = 0; i < 12; ++i) {
        int x = i * 16;
        HPEN pen = CreatePen(PS_SOLID, 2, colours[i % 4]);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // The null brush leaves the grey inside the ellipses and rectangles.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        switch (i % 4) {
        case 0:
            MoveToEx(dc, x + 2, 12, nullptr);
            LineTo(dc, x + 13, 2);
            break;
        case 1: Ellipse(dc, x + 2, 2, x + 14, 13); break;
        case 2: Rectangle(dc, x + 2, 3, x + 14, 12); break;
        default:
            MoveToEx(dc, x + 2, 7, nullptr);
            LineTo(dc, x + 14, 7);
            MoveToEx(dc, x + 8, 2, nullptr);
            LineTo(dc, x + 8, 13);
            break;
        }
        SelectObject(dc, oldBrush);
        // The pen has to leave the DC before it can be deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // The strip is deselected first, so that it can be read for the PNG and deleted later.
    SelectObject(dc, old);
    DeleteDC(dc);
    std::string path = PngDir() + "/kitbars_tools_source.png";
    ASSERT_TRUE(QvSaveBitmapPng(strip, path.c_str()));
    DeleteObject(strip);
    std::ifstream in(path, std::ios::binary);
    // Static, so the bytes passed on below stay valid for the rest of the process.
    static std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QvAddBitmapResource(module, kToolBarId, reinterpret_cast<const unsigned char*>(png.data()), png.size());
}

CSize CTestStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // Both layout flags are ignored: a parent client 960 wide gives 960 by 40.
    CRect rc;
    GetParent()->GetClientRect(&rc);
    return CSize(rc.Width(), 40);
}

void CTestStatusBar::OnPaint()
{
    // CPaintDC validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(39, 36, 47));
    dc.FillSolidRect(rc.left, rc.top + rc.Height() / 2, rc.Width(), 1, RGB(76, 76, 76));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 0));
    ::SelectObject(dc.m_hDC, GetStockObject(DEFAULT_GUI_FONT));
    // At 40 pixels high the halves are rows 0 to 20 and 20 to 40. DT_VCENTER works only together
    // with DT_SINGLELINE.
    RECT top {rc.left + 8, rc.top, rc.right, rc.top + rc.Height() / 2};
    DrawTextW(dc.m_hDC, u"上证 3012.45   深证 10234.56   中小 6543.21", -1, &top, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SetTextColor(RGB(255, 255, 255));
    RECT bottom {rc.left + 8, rc.top + rc.Height() / 2, rc.right - 8, rc.bottom};
    DrawTextW(dc.m_hDC, u"欢迎使用KavorVelmar决策系统！", -1, &bottom, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawTextW(dc.m_hDC, u"12/14 星期一  14:30", -1, &bottom, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

BEGIN_MESSAGE_MAP(CTestStatusBar, CBCGPControlBar)
ON_WM_PAINT()
END_MESSAGE_MAP()
