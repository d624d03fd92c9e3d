// The whole update as the program runs it, against quotesim's HTTP side in a temporary program
// folder, the dialog offscreen: each row is a server and an installation, the states the dialog
// went through and its last text; after every row the program folder holds the old set or the
// new one, byte for byte, with its manifest, never a mix. Then the outside update program:
// "-copy" finishing what the dialog could not, "-replace", and a tampered one never run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "patchwell/PatchwellDlg.h"
#include "patchwell/UpdateDownload.h"
#include "patchwell/UpdateManifest.h"
#include "patchwell/UpdateVerify.h"
#include "patchwell/tests/UpdateFixture.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Gdi.h"
#include "platform/Handles.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "testing/MessageBoxAnswers.h"
#include "testing/UiInput.h"
#include "testing/WindowSnapshot.h"

using namespace pwtest;
using quotesim::HttpFault;

namespace {

// The dialog with a test's hand on it: every 20 ms it notes the state and runs the script.
class ScriptedDlg : public CPatchwellDlg
{
public:
    // Runs inside the dialog's modal loop, once per timer tick, so it acts by posting commands and
    // has to call EndDialog in states where the dialog stays open. A test that leaves it empty
    // relies on the dialog closing by itself.
    std::function<void(ScriptedDlg&)> script;
    // A sample, not a full history: readings A, A, B, B, C are stored as A, B, C, and a state that
    // comes and goes between two ticks is missed.
    std::vector<int> states;
    // Goes up after the script has run, so a script sees the number of earlier ticks and can use
    // it to wait a few rounds.
    int ticks = 0;
    bool inScript = false;

    CString Text(int id)
    {
        CString text;
        GetDlgItemText(id, text);
        return text;
    }

protected:
    BOOL OnInitDialog() override
    {
        // The base class sets the dialog up first; its result is returned unchanged, since it
        // tells Windows whether to set the default focus.
        BOOL r = CPatchwellDlg::OnInitDialog();
        SetTimer(99, 20);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The test's own timer is consumed here; any other message, including the dialog's other
        // timers, reaches the real code untouched.
        if (message == WM_TIMER && wParam == 99) {
            // Noted before the script runs, so a script that closes the dialog in answer to a
            // state still leaves that state as the last entry.
            if (states.empty() || states.back() != m_nState)
                states.push_back(m_nState);
            // A script that pumps messages (a redraw before a picture) must not run itself again
            // from the timer inside that pump: it would take its step twice.
            if (script && !inScript) {
                inScript = true;
                script(*this);
                inScript = false;
            }
            if (++ticks > 1500) // 30 s: a hung flow fails the row instead of the whole run
                EndDialog(IDABORT);
            return 0;
        }
        return CPatchwellDlg::WindowProc(message, wParam, lParam);
    }
};

// A section's values are name, sequence, folder, archive name, content and sha256. With the sha256
// left empty the manifest gets the one that fits the content, while "-" leaves it out. All
// sequences are 1 here, so a server section is due once it says 2.
const std::vector<Section> kOld = {
    {"a.dll", 1, "", "", "old a"}, {"b.dll", 1, "plug", "", "old b"}, {"c.dll", 1, "", "", "old c"}, {"Update.exe", 1}};

class FlowTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        Installed(kOld);
        // Kept as raw bytes, so ExpectOldSet also notices a manifest that was rewritten with the
        // same meaning but different text.
        m_oldManifest = ReadBytes(PathOf("Patchwell.ini"));
        // Served in all these tests; a completed update must leave the same bytes in the program
        // folder.
        ServerFile("Patchwell.log", "升级说明\r\n");
    }

    // The old set, whole, with its manifest.
    void ExpectOldSet()
    {
        EXPECT_EQ(ReadBytes(PathOf("Patchwell.ini")), m_oldManifest);
        EXPECT_EQ(ReadBytes(PathOf("a.dll")), "old a");
        EXPECT_EQ(ReadBytes(PathOf("plug/b.dll")), "old b");
        EXPECT_EQ(ReadBytes(PathOf("c.dll")), "old c");
    }
    // Takes the server's own list, so the manifest must match it in full. A zipped section is
    // looked for under its file name, not its archive: b.dll in folder plug is expected at
    // plug/b.dll even when it came as b.zip.
    void ExpectNewSet(const std::vector<Section>& server)
    {
        EXPECT_EQ(ReadBytes(PathOf("Patchwell.ini")), ManifestText(server));
        for (const Section& s : server) {
            // The update program is left out because it is replaced by a step of its own,
            // "-replace", and its section often has no content here.
            if (s.name != "Update.exe") {
                EXPECT_EQ(ReadBytes(PathOf(s.dir.empty() ? s.name : s.dir + "/" + s.name)), s.content) << s.name;
            }
        }
    }
    // The log is UTF-16 with the low byte first: bytes 47 53 become 0x5347, the character 升. A
    // single byte left at the end is ignored.
    std::string LocalLogUtf8()
    {
        std::string bytes = ReadBytes(PathOf("local.log"));
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        return QvToUtf8(text.c_str(), int(text.size()));
    }
    // A program that records its arguments, in the program folder under the name given.
    void Stub(const std::string& name)
    {
        // Each run appends one line, so the number of newlines is the number of starts and the
        // order of starts is kept. The execute bit set next is what lets the script be started as
        // a program.
        WriteBytes(PathOf(name), "#!/bin/sh\necho \"" + name + " $*\" >> \"" + PathOf("stub-args.txt") + "\"\n");
        ::chmod(PathOf(name).c_str(), 0755);
    }
    std::string StubArgs(size_t lines = 1)
    {
        // The started program may outlive the dialog that launched it, so its output is polled for
        // about 4 s (200 times 20 ms). After that whatever is there is returned, and the caller's
        // comparison shows the difference.
        for (int i = 0; i < 200; ++i) {
            std::string text = ReadBytes(PathOf("stub-args.txt"));
            if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ReadBytes(PathOf("stub-args.txt"));
    }

    std::string m_oldManifest;
};

