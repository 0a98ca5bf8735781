#pragma once
// Reads a printer byte stream back into the commands it holds, one line each:
// the set-up family, the ESC/POS commands the tool sends, text runs (GBK shown
// as UTF-8), and anything else as hex. It accepts any input.
#include <string>
#include <string_view>
#include <vector>

namespace langset {

// The code page text is read in: GBK until a language command switches it.
enum class CodePage { Gbk, Big5 };

struct DecodedCommand {
    std::string bytes;        // the bytes this line covers
    std::string description;  // e.g. "language GB18030 (code page 54936)"
    CodePage codePage = CodePage::Gbk;  // the code page text is read in after this line
};

std::vector<DecodedCommand> Decode(std::string_view stream);

// Reads text in codePage from the start, and leaves in it the code page the
// stream switched to: a printer keeps its language from one job to the next.
std::vector<DecodedCommand> Decode(std::string_view stream, CodePage& codePage);

// "1F 1B 1F" form of bytes.
std::string HexBytes(std::string_view bytes);

}  // namespace langset
