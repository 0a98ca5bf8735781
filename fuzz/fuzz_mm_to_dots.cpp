// The millimetre reader and MmToDots: any text either converts, is rejected by
// its range, or raises the conversion error; accepted values keep their sums.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/exception.h"
#include "commands/mm_to_dots.h"

using namespace langset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string separator = (data[0] & 1) ? "," : ".";
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const std::optional<MmRange>& range :
         {std::optional<MmRange>{}, std::optional<MmRange>{kReceiptLengthRange}, std::optional<MmRange>{kMarkWidthRange},
          std::optional<MmRange>{kAdjustmentRange}}) {
        try {
            const MmDots d = MmToDots(text, separator, range);
            if (!d.accepted) {
                if (!range || d.message != range->message) std::abort();
                continue;
            }
            // The two bytes and the echo follow from the dot count.
            if (d.low != static_cast<std::uint8_t>(static_cast<std::uint32_t>(d.dots % 256)) ||
                d.high != static_cast<std::uint8_t>(static_cast<std::uint32_t>(d.dots / 256)))
                std::abort();
            if (range && (d.dots < range->minimum * 8 - 1 || d.dots > range->maximum * 8 + 1)) std::abort();
            if (d.echo.size() < 5 || d.echo.find(' ') == std::string::npos) std::abort();
        } catch (const EConvertError&) {
        }
    }
    return 0;
}
