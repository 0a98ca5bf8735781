#include "cli/emulator.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "cli/printable.h"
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

// Reads a connection to its end; a sender that stays silent for 10 s is cut off.
std::string ReadConnection(int fd) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 10000);
        if (r < 0 && errno == EINTR && !g_stop) continue;
        if (r <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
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

int EmulateTcp(const std::string& hostPort, int maxConnections, std::FILE* out) {
    const auto address = ParseNetAddress(hostPort);
    if (!address) {
        std::fprintf(stderr, "langset: emulate: '%s' is no HOST:PORT\n", hostPort.c_str());
        return 2;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "langset: emulate: cannot resolve '%s'\n", address->host.c_str());
        return 1;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    const UniqueFd owned(::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int server = owned.get();
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (server < 0 || ::bind(server, list->ai_addr, list->ai_addrlen) != 0 || ::listen(server, 64) != 0) {
        std::fprintf(stderr, "langset: emulate: cannot listen on %s: %s\n", hostPort.c_str(), std::strerror(errno));
        return 1;
    }
    CatchSignals();
    std::fprintf(out, "listening on %s\n", hostPort.c_str());
    std::fflush(out);
    int served = 0;
    while (!g_stop && (maxConnections == 0 || served < maxConnections)) {
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const UniqueFd c(::accept4(server, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC));
        if (!c.valid()) {
            if (errno == EINTR) continue;
            break;
        }
        const std::string got = ReadConnection(c.get());
        ++served;
        std::fprintf(out, "connection %d from %s: %zu bytes\n", served, PeerName(peer).c_str(), got.size());
        PrintDecoded(got, "  ", out);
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
