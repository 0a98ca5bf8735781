// The fleet's event loop: every printer's send is a small state machine on
// one epoll descriptor, so thousands run side by side on one thread.
#include <algorithm>
#include <cerrno>
#include <deque>
#include <future>
#include <limits>
#include <optional>
#include <dirent.h>
#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/exception.h"
#include "base/unique_fd.h"
#include "channels/deadline.h"
#include "channels/name_lookup.h"
#include "channels/network_fleet.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

constexpr auto kPause = std::chrono::milliseconds(5);  // before and after the block, as the single send
constexpr std::size_t kReservedDescriptors = 32;       // for the program itself (output, lookups, epoll)

enum class Stage { Queued, Resolving, Retrying, Connecting, PauseBefore, Sending, PauseAfter, Closing, Acknowledging,
                   Answer, Done };

struct Job {
    Stage stage = Stage::Queued;
    UniqueFd fd;
    std::optional<NetAddress> address;
    AddrList addresses{nullptr, &::freeaddrinfo};
    const addrinfo* next = nullptr;
    std::future<AddrList> lookup;
    Clock::time_point started, overallBy, connectBy, sendBy, closeBy, wake;
    std::size_t sent = 0;
    int attempt = 0;
    int answer = -1;
};

bool NoDescriptor(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

void RaiseDescriptorLimit() {
    static const bool raised = [] {
        rlimit l{};
        if (::getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur < l.rlim_max) {
            l.rlim_cur = l.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &l);
        }
        return true;
    }();
    (void)raised;
}

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n > 3 ? n - 3 : 0;  // ".", ".." and the directory's own descriptor
}

class Loop {
public:
    Loop(const std::vector<std::string>& addresses, const CommandText& bytes, const FleetLimits& limits,
         const FleetDone& done)
        : texts_(addresses), bytes_(bytes), limits_(limits), done_(done), jobs_(addresses.size()),
          epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        for (std::size_t i = 0; i < jobs_.size(); ++i) queue_.push_back(i);
        const std::size_t capacity = FleetCapacity();
        cap_ = std::max<std::size_t>(1, limits.jobs > 0 ? std::min<std::size_t>(limits.jobs, capacity) : capacity);
    }

    void Run() {
        if (!epoll_.valid()) {
            for (std::size_t i = 0; i < jobs_.size(); ++i) Finish(i, false, "Too many open files");
            return;
        }
        std::vector<epoll_event> events(512);
        while (finished_ < jobs_.size()) {
            while (active_.size() < cap_ && !queue_.empty()) {
                const std::size_t i = queue_.front();
                queue_.pop_front();
                active_.push_back(i);
                Start(i);
            }
            const int n = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), WaitMs());
            for (int k = 0; k < n; ++k) Step(static_cast<std::size_t>(events[k].data.u64), events[k].events);
            const Clock::time_point now = Clock::now();
            for (std::size_t a = 0; a < active_.size(); ++a) {
                const std::size_t i = active_[a];
                if (jobs_[i].stage != Stage::Done && now >= jobs_[i].wake) Step(i, 0);
            }
            active_.erase(std::remove_if(active_.begin(), active_.end(),
                                         [&](std::size_t i) {
                                             return jobs_[i].stage == Stage::Done || jobs_[i].stage == Stage::Queued;
                                         }),
                          active_.end());
        }
    }

