#pragma once
// Writes one command to a printer device (a parallel port, a USB printer
// class device): open, write through a 128-byte buffer, close.
#include <cstddef>
#include <string>

#include "base/unique_fd.h"
#include "commands/command_text.h"

namespace langset {

// The operating-system side of the channel. Every call throws EInOutError.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    // Opens an existing device for writing; never creates or truncates a file.
    virtual void Open(const std::string& path) = 0;
    // Writes one whole block.
    virtual void Write(const char* data, std::size_t size) = 0;
    // Releases the device. Must be safe to call after a failed Write.
    virtual void Close() = 0;
};

// The POSIX device file used for real sends.
class PosixDeviceFile : public DeviceFile {
public:
    void Open(const std::string& path) override;
    void Write(const char* data, std::size_t size) override;
    void Close() override;

private:
    UniqueFd fd_;
    std::string path_;
};

inline constexpr std::size_t kParallelBufferSize = 128;

// Sends bytes to the device at path: n div 128 writes of 128 bytes, then one of
// the rest (none when that is 0). The device is released on every path.
void ParallelChannel(const std::string& path, const CommandText& bytes, DeviceFile& file);
void ParallelChannel(const std::string& path, const CommandText& bytes);

}  // namespace langset
