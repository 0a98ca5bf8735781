// POSIX side of the serial component.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "channels/comport.h"
#include "channels/deadline.h"
#include "channels/errors.h"
#include "channels/serial_line.h"

namespace langset {

namespace {

// A request the device does not support, as pseudo-terminals and some USB
// adapters answer for their missing modem lines: that is no failure.
bool Unsupported(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

TComPort::~TComPort() { CloseDevice(); }

void TComPort::SetPort(const std::string& devicePath) {
    if (devicePath == port_) return;
    port_ = devicePath;
    if (Connected()) {
        Close();
        Open();
    }
}

void TComPort::SetBaudRate(BaudRate rate) {
    if (rate == baudRate_) return;
    baudRate_ = rate;
    if (Connected()) {
        if (const int err = ApplyLineSettings(fd_, BaudRateToInt(baudRate_, customBaudRate)))
            FailAndClose(CE_SetStateFailed, err);
    }
}

void TComPort::FailAndClose(int number, int osError, const std::string& text) {
    CloseDevice();
    throw EComPort(number, osError, text);
}

void TComPort::FailAndClose(int number, int osError) { FailAndClose(number, osError, ComErrorMessage(number, osError)); }

void TComPort::Open() {
    if (Connected()) return;
    // The device must exist: no O_CREAT. O_NONBLOCK so the open does not wait for carrier.
    const int fd = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        throw EComPort(CE_OpenFailed, err, ComErrorMessage(CE_OpenFailed, err));
    }
    fd_ = fd;
    if (!::isatty(fd)) FailAndClose(CE_OpenFailed, ENOTTY);
    // Exclusive access: TIOCEXCL keeps out later openers, flock also a second root process.
    if (::ioctl(fd, TIOCEXCL) != 0 && !Unsupported(errno))
        FailAndClose(CE_OpenFailed, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) FailAndClose(CE_OpenFailed, errno);

    // Linux sizes the driver's queues itself, so there is nothing to ask for them.
    if (const int err = ApplyLineSettings(fd, BaudRateToInt(baudRate_, customBaudRate)))
        FailAndClose(CE_SetStateFailed, err);
    const int dtr = TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIC, &dtr) != 0 && !Unsupported(errno))
        FailAndClose(CE_SetStateFailed, errno);
    int status = 0;
    if (::ioctl(fd, TIOCMGET, &status) != 0 && !Unsupported(errno))
        FailAndClose(CE_GetModemStatusFailed, errno);
}

std::size_t TComPort::Write(const char* data, std::size_t size) {
    if (size == 0) return 0;
    if (!Connected()) throw EComPort(CE_WriteFailed, EBADF, ComErrorMessage(CE_WriteFailed, EBADF));
    const auto limit = std::chrono::milliseconds(timeouts.writeTotalConstant) +
                       std::chrono::milliseconds(timeouts.writeTotalMultiplier) * static_cast<long long>(size);
    const Clock::time_point deadline = Clock::now() + limit;
    auto timedOut = [&](std::size_t wentOut) {
        FailAndClose(CE_WriteFailed, ETIMEDOUT,
                     Format("Write timed out after %lld ms: %zu of %zu bytes sent (win error code: %d)",
                            static_cast<long long>(limit.count()), wentOut, size, ETIMEDOUT));
    };

    std::size_t handed = 0;
    while (handed < size) {
        const ssize_t n = ::write(fd_, data + handed, size - handed);
        if (n > 0) {
            handed += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == EAGAIN) {
            const int left = MsLeft(deadline);
            if (left == 0) timedOut(handed);
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR)
                FailAndClose(CE_WriteFailed, errno);
        } else {
            FailAndClose(CE_WriteFailed, errno);
        }
    }
    // The bytes are with the driver; wait until it has sent them, within the limit.
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
        if (MsLeft(deadline) == 0) timedOut(handed - static_cast<std::size_t>(queued));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, MsLeft(deadline))));
    }
    return handed;
}

void TComPort::Close() {
    if (!Connected()) return;
    // Received bytes are always discarded. Output is discarded only while the
    // driver still holds some: a finished write has nothing left, and on a
    // pseudo-terminal an output flush would drop bytes already handed to the far end.
    int queued = 1;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 1;
    const int err = ::tcflush(fd_, queued > 0 ? TCIOFLUSH : TCIFLUSH) == 0 ? 0 : errno;
    CloseDevice();
    if (err != 0) throw EComPort(CE_PurgeFailed, err, ComErrorMessage(CE_PurgeFailed, err));
}

void TComPort::CloseDevice() noexcept {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace langset
