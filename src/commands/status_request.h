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

// The states an emulated printer can be in.
enum class PrinterState { Online, Offline, PaperOut, CoverOpen };

// The byte a printer in state answers to DLE EOT n: 1 printer status (bit 3
// offline), 2 offline cause (bit 2 cover open, bit 5 stopped at the paper's
// end), 3 error cause (none here), 4 paper sensor (bits 2-3 near the end,
// bits 5-6 at the end). Every answer has its fixed bits; 0 for another n.
inline std::uint8_t StatusAnswer(PrinterState state, int n) {
    constexpr std::uint8_t kFixed = 0x12;
    const bool offline = state != PrinterState::Online;
    switch (n) {
        case 1: return kFixed | (offline ? 0x08 : 0x00);
        case 2: return kFixed | (state == PrinterState::CoverOpen ? 0x04 : 0x00) |
                       (state == PrinterState::PaperOut ? 0x20 : 0x00);
        case 3: return kFixed;
        case 4: return kFixed | (state == PrinterState::PaperOut ? 0x6C : 0x00);
        default: return 0;
    }
}

}  // namespace langset
