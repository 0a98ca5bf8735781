#include "cli/fleet.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#endif
#include <thread>

#include "channels/deadline.h"
#include "channels/errors.h"
#include "channels/send_command.h"

namespace langset::cli {

namespace {

// What fixes a refused device: membership of the group that owns it.
std::string AccessHint(const std::string& path) {
#ifdef _WIN32
    (void)path;  // Windows grants a port to whoever opens it first
    return {};
#else
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    group entry{};
    group* g = nullptr;
    char buf[4096];
    if (::getgrgid_r(st.st_gid, &entry, buf, sizeof buf, &g) != 0 || !g || st.st_gid == 0)
        return "; you need read and write access to " + path;
    const std::string name = g->gr_name;
    return "; " + path + " belongs to the group '" + name + "': join it with 'sudo usermod -aG " + name +
           " $USER', then log in again";
#endif
}

SendResult SendOne(const Target& target, const CommandText& bytes, const NetworkLimits& limits) {
    TComPort cp;
    Channels channels{cp, limits};
    SendResult r;
    try {
        SendCommand(target.destination, bytes, channels);
        r.ok = true;
        r.bytes = bytes.size();
    } catch (const EConnectError& e) {
        r.error = e.WithCause();
    } catch (const EDeviceError& e) {
        const bool refused = e.osError() == EACCES || e.osError() == EPERM;
        r.error = std::string(e.what()) + (refused ? AccessHint(e.path()) : "");
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

}  // namespace

std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes,
                                  const FleetLimits& limits, const ResultSink& each) {
    std::vector<SendResult> results(targets.size());
    std::vector<std::string> addresses;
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
        if (each) each(i, results[i]);
    }
    SendToPrinters(addresses, bytes, limits, [&](std::size_t k, const FleetResult& r) {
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
