/*
 * Cuts a command into blocks and passes them to a DeviceFile under one deadline for the whole
 * send. The shorter overload supplies the system's own device, while the other takes whichever the
 * caller gives.
 */
#include "channels/parallel_channel.h"

#include <algorithm>
#include <cerrno>

#include "channels/errors.h"

namespace langset {

void ParallelChannel(const std::string& path, const CommandText& bytes, DeviceFile& file, const Timeouts& limits) {
    const auto limit = std::chrono::milliseconds(limits.writeTotalConstant) +
                       std::chrono::milliseconds(limits.writeTotalMultiplier) * static_cast<long long>(bytes.size());
    // Set before Open, so time spent opening counts against the limit.
    const Clock::time_point deadline = Clock::now() + limit;
    file.Open(path);
    try {
        // 300 bytes go out as 128, 128 and 44.
        for (std::size_t at = 0; at < bytes.size(); at += kParallelBufferSize) {
            const std::size_t block = std::min(kParallelBufferSize, bytes.size() - at);
            const std::size_t took = file.Write(bytes.data() + at, block, deadline);
            if (took < block)
                throw EInOutError::TimedOut(path, static_cast<long long>(limit.count()), at + took, bytes.size());
        }
    } catch (...) {
        try {
            file.Close();
        } catch (...) {
            // The write failure is the one to report.
        }
        throw;
    }
    // Outside the try, so a failed close after a full write reaches the caller.
    file.Close();
}

void ParallelChannel(const std::string& path, const CommandText& bytes, const Timeouts& limits) {
    SystemDeviceFile file;
    ParallelChannel(path, bytes, file, limits);
}

}  // namespace langset
