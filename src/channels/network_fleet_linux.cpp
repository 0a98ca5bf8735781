// The fleet's event loop: every printer's send is a small state machine on
// one epoll descriptor, so thousands run side by side on one thread.
#include <algorithm>
#include <cerrno>
#include <deque>
#include <future>
#include <limits>
#include <optional>
#include <mutex>
#include <queue>
#include <system_error>
#include <thread>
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

// Also the interval at which a running lookup and unacknowledged bytes are polled, since neither
// wakes epoll.
constexpr auto kPause = std::chrono::milliseconds(5);  // before and after the block, as the single send
constexpr std::size_t kReservedDescriptors = 32;       // for the program itself (output, lookups, epoll)

// A send runs through these in order, skipping Resolving for an address text. Discovery goes from
// Connecting to Sending to Answer, without the pauses. Retrying leads back through Start, and a
// printer that found no descriptor falls back to Queued.
enum class Stage { Queued, Resolving, Retrying, Connecting, PauseBefore, Sending, PauseAfter, Closing, Acknowledging,
                   Answer, Done };

// One printer's send. next points into addresses, so the list must live as long as next is
// followed. wake is the time of the one timer that still counts. The future comes from std::async,
// so destroying a Job whose lookup is still running waits for that lookup.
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
    ConnectFailure why;  // of the last connection tried
};

// Shortage of kernel memory is treated like shortage of descriptors: both may pass once other
// sends have ended.
bool NoDescriptor(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

// The static's initialiser runs once even when several threads arrive together. The raised limit
// holds for the whole process and is not put back.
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

// Drives its share of the printers on the thread that calls Run. Start and Connect open a send,
// Step moves it on at each socket event or timer, and Finish ends it and reports. The
// constructor's reference arguments are kept as references, so they must outlive the Loop.
class Loop {
public:
    // The printers first .. first + count - 1 of addresses, at most cap in flight.
    Loop(const std::vector<std::string>& addresses, std::size_t first, std::size_t count, std::size_t cap,
         const CommandText& bytes, const FleetLimits& limits, const FleetDone& done)
        : texts_(addresses), first_(first), bytes_(bytes), limits_(limits), done_(done), jobs_(count),
          cap_(std::max<std::size_t>(1, cap)), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        for (std::size_t i = 0; i < jobs_.size(); ++i) queue_.push_back(i);
    }

    void Run() {
        if (!epoll_.valid()) {
            for (std::size_t i = 0; i < jobs_.size(); ++i) Finish(i, false, "Too many open files");
            return;
        }
        // The size bounds one epoll_wait, not the fleet: events beyond 512 are delivered by the
        // next call.
        std::vector<epoll_event> events(512);
        while (finished_ < jobs_.size()) {
            while (inFlight_ < cap_ && !queue_.empty()) {
                const std::size_t i = queue_.front();
                queue_.pop_front();
                // Counted before Start, because Start may finish the job or put it back in the
                // queue, and both count it down again.
                ++inFlight_;
                Start(i);
            }
            const int n = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), WaitMs());
            // A failed wait returns -1, for example when a signal interrupts it, and simply skips
            // this loop.
            for (int k = 0; k < n; ++k) Step(static_cast<std::size_t>(events[k].data.u64), events[k].events);
            const Clock::time_point now = Clock::now();
            while (!timers_.empty() && timers_.top().at <= now) {
                // Copied and popped before Step, which may push new timers and so reorder the
                // heap.
                const Timer t = timers_.top();
                timers_.pop();
                if (Current(t)) Step(t.job, 0);
            }
        }
    }

