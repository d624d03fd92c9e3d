// A view's standard printing over the toolkit's printers. Each page is drawn by the view into a
// page-sized memory bitmap (GDI here draws into images) and the image goes to the printer; the
// preview is the toolkit's preview window, which asks for the pages whenever it shows them.
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <string>

#include "platform/DocView.h"
#include "platform/Log.h"
#include "platform/ui/GdiCore.h"

namespace {

std::string g_outputFile;               // test support: every job writes this PDF
thread_local QPrinter* t_job = nullptr; // the printer of the job being prepared
// QPointer clears itself when the window is destroyed, so a null test is enough to learn whether
// this thread has a preview open.
thread_local QPointer<QPrintPreviewDialog> t_preview;

QWidget* TopWidgetOf(CWnd* wnd)
{
    CWnd* top = wnd ? wnd->GetTopLevelParent() : nullptr;
    return top ? static_cast<QWidget*>(QvWindowWidget(top->GetSafeHwnd())) : nullptr;
}

// Draws the view's pages onto the printer; false when nothing could be printed.
bool PrintPages(HWND viewWnd, QPrinter* printer, CPrintInfo& info)
{
    // The view is looked up by its handle for each run, because the preview can ask for pages
    // after the view has gone.
    auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(viewWnd));
    if (!view) {
        QvLog("printing: the view is gone");
        return false;
    }
    QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
    if (paint.width() <= 0 || paint.height() <= 0) {
        QvLog("printing: the printer offers no page to draw on");
        return false;
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        QvLog("printing: the printer could not be opened");
        return false;
    }
    HDC screen = ::GetDC(0);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP page = ::CreateCompatibleBitmap(screen, paint.width(), paint.height());
    ::ReleaseDC(0, screen);
    // The previous bitmap is kept so that the page can be selected out again before it is deleted.
    HGDIOBJ old = ::SelectObject(mem, page);
    CDC dc;
    dc.Attach(mem);
    // The page size is filled in before OnBeginPrinting so that a view can work out its page count
    // there. The range below is read only afterwards and so sees that count: pages 2 to 5 asked
    // for with a maximum of 3 print 2 and 3.
    info.m_rectDraw = CRect(0, 0, paint.width(), paint.height());
    view->OnBeginPrinting(&dc, &info);
    UINT first = std::max(info.GetFromPage(), info.GetMinPage());
    UINT last = std::min(info.GetToPage(), info.GetMaxPage());
    for (info.m_nCurPage = first; info.m_nCurPage <= last; ++info.m_nCurPage) {
        ::SaveDC(mem);
        // One bitmap serves all the pages; without this fill the previous page would show through
        // the next.
        dc.FillSolidRect(0, 0, paint.width(), paint.height(), RGB(255, 255, 255));
        view->OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) {
            ::RestoreDC(mem, -1);
            break;
        }
        // Set anew for each page, since the view may have changed the rectangle in OnPrepareDC or
        // while drawing the page before.
        info.m_rectDraw = CRect(0, 0, paint.width(), paint.height());
        view->OnPrint(&dc, &info);
        ::RestoreDC(mem, -1);
        // Painter.begin has already opened the first page, so a new one is started only from the
        // second on, and only after the view agreed to go on. A view that stops in OnPrepareDC
        // therefore leaves no blank sheet at the end.
        if (info.m_nCurPage != first)
            printer->newPage();
        if (auto d = qv::gdi::GetDc(mem))
            if (QImage* image = qv::gdi::DcImage(*d))
                painter.drawImage(0, 0, *image);
        if (info.m_nCurPage == 0xFFFF)
            break;
    }
    view->OnEndPrinting(&dc, &info);
    painter.end();
    // The CDC gives the handle back before it goes out of scope, as the DC is deleted by hand
    // here.
    dc.Detach();
    ::SelectObject(mem, old);
    ::DeleteObject(page);
    ::DeleteDC(mem);
    return true;
}

} // namespace

CPrintInfo::CPrintInfo() = default;

