#pragma once
// What the emulators share: what one sender sent, and the stop on a signal.
#include <algorithm>
#include <csignal>
#include <string>

namespace langset::cli {

// What one sender sent, up to a cap: the rest is counted, not kept.
struct Received {
    static constexpr std::size_t kKeep = 1 << 20;
    std::string kept;       // the first kKeep bytes
    std::size_t total = 0;  // all bytes, kept or not

    void Add(const char* bytes, std::size_t n) {
        total += n;
        kept.append(bytes, std::min(n, kKeep - kept.size()));
    }
    bool empty() const { return total == 0; }
    // " (the first N kept)" when bytes were dropped, else nothing.
    std::string KeptNote() const {
        return total > kept.size() ? " (the first " + std::to_string(kept.size()) + " kept)" : std::string();
    }
};

// Set by SIGINT and SIGTERM once CatchSignals() ran: the emulators end their loop.
extern volatile std::sig_atomic_t g_stop;
void CatchSignals();

}  // namespace langset::cli
