// GBK text through Windows' code page 936.
#include <windows.h>

#include "decode/gbk_text.h"

namespace langset {

bool GbkToUtf8(std::string_view gbk, std::string& out) {
    out.clear();
    if (gbk.empty()) return true;
    const int in = static_cast<int>(gbk.size());
    const int wide = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), in, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), in, text.data(), wide);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    out.assign(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), bytes, nullptr, nullptr);
    return true;
}

}  // namespace langset