private:
    // Each stage's time limit or pause is a timer; a job's earlier timers go
    // stale when it moves on, and are dropped as they come up.
    struct Timer {
        Clock::time_point at;
        std::size_t job;
        // With std::greater this puts the earliest timer on top; the default order would put the
        // latest there.
        bool operator>(const Timer& other) const { return at > other.at; }
    };

    // The heap cannot remove an entry, so setting wake is what cancels the job's earlier timer:
    // Current no longer matches it.
    void Arm(std::size_t i, Clock::time_point at) {
        jobs_[i].wake = at;
        timers_.push({at, i});
    }

    bool Current(const Timer& t) const {
        const Job& j = jobs_[t.job];
        return j.wake == t.at && j.stage != Stage::Done && j.stage != Stage::Queued;
    }

    int WaitMs() {
        while (!timers_.empty() && !Current(timers_.top())) timers_.pop();
        // Waits at most a second even with no timer armed. MsLeft rounds up, so a timer 2.3 ms
        // away waits 3 ms instead of waking early and spinning.
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(1);
        return MsLeft(timers_.empty() ? limit : std::min(limit, timers_.top().at));
    }

    // Begins an attempt, for a job fresh from the queue or one whose retry pause is over.
    void Start(std::size_t i) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        // Set on the first attempt only, so the overall limit spans the retries. Without a limit,
        // max() makes the std::min calls pick the other time and never counts as passed.
        if (j.attempt == 0) {
            j.started = now;
            j.overallBy = limits_.timeoutMs > 0 ? now + std::chrono::milliseconds(limits_.timeoutMs)
                                                : Clock::time_point::max();
            j.address = ParseNetAddress(texts_[first_ + i]);
        }
        // Neither failure can change with time, so both end the job at once without using its
        // retries.
        if (!j.address || IsReservedInvalid(j.address->host)) {
            j.why.cause = j.address ? ConnectCause::NameNotFound : ConnectCause::BadAddress;
            return Finish(i, false, ConnectErrorText(i));
        }
        // One limit for the attempt's lookup and all its addresses together; a retry gets a new
        // one.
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
            // No thread could be started, so the lookup runs on the loop's own thread and the
            // other printers wait until it returns.
            j.addresses = ResolveWithin(j.address->host, j.address->port, j.connectBy);
            j.next = j.addresses.get();
            return Connect(i);
        }
        // A future gives epoll nothing to watch, so a timer has Step look at it every 5 ms.
        j.stage = Stage::Resolving;
        Arm(i, now + kPause);
    }

    // A printer's socket wakes the loop on each change (edge-triggered): one
    // registration serves the whole send, the stages' timers do the rest.
    void Watch(std::size_t i) {
        epoll_event e{};
        // Edge-triggered events are not repeated, so a stage that waits for one must first have
        // read or written until EAGAIN.
        e.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        e.data.u64 = i;
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, jobs_[i].fd.get(), &e);
    }

    // Tries the addresses from next onwards until one connection is under way. Afterwards the job
    // is Connecting, back in the queue, waiting to retry, or done.
    void Connect(std::size_t i) {
        Job& j = jobs_[i];
        // An empty list does not say why, so the clock decides between a lookup cut short and a
        // name that was not found.
        if (!j.addresses) j.why.cause = Clock::now() >= j.connectBy ? ConnectCause::TimedOut : ConnectCause::NameNotFound;
        while (j.next) {
            const addrinfo* ai = j.next;
            UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
            if (!fd.valid()) {
                if (!NoDescriptor(errno)) {
                    j.why = FailureOfConnect(errno);
                    j.next = ai->ai_next;
                    continue;
                }
                if (inFlight_ > 1) {
                    // No descriptor now: this printer waits until another send ends.
                    cap_ = inFlight_ - 1;
                    --inFlight_;
                    j.stage = Stage::Queued;
                    queue_.push_front(i);
                    return;
                }
                return Finish(i, false, "Too many open files");
            }
            // A connection made at once takes the same path: adding a writable socket to epoll
            // reports it straight away.
            if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
                j.fd = std::move(fd);
                j.stage = Stage::Connecting;
                Arm(i, std::min(j.connectBy, j.overallBy));
                Watch(i);
                return;
            }
            j.why = FailureOfConnect(errno);
            j.next = ai->ai_next;
        }
        ConnectFailed(i);
    }

    void ConnectFailed(std::size_t i) {
        Job& j = jobs_[i];
        // Closed before the pause, so that a waiting job holds no descriptor, though it still
        // counts as in flight.
        j.fd.reset();
        if (j.attempt < limits_.retries) {
            // With 200 ms the pauses are 200, 400, 800 and so on. The exponent stops at 10, which
            // keeps the shift in range and the longest pause at 1024 times the first.
            const auto pause = std::chrono::milliseconds(limits_.retryPauseMs) * (1 << std::min(j.attempt, 10));
            ++j.attempt;
            j.stage = Stage::Retrying;
            // Wakes no later than the overall limit, so that Step reports the time-out when it
            // falls due.
            Arm(i, std::min(Clock::now() + pause, j.overallBy));
            return;
        }
        Finish(i, false, ConnectErrorText(i));
    }

    std::string ConnectErrorText(std::size_t i) const {
        return "Connect error: " + ConnectFailureText(jobs_[i].why, texts_[first_ + i], limits_.network.connectSeconds);
    }

    // Moves a job on from its present stage. events is 0 when a timer or another method calls, and
    // holds the epoll bits when the socket woke the loop.
    void Step(std::size_t i, std::uint32_t events) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        if (j.stage == Stage::Done || j.stage == Stage::Queued) return;
        // Checked ahead of the stages, so the overall limit wins over whatever the socket has to
        // report. A limit of 1500 ms reads "1.5 s".
        if (now >= j.overallBy)
            return Finish(i, false, Format("Timed out after %g s", limits_.timeoutMs / 1000.0));
        switch (j.stage) {
            case Stage::Resolving:
                if (j.lookup.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    Arm(i, now + kPause);
                    return;
                }
                // get() may be called only once per future; Connect takes the job out of Resolving
                // on each of its paths.
                j.addresses = j.lookup.get();
                j.next = j.addresses.get();
                return Connect(i);
            case Stage::Retrying:
                if (now < j.wake) return;
                return Start(i);
            case Stage::Connecting: {
                if (events == 0) {
                    if (now < j.connectBy) return;
                    j.why = {ConnectCause::TimedOut, ETIMEDOUT};
                    return ConnectFailed(i);  // the connect limit ran out
                }
                // Writable only means that the attempt is over; SO_ERROR holds its outcome, 0 for
                // connected.
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(j.fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                    j.why = FailureOfConnect(err != 0 ? err : errno);
                    j.fd.reset();
                    // next still points at the address that just failed, as Connect moves it on
                    // only past failures of its own.
                    j.next = j.next ? j.next->ai_next : nullptr;
                    return Connect(i);
                }
                if (limits_.answerMs > 0) return Send(i);
                j.stage = Stage::PauseBefore;
                Arm(i, now + kPause);
                return;
            }
            case Stage::PauseBefore:
                // The socket's first events may come during the pause and are dropped here.
                // Nothing is lost, because Send tries the socket without waiting for an edge.
                if (now < j.wake) return;
                return Send(i);
            case Stage::Sending:
                // Only a timer call gives up; a socket event that comes in late still gets its try
                // at sending.
                if (events == 0 && now >= j.sendBy) return Finish(i, false, "Send error");
                return Send(i);
            case Stage::PauseAfter:
                if (now < j.wake) return;
                return HalfClose(i);
            case Stage::Closing:
                // Reads and discards what the printer says until it closes or has no more for now.
                // Once closeBy has passed, a printer that keeps its side open is judged by its
                // acknowledgements alone.
                if (now < j.closeBy) {
                    char sink[512];
                    for (;;) {
                        const ssize_t n = ::recv(j.fd.get(), sink, sizeof sink, 0);
                        if (n > 0) continue;
                        if (n < 0 && errno == EINTR) continue;
                        if (n < 0 && errno == EAGAIN) return;  // the printer has not closed yet
                        if (n < 0) return Finish(i, false, "Send error");  // reset: the bytes were not taken
                        break;                                           // closed in good order
                    }
                }
                j.stage = Stage::Acknowledging;
                [[fallthrough]];
            case Stage::Acknowledging: {
                // Only what the printer acknowledged counts as taken.
                int unacknowledged = 0;
                if (::ioctl(j.fd.get(), SIOCOUTQ, &unacknowledged) != 0 || unacknowledged <= 0)
                    return Finish(i, true, {});
                if (now >= j.closeBy) return Finish(i, false, "Send error");
                // No edge announces an acknowledgement, so the queue is asked again every 5 ms
                // until closeBy.
                Arm(i, std::min(now + kPause, j.closeBy));
                return;
            }
            case Stage::Answer: {
                if (now < j.wake) {
                    unsigned char byte = 0;
                    const ssize_t n = ::recv(j.fd.get(), &byte, 1, 0);
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
                    if (n == 1) j.answer = byte;
                }
                // Silence, a close or a read error also ends here as ok, with answer left at -1:
                // the bytes were handed over, and only the answer is missing.
                return Finish(i, true, {});
            }
            default:
                return;
        }
    }

    void Send(std::size_t i) {
        Job& j = jobs_[i];
        const Clock::time_point now = Clock::now();
        // Set once, on entry to the stage: the limit covers the whole block and is not extended by
        // partial progress.
        if (j.stage != Stage::Sending) {
            j.stage = Stage::Sending;
            j.sendBy = now + std::chrono::seconds(limits_.network.sendSeconds);
        }
        // Resumes where the last call stopped: if 600 of 1000 bytes fitted before EAGAIN, the next
        // edge continues at offset 600.
        while (j.sent < bytes_.size()) {
            // MSG_NOSIGNAL: a printer that went away must not end the process with SIGPIPE.
            const ssize_t n = ::send(j.fd.get(), bytes_.data() + j.sent, bytes_.size() - j.sent, MSG_NOSIGNAL);
            if (n > 0) {
                j.sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                Arm(i, std::min(j.sendBy, j.overallBy));  // the next edge, when there is room again
                return;
            } else {
                return Finish(i, false, "Send error");
            }
        }
        if (limits_.answerMs > 0) {
            j.stage = Stage::Answer;
            Arm(i, now + std::chrono::milliseconds(limits_.answerMs));
            return Step(i, 0);  // the answer may be there already
        }
        j.stage = Stage::PauseAfter;
        Arm(i, now + kPause);
    }

    void HalfClose(std::size_t i) {
        Job& j = jobs_[i];
        // Like raw-port print backends: end our side, then give the printer a
        // short while to close its own.
        if (::shutdown(j.fd.get(), SHUT_WR) != 0) return Finish(i, errno != ENOTCONN, errno == ENOTCONN ? "Send error" : "");
        // Without a wait the send counts as done here, and acknowledgements are not looked at.
        if (limits_.network.closeWaitMs <= 0) return Finish(i, true, {});
        j.stage = Stage::Closing;
        j.closeBy = Clock::now() + std::chrono::milliseconds(limits_.network.closeWaitMs);
        Arm(i, j.closeBy);
        Step(i, 0);  // the printer may have closed already: no edge would tell
    }

    // The single way out of a send, reached once per job. Closing the socket also takes it out of
    // epoll, and Done makes Step and Current ignore whatever is still pending for the job.
    void Finish(std::size_t i, bool ok, const std::string& error) {
        Job& j = jobs_[i];
        j.fd.reset();
        j.addresses.reset();
        j.stage = Stage::Done;
        ++finished_;
        // Still 0 when Run fails each job for want of an epoll descriptor, and an unsigned count
        // must not go below that.
        if (inFlight_ > 0) --inFlight_;
        FleetResult r;
        r.ok = ok;
        // A failed send reports 0 bytes even when part of the block had gone out.
        r.bytes = ok ? j.sent : 0;
        r.error = ok ? std::string() : error;
        r.answer = j.answer;
        r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - j.started);
        done_(first_ + i, r);
    }

    const std::vector<std::string>& texts_;
    std::size_t first_;
    const CommandText& bytes_;
    const FleetLimits& limits_;
    const FleetDone& done_;
    // Sized once in the constructor and never resized, so the Job references held across nested
    // calls stay valid.
    std::vector<Job> jobs_;
    std::deque<std::size_t> queue_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
    std::size_t inFlight_ = 0;
    std::size_t cap_;
    std::size_t finished_ = 0;
    UniqueFd epoll_;
};

}  // namespace

