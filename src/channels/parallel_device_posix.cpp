// POSIX side of the printer-device channel.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"

namespace langset {

namespace {

FileKind KindOf(const struct stat& st) {
    if (S_ISCHR(st.st_mode)) return FileKind::CharacterDevice;
    if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
    if (S_ISBLK(st.st_mode)) return FileKind::BlockDevice;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISREG(st.st_mode)) return FileKind::OrdinaryFile;
    return FileKind::Other;
}

const char* KindText(FileKind kind) {
    switch (kind) {
        case FileKind::BlockDevice: return "a block device";
        case FileKind::Folder: return "a folder";
        case FileKind::OrdinaryFile: return "an ordinary file";
        case FileKind::Fifo: return "a FIFO";
        default: return "no device";
    }
}

}  // namespace

void PosixDeviceFile::Open(const std::string& path) {
    if (fd_.valid()) Close();
    path_ = path;
    // What the path names is checked before it is opened (opening some devices
    // has effects of its own) and again on what was opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw EInOutError::FromErrno(errno, path);
    if (!Accepts(KindOf(st))) throw EInOutError::NotAPrinterDevice(path, KindText(KindOf(st)));
    // O_NONBLOCK: a FIFO without a reader fails instead of hanging, and writes
    // wait in poll() within the time limit. O_APPEND: devices ignore it, and a
    // stand-in file keeps what it held.
    UniqueFd fd(::open(path.c_str(), (readable_ ? O_RDWR : O_WRONLY) | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) throw EInOutError::FromErrno(errno, path);
    if (::fstat(fd.get(), &st) != 0) throw EInOutError::FromErrno(errno, path);
    if (!Accepts(KindOf(st))) throw EInOutError::NotAPrinterDevice(path, KindText(KindOf(st)));
    // Another sender holding the device is a sharing violation.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        throw errno == EWOULDBLOCK ? EInOutError::SharingViolation(errno, path) : EInOutError::FromErrno(errno, path);
    fd_ = std::move(fd);
}

std::size_t PosixDeviceFile::Write(const char* data, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    bool readyButRefused = false;
    while (done < size) {
        const ssize_t n = ::write(fd_.get(), data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            readyButRefused = false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            const int left = MsLeft(deadline);
            if (left == 0) break;
            // Parallel ports have no poll() of their own and report ready at
            // once: pause instead of spinning.
            if (readyButRefused) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, left)));
            pollfd p{fd_.get(), POLLOUT, 0};
            readyButRefused = ::poll(&p, 1, MsLeft(deadline)) > 0;
        } else {
            // A reader that left gives EPIPE ("I/O error 32"); the programs ignore SIGPIPE.
            throw EInOutError::FromErrno(n == 0 ? EIO : errno, path_);
        }
    }
    return done;
}

std::size_t PosixDeviceFile::Read(char* data, std::size_t size, Clock::time_point deadline) {
    for (;;) {
        const ssize_t n = ::read(fd_.get(), data, size);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) throw EInOutError::FromErrno(errno, path_);
        const int left = MsLeft(deadline);
        if (left == 0) return 0;
        if (n == 0) {
            // Nothing came (a device that reads as empty reports itself ready
            // all the same): look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
            continue;
        }
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return 0;
    }
}

void PosixDeviceFile::Close() {
    if (const int err = fd_.close()) throw EInOutError::FromErrno(err, path_);
}

}  // namespace langset
