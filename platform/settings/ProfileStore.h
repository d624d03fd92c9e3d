#pragma once
// Internal: the settings files as the private-profile functions see them. Each file has one lock;
// its parsed form is kept and used again while the file's inode, size and modification time are
// unchanged, so many reads cost no re-parse. Each change writes the whole file to a temporary
// file beside it and renames that over it, so a reader never sees half a file.
#include <functional>
#include <string>

#include "platform/settings/IniDocument.h"

namespace qv::settings {

// Runs `read` on the file's current content (empty when the file is missing); false when the
// file exists but cannot be read.
bool ReadProfile(const std::u16string& path, const std::function<void(const IniDocument&, bool exists)>& read);
// Runs `change` on the file's content and writes the result; `change` returns false to write
// nothing. False (with the last error) when the file cannot be written.
bool ChangeProfile(const std::u16string& path, const std::function<bool(IniDocument&)>& change);

} // namespace qv::settings
