/*
 * Builds printf-style text by measuring it first, then printing it into a string of that size.
 */
#include "base/exception.h"

#include <cstdarg>
#include <cstdio>

namespace langset {

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up its list, so the second pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        out.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(size));
    }
    va_end(args);
    return out;
}

}  // namespace langset
