/*
 * Decides whether files fetched by the updater may be used, in a chain that runs from a public key
 * to the bytes on disk. A manifest counts once its Ed25519 signature verifies under the configured
 * key, and the sha256 it lists is then compared with the hash of the file itself. The check of the
 * staged updater joins both steps and tries two manifests in turn. Failures come back as false,
 * and no state is kept between calls.
 */
#include "patchwell/UpdateVerify.h"

#include <nettle/base64.h>
#include <nettle/eddsa.h>
#include <nettle/sha2.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "patchwell/PatchwellHelper.h"
#include "patchwell/UpdateManifest.h"
#include "platform/Conversions.h"
#include "platform/Log.h"

bool Base64Decode(const std::string& text, std::string& bytes)
{
    std::string clean;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            clean.push_back(c);
    // The macro gives an upper bound, so the buffer is cut to the real count at the end: 88
    // characters ending in "==" have a bound of 66 and decode to 64 bytes.
    bytes.assign(BASE64_DECODE_LENGTH(clean.size()), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t n = bytes.size();
    // The final call fails for text that stops inside a group of four characters.
    if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(bytes.data()), clean.size(), clean.data()) ||
        !base64_decode_final(&ctx))
        return false;
    bytes.resize(n);
    return true;
}

bool Sha256OfFile(const std::string& path, uint64_t maxBytes, uint8_t digest[32])
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    sha256_ctx ctx;
    sha256_init(&ctx);
    uint8_t buffer[65536];
    uint64_t total = 0;
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        total += n;
        // A file of exactly maxBytes passes; one byte more fails and leaves digest unwritten.
        if (total > maxBytes) {
            ok = false;
            break;
        }
        sha256_update(&ctx, n, buffer);
    }
    // A read error ends the loop just as the end of the file does, so it is asked for here;
    // otherwise the hash of a partial file would count.
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    if (ok)
        sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    return ok;
}

bool FileMatchesSha256(const std::string& path, const CString& hex, uint64_t maxBytes)
{
    uint8_t want[32], got[32];
    return ParseSha256(hex, want) && Sha256OfFile(path, maxBytes, got) && std::equal(want, want + 32, got);
}

bool VerifyManifestSignature(const std::string& iniPath, const std::string& sigPath, const CString& publicKey)
{
    std::string key, signature;
    if (publicKey.IsEmpty() || !Base64Decode(QvToUtf8(publicKey), key) || key.size() != ED25519_KEY_SIZE) {
        QvLog("patchwell: no usable update public key (UpdatePublicKey); nothing is trusted");
        return false;
    }
    auto readAll = [](const std::string& path, size_t limit, std::string& out) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::ostringstream all;
        all << in.rdbuf();
        out = all.str();
        return out.size() <= limit;
    };
    std::string manifest, sigText;
    if (!readAll(iniPath, 16u << 20, manifest) || !readAll(sigPath, 4096, sigText))
        return false;
    // The verify call takes no length for key or signature, so both sizes must be settled before
    // it reads them.
    if (!Base64Decode(sigText, signature) || signature.size() != ED25519_SIGNATURE_SIZE)
        return false;
    return ed25519_sha512_verify(reinterpret_cast<const uint8_t*>(key.data()), manifest.size(),
                                 reinterpret_cast<const uint8_t*>(manifest.data()),
                                 reinterpret_cast<const uint8_t*>(signature.data())) != 0;
}

bool PatchwellVouchesForStagedUpdater(LPCWSTR programFolder)
{
    CString work = programFolder;
    CString staged = work + u"\\Update\\Update.exe";
    const CString manifests[] = {work + u"\\Patchwell.ini", work + u"\\Update\\Patchwell.ini"};
    const CString key = CPatchwellHelper::PublicKey();
    // A manifest that fails its signature or lists another hash only moves the loop on to the next
    // one.
    for (const CString& ini : manifests) {
        std::string native = CPatchwellHelper::Native(ini);
        if (!VerifyManifestSignature(native, native + ".sig", key))
            continue;
        CString hash;
        if (ReadSha256(ini, CPatchwellHelper::LIVE_UPDATE, hash) &&
            FileMatchesSha256(CPatchwellHelper::Native(staged), hash, CPatchwellHelper::MaxBytes()))
            return true;
    }
    QvLog("patchwell: Update\\Update.exe is not vouched for by a signed manifest; it is not moved");
    return false;
}
