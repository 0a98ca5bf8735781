#pragma once
// Sends one command to many network printers at once: each send is the single
// send of the network channel (connect, 5 ms pause, the block, 5 ms pause,
// half-close and the short wait for the printer), all of them driven by one
// event loop on Linux (threads behind the same call on Windows).
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "channels/time_limits.h"
#include "commands/command_text.h"

namespace langset {

struct FleetLimits {
    NetworkLimits network;
    int jobs = 0;           // sends in flight at most; 0: as many as the descriptors allow
    int timeoutMs = 0;      // one printer's whole send, lookup included; 0: only the network limits
    int retries = 0;        // a failed connection is tried again this many times
    int retryPauseMs = 200;  // before the first retry; doubled for each next one
    // Discovery: after the bytes, wait this long for the printer's answer (one
    // byte), then close without the usual pauses. 0: a send.
    int answerMs = 0;
};

struct FleetResult {
    bool ok = false;
    std::size_t bytes = 0;   // bytes the printer took
    std::string error;       // "Connect error", "Send error", "Too many open files", a time-out
    int answer = -1;         // the first byte the printer answered with (discovery), -1 for none
    std::chrono::milliseconds took{0};
};

// Called once per address, as its send ends, never from two threads at once.
using FleetDone = std::function<void(std::size_t index, const FleetResult& result)>;

// Sends bytes to every address ("host", "host:port", "[v6]:port"). A printer
// that finds no descriptor left waits for one while others are in flight;
// the soft limit of open files is raised to the hard limit first.
void SendToPrinters(const std::vector<std::string>& addresses, const CommandText& bytes, const FleetLimits& limits,
                    const FleetDone& done);

// How many sends can be in flight here: the descriptors left under the
// (raised) limit of open files, less a reserve.
std::size_t FleetCapacity();

}  // namespace langset
