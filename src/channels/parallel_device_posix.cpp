// POSIX side of the printer-device channel.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"

namespace langset {

namespace {
// The code for a device whose kind cannot be used.
constexpr int kNotADevice = 105;
constexpr int kSharingViolation = 32;
}  // namespace

PosixDeviceFile::~PosixDeviceFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PosixDeviceFile::Open(const std::string& path) {
    if (fd_ >= 0) Close();
    // O_NONBLOCK only for the open itself, so a FIFO without a reader fails
    // instead of hanging; writes block as a printer port expects.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EInOutError::FromErrno(errno);
    auto fail = [fd](const EInOutError& e) {
        ::close(fd);
        throw e;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(EInOutError::FromErrno(errno));
    // An ordinary file would be overwritten in place; only devices take commands.
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        fail(EInOutError(kNotADevice, 0, Format("I/O error %d", kNotADevice)));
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
