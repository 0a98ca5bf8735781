/*
 * Asks a list of targets for their status side by side and puts what came back into words or hex.
 * StatusOfAll runs one exchange per target on a thread pool, each with a port and channels of its
 * own, and files the outcome under the target's index. An exception derived from std::exception
 * becomes text in that one result, so a printer that fails does not stop the others. StatusText
 * and AnswerBytes work from the stored result alone and do not go back to the device.
 */
#include "cli/status.h"

#include "base/exception.h"
#include "base/thread_pool.h"
#include "channels/send_command.h"
#include "cli/error_text.h"

namespace langset::cli {

namespace {

constexpr std::size_t kDefaultJobs = 64;

StatusResult StatusOfOne(const Target& target, const NetworkLimits& limits, int answerMs) {
    TComPort cp;
    Channels channels{cp, limits};
    StatusResult r;
    try {
        // connected is set only once ReadStatus has returned, so an exception leaves it false and
        // error holds the reason.
        r.reading = ReadStatus(target.destination, channels, answerMs);
        r.connected = true;
    } catch (const std::exception& e) {
        r.error = ErrorText(e);
    }
    return r;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

}  // namespace

std::vector<StatusResult> StatusOfAll(const std::vector<Target>& targets, int jobs, const NetworkLimits& limits,
                                      int answerMs) {
    std::vector<StatusResult> results(targets.size());
    // Each task writes only its own slot of a vector sized beforehand, so the writes need no lock
    // and the order holds whichever target finishes first.
    ForEachOnThreads(targets.size(), jobs > 0 ? static_cast<std::size_t>(jobs) : kDefaultJobs,
                     [&](std::size_t i) { results[i] = StatusOfOne(targets[i], limits, answerMs); });
    return results;
}

std::string AnswerBytes(const StatusReading& reading) {
    std::string out;
    for (int i = 0; i < reading.answered; ++i) out += Format(i ? " %02X" : "%02X", reading.answers[i]);
    return out;
}

std::string StatusText(const Target& target, const StatusResult& r) {
    if (!r.connected) return "failed: " + r.error;
    const StatusReading& s = r.reading;
    switch (s.outcome) {
        case StatusOutcome::Answered:
            return std::string(IsReady(s.status()) ? "ready: " : "not ready: ") + Joined(StatusWords(s.status()));
        case StatusOutcome::NoAnswer:
            if (std::holds_alternative<SerialPort>(target.destination)) return "no answer: check cable, port and rate";
            return "no answer: check cable and port";
        case StatusOutcome::NotAnAnswer:
            // failedRequest() counts from 1 like the n of DLE EOT n, answers from 0: request 2
            // shows answers[1].
            return Format("no status answer: %02X came back to DLE EOT %d, which no printer answers; check %s",
                          s.answers[s.failedRequest() - 1], s.failedRequest(),
                          std::holds_alternative<SerialPort>(target.destination) ? "port and rate" : "the port");
        case StatusOutcome::CannotRead:
            return "cannot read: a parallel port carries no answers back; ask over USB, serial or the network";
    }
    return {};
}

}  // namespace langset::cli
