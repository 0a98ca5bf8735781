#pragma once
// Sends one command to every target, network targets side by side.
#include <string>
#include <vector>

#include "channels/time_limits.h"
#include "cli/targets.h"
#include "commands/command_text.h"

namespace langset::cli {

struct SendResult {
    bool ok = false;
    std::size_t bytes = 0;  // bytes the target took
    std::string error;      // the channel's message, with a hint where one helps
};

// One result per target, in the targets' order. At most jobs sends run at once.
std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes, int jobs,
                                  const NetworkLimits& limits = {});

}  // namespace langset::cli
