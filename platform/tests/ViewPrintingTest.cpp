// A view's standard print, direct-print and preview commands: the view's printing steps run in
// the class library's order, one page per step up to the view's page count (one page when it set
// none), each page drawn by OnPrint; the pages reach a PDF (the tests' printer) and the preview
// window shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/DocView.h"
#include "platform/Print.h"
#include "testing/TempFolder.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace qvtest;

namespace {

// Filled by the view's overrides in call order. It is a global because the frame creates the view
// by itself from its runtime class, so the tests never set up a PrintView. A test clears it before
// a command to see that command's steps alone.
std::vector<std::string> g_steps;

class PrintView : public CView
{
    DECLARE_DYNCREATE(PrintView)
public:
    // Read when a job is prepared, so a test must set it before sending the print command.
    static inline UINT pages = 3; // 0: the view says nothing of its page count

    void OnDraw(CDC* dc) override
    {
        dc->FillSolidRect(10, 10, 200, 120, RGB(0, 0, 128));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 0));
        SelectObject(dc->m_hDC, GetStockObject(DEFAULT_GUI_FONT));
        TextOutW(dc->m_hDC, 20, 20, u"上证指数", 4);
    }

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        g_steps.push_back(info->m_bPreview ? "prepare-preview" : info->m_bDirect ? "prepare-direct" : "prepare");
        // With 0 the maximum page stays as the framework set it, which is the case where the test
        // expects a single page.
        if (pages)
            info->SetMaxPage(pages);
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(CDC*, CPrintInfo* info) override
    {
        // The drawing area is logged as "begin WxH" so that a test can read the numbers back with
        // sscanf.
        g_steps.push_back("begin " + std::to_string(info->m_rectDraw.Width()) + "x" +
                          std::to_string(info->m_rectDraw.Height()));
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        g_steps.push_back("page " + std::to_string(info->m_nCurPage));
        // Each page gets the same drawing and differs only in its label. The label's y of 160 lies
        // below the filled rectangle, which ends at 10 + 120 = 130.
        OnDraw(dc);
        CString text;
        text.Format(u"第 %u 页", info->m_nCurPage);
        // OnDraw leaves the text colour yellow, so it is set to black before the label.
        dc->SetTextColor(RGB(0, 0, 0));
        TextOutW(dc->m_hDC, 20, 160, text, text.GetLength());
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_steps.push_back("end"); }
    DECLARE_MESSAGE_MAP()
};
// The frame needs dynamic creation to build the view from the class in its create context.
IMPLEMENT_DYNCREATE(PrintView, CView)
BEGIN_MESSAGE_MAP(PrintView, CView)
ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

struct ViewPrinting : TempWorkFolder
{
    // There is no delete for it: an MFC frame deletes itself once its window is destroyed, which
    // TearDown does.
    CFrameWnd* frame = new CFrameWnd;
    CView* view = nullptr;

    void SetUp() override
    {
        TempWorkFolder::SetUp();
        g_steps.clear();
        PrintView::pages = 3;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(PrintView);
        ASSERT_TRUE(
            frame->Create(nullptr, u"打印", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
        // The frame makes the view its child under this ID. The downcast gives null for another
        // class, and the assertion then stops the test.
        view = DYNAMIC_DOWNCAST(CView, frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        ASSERT_NE(view, nullptr);
        frame->ShowWindow(SW_SHOW);
        QvSetPrintOutputFile(PathOf("job.pdf").c_str());
        PumpMessages();
    }
    void TearDown() override
    {
        // Undone before the base class ends its folder, since the output path points into it. The
        // preview closes while the frame still exists.
        QvSetPrintOutputFile(nullptr);
        QvClosePrintPreview();
        PumpMessages();
        frame->DestroyWindow();
        PumpMessages();
        TempWorkFolder::TearDown();
    }
    // "/Type /Page" is also the start of "/Type /Pages", the page tree's node, so those hits are
    // skipped. Three pages under one node give four hits and a count of 3.
    static size_t PdfPages(const std::string& pdf)
    {
        size_t n = 0;
        for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(ViewPrinting, PrintAndDirectPrintRunTheStepsForEachPageIntoThePrinter)
{
    struct Case
    {
        UINT command;
        UINT pages;
        // Each entry is only the start of a logged step, so "begin" matches whatever page size
        // follows it.
        std::vector<std::string> steps;
        size_t pdfPages;
    };
    const Case cases[] = {
        {ID_FILE_PRINT, 3, {"prepare", "begin", "page 1", "page 2", "page 3", "end"}, 3},
        {ID_FILE_PRINT_DIRECT, 2, {"prepare-direct", "begin", "page 1", "page 2", "end"}, 2},
        {ID_FILE_PRINT, 0, {"prepare", "begin", "page 1", "end"}, 1}, // no page count: one page
    };
    for (const Case& c : cases) {
        g_steps.clear();
        PrintView::pages = c.pages;
        // Emptied so that the PDF of the previous case cannot pass for this one's.
        WriteBytes(PathOf("job.pdf"), "");
        view->SendMessage(WM_COMMAND, c.command);
        // Equal counts are asserted first, which keeps the index into g_steps below in range.
        ASSERT_EQ(g_steps.size(), c.steps.size()) << c.command;
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(g_steps[i].substr(0, c.steps[i].size()), c.steps[i]) << c.command << " step " << i;
        std::string pdf = ReadBytes(PathOf("job.pdf"));
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        EXPECT_EQ(PdfPages(pdf), c.pdfPages) << c.command;
    }
    // The page is the printer's page at screen resolution: an A4 or letter sheet, upright.
    int w = 0, h = 0;
    // g_steps still holds the last case, where step 1 is "begin" with the size.
    ASSERT_EQ(sscanf(g_steps[1].c_str(), "begin %dx%d", &w, &h), 2);
    EXPECT_GT(w, 600);
    EXPECT_GT(h, w);
}

TEST_F(ViewPrinting, ThePreviewShowsThePagesTheViewDraws)
{
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    PumpMessages();
    std::string png = PngDir() + "/view_print_preview.png";
    ASSERT_TRUE(QvSavePrintPreviewPng(png.c_str()));
    ASSERT_FALSE(g_steps.empty());
    EXPECT_EQ(g_steps[0], "prepare-preview");
    // Page 3 is the last page set by SetUp, so the preview has drawn up to the end of the
    // document.
    EXPECT_NE(std::find(g_steps.begin(), g_steps.end(), "page 3"), g_steps.end());
    // A second command raises the open preview rather than opening another.
    g_steps.clear();
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    PumpMessages();
    EXPECT_TRUE(g_steps.empty());
    // Closing reports whether a preview was open: true here, and false for the second call below.
    EXPECT_TRUE(QvClosePrintPreview());
    PumpMessages();
    EXPECT_FALSE(QvClosePrintPreview());
}
