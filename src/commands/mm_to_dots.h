#pragma once
// Millimetre lengths as the printer takes them: dots at 8 per mm, two bytes, low first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace langset {

struct MmRange {
    double minimum;       // both bounds are accepted
    double maximum;
    const char* message;  // shown when the value lies outside
};

inline constexpr MmRange kReceiptLengthRange{50, 500, "This parameter must be 50～500!!"};
inline constexpr MmRange kMarkWidthRange{3, 30, "This parameter must be 3～30!!"};
// The two position adjustments: a negative value or one of 8192 mm and more would
// reach the printer as a wrong distance, so they are bounded too.
inline constexpr MmRange kAdjustmentRange{0, 8191, "This parameter must be 0～8191!!"};

struct MmDots {
    bool accepted = false;
    std::string message;  // the range's message when rejected
    std::int32_t dots = 0;
    std::uint8_t low = 0;   // lowest 8 bits of dots mod 256 (truncated)
    std::uint8_t high = 0;  // lowest 8 bits of dots div 256 (truncated)
    std::string echo;       // "LL HH" in uppercase hex, as the echo box shows it
};

// Reads a decimal number: blanks, optional sign, digits with the given decimal
// separator and fraction, optional exponent, blanks, nothing else.
// Throws EConvertError "'<text>' is not a valid floating point value".
double ParseMillimetres(std::string_view text, std::string_view decimalSeparator);

// Converts a millimetre text to dots. With a range, a value outside it is
// rejected (accepted == false, message set); the range test is made on the
// value as read, before rounding. Throws EConvertError for text that is not a
// number, or whose dot count does not fit 32 bits.
MmDots MmToDots(std::string_view text, std::string_view decimalSeparator,
                const std::optional<MmRange>& range = std::nullopt);

}  // namespace langset
