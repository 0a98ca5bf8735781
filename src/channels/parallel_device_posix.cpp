// POSIX side of the printer-device channel.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"

namespace langset {

void PosixDeviceFile::Open(const std::string& path) {
    if (fd_.valid()) Close();
    path_ = path;
    // O_NONBLOCK only for the open itself, so a FIFO without a reader fails
    // instead of hanging; writes block as a printer port expects. O_APPEND: an
    // ordinary file named by mistake keeps what it held (devices ignore it).
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) throw EInOutError::FromErrno(errno, path);
    // Another sender holding the device is a sharing violation.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        throw errno == EWOULDBLOCK ? EInOutError::SharingViolation(errno, path) : EInOutError::FromErrno(errno, path);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) throw EInOutError::FromErrno(errno, path);
    fd_ = std::move(fd);
}

void PosixDeviceFile::Write(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_.get(), data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_.get(), POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            throw EInOutError::FromErrno(n == 0 ? EIO : errno, path_);
        }
    }
}

void PosixDeviceFile::Close() {
    if (const int err = fd_.close()) throw EInOutError::FromErrno(err, path_);
}

}  // namespace langset
