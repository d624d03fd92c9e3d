#pragma once
// Internal: what the XML classes share over pugixml: parsing (never with DTD processing), UTF-8
// and UTF-16 texts, element text and reading files through the platform's paths.
#include <pugixml.hpp>

#include <string>

#include "platform/AfxString.h"

namespace qv::xml {

pugi::xml_parse_result ParseUtf16(pugi::xml_document& doc, LPCWSTR text);
pugi::xml_parse_result ParseBytes(pugi::xml_document& doc, const std::string& bytes);
bool ReadFileBytes(LPCWSTR path, std::string& bytes);
std::string ToUtf8(LPCWSTR text);
CString FromUtf8(const char* text);
// The character data directly inside an element; empty when it holds elements.
CString TextOf(pugi::xml_node element);

} // namespace qv::xml
