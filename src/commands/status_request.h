#pragma once
// The ESC/POS real-time status requests, the check of their answers, and what
// the answers say.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_text.h"

namespace langset {

// DLE EOT n: the printer answers one byte at once, even while offline. n is
// 1 printer status, 2 offline cause, 3 error cause, 4 paper sensor.
inline CommandText StatusRequest(int n) {
    CommandText text("\x10\x04", 2);
    text += static_cast<char>(n);
    return text;
}

// DLE EOT 1: the printer status.
inline CommandText PrinterStatusRequest() { return StatusRequest(1); }

inline constexpr int kStatusRequests = 4;

// An answer to a real-time status request has bit 1 and bit 4 set and bits 0
// and 7 clear, whatever the printer's state.
inline bool IsStatusAnswer(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

// What the four answers (to DLE EOT 1, 2, 3, 4) say.
struct PrinterStatus {
    bool offline = false;          // 1: bit 3
    bool waitingForRecovery = false;  // 1: bit 5
    bool feedButton = false;       // 1: bit 6, held down
    bool coverOpen = false;        // 2: bit 2
    bool feedingByButton = false;  // 2: bit 3
    bool stoppedAtPaperEnd = false;  // 2: bit 5
    bool errorOccurred = false;    // 2: bit 6
    bool cutterError = false;      // 3: bit 3
    bool unrecoverableError = false;   // 3: bit 5
    bool autoRecoverableError = false;  // 3: bit 6
    bool paperNearEnd = false;     // 4: bits 2 and 3
    bool paperOut = false;         // 4: bits 5 and 6
};

inline PrinterStatus StatusOf(const std::array<std::uint8_t, kStatusRequests>& a) {
    PrinterStatus s;
    s.offline = a[0] & 0x08;
    s.waitingForRecovery = a[0] & 0x20;
    s.feedButton = a[0] & 0x40;
    s.coverOpen = a[1] & 0x04;
    s.feedingByButton = a[1] & 0x08;
    s.stoppedAtPaperEnd = a[1] & 0x20;
    s.errorOccurred = a[1] & 0x40;
    s.cutterError = a[2] & 0x08;
    s.unrecoverableError = a[2] & 0x20;
    s.autoRecoverableError = a[2] & 0x40;
    s.paperNearEnd = (a[3] & 0x0C) != 0;
    s.paperOut = (a[3] & 0x60) != 0 || s.stoppedAtPaperEnd;
    return s;
}

// Ready to print: online, no error, paper in. Paper near its end still prints.
inline bool IsReady(const PrinterStatus& s) {
    return !s.offline && !s.coverOpen && !s.paperOut && !s.errorOccurred && !s.cutterError && !s.unrecoverableError &&
           !s.autoRecoverableError;
}

// The status in words: "online" or "offline", then each condition that holds.
inline std::vector<std::string> StatusWords(const PrinterStatus& s) {
    std::vector<std::string> words{s.offline ? "offline" : "online"};
    if (s.coverOpen) words.emplace_back("cover open");
    if (s.paperOut) words.emplace_back("paper out");
    else if (s.paperNearEnd) words.emplace_back("paper near its end");
    if (s.feedButton || s.feedingByButton) words.emplace_back("feed button held");
    if (s.cutterError) words.emplace_back("cutter error");
    if (s.unrecoverableError) words.emplace_back("unrecoverable error");
    if (s.autoRecoverableError) words.emplace_back("auto-recoverable error");
    if (s.errorOccurred && !s.cutterError && !s.unrecoverableError && !s.autoRecoverableError)
        words.emplace_back("error");
    if (s.waitingForRecovery) words.emplace_back("waiting for recovery");
    return words;
}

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
