#pragma once
// A work folder of its own for the fuzz targets that read files, and the writing of one input
// into a file of it.
#include <cstddef>
#include <cstdint>
#include <string>

// Makes (once) a temporary work folder, makes it the library's work folder with the Data tree,
// and answers it in the system's form.
const std::u16string& FuzzWorkFolder();
// Writes the bytes to a file under the work folder (relative, with slashes).
void FuzzWriteFile(const std::string& relative, const uint8_t* data, size_t size);
