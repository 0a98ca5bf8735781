// The network library's address reader: whatever it accepts is a host without
// blanks or brackets and a port in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "channels/tknetio.h"

using namespace langset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto a = ParseNetAddress(text);
    if (!a) return 0;
    if (a->host.empty() || a->port < 1 || a->port > 65535) std::abort();
    for (char c : a->host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '[' || c == ']' || c == '/') std::abort();
    return 0;
}