// The server's new set: a plain file, a zipped one in a sub-folder, an unchanged one.
std::vector<Section> NewSet()
{
    // Compared with kOld, a.dll and b.dll rise from 1 to 2 and are due; c.dll and the update
    // program stay at 1 and must be neither fetched nor changed.
    return {{"a.dll", 2, "", "", "new a"},
            {"b.dll", 2, "plug", "b.zip", "new b"},
            {"c.dll", 1, "", "", "old c"},
            {"Update.exe", 1}};
}

TEST_F(FlowTest, UpToDateClosesSilentlyAfterTheCheck)
{
    ServerManifest(kOld);
    ScriptedDlg dlg;
    // With the automatic update on, the check starts without a click, and with the "no update"
    // notice off an up-to-date result ends the dialog with IDOK. That is why this test needs no
    // script.
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nState, UPDATE_FINISHED);
    EXPECT_FALSE(dlg.m_bNeedCopy);
    ExpectOldSet();
    std::string log = LocalLogUtf8();
    // The check's text twice, and no result text.
    size_t first = log.find("正在执行升级检查，请稍候……");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("正在执行升级检查，请稍候……", first + 1), std::string::npos);
    EXPECT_EQ(log.find("最新版本"), std::string::npos);
    // The server's manifest is staged for the comparison only and must not be left behind when
    // nothing was due.
    EXPECT_FALSE(Exists(PathOf("Update/Patchwell.ini")));
}

TEST_F(FlowTest, ALocalLogThatCannotBeOpenedIsReportedWithItsOwnCause)
{
    // local.log leads into a folder that does not exist: not a refused access.
    std::filesystem::remove(PathOf("local.log"));
    // The name local.log exists, but opening it follows the link into a missing folder, so even
    // creating the file fails. The old file has to go first because a link cannot be made over an
    // existing name.
    std::filesystem::create_symlink(PathOf("missing/local.log"), PathOf("local.log"));
    ServerManifest(kOld);
    // Has to exist before the dialog runs, so that the box is answered with OK instead of waiting
    // for a user.
    qvtest::MessageBoxAnswers boxes({IDOK});
    ScriptedDlg dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    dlg.DoModal();
    // Stops the test when no box appeared, since the next line reads the first text.
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(u"非常抱歉，打开本地升级日志文件失败。\n系统找不到指定的文件。", boxes.Texts()[0]);
}

