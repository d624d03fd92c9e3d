/*
 * Encrypts data for the current user with AES-256-GCM under a 32-byte key kept in the user's
 * configuration folder. CryptProtectData builds a blob of header, random nonce, encrypted part and
 * tag; the encrypted part holds the description's length, the description and the data.
 * CryptUnprotectData takes the same layout apart and hands out nothing until the tag has matched.
 * Both go through UserKey and Aad, so a blob needs the same key and the same entropy to open
 * again.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/Log.h"

namespace {

constexpr uint8_t kVersion = 1;
constexpr size_t kHeader = 4, kNonce = GCM_IV_SIZE, kTag = GCM_DIGEST_SIZE, kKey = 32;

bool RandomBytes(uint8_t* out, size_t n)
{
    while (n > 0) {
        ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may deliver fewer bytes than asked, so the loop carries on from where it
        // stopped.
        out += got;
        n -= size_t(got);
    }
    return true;
}

std::string KeyFolder()
{
    // A relative path is passed over, since it would tie the key to the current directory. The
    // result is empty when neither variable helps.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        return {};
    mkdir(base.c_str(), 0700);
    return base + "/quotaris";
}

// Reads the user's key, creating it on first use. False (logged, last error set) when there is
// no usable key; an unusable file is left as it is.
bool UserKey(uint8_t key[kKey])
{
    std::string folder = KeyFolder();
    if (folder.empty()) {
        QvLog("data protection: neither XDG_CONFIG_HOME nor HOME names a folder");
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    mkdir(folder.c_str(), 0700);
    std::string path = folder + "/protect.key";
    // O_NOFOLLOW makes a symbolic link at this name fail with ELOOP rather than ENOENT, so it is
    // neither followed nor taken for a missing key.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Made whole beside it, then linked in: of two processes starting at once, one key wins.
        uint8_t fresh[kKey];
        std::string tmp = path + ".new" + std::to_string(getpid());
        int w = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = w >= 0 && RandomBytes(fresh, kKey) && write(w, fresh, kKey) == ssize_t(kKey) && fsync(w) == 0;
        if (w >= 0)
            close(w);
        // link refuses to replace an existing name. EEXIST means another process got there first,
        // and the open below then reads the winner's key instead of fresh.
        if (ok && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
            ok = false;
        unlink(tmp.c_str());
        memset(fresh, 0, sizeof fresh);
        if (!ok) {
            QvLog("data protection: cannot create the key file %s (%s)", path.c_str(), strerror(errno));
            SetLastError(ERROR_CANTWRITE);
            return false;
        }
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        QvLog("data protection: cannot open the key file %s (%s)", path.c_str(), strerror(errno));
        SetLastError(ERROR_CANTOPEN);
        return false;
    }
    // Checked on the open descriptor, so the file tested is the one read. Mode 0640 masked with
    // 077 leaves 040 and is refused; 0600 leaves 0.
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077) &&
              st.st_size == off_t(kKey) && read(fd, key, kKey) == ssize_t(kKey);
    close(fd);
    if (!ok) {
        QvLog("data protection: %s is not a private key file of this user (32 bytes, mode 0600)", path.c_str());
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

// Builds the data that is authenticated but not encrypted: the header, then the entropy behind its
// length, low byte first (300 gives 2C 01 00 00). Null and empty entropy yield the same bytes and
// so are interchangeable.
std::vector<uint8_t> Aad(const uint8_t* header, const DATA_BLOB* entropy)
{
    std::vector<uint8_t> aad(header, header + kHeader);
    uint32_t n = entropy && entropy->pbData ? entropy->cbData : 0;
    for (int i = 0; i < 4; ++i)
        aad.push_back(uint8_t(n >> (8 * i)));
    if (n)
        aad.insert(aad.end(), entropy->pbData, entropy->pbData + n);
    return aad;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

// dataOut is left untouched on failure; on success its block is the caller's to release with
// LocalFree.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR dataDescription, DATA_BLOB* optionalEntropy, PVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* dataOut)
{
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData))
        return Fail(ERROR_INVALID_PARAMETER);
    if (flags & CRYPTPROTECT_LOCAL_MACHINE) {
        QvLog("CryptProtectData: machine-wide protection is not offered, only per user");
        return Fail(ERROR_NOT_SUPPORTED);
    }
    uint8_t key[kKey];
    if (!UserKey(key))
        return FALSE;
    // Plain part: the description's length in bytes, the description (UTF-16), the data.
    std::u16string desc = dataDescription ? std::u16string(dataDescription) : std::u16string();
    std::vector<uint8_t> plain;
    uint32_t descBytes = uint32_t(desc.size() * 2);
    for (int i = 0; i < 4; ++i)
        plain.push_back(uint8_t(descBytes >> (8 * i)));
    for (char16_t c : desc) {
        plain.push_back(uint8_t(c));
        plain.push_back(uint8_t(c >> 8));
    }
    plain.insert(plain.end(), dataIn->pbData, dataIn->pbData + dataIn->cbData);

    // Three characters of description and 10 bytes of data make 4 + 6 + 10 = 20 plain bytes, and 4
    // + 12 + 20 + 16 = 52 in total.
    size_t total = kHeader + kNonce + plain.size() + kTag;
    auto* out = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, total));
    if (!out) {
        memset(key, 0, sizeof key);
        return FALSE;
    }
    out[0] = 'Q';
    out[1] = 'V';
    out[2] = 'P';
    out[3] = kVersion;
    // Each blob gets a fresh nonce: GCM loses its protection when a nonce repeats under the same
    // key, and this key is long-lived.
    if (!RandomBytes(out + kHeader, kNonce)) {
        memset(key, 0, sizeof key);
        LocalFree(out);
        return Fail(ERROR_GEN_FAILURE);
    }
    // Needs the finished header in out. GCM then takes nonce, authenticated data and text in that
    // order, and the tag comes last.
    std::vector<uint8_t> aad = Aad(out, optionalEntropy);
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, key);
    gcm_aes256_set_iv(&ctx, kNonce, out + kHeader);
    gcm_aes256_update(&ctx, aad.size(), aad.data());
    gcm_aes256_encrypt(&ctx, plain.size(), out + kHeader + kNonce, plain.data());
    gcm_aes256_digest(&ctx, kTag, out + kHeader + kNonce + plain.size());
    memset(&ctx, 0, sizeof ctx);
    memset(key, 0, sizeof key);
    memset(plain.data(), 0, plain.size());
    dataOut->cbData = DWORD(total);
    dataOut->pbData = out;
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD, DATA_BLOB* dataOut)
{
    // Cleared first, so the caller does not find a stale pointer after a failed call.
    if (description)
        *description = nullptr;
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData))
        return Fail(ERROR_INVALID_PARAMETER);
    const uint8_t* in = dataIn->pbData;
    size_t n = dataIn->cbData;
    // The smallest blob is 36 bytes, with no description and no data; this also guarantees the
    // four length bytes read further down. The length is tested first, so a null pointer with
    // length 0 never reaches memcmp.
    if (n < kHeader + kNonce + 4 + kTag || memcmp(in, "QVP", 3) != 0)
        return Fail(ERROR_INVALID_DATA);
    if (in[3] != kVersion) {
        QvLog("CryptUnprotectData: blob version %u is not known", in[3]);
        return Fail(ERROR_INVALID_DATA);
    }
    uint8_t key[kKey];
    if (!UserKey(key))
        return FALSE;
    size_t sealed = n - kHeader - kNonce - kTag;
    std::vector<uint8_t> plain(sealed);
    std::vector<uint8_t> aad = Aad(in, optionalEntropy);
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, key);
    gcm_aes256_set_iv(&ctx, kNonce, in + kHeader);
    gcm_aes256_update(&ctx, aad.size(), aad.data());
    gcm_aes256_decrypt(&ctx, sealed, plain.data(), in + kHeader + kNonce);
    uint8_t tag[kTag];
    gcm_aes256_digest(&ctx, kTag, tag);
    memset(&ctx, 0, sizeof ctx);
    memset(key, 0, sizeof key);
    bool authentic = memeql_sec(tag, in + kHeader + kNonce + sealed, kTag);
    uint32_t descBytes =
        uint32_t(plain[0]) | uint32_t(plain[1]) << 8 | uint32_t(plain[2]) << 16 | uint32_t(plain[3]) << 24;
    // Wrong entropy, another key and altered bytes end here alike. sealed is at least 4, so the
    // subtraction cannot wrap.
    if (!authentic || descBytes % 2 || descBytes > sealed - 4) {
        memset(plain.data(), 0, plain.size());
        return Fail(ERROR_INVALID_DATA);
    }
    size_t dataBytes = sealed - 4 - descBytes;
    // dataBytes may be 0, for which LocalAlloc still returns a block, so null below does mean
    // failure.
    auto* out = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, dataBytes));
    LPWSTR desc = nullptr;
    if (out && description) {
        desc = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, descBytes + 2));
        if (desc) {
            for (size_t i = 0; i < descBytes / 2; ++i)
                desc[i] = char16_t(plain[4 + 2 * i] | plain[5 + 2 * i] << 8);
            desc[descBytes / 2] = 0;
        }
    }
    if (!out || (description && !desc)) {
        LocalFree(out);
        memset(plain.data(), 0, plain.size());
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    memcpy(out, plain.data() + 4 + descBytes, dataBytes);
    memset(plain.data(), 0, plain.size());
    if (description)
        *description = desc;
    dataOut->cbData = DWORD(dataBytes);
    dataOut->pbData = out;
    return TRUE;
}
