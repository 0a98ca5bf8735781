#pragma once
// Stand-ins for printers: pseudo-terminals, FIFOs, loopback listeners. None of
// them touches a real port or leaves the machine.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace langset::test {

// Open descriptors of this process.
inline int OpenFdCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
        --n;  // the directory's own descriptor
    }
    return n;
}

// Reads from fd until want bytes came or timeoutMs passed without more.
inline std::string ReadFor(int fd, std::size_t want, int timeoutMs = 2000) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < want) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Whatever arrives within a short while (for "nothing was sent").
inline std::string Drain(int fd, int timeoutMs = 100) { return ReadFor(fd, 1 << 20, timeoutMs); }

// A pseudo-terminal pair. The slave's path stands in for a serial port; the
// test reads what was sent on the master, and the slave's settings through it.
class Pty {
public:
    Pty() {
        int slave = -1;
        char name[256];
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        path_ = name;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    ~Pty() { ::close(master_); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& path() const { return path_; }
    int master() const { return master_; }

private:
    int master_ = -1;
    std::string path_;
};

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "langset-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A FIFO with a reader thread that collects everything written until the writer closes.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : path_(path) {
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        // Opened here, so a writer's open never waits; O_RDWR would keep EOF away.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("fifo open failed");
    }
    ~FifoReader() { ::close(fd_); }
    // What arrived within timeoutMs.
    std::string Read(std::size_t want, int timeoutMs = 2000) { return ReadFor(fd_, want, timeoutMs); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// A TCP listener on 127.0.0.1 that plays a printer.
class LoopbackListener {
public:
    enum class Mode {
        Print,     // read every byte until the sender closes, then close
        Reset,     // reset the connection when the bytes arrive, taking nothing
        KeepOpen,  // read, but keep the connection open until the test ends
        NoAccept,  // listen(0) and never accept: later connects hang
        NoListen,  // bound but not listening: connects are refused
    };

    explicit LoopbackListener(Mode mode = Mode::Print) : mode_(mode) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind failed");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (mode == Mode::NoListen) return;
        ::listen(fd_, mode == Mode::NoAccept ? 0 : 16);
        if (mode != Mode::NoAccept) thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackListener() { Stop(); }

    // Stops serving and joins; afterwards received() is final.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // One entry per connection, in order of arrival, once it has ended.
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Waits up to timeoutMs for n connections to have ended.
    std::vector<std::string> WaitFor(std::size_t n, int timeoutMs = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (received().size() >= n) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return received();
    }

private:
    void Serve() {
        // Bounded: the thread ends when the test stops it, and at the latest after 30 s.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            if (mode_ == Mode::Reset) {
                // Once the bytes are there, reset instead of taking them.
                pollfd q{c, POLLIN, 0};
                ::poll(&q, 1, 2000);
                linger l{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                ::close(c);
                continue;
            }
            std::string got;
            bool ended = false;
            while (!stop_ && std::chrono::steady_clock::now() < end) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                char buf[4096];
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) {
                    ended = true;
                    break;
                }
                got.append(buf, static_cast<std::size_t>(n));
            }
            if (ended) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(got);
            }
            if (mode_ == Mode::KeepOpen) {
                while (!stop_ && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(c);
        }
    }

    Mode mode_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

// Fills the backlog of a listen(0) listener with one connection, so that later
// connects hang until their time limit. Returns the socket to close afterwards.
inline int FillBacklog(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
    return fd;
}

}  // namespace langset::test
