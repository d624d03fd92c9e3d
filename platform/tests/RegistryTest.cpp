/*
 * Checks the registry functions against a store that ends up on disk under the test's own
 * temporary folder. One test writes a value of each kind, closes the key, reopens it under another
 * spelling and compares types, sizes and raw bytes. The other builds a small tree of keys and
 * deletes branches of it, checking that a neighbouring key survives. Both walk one key handle
 * through create or open, use and close, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "testing/TempFolder.h"

namespace {
class RegistryTest : public TempWorkFolder
{};
}

TEST_F(RegistryTest, ValuesKeepTheirTypesAndBytes)
{
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Quotaris Applications Register\\Quotaris\\Settings", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // Needs a registry without this key; an existing one would report that it was opened instead.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD dw = 0xA0B0C0D0;
    // The trailing blanks are part of the data: with the terminator this is 17 characters, 34
    // bytes, and all must come back.
    const char16_t text[] = u"中文 with blanks  ";
    const char16_t plain[] = u"plain";
    const BYTE bin[] = {0, 1, 0xFE, 0xFF};
    EXPECT_EQ(RegSetValueExW(key, u"Dword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Plain", 0, REG_SZ, reinterpret_cast<const BYTE*>(plain), sizeof plain),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Bin", 0, REG_BINARY, bin, 4), ERROR_SUCCESS);
    // A null name sets the key's unnamed value; the last case below reads it back under the empty
    // name.
    EXPECT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(plain), sizeof plain),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle must be refused, and nothing stored: a sixth value would also upset the
    // index 5 check further down.
    EXPECT_EQ(RegSetValueExW(key, u"Stale", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dw), 4), ERROR_INVALID_HANDLE);

    // Same path in other letter case, since key names are matched without regard to case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\quotaris applications register\\QUOTARIS\\settings", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    struct Case
    {
        const char16_t* name;
        DWORD type;
        // Compared as raw bytes, so the length and the terminators of the texts count too.
        std::basic_string<BYTE> bytes;
    } cases[] = {
        {u"dword", REG_DWORD, std::basic_string<BYTE>(reinterpret_cast<BYTE*>(&dw), 4)},
        {u"TEXT", REG_SZ, std::basic_string<BYTE>(reinterpret_cast<const BYTE*>(text), sizeof text)},
        {u"Plain", REG_SZ, std::basic_string<BYTE>(reinterpret_cast<const BYTE*>(plain), sizeof plain)},
        {u"Bin", REG_BINARY, std::basic_string<BYTE>(bin, 4)},
        {u"", REG_SZ, std::basic_string<BYTE>(reinterpret_cast<const BYTE*>(plain), sizeof plain)},
    };
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        // With no buffer the call succeeds and only reports the size needed.
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.bytes.size());
        BYTE buf[64];
        // One byte is too small for each case, the shortest being 4 bytes, so the call fails but
        // still puts the full size in small.
        DWORD small = 1;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf, &small), ERROR_MORE_DATA);
        EXPECT_EQ(small, c.bytes.size());
        size = sizeof buf;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::basic_string<BYTE>(buf, size), c.bytes);
    }
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, reinterpret_cast<BYTE*>(&dw), &size),
              ERROR_FILE_NOT_FOUND);

    WCHAR name[64];
    DWORD nameSize = 64;
    // Values are numbered in the order they were set, not by name: Dword is 0, Text is 1.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Text");
    // The call overwrites the size with the name's length, so the room in the buffer is set again
    // each time.
    nameSize = 64;
    // Five values were set, so 5 is the first index past the end.
    EXPECT_EQ(RegEnumValueW(key, 5, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegDeleteValueW(key, u"TEXT"), ERROR_SUCCESS);
    // Both spellings name one value, which the first delete already took.
    EXPECT_EQ(RegDeleteValueW(key, u"Text"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeletingTheUiKitsWorkspaceState)
{
    // What start-up does: delete the Settings and BCGPanehost subkeys with everything below them.
    HKEY key;
    // Creating a deep path also makes the missing keys above it, here Settings and BCGPanehost.
    for (const char16_t* path : {u"Software\\Q\\Quotaris\\Settings\\A", u"Software\\Q\\Quotaris\\BCGPanehost\\B\\C",
                                 u"Software\\Q\\Quotaris\\Keep"}) {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD v = 1;
        RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        RegCloseKey(key);
    }
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Q\\Quotaris", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    std::vector<std::u16string> children;
    WCHAR name[64];
    for (DWORD i = 0;; ++i) {
        // Reset on each pass, because the call replaces it with the length of the name found.
        DWORD n = 64;
        if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    // Only direct children are listed, in the order they were made; A, B and C lie deeper.
    EXPECT_EQ(children, (std::vector<std::u16string> {u"Settings", u"BCGPanehost", u"Keep"}));
    EXPECT_EQ(RegDeleteKeyW(key, u"BCGPanehost"), ERROR_ACCESS_DENIED); // it has subkeys
    // Unlike RegDeleteKeyW, this removes the key together with its subkeys.
    EXPECT_EQ(SHDeleteKeyW(key, u"Settings"), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyW(key, u"bcgpanehost"), ERROR_SUCCESS);
    EXPECT_EQ(SHDeleteKeyW(key, u"Settings"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY probe;
    // The deepest key must be gone too, not just cut off from its parent.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Q\\Quotaris\\BCGPanehost\\B\\C", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Q\\Quotaris\\Keep", 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
    EXPECT_TRUE(Exists(PathOf("config/Registry.ini")));
}
