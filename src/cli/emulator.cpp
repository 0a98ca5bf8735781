#include "cli/emulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <vector>
#include <netdb.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "cli/printable.h"
#include "channels/deadline.h"
#include "channels/serial_line.h"
#include "channels/tknetio.h"
#include "decode/decoder.h"

namespace langset::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

std::string PeerName(const sockaddr_storage& a) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    const bool v6 = std::strchr(host, ':') != nullptr;
    std::string name;
    if (v6) name += '[';
    name += host;
    name += v6 ? "]:" : ":";
    name += serv;
    return name;
}

// What one sender sent, up to a cap: the rest is counted, not kept.
struct Received {
    static constexpr std::size_t kKeep = 1 << 20;
    std::string kept;       // the first kKeep bytes
    std::size_t total = 0;  // all bytes, kept or not

    void Add(const char* bytes, std::size_t n) {
        total += n;
        kept.append(bytes, std::min(n, kKeep - kept.size()));
    }
    bool empty() const { return total == 0; }
    // " (the first N kept)" when bytes were dropped, else nothing.
    std::string KeptNote() const {
        return total > kept.size() ? " (the first " + std::to_string(kept.size()) + " kept)" : std::string();
    }
};

// One printer connection of the TCP emulator.
struct Connection {
    UniqueFd fd;
    std::string peer;
    Received got;
    Clock::time_point lastHeard;
};

constexpr std::size_t kMostConnections = 64;  // more wait in the listen backlog

void Report(const Connection& c, int number, bool cutOff, std::FILE* out) {
    std::fprintf(out, "connection %d from %s: %zu bytes%s%s\n", number, c.peer.c_str(), c.got.total,
                 c.got.KeptNote().c_str(), cutOff ? ", cut off after going silent" : "");
    PrintDecoded(c.got.kept, "  ", out);
}

}  // namespace

void PrintDecoded(const std::string& bytes, const char* prefix, std::FILE* out) {
    for (const DecodedCommand& c : Decode(bytes)) PrintCommand(c, prefix, out);
    std::fflush(out);
}

void PrintCommand(const DecodedCommand& c, const char* prefix, std::FILE* out) {
    std::fprintf(out, "%s%s  [%s]\n", prefix, Printable(c.description).c_str(), HexBytes(c.bytes).c_str());
}

