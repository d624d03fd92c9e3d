#pragma once
// What makes a download trustworthy: the manifest's Ed25519 signature ("Patchwell.ini.sig" beside
// it, base64 of the signature of its bytes, under the public key of [\SysParam] UpdatePublicKey),
// and the "sha256" the signed manifest gives each file.
#include <cstdint>
#include <string>

#include "patchwell/PatchwellApi.h"
#include "platform/AfxString.h"

PATCHWELL_API bool Base64Decode(const std::string& text, std::string& bytes);
// SHA-256 of a file on disk (native path); false when it cannot be read or exceeds maxBytes.
PATCHWELL_API bool Sha256OfFile(const std::string& path, uint64_t maxBytes, uint8_t digest[32]);
// The file's hash equals the 64 hexadecimal digits given.
PATCHWELL_API bool FileMatchesSha256(const std::string& path, const CString& hex, uint64_t maxBytes);
// The manifest (native path) carries a valid signature in sigPath under the base64 public key.
PATCHWELL_API bool VerifyManifestSignature(const std::string& iniPath, const std::string& sigPath,
                                           const CString& publicKey);

// The start-up's check before it moves "Update\Update.exe" over the program's copy: a signed
// manifest (the installed one, else the one in the update folder) whose "Update.exe" section's
// "sha256" is that file's. programFolder: the system's form (backslashes).
PATCHWELL_API bool PatchwellVouchesForStagedUpdater(LPCWSTR programFolder);
