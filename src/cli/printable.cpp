/*
 * Makes arbitrary bytes fit to show on a terminal. Printable walks the text once, escaping control
 * bytes and copying printable ASCII, and asks Utf8Length about each byte from 0x80 up. A
 * well-formed sequence is taken whole; otherwise one byte is escaped and the scan resumes at the
 * next, so malformed input never stops it.
 */
#include "cli/printable.h"

#include "base/exception.h"

namespace langset::cli {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    // Smallest code point that needs n bytes; a lower result is an overlong form, such as E0 80
    // 80, which decodes to 0.
    unsigned min = 0;
    unsigned code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, min = 0x80, code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, min = 0x800, code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, min = 0x10000, code = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (b(i + k) & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += Format("\\x%02X", c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = Utf8Length(text, i)) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xC2 && second < 0xA0)
                out += Format("\\u%04X", second);  // a C1 control, U+0080..U+009F
            else
                out.append(text.substr(i, n));
            i += n;
        } else {
            out += Format("\\x%02X", c);
            ++i;
        }
    }
    return out;
}

}  // namespace langset::cli
