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

// One printer connection of the TCP emulator: what it sent, up to a cap.
struct Connection {
    UniqueFd fd;
    std::string peer;
    std::string kept;       // the first kConnectionKeep bytes
    std::size_t total = 0;  // all bytes, kept or not
    Clock::time_point lastHeard;
};

constexpr std::size_t kConnectionKeep = 1 << 20;
constexpr std::size_t kMostConnections = 64;  // more wait in the listen backlog

void Report(const Connection& c, int number, bool cutOff, std::FILE* out) {
    std::fprintf(out, "connection %d from %s: %zu bytes", number, c.peer.c_str(), c.total);
    if (c.total > c.kept.size()) std::fprintf(out, " (the first %zu kept)", c.kept.size());
    if (cutOff) std::fprintf(out, ", cut off after going silent");
    std::fprintf(out, "\n");
    PrintDecoded(c.kept, "  ", out);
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
                Connection& c = open[i];
                c.total += static_cast<std::size_t>(n);
                c.kept.append(buf.data(), std::min(static_cast<std::size_t>(n), kConnectionKeep - c.kept.size()));
                c.lastHeard = now;
            } else if (now >= open[i].lastHeard + idle) {
                finish(i, true);
            }
        }
        if (r > 0 && (polled[0].revents & POLLIN)) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            UniqueFd c(::accept4(server, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (c.valid()) {
                open.push_back({std::move(c), PeerName(peer), {}, 0, now});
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
    const UniqueFd owned(masterFd);
    const int master = masterFd;
    {
        const UniqueFd slave(slaveFd);  // the sender opens it; its close ends a session
        termios t{};
        ::tcgetattr(slave.get(), &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave.get(), TCSANOW, &t);
    }
    CatchSignals();
    std::fprintf(out, "port: %s\n", name);
    std::fflush(out);
    int sessions = 0;
    std::string got;
    LineSettings settings;
    while (!g_stop && (maxSessions == 0 || sessions < maxSessions)) {
        pollfd p{master, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                if (got.empty()) ReadLineSettings(master, settings);
                got.append(buf, static_cast<std::size_t>(n));
                continue;
            }
        }
        const bool senderGone = r > 0 && (p.revents & POLLHUP);
        if (senderGone && !got.empty()) {
            ReadLineSettings(master, settings);
            ++sessions;
            std::fprintf(out, "session %d: %u baud, %d%c%d, %s, %s, %zu bytes\n", sessions, settings.rate,
                         settings.dataBits, settings.parity ? 'E' : 'N', settings.stopBits,
                         settings.rtsCts ? "RTS/CTS" : "no RTS/CTS", settings.raw ? "raw" : "not raw", got.size());
            PrintDecoded(got, "  ", out);
            got.clear();
        } else if (senderGone) {
            ::usleep(20000);  // nobody has the port open
        }
    }
    return 0;
}

}  // namespace langset::cli
