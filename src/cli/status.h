#pragma once
// langset status: asks each target for its real-time status and says it in words.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "channels/status_channel.h"
#include "channels/time_limits.h"
#include "cli/targets.h"

namespace langset::cli {

struct StatusResult {
    bool connected = false;  // the connection was made; error says why not
    StatusReading reading;
    std::string error;

    // Answered, online, no error and paper in.
    bool ready() const { return connected && reading.outcome == StatusOutcome::Answered && IsReady(reading.status()); }
};

// The status of every target, in the targets' order; at most jobs network
// printers asked at once (0: a default).
std::vector<StatusResult> StatusOfAll(const std::vector<Target>& targets, int jobs, const NetworkLimits& limits = {},
                                      int answerMs = kStatusAnswerMs);

// The result in words: "ready: online", "not ready: offline, paper out",
// "no answer: check cable, port and rate", "failed: ...".
std::string StatusText(const Target& target, const StatusResult& result);

// The answers as hex, "12 12 12 12", as many as came.
std::string AnswerBytes(const StatusReading& reading);

}  // namespace langset::cli
