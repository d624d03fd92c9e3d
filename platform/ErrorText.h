#pragma once
// The system's texts for error codes (FormatMessage from the system), for the messages that show
// "the system's text for the last error": the file, memory and parameter errors the platform sets
// and WinINet's codes, in the user's language of this program (Chinese), each ending in CR LF.
#include <cstdarg>

#include "platform/LocalMemory.h"
#include "platform/WinTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu
#define ERROR_MR_MID_NOT_FOUND 317L
#ifndef MAKELANGID
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#endif

// FORMAT_MESSAGE_FROM_SYSTEM (or FROM_HMODULE, whatever the module: WinINet's texts are here
// too) with the message id; the language is not looked at. The texts have no inserts. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really an LPWSTR* that receives a LocalAlloc'ed
// text. Returns the characters written without the zero, or 0: ERROR_MR_MID_NOT_FOUND for a code
// without a text, ERROR_INSUFFICIENT_BUFFER, or ERROR_NOT_SUPPORTED for texts from a string.
PLATFORM_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                                  DWORD size, va_list* arguments);
#define FormatMessage FormatMessageW
