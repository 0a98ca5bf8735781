#include "channels/parallel_channel.h"

#include <algorithm>

namespace langset {

void ParallelChannel(const std::string& path, const CommandText& bytes, DeviceFile& file) {
    file.Open(path);
    try {
        for (std::size_t at = 0; at < bytes.size(); at += kParallelBufferSize)
            file.Write(bytes.data() + at, std::min(kParallelBufferSize, bytes.size() - at));
    } catch (...) {
        try {
            file.Close();
        } catch (...) {
            // The write failure is the one to report.
        }
        throw;
    }
    file.Close();
}

void ParallelChannel(const std::string& path, const CommandText& bytes) {
    PosixDeviceFile file;
    ParallelChannel(path, bytes, file);
}

}  // namespace langset
