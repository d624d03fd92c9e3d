// Per-user data protection: a round trip with its description, the key file made 0600 on first
// use, every changed byte refused, a blob of another user's key or other entropy refused, and a
// key file that is not a private key never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/DataProtection.h"
#include "platform/LastError.h"
#include "testing/TempFolder.h"

namespace {

// Points XDG_CONFIG_HOME into the test's temporary folder, so keys are made there and not in the
// real user's configuration. Each folder name passed to UseConfig plays a separate user with a key
// of its own.
class DataProtection : public TempWorkFolder
{
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        const char* old = getenv("XDG_CONFIG_HOME");
        // Remembers whether the variable was set at all, so that TearDown can tell an empty value
        // from a missing one. The text is copied because setenv may invalidate the pointer from
        // getenv.
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        UseConfig("config-a");
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        TempWorkFolder::TearDown();
    }
    void UseConfig(const std::string& name) { setenv("XDG_CONFIG_HOME", PathOf(name).c_str(), 1); }
    std::string KeyPath(const std::string& name) { return PathOf(name + "/quotaris/protect.key"); }

    // Returns the sealed bytes, or an empty string when the call fails. Without entropy a null
    // pointer is passed, not an empty blob.
    static std::string Protect(const std::string& secret, const char16_t* entropy = nullptr)
    {
        DATA_BLOB in {DWORD(secret.size()), (BYTE*)secret.data()};
        std::u16string e = entropy ? entropy : u"";
        // The size is in bytes: u"salt" has four UTF-16 units and so counts as 8.
        DATA_BLOB ent {DWORD(e.size() * 2), (BYTE*)e.data()};
        DATA_BLOB out {};
        if (!CryptProtectData(&in, u"SavedEncrpt", entropy ? &ent : nullptr, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &out))
            return {};
        std::string blob((const char*)out.pbData, out.cbData);
        LocalFree(out.pbData);
        return blob;
    }
    // The secret, or "<refused>" with the last error kept.
    static std::string Unprotect(const std::string& blob, const char16_t* entropy = nullptr,
                                 std::u16string* description = nullptr)
    {
        DATA_BLOB in {DWORD(blob.size()), (BYTE*)blob.data()};
        std::u16string e = entropy ? entropy : u"";
        DATA_BLOB ent {DWORD(e.size() * 2), (BYTE*)e.data()};
        DATA_BLOB out {};
        LPWSTR desc = nullptr;
        if (!CryptUnprotectData(&in, &desc, entropy ? &ent : nullptr, nullptr, nullptr, 0, &out))
            return "<refused>";
        std::string secret((const char*)out.pbData, out.cbData);
        if (description)
            *description = desc;
        // The secret and its description are separate allocations, and both have been copied by
        // now.
        LocalFree(out.pbData);
        LocalFree(desc);
        return secret;
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

} // namespace

TEST_F(DataProtection, RoundTripAndTheKeyFileIsPrivate)
{
    const std::string secret = "p\xc3\xa4ss \xe5\xaf\x86\xe7\xa0\x81 12";
    std::string blob = Protect(secret);
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(blob.substr(0, 4), std::string("QVP\x01", 4));
    EXPECT_EQ(blob.find(secret), std::string::npos);
    std::u16string desc;
    EXPECT_EQ(Unprotect(blob, nullptr, &desc), secret);
    EXPECT_EQ(desc, u"SavedEncrpt");
    // A failed Protect would return "", which Unprotect answers with "<refused>", so this passes
    // only if an empty secret really was sealed and opened.
    EXPECT_EQ(Unprotect(Protect("")), "");

    struct stat st;
    // The first Protect above created this file and its folder.
    ASSERT_EQ(stat(KeyPath("config-a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat(PathOf("config-a/quotaris").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A fresh nonce each time: the same secret never gives the same blob; the key stays.
    std::string key = ReadBytes(KeyPath("config-a"));
    EXPECT_NE(Protect(secret), blob);
    EXPECT_EQ(ReadBytes(KeyPath("config-a")), key);
}

TEST_F(DataProtection, ChangedShortOrForeignBlobsAreRefused)
{
    std::string blob = Protect("secret-password");
    ASSERT_FALSE(blob.empty());
    // Flips the lowest bit of each byte in turn, header included, so no part of the blob may go
    // unchecked.
    for (size_t i = 0; i < blob.size(); ++i) {
        std::string bad = blob;
        bad[i] ^= 0x01;
        EXPECT_EQ(Unprotect(bad), "<refused>") << "byte " << i;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    }
    EXPECT_EQ(Unprotect(blob.substr(0, blob.size() - 1)), "<refused>");
    EXPECT_EQ(Unprotect(blob.substr(0, 10)), "<refused>");
    EXPECT_EQ(Unprotect(""), "<refused>");
    // The older stored form (eight-byte cipher blocks) is not a protected blob.
    EXPECT_EQ(Unprotect(std::string("\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8)), "<refused>");

    // Entropy is part of the seal.
    std::string withEntropy = Protect("pw", u"salt");
    EXPECT_EQ(Unprotect(withEntropy, u"salt"), "pw");
    EXPECT_EQ(Unprotect(withEntropy, u"other"), "<refused>");
    // Leaving the entropy out is refused just like giving the wrong one.
    EXPECT_EQ(Unprotect(withEntropy), "<refused>");

    // Another user's key (another config folder) cannot open it.
    UseConfig("config-b");
    // The switch works within one process, so the key must be looked up through the environment
    // again and not carried over from config-a.
    EXPECT_EQ(Unprotect(blob), "<refused>");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    UseConfig("config-a");
    // The refusal under the other folder has left the first key usable.
    EXPECT_EQ(Unprotect(blob), "secret-password");
}

TEST_F(DataProtection, AnUnusableKeyFileIsNeverReplaced)
{
    // Each case breaks one rule only: 31 bytes with the right mode, then the right 32 bytes with a
    // mode that lets others read them.
    struct Case
    {
        const char* name;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"short", std::string(31, 'k'), 0600},
        {"readable by others", std::string(32, 'k'), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseConfig(c.name);
        // Both folders are made private here, so that the key file alone is the reason for the
        // refusal.
        mkdir(PathOf(c.name).c_str(), 0700);
        mkdir(PathOf(std::string(c.name) + "/quotaris").c_str(), 0700);
        WriteBytes(KeyPath(c.name), c.bytes);
        // Sets the mode explicitly, since the one a new file gets depends on the umask.
        chmod(KeyPath(c.name).c_str(), c.mode);
        EXPECT_EQ(Protect("x"), "");
        // Overwriting the file would lose the old key, and with it every blob sealed under it.
        EXPECT_EQ(ReadBytes(KeyPath(c.name)), c.bytes);
    }
    // Back to a folder without a bad key file, so the failure below comes from the flag: keys
    // belong to a user, and machine-wide protection is not offered.
    UseConfig("config-a");
    DATA_BLOB in {1, (BYTE*)"x"}, out {};
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}
