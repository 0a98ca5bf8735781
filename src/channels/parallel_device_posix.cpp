// POSIX side of the printer-device channel.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"

namespace langset {

namespace {
constexpr int kSharingViolation = 32;
}  // namespace

PosixDeviceFile::~PosixDeviceFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PosixDeviceFile::Open(const std::string& path) {
    if (fd_ >= 0) Close();
    // O_NONBLOCK only for the open itself, so a FIFO without a reader fails
    // instead of hanging; writes block as a printer port expects. O_APPEND: an
    // ordinary file named by mistake keeps what it held (devices ignore it).
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EInOutError::FromErrno(errno);
    auto fail = [fd](const EInOutError& e) {
        ::close(fd);
        throw e;
    };
    // Another sender holding the device is a sharing violation.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(errno == EWOULDBLOCK ? EInOutError(kSharingViolation, EWOULDBLOCK, "I/O error 32")
                                  : EInOutError::FromErrno(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) fail(EInOutError::FromErrno(errno));
    fd_ = fd;
}

void PosixDeviceFile::Write(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            throw EInOutError::FromErrno(n == 0 ? EIO : errno);
        }
    }
}

void PosixDeviceFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw EInOutError::FromErrno(errno);
}

}  // namespace langset
