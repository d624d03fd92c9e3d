// The system's texts for error codes, as the download and update messages show them after a
// failed WinINet or file call: allocated or into the caller's buffer, a code without a text.
#include <gtest/gtest.h>

#include <string>

#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/WinInet.h"

TEST(ErrorText, SystemTextsOfFileAndInternetErrors)
{
    struct Case
    {
        DWORD code;
        const char16_t* text;
    } cases[] = {
        {ERROR_INTERNET_TIMEOUT, u"操作超时。\r\n"},
        {ERROR_INTERNET_CANNOT_CONNECT, u"无法与服务器建立连接。\r\n"},
        {ERROR_FILE_NOT_FOUND, u"系统找不到指定的文件。\r\n"},
        {ERROR_ACCESS_DENIED, u"拒绝访问。\r\n"},
    };
    for (const Case& c : cases) {
        LPWSTR text = nullptr;
        DWORD n =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, c.code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPWSTR)&text, 0, nullptr);
        ASSERT_NE(text, nullptr) << c.code;
        EXPECT_EQ(std::u16string(text), std::u16string(c.text));
        EXPECT_EQ(n, std::u16string(c.text).size());
        LocalFree(text);
    }
    WCHAR buf[64];
    EXPECT_EQ(
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INTERNET_NAME_NOT_RESOLVED, 0, buf, 64, nullptr),
        std::u16string(u"无法解析服务器名称或地址。\r\n").size());
    WCHAR small[4];
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 4, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // No text: the caller shows its own ("Cannot get last error string.").
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buf, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, buf, 64, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}
