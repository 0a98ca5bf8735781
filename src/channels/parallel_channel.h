#pragma once
// Writes one command to a printer device (a parallel port, a USB printer
// class device): open, write through a 128-byte buffer within a time limit, close.
#include <cstddef>
#include <string>

#include "base/unique_fd.h"
#include "channels/deadline.h"
#include "channels/time_limits.h"
#include "commands/command_text.h"

namespace langset {

// What a path names, as far as the channel cares.
enum class FileKind { CharacterDevice, Fifo, BlockDevice, Folder, OrdinaryFile, Other };

// The operating-system side of the channel. Every call throws EInOutError.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    // Opens an existing device for writing; never creates or truncates a file.
    virtual void Open(const std::string& path) = 0;
    // Writes one block. Returns how many bytes the device took: all of them, or
    // fewer when the deadline passed first.
    virtual std::size_t Write(const char* data, std::size_t size, Clock::time_point deadline) = 0;
    // Releases the device. Must be safe to call after a failed Write.
    virtual void Close() = 0;
};

#ifdef _WIN32
// The Windows device file used for real sends: CreateFileA on the name as
// given ("LPT1"), never creating a file.
class Win32DeviceFile : public DeviceFile {
public:
    ~Win32DeviceFile() override;
    void Open(const std::string& path) override;
    std::size_t Write(const char* data, std::size_t size, Clock::time_point deadline) override;
    void Close() override;

private:
    void* handle_ = nullptr;  // the HANDLE; null while closed
    std::string path_;
};
using SystemDeviceFile = Win32DeviceFile;
#else
// The POSIX device file used for real sends.
class PosixDeviceFile : public DeviceFile {
public:
    PosixDeviceFile() = default;
    // readable: opened for reading too, for printers that answer (status requests).
    explicit PosixDeviceFile(bool readable) : readable_(readable) {}
    void Open(const std::string& path) override;
    std::size_t Write(const char* data, std::size_t size, Clock::time_point deadline) override;
    // Reads at most size bytes that came from the printer, waiting for them
    // until the deadline. Returns the count read, 0 when none came in time.
    std::size_t Read(char* data, std::size_t size, Clock::time_point deadline);
    void Close() override;

protected:
    // Printers are character devices (and FIFOs stand in for them). A block
    // device, a folder or an ordinary file named by mistake is refused before
    // anything is written: a typo such as /dev/sdb1 must never reach a disk.
    virtual bool Accepts(FileKind kind) const { return kind == FileKind::CharacterDevice || kind == FileKind::Fifo; }

private:
    bool readable_ = false;
    UniqueFd fd_;
    std::string path_;
};
using SystemDeviceFile = PosixDeviceFile;
#endif

inline constexpr std::size_t kParallelBufferSize = 128;

// Sends bytes to the device at path: n div 128 writes of 128 bytes, then one of
// the rest (none when that is 0), all within limits (constant + multiplier x
// bytes). Running out of time is an error that says how many bytes went out.
// The device is released on every path.
void ParallelChannel(const std::string& path, const CommandText& bytes, DeviceFile& file, const Timeouts& limits = {});
void ParallelChannel(const std::string& path, const CommandText& bytes, const Timeouts& limits = {});

}  // namespace langset
