// The after-hours day bars in the real program against quotesim: after the close the menu's
// download asks the quote side for each share's day bars and stores them; a second run asks only
// from the last stored day and keeps what is stored. The share lists are cut to two shares so
// that the run is short.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "quotaris/services/CommandIds.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/shell/PHDownloadDlg.h"
#include "quotaris/shell/QuotarisApp.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/UiInput.h"
#include "tickvault/DataMng.h"
#include "tickvault/RecvDataEngine.h"

namespace {} // namespace

class PHDownloadProgramTest : public ProgramFixture
{
protected:
    // The menu's download with the day bars ticked, run to its end; its log.
    CString RunDayBars(CMainFrame* frame)
    {
        frame->SendMessage(WM_COMMAND, ID_AFTERHOURS_DOWNLOAD, 0);
        HWND phxz = ::FindWindowW(nullptr, u"盘后数据下载");
        EXPECT_NE((HWND)0, phxz);
        auto* dlg = dynamic_cast<CPHDownloadDlg*>(CWnd::FromHandlePermanent(phxz));
        if (dlg == nullptr)
            return CString();
        dlg->SendDlgItemMessage(IDC_PHXZ_DAY_BARS, BM_SETCHECK, BST_CHECKED, 0);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PHXZ_DAY_BARS, BN_CLICKED), 0);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }, 20000))
            << "state " << dlg->GetState() << " time " << theApp.m_nQuoteTime << " stocks left " << dlg->GetStocksLeft()
            << "\n"
            << QvToUtf8(dlg->GetLog());
        const CString log = dlg->GetLog();
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_FALSE(::IsWindow(phxz));
        return log;
    }
};

TEST_F(PHDownloadProgramTest, DayBarsAreStoredAfterTheCloseAndASecondRunAddsNothingTwice)
{
    // The session has closed.
    server->FixMinute(241);
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->GetSysStockList(25)->GetSize() > 2; }, 10000));
    // Two shares of Shanghai, none of Shenzhen.
    CArray<stockDefine>* sh = frame->GetSysStockList(25);
    sh->SetSize(2);
    frame->GetSysStockList(26)->SetSize(0);
    const stockDefine first = sh->GetAt(0);
    const CString code = QvFromUtf8(std::string(first.code, strnlen(first.code, sizeof first.code)));
    ASSERT_TRUE(qvtest::PumpUntil([&] { return theApp.m_nQuoteTime >= 150000; }, 10000)) << theApp.m_nQuoteTime;

    const CString log = RunDayBars(frame);
    EXPECT_GE(log.Find(u"<日K数据>开始下载。"), 0) << QvToUtf8(log);
    EXPECT_EQ(theApp.m_nPHXZLastDate, theApp.m_nQuoteDate);

    // The stored bars are quotesim's ten years.
    const quotesim::SimStock* sim = server->Market().FindCode(first.market, QvToUtf8(code));
    ASSERT_NE(nullptr, sim);
    const std::vector<quotesim::SimBar>& expected = server->Market().DayBars(*sim);
    CDataMng* data = CRecvDataEngine::Instance(nullptr, nullptr)->GetDataMng();
    ASSERT_NE(nullptr, data);
    UNIKDATA* bars = nullptr;
    LONG count = 0;
    ASSERT_TRUE(qvtest::PumpUntil(
        [&] {
            delete[] bars;
            bars = nullptr;
            return data->LoadDayData(bars, count, first.market, code) && count == (LONG)expected.size();
        },
        10000))
        << count;
    EXPECT_EQ(bars[0].date, expected.front().date);
    EXPECT_EQ(bars[count - 1].date, expected.back().date);
    EXPECT_NEAR(bars[count - 1].close, expected.back().close * 10000.0, 1.0);
    delete[] bars;
    // The record's average minute volume, in shares as the standard batch sends it.
    EXPECT_EQ(server->Market().AvgMinuteVolume(*sim), frame->FindRecord(first.market, first.index)->avgMinVolume5);

    // Again: the request starts at the last stored day, and the file holds each day once.
    RunDayBars(frame);
    bars = nullptr;
    ASSERT_TRUE(data->LoadDayData(bars, count, first.market, code));
    EXPECT_EQ(count, (LONG)expected.size());
    delete[] bars;
}

TEST_F(PHDownloadProgramTest, TheExRightsRowCountsTheSharesOfBothMarketsBeforeItsFile)
{
    CMainFrame* frame = qvtest::StartAsGuest();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return frame->GetSysStockList(25)->GetSize() > 2; }, 10000));
    frame->GetSysStockList(25)->SetSize(2);
    frame->GetSysStockList(26)->SetSize(1);
    frame->SendMessage(WM_COMMAND, ID_AFTERHOURS_DOWNLOAD, 0);
    auto* dlg = dynamic_cast<CPHDownloadDlg*>(CWnd::FromHandlePermanent(::FindWindowW(nullptr, u"盘后数据下载")));
    ASSERT_NE(nullptr, dlg);
    dlg->SendDlgItemMessage(1033, BM_SETCHECK, BST_CHECKED, 0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_GE(dlg->GetLog().Find(u"<除权除息>开始下载。"), 0) << QvToUtf8(dlg->GetLog());
    EXPECT_EQ(3, (int)::SendMessageW(dlg->GetDlgItem(1036)->m_hWnd, PBM_GETRANGE, FALSE, 0));
    ASSERT_TRUE(qvtest::PumpUntil([&] { return dlg->GetState() == 2; }, 20000));
    // No server side here: the file fails, said on one line with nothing blank after it.
    const CString log = dlg->GetLog();
    EXPECT_GE(log.Find(u"[除权除息]下载失败："), 0) << QvToUtf8(log);
    EXPECT_LT(log.Find(u"\r\n\r\n"), 0) << QvToUtf8(log);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
