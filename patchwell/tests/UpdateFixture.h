/*
 * Gives an updater test its own program folder, a running HTTP server and signed input. Section
 * values become manifest text in ManifestText, Sign signs exactly those bytes, and ServerManifest
 * or Installed stores text and signature on the server side or in the program folder. MakeZip
 * packs ZipEntry values into archives. The fixture's m_http supplies the host and port for both
 * the settings file and Url(), so SetUp must have created it before either is used. g_UpdateHelper
 * is global and is reset around each test and after each settings change.
 */
#pragma once
// A temporary program folder with its update folder and settings, quotesim's HTTP side serving
// a server folder ("server/Patchwell/..."), and helpers that write signed manifests and ZIP
// archives the way the update server's tools do.
#include <minizip/zip.h>
#include <nettle/base64.h>
#include <nettle/eddsa.h>
#include <nettle/sha2.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "patchwell/PatchwellHelper.h"
#include "testing/TempFolder.h"
#include "tools/quotesim/HttpSide.h"

namespace pwtest {

// Binary mode keeps CR LF and other bytes as they are, which hashes and signatures depend on. A
// file that cannot be opened gives an empty string.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The raw length counts padding but no terminator: a 64-byte signature gives 88 characters.
inline std::string Base64(const std::string& bytes)
{
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return out;
}

// The buffer is sized by an upper bound and then cut to the count the decoder reports. For
// example, 44 characters with one padding sign get room for 33 bytes and decode to 32.
inline std::string Unbase64(const std::string& text)
{
    std::string t = Trimmed(text), out(BASE64_DECODE_LENGTH(t.size()), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t n = out.size();
    base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(out.data()), t.size(), t.data());
    out.resize(n);
    return out;
}

// Writes lowercase digits, high half of each byte first: 0xAB becomes "ab".
inline std::string Sha256Hex(const std::string& bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t d[32];
    sha256_digest(&ctx, 32, d);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return s;
}

inline std::string KeyFile(const char* name) { return ReadText(std::string(PATCHWELL_TEST_KEYS) + "/" + name); }

// base64 signature of bytes under a base64 private key.
inline std::string Sign(const std::string& bytes, const std::string& privateKey)
{
    // The key file holds only the private key, while nettle's signing call also takes the public
    // key, so that is derived first.
    std::string k = Unbase64(privateKey);
    uint8_t pub[32], sig[64];
    ed25519_sha512_public_key(pub, reinterpret_cast<const uint8_t*>(k.data()));
    ed25519_sha512_sign(pub, reinterpret_cast<const uint8_t*>(k.data()), bytes.size(),
                        reinterpret_cast<const uint8_t*>(bytes.data()), sig);
    return Base64(std::string(reinterpret_cast<char*>(sig), 64)) + "\n";
}

// One ZIP entry as the server's packer would write it (or a harmful one).
struct ZipEntry
{
    // The default mode, 0100644, is a regular file its owner may write and others may read.
    ZipEntry(std::string n, std::string d, unsigned m = 0100644, bool e = false)
        : name(std::move(n)), data(std::move(d)), mode(m), encrypted(e)
    {}
    std::string name;
    std::string data;
    unsigned mode; // a link: 0120777
    bool encrypted;
};

// Returns void because ASSERT_TRUE needs it; a failed open leaves this function only, not the
// calling test. Names go in unchanged and in the given order, so a test can store unusual paths or
// duplicates.
inline void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(z != nullptr) << path;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info {};
        // The upper 16 bits of the external attributes carry the Unix mode: 0100644 is 0x81A4 and
        // is stored as 0x81A40000.
        info.external_fa = uLong(e.mode) << 16;
        // Made by Unix (3), so the mode is read back.
        zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, e.encrypted ? "pw" : nullptr, 0, (3 << 8) | 20, 0,
                                0);
        zipWriteInFileInZip(z, e.data.data(), unsigned(e.data.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

// A manifest section as the tests write it; sha256 "" means: of `content`; "-" none at all.
struct Section
{
    Section(std::string n, int seq = 1, std::string d = "", std::string z = "", std::string c = "", std::string h = "")
        : name(std::move(n)),
          sequence(seq),
          dir(std::move(d)),
          zip(std::move(z)),
          content(std::move(c)),
          sha256(std::move(h))
    {}
    std::string name;
    int sequence;
    std::string dir;
    std::string zip;
    std::string content;
    std::string sha256;
};

// Section("a.dll", 2) gives [a.dll], sequence=2 and the hash of empty content, each ending in CR
// LF; empty dir and zip values leave out their lines.
inline std::string ManifestText(const std::vector<Section>& sections)
{
    std::string out;
    for (const Section& s : sections) {
        out += "[" + s.name + "]\r\nsequence=" + std::to_string(s.sequence) + "\r\n";
        if (!s.dir.empty())
            out += "dir=" + s.dir + "\r\n";
        if (!s.zip.empty())
            out += "zip=" + s.zip + "\r\n";
        // A given sha256 is written as it stands, so a test can state a hash that does not match
        // the content.
        if (s.sha256 != "-")
            out += "sha256=" + (s.sha256.empty() ? Sha256Hex(s.content) : s.sha256) + "\r\n";
    }
    return out;
}

class UpdateFixture : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        setenv("QUOTARIS_HOME", Path().c_str(), 1);
        g_UpdateHelper.Reset();
        CPatchwellHelper::SetWaitPercentForTests(0);
        std::filesystem::create_directories(PathOf("Update"));
        std::filesystem::create_directories(PathOf("config"));
        std::filesystem::create_directories(PathOf("server/Patchwell"));
        m_http = std::make_unique<quotesim::HttpSide>(PathOf("server"));
        ASSERT_TRUE(m_http->Start());
        // Comes last because WriteSettings asks the running server for its host and port.
        WriteSettings(Trimmed(KeyFile("update.pub")));
    }
    void TearDown() override
    {
        // The server stops before the base class tears down the folder it serves from.
        m_http->Stop();
        g_UpdateHelper.Reset();
        unsetenv("QUOTARIS_HOME");
        TempWorkFolder::TearDown();
    }

    // A test may call this again to change the key. The extra text follows directly after the
    // [\SysParam] entries, so it belongs to that section unless it opens another. The helper is
    // reset after the write, so it starts afresh with the new file in place.
    void WriteSettings(const std::string& publicKey, const std::string& extra = "")
    {
        WriteBytes(PathOf("config/QuotarisSys.ini"), "[\\SysParam]\r\nUpdateServer=" + m_http->HostPort() +
                                                         "\r\nUpdatePublicKey=" + publicKey + "\r\n" + extra);
        g_UpdateHelper.Reset();
    }
    // A file on the server under Patchwell/.
    void ServerFile(const std::string& rel, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(PathOf("server/Patchwell/" + rel)).parent_path());
        WriteBytes(PathOf("server/Patchwell/" + rel), bytes);
    }
    // The server's manifest, signed by the test key (or another, or none).
    void ServerManifest(const std::vector<Section>& sections, const char* key = "update.key")
    {
        std::string text = ManifestText(sections);
        ServerFile("Patchwell.ini", text);
        // Drops the signature of an earlier call, so a null key really leaves the manifest
        // unsigned and not paired with a stale signature.
        std::filesystem::remove(PathOf("server/Patchwell/Patchwell.ini.sig"));
        if (key)
            ServerFile("Patchwell.ini.sig", Sign(text, KeyFile(key)));
    }
    // Makes the program folder look as if these sections had already been installed: a manifest
    // signed with update.key, plus the content of the listed files.
    void Installed(const std::vector<Section>& sections)
    {
        std::string text = ManifestText(sections);
        WriteBytes(PathOf("Patchwell.ini"), text);
        WriteBytes(PathOf("Patchwell.ini.sig"), Sign(text, KeyFile("update.key")));
        for (const Section& s : sections) {
            // Update.exe stays listed in the manifest, but no file is written for it.
            if (s.name == "Update.exe")
                continue;
            // A section a.dll with dir "lang" lands in lang/a.dll; without a dir it lies directly
            // in the program folder.
            std::string rel = s.dir.empty() ? s.name : s.dir + "/" + s.name;
            std::filesystem::create_directories(std::filesystem::path(PathOf(rel)).parent_path());
            WriteBytes(PathOf(rel), s.content);
        }
    }
    // Mirrors ServerFile: the same rel names the stored file and its address.
    std::string Url(const std::string& rel) const { return "http://" + m_http->HostPort() + "/Patchwell/" + rel; }

    std::unique_ptr<quotesim::HttpSide> m_http;
};

} // namespace pwtest