private:
    int WaitMs() const {
        Clock::time_point wake = Clock::now() + std::chrono::seconds(1);
        for (const std::size_t i : active_)
            if (jobs_[i].stage != Stage::Done && jobs_[i].stage != Stage::Queued) wake = std::min(wake, jobs_[i].wake);
        return MsLeft(wake);
    }

    void Start(std::size_t i) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        if (j.attempt == 0) {
            j.started = now;
            j.overallBy = limits_.timeoutMs > 0 ? now + std::chrono::milliseconds(limits_.timeoutMs)
                                                : Clock::time_point::max();
            j.address = ParseNetAddress(texts_[i]);
        }
        if (!j.address || IsReservedInvalid(j.address->host)) return Finish(i, false, "Connect error");
        j.connectBy = now + std::chrono::seconds(limits_.network.connectSeconds);
        if (j.addresses) {  // a retry, or a printer that waited for a descriptor
            j.next = j.addresses.get();
            return Connect(i);
        }
        if (IsAddressText(j.address->host)) {
            j.addresses = ResolveWithin(j.address->host, j.address->port, j.connectBy);  // numeric: no lookup
            j.next = j.addresses.get();
            return Connect(i);
        }
        // A name: looked up beside the loop, within the connect limit.
        try {
            j.lookup = std::async(std::launch::async, ResolveWithin, j.address->host, j.address->port, j.connectBy);
        } catch (const std::system_error&) {
            j.addresses = ResolveWithin(j.address->host, j.address->port, j.connectBy);
            j.next = j.addresses.get();
            return Connect(i);
        }
        j.stage = Stage::Resolving;
        j.wake = now + kPause;
    }

    // Which events of a printer's socket wake the loop; none: only its timer does.
    void Watch(std::size_t i, std::uint32_t events) {
        if (events == 0) {
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, jobs_[i].fd.get(), nullptr);
            return;
        }
        epoll_event e{};
        e.events = events;
        e.data.u64 = i;
        if (::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, jobs_[i].fd.get(), &e) != 0)
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, jobs_[i].fd.get(), &e);
    }

    void Connect(std::size_t i) {
        Job& j = jobs_[i];
        while (j.next) {
            const addrinfo* ai = j.next;
            UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
            if (!fd.valid()) {
                if (!NoDescriptor(errno)) {
                    j.next = ai->ai_next;
                    continue;
                }
                if (active_.size() > 1) {
                    // No descriptor now: this printer waits until another send ends.
                    cap_ = std::max<std::size_t>(1, active_.size() - 1);
                    j.stage = Stage::Queued;
                    queue_.push_front(i);
                    return;
                }
                return Finish(i, false, "Too many open files");
            }
            if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
                j.fd = std::move(fd);
                j.stage = Stage::Connecting;
                j.wake = std::min(j.connectBy, j.overallBy);
                Watch(i, EPOLLOUT);
                return;
            }
            j.next = ai->ai_next;
        }
        ConnectFailed(i);
    }

    void ConnectFailed(std::size_t i) {
        Job& j = jobs_[i];
        j.fd.reset();
        if (j.attempt < limits_.retries) {
            const auto pause = std::chrono::milliseconds(limits_.retryPauseMs) * (1 << std::min(j.attempt, 10));
            ++j.attempt;
            j.stage = Stage::Retrying;
            j.wake = std::min(Clock::now() + pause, j.overallBy);
            return;
        }
        Finish(i, false, "Connect error");
    }

    void Step(std::size_t i, std::uint32_t events) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        if (j.stage == Stage::Done || j.stage == Stage::Queued) return;
        if (now >= j.overallBy)
            return Finish(i, false, Format("Timed out after %g s", limits_.timeoutMs / 1000.0));
        switch (j.stage) {
            case Stage::Resolving:
                if (j.lookup.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    j.wake = now + kPause;
                    return;
                }
                j.addresses = j.lookup.get();
                j.next = j.addresses.get();
                return Connect(i);
            case Stage::Retrying:
                if (now < j.wake) return;
                return Start(i);
            case Stage::Connecting: {
                if (events == 0) {
                    if (now < j.connectBy) return;
                    return ConnectFailed(i);  // the connect limit ran out
                }
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(j.fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                    j.fd.reset();
                    j.next = j.next ? j.next->ai_next : nullptr;
                    return Connect(i);
                }
                Watch(i, 0);
                if (limits_.answerMs > 0) return Send(i);
                j.stage = Stage::PauseBefore;
                j.wake = now + kPause;
                return;
            }
            case Stage::PauseBefore:
                if (now < j.wake) return;
                return Send(i);
            case Stage::Sending:
                if (events == 0 && now >= j.sendBy) return Finish(i, false, "Send error");
                return Send(i);
            case Stage::PauseAfter:
                if (now < j.wake) return;
                return HalfClose(i);
            case Stage::Closing: {
                if (events != 0) {
                    char sink[512];
                    for (;;) {
                        const ssize_t n = ::recv(j.fd.get(), sink, sizeof sink, 0);
                        if (n > 0) continue;
                        if (n < 0 && errno == EINTR) continue;
                        if (n < 0 && errno == EAGAIN) return;  // more to come
                        if (n < 0) return Finish(i, false, "Send error");  // reset: the bytes were not taken
                        break;                                           // closed in good order
                    }
                } else if (now < j.closeBy) {
                    return;
                }
                Watch(i, 0);
                j.stage = Stage::Acknowledging;
                [[fallthrough]];
            }
            case Stage::Acknowledging: {
                // Only what the printer acknowledged counts as taken.
                int unacknowledged = 0;
                if (::ioctl(j.fd.get(), SIOCOUTQ, &unacknowledged) != 0 || unacknowledged <= 0)
                    return Finish(i, true, {});
                if (now >= j.closeBy) return Finish(i, false, "Send error");
                j.wake = std::min(now + kPause, j.closeBy);
                return;
            }
            case Stage::Answer: {
                if (events != 0) {
                    unsigned char byte = 0;
                    const ssize_t n = ::recv(j.fd.get(), &byte, 1, 0);
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
                    if (n == 1) j.answer = byte;
                } else if (now < j.wake) {
                    return;
                }
                return Finish(i, true, {});
            }
            default:
                return;
        }
    }

    void Send(std::size_t i) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        if (j.stage != Stage::Sending) {
            j.stage = Stage::Sending;
            j.sendBy = now + std::chrono::seconds(limits_.network.sendSeconds);
        }
        while (j.sent < bytes_.size()) {
            // MSG_NOSIGNAL: a printer that went away must not end the process with SIGPIPE.
            const ssize_t n = ::send(j.fd.get(), bytes_.data() + j.sent, bytes_.size() - j.sent, MSG_NOSIGNAL);
            if (n > 0) {
                j.sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                Watch(i, EPOLLOUT);
                j.wake = std::min(j.sendBy, j.overallBy);
                return;
            } else {
                return Finish(i, false, "Send error");
            }
        }
        if (limits_.answerMs > 0) {
            j.stage = Stage::Answer;
            j.wake = now + std::chrono::milliseconds(limits_.answerMs);
            Watch(i, EPOLLIN | EPOLLRDHUP);
            return;
        }
        Watch(i, 0);
        j.stage = Stage::PauseAfter;
        j.wake = now + kPause;
    }

    void HalfClose(std::size_t i) {
        Job& j = jobs_[i];
        // Like raw-port print backends: end our side, then give the printer a
        // short while to close its own.
        if (::shutdown(j.fd.get(), SHUT_WR) != 0) return Finish(i, errno != ENOTCONN, errno == ENOTCONN ? "Send error" : "");
        if (limits_.network.closeWaitMs <= 0) return Finish(i, true, {});
        j.stage = Stage::Closing;
        j.closeBy = Clock::now() + std::chrono::milliseconds(limits_.network.closeWaitMs);
        j.wake = j.closeBy;
        Watch(i, EPOLLIN | EPOLLRDHUP);
    }

    void Finish(std::size_t i, bool ok, const std::string& error) {
        Job& j = jobs_[i];
        j.fd.reset();
        j.addresses.reset();
        j.stage = Stage::Done;
        ++finished_;
        FleetResult r;
        r.ok = ok;
        r.bytes = ok ? j.sent : 0;
        r.error = ok ? std::string() : error;
        r.answer = j.answer;
        r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - j.started);
        done_(i, r);
    }

    const std::vector<std::string>& texts_;
    const CommandText& bytes_;
    const FleetLimits& limits_;
    const FleetDone& done_;
    std::vector<Job> jobs_;
    std::deque<std::size_t> queue_;
    std::vector<std::size_t> active_;
    std::size_t cap_ = 1;
    std::size_t finished_ = 0;
    UniqueFd epoll_;
};

}  // namespace

std::size_t FleetCapacity() {
    RaiseDescriptorLimit();
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return 64;
    const std::size_t limit = l.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : static_cast<std::size_t>(l.rlim_cur);
    const std::size_t used = OpenDescriptors() + kReservedDescriptors;
    return limit > used ? limit - used : 1;
}

void SendToPrinters(const std::vector<std::string>& addresses, const CommandText& bytes, const FleetLimits& limits,
                    const FleetDone& done) {
    Loop(addresses, bytes, limits, done).Run();
}

}  // namespace langset
