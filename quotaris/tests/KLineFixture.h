/*
 * Gives each test a K-line unit with its data and its surroundings under control. SetUp puts a
 * fresh store, quote manager, quote date and test drawing tools in place and installs two sinks
 * that append to vectors in the fixture. A test then usually writes day bars, calls MakeUnit and
 * drives the window, and reads back the recorded requests and codes. TearDown undoes all this,
 * because the context, the tool makers and the sinks outlive a single test.
 */
#pragma once
// A K-line unit on a real offscreen window over a temporary program folder: day files written
// through the market-data library, the quote manager holding the security's record, the engine's
// requests and the broadcasts recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grafmint/BaseFigure.h"
#include "platform/Wnd.h"
#include "quotaris/analysis/ATTLineView.h"
#include "quotaris/analysis/DrawToolFactory.h"
#include "quotaris/analysis/KLineEnv.h"
#include "quotaris/analysis/KLineWnd.h"
#include "quotaris/services/Broadcast.h"
#include "quotaris/services/UnitCommands.h"
#include "quotaris/res/QuotarisResources.h"
#include "quotaris/tests/AppFixture.h"
#include "testing/UiInput.h"
#include "tickvault/CommonFun.h"
#include "tickvault/DataMng.h"
#include "tickvault/QuoteMng.h"
#include "tickvault/RecvDataEngine.h"
#include "tickvault/TickvaultContext.h"

namespace klinetest {

// A drawing tool standing in for the tool classes: points only.
class TestTool : public CBaseFigure
{
public:
    void Paint(CDC*, RECT*, LONG) override {}
    void TrackNewPoint(CPoint, CPoint) override {}
    bool HitTest(CPoint) override { return false; }
    bool GetTipText(CPoint, CString&) override { return false; }
    bool IsValid() override { return true; }
};

inline CBaseFigure* MakeTestTool(CATTFigure*, CChartViewBase*) { return new TestTool; }

struct Request
{
    int type, kind;
    // The window handle, cut to 32 bits.
    int32_t window;
    int byteFlag;
    int fromDate;
};

class HostWnd : public CWnd
{
public:
    HostWnd() { CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0); }
    ~HostWnd() override { DestroyWindow(); }
};

class KLineTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QuotarisRegisterResources();
        store = std::make_unique<CDataMng>();
        CTickvaultContext::SetDataMng(store.get());
        store->InitializeSystem();
        quotes = std::make_unique<CQuoteMng>();
        CTickvaultContext::SetQuoteMng(quotes.get());
        CTickvaultContext::SetQuoteDate(20261214);
        // The makers in force are kept so that TearDown can put them back.
        for (int k = 1; k <= 10; ++k)
            m_oldMakers[k] = SetDrawToolMaker(k, &MakeTestTool);
        // The value returned is the request's number: nextAsk is raised first, so the first
        // request gets 101.
        kline::SetRequestSink([this](const _ReqDataMsg& m) {
            requests.push_back({m.nType, m.nKind, int32_t(m.hWnd), m.Byte(24), m.Int(28)});
            return ++nextAsk;
        });
        SetBroadcastSink([this](UINT id, LPARAM param) {
            broadcasts.push_back(id);
            // Other broadcasts, and a reset without a parameter, leave only their id, since there
            // is no code to read.
            if (id == UCMD_RESETSTOCK && param)
                resetCodes.push_back(reinterpret_cast<const UNIT_RESETSTOCK*>(param)->Code());
        });
    }
    void TearDown() override
    {
        // The unit goes before the host it was created on, and both go while the store and quote
        // manager still exist.
        unit.reset();
        host.reset();
        // The sinks capture this fixture, so they must not stay installed after it is gone.
        kline::SetRequestSink(nullptr);
        SetBroadcastSink(nullptr);
        for (int k = 1; k <= 10; ++k)
            SetDrawToolMaker(k, m_oldMakers[k]);
        CTickvaultContext::SetQuoteMng(nullptr);
        CTickvaultContext::SetDataMng(nullptr);
        CTickvaultContext::SetQuoteDate(0);
        quotes.reset();
        store.reset();
        AppTest::TearDown();
    }

    // Day bars of `code` from `first` on, one per weekday, `n` of them; prices wander from 10.
    void WriteDays(const char16_t* code, int n, int first = 20200102, uint16_t market = MARKET_SH)
    {
        std::vector<DAYDATA> days;
        // 20200102 splits into 2020, 1 and 2. Noon keeps the 24-hour steps well away from
        // midnight.
        CTime t(first / 10000, first / 100 % 100, first % 100, 12, 0, 0);
        float close = 10;
        // The fixed seed gives the same series on every run and for every code.
        unsigned s = 7;
        while (int(days.size()) < n) {
            const int wd = t.GetDayOfWeek();
            // CTime counts Sunday as 1 and Saturday as 7.
            if (wd != 1 && wd != 7) {
                s = s * 1103515245u + 12345u;
                // The step lies between -0.20 and +0.20. The first is -0.04, so the first bar
                // opens at 10 and closes at 9.96.
                const float step = float(int((s >> 16) % 41) - 20) / 100.0f;
                DAYDATA d {};
                d.date = t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay();
                d.open = close;
                close = std::max(1.0f, close + step);
                d.close = close;
                d.high = std::max(d.open, d.close) + 0.05f;
                d.low = std::min(d.open, d.close) - 0.05f;
                d.volume = 100000 + (s >> 8) % 900000;
                d.amount = double(d.volume) * close;
                days.push_back(d);
            }
            t += CTimeSpan(1, 0, 0, 0);
        }
        store->UpdateDayData(days.data(), int(days.size()), market, code);
    }

    void MakeUnit(int width = 1200, int height = 800)
    {
        host = std::make_unique<HostWnd>();
        unit = std::make_unique<CKLineWnd>();
        ASSERT_TRUE(unit->Create(host.get(), nullptr));
        unit->MoveWindow(0, 0, width, height);
        unit->ShowWindow(SW_SHOW);
        unit->ProcessActivate(true);
        qvtest::PumpMessages();
    }

    // Needs MakeUnit first, as it goes through the unit.
    CATTLineView* Main() { return unit->GetCurView(); }

    std::unique_ptr<CDataMng> store;
    std::unique_ptr<CQuoteMng> quotes;
    std::unique_ptr<HostWnd> host;
    std::unique_ptr<CKLineWnd> unit;
    std::vector<Request> requests;
    std::vector<UINT> broadcasts;
    std::vector<CString> resetCodes;
    int nextAsk = 100;
    // Indexed by tool number 1 to 10; slot 0 stays unused.
    DrawToolMaker m_oldMakers[11] = {};
};

} // namespace klinetest