bool DecodeStream(std::istream& in, std::FILE* out) {
    // No command is longer than kSettled bytes: one that starts that far before
    // the end of what has been read cannot change with what follows.
    constexpr std::size_t kChunk = 64 * 1024;
    constexpr std::size_t kSettled = 256;
    std::string buffer;
    std::vector<char> chunk(kChunk);
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        buffer.append(chunk.data(), got);
        const bool end = got == 0 || !in;
        const std::vector<DecodedCommand> commands = Decode(buffer);
        std::size_t at = 0;
        for (const DecodedCommand& c : commands) {
            if (!end && at + kSettled > buffer.size()) break;  // may go on in the next chunk
            PrintCommand(c, "", out);
            at += c.bytes.size();
        }
        buffer.erase(0, std::min(at, buffer.size()));
        if (std::ferror(out)) return false;
        if (end) break;
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

int EmulateTcp(const std::string& hostPort, int maxConnections, int idleSeconds, std::FILE* out) {
    const auto address = ParseNetAddress(hostPort);
    if (!address) {
        std::fprintf(stderr, "langset: emulate: '%s' is no HOST:PORT\n", Printable(hostPort).c_str());
        return 2;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "langset: emulate: cannot resolve '%s'\n", Printable(address->host).c_str());
        return 1;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    const UniqueFd owned(::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int server = owned.get();
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (server < 0 || ::bind(server, list->ai_addr, list->ai_addrlen) != 0 || ::listen(server, 64) != 0) {
        std::fprintf(stderr, "langset: emulate: cannot listen on %s: %s\n", Printable(hostPort).c_str(),
                     std::strerror(errno));
        return 1;
    }
    CatchSignals();
    std::fprintf(out, "listening on %s\n", Printable(hostPort).c_str());
    std::fflush(out);

    // One poll loop serves every connection side by side: a silent or slow
    // sender holds up nobody, and each is cut off after idleSeconds of silence.
    const auto idle = std::chrono::seconds(idleSeconds);
    std::vector<Connection> open;
    int served = 0;
    auto finish = [&](std::size_t i, bool cutOff) {
        Report(open[i], ++served, cutOff, out);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
    };
    std::vector<char> buf(64 * 1024);
    while (!g_stop && (maxConnections == 0 || served < maxConnections)) {
        const bool accepting = open.size() < kMostConnections &&
                               (maxConnections == 0 || served + static_cast<int>(open.size()) < maxConnections);
        std::vector<pollfd> polled;
        polled.push_back({accepting ? server : -1, POLLIN, 0});
        Clock::time_point wake = Clock::now() + std::chrono::seconds(1);  // looks at g_stop now and then
        for (const Connection& c : open) {
            polled.push_back({c.fd.get(), POLLIN, 0});
            wake = std::min(wake, c.lastHeard + idle);
        }
        const int r = ::poll(polled.data(), polled.size(), MsLeft(wake));
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "langset: emulate: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        const Clock::time_point now = Clock::now();
        // Connections first (from the back, so that ending one keeps the others' places).
        for (std::size_t i = open.size(); i-- > 0;) {
            if (r > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(open[i].fd.get(), buf.data(), buf.size());
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0) {
                    finish(i, false);
                    continue;
                }
                open[i].got.Add(buf.data(), static_cast<std::size_t>(n));
                open[i].lastHeard = now;
            } else if (now >= open[i].lastHeard + idle) {
                finish(i, true);
            }
        }
        if (r > 0 && (polled[0].revents & POLLIN)) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            UniqueFd c(::accept4(server, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (c.valid()) {
                open.push_back({std::move(c), PeerName(peer), {}, now});
            } else if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                std::fprintf(stderr, "langset: emulate: cannot accept a connection: %s\n", std::strerror(errno));
                return 1;
            }
        }
    }
    return 0;
}

int EmulatePty(int maxSessions, std::FILE* out) {
    int masterFd = -1, slaveFd = -1;
    char name[256];
    if (::openpty(&masterFd, &slaveFd, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "langset: emulate: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const UniqueFd master(masterFd);
    // The emulator keeps the terminal side open itself, so that the master side
    // never reads as hung up: a poll then sleeps until bytes come. Who opens and
    // closes the port is told, in order and with none missed, by inotify, so two
    // senders in quick succession (each with its short probe open) stay apart.
    const UniqueFd slave(slaveFd);
    termios t{};
    ::tcgetattr(slave.get(), &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave.get(), TCSANOW, &t);
    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    const UniqueFd notes(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!notes.valid() || ::inotify_add_watch(notes.get(), name, IN_OPEN | IN_CLOSE) < 0) {
        std::fprintf(stderr, "langset: emulate: cannot watch %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    CatchSignals();
    std::fprintf(out, "port: %s\n", name);
    std::fflush(out);

    int sessions = 0;
    int openedBySenders = 0;  // descriptors on the port other than ours
    Received got;
    LineSettings settings;
    std::vector<char> buf(64 * 1024);
    // Takes every byte the master side holds. A read that finds nothing first
    // waits for bytes still on their way from a sender that just closed.
    auto drain = [&]() -> bool {
        for (;;) {
            const ssize_t n = ::read(master.get(), buf.data(), buf.size());
            if (n > 0) {
                if (got.empty()) ReadLineSettings(master.get(), settings);  // set before the first byte
                got.Add(buf.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            std::fprintf(stderr, "langset: emulate: cannot read %s: %s\n", name,
                         n == 0 ? "end of file" : std::strerror(errno));
            return false;
        }
    };
    while (!g_stop && (maxSessions == 0 || sessions < maxSessions)) {
        pollfd p[2] = {{master.get(), POLLIN, 0}, {notes.get(), POLLIN, 0}};
        const int r = ::poll(p, 2, 1000);  // wakes now and then to look at g_stop
        if (r < 0 && errno != EINTR) {
            std::fprintf(stderr, "langset: emulate: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (r <= 0) continue;
        if ((p[0].revents & POLLIN) && !drain()) return 1;
        if (!(p[1].revents & POLLIN)) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(notes.get(), events, sizeof events);
        if (n <= 0) continue;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->mask & IN_OPEN) ++openedBySenders;
            if ((e->mask & IN_CLOSE) && openedBySenders > 0) --openedBySenders;
            if (e->mask & IN_Q_OVERFLOW) openedBySenders = 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        // A session ends when nobody but the emulator has the port open.
        if (openedBySenders > 0) continue;
        if (!drain()) return 1;
        if (got.empty()) continue;  // a probe that only looked
        ++sessions;
        std::fprintf(out, "session %d: %u baud, %d%c%d, %s, %s, %zu bytes%s\n", sessions, settings.rate,
                     settings.dataBits, settings.parity ? 'E' : 'N', settings.stopBits,
                     settings.rtsCts ? "RTS/CTS" : "no RTS/CTS", settings.raw ? "raw" : "not raw", got.total,
                     got.KeptNote().c_str());
        PrintDecoded(got.kept, "  ", out);
        got = Received();
    }
    return 0;
}

}  // namespace langset::cli
