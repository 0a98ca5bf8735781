#pragma once
// Test helpers for printer bytes. Comparisons are made on the raw bytes; hex is
// only how a failure is reported, by a formatter of the tests' own, so that a
// fault in the product's formatter cannot hide a wrong byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace langset::test {

// "1F 1B 1F" form of bytes, for messages.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0F];
    }
    return out;
}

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

// Byte-exact comparison: EXPECT_TRUE(SameBytes(got, want)).
inline ::testing::AssertionResult SameBytes(std::string_view got, std::string_view want) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got  " << got.size() << " bytes: " << Hex(got) << "\nwant "
                                         << want.size() << " bytes: " << Hex(want);
}

}  // namespace langset::test
