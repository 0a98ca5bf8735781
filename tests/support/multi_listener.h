/*
 * Runs a set of loopback TCP sockets for tests that need several printers at once. The constructor
 * binds one socket per flag and then starts the thread, which sorts epoll events by a packed
 * 64-bit key into new connections and incoming data. A connection's bytes gather in open_, which
 * belongs to the serving thread until it is joined, and move to received_ when the connection
 * ends. The mutex guards received_ and finished_, the two members that the test's thread reads
 * while serving goes on. A test takes addresses, sends, calls WaitFor for the total it expects and
 * then reads received.
 */
#pragma once
// Many loopback printers served by one thread: some listen and record what
// each connection delivered, the others are bound but not listening, so
// connects to them are refused and their ports stay reserved.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace langset::test {

class MultiListener {
public:
    // listening[i] tells whether printer i takes connections.
    explicit MultiListener(const std::vector<bool>& listening) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        for (bool listens : listening) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // The port stays zero, so the system picks a free one; getsockname below reads back
            // which it was.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                throw std::runtime_error("bind failed");
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            ports_.push_back(ntohs(a.sin_port));
            sockets_.push_back(fd);
            if (listens) {
                ::listen(fd, 128);
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u64 = Key(true, ports_.size() - 1, fd);
                ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
            }
        }
        // Started last, when the sockets are registered and the members declared after thread_ are
        // already constructed.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread must be joined before anything is closed: it still uses the descriptors and open_
    // until its loop sees stop_, at the latest after one 20 ms wait. After the join open_ needs no
    // lock.
    ~MultiListener() {
        stop_ = true;
        thread_.join();
        for (auto& [fd, c] : open_) ::close(fd);
        for (int fd : sockets_) ::close(fd);
        ::close(epoll_);
    }
    MultiListener(const MultiListener&) = delete;
    MultiListener& operator=(const MultiListener&) = delete;

    std::string address(std::size_t i) const { return "127.0.0.1:" + std::to_string(ports_[i]); }

    // What printer i received, one entry per finished connection.
    std::vector<std::string> received(std::size_t i) {
        // Returns a copy made under the lock. A printer that has had no finished connection gives
        // an empty list.
        std::lock_guard<std::mutex> lock(mutex_);
        return received_[i];
    }
    // Waits up to timeoutMs until n connections have ended in all.
    void WaitFor(std::size_t n, int timeoutMs = 10000) {
        // Returns silently at the time limit, so the caller has to check what arrived. The count
        // covers all printers together, not one of them.
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (finished_ >= n) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    struct Conn {
        std::size_t printer;
        std::string got;
    };
    // Packs what an event needs into epoll's 64 bits: bit 63 marks a listening socket, bits 32 to
    // 62 hold the printer's index and the low 32 bits the descriptor. Listening printer 2 on
    // descriptor 7 gives 0x8000000200000007.
    static std::uint64_t Key(bool listener, std::size_t printer, int fd) {
        return (static_cast<std::uint64_t>(listener) << 63) | (static_cast<std::uint64_t>(printer) << 32) |
               static_cast<std::uint32_t>(fd);
    }

    void Serve() {
        epoll_event events[64];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // bounded
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            const int n = ::epoll_wait(epoll_, events, 64, 20);
            for (int i = 0; i < n; ++i) {
                const std::uint64_t key = events[i].data.u64;
                const int fd = static_cast<int>(key & 0xFFFFFFFF);
                const std::size_t printer = (key >> 32) & 0x7FFFFFFF;
                if (key >> 63) {
                    // One event may stand for several waiting connections, so accept until the
                    // non-blocking socket has no more.
                    for (;;) {
                        const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                        if (c < 0) break;
                        open_[c] = {printer, {}};
                        epoll_event ev{};
                        ev.events = EPOLLIN;
                        ev.data.u64 = Key(false, printer, c);
                        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c, &ev);
                    }
                    continue;
                }
                char buf[4096];
                for (;;) {
                    const ssize_t r = ::read(fd, buf, sizeof buf);
                    if (r > 0) {
                        open_[fd].got.append(buf, static_cast<std::size_t>(r));
                        continue;
                    }
                    // EAGAIN means the sender has paused and the connection stays open. End of
                    // stream and other read errors both finish it, with whatever had arrived by
                    // then.
                    if (r < 0 && errno == EAGAIN) break;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        received_[open_[fd].printer].push_back(open_[fd].got);
                        ++finished_;
                    }
                    // Closing the descriptor also takes it out of the epoll set.
                    open_.erase(fd);
                    ::close(fd);
                    break;
                }
            }
        }
    }

    int epoll_ = -1;
    std::vector<int> sockets_;
    std::vector<int> ports_;
    // Unfinished connections by descriptor.
    std::map<int, Conn> open_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::size_t, std::vector<std::string>> received_;
    std::size_t finished_ = 0;
};

}  // namespace langset::test
