#include "wirelink/ReplyCipher.h"

#include <cstring>
#include <mutex>

#include "wirelink/DesTables.h"

namespace {

// Lookup tables built once from the standard tables and the format's bit conventions. A block
// read as a little-endian 64-bit number has bit i = (byte i/8 >> i%8) & 1, which is exactly the
// format's bit order, so the permutations work on that number directly.
struct CipherTables
{
    uint64_t ip[8][256];
    uint64_t fp[8][256];
    uint32_t sp[8][64]; // S-box s and permutation P, indexed by its six input bits x0 (bit 0) .. x5

    CipherTables()
    {
        using namespace des_tables;
        for (int b = 0; b < 8; ++b) {
            for (int v = 0; v < 256; ++v) {
                uint64_t in = static_cast<uint64_t>(v) << (8 * b);
                uint64_t oi = 0, of = 0;
                for (int j = 0; j < 64; ++j) {
                    oi |= ((in >> (IP[j] - 1)) & 1) << j;
                    of |= ((in >> (FP[j] - 1)) & 1) << j;
                }
                ip[b][v] = oi;
                fp[b][v] = of;
            }
        }
        for (int s = 0; s < 8; ++s) {
            for (int x = 0; x < 64; ++x) {
                int x0 = x & 1, x1 = (x >> 1) & 1, x2 = (x >> 2) & 1, x3 = (x >> 3) & 1;
                int x4 = (x >> 4) & 1, x5 = (x >> 5) & 1;
                int v = S[s][(2 * x0 + x5) * 16 + 8 * x1 + 4 * x2 + 2 * x3 + x4];
                uint32_t sbits = 0;
                for (int t = 0; t < 4; ++t) // least significant bit first
                    sbits |= static_cast<uint32_t>((v >> t) & 1) << (4 * s + t);
                uint32_t out = 0;
                for (int j = 0; j < 32; ++j)
                    out |= ((sbits >> (P[j] - 1)) & 1u) << j;
                sp[s][x] = out;
            }
        }
    }
};

const CipherTables& Tables()
{
    static const CipherTables t;
    return t;
}

inline uint64_t Permute(const uint64_t (&t)[8][256], uint64_t x)
{
    return t[0][x & 0xFF] | t[1][(x >> 8) & 0xFF] | t[2][(x >> 16) & 0xFF] | t[3][(x >> 24) & 0xFF] |
           t[4][(x >> 32) & 0xFF] | t[5][(x >> 40) & 0xFF] | t[6][(x >> 48) & 0xFF] | t[7][x >> 56];
}

inline uint32_t Rotr(uint32_t v, unsigned n)
{
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// The expansion hands S-box s the half's bits 4s-1 .. 4s+4 (mod 32) in order, so a rotation
// lines them up as the six-bit index; the key chunk is the round key's bits 6s .. 6s+5.
inline uint32_t Round(const CipherTables& t, uint32_t r, const BYTE* k)
{
    return t.sp[0][(Rotr(r, 31) ^ k[0]) & 63] ^ t.sp[1][(Rotr(r, 3) ^ k[1]) & 63] ^ t.sp[2][(Rotr(r, 7) ^ k[2]) & 63] ^
           t.sp[3][(Rotr(r, 11) ^ k[3]) & 63] ^ t.sp[4][(Rotr(r, 15) ^ k[4]) & 63] ^
           t.sp[5][(Rotr(r, 19) ^ k[5]) & 63] ^ t.sp[6][(Rotr(r, 23) ^ k[6]) & 63] ^ t.sp[7][(Rotr(r, 27) ^ k[7]) & 63];
}

void MakeChunks(const ULONGLONG keys[16], BYTE chunks[16][8])
{
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 8; ++s)
            chunks[r][s] = static_cast<BYTE>((keys[r] >> (6 * s)) & 63);
}

inline void DecryptHalves(const CipherTables& t, uint32_t& l, uint32_t& r, const BYTE chunks[16][8])
{
    for (int k = 15; k >= 0; --k) {
        uint32_t tmp = l;
        l = r ^ Round(t, l, chunks[k]);
        r = tmp;
    }
}

inline void EncryptHalves(const CipherTables& t, uint32_t& l, uint32_t& r, const BYTE chunks[16][8])
{
    for (int k = 0; k < 16; ++k) {
        uint32_t tmp = r;
        r = l ^ Round(t, r, chunks[k]);
        l = tmp;
    }
}

inline uint64_t Load(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian host
}

inline void Store(BYTE* p, uint64_t v) { std::memcpy(p, &v, 8); }

std::mutex g_settingLock;
ReplyCipher g_setting;

} // namespace

void WirelinkSetReplyCipher(const ReplyCipher& cipher)
{
    std::lock_guard<std::mutex> lock(g_settingLock);
    g_setting = cipher;
}

ReplyCipher WirelinkGetReplyCipher()
{
    std::lock_guard<std::mutex> lock(g_settingLock);
    return g_setting;
}

CReplyCipher::CReplyCipher(const ReplyCipher& setting) : m_mode(setting.mode)
{
    MakeChunks(setting.key1, m_chunks1);
    MakeChunks(setting.key2, m_chunks2);
}

void CReplyCipher::DecryptBlocks(const BYTE* in, BYTE* out, size_t blocks) const
{
    const CipherTables& t = Tables();
    const bool triple = m_mode == REPLY_CIPHER_TRIPLE;
    for (size_t i = 0; i < blocks; ++i) {
        uint64_t y = Permute(t.ip, Load(in + 8 * i));
        uint32_t l = static_cast<uint32_t>(y), r = static_cast<uint32_t>(y >> 32);
        DecryptHalves(t, l, r, m_chunks1);
        if (triple) {
            // The final and the initial permutation between the steps cancel out.
            EncryptHalves(t, l, r, m_chunks2);
            DecryptHalves(t, l, r, m_chunks1);
        }
        Store(out + 8 * i, Permute(t.fp, static_cast<uint64_t>(l) | (static_cast<uint64_t>(r) << 32)));
    }
}

void CReplyCipher::EncryptBlock(const BYTE in[8], BYTE out[8], const ULONGLONG keys[16])
{
    const CipherTables& t = Tables();
    BYTE chunks[16][8];
    MakeChunks(keys, chunks);
    uint64_t y = Permute(t.ip, Load(in));
    uint32_t l = static_cast<uint32_t>(y), r = static_cast<uint32_t>(y >> 32);
    EncryptHalves(t, l, r, chunks);
    Store(out, Permute(t.fp, static_cast<uint64_t>(l) | (static_cast<uint64_t>(r) << 32)));
}
