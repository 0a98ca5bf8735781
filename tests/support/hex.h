#pragma once
// Test helpers: write printer bytes as "1F 1B 1F" so expectations read like the wire.
#include <string>
#include <string_view>

#include "decode/decoder.h"

namespace langset::test {

inline std::string Hex(std::string_view bytes) { return HexBytes(bytes); }

// "1F 00 FF" -> the three bytes.
inline std::string Bytes(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        ++i;
    }
    return out;
}

}  // namespace langset::test
