/*
 * Answers FormatMessageW from a fixed table of Chinese texts keyed by error code, system and
 * WinInet codes alike. The call rejects the flags it cannot serve, looks the code up, appends a
 * line break, and delivers the text in a block it allocates or in the caller's own buffer. A
 * result of 0 means failure, with the reason in the thread's last error; otherwise it is the
 * length in UTF-16 units without the terminator.
 */
#include "platform/ErrorText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/LastError.h"
#include "platform/Log.h"
#include "platform/WinInet.h"

namespace {

struct Text
{
    DWORD code;
    const char16_t* text;
};

const Text kTexts[] = {
    {ERROR_SUCCESS, u"操作成功完成。"},
    {ERROR_INVALID_FUNCTION, u"函数不正确。"},
    {ERROR_FILE_NOT_FOUND, u"系统找不到指定的文件。"},
    {ERROR_PATH_NOT_FOUND, u"系统找不到指定的路径。"},
    {ERROR_TOO_MANY_OPEN_FILES, u"系统无法打开文件。"},
    {ERROR_ACCESS_DENIED, u"拒绝访问。"},
    {ERROR_INVALID_HANDLE, u"句柄无效。"},
    {ERROR_NOT_ENOUGH_MEMORY, u"存储空间不足，无法处理此命令。"},
    {ERROR_INVALID_DATA, u"数据无效。"},
    {ERROR_OUTOFMEMORY, u"存储空间不足，无法完成此操作。"},
    {ERROR_WRITE_FAULT, u"系统无法写入指定的设备。"},
    {ERROR_READ_FAULT, u"系统无法从指定的设备上读取。"},
    {ERROR_SHARING_VIOLATION, u"另一个程序正在使用此文件，进程无法访问。"},
    {ERROR_LOCK_VIOLATION, u"另一个程序已锁定文件的一部分，进程无法访问。"},
    {ERROR_HANDLE_EOF, u"已到文件结尾。"},
    {ERROR_HANDLE_DISK_FULL, u"磁盘已满。"},
    {ERROR_NOT_SUPPORTED, u"不支持该请求。"},
    {ERROR_FILE_EXISTS, u"文件存在。"},
    {ERROR_INVALID_PARAMETER, u"参数错误。"},
    {ERROR_DISK_FULL, u"磁盘空间不足。"},
    {ERROR_INSUFFICIENT_BUFFER, u"传递给系统调用的数据区域太小。"},
    {ERROR_INVALID_NAME, u"文件名、目录名或卷标语法不正确。"},
    {ERROR_DIR_NOT_EMPTY, u"目录不是空的。"},
    {ERROR_ALREADY_EXISTS, u"当文件已存在时，无法创建该文件。"},
    {ERROR_FILENAME_EXCED_RANGE, u"文件名或扩展名太长。"},
    {ERROR_OPERATION_ABORTED, u"由于线程退出或应用程序请求，已中止 I/O 操作。"},
    {ERROR_TIMEOUT, u"这个操作返回因为超时期限已过。"},
    {ERROR_INTERNET_OUT_OF_HANDLES, u"无法再分配 Internet 句柄。"},
    {ERROR_INTERNET_TIMEOUT, u"操作超时。"},
    {ERROR_INTERNET_INTERNAL_ERROR, u"出现了内部错误。"},
    {ERROR_INTERNET_INVALID_URL, u"URL 无效。"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, u"无法识别 URL 的协议。"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"无法解析服务器名称或地址。"},
    {ERROR_INTERNET_INVALID_OPTION, u"选项无效。"},
    {ERROR_INTERNET_BAD_OPTION_LENGTH, u"选项长度不正确。"},
    {ERROR_INTERNET_INVALID_OPERATION, u"不能对此句柄执行该操作。"},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"操作已取消。"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, u"句柄类型对此操作不正确。"},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE, u"句柄的当前状态不允许此操作。"},
    {ERROR_INTERNET_CANNOT_CONNECT, u"无法与服务器建立连接。"},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"与服务器的连接意外中止。"},
    {ERROR_INTERNET_CONNECTION_RESET, u"与服务器的连接被重置。"},
    {ERROR_INTERNET_INVALID_CA, u"证书颁发机构无效或不正确。"},
    {ERROR_INTERNET_SECURE_FAILURE, u"出现了安全错误。"},
    {ERROR_HTTP_HEADER_NOT_FOUND, u"找不到所请求的标头。"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, u"服务器的响应无效或无法识别。"},
    {ERROR_HTTP_INVALID_QUERY_REQUEST, u"对 HTTP 服务器的查询无效。"},
    {ERROR_HTTP_REDIRECT_FAILED, u"重定向失败。"},
};

} // namespace

// The module, language and insert arguments are unnamed and ignored, so a request for a module's
// text is answered from the same table as one for the system's.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*)
{
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        QvLog("FormatMessage: texts from a string are not offered, only the system's");
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!(flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* found = nullptr;
    // There is no break, so a later entry would win over an earlier one with the same code.
    for (const Text& t : kTexts)
        if (t.code == messageId)
            found = t.text;
    if (!found) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::u16string text = found;
    text += u"\r\n";
    // Counts the line break but not the terminator: the five characters of the ERROR_INVALID_DATA
    // text give 7, so a caller's buffer needs room for 8.
    DWORD n = DWORD(text.size());
    // In this mode buffer is really the address of the caller's pointer, which receives the new
    // block; the caller releases it with LocalFree.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Here size is a minimum for the block, not a limit on the text.
        DWORD chars = std::max(n + 1, size);
        auto* out = static_cast<LPWSTR>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
        // LocalAlloc has already set the last error.
        if (!out)
            return 0;
        memcpy(out, text.c_str(), (n + 1) * sizeof(WCHAR));
        *reinterpret_cast<LPWSTR*>(buffer) = out;
        return n;
    }
    // Too small a buffer is refused and left untouched rather than filled with a cut text.
    if (!buffer || size < n + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, text.c_str(), (n + 1) * sizeof(WCHAR));
    return n;
}
