#pragma once
// The per-user data protection the program keeps saved passwords in (CryptProtectData); its
// results come from the local heap (LocalFree).
//
// A protected blob is AES-256-GCM under a random 32-byte key of the user's own, kept in
// $XDG_CONFIG_HOME/quotaris/protect.key (~/.config when unset), created with mode 0600 on first
// use. A blob is "QVP", a version byte (1), a 12-byte nonce, the sealed description and data,
// and the 16-byte tag; the version byte and the optional entropy are authenticated with it.
// A blob that was changed, made with another key (another user, another machine) or with other
// entropy is refused with ERROR_INVALID_DATA; a key file that cannot be read as such a key is
// never replaced (that would lose every saved secret): the calls fail and log.
#include "platform/LocalMemory.h"
#include "platform/WinTypes.h"

typedef struct _CRYPTOAPI_BLOB
{
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB, CRYPT_INTEGER_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT
{
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u
#define CRYPTPROTECT_AUDIT 0x10u

// The output's pbData comes from LocalAlloc; the caller frees it with LocalFree. There is no
// user interface: a prompt structure is not used. CRYPTPROTECT_LOCAL_MACHINE (a key for every
// user of the machine) is refused with ERROR_NOT_SUPPORTED.
PLATFORM_API BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR dataDescription, DATA_BLOB* optionalEntropy,
                                   PVOID reserved, CRYPTPROTECT_PROMPTSTRUCT* promptStruct, DWORD flags,
                                   DATA_BLOB* dataOut);
// description (may be null) receives the description given when protecting, from LocalAlloc.
PLATFORM_API BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, PVOID reserved,
                                     CRYPTPROTECT_PROMPTSTRUCT* promptStruct, DWORD flags, DATA_BLOB* dataOut);
