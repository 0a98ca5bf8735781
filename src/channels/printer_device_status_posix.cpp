// POSIX side of the status requests to a printer device: a USB printer class
// device carries the printer's answers back on read().
#include <chrono>

#include "channels/errors.h"
#include "channels/parallel_channel.h"
#include "channels/status_channel.h"

namespace langset {

namespace {

// The printer device, opened for reading too. Only a character device can be a
// printer that answers: a FIFO stand-in is refused with the rest.
class AnsweringDevice : public PosixDeviceFile {
public:
    AnsweringDevice() : PosixDeviceFile(true) {}

protected:
    bool Accepts(FileKind kind) const override { return kind == FileKind::CharacterDevice; }
};

class DeviceLink : public StatusLink {
public:
    DeviceLink(AnsweringDevice& device, const std::string& path) : device_(device), path_(path) {}
    void Send(const CommandText& request) override {
        const int limitMs = Timeouts{}.writeTotalConstant;
        const std::size_t took =
            device_.Write(request.data(), request.size(), Clock::now() + std::chrono::milliseconds(limitMs));
        if (took < request.size()) throw EInOutError::TimedOut(path_, limitMs, took, request.size());
    }
    int ReadByte(int timeoutMs) override {
        char c = 0;
        return device_.Read(&c, 1, Clock::now() + std::chrono::milliseconds(timeoutMs)) == 1
                   ? static_cast<unsigned char>(c)
                   : -1;
    }

private:
    AnsweringDevice& device_;
    const std::string& path_;
};

}  // namespace

StatusReading ReadPrinterDeviceStatus(const std::string& path, int answerMs) {
    AnsweringDevice device;
    device.Open(path);
    DeviceLink link(device, path);
    StatusReading r;
    try {
        r = AskStatus(link, answerMs);
    } catch (...) {
        try {
            device.Close();
        } catch (...) {
            // The failure of the exchange is the one to report.
        }
        throw;
    }
    device.Close();
    return r;
}

}  // namespace langset
