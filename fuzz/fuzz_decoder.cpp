// The decoder of `langset decode`: any bytes decode, and the lines cover every byte once, in order.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decode/decoder.h"

using namespace langset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (const DecodedCommand& c : Decode(bytes)) {
        if (c.description.empty() || c.bytes.empty()) std::abort();
        joined += c.bytes;
    }
    if (joined != bytes) std::abort();
    return 0;
}
