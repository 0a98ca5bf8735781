// Address texts and name lookups of the network library, the same on every system.
#include <condition_variable>
#ifndef _WIN32
#include <arpa/inet.h>
#endif
#include <mutex>
#include <thread>

#include "base/ascii_case.h"
#include "channels/name_lookup.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

// The connection behind TKNetOpen, TKNetSend and TKNetClose. No lock guards it, so those calls
// must not run beside each other.
TKNetConnection g_connection;

// The length limit keeps std::stoi in range, as five digits make at most 99999; the last test then
// turns away 0 and anything from 65536 up. Leading zeros pass, so 00080 is port 80.
bool IsPortText(std::string_view s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    const int port = std::stoi(std::string(s));
    return port >= 1 && port <= 65535;
}

AddrList NoAddresses() { return AddrList(nullptr, &::freeaddrinfo); }

// A name lookup that the caller stops waiting for at the deadline. getaddrinfo()
// itself cannot be bounded, so it runs on a thread of its own; one that
// outlives its caller frees its own answer.
AddrList LookUpWithin(const std::string& host, const std::string& port, Clock::time_point deadline) {
    // Shared by the caller and the lookup thread, with m guarding the other members. Whichever
    // takes the lock first settles who owns the answer: the caller if done is already set, the
    // thread if abandoned is.
    struct Lookup {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        addrinfo* list = nullptr;
    };
    const auto lookup = std::make_shared<Lookup>();
    try {
        // The strings are captured by value and the state by shared_ptr, because the detached
        // thread may still run when the caller and its arguments are gone.
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* list = nullptr;
            if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) list = nullptr;
            // Locked only after getaddrinfo() has returned. Held during the lookup, the lock would
            // keep the caller from waking at its deadline.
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
    // The predicate covers an answer that came before the wait began, and wakeups without cause.
    // The lock is held again when the wait ends, so the thread cannot store a list between the
    // timeout and the setting of abandoned.
    if (!lookup->cv.wait_until(lock, deadline, [&] { return lookup->done; })) {
        lookup->abandoned = true;
        return NoAddresses();
    }
    // A lookup that failed in time also ends here, with done set and a null list. Taking the
    // pointer out of the shared state leaves the returned list as its one owner.
    return AddrList(std::exchange(lookup->list, nullptr), &::freeaddrinfo);
}

}  // namespace

AddrList ResolveWithin(const std::string& host, int port, Clock::time_point deadline) {
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_NUMERICHOST no name server is asked, so this first try can run on the caller's own
    // thread without a bound. Only a real name goes on to LookUpWithin.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0) return AddrList(list, &::freeaddrinfo);
    if (IsAddressText(host)) return NoAddresses();  // a mistyped address, such as 192.168.1.1000
    return LookUpWithin(host, service, deadline);
}

AddrList AddressesOf(const char* address, Clock::time_point deadline, ConnectFailure& failure) {
    const std::optional<NetAddress> a = ParseNetAddress(address ? address : "");
    if (!a) {
        failure.cause = ConnectCause::BadAddress;
        return NoAddresses();
    }
    if (IsReservedInvalid(a->host)) {
        failure.cause = ConnectCause::NameNotFound;
        return NoAddresses();
    }
    AddrList list = ResolveWithin(a->host, a->port, deadline);
    // An empty list does not say why it is empty, so the clock decides: no time left means timed
    // out, anything else counts as an unknown name. A mistyped 192.168.1.1000 is therefore
    // reported as a name not found while time remains.
    if (!list) failure.cause = MsLeft(deadline) == 0 ? ConnectCause::TimedOut : ConnectCause::NameNotFound;
    return list;
}

// Names under "invalid" are reserved never to exist, so AddressesOf can refuse them without a
// lookup. One closing dot is dropped first: "printer.invalid." matches, "myinvalid" does not.
bool IsReservedInvalid(std::string_view host) {
    std::string h = AsciiUpper(host);
    if (!h.empty() && h.back() == '.') h.pop_back();
    return h == "INVALID" || (h.size() > 8 && h.compare(h.size() - 8, 8, ".INVALID") == 0);
}

bool IsAddressText(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::optional<NetAddress> ParseNetAddress(std::string_view text) {
    if (text.empty() || text.size() > kMaxAddressText) return std::nullopt;
    // Refuses blanks and control characters. Without the cast, bytes from 0x80 up would be
    // negative where char is signed and be refused with them.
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
    // Catches what the branches let through, such as the empty host of ":9100" or "[]".
    if (a.host.empty() || a.host.find_first_of("[]/") != std::string::npos) return std::nullopt;
    // A host with colons, or in brackets, is an IPv6 address (a zone such as
    // %eth0 aside), and must be a whole one: "host:1:2" is none.
    in6_addr v6{};
    if ((text.front() == '[' || a.host.find(':') != std::string::npos) &&
        ::inet_pton(AF_INET6, a.host.substr(0, a.host.find('%')).c_str(), &v6) != 1)
        return std::nullopt;
    // An empty port here means that the text had none, since "host:" was refused above; the
    // default port then stays.
    if (!port.empty()) a.port = std::stoi(std::string(port));
    return a;
}

std::string ConnectFailureText(const ConnectFailure& failure, std::string_view address, int connectSeconds) {
    const std::optional<NetAddress> parsed = ParseNetAddress(address);
    // The address with the port it was tried on: "10.0.0.9:9100", "[fe80::1]:9100".
    std::string a(address);
    if (parsed) {
        // Parsing took the brackets off, so a host with colons gets them back; without them the
        // port would look like one more group of the address.
        const bool v6 = parsed->host.find(':') != std::string::npos;
        a.clear();
        a.append(v6 ? "[" : "").append(parsed->host).append(v6 ? "]:" : ":").append(std::to_string(parsed->port));
    }
    std::string text;
    switch (failure.cause) {
        case ConnectCause::None: return text.append("connected to ").append(a);
        case ConnectCause::BadAddress: return text.append("'").append(address).append("' is no printer address");
        case ConnectCause::NameNotFound: return text.append("name not found: ").append(parsed ? parsed->host : a);
        case ConnectCause::Refused: return text.append("connection refused by ").append(a);
        case ConnectCause::TimedOut:
            return text.append("connection to ").append(a).append(" timed out after ").append(std::to_string(connectSeconds)).append(" s");
        case ConnectCause::Unreachable:
            return text.append(a).append(" is unreachable (").append(SystemErrorText(failure.osError)).append(")");
        case ConnectCause::Other: break;
    }
    // Reached for Other, whose case leaves the switch instead of returning.
    return text.append("no connection to ").append(a).append(" (").append(SystemErrorText(failure.osError)).append(")");
}

int TKNetOpen(const char* address, int connectTimeout, int sendTimeout) {
    return g_connection.Open(address, connectTimeout, sendTimeout);
}

int TKNetSend(const char* data, int length) { return g_connection.Send(data, length); }

int TKNetClose(int waitMs) { return g_connection.Close(waitMs); }

}  // namespace langset
