#pragma once
// Text for the terminal: what the user typed, what a file or a device said,
// shown so that no control sequence in it reaches the terminal.
#include <string>
#include <string_view>

namespace langset::cli {

// Control characters (C0, DEL, and C1 written in UTF-8) and bytes that are not
// UTF-8 are shown as \xNN (\u00NN for C1). Other UTF-8 passes unchanged.
std::string Printable(std::string_view text);

}  // namespace langset::cli
