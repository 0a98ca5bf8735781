#pragma once
// The printer maker's set-up family: 1F 1B 1F, a function byte, its parameters.
#include <cstdint>
#include <string_view>

#include "commands/command_text.h"

namespace langset {

inline constexpr const char* kShortTearItems[] = {"OFF Short tear function", "ON Short tear function"};
inline constexpr const char* kBiasZeroItems[] = {"ON Bias zero", "OFF Bias zero"};
inline constexpr const char* kTearIntervalItems[] = {"0.5s", "1s", "1.5s", "2s", "2.5s", "3s"};

// Short tear on/off: 1F 1B 1F FA p. p = 88 when text equals the first item
// exactly (letter case counts), else 11.
CommandText ShortTearCommand(std::string_view text, std::string_view firstItem);

// Bias zero on/off: 1F 1B 1F F9 p. p = 22 when text equals the first item exactly, else 77.
CommandText BiasZeroCommand(std::string_view text, std::string_view firstItem);

// Short tear time interval: 1F 1B 1F F8 p, p = low 8 bits of index + 0x11 (-1 gives 10).
CommandText TearIntervalCommand(int itemIndex);

// Receipt maximum length with black mark: 1F 1B 1F 81 04 05 06 nL nH.
CommandText ReceiptLengthCommand(std::uint8_t low, std::uint8_t high);

// Black mark maximum width: 1F 1B 1F 82 04 05 06 nL nH.
CommandText MarkWidthCommand(std::uint8_t low, std::uint8_t high);

}  // namespace langset
