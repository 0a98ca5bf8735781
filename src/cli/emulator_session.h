#pragma once
// What the emulators share: what one sender sent, and the stop on a signal.
#include <algorithm>
#include <csignal>
#include <string>

#include "commands/status_request.h"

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

// Finds the real-time status requests (DLE EOT n) in a sender's stream as it
// comes, also where one is split between two reads, and says what to answer.
class StatusRequests {
public:
    explicit StatusRequests(PrinterState state) : state_(state) {}
    // The answers the bytes ask for, in order.
    std::string Answers(const char* bytes, std::size_t n) {
        std::string answers;
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (seen_ == 2 && b >= 1 && b <= 4) answers += static_cast<char>(StatusAnswer(state_, b));
            seen_ = b == 0x10 ? 1 : (seen_ == 1 && b == 0x04 ? 2 : 0);
        }
        return answers;
    }

private:
    PrinterState state_;
    int seen_ = 0;  // 1 after DLE, 2 after DLE EOT
};

// Set by SIGINT and SIGTERM once CatchSignals() ran: the emulators end their loop.
extern volatile std::sig_atomic_t g_stop;
void CatchSignals();

}  // namespace langset::cli
