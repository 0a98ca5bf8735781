// POSIX sockets side of the network library.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "channels/deadline.h"
#include "channels/name_lookup.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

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
// refused gets the errno when the machine had no socket to give, failure why
// the connection was not made.
UniqueFd ConnectOne(const addrinfo* ai, Clock::time_point deadline, int& refused, ConnectFailure& failure) {
    UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
    if (!fd.valid()) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) refused = errno;
        failure = FailureOfConnect(errno);
        return fd;
    }
    if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        failure = FailureOfConnect(errno);
        return UniqueFd();
    }
    if (!WaitFor(fd.get(), POLLOUT, deadline)) {
        failure = {ConnectCause::TimedOut, ETIMEDOUT};
        return UniqueFd();
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) return fd;
    failure = FailureOfConnect(err);
    return UniqueFd();
}

}  // namespace

std::string SystemErrorText(int osError) { return std::strerror(osError); }

ConnectFailure FailureOfConnect(int osError) {
    switch (osError) {
        case ECONNREFUSED: return {ConnectCause::Refused, osError};
        case ETIMEDOUT: return {ConnectCause::TimedOut, osError};
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
        case EHOSTDOWN: return {ConnectCause::Unreachable, osError};
        default: return {ConnectCause::Other, osError};
    }
}

int TKNetConnection::Open(const char* address, int connectTimeout, int sendTimeout) {
    if (socket_.valid()) Close(0);
    lastError_ = 0;
    failure_ = {};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(connectTimeout);
    const AddrList list = AddressesOf(address, deadline, failure_);
    if (!list) return 0;
    UniqueFd fd;
    for (const addrinfo* ai = list.get(); ai && !fd.valid(); ai = ai->ai_next) {
        if (MsLeft(deadline) == 0) {
            failure_ = {ConnectCause::TimedOut, ETIMEDOUT};
            break;
        }
        fd = ConnectOne(ai, deadline, lastError_, failure_);
    }
    if (!fd.valid()) return 0;
    lastError_ = 0;
    failure_ = {};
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

int TKNetConnection::Receive(char* data, int size, int timeoutMs) {
    if (!socket_.valid() || size <= 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(socket_.get(), data, static_cast<std::size_t>(size), 0);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return -1;  // the printer closed its side
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        if (!WaitFor(socket_.get(), POLLIN, deadline)) return 0;
    }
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

}  // namespace langset
