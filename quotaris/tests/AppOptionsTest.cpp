// The program options of [\SysParam] as LoadSysParam reads them, the server list, the page
// history, and the communication library's settings slots: what the worker is told and what
// its server switches write back.
#include "quotaris/shell/SavedSecret.h"
#include "quotaris/tests/AppFixture.h"

// No QuotarisSys.ini is written here, so every value seen is the one ResetApp set in SetUp: the
// port stays 0, not the 1818 that the next test expects. LoadSysParam still returns true without
// the file.
TEST_F(AppTest, WithoutTheKeyPathTheDefaultsStay)
{
    EXPECT_TRUE(theApp.LoadSysParam());
    EXPECT_EQ(1, theApp.m_bPHXZAuto);
    EXPECT_EQ(1, theApp.m_bMinToTray);
    EXPECT_EQ(0, theApp.m_nPort);
    EXPECT_TRUE(theApp.m_strServerList.IsEmpty());
}

// One unrelated key is enough for the section to exist, and then each absent value is overwritten
// by its table default. m_bPHXZAuto goes from the fixture's 1 to 0, and m_nPort from 0 to 1818.
TEST_F(AppTest, MissingValuesTakeTheTablesDefaults)
{
    WriteSys("Other=1\r\n");
    EXPECT_TRUE(theApp.LoadSysParam());
    EXPECT_EQ(1, theApp.m_bQVMMDefault);
    EXPECT_EQ(0, theApp.m_bPHXZAuto);
    EXPECT_EQ(30, theApp.m_nPHXZMins);
    EXPECT_EQ(0, theApp.m_bMinToTray);
    EXPECT_EQ(0, theApp.m_bAlarm);
    EXPECT_EQ(1818, theApp.m_nPort);
    // No list: the one built-in server, and its host for the next connection.
    EXPECT_EQ(CString(u"备用服务器;127.0.0.1;"), theApp.m_strServerList);
    ASSERT_EQ(1, (int)theApp.m_arrServers.GetSize());
    EXPECT_EQ(CString(u"127.0.0.1"), theApp.m_strServerIp);
}

// ServerIp is present but empty, which counts as not chosen: the first host of the list is taken,
// and the communication module reports the same one.
TEST_F(AppTest, AnEmptyStoredServerIpTakesTheListsFirstHost)
{
    WriteSys("ServerList=甲;10.0.0.7;乙;10.0.0.8;\r\nServerIp=\r\n");
    EXPECT_TRUE(theApp.LoadSysParam());
    EXPECT_EQ(CString(u"10.0.0.7"), theApp.m_strServerIp);
    EXPECT_EQ(CString(u"10.0.0.7"), theApp.m_comModule.GetServerHost());
}

// With neither ServerList nor ServerIp stored, DefaultServerHost ends up in m_strServerIp. The
// alternate host is checked through GetParam, the way the worker gets it.
TEST_F(AppTest, BuiltInHostsAndKeysAreSettings)
{
    WriteSys("DefaultServerHost=10.1.2.3\r\nAlternateHost=10.9.9.9\r\n");
    EXPECT_TRUE(theApp.LoadSysParam());
    EXPECT_EQ(CString(u"10.1.2.3"), theApp.m_strServerIp);
    CComHandlerSetting setting;
    theApp.m_comModule.GetParam(&setting);
    EXPECT_EQ(CString(u"10.9.9.9"), setting.m_strAlternateHost);
}

TEST_F(AppTest, PortsKeepTheirLow16BitsUnsigned)
{
    struct Case
    {
        // 70000 - 65536 = 4464, so only the low 16 bits are kept. 40000 would turn negative in a
        // signed 16-bit value and must not, and -1 becomes 65535.
        const char* stored;
        int port;
    } cases[] = {{"70000", 4464}, {"40000", 40000}, {"1818", 1818}, {"-1", 65535}};
    for (const Case& c : cases) {
        WriteSys(std::string("Port=") + c.stored + "\r\nProxyPort=" + c.stored + "\r\n");
        theApp.LoadSysParam();
        EXPECT_EQ(c.port, theApp.m_nPort) << c.stored;
        EXPECT_EQ(c.port, theApp.m_nProxyPort) << c.stored;
        EXPECT_EQ(c.port, theApp.m_comModule.GetServerPort()) << c.stored;
    }
    // A port of 0 is answered with 1818 by GetServerPort; the second call checks that asking again
    // gives the same answer.
    theApp.m_nPort = 0;
    EXPECT_EQ(1818, theApp.m_comModule.GetServerPort());
    EXPECT_EQ(1818, theApp.m_comModule.GetServerPort());
}

