// Winsock side of the network library.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "channels/name_lookup.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

// Winsock is started once, at the first connection, and left running until exit.
bool WinsockStarted() {
    // A static local is initialised once even when several threads open connections together. A
    // failed start is remembered too, so later opens fail without another try.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Waits until s can be written (write) or read, or has failed, within the deadline.
bool WaitFor(SOCKET s, bool write, Clock::time_point deadline) {
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    const int ms = MsLeft(deadline);
    // timeval takes seconds and microseconds: 1250 ms become 1 and 250000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
    // The count alone is not enough, as select() also returns when only the failed set has fired.
    // A timeout (0) and an error (SOCKET_ERROR) both give false.
    return r > 0 && FD_ISSET(s, &ready);
}

// Tries one address. Returns a connected, non-blocking socket that the caller then owns, or
// INVALID_SOCKET with the cause in failure; a socket that did not connect is closed here.
SOCKET ConnectOne(const addrinfo* ai, Clock::time_point deadline, int& refused, ConnectFailure& failure) {
    SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET) {
        const int err = ::WSAGetLastError();
        // Open() passes lastError_ as refused, and that holds an errno, so both Winsock codes
        // become EMFILE. failure keeps the system's own code.
        if (err == WSAEMFILE || err == WSAENOBUFS) refused = EMFILE;
        failure = FailureOfConnect(err);
        return s;
    }
    // Has to come before connect(), which would otherwise block past the deadline. Send() and
    // Receive() also count on WSAEWOULDBLOCK from this socket.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == 0) return s;
    int err = ::WSAGetLastError();
    // This code means that the connection is under way; any other is final and goes straight to
    // failure.
    if (err == WSAEWOULDBLOCK) {
        // A refused connect shows in the failed set of select().
        fd_set written, failed;
        FD_ZERO(&written);
        FD_ZERO(&failed);
        FD_SET(s, &written);
        FD_SET(s, &failed);
        const int ms = MsLeft(deadline);
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        const int r = ::select(0, nullptr, &written, &failed, &tv);
        if (r == 0) {
            err = WSAETIMEDOUT;
        } else {
            int len = sizeof err;
            err = 0;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) err = ::WSAGetLastError();
            // Connected takes both an empty SO_ERROR and the socket in the written set. A failure
            // that left no code is put down as a refusal, so that err is not 0 when the cause is
            // worked out below.
            if (err == 0 && r > 0 && FD_ISSET(s, &written)) return s;
            if (err == 0) err = WSAECONNREFUSED;
        }
    }
    failure = FailureOfConnect(err);
    ::closesocket(s);
    return INVALID_SOCKET;
}

}  // namespace

std::string SystemErrorText(int osError) {
    if (osError == WSAEMFILE) return "Too many open files";  // in the words of the other systems
    char text[256] = {};
    // Without IGNORE_INSERTS, a message with placeholders such as %1 would call for arguments, and
    // none are passed.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(osError), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text,
                                     sizeof text, nullptr);
    // n is 0 when the system has no text for the code; the string is then empty and the number is
    // given instead.
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s.empty() ? "Winsock error " + std::to_string(osError) : s;
}

ConnectFailure FailureOfConnect(int osError) {
    switch (osError) {
        case WSAECONNREFUSED: return {ConnectCause::Refused, osError};
        case WSAETIMEDOUT: return {ConnectCause::TimedOut, osError};
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAENETDOWN:
        case WSAEHOSTDOWN: return {ConnectCause::Unreachable, osError};
        default: return {ConnectCause::Other, osError};
    }
}

int TKNetConnection::Open(const char* address, int connectTimeout, int sendTimeout) {
    if (socket_ != INVALID_SOCKET) Close(0);
    lastError_ = 0;
    failure_ = {};
    if (!WinsockStarted()) {
        failure_ = {ConnectCause::Other, WSASYSNOTREADY};
        return 0;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(connectTimeout);
    const AddrList list = AddressesOf(address, deadline, failure_);
    if (!list) return 0;
    SOCKET s = INVALID_SOCKET;
    // Addresses are tried in the order of the list against one shared deadline, so a slow one
    // leaves less time for the next. When none connects, failure_ tells of the last try, or of the
    // timeout that ended the loop.
    for (const addrinfo* ai = list.get(); ai && s == INVALID_SOCKET; ai = ai->ai_next) {
        if (MsLeft(deadline) == 0) {
            failure_ = {ConnectCause::TimedOut, WSAETIMEDOUT};
            break;
        }
        s = ConnectOne(ai, deadline, lastError_, failure_);
    }
    if (s == INVALID_SOCKET) return 0;
    // An earlier address may have left its error here before a later one connected.
    lastError_ = 0;
    failure_ = {};
    socket_ = s;
    sendTimeoutMs_ = sendTimeout * 1000;
    return 1;
}

// The time limit covers the whole block, not each piece that send() takes. When it runs out or the
// connection breaks, the count so far is returned, so a caller must compare it with length and not
// look for -1 alone.
int TKNetConnection::Send(const char* data, int length) {
    if (socket_ == INVALID_SOCKET || length < 0) return -1;
    const SOCKET s = static_cast<SOCKET>(socket_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(sendTimeoutMs_);
    int sent = 0;
    while (sent < length) {
        const int n = ::send(s, data + sent, length - sent, 0);
        if (n > 0) {
            sent += n;
        } else if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!WaitFor(s, true, deadline)) break;
        } else {
            break;
        }
    }
    return sent;
}

int TKNetConnection::Receive(char* data, int size, int timeoutMs) {
    if (socket_ == INVALID_SOCKET || size <= 0) return -1;
    const SOCKET s = static_cast<SOCKET>(socket_);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Reading comes before waiting, so a timeoutMs of 0 still fetches bytes that have already
        // arrived. AskStatus relies on this to clear old ones.
        const int n = ::recv(s, data, size, 0);
        if (n > 0) return n;
        if (n == 0) return -1;  // the printer closed its side
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        if (MsLeft(deadline) == 0 || !WaitFor(s, false, deadline)) return 0;
    }
}

int TKNetConnection::Close(int waitMs) {
    if (socket_ == INVALID_SOCKET) return 0;
    const SOCKET s = static_cast<SOCKET>(socket_);
    // Marked as closed before the work starts, so that a later Close(), such as the destructor's,
    // returns 0 and leaves the handle alone.
    socket_ = INVALID_SOCKET;
    // End our side, then give the printer a short while to close its own; a
    // reset shows that the bytes were not taken.
    int result = 0;
    if (::shutdown(s, SD_SEND) != 0) {
        result = ::WSAGetLastError() == WSAENOTCONN ? -1 : 0;
    } else if (waitMs > 0) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        char sink[512];
        // Whatever the printer still sends is read and dropped, because the end of its stream
        // shows only after those bytes. If it keeps its side open until the deadline, the loop
        // ends with result still 0: that is no failure.
        while (WaitFor(s, false, deadline)) {
            const int n = ::recv(s, sink, sizeof sink, 0);
            if (n == 0) break;  // closed in good order
            if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
            if (n == SOCKET_ERROR) {
                result = -1;
                break;
            }
        }
    }
    ::closesocket(s);
    return result;
}

}  // namespace langset
