// scramble [--utf16] [--key HEX16] IN OUT
// Makes a file that ReadScrambledText reads back as IN's text. IN is UTF-8; it is written as text
// of the ANSI code page, or with --utf16 as UTF-16 after the byte-order mark. The key and step are
// the program's defaults unless --key gives the 16 hexadecimal digits of FileScrambleKey.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "tickvault/FileScrambler.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: scramble [--utf16] [--key HEX16] IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool utf16 = false;
    std::string keyText;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--utf16")
            utf16 = true;
        else if (arg == "--key" && i + 1 < argc)
            keyText = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            files.push_back(arg);
    }
    if (files.size() != 2)
        return Usage();

    uint8_t key[4], step[4];
    CFileScrambler::GetDefault(key, step);
    if (!keyText.empty() && !CFileScrambler::ParseKey(QvFromUtf8(keyText), key, step)) {
        std::fprintf(stderr, "scramble: --key wants 16 hexadecimal digits\n");
        return 2;
    }

    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scramble: cannot read %s\n", files[0].c_str());
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CString text = QvFromUtf8(source);

    std::string bytes;
    if (utf16) {
        bytes = "\xFF\xFE";
        for (int i = 0; i < text.GetLength(); ++i) {
            const char16_t c = text[i];
            bytes += char(c & 0xFF);
            bytes += char(c >> 8);
        }
    } else {
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, &lossy);
        bytes.assign((size_t)n, '\0');
        WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), bytes.data(), n, nullptr, &lossy);
        if (lossy) {
            std::fprintf(stderr, "scramble: %s holds characters the ANSI code page lacks; use --utf16\n",
                         files[0].c_str());
            return 1;
        }
    }
    CFileScrambler(key, step).Apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());

    const qv::FilePiece piece {bytes.data(), bytes.size()};
    if (!qv::ReplaceFileContents(qv::SystemPath(files[1]).c_str(), &piece, 1)) {
        std::fprintf(stderr, "scramble: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
