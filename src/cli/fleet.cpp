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
    } catch (const EDeviceError& e) {
        const bool refused = e.osError() == EACCES || e.osError() == EPERM;
        r.error = std::string(e.what()) + (refused ? AccessHint(e.path()) : "");
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

}  // namespace

std::vector<SendResult> SendToAll(const std::vector<Target>& targets, const CommandText& bytes, int jobs,
                                  const NetworkLimits& limits) {
    std::vector<SendResult> results(targets.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < targets.size(); i = next++) results[i] = SendOne(targets[i], bytes, limits);
    };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), targets.size());
    std::vector<std::thread> pool;
    try {
        for (std::size_t i = 1; i < workers; ++i) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had (a process limit, little address space):
        // those that started, and this one, send to the rest.
    }
    work();
    for (std::thread& t : pool) t.join();
    return results;
}

}  // namespace langset::cli
