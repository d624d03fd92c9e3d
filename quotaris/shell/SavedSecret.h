#pragma once
// Saved passwords in the per-user protected form (CryptProtectData); the older stored forms are
// still read, never written.
#include <vector>

#include "platform/AfxString.h"
#include "platform/WinTypes.h"

// The protected blob of a text; empty when protection failed (nothing is then saved).
std::vector<BYTE> ProtectSecret(const CString& plain);
// The text of a protected blob; false when the bytes are not one of ours.
bool UnprotectSecret(const BYTE* data, size_t length, CString& plain);

// A text setting holding a secret: the protected blob as hex; older values are the text itself.
CString ProtectSecretHex(const CString& plain);
CString ReadSecretSetting(const CString& stored);

// The saved logon password: a protected blob, or the older form (the cipher's hex text, its
// length a multiple of 8). Empty when it is neither.
CString ReadSavedPassword(const BYTE* data, size_t length);
