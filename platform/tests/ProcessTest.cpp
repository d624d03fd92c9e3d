/*
 * Starts real child processes and checks what reaches them and what comes back: arguments,
 * environment, working folder and exit codes. Children are mostly short Python scripts that write
 * what they saw to a file in the temporary folder, which the test then reads. Web addresses take
 * another path: ShellExecuteW hands them to a launcher replaced by Record, so nothing is opened.
 * Command line splitting is checked on text alone, without a process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/process/ProcessObject.h"
#include "testing/TempFolder.h"

namespace {

// An argument vector that lives until the end of the full expression.
struct Args : CStringArray
{
    Args(std::initializer_list<const char16_t*> items)
    {
        for (const char16_t* s : items)
            Add(s);
    }
};

// Each argument the child received, NUL-terminated, written to a file.
const char16_t* kEchoArgs =
    u"import sys\nopen(sys.argv[1], 'wb').write(b''.join(a.encode() + b'\\0' for a in sys.argv[2:]))";

struct Launches
{
    std::vector<std::string> urls;
    bool answer = true;
};

// Stands in for the real launcher. The context pointer brings the Launches object back, the
// address is noted, and the stored answer decides whether the launch counts as a success.
bool Record(const char* url, void* context)
{
    auto* l = static_cast<Launches*>(context);
    l->urls.push_back(url);
    return l->answer;
}

} // namespace

class Process : public TempWorkFolder
{};

TEST_F(Process, ArgumentsReachTheChildUnchanged)
{
    std::string out = PathOf("args.bin");
    std::u16string outW = QvUtf8ToU16(out);
    // Text that a shell would split, expand or run. The first command would leave a file named
    // pwned in the current folder, which is checked for at the end.
    std::vector<std::u16string> tricky = {
        u"two words",
        u"$(touch pwned); `id` | rm -rf / && echo",
        u"\"quoted\" 'single' \\back\\",
        u"*.dat ?",
        u"",
        u"汉字 ; > redirect",
        u"-f",
    };
    CStringArray args;
    args.Add(u"-c");
    args.Add(kEchoArgs);
    // The first argument after the script is the output file, argv[1] in the child; the strings
    // under test follow from argv[2] on.
    args.Add(outW.c_str());
    for (const auto& t : tricky)
        args.Add(t.c_str());
    // Starts at a value the child does not return, so the 0 below must have been written by the
    // call.
    DWORD code = 99;
    ASSERT_TRUE(QvRunProcess(u"/usr/bin/python3", args, nullptr, 20000, &code));
    EXPECT_EQ(code, 0u);

    std::string got = ReadBytes(out);
    std::string expected;
    // Rebuilds the bytes the child should have written: UTF-8 text and a zero after each argument.
    // The empty argument shows up as a lone zero, so a dropped one would be noticed.
    for (const auto& t : tricky) {
        expected += QvToUtf8(t.c_str());
        expected.push_back('\0');
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(Exists(PathOf("pwned")));
}

TEST_F(Process, ExitCodesAndWaits)
{
    struct Case
    {
        const char16_t* script;
        // A child ended by a signal reports 128 plus the signal number, so signal 9 gives 137.
        DWORD code;
    } cases[] = {
        {u"raise SystemExit(0)", 0},
        {u"raise SystemExit(7)", 7},
        {u"import os; os.kill(os.getpid(), 9)", 128 + 9},
    };
    for (const Case& c : cases) {
        DWORD code = 12345;
        ASSERT_TRUE(QvRunProcess(u"/usr/bin/python3", Args({u"-c", c.script}), nullptr, 20000, &code));
        EXPECT_EQ(code, c.code) << QvToUtf8(c.script);
    }

    // A running child: still active, a short wait times out, and the handle can be waited on
    // through its object until it ends.
    PROCESS_INFORMATION pi;
    // This call returns while the child still runs, unlike QvRunProcess, which waits. The handle
    // therefore has to be closed here.
    ASSERT_TRUE(QvCreateProcess(u"/usr/bin/python3", Args({u"-c", u"import time; time.sleep(30)"}), nullptr,
                                CREATE_NO_WINDOW, &pi));
    EXPECT_NE(pi.hProcess, 0u);
    EXPECT_GT(pi.dwProcessId, 0u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    auto object = qv::HandleTable::Instance().GetAs<qv::ProcessObject>(pi.hProcess);
    ASSERT_TRUE(object);
    // The child sleeps for 30 seconds, so a wait of 20 milliseconds must give up and answer false.
    EXPECT_FALSE(object->WaitExit(20));
    kill((pid_t)pi.dwProcessId, SIGTERM);
    EXPECT_TRUE(object->WaitExit(20000));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // SIGTERM is 15 on Linux, so the code is 143. It can still be read after the child has ended,
    // as long as the handle is open.
    EXPECT_EQ(code, 128u + SIGTERM);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
}

TEST_F(Process, AddedEnvironmentEntriesReachTheChildAndReplaceInheritedOnes)
{
    // Set in this process, so the child inherits both; only the second is named again in the added
    // entries.
    setenv("QV_ENV_KEPT", "kept", 1);
    setenv("QV_ENV_REPLACED", "old", 1);
    CStringArray env;
    env.Add(u"QV_ENV_REPLACED=new");
    env.Add(u"QV_ENV_ADDED=a b;$(x)");
    std::string out = PathOf("env.txt");
    const CString outPath = QvFromUtf8(out);
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(QvCreateProcessWithEnvironment(
        u"/usr/bin/python3",
        Args({u"-c",
              u"import os,sys; open(sys.argv[1],'w').write('|'.join(os.environ.get(k,'-') for k in "
              u"['QV_ENV_KEPT','QV_ENV_REPLACED','QV_ENV_ADDED']))",
              (LPCWSTR)outPath}),
        env, nullptr, 0, &pi));
    auto object = qv::HandleTable::Instance().GetAs<qv::ProcessObject>(pi.hProcess);
    ASSERT_TRUE(object && object->WaitExit(20000));
    CloseHandle(pi.hProcess);
    // One value shows each path: inherited, replaced, added. The added one has shell characters
    // that must arrive as they are.
    EXPECT_EQ(ReadBytes(out), "kept|new|a b;$(x)");
    // Ours is untouched.
    EXPECT_STREQ(getenv("QV_ENV_REPLACED"), "old");
    unsetenv("QV_ENV_KEPT");
    unsetenv("QV_ENV_REPLACED");

    // An entry needs a name before the equals sign. The program itself could run, so the failure
    // comes from the entry.
    CStringArray bad;
    bad.Add(u"=nameless");
    EXPECT_FALSE(QvCreateProcessWithEnvironment(u"/bin/true", CStringArray(), bad, nullptr, 0, &pi));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(Process, WorkingFolderAndMissingProgram)
{
    std::u16string folder = WinPathU16();
    // The script opens a relative name, so the file lands in the folder passed as working folder.
    // The null last argument means the exit code is not wanted.
    ASSERT_TRUE(QvRunProcess(u"/usr/bin/python3", Args({u"-c", u"open('here.txt', 'w').write('x')"}), folder.c_str(),
                             20000, nullptr));
    EXPECT_EQ(ReadBytes(PathOf("here.txt")), "x");

    // Relative program paths are found from the current folder, case-insensitively.
    std::string script = PathOf("Tool.sh");
    // The stream is a temporary and closes at the end of this statement, before the script is made
    // executable and run. A program file still open for writing could not be started.
    std::ofstream(script) << "#!/bin/sh\nexit 3\n";
    chmod(script.c_str(), 0755);
    std::u16string program = folder + u"\\tool.SH";
    DWORD code = 0;
    ASSERT_TRUE(QvRunProcess(program.c_str(), CStringArray(), nullptr, 20000, &code));
    EXPECT_EQ(code, 3u);

    PROCESS_INFORMATION pi;
    std::u16string missing = folder + u"\\nothing.exe";
    EXPECT_FALSE(QvCreateProcess(missing.c_str(), CStringArray(), nullptr, 0, &pi));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // pi was not initialised here, so the zero shows that a failed call clears the process handle.
    EXPECT_EQ(pi.hProcess, 0u);
    EXPECT_FALSE(QvCreateProcess(u"", CStringArray(), nullptr, 0, &pi));
    EXPECT_NE(GetCurrentProcessId(), 0u);
    EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
}

TEST_F(Process, ShellOpensOnlyWebAndMailAddresses)
{
    Launches launches;
    // Without this the accepted cases would go to the real launcher of the desktop.
    QvSetUrlLauncherForTests(&Record, &launches);
    struct Case
    {
        const char16_t* verb;
        const char16_t* file;
        bool opened;
    } cases[] = {
        {u"open", u"http://www.example.com/a?b=1&c=2", true},
        {nullptr, u"HTTPS://example.com", true},
        {u"OPEN", u"mailto:someone@example.com", true},
        {u"open", u"file:///etc/passwd", false},
        {u"open", u"javascript:alert(1)", false},
        {u"open", u"/usr/bin/xterm", false},
        {u"open", u"C:\\Program\\Update.exe", false},
        {u"open", u"http://", false},
        {u"open", u"http:///etc/passwd", false},
        {u"open", u"https://example.com/\nrm", false},
        {u"open", u"-h", false},
        {u"runas", u"http://www.example.com", false},
        {u"edit", u"http://www.example.com", false},
        {u"open", nullptr, false},
    };
    for (const Case& c : cases) {
        launches.urls.clear();
        unsigned long logged = QvLogCount();
        HINSTANCE r = ShellExecuteW(0, c.verb, c.file, nullptr, nullptr, 5);
        if (c.opened) {
            // ShellExecuteW reports success by a value above 32; smaller ones are error codes.
            EXPECT_GT(r, 32u);
            ASSERT_EQ(launches.urls.size(), 1u);
            EXPECT_EQ(launches.urls[0], QvToUtf8(c.file));
        } else {
            EXPECT_EQ(r, (HINSTANCE)SE_ERR_NOASSOC) << (c.file ? QvToUtf8(c.file) : "null");
            EXPECT_TRUE(launches.urls.empty());
            EXPECT_GT(QvLogCount(), logged); // a refusal is logged
        }
    }
    // An allowed address whose launch fails gives a different code from a refused one, so callers
    // can tell the two apart.
    launches.answer = false;
    EXPECT_EQ(ShellExecute(0, u"open", u"http://example.com", nullptr, nullptr, 5), (HINSTANCE)SE_ERR_FNF);
    // The launcher holds a pointer to the local launches object, so it must be taken out before
    // that goes out of scope.
    QvSetUrlLauncherForTests(nullptr, nullptr);
}

TEST(ProcessCommandLine, SplitsByTheRuntimeRules)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"-copy 0123abcd", {u"-copy", u"0123abcd"}},
        {u"  a\tb  ", {u"a", u"b"}},
        {u"\"C:\\Program Files\\x\" -f", {u"C:\\Program Files\\x", u"-f"}},
        {u"a\\\\b", {u"a\\\\b"}},                 // backslashes alone are literal
        {u"\"a\\\\\" b", {u"a\\", u"b"}},         // 2n backslashes before a quote: n, quote groups
        {u"a\\\"b", {u"a\"b"}},                   // 2n+1: n and a literal quote
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}}, // "" inside a group
        {u"$(rm -rf /) ; | `x`", {u"$(rm", u"-rf", u"/)", u";", u"|", u"`x`"}},
        {u"\"\"", {u""}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        CStringArray args;
        // The list is filled beforehand to show that splitting replaces old contents and does not
        // add to them.
        args.Add(u"stale");
        QvSplitCommandLine(c.text, args);
        std::vector<std::u16string> got;
        for (INT_PTR i = 0; i < args.GetSize(); ++i)
            got.emplace_back(args[i].GetString());
        EXPECT_EQ(got, c.args) << QvToUtf8(c.text);
    }
}
