#pragma once
// The local heap that system calls hand their allocated results from (CryptProtectData,
// FormatMessage with FORMAT_MESSAGE_ALLOCATE_BUFFER); the caller frees them with LocalFree.
#include "platform/WinTypes.h"

typedef void* HLOCAL;
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Only fixed memory: the result is the block's address.
PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success.
PLATFORM_API HLOCAL LocalFree(HLOCAL memory);
