/*
 * Reads a millimetre text typed with the user's decimal separator and converts it to the two
 * length bytes the printer takes. ParseMillimetres checks the syntax itself while copying the
 * number into a form with a plain point, and only that copy reaches the C library, under a fixed C
 * locale. MmToDots then tests the range, rounds to dots and splits them. A value outside the range
 * comes back as a message, while text that is no number, or too large a one, throws.
 */
#include "commands/mm_to_dots.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "base/exception.h"

namespace langset {

namespace {

[[noreturn]] void NotANumber(std::string_view text) {
    // The view need not end in a NUL, so its length is passed along with the pointer.
    throw EConvertError(Format("'%.*s' is not a valid floating point value",
                               static_cast<int>(text.size()), text.data()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod depends on the process locale (the window sets it from the user's
// environment), so the normalised text is always read in the C locale.
double StrtodC(const std::string& s, bool& outOfRange) {
#ifdef _WIN32
    static const _locale_t c = _create_locale(LC_ALL, "C");
    errno = 0;
    char* end = nullptr;
    const double v = _strtod_l(s.c_str(), &end, c);
#else
    // Made once, on the first call, and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c);
#endif
    // ERANGE is also set for numbers too small for a double; only an overflow to infinity is
    // refused, so 1e-400 still reads as about zero.
    outOfRange = errno == ERANGE && std::isinf(v);
    return v;
}

}  // namespace

double ParseMillimetres(std::string_view text, std::string_view decimalSeparator) {
    // An empty separator would match at every position, so the point stands in for it.
    const std::string_view sep = decimalSeparator.empty() ? std::string_view(".") : decimalSeparator;
    size_t i = 0;
    const size_t n = text.size();
    std::string normal;  // the same number written for the C locale
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) { normal += text[i++]; ++digits; }
    if (text.substr(i, sep.size()) == sep) {
        i += sep.size();
        normal += '.';
        while (i < n && IsDigit(text[i])) { normal += text[i++]; ++digits; }
    }
    // digits counts both sides of the separator: ".5" and "5." pass, a lone "." does not.
    if (digits == 0) NotANumber(text);
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        normal += text[i++];
        if (i < n && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        size_t expDigits = 0;
        while (i < n && IsDigit(text[i])) { normal += text[i++]; ++expDigits; }
        if (expDigits == 0) NotANumber(text);
    }
    while (i < n && text[i] == ' ') ++i;
    // Anything left over, such as a unit or a second separator, makes the whole text invalid.
    if (i != n) NotANumber(text);
    bool outOfRange = false;
    const double v = StrtodC(normal, outOfRange);
    if (outOfRange) NotANumber(text);  // does not fit a double
    return v;
}

MmDots MmToDots(std::string_view text, std::string_view decimalSeparator,
                const std::optional<MmRange>& range) {
    const double mm = ParseMillimetres(text, decimalSeparator);
    MmDots r;
    if (range && (mm > range->maximum || mm < range->minimum)) {
        r.message = range->message;
        return r;
    }
    // Round half to even (the default rounding mode).
    const double q = std::nearbyint(mm / 0.125);
    // Must come before the cast, which is undefined for a value that does not fit; the negated
    // form would refuse a NaN as well.
    if (!(q >= std::numeric_limits<std::int32_t>::min() && q <= std::numeric_limits<std::int32_t>::max()))
        throw EConvertError(Format("'%.*s' is out of range", static_cast<int>(text.size()), text.data()));
    r.accepted = true;
    r.dots = static_cast<std::int32_t>(q);
    // 50 mm are 400 dots: 400 % 256 = 144 and 400 / 256 = 1, so the bytes are 90 01.
    const std::int32_t low = r.dots % 256;   // truncated: has the sign of dots
    const std::int32_t high = r.dots / 256;
    r.low = static_cast<std::uint8_t>(static_cast<std::uint32_t>(low) & 0xFF);
    r.high = static_cast<std::uint8_t>(static_cast<std::uint32_t>(high) & 0xFF);
    r.echo = Format("%02X %02X", static_cast<unsigned>(low), static_cast<unsigned>(high));
    return r;
}

}  // namespace langset
