// Benchmarks of the communication library: reply decoding beside zlib's own inflate, the reply
// cipher beside OpenSSL's DES, and request-to-delivery times over loopback against quotesim.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <zlib.h>

#if WIRELINK_BENCH_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#endif

#include "platform/Startup.h"
#include "tools/quotesim/QuoteSim.h"
#include "wirelink/ReplyDecoder.h"
#include "wirelink/tests/TestComModule.h"

namespace {

// Carries the simulator's keys over to the decoder's own setting type, so both sides work with the
// same mode and keys.
ReplyCipher SettingOf(const quotesim::CipherKeys& k)
{
    ReplyCipher c;
    c.mode = k.mode;
    std::memcpy(c.key1, k.key1, sizeof(c.key1));
    std::memcpy(c.key2, k.key2, sizeof(c.key2));
    return c;
}

// Quote-like records: repeating structure with changing numbers, as real replies compress.
std::string QuoteLikeBody(size_t n)
{
    std::string b;
    // The fixed seed gives the same body in every run, which keeps results comparable.
    std::mt19937 rng(5);
    while (b.size() < n) {
        char rec[32];
        // The code rises by one per 32-byte record: with 64 bytes written, the next record gets
        // 600002.
        uint32_t code = 600000 + static_cast<uint32_t>(b.size() / 32);
        // Prices run from 10.00 to 19.99 in steps of 0.01.
        float price = 10.0f + static_cast<float>(rng() % 1000) / 100.0f;
        uint32_t vol = rng() % 100000;
        // Only the first 12 bytes carry values; the 20 zeros after them are part of what makes the
        // body compress well.
        std::memset(rec, 0, sizeof(rec));
        std::memcpy(rec, &code, 4);
        std::memcpy(rec + 4, &price, 4);
        std::memcpy(rec + 8, &vol, 4);
        b.append(rec, sizeof(rec));
    }
    // Cuts a last record that runs past n. The sizes used here, 524288 and 1000000, are multiples
    // of 32 and lose nothing.
    b.resize(n);
    return b;
}

// Times the two decoding steps on a reply that is both compressed and encrypted, once for each
// cipher mode. Encoding happens before the loop and is not timed.
void BM_DecodeCompressedEncrypted(benchmark::State& state)
{
    quotesim::CipherKeys keys = quotesim::MakeCipherKeys(3, static_cast<int>(state.range(0)));
    CReplyCipher cipher(SettingOf(keys));
    std::string body = QuoteLikeBody(512 * 1024);
    std::string wire = quotesim::QuoteSim::EncodeReply(0x2201, 0, 1, body, quotesim::ENCODE_BOTH, keys);
    // As the worker decodes: the received buffer is its own, the decoded ones come from its pool
    // and go back to it once delivered.
    CReplyBufferPool pool;
    auto received = CWireBuffer::Create(static_cast<DWORD>(wire.size()));
    for (auto _ : state) {
        // The first pass uses the buffer made above; the move leaves that pointer null, so later
        // passes take theirs from the pool.
        std::unique_ptr<CWireBuffer> b = std::move(received);
        if (!b)
            b = pool.Take(static_cast<DWORD>(wire.size()));
        // Each pass needs the wire bytes afresh, since the previous buffer has gone to the pool.
        // This copy is part of the measured time.
        std::memcpy(b->m_data.get(), wire.data(), wire.size());
        b->m_length = b->m_count = static_cast<DWORD>(wire.size());
        // Compression is the outer layer, so it comes off first; if that fails, Decrypt is not
        // tried.
        bool ok = CReplyDecoder::Decompress(b, WIRE_LARGEST_PACKET, &pool) &&
                  CReplyDecoder::Decrypt(b, WIRE_LARGEST_PACKET, cipher, &pool);
        if (!ok)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(b->m_data.get());
        pool.Give(std::move(b));
    }
    // Counts plain body bytes, not wire bytes, so the rate can be set beside the zlib benchmark
    // below.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeCompressedEncrypted)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

// The baseline: the same reply, only inflated. The result stays encrypted, so the gap to the
// benchmark above is the cost of the cipher, the copy and the buffer handling.
void BM_ZlibInflateSameData(benchmark::State& state)
{
    quotesim::CipherKeys keys = quotesim::MakeCipherKeys(3, static_cast<int>(state.range(0)));
    std::string body = QuoteLikeBody(512 * 1024);
    std::string wire = quotesim::QuoteSim::EncodeReply(0x2201, 0, 1, body, quotesim::ENCODE_BOTH, keys);
    int32_t plain, packed;
    // Behind the 17-byte header stand two 32-bit lengths, the inflated size at 17 and the packed
    // size at 21; the zlib stream starts at 25.
    std::memcpy(&plain, wire.data() + 17, 4);
    std::memcpy(&packed, wire.data() + 21, 4);
    std::string out(static_cast<size_t>(plain), '\0');
    for (auto _ : state) {
        // uncompress reads the room available from n and overwrites it with the size produced, so
        // it is set anew in each pass.
        uLongf n = static_cast<uLongf>(plain);
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(wire.data() + 25),
                   static_cast<uLong>(packed));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ZlibInflateSameData)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

// Measures the cipher alone, without buffers or inflating. The input is just filler, as only the
// speed matters and the output is not checked.
void BM_ReplyCipherDecrypt(benchmark::State& state)
{
    quotesim::CipherKeys keys = quotesim::MakeCipherKeys(4, 1);
    CReplyCipher cipher(SettingOf(keys));
    std::string data(64 * 1024, 'x');
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        // The last argument counts blocks, not bytes: 65536 / 8 = 8192.
        cipher.DecryptBlocks(reinterpret_cast<const BYTE*>(data.data()), reinterpret_cast<BYTE*>(out.data()),
                             data.size() / 8);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ReplyCipherDecrypt);

#if WIRELINK_BENCH_OPENSSL
// Uses the same 64 KiB as the cipher benchmark above, so the two rates compare directly.
void BM_OpenSslDesEcbDecrypt(benchmark::State& state)
{
    DES_cblock key = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    DES_key_schedule ks;
    // The key schedule is built once, outside the timing; this variant skips the key's parity and
    // weak-key checks.
    DES_set_key_unchecked(&key, &ks);
    std::string data(64 * 1024, 'x');
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        // One library call per 8-byte block, 8192 in each pass.
        for (size_t i = 0; i < data.size(); i += 8)
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(data.data() + i),
                            reinterpret_cast<DES_cblock*>(out.data() + i), &ks, DES_DECRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_OpenSslDesEcbDecrypt);
#endif

// Over loopback: the facade and its worker against quotesim, delivery to a window of this thread.
struct Loopback
{
    quotesim::QuoteSim sim;
    TestComModule module;
    ReplySink sink;
    // Stays false when any step of the constructor fails; the benchmarks check it before they
    // start timing.
    bool ok = false;

    Loopback()
    {
        if (!sim.Start())
            return;
        std::string big = QuoteLikeBody(1000000);
        sim.SetHandler(0x2701, [big](const quotesim::Request&) { return big; });
        module.m_port = sim.Port();
        // Set before the logon goes out, so its reply cannot be missed. The word is looked for
        // behind the first 7 bytes of the body, and the size check keeps compare from starting
        // beyond the end.
        sink.m_onReply = [this](const ReplySink::Reply& r) {
            if (r.body.size() > 7 && r.body.compare(7, 7, "success") == 0)
                module.SetLogonSucc();
        };
        if (!module.InitCom(sink.Window(), static_cast<int>(sink.Message())))
            return;
        std::string logon = LogonText();
        module.RequestCmd(0x2000, const_cast<char*>(""), reinterpret_cast<BYTE*>(logon.data()),
                          static_cast<int>(logon.size()), 0, false, false, false);
        // Pumps messages while waiting, since the reply arrives as a message to a window of this
        // thread. The first reply of any content ends the wait.
        ok = PumpUntil([this] { return !sink.Replies().empty(); }, 3000);
    }
    bool RoundTrip(WORD type, std::string& body)
    {
        // Taken before the request is queued, so that any reply beyond this count ends the wait
        // below.
        size_t before = sink.Replies().size();
        if (!module.RequestCmd(type, const_cast<char*>(""), reinterpret_cast<BYTE*>(body.data()),
                               static_cast<int>(body.size()), 0, false, false, false))
            return false;
        bool done = PumpUntil([&] { return sink.Replies().size() > before; }, 3000);
        // No engine sweeps finished requests here, so each trip does it itself; with the sink
        // emptied too, memory does not grow with the number of iterations.
        module.ClearCmd();
        sink.Clear();
        return done;
    }
};

void BM_LoopbackOneMegabyteReply(benchmark::State& state)
{
    Loopback lb;
    if (!lb.ok) {
        state.SkipWithError("no logon");
        return;
    }
    std::string body(7, '\0');
    // The first two bytes repeat the request type, low byte first: 01 27 for 0x2701.
    body[0] = 0x01;
    body[1] = 0x27;
    for (auto _ : state)
        if (!lb.RoundTrip(0x2701, body))
            state.SkipWithError("no reply");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
// Wall-clock time is used because much of the work runs on other threads while this one waits; its
// own CPU time would miss that.
BENCHMARK(BM_LoopbackOneMegabyteReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoopbackSmallRoundTrip(benchmark::State& state)
{
    Loopback lb;
    if (!lb.ok) {
        state.SkipWithError("no logon");
        return;
    }
    // The explicit length 7 keeps the zero bytes, at which a plain string literal would end.
    std::string body = std::string("\x01\x22\0\0\0\0\0", 7) + "small request";
    for (auto _ : state)
        if (!lb.RoundTrip(0x2201, body))
            state.SkipWithError("no reply");
    // Counts trips rather than bytes, so the report shows round trips per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LoopbackSmallRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without a display the reply window lives offscreen, as in the tests.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxPlatformStartup(argc, argv);
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    // Takes the benchmark library's own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxPlatformShutdown();
    return 0;
}
