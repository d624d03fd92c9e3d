#pragma once
// Internal to the file layer: the system writes backslash paths, relative to the current folder
// or absolute; the disk has slash paths whose names may differ in case from what the code spells.
#include <string>
#include <string_view>

namespace qv::files {

// The host path (UTF-8, '/') of a system path. Each component that exists is found
// case-insensitively; from the first that does not exist on, components keep the spelling given,
// so a new file or folder is created as the code spells it. "X:\" counts as the root.
std::string MapPath(std::u16string_view path);
// The system's backslash form of a host path.
std::u16string UnmapPath(std::string_view host);
// Splits a system path into its folder part (may be empty) and its last component.
void SplitLeaf(std::u16string_view path, std::u16string_view& folder, std::u16string_view& leaf);
// The absolute host form of a host path (the current folder prefixed to a relative one).
std::string AbsoluteHostPath(const std::string& host);

} // namespace qv::files
