#pragma once
// The ESC/POS real-time status request and the check of its answer.
#include <cstdint>

#include "commands/command_text.h"

namespace langset {

// DLE EOT 1: the printer answers one byte, its printer status, at once.
inline CommandText PrinterStatusRequest() { return CommandText("\x10\x04\x01", 3); }

// An answer to a real-time status request has bit 1 and bit 4 set and bits 0
// and 7 clear, whatever the printer's state.
inline bool IsStatusAnswer(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

}  // namespace langset
