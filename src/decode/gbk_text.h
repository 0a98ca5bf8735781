#pragma once
// The printer's Chinese text turned into UTF-8: GBK (the GB18030 language) or
// Big5 (code page 950, the Big5 language).
#include <string>
#include <string_view>

namespace langset {

// GBK to UTF-8; false when the bytes are no valid GBK.
bool GbkToUtf8(std::string_view gbk, std::string& out);

// Big5 to UTF-8; false when the bytes are no valid Big5.
bool Big5ToUtf8(std::string_view big5, std::string& out);

}  // namespace langset
