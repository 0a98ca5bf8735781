#pragma once
// The printer maker's set-up family: 1F 1B 1F, a function byte, its parameters.
#include <cstdint>

#include "commands/command_text.h"

namespace langset {

inline constexpr const char* kTearIntervalItems[] = {"0.5s", "1s", "1.5s", "2s", "2.5s", "3s"};

// Short tear function on/off: 1F 1B 1F FA p, p = 11 on, 88 off.
CommandText ShortTearCommand(bool on);

// Bias zero on/off: 1F 1B 1F F9 p, p = 22 on, 77 off.
CommandText BiasZeroCommand(bool on);

// Short tear time interval: 1F 1B 1F F8 p, p = low 8 bits of index + 0x11 (-1 gives 10).
CommandText TearIntervalCommand(int itemIndex);

// Receipt maximum length with black mark: 1F 1B 1F 81 04 05 06 nL nH.
CommandText ReceiptLengthCommand(std::uint8_t low, std::uint8_t high);

// Black mark maximum width: 1F 1B 1F 82 04 05 06 nL nH.
CommandText MarkWidthCommand(std::uint8_t low, std::uint8_t high);

}  // namespace langset