TEST_F(AppTest, ServerListsAreNameHostPairsEachEndedBySemicolons)
{
    struct Case
    {
        const char16_t* list;
        int servers;
    } cases[] = {
        {u"甲;1.1.1.1;乙;", 1}, {u"甲;1.1.1.1;乙;2.2.2.2", 1}, {u"甲;1.1.1.1;乙;2.2.2.2;", 2}, {u";;", 1}, {u"", 0},
    };
    for (const Case& c : cases) {
        theApp.m_strServerList = c.list;
        theApp.ParseServerList();
        EXPECT_EQ(c.servers, (int)theApp.m_arrServers.GetSize()) << CStringA(c.list).GetString();
        for (int i = 0; i < (int)theApp.m_arrServers.GetSize(); ++i) {
            // Numbers are the zero-based positions in the list. The list text carries no port, so
            // each server is given 1818.
            EXPECT_EQ(i, theApp.m_arrServers[i].nNumber);
            EXPECT_EQ(1818, theApp.m_arrServers[i].nPort);
        }
    }
    // A stored list without a host falls back to the built-in one.
    WriteSys("ServerList=名字;\r\n");
    theApp.LoadSysParam();
    EXPECT_EQ(CString(u"备用服务器;127.0.0.1;"), theApp.m_strServerList);
}

TEST_F(AppTest, ProxyPasswordsAreReadProtectedOrInTheOlderPlainForm)
{
    const CString blob = ProtectSecretHex(u"秘密pw");
    ASSERT_FALSE(blob.IsEmpty());
    // The ASCII tail of the password must not be readable in the stored form.
    EXPECT_EQ(-1, blob.Find(u"pw"));
    // The protected form is hex digits, so narrowing it for the ini file loses nothing.
    WriteSys("ProxyAcctPwd=" + std::string(CStringA(blob)) + "\r\n");
    theApp.LoadSysParam();
    EXPECT_EQ(CString(u"秘密pw"), theApp.m_strProxyAcctPwd);

    WriteSys("ProxyAcctPwd=plain123\r\n");
    theApp.LoadSysParam();
    EXPECT_EQ(CString(u"plain123"), theApp.m_strProxyAcctPwd);
    // Hex-looking text that is no blob of ours is the older form too.
    WriteSys("ProxyAcctPwd=ABCDEF01\r\n");
    theApp.LoadSysParam();
    EXPECT_EQ(CString(u"ABCDEF01"), theApp.m_strProxyAcctPwd);
}

// ReadSavedPassword gets only bytes and a length, with no flag for the form, so it has to tell a
// protected blob from the older encryption by the data itself. Both must give back the same text.
TEST_F(AppTest, SavedLogonPasswordsInBothForms)
{
    const std::vector<BYTE> blob = ProtectSecret(u"demo");
    EXPECT_EQ(CString(u"demo"), ReadSavedPassword(blob.data(), blob.size()));
    const CStringA older(CCommonFun::Encrypt("demo"));
    EXPECT_EQ(CString(u"demo"), ReadSavedPassword((const BYTE*)older.GetString(), (size_t)older.GetLength()));
    // A stored length that is not a multiple of 8 is not shown.
    EXPECT_TRUE(ReadSavedPassword((const BYTE*)older.GetString(), (size_t)older.GetLength() - 1).IsEmpty());
}

