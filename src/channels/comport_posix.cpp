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

// A modem-line request the device cannot serve is no failure: pseudo-terminals
// and tty drivers without modem control answer ENOTTY, USB serial adapters
// without the lines (older kernels' usb-serial core) EINVAL.
bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

void TComPort::SetBaudRate(BaudRate rate) {
    if (rate == baudRate_) return;
    baudRate_ = rate;
    if (Connected()) {
        if (const int err = ApplyLineSettings(fd_.get(), BaudRateToInt(baudRate_, customBaudRate), rtsCts))
            FailAndClose(EComPort(CE_SetStateFailed, err, port_));
    }
}

void TComPort::FailAndClose(const EComPort& error) {
    // Whatever the driver still holds must not reach the printer later, and a
    // real UART would otherwise hold close() until it drained (up to its closing
    // wait, 30 s by default).
    ::tcflush(fd_.get(), TCIOFLUSH);
    CloseDevice();
    throw error;
}

void TComPort::Open() {
    if (Connected()) return;
    // The device must exist: no O_CREAT. O_NONBLOCK so the open does not wait for carrier.
    fd_.reset(::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.valid()) throw EComPort(CE_OpenFailed, errno, port_);
    const int fd = fd_.get();
    if (!::isatty(fd)) FailAndClose(EComPort(CE_OpenFailed, ENOTTY, port_));
    // Exclusive access: TIOCEXCL keeps out later openers, flock also a second root process.
    if (::ioctl(fd, TIOCEXCL) != 0) FailAndClose(EComPort(CE_OpenFailed, errno, port_));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) FailAndClose(EComPort(CE_OpenFailed, errno, port_));

    // Linux sizes the driver's queues itself, so there is nothing to ask for them.
    if (const int err = ApplyLineSettings(fd, BaudRateToInt(baudRate_, customBaudRate), rtsCts))
        FailAndClose(EComPort(CE_SetStateFailed, err, port_));
    const int dtr = TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIC, &dtr) != 0 && !NoModemLines(errno))
        FailAndClose(EComPort(CE_SetStateFailed, errno, port_));
    int status = 0;
    if (::ioctl(fd, TIOCMGET, &status) != 0 && !NoModemLines(errno))
        FailAndClose(EComPort(CE_GetModemStatusFailed, errno, port_));
}

std::size_t TComPort::Write(const char* data, std::size_t size) {
    if (size == 0) return 0;
    if (!Connected()) throw EComPort(CE_WriteFailed, EBADF, port_);
    const int fd = fd_.get();
    const auto limit = std::chrono::milliseconds(timeouts.writeTotalConstant) +
                       std::chrono::milliseconds(timeouts.writeTotalMultiplier) * static_cast<long long>(size);
    const Clock::time_point deadline = Clock::now() + limit;
    auto timedOut = [&](std::size_t wentOut) {
        FailAndClose(EComPort(CE_WriteFailed, ETIMEDOUT, port_,
                              Format("Write timed out after %lld ms: %zu of %zu bytes sent",
                                     static_cast<long long>(limit.count()), wentOut, size)));
    };

    std::size_t handed = 0;
    while (handed < size) {
        const ssize_t n = ::write(fd, data + handed, size - handed);
        if (n > 0) {
            handed += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == EAGAIN) {
            const int left = MsLeft(deadline);
            if (left == 0) timedOut(handed);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR) FailAndClose(EComPort(CE_WriteFailed, errno, port_));
        } else {
            FailAndClose(EComPort(CE_WriteFailed, errno, port_));
        }
    }
    // The bytes are with the driver; wait until it has sent them, within the limit.
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
        if (MsLeft(deadline) == 0) timedOut(handed - static_cast<std::size_t>(queued));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, MsLeft(deadline))));
    }
    return handed;
}

std::size_t TComPort::Read(char* data, std::size_t size, int timeoutMs) {
    if (size == 0) return 0;
    if (!Connected()) throw EComPort(CE_ReadFailed, EBADF, port_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t n = ::read(fd_.get(), data, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) FailAndClose(EComPort(CE_ReadFailed, errno, port_));
        // Nothing yet (a pseudo-terminal whose far end is closed reads 0 too).
        const int left = MsLeft(deadline);
        if (left == 0) return 0;
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, left) < 0 && errno != EINTR) FailAndClose(EComPort(CE_ReadFailed, errno, port_));
        if (p.revents & (POLLHUP | POLLERR)) {
            // No far end: wait out the time instead of spinning on the hang-up.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
        }
    }
}

void TComPort::Close() {
    if (!Connected()) return;
    // Received bytes are always discarded. Output is discarded only while the
    // driver still holds some: a finished write has nothing left, and on a
    // pseudo-terminal an output flush would drop bytes already handed to the far end.
    const int fd = fd_.get();
    int queued = 1;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 1;
    const int err = ::tcflush(fd, queued > 0 ? TCIOFLUSH : TCIFLUSH) == 0 ? 0 : errno;
    CloseDevice();
    if (err != 0) throw EComPort(CE_PurgeFailed, err, port_);
}

void TComPort::CloseDevice() noexcept {
    if (!Connected()) return;
    ::ioctl(fd_.get(), TIOCNXCL);
    fd_.reset();
}

}  // namespace langset
