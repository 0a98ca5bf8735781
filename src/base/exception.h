#pragma once
// Base of every error the core raises. The message is UTF-8 and is what the
// window shows; everything else a caller may need stays on the subclasses.
#include <stdexcept>
#include <string>

namespace langset {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A typed text that is not a number.
class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& message) : Exception(message) {}
};

// Errors the window shows in its plain message dialog rather than the error box.
class EPlainMessage : public Exception {
public:
    explicit EPlainMessage(const std::string& message) : Exception(message) {}
};

// Formats printf-style into a std::string.
#ifdef __MINGW32__
std::string Format(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));  // MinGW's C99 printf
#else
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

}  // namespace langset
