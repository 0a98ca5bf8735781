#pragma once
// Print and feed commands of the service panel, built from ESC/POS.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/command_text.h"

namespace langset {

// 1D 54, then GS ( F 04 00 01 00 nL nH: print start after the black mark, forward.
CommandText PrintStartAdjustCommand(std::uint8_t low, std::uint8_t high);

// 1D 54, then GS ( F 04 00 02 00 nL nH: cut position after the black mark, forward.
CommandText CutPositionAdjustCommand(std::uint8_t low, std::uint8_t high);

// ESC @, GS FF, "Print data after black mark is found.", LF: 42 bytes.
CommandText PrintTestCommand();

// ESC @, GS V 30, the GBK line "走纸到切纸位置切纸然后打印", LF: 32 bytes.
CommandText CutThenPrintCommand();

// The network-card sample receipt: 146 bytes.
CommandText SampleReceiptCommand();

// Defines the user character FE A1 (24 x 24, all dots set) and prints two
// centred lines of five: 115 bytes.
CommandText UserCharCommand();

// The GBK texts the commands above carry, exposed so a test can compare them
// against an independent encoder.
struct GbkText {
    const char* utf8;
    std::string_view gbk;
};
extern const GbkText kGbkTexts[];
extern const std::size_t kGbkTextCount;

}  // namespace langset
