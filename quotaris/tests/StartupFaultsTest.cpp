// The program's start with damaged files of its folder, against quotesim on loopback: an empty
// advert file ends the start after its message without a fault; a cut layout description is
// named once in a message box and the program starts with its built-in layout; the log of the
// start is in Log\quotaris.log.
#include <filesystem>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/Sync.h"
#include "platform/Log.h"
#include "platform/LogFile.h"
#include "quotaris/shell/MainFrame.h"
#include "quotaris/tests/ProgramFixture.h"
#include "testing/MessageBoxAnswers.h"
#include "tickvault/FileScrambler.h"

namespace {

std::string ActivePage(CMainFrame* frame)
{
    WCHAR name[260] = {};
    frame->GetCurrentPanehostName(name, 260);
    return QvToUtf8(CString(name));
}

} // namespace

class StartupFaultsTest : public ProgramFixture
{
protected:
    void TearDown() override
    {
        QvSetLogFile(nullptr);
        ProgramFixture::TearDown();
    }
    CMainFrame* Start() { return qvtest::StartAsGuest(); }
};

TEST_F(StartupFaultsTest, AnEmptyAdvertFileEndsTheStartAfterItsMessage)
{
    WriteBytes(PathOf("ad.dat"), "");
    qvtest::MessageBoxAnswers boxes({IDOK});
    EXPECT_EQ(nullptr, Start()) << "the main frame is not created and the program does not start";
    EXPECT_EQ(nullptr, theApp.m_pMainWnd);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_NE(std::u16string::npos, boxes.Texts()[0].find(u"缺少必要数据文件"));
}

TEST_F(StartupFaultsTest, ACutLayoutIsNamedOnceAndTheBuiltInLayoutStarts)
{
    std::string bytes = ReadBytes(std::string(QUOTARIS_HOME_TEMPLATE) + "/StockBase.dat");
    CFileScrambler plain;
    plain.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    bytes.resize(bytes.size() / 2);
    CFileScrambler scrambled;
    scrambled.Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    WriteBytes(PathOf("StockBase.dat"), bytes);

    qvtest::MessageBoxAnswers boxes({IDOK});
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_NE(std::u16string::npos, boxes.Texts()[0].find(u"StockBase.dat"));
    EXPECT_EQ("个股分析", ActivePage(frame)) << "the authored start page";
    EXPECT_EQ(bytes, ReadBytes(PathOf("StockBase.dat"))) << "the file itself is left as it is";

    const std::string log = ReadBytes(PathOf("Log/quotaris.log"));
    const size_t at = log.find("StockBase.dat is damaged");
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_EQ(std::string::npos, log.find("StockBase.dat is damaged", at + 1));
    EXPECT_NE(std::string::npos, log.find("built-in authored layout", at));
}

// Damaged settings at the start: the favourites file of zeros and a cut registry file are kept
// beside before the start saves anything, named in the log, and the program starts.
TEST_F(StartupFaultsTest, DamagedSettingsAreKeptBesideNamedAndTheProgramStarts)
{
    const std::string zeros(2048, '\0');
    const std::string registry = "[Software\\Quotaris]\r\nkey=1\r\n" + std::string("\x01\x02\x03garbage\r\n");
    WriteBytes(PathOf("config/QuotarisSelf.ini"), zeros);
    WriteBytes(PathOf("config/Registry.ini"), registry);
    CMainFrame* frame = Start();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(zeros, ReadBytes(PathOf("config/QuotarisSelf.ini.bad")));
    EXPECT_EQ(registry, ReadBytes(PathOf("config/Registry.ini.bad")));
    const std::string log = ReadBytes(PathOf("Log/quotaris.log"));
    EXPECT_NE(std::string::npos, log.find("config\\QuotarisSelf.ini is damaged")) << log;
    EXPECT_NE(std::string::npos, log.find("config\\Registry.ini is damaged")) << log;
}