// Null or an empty path ends the redirection, and jobs go through the dialog or the default
// printer again.
void QvSetPrintOutputFile(const char* path) { g_outputFile = path ? path : ""; }

BOOL QvSavePrintPreviewPng(const char* path)
{
    if (!t_preview || !path)
        return FALSE;
    return t_preview->grab().save(QString::fromUtf8(path), "PNG");
}

BOOL QvClosePrintPreview()
{
    if (!t_preview)
        return FALSE;
    t_preview->close();
    return TRUE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    // A preview needs no printer choice, so it is accepted at once with the page range untouched;
    // a null info is refused.
    if (!info || info->m_bPreview)
        return info != nullptr;
    // CPrintInfo carries no printer here, so the job's printer comes through t_job. OnFilePrint
    // sets it only around OnPreparePrinting; a call from elsewhere finds null and fails.
    QPrinter* printer = t_job;
    if (!printer) {
        QvLog("printing: no print job is being prepared");
        return FALSE;
    }
    if (!g_outputFile.empty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(g_outputFile));
        return TRUE;
    }
    if (info->m_bDirect) {
        QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (def.isNull()) {
            QvLog("printing: there is no default printer to print on directly");
            return FALSE;
        }
        printer->setPrinterName(def.printerName());
        return TRUE;
    }
    QPrintDialog dialog(printer, TopWidgetOf(this));
    dialog.setMinMax(int(info->GetMinPage()), int(std::min<UINT>(info->GetMaxPage(), 0xFFFF)));
    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    // Any choice other than a page range leaves the range in info as it was. An end below the
    // start is raised to it: from 3, to 1 prints page 3 alone.
    if (printer->printRange() == QPrinter::PageRange) {
        info->m_nFromPage = UINT(std::max(1, printer->fromPage()));
        info->m_nToPage = UINT(std::max(printer->fromPage(), printer->toPage()));
    }
    return TRUE;
}

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// With the maximum still at 0xFFFF, page 1 goes on and page 2 clears the flag, which ends the loop
// in PrintPages. A view that sets a real maximum is bounded by that number instead.
void CView::OnPrepareDC(CDC*, CPrintInfo* info)
{
    // Without a page count the view prints one page.
    if (info)
        info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

void CView::OnFilePrint()
{
    CPrintInfo info;
    const MSG* msg = CWnd::GetCurrentMessage();
    // The same handler serves both commands; the message now being handled tells which one called
    // it.
    info.m_bDirect = msg && msg->message == WM_COMMAND && LOWORD(msg->wParam) == ID_FILE_PRINT_DIRECT;
    // At screen resolution a view that draws in pixels keeps its usual size on paper: at 96 dpi an
    // A4 sheet is about 794 pixels wide. At a printer's own resolution the same drawing would
    // shrink.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrinter* outer = t_job;
    t_job = &printer;
    BOOL ready = OnPreparePrinting(&info);
    // Restored before the result is looked at, so t_job never keeps the address of this local
    // printer. Saving the outer value lets a job started inside the dialog's message loop nest.
    t_job = outer;
    if (!ready)
        return;
    PrintPages(m_hWnd, &printer, info);
}

void CView::OnFilePrintPreview()
{
    if (t_preview) {
        t_preview->raise();
        return;
    }
    // The preview window does not own a printer it is given: it goes with the window.
    auto* printer = new QPrinter(QPrinter::ScreenResolution);
    auto* preview = new QPrintPreviewDialog(printer, TopWidgetOf(this));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QObject::destroyed, [printer] { delete printer; });
    HWND self = m_hWnd;
    // The handle is captured instead of the view, so a view destroyed while the window is open is
    // noticed. Each request starts from a fresh CPrintInfo, as the page loop changes the one it is
    // given.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [self](QPrinter* p) {
        auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(self));
        if (!view)
            return;
        CPrintInfo info;
        info.m_bPreview = TRUE;
        if (view->OnPreparePrinting(&info))
            PrintPages(self, p, info);
    });
    t_preview = preview;
    preview->setWindowTitle(QStringLiteral("打印预览"));
    preview->resize(800, 600);
    preview->show();
}
