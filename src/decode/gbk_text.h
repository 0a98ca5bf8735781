#pragma once
// GBK text, as the printer's Chinese texts are encoded, turned into UTF-8.
#include <string>
#include <string_view>

namespace langset {

// GBK to UTF-8; false when the bytes are no valid GBK.
bool GbkToUtf8(std::string_view gbk, std::string& out);

}  // namespace langset
