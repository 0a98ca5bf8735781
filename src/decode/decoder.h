#pragma once
// Reads a printer byte stream back into the commands it holds, one line each:
// the set-up family, the ESC/POS commands the tool sends, text runs (GBK shown
// as UTF-8), and anything else as hex. It accepts any input.
#include <string>
#include <string_view>
#include <vector>

namespace langset {

struct DecodedCommand {
    std::string bytes;        // the bytes this line covers
    std::string description;  // e.g. "language GB18030 (code page 54936)"
};

std::vector<DecodedCommand> Decode(std::string_view stream);

// "1F 1B 1F" form of bytes.
std::string HexBytes(std::string_view bytes);

}  // namespace langset