TEST_F(FlowTest, ByHandUpToDateOffersTheReleaseNotes)
{
    ServerManifest(kOld);
    Stub("UpdateLog.exe");
    ScriptedDlg dlg;
    // Each step acts once and then waits: without it, the ticks that pass before the state changes
    // would post the command again.
    int step = 0;
    dlg.script = [&](ScriptedDlg& d) {
        if (step == 0) {
            EXPECT_EQ(d.m_nState, UPDATE_IDLE); // nothing happens until the user asks
            d.PostMessage(WM_COMMAND, IDOK, 0); // "立刻升级"
            // The click was only posted, so its effect can be seen at a later tick at the
            // earliest; step 1 therefore also waits for the finished state.
            step = 1;
        } else if (step == 1 && d.m_nState == UPDATE_FINISHED) {
            EXPECT_EQ(d.Text(IDOK), CString(u"升级说明"));
            EXPECT_EQ(d.Text(1003), CString(u"在线升级提示：您的计算机上已经安装最新版本的软件。"));
            ::RedrawWindow(d.m_hWnd, nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            qvtest::PumpMessages();
            qvtest::SaveWindowPng(d.m_hWnd, "patchwell_up_to_date");
            d.PostMessage(WM_COMMAND, IDOK, 0); // in state 4 OK opens the notes
            // Closing is left to a later tick, so the posted OK is handled while the dialog is
            // still open and in its finished state.
            step = 2;
        } else if (step == 2) {
            d.EndDialog(IDCANCEL);
        }
    };
    dlg.DoModal();
    // The notes program gets one argument, the path of the notes in the program folder, not of a
    // staged copy.
    EXPECT_EQ(StubArgs(), "UpdateLog.exe " + PathOf("Patchwell.log") + "\n");
}

TEST_F(FlowTest, APlainAndAZippedFileInASubFolderAreInstalled)
{
    std::vector<Section> server = NewSet();
    ServerFile("a.dll", "new a");
    // The archive lies in the section's folder under the archive's name. The extra notes.txt shows
    // that only the file the section names is installed.
    MakeZip(PathOf("server/Patchwell/plug/b.zip"), {{"b.dll", "new b"}, {"notes.txt", "n"}});
    ServerManifest(server);
    ScriptedDlg dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nState, UPDATE_FINISHED);
    EXPECT_FALSE(dlg.m_bNeedCopy);
    ExpectNewSet(server);
    // The signature is installed along with the manifest it covers, byte for byte, so that the
    // installed manifest can be verified again later.
    EXPECT_EQ(ReadBytes(PathOf("Patchwell.ini.sig")), ReadBytes(PathOf("server/Patchwell/Patchwell.ini.sig")));
    EXPECT_EQ(ReadBytes(PathOf("Patchwell.log")), "升级说明\r\n");
    // The flag file and the staged copies stand for an installation still to be finished, so a
    // completed one has to remove them.
    EXPECT_FALSE(Exists(PathOf("patchwellflag")));
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    EXPECT_FALSE(Exists(PathOf("Update/plug/b.dll")));
    EXPECT_FALSE(Exists(PathOf("plug/notes.txt")));
    EXPECT_NE(LocalLogUtf8().find("升级本地程序文件[b.dll]……"), std::string::npos);
    EXPECT_NE(LocalLogUtf8().find("修改升级配置文件……"), std::string::npos);
}