std::size_t FleetCapacity() {
    RaiseDescriptorLimit();
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return 64;
    // "Unlimited" is taken as 1048576 so that the subtraction below works on an ordinary number.
    const std::size_t limit = l.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : static_cast<std::size_t>(l.rlim_cur);
    const std::size_t used = OpenDescriptors() + kReservedDescriptors;
    // With a limit of 1024 and 5 descriptors open, 1024 - 37 leaves 987. At least 1 is returned,
    // so that a send can be tried.
    return limit > used ? limit - used : 1;
}

void SendToPrinters(const std::vector<std::string>& addresses, const CommandText& bytes, const FleetLimits& limits,
                    const FleetDone& done) {
    // On loopback or a fast network one loop is bound by the kernel's work in
    // its own system calls (some 70 us a printer), so large fleets get one loop
    // per core, up to kMostLoops, each with its share of the printers.
    constexpr std::size_t kMostLoops = 8, kPrintersPerLoop = 256;
    const std::size_t n = addresses.size();
    // hardware_concurrency may return 0 when the count is not known.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Rounded up: 600 printers ask for 3 loops, or get 2 on a two-core machine. An empty list
    // still gets one loop, which returns at once.
    const std::size_t loops = std::clamp<std::size_t>((n + kPrintersPerLoop - 1) / kPrintersPerLoop, 1,
                                                      std::min(cores, kMostLoops));
    const std::size_t capacity = FleetCapacity();
    const std::size_t cap = limits.jobs > 0 ? std::min<std::size_t>(limits.jobs, capacity) : capacity;
    // Keeps the promise that done is never called from two threads at once. A slow done therefore
    // holds up the other loops when they report.
    std::mutex reporting;
    const FleetDone report = [&](std::size_t i, const FleetResult& r) {
        const std::lock_guard<std::mutex> lock(reporting);
        done(i, r);
    };
    auto run = [&](std::size_t k) {
        // Each share ends where the next begins, so no printer is missed or sent to twice: 257
        // printers over 2 loops split into 0 to 127 and 128 to 256.
        const std::size_t first = n * k / loops, last = n * (k + 1) / loops;
        Loop(addresses, first, last - first, std::max<std::size_t>(1, cap / loops), bytes, limits,
             loops == 1 ? done : report)
            .Run();
    };
    std::vector<std::thread> others;
    // Share 0 belongs to this thread. If a thread cannot be started, started is left at the first
    // share that has none.
    std::size_t started = 1;
    try {
        for (; started < loops; ++started) others.emplace_back(run, started);
    } catch (const std::system_error&) {
        // No more threads to be had: this thread runs the remaining shares after its own.
    }
    run(0);
    for (std::size_t k = started; k < loops; ++k) run(k);
    // The threads use this function's locals by reference, so it must not return before they end.
    for (std::thread& t : others) t.join();
}

}  // namespace langset
