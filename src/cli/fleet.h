#pragma once
// Sends one command to every target: network printers through the fleet's
// event loop, a port through its channel.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "channels/network_fleet.h"
#include "channels/time_limits.h"
#include "cli/targets.h"
#include "commands/command_text.h"

namespace langset::cli {

struct SendResult {
    bool ok = false;
    std::size_t bytes = 0;  // bytes the target took
    std::string error;      // the channel's message, with a hint where one helps
    std::chrono::milliseconds took{0};
};

// Called as each target's send ends (in the order they end), one at a time.
using ResultSink = std::function<void(std::size_t index, const SendResult& result)>;

// One result per target, in the targets' order.
std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes,
                                  const FleetLimits& limits, const ResultSink& each = {});

// At most jobs network sends in flight (0: as many as the machine allows).
std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes, int jobs,
                                  const NetworkLimits& limits = {});

}  // namespace langset::cli
