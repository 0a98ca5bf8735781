// GBK and Big5 text through Windows' code pages 936 and 950.
#include <windows.h>

#include "decode/gbk_text.h"

namespace langset {

namespace {

bool ToUtf8(UINT codePage, std::string_view bytes, std::string& out) {
    out.clear();
    // Empty text is valid and gives empty output; MultiByteToWideChar reports a zero length as an
    // error, so it must not get that far.
    if (bytes.empty()) return true;
    const int in = static_cast<int>(bytes.size());
    // A call without a buffer only measures. The flag makes invalid bytes fail here instead of
    // turning into substitute characters. The GBK bytes D6 D0 measure as one UTF-16 unit and end
    // as three UTF-8 bytes.
    const int wide = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), in, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), in, text.data(), wide);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    out.assign(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), length, nullptr, nullptr);
    return true;
}

}  // namespace

bool GbkToUtf8(std::string_view gbk, std::string& out) { return ToUtf8(936, gbk, out); }
bool Big5ToUtf8(std::string_view big5, std::string& out) { return ToUtf8(950, big5, out); }

}  // namespace langset
