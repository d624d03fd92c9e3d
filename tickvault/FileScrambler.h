#pragma once
// The file scrambler: the running-key XOR under which the files that ship beside the program are
// stored (the layout description StockBase.dat, the advert file ad.dat). The same operation
// scrambles and unscrambles; the key starts afresh for every file. Key and step are the setting
// FileScrambleKey of [\SysParam] (16 hexadecimal digits: the 4 key bytes, then the 4 step bytes),
// with built-in defaults that the build's scrambling tool uses as well.
#include <cstddef>
#include <cstdint>

#include "platform/AfxString.h"
#include "tickvault/TickvaultApi.h"

class TICKVAULT_API CFileScrambler
{
public:
    // Key and step from the settings (or the defaults).
    CFileScrambler();
    CFileScrambler(const uint8_t key[4], const uint8_t step[4]);

    // Scrambles or unscrambles bytes in place, going on from where the last call stopped.
    void Apply(uint8_t* data, size_t length);

    // The defaults, and the setting's text of a key and step; false for a malformed text.
    static void GetDefault(uint8_t key[4], uint8_t step[4]);
    static bool ParseKey(const CString& text, uint8_t key[4], uint8_t step[4]);

private:
    uint8_t m_key[4];
    uint8_t m_step[4];
    size_t m_pos = 0;
};

// Reads and unscrambles a whole file into text: UTF-16 when it opens with the byte-order mark
// FF FE (the mark is dropped), else text of the ANSI code page. False when the file cannot be
// opened or read (text untouched), or when the text is much shorter than the file (not text).
TICKVAULT_API bool ReadScrambledText(LPCWSTR path, CString& text);
