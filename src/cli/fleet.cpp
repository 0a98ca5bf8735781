/*
 * Sends one command to a mixed list of targets and gives the results in the list's order. Ports
 * are sent to one after another first; network addresses are gathered and handed to SendToPrinters
 * together, whose answers are mapped back to their targets. Failures come back as text in the
 * result.
 */
#include "cli/fleet.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "channels/deadline.h"
#include "channels/errors.h"
#include "channels/send_command.h"
#include "cli/error_text.h"

namespace langset::cli {

namespace {

// Turns an exception from the channel into a failed result, so that one bad port does not stop the
// targets after it. On failure bytes stays 0.
SendResult SendOne(const Target& target, const CommandText& bytes, const NetworkLimits& limits) {
    TComPort cp;
    Channels channels{cp, limits};
    SendResult r;
    try {
        SendCommand(target.destination, bytes, channels);
        r.ok = true;
        r.bytes = bytes.size();
    } catch (const std::exception& e) {
        r.error = ErrorText(e);
    }
    return r;
}

}  // namespace

std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes,
                                  const FleetLimits& limits, const ResultSink& each) {
    std::vector<SendResult> results(targets.size());
    std::vector<std::string> addresses;
    // For a port followed by printers A and B this holds 1, 2: the fleet's result 1 belongs to
    // target 2.
    std::vector<std::size_t> where;  // the target of each address
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (const auto* n = std::get_if<NetworkPrinter>(&targets[i].destination)) {
            addresses.push_back(n->address);
            where.push_back(i);
            continue;
        }
        const auto started = Clock::now();
        results[i] = SendOne(targets[i], bytes, limits.network);
        results[i].took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // The sink may be empty, and calling an empty std::function throws.
        if (each) each(i, results[i]);
    }
    SendToPrinters(addresses, bytes, limits, [&](std::size_t k, const FleetResult& r) {
        // Results end in any order; the vector has its full size from the start, so each one goes
        // straight to its place.
        SendResult& out = results[where[k]];
        out.ok = r.ok;
        out.bytes = r.bytes;
        out.error = r.error;
        out.took = r.took;
        if (each) each(where[k], out);
    });
    return results;
}

std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes, int jobs,
                                  const NetworkLimits& limits) {
    FleetLimits fleet;
    fleet.network = limits;
    fleet.jobs = jobs;
    return SendToAll(targets, bytes, fleet);
}

}  // namespace langset::cli
