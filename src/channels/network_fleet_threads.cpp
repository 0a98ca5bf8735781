// The fleet on Windows: the network channel's single send on a pool of
// threads, behind the same call as the Linux event loop.
#include <algorithm>
#include <mutex>
#include <thread>

#include "base/exception.h"
#include "base/thread_pool.h"
#include "channels/deadline.h"
#include "channels/errors.h"
#include "channels/network_channel.h"
#include "channels/network_fleet.h"

namespace langset {

namespace {

// Used when limits.jobs is zero or negative, and reported as the capacity.
constexpr std::size_t kDefaultThreads = 64;

FleetResult SendOne(const std::string& address, const CommandText& bytes, const FleetLimits& limits) {
    const auto started = Clock::now();
    FleetResult r;
    // The first try is attempt 0, so retries of 2 allows at most three sends. Only a connect error
    // with retries left goes round again; success and other failures reach the break.
    for (int attempt = 0;; ++attempt) {
        try {
            NetworkChannel(address, bytes, limits.network);
            r.ok = true;
            r.bytes = bytes.size();
            r.error.clear();
        } catch (const EConnectError& e) {
            r.error = e.WithCause();
            if (attempt < limits.retries) {
                // The pause doubles with each failure: a retryPauseMs of 100 waits 100, 200, then
                // 400 ms. The cap on the shift holds it at 1024 times the base.
                std::this_thread::sleep_for(std::chrono::milliseconds(limits.retryPauseMs) * (1 << std::min(attempt, 10)));
                continue;
            }
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        break;
    }
    // Covers the retries and their pauses too.
    r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return r;
}

}  // namespace

std::size_t FleetCapacity() { return kDefaultThreads; }

void SendToPrinters(const std::vector<std::string>& addresses, const CommandText& bytes, const FleetLimits& limits,
                    const FleetDone& done) {
    std::mutex reporting;
    const std::size_t threads = limits.jobs > 0 ? static_cast<std::size_t>(limits.jobs) : kDefaultThreads;
    ForEachOnThreads(addresses.size(), threads, [&](std::size_t i) {
        const FleetResult r = SendOne(addresses[i], bytes, limits);
        // Taken after the send, so sends can overlap while calls to done run one at a time; i
        // tells which address finished.
        const std::lock_guard<std::mutex> lock(reporting);
        done(i, r);
    });
}

}  // namespace langset
