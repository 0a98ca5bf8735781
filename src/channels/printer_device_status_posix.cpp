// POSIX side of the status requests to a printer device: a USB printer class
// device carries the printer's answers back on read().
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "channels/deadline.h"
#include "channels/errors.h"
#include "channels/status_channel.h"

namespace langset {

namespace {

class DeviceLink : public StatusLink {
public:
    DeviceLink(int fd, const std::string& path) : fd_(fd), path_(path) {}
    void Send(const CommandText& request) override {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Timeouts{}.writeTotalConstant);
        std::size_t done = 0;
        while (done < request.size()) {
            const ssize_t n = ::write(fd_, request.data() + done, request.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN && MsLeft(deadline) > 0) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, MsLeft(deadline));
            } else if (n < 0 && errno == EAGAIN) {
                throw EInOutError::TimedOut(path_, Timeouts{}.writeTotalConstant, done, request.size());
            } else {
                throw EInOutError::FromErrno(n == 0 ? EIO : errno, path_);
            }
        }
    }
    int ReadByte(int timeoutMs) override {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            unsigned char c = 0;
            const ssize_t n = ::read(fd_, &c, 1);
            if (n == 1) return c;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) throw EInOutError::FromErrno(errno, path_);
            const int left = MsLeft(deadline);
            if (left == 0) return -1;
            if (n == 0) {
                // Nothing came (a device that reads as empty reports itself
                // ready all the same): look again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) return -1;
        }
    }

private:
    int fd_;
    const std::string& path_;
};

}  // namespace

StatusReading ReadPrinterDeviceStatus(const std::string& path, int answerMs) {
    // Only a character device can be a printer that answers: a block device,
    // folder, file or FIFO named by mistake is refused before it is opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw EInOutError::FromErrno(errno, path);
    if (!S_ISCHR(st.st_mode)) throw EInOutError::NotAPrinterDevice(path, S_ISBLK(st.st_mode) ? "a block device"
                                                                         : S_ISDIR(st.st_mode) ? "a folder"
                                                                         : S_ISREG(st.st_mode) ? "an ordinary file"
                                                                         : S_ISFIFO(st.st_mode) ? "a FIFO"
                                                                                                : "no device");
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) throw EInOutError::FromErrno(errno, path);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        throw errno == EWOULDBLOCK ? EInOutError::SharingViolation(errno, path) : EInOutError::FromErrno(errno, path);
    DeviceLink link(fd.get(), path);
    return AskStatus(link, answerMs);
}

}  // namespace langset