TEST_F(FlowTest, SectionsRefusedThisTimeStayDueAndAreFetchedOnceTheServerMendsThem)
{
    // a.dll goes in; b.dll names a folder outside the program's, c.dll has no sha256.
    std::vector<Section> server = {{"a.dll", 2, "", "", "new a"},
                                   {"b.dll", 2, "../up", "", "new b"},
                                   {"c.dll", 2, "", "", "new c", "-"},
                                   {"Update.exe", 1}};
    // Nothing is served for b.dll, because its folder should get it refused before any request is
    // made.
    ServerFile("a.dll", "new a");
    ServerFile("c.dll", "new c");
    ServerManifest(server);
    {
        ScriptedDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(ReadBytes(PathOf("a.dll")), "new a");
    EXPECT_EQ(ReadBytes(PathOf("c.dll")), "old c");
    // After a partial update the installed manifest is a mix of both: a.dll gets the server's 2,
    // while the refused b.dll and c.dll keep 1. If 2 were written for them as well, the next check
    // would find equal sequences and never fetch them.
    const std::string installed = ReadBytes(PathOf("Patchwell.ini"));
    EXPECT_NE(installed.find("[a.dll]\r\nsequence=2\r\n"), std::string::npos) << installed;
    EXPECT_NE(installed.find("[b.dll]\r\nsequence=1\r\n"), std::string::npos) << installed;
    EXPECT_NE(installed.find("[c.dll]\r\nsequence=1\r\n"), std::string::npos) << installed;

    // The server gives c.dll its sha256: the next check fetches it.
    server[2].sha256.clear();
    // Published again as a whole, since the signature covers the manifest's text and the new
    // sha256 changes it. The section of b.dll still names the outside folder and is still refused.
    ServerManifest(server);
    {
        ScriptedDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(ReadBytes(PathOf("c.dll")), "new c");
    EXPECT_NE(ReadBytes(PathOf("Patchwell.ini")).find("[c.dll]\r\nsequence=2\r\n"), std::string::npos);
}

// Each row spoils one condition of a valid signature and leaves the others intact, so a failure
// can be traced to that condition.
struct SignatureCase
{
    const char* what;
    // Null publishes the manifest with no signature at all.
    const char* key; // signer of the server's manifest
    bool tamper;     // the manifest changed after signing
    bool publicKey;  // the installation has the setting
};

TEST_F(FlowTest, AManifestWithoutAValidSignatureChangesNothing)
{
    const SignatureCase cases[] = {
        {"missing", nullptr, false, true},
        {"altered", "update.key", true, true},
        {"wrong key", "other.key", false, true},
        {"no public key", "update.key", false, false},
    };
    ServerFile("a.dll", "new a");
    for (const SignatureCase& c : cases) {
        // Without a public key nothing can be verified, and the update has to fail rather than go
        // on unchecked.
        WriteSettings(c.publicKey ? Trimmed(KeyFile("update.pub")) : "");
        // Each row needs a fresh log, or the failure text of the row before would satisfy the
        // search below.
        std::filesystem::remove(PathOf("local.log"));
        std::vector<Section> server = NewSet();
        ServerManifest({server[0]}, c.key);
        // Only the manifest's text is replaced: the signature still covers sequence 2 while the
        // text now says 9. The content of a.dll matches its hash in both, so the signature alone
        // can stop this row.
        if (c.tamper)
            ServerFile("Patchwell.ini", ManifestText({{"a.dll", 9, "", "", "new a"}}));
        ScriptedDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        dlg.script = [](ScriptedDlg& d) {
            // The failed state keeps the dialog open for the user to read, so the script has to
            // close it.
            if (d.m_nState == UPDATE_FAILED)
                d.EndDialog(IDCANCEL);
        };
        dlg.DoModal();
        EXPECT_EQ(dlg.m_nState, UPDATE_FAILED) << c.what;
        EXPECT_NE(LocalLogUtf8().find("非常抱歉，升级文件校验失败，升级中止!"), std::string::npos) << c.what;
        ExpectOldSet();
        EXPECT_FALSE(Exists(PathOf("Update/Patchwell.ini"))) << c.what;
    }
}

TEST_F(FlowTest, AWrongHashStopsTheDownloadAndKeepsTheOldSet)
{
    ServerFile("a.dll", "tampered a");
    // The manifest is signed correctly and carries the hash of "new a", while the server delivers
    // "tampered a". The signature check passes, and the file's hash is what must stop the update.
    ServerManifest({{"a.dll", 2, "", "", "new a"}, {"Update.exe", 1}});
    ScriptedDlg dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    dlg.script = [](ScriptedDlg& d) {
        // A failed download ends in the same state as a success, so the state proves nothing here;
        // the disabled OK button and the text tell the two apart.
        if (d.m_nState == UPDATE_FINISHED) {
            EXPECT_FALSE(::IsWindowEnabled(d.GetDlgItem(IDOK)->m_hWnd));
            EXPECT_EQ(d.Text(1003), CString(u"从服务器下载需要升级的文件[a.dll]的过程中发生错误，升级中止!"));
            ::RedrawWindow(d.m_hWnd, nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            qvtest::PumpMessages();
            qvtest::SaveWindowPng(d.m_hWnd, "patchwell_download_error");
            d.EndDialog(IDCANCEL);
        }
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.states.back(), UPDATE_FINISHED);
    ExpectOldSet();
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    EXPECT_FALSE(Exists(PathOf("patchwellflag")));
}

TEST_F(FlowTest, CancelWhileDownloadingStopsAndIsNoSuccess)
{
    ServerFile("a.dll", std::string(4 << 20, 'a'));
    // 4 << 20 bytes are 4 MiB, and slowing the transfer keeps it running over several ticks.
    // Otherwise it could end between two samples and the script would never see the downloading
    // state.
    m_http->SetFault("/Patchwell/a.dll", HttpFault::Slow, 50);
    ServerManifest({{"a.dll", 2, "", "", std::string(4 << 20, 'a')}, {"Update.exe", 1}});
    ScriptedDlg dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    bool asked = false;
    dlg.script = [&](ScriptedDlg& d) {
        // The state may still be downloading at the next tick, and a second Cancel would close the
        // dialog before its text is checked; the flag makes sure that only one is sent here.
        if (d.m_nState == UPDATE_DOWNLOADING && !asked) {
            asked = true;
            d.PostMessage(WM_COMMAND, IDCANCEL, 0);
        } else if (d.m_nState == UPDATE_CANCELLING && d.ticks > 5) {
            EXPECT_EQ(d.Text(1003), CString(u"升级已被中止。"));
            EXPECT_EQ(d.Text(IDCANCEL), CString(u"退出"));
            d.PostMessage(WM_COMMAND, IDCANCEL, 0); // the next Cancel closes it
        }
    };
    // The result must differ from the IDOK of a finished update, so that a caller cannot take the
    // stop for a success.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.states.back(), UPDATE_CANCELLING);
    ExpectOldSet();
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    // The unfinished download is kept under this name and has to be removed with the rest.
    EXPECT_FALSE(Exists(PathOf("Update/a.dll.part")));
    EXPECT_FALSE(Exists(PathOf("patchwellflag")));
}

TEST_F(FlowTest, AFailedInstallIsFinishedByTheUpdateProgramWhichRestartsTheProgram)
{
    std::vector<Section> server = {{"a.dll", 2, "", "", "new a"},
                                   {"b.dll", 2, "plug", "", "new b"},
                                   {"c.dll", 2, "", "", "new c"},
                                   {"Update.exe", 1}};
    ServerFile("a.dll", "new a");
    ServerFile("plug/b.dll", "new b");
    ServerFile("c.dll", "new c");
    ServerManifest(server);
    // The second file cannot be replaced: something that is not a file stands in its place.
    std::filesystem::rename(PathOf("plug/b.dll"), PathOf("b.keep"));
    // The folder standing in for the file has a child, so a file cannot be renamed over it, nor
    // can it be removed as an empty folder.
    std::filesystem::create_directories(PathOf("plug/b.dll/busy"));
    ScriptedDlg dlg;
    dlg.m_bAutoUpdate = true;
    dlg.m_bShowNoUpdate = false;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.m_bNeedCopy);
    // The section before the failing one and the one after it must both hold their old content:
    // one file that cannot be replaced keeps the whole set old.
    EXPECT_EQ(ReadBytes(PathOf("Patchwell.ini")), m_oldManifest);
    EXPECT_EQ(ReadBytes(PathOf("a.dll")), "old a");
    EXPECT_EQ(ReadBytes(PathOf("c.dll")), "old c");
    // The flag and the staged files stay, because the update program works from them when it takes
    // over.
    EXPECT_TRUE(Exists(PathOf("patchwellflag")));
    EXPECT_EQ(ReadBytes(PathOf("Update/plug/b.dll")), "new b");

    // The update program waits while the program still holds the update check's mutex; once the
    // program has ended and its file is free again, it finishes the job.
    HANDLE program = CreateMutexW(nullptr, FALSE, u"zembra_Quotaris_all");
    ASSERT_NE(program, HANDLE(0));
    Stub("Quotaris");
    // Starts at a value that is not success, so a program that could not be started fails the
    // check for 0 below.
    DWORD code = 99;
    // QvRunProcess returns only when the program has ended, so it runs on a thread of its own;
    // this one stays free to look at the folder and to end the wait.
    std::thread update([&code] {
        CStringArray args;
        args.Add(u"-copy");
        QvRunProcess(QvFromUtf8(PATCHWELL_UPDATE_EXE), args, nullptr, 60000, &code);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadBytes(PathOf("a.dll")), "old a"); // still waiting
    EXPECT_TRUE(Exists(PathOf("patchwellflag")));
    EXPECT_FALSE(Exists(PathOf("stub-args.txt")));
    // The old file has to be back before the mutex handle is closed: the update program goes on as
    // soon as the mutex is gone and would meet the blocking folder again.
    std::filesystem::remove_all(PathOf("plug/b.dll"));
    std::filesystem::rename(PathOf("b.keep"), PathOf("plug/b.dll"));
    CloseHandle(program);
    // The thread writes the exit code through a reference, so the code may be read only after the
    // join.
    update.join();
    EXPECT_EQ(code, 0u);
    ExpectNewSet(server);
    EXPECT_FALSE(Exists(PathOf("patchwellflag")));
    EXPECT_FALSE(Exists(PathOf("Update/a.dll")));
    // The exact text also shows that the program was started once, and with the argument that
    // tells it this is a restart.
    EXPECT_EQ(StubArgs(), "Quotaris restart\n");
    EXPECT_NE(LocalLogUtf8().find("本次升级已经完成。"), std::string::npos);
}

TEST_F(FlowTest, TheUpdateProgramStartsAgainTheProgramItWasNamedWhereverItLives)
{
    // Nothing staged: the update program only starts the program again.
    // The program is not in the program folder (as when it runs from its build tree).
    std::filesystem::create_directories(PathOf("bin"));
    WriteBytes(PathOf("bin/Quotaris"), "#!/bin/sh\necho \"bin/Quotaris $*\" >> \"" + PathOf("stub-args.txt") + "\"\n");
    ::chmod(PathOf("bin/Quotaris").c_str(), 0755);
    CStringArray args;
    args.Add(u"-copy");
    // The second argument names the program to start again. Without it, as in the other "-copy"
    // tests, the one in the program folder is started.
    args.Add(CString(qv::SystemPath(PathOf("bin/Quotaris")).c_str()));
    DWORD code = 99;
    QvRunProcess(QvFromUtf8(PATCHWELL_UPDATE_EXE), args, nullptr, 60000, &code);
    EXPECT_EQ("bin/Quotaris restart\n", StubArgs());
    EXPECT_EQ(LocalLogUtf8().find("无法重新启动程序。"), std::string::npos);
}

TEST_F(FlowTest, TheUpdateProgramRefusesAStagedSetTheSignatureDoesNotCover)
{
    std::vector<Section> server = {{"a.dll", 2, "", "", "new a"}, {"Update.exe", 1}};
    ServerManifest(server);
    // A staged set as the dialog leaves it, then one staged file changed behind its back.
    WriteBytes(PathOf("Update/Patchwell.ini"), ReadBytes(PathOf("server/Patchwell/Patchwell.ini")));
    WriteBytes(PathOf("Update/Patchwell.ini.sig"), ReadBytes(PathOf("server/Patchwell/Patchwell.ini.sig")));
    WriteBytes(PathOf("Update/a.dll"), "evil a");
    // The list is well formed and names the staged file and the staged manifest, so the refusal
    // can come only from the changed content of a.dll, whose hash no longer fits the signed
    // manifest.
    WriteBytes(PathOf("patchwellflag"),
               BuildFlagFile(g_UpdateHelper.UpdatePath(), {u"a.dll"}, {u""}, g_UpdateHelper.ServerIniPath()));
    Stub("Quotaris");
    CStringArray args;
    args.Add(u"-copy");
    // Starts at 0 here because a failure is expected: a code that was never set would not pass the
    // check below.
    DWORD code = 0;
    ASSERT_TRUE(QvRunProcess(QvFromUtf8(PATCHWELL_UPDATE_EXE), args, nullptr, 60000, &code));
    EXPECT_NE(code, 0u);
    ExpectOldSet();
    // The old program starts again all the same.
    EXPECT_EQ(StubArgs(), "Quotaris restart\n");
}

TEST_F(FlowTest, ReplaceMovesTheVerifiedUpdateProgramOverTheInstalledOne)
{
    std::string real = ReadBytes(PATCHWELL_UPDATE_EXE);
    // The program runs from the very file it has to move: started in the Update folder, it must
    // put itself in place of the Update.exe one level up.
    WriteBytes(PathOf("Update/Update.exe"), real);
    ::chmod(PathOf("Update/Update.exe").c_str(), 0755);
    CStringArray args;
    args.Add(u"-replace");
    DWORD code = 99;
    ASSERT_TRUE(QvRunProcess(QvFromUtf8(PathOf("Update/Update.exe")), args, nullptr, 60000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadBytes(PathOf("Update.exe")), real);
    // A move, not a copy: a staged program left here would look like one still to be installed.
    EXPECT_FALSE(Exists(PathOf("Update/Update.exe")));
}

TEST_F(FlowTest, ANewUpdateProgramRunsOnlyWhenItsHashMatches)
{
    const std::string updater = "#!/bin/sh\necho \"Update.exe $*\" >> \"" + PathOf("stub-args.txt") + "\"\n";
    // The tampered row comes first because it must leave the old set in place; the second row
    // installs the new a.dll, after which ExpectOldSet could no longer hold.
    for (bool tampered : {true, false}) {
        std::filesystem::remove(PathOf("stub-args.txt"));
        std::vector<Section> server = {{"a.dll", 2, "", "", "new a"}, {"Update.exe", 2, "", "", updater}};
        ServerFile("a.dll", "new a");
        // In both rows the manifest carries the hash of the unchanged script, so only the
        // delivered bytes differ.
        ServerFile("Update.exe", tampered ? updater + "rm -rf \"$HOME\"\n" : updater);
        ServerManifest(server);
        ScriptedDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        dlg.script = [](ScriptedDlg& d) {
            if (d.m_nState == UPDATE_FAILED)
                d.EndDialog(IDCANCEL);
        };
        dlg.DoModal();
        if (tampered) {
            EXPECT_EQ(dlg.m_nState, UPDATE_FAILED);
            // The script's first command writes this file, so its absence proves that the program
            // was never started. The a.dll on the server is good, yet it is not installed either:
            // a refused update program stops the whole update.
            EXPECT_FALSE(Exists(PathOf("stub-args.txt")));
            EXPECT_FALSE(Exists(PathOf("Update/Update.exe")));
            ExpectOldSet();
        } else {
            EXPECT_EQ(dlg.m_nState, UPDATE_FINISHED);
            // The new update program is started with "-replace" to put itself in place, and the
            // dialog still installs the other files.
            EXPECT_EQ(StubArgs(), "Update.exe -replace\n");
            EXPECT_EQ(ReadBytes(PathOf("a.dll")), "new a");
        }
    }
}

} // namespace

namespace {

TEST_F(FlowTest, StartUpMovesAStagedUpdateProgramOnlyWhenASignedManifestVouchesForIt)
{
    const std::string program = "#!/bin/sh\nexit 0\n";
    // The program is staged without a download, as if an earlier run had left it; the check has
    // only the file and the manifests to go by.
    WriteBytes(PathOf("Update/Update.exe"), program);
    // The installed manifest's own section for the update program.
    Installed({{"a.dll", 1, "", "", "old a"}, {"Update.exe", 2, "", "", program}});
    EXPECT_TRUE(PatchwellVouchesForStagedUpdater(g_UpdateHelper.WorkPath()));
    // One added line changes the hash, while the manifest and its signature stay valid.
    WriteBytes(PathOf("Update/Update.exe"), program + "echo changed\n");
    EXPECT_FALSE(PatchwellVouchesForStagedUpdater(g_UpdateHelper.WorkPath()));
    // A manifest that names the right hash but carries no valid signature vouches for nothing.
    Installed({{"a.dll", 1, "", "", "old a"}, {"Update.exe", 2, "", "", program + "echo changed\n"}});
    // Made with the right key but over another text: a genuine signature that does not cover this
    // manifest.
    WriteBytes(PathOf("Patchwell.ini.sig"), Sign("something else", KeyFile("update.key")));
    EXPECT_FALSE(PatchwellVouchesForStagedUpdater(g_UpdateHelper.WorkPath()));
}

} // namespace

namespace {

TEST_F(FlowTest, AnUpdateProgramDeliveredInAZipRunsOnlyWhenItsHashMatches)
{
    const std::string updater = "#!/bin/sh\necho \"Update.exe $*\" >> \"" + PathOf("stub-args.txt") + "\"\n";
    struct Case
    {
        const char* what;
        // An entry's third value is its Unix mode in octal: 0100755 is a regular file that
        // everyone may execute.
        std::vector<ZipEntry> entries;
        bool runs;
    };
    // The second archive holds the right program and is still refused, since one entry that leaves
    // the folder condemns the whole archive. An extra harmless file, as in the third, does not.
    // The row that succeeds comes last because it installs the new a.dll.
    const Case cases[] = {
        {"altered inside the archive", {{"Update.exe", updater + "rm -rf \"$HOME\"\n", 0100755}}, false},
        {"beside an escaping entry", {{"../Update.exe", updater, 0100755}, {"Update.exe", updater, 0100755}}, false},
        {"the signed one", {{"readme.txt", "r"}, {"Update.exe", updater, 0100755}}, true},
    };
    for (const Case& c : cases) {
        // Traces of an earlier row would make the checks for absent files meaningless.
        std::filesystem::remove(PathOf("stub-args.txt"));
        std::filesystem::remove(PathOf("Update/Update.exe"));
        // The hash in the manifest is that of the program inside, not of the archive, so it can be
        // checked only after unpacking and does not depend on what else is packed.
        std::vector<Section> server = {{"a.dll", 2, "", "", "new a"}, {"Update.exe", 2, "", "Update.zip", updater}};
        ServerFile("a.dll", "new a");
        MakeZip(PathOf("server/Patchwell/Update.zip"), c.entries);
        ServerManifest(server);
        ScriptedDlg dlg;
        dlg.m_bAutoUpdate = true;
        dlg.m_bShowNoUpdate = false;
        dlg.script = [](ScriptedDlg& d) {
            if (d.m_nState == UPDATE_FAILED)
                d.EndDialog(IDCANCEL);
        };
        dlg.DoModal();
        EXPECT_EQ(dlg.m_nState, c.runs ? UPDATE_FINISHED : UPDATE_FAILED) << c.what;
        if (c.runs) {
            EXPECT_EQ(StubArgs(), "Update.exe -replace\n") << c.what;
            EXPECT_EQ(ReadBytes(PathOf("a.dll")), "new a");
        } else {
            EXPECT_FALSE(Exists(PathOf("stub-args.txt"))) << c.what;
            EXPECT_FALSE(Exists(PathOf("Update/Update.exe"))) << c.what;
            ExpectOldSet();
        }
    }
}

TEST_F(FlowTest, TheDialogCarriesTheProgramsIconAsWindowAndDragIcon)
{
    ServerManifest(kOld);
    ScriptedDlg dlg;
    HICON big = 0, small = 0;
    COLORREF centre = 0;
    dlg.script = [&](ScriptedDlg& d) {
        // WM_GETICON with 1 asks for the big icon and with 0 for the small one; the dialog answers
        // both with the same handle.
        big = (HICON)d.SendMessage(WM_GETICON, 1, 0);
        small = (HICON)d.SendMessage(WM_GETICON, 0, 0);
        // The icon centred in the client area of a minimised dialog, drawn into a bitmap.
        CRect client;
        d.GetClientRect(&client);
        HDC screen = ::GetDC(d.m_hWnd);
        HDC mem = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.Width(), client.Height());
        // The bitmap selected before is kept, because a bitmap must be deselected before it can be
        // deleted. The "+ 1" below rounds an odd remainder up: a width of 321 puts the icon at 290
        // / 2 = 145.
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        ::DrawIcon(mem, (client.Width() - 32 + 1) / 2, (client.Height() - 32 + 1) / 2, d.m_hIcon);
        // The candle's red body sits left of the icon's middle.
        centre = ::GetPixel(mem, (client.Width() - 32 + 1) / 2 + 10, (client.Height() - 32 + 1) / 2 + 15);
        ::SelectObject(mem, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(mem);
        ::ReleaseDC(d.m_hWnd, screen);
        EXPECT_EQ(LRESULT(d.m_hIcon), d.SendMessage(WM_QUERYDRAGICON, 0, 0));
        d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    // Had the script never run, both handles would still be 0; this check keeps the two
    // comparisons after it from passing on empty values.
    EXPECT_NE(dlg.m_hIcon, HICON(0));
    EXPECT_EQ(big, dlg.m_hIcon);
    EXPECT_EQ(small, dlg.m_hIcon);
    EXPECT_EQ(centre, RGB(220, 40, 40));
}

} // namespace
