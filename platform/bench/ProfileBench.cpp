// Settings reads and writes as the program does them: many reads of one file, writes one by one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Profile.h"

namespace {

struct Folder
{
    std::string path;
    Folder()
    {
        char tmpl[] = "/tmp/qvbench-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

std::u16string Num(int i)
{
    std::u16string s;
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}

// Reading each of 1,000 keys of a 1,000-key file once: one iteration is the whole pass.
void BM_Read1000KeysOf1000(benchmark::State& state)
{
    Folder folder;
    std::u16string file = qv::SystemPath(folder.path) + u"\\QuotarisSys.ini";
    std::string text = "[\\SysParam]\r\n";
    for (int i = 0; i < 1000; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    FILE* f = fopen((folder.path + "/QuotarisSys.ini").c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    WCHAR buf[64];
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::u16string key = u"Key" + Num(i);
            benchmark::DoNotOptimize(GetPrivateProfileStringW(u"\\SysParam", key.c_str(), u"", buf, 64, file.c_str()));
        }
    }
}
BENCHMARK(BM_Read1000KeysOf1000)->Unit(benchmark::kMillisecond);

// Writing 100 keys one by one into a new file: one iteration is the 100 writes.
void BM_Write100KeysOneByOne(benchmark::State& state)
{
    Folder folder;
    std::u16string file = qv::SystemPath(folder.path) + u"\\QuotarisUser.ini";
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            std::u16string key = u"Key" + Num(i);
            std::u16string value = Num(round * 1000 + i);
            WritePrivateProfileStringW(u"\\Custom", key.c_str(), value.c_str(), file.c_str());
        }
        ++round;
    }
}
BENCHMARK(BM_Write100KeysOneByOne)->Unit(benchmark::kMillisecond);

} // namespace
// The program's main is BENCHMARK_MAIN in another file of this folder.
