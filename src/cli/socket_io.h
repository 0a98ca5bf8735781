/*
 * Hides the differences between Winsock and POSIX sockets behind one set of inline functions, plus
 * an owning handle. StartSockets has to succeed before other calls, since Winsock refuses work
 * until it is started; on POSIX it does nothing. After a failed call, SocketError fetches the
 * code, and Interrupted, WouldBlock and ConnectionAborted classify it, so callers need no platform
 * constants. UniqueSocket closes what it holds on destruction or when another socket is moved in.
 */
#pragma once
// The few socket calls the TCP emulator makes, the same on POSIX and Winsock.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <string>
#include <utility>

namespace langset::cli {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline constexpr SocketHandle kNoSocket = INVALID_SOCKET;
inline void CloseSocket(SocketHandle s) { ::closesocket(s); }
inline int PollSockets(pollfd* p, std::size_t n, int ms) { return ::WSAPoll(p, static_cast<ULONG>(n), ms); }
// Read this straight after the failing call, as a later socket call may replace the code.
inline int SocketError() { return ::WSAGetLastError(); }
inline bool Interrupted(int) { return false; }
inline bool WouldBlock(int err) { return err == WSAEWOULDBLOCK; }
inline bool ConnectionAborted(int err) { return err == WSAECONNABORTED || err == WSAECONNRESET; }
// Winsock is started once and left running until exit.
inline bool StartSockets() {
    // The static initialiser runs on the first call only, even with several threads, and its
    // result is kept: a failed start is not tried again.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
inline void MakeNonBlocking(SocketHandle s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}
// As with recv, 0 means the peer closed its side and a negative result means an error.
inline long Receive(SocketHandle s, char* buf, std::size_t size) {
    return ::recv(s, buf, static_cast<int>(size), 0);
}
inline long SendBytes(SocketHandle s, const char* data, std::size_t size) {
    return ::send(s, data, static_cast<int>(size), 0);
}
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
inline void CloseSocket(SocketHandle s) { ::close(s); }
inline int PollSockets(pollfd* p, std::size_t n, int ms) { return ::poll(p, n, ms); }
inline int SocketError() { return errno; }
// A signal can break off a POSIX call before it has done anything; such a call can simply be
// repeated.
inline bool Interrupted(int err) { return err == EINTR; }
inline bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }
inline bool ConnectionAborted(int err) { return err == ECONNABORTED; }
inline bool StartSockets() { return true; }
// Existing status flags are read first and kept. The descriptor is also marked close-on-exec, so a
// program started by exec does not inherit the socket and hold it open.
inline void MakeNonBlocking(SocketHandle s) {
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
}
inline long Receive(SocketHandle s, char* buf, std::size_t size) { return ::read(s, buf, size); }
inline long SendBytes(SocketHandle s, const char* data, std::size_t size) {
    return ::send(s, data, size, MSG_NOSIGNAL);  // a sender that left must not end the emulator
}
#endif

// Owns one socket and closes it.
class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(SocketHandle s) : s_(s) {}
    // The source is left with kNoSocket, so its destructor closes nothing and the handle has a
    // single owner.
    UniqueSocket(UniqueSocket&& other) noexcept : s_(std::exchange(other.s_, kNoSocket)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept {
        // Without this check a self-move would close the socket and then keep the dead handle.
        if (this != &other) {
            if (valid()) CloseSocket(s_);
            s_ = std::exchange(other.s_, kNoSocket);
        }
        return *this;
    }
    // A copy would lead to the same handle being closed twice, perhaps after the system had reused
    // its number.
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    ~UniqueSocket() {
        if (valid()) CloseSocket(s_);
    }
    // Lends the handle without giving up ownership; the caller must not close it.
    SocketHandle get() const { return s_; }
    bool valid() const { return s_ != kNoSocket; }

private:
    SocketHandle s_ = kNoSocket;
};

}  // namespace langset::cli
