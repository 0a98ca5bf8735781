// POSIX sockets side of the network library.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/ascii_case.h"
#include "channels/deadline.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

TKNetConnection g_connection;

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A socket connected to one resolved address within the deadline, or none.
// refused gets the errno when the machine had no socket to give.
UniqueFd ConnectOne(const addrinfo* ai, Clock::time_point deadline, int& refused) {
    UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
    if (!fd.valid()) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) refused = errno;
        return fd;
    }
    if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS && WaitFor(fd.get(), POLLOUT, deadline)) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
    }
    return UniqueFd();
}

using AddrList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

AddrList NoAddresses() { return AddrList(nullptr, &::freeaddrinfo); }

// A name lookup that the caller stops waiting for at the deadline. getaddrinfo()
// itself cannot be bounded, so it runs on a thread of its own; one that
// outlives its caller frees its own answer.
AddrList LookUpWithin(const std::string& host, const std::string& port, Clock::time_point deadline) {
    struct Lookup {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        addrinfo* list = nullptr;
    };
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* list = nullptr;
            if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) list = nullptr;
            const std::lock_guard<std::mutex> lock(lookup->m);
            if (lookup->abandoned) {
                if (list) ::freeaddrinfo(list);
            } else {
                lookup->list = list;
            }
            lookup->done = true;
            lookup->cv.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return NoAddresses();  // no thread to be had: as good as no answer
    }
    std::unique_lock<std::mutex> lock(lookup->m);
    if (!lookup->cv.wait_until(lock, deadline, [&] { return lookup->done; })) {
        lookup->abandoned = true;
        return NoAddresses();
    }
    return AddrList(std::exchange(lookup->list, nullptr), &::freeaddrinfo);
}

// The addresses of host: an address text is read as such and nothing else; a
// name is looked up within the deadline.
AddrList Resolve(const std::string& host, int port, Clock::time_point deadline) {
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0) return AddrList(list, &::freeaddrinfo);
    if (IsAddressText(host)) return NoAddresses();  // a mistyped address, such as 192.168.1.1000
    return LookUpWithin(host, service, deadline);
}

bool IsPortText(std::string_view s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    const int port = std::stoi(std::string(s));
    return port >= 1 && port <= 65535;
}

// Names under the reserved "invalid" domain never resolve; no query is sent for them.
bool IsReservedInvalid(std::string_view host) {
    std::string h = AsciiUpper(host);
    if (!h.empty() && h.back() == '.') h.pop_back();
    return h == "INVALID" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".INVALID") == 0);
}

}  // namespace

bool IsAddressText(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::optional<NetAddress> ParseNetAddress(std::string_view text) {
    if (text.empty() || text.size() > kMaxAddressText) return std::nullopt;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;
    NetAddress a;
    std::string_view port;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        a.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (!IsPortText(port)) return std::nullopt;
        }
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos &&
                                                          text.find(':', colon + 1) == std::string_view::npos) {
        a.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (!IsPortText(port)) return std::nullopt;
    } else {
        a.host = std::string(text);  // a name, an IPv4 address or a bare IPv6 address
    }
    if (a.host.empty() || a.host.find_first_of("[]/") != std::string::npos) return std::nullopt;
    if (!port.empty()) a.port = std::stoi(std::string(port));
    return a;
}

int TKNetConnection::Open(const char* address, int connectTimeout, int sendTimeout) {
    if (socket_.valid()) Close(0);
    lastError_ = 0;
    const std::optional<NetAddress> a = ParseNetAddress(address ? address : "");
    if (!a || IsReservedInvalid(a->host)) return 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(connectTimeout);
    const AddrList list = Resolve(a->host, a->port, deadline);
    UniqueFd fd;
    for (const addrinfo* ai = list.get(); ai && !fd.valid() && MsLeft(deadline) > 0; ai = ai->ai_next)
        fd = ConnectOne(ai, deadline, lastError_);
    if (!fd.valid()) return 0;
    lastError_ = 0;
    socket_ = std::move(fd);
    sendTimeoutMs_ = sendTimeout * 1000;
    return 1;
}

int TKNetConnection::Send(const char* data, int length) {
    if (!socket_.valid() || length < 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a printer that went away must not end the process with SIGPIPE.
        const ssize_t n = ::send(socket_.get(), data + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(socket_.get(), POLLOUT, deadline)) break;
        } else {
            break;
        }
    }
    return sent;
}

int TKNetConnection::Close(int waitMs) {
    if (!socket_.valid()) return 0;
    const UniqueFd owned(socket_.release());
    const int fd = owned.get();
    // Like raw-port print backends: end our side, then give the printer a short
    // while to close its own. A reset then shows that the bytes were not taken;
    // a printer that keeps the connection open is no failure.
    if (::shutdown(fd, SHUT_WR) != 0) return errno == ENOTCONN ? -1 : 0;
    if (waitMs <= 0) return 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    char sink[512];
    while (WaitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n == 0) break;  // closed in good order
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return -1;
    }
    // A printer that went silent after the connection (a cable pulled) never
    // acknowledges the bytes: only what it acknowledged counts as taken.
    for (;;) {
        int unacknowledged = 0;
        if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged <= 0) return 0;
        const int left = MsLeft(deadline);
        if (left == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
    }
}

int TKNetOpen(const char* address, int connectTimeout, int sendTimeout) {
    return g_connection.Open(address, connectTimeout, sendTimeout);
}

int TKNetSend(const char* data, int length) { return g_connection.Send(data, length); }

int TKNetClose(int waitMs) { return g_connection.Close(waitMs); }

}  // namespace langset
