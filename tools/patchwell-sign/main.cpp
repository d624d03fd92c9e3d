// patchwell-sign: the update server's side of the signed manifest.
//   patchwell-sign keygen <private-key-file> <public-key-file>
//   patchwell-sign hash <manifest> <folder>    writes "sha256" into every section whose file
//                                               (folder/dir/name) exists, as installed
//   patchwell-sign sign <manifest> <private-key-file>   writes <manifest>.sig
// Keys and signatures are base64 text. The private key file is created with mode 0600.
#include <fcntl.h>
#include <nettle/base64.h>
#include <nettle/eddsa.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets ok to false when the file can't be opened. An empty file still counts as read, because
// inserting nothing marks the output stream as failed, not the input.
std::string ReadAll(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    ok = bool(in);
    return all.str();
}

// The mode counts only when open creates the file; an existing one is emptied and keeps its
// permissions.
bool WriteAll(const std::string& path, const std::string& bytes, mode_t mode)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    // A short write counts as failure. In the return below close comes first, so the descriptor is
    // released even when the write failed.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && ok;
}

// Padded base64 without a line end; callers add the newline. A 32-byte key becomes 44 characters,
// a 64-byte signature 88.
std::string Encode(const uint8_t* data, size_t n)
{
    std::string out(BASE64_ENCODE_RAW_LENGTH(n), '\0');
    base64_encode_raw(out.data(), n, data);
    return out;
}

// Trailing line ends and spaces go first, since KeyGen ends its files with a newline.
bool Decode(std::string text, std::string& out)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // This is an upper bound: 44 characters reserve 33 bytes, and the resize at the end cuts them
    // to the 32 decoded.
    out.assign(BASE64_DECODE_LENGTH(text.size()), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t n = out.size();
    // The final call rejects text that stops in the middle of a group, which the update alone
    // accepts.
    if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(out.data()), text.size(), text.data()) ||
        !base64_decode_final(&ctx))
        return false;
    out.resize(n);
    return true;
}

std::string HexSha256(const std::string& bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t d[32];
    sha256_digest(&ctx, 32, d);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        // High half first, so 0xA5 gives "a5"; the result is 64 lower-case digits.
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return s;
}

// The trailing '\r' matters: getline leaves it on every line of a CRLF manifest, and the test for
// a closing ']' would miss it. A blank line gives an empty string.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::string Lower(std::string s)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    for (char& c : s)
        c = char(std::tolower(uint8_t(c)));
    return s;
}

// The private key is 32 random bytes and the public key is computed from it. The private file is
// written first, so it can remain when writing the public one fails.
int KeyGen(const std::string& privPath, const std::string& pubPath)
{
    uint8_t priv[ED25519_KEY_SIZE], pub[ED25519_KEY_SIZE];
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(priv), sizeof priv))
        return 1;
    ed25519_sha512_public_key(pub, priv);
    if (!WriteAll(privPath, Encode(priv, sizeof priv) + "\n", 0600) ||
        !WriteAll(pubPath, Encode(pub, sizeof pub) + "\n", 0644))
        return 1;
    return 0;
}

// Rewrites the manifest line by line: a section's old "sha256" goes, a new one follows its header.
int Hash(const std::string& manifest, const std::string& folder)
{
    bool ok;
    std::string text = ReadAll(manifest, ok);
    if (!ok)
        return 1;
    // The header keeps its brackets for writing back; the name is the text between them and also
    // the file's name on disk.
    struct Section
    {
        std::string header, name;
        std::vector<std::string> lines;
    };
    // Starts with one section without a header, so lines before the first header have a place and
    // back() is valid from the first line.
    std::vector<Section> sections(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            sections.push_back({t, t.substr(1, t.size() - 2), {}});
            continue;
        }
        size_t eq = t.find('=');
        // Matches whatever the case and spacing, so " SHA256 = ab" goes too. Dropping old hashes
        // here keeps a second run from piling them up.
        if (eq != std::string::npos && Lower(Trim(t.substr(0, eq))) == "sha256")
            continue;
        sections.back().lines.push_back(Trim(line));
    }
    std::string out;
    for (const Section& s : sections) {
        if (!s.header.empty()) {
            out += s.header + "\r\n";
            std::string dir;
            for (const std::string& l : s.lines) {
                size_t eq = l.find('=');
                // If a section has several "dir" lines, the last one wins.
                if (eq != std::string::npos && Lower(Trim(l.substr(0, eq))) == "dir")
                    dir = Trim(l.substr(eq + 1));
            }
            // Only the copy used for the lookup changes; the manifest line keeps its backslashes.
            // With dir=bin\x and section [a.dll] the path is folder/bin/x/a.dll.
            for (char& c : dir)
                if (c == '\\')
                    c = '/';
            std::string path = folder + "/" + (dir.empty() ? "" : dir + "/") + s.name;
            bool found;
            std::string bytes = ReadAll(path, found);
            // A section whose file is not found ends up with no hash at all, as its old one is
            // already gone. That is only reported: Hash goes on and can still return 0.
            if (found)
                out += "sha256=" + HexSha256(bytes) + "\r\n";
            else
                std::cerr << "patchwell-sign: no file " << path << " for [" << s.name << "]\n";
        }
        // Blank lines are dropped and each line ends in CRLF, whatever the input used.
        for (const std::string& l : s.lines)
            if (!l.empty())
                out += l + "\r\n";
    }
    return WriteAll(manifest, out, 0644) ? 0 : 1;
}

// Signs the manifest's exact bytes, line ends included, so Hash has to run before it and any later
// change needs a new signature.
int Sign(const std::string& manifest, const std::string& privPath)
{
    bool ok1, ok2;
    std::string text = ReadAll(manifest, ok1), keyText = ReadAll(privPath, ok2), priv;
    // The size must be checked here, because the ed25519 calls take a bare pointer and read 32
    // bytes.
    if (!ok1 || !ok2 || !Decode(keyText, priv) || priv.size() != ED25519_KEY_SIZE) {
        std::cerr << "patchwell-sign: cannot read the manifest or the private key\n";
        return 1;
    }
    uint8_t pub[ED25519_KEY_SIZE], sig[ED25519_SIGNATURE_SIZE];
    const uint8_t* k = reinterpret_cast<const uint8_t*>(priv.data());
    // Signing needs the public key as well; deriving it means the command takes only one key file.
    ed25519_sha512_public_key(pub, k);
    ed25519_sha512_sign(pub, k, text.size(), reinterpret_cast<const uint8_t*>(text.data()), sig);
    return WriteAll(manifest + ".sig", Encode(sig, sizeof sig) + "\n", 0644) ? 0 : 1;
}

} // namespace

// Exit codes: 0 for success, 1 when a command fails, 2 for a wrong command or number of arguments.
int main(int argc, char** argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "keygen" && argc == 4)
        return KeyGen(argv[2], argv[3]);
    if (cmd == "hash" && argc == 4)
        return Hash(argv[2], argv[3]);
    if (cmd == "sign" && argc == 4)
        return Sign(argv[2], argv[3]);
    std::cerr
        << "usage: patchwell-sign keygen <private> <public> | hash <manifest> <folder> | sign <manifest> <private>\n";
    return 2;
}