TEST_F(AppTest, PageHistoryWalksBackAndWraps)
{
    // An empty history gives an empty name.
    EXPECT_TRUE(theApp.GetPrevPage().IsEmpty());
    for (const char16_t* page : {u"A", u"B", u"C"})
        theApp.AddPageHistory(page);
    // C is the current page after the three calls, so going back gives B, then A, and from the
    // first entry wraps round to C.
    EXPECT_EQ(CString(u"B"), theApp.GetPrevPage());
    EXPECT_EQ(CString(u"A"), theApp.GetPrevPage());
    EXPECT_EQ(CString(u"C"), theApp.GetPrevPage());
    // Reopening moves a page to the end; every multi-stock page is one.
    theApp.AddPageHistory(u"A");
    theApp.AddPageHistory(u"3x3股同列");
    theApp.AddPageHistory(u"2x2股同列");
    // A moves behind C, and the 3x3 and 2x2 pages share the one entry 多股同列, so the history is B,
    // C, A, 多股同列. The position follows the newest entry, index 3.
    ASSERT_EQ(4, (int)theApp.m_arrPageHistory.GetSize());
    EXPECT_EQ(CString(u"多股同列"), theApp.m_arrPageHistory[3]);
    EXPECT_EQ(3, theApp.m_nPageHistoryPos);
}

TEST_F(AppTest, CommunicationSettingsComeFromTheApplication)
{
    theApp.m_strServerList = u"甲;1.1.1.1;乙;2.2.2.2;";
    theApp.ParseServerList();
    theApp.m_strServerIp = u"2.2.2.2";
    theApp.m_nPort = 4000;
    theApp.m_nProxyType = 3;
    theApp.m_strProxyServer = u"proxy";
    theApp.m_nProxyPort = 1080;
    theApp.m_strProxyAcctName = u"u";
    theApp.m_strProxyAcctPwd = u"p";
    // m_nAutoWX is what GetParam hands over as m_bSwitchOnFailure, so 0 here must arrive as 0
    // there.
    theApp.m_nAutoWX = 0;
    CComHandlerSetting s;
    theApp.m_comModule.GetParam(&s);
    EXPECT_EQ(CString(u"2.2.2.2"), s.m_strServerHost);
    EXPECT_EQ(4000u, s.m_nServerPort);
    EXPECT_EQ(3u, s.m_nProxyType);
    EXPECT_EQ(CString(u"proxy"), s.m_strProxyHost);
    EXPECT_EQ(1080u, s.m_nProxyPort);
    EXPECT_EQ(CString(u"p"), s.m_strProxyPassword);
    EXPECT_EQ(0, s.m_bSwitchOnFailure);
    ASSERT_EQ(2, (int)s.m_arrServerHosts.GetSize());
    EXPECT_EQ(CString(u"乙"), s.m_arrServerNames[1]);
    EXPECT_EQ(0x100000u, s.m_nLargestPacket);
    EXPECT_EQ(1127u, s.m_nStatusMsg);

    WCHAR buffer[16];
    // A known message type gives its name, an unknown one its decimal number: 0x2004 is 8196. Both
    // calls use the same buffer, so each result is copied into a CString at once.
    EXPECT_EQ(CString(u"WX_KLINE"), CString(theApp.m_comModule.GetMsgTypeName(buffer, 0x2501)));
    EXPECT_EQ(CString(u"8196"), CString(theApp.m_comModule.GetMsgTypeName(buffer, 0x2004)));

    // An empty host becomes the default one.
    theApp.m_strServerIp.Empty();
    EXPECT_EQ(CString(u"127.0.0.1"), theApp.m_comModule.GetServerHost());
}

TEST_F(AppTest, AServerSwitchWritesServerIp)
{
    WriteSys("Port=1818\r\n");
    // A host change has to reach both the member in memory and the ini file, so that the next
    // start uses the new server.
    theApp.m_comModule.HostChange(u"9.8.7.6");
    EXPECT_EQ(CString(u"9.8.7.6"), theApp.GetServerIp());
    EXPECT_NE(std::string::npos, Sys().find("ServerIp=9.8.7.6"));
    theApp.m_bConnected = 1;
    theApp.m_bLoggedOn = 1;
    // Logoff clears only the connected flag and the logon survives it; Offline then clears the
    // logon too. The calls must stay in this order, as the flags are set only once.
    theApp.m_comModule.Logoff();
    EXPECT_EQ(0, theApp.m_bConnected);
    EXPECT_EQ(1, theApp.m_bLoggedOn);
    theApp.m_comModule.Offline();
    EXPECT_EQ(0, theApp.m_bLoggedOn);
}
