/*
 * Plays a network printer and prints what senders gave it as decoded commands. EmulateTcp runs one
 * poll loop over the listener and the open connections; bytes gather in each connection and are
 * decoded once, when it ends. DecodeStream decodes a file or pipe chunk by chunk instead, and both
 * print through PrintCommand. The code page is handed on from one decode to the next, so the order
 * of decoding matters. The signal flag defined here stops the TCP loop and the pseudo-terminal
 * loop alike.
 */
#include "cli/emulator.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <vector>

#include "channels/deadline.h"
#include "channels/name_lookup.h"
#include "channels/tknetio.h"
#include "cli/emulator_session.h"
#include "cli/printable.h"
#include "cli/socket_io.h"
#include "decode/decoder.h"

namespace langset::cli {

volatile std::sig_atomic_t g_stop = 0;

namespace {

// Does nothing but store the flag: printing or freeing memory is not allowed inside a signal
// handler.
void OnSignal(int) { g_stop = 1; }

}  // namespace

void CatchSignals() {
#ifdef _WIN32
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
#else
    // The zeroed flags leave SA_RESTART off, so an interrupted blocking call returns with EINTR
    // instead of resuming.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#endif
}

namespace {

std::string PeerName(const sockaddr_storage& a) {
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    // Numeric flags avoid a name lookup, which could block the loop that serves the other
    // connections.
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

// One printer connection of the TCP emulator.
struct Connection {
    UniqueSocket fd;
    std::string peer;
    Received got;
    Clock::time_point lastHeard;
    // Kept per connection, because a status request may be split between two reads and must not be
    // completed by another sender's bytes.
    StatusRequests status;
};

// Together with the 1 MiB each connection keeps, this caps the kept bytes at 64 MiB.
constexpr std::size_t kMostConnections = 64;  // more wait in the listen backlog

void Report(const Connection& c, int number, bool cutOff, std::FILE* out, CodePage& codePage) {
    std::fprintf(out, "connection %d from %s: %zu bytes%s%s\n", number, c.peer.c_str(), c.got.total,
                 c.got.KeptNote().c_str(), cutOff ? ", cut off after going silent" : "");
    PrintDecoded(c.got.kept, "  ", out, codePage);
}

}  // namespace

void PrintDecoded(const std::string& bytes, const char* prefix, std::FILE* out, CodePage& codePage) {
    // Decode gets the caller's codePage by reference, so a change of language carries over to the
    // next call.
    for (const DecodedCommand& c : Decode(bytes, codePage)) PrintCommand(c, prefix, out);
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
    CodePage codePage = CodePage::Gbk;
    std::vector<char> chunk(kChunk);
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        buffer.append(chunk.data(), got);
        // A short read sets the stream's fail state but still delivers its bytes. Input of exactly
        // 131072 bytes takes a third, empty read, and that round prints the tail held back before.
        const bool end = got == 0 || !in;
        // Decode runs on a copy, because it also passes over the commands held back below; those
        // are decoded again next round and must start from the page in force before them.
        CodePage page = codePage;
        const std::vector<DecodedCommand> commands = Decode(buffer, page);
        std::size_t at = 0;
        for (const DecodedCommand& c : commands) {
            // With 65536 bytes in the buffer a command starting at 65280 is printed and one
            // starting at 65281 waits.
            if (!end && at + kSettled > buffer.size()) break;  // may go on in the next chunk
            PrintCommand(c, "", out);
            at += c.bytes.size();
            codePage = c.codePage;  // the next chunk starts in the code page of what was printed
        }
        buffer.erase(0, std::min(at, buffer.size()));
        // Checked once a chunk, so that an endless input stops soon after the output is gone.
        if (std::ferror(out)) return false;
        if (end) break;
    }
    // A write error may only show once the buffered text is flushed.
    return std::fflush(out) == 0 && !std::ferror(out);
}

int EmulateTcp(const std::string& hostPort, int maxConnections, int idleSeconds, PrinterState state, std::FILE* out) {
    const auto address = ParseNetAddress(hostPort);
    if (!address) {
        std::fprintf(stderr, "langset: emulate: '%s' is no HOST:PORT\n", Printable(hostPort).c_str());
        return 2;
    }
    // Must come before getaddrinfo, which on Windows fails until the socket library is started.
    if (!StartSockets()) {
        std::fprintf(stderr, "langset: emulate: the sockets cannot be started\n");
        return 1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "langset: emulate: cannot resolve '%s'\n", Printable(address->host).c_str());
        return 1;
    }
    // Frees the list on every return below.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    const UniqueSocket owned(::socket(list->ai_family, SOCK_STREAM, 0));
    const SocketHandle server = owned.get();
    if (owned.valid()) {
        // A client can vanish between poll and accept; a blocking accept would then hold up all
        // the connections.
        MakeNonBlocking(server);
        // On Linux this lets a restarted emulator bind while old connections on the port are still
        // in TIME_WAIT.
        const int yes = 1;
        ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    }
    if (!owned.valid() || ::bind(server, list->ai_addr, static_cast<socklen_t>(list->ai_addrlen)) != 0 ||
        ::listen(server, 64) != 0) {
        std::fprintf(stderr, "langset: emulate: cannot listen on %s: %s\n", Printable(hostPort).c_str(),
                     SystemErrorText(SocketError()).c_str());
        return 1;
    }
    CatchSignals();
    // Printed and flushed only once listen has succeeded, so a script that waits for this line can
    // connect at once.
    std::fprintf(out, "listening on %s\n", Printable(hostPort).c_str());
    std::fflush(out);

    // One poll loop serves every connection side by side: a silent or slow
    // sender holds up nobody, and each is cut off after idleSeconds of silence.
    const auto idle = std::chrono::seconds(idleSeconds);
    std::vector<Connection> open;
    int served = 0;
    CodePage codePage = CodePage::Gbk;  // kept from one connection to the next, as a printer keeps its language
    // Erasing moves the later connections down one place, so open[i] must not be used as the same
    // connection after this call.
    auto finish = [&](std::size_t i, bool cutOff) {
        Report(open[i], ++served, cutOff, out, codePage);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
    };
    std::vector<char> buf(64 * 1024);
    while (!g_stop && (maxConnections == 0 || served < maxConnections)) {
        // Open connections count towards the maximum: with a maximum of 3, one served and two
        // open, no more are taken.
        const bool accepting = open.size() < kMostConnections &&
                               (maxConnections == 0 || served + static_cast<int>(open.size()) < maxConnections);
        std::vector<pollfd> polled;
        // The listener's slot is filled even when not accepting, so that polled[i + 1] stays the
        // entry of open[i].
        polled.push_back({accepting ? server : kNoSocket, POLLIN, 0});
        Clock::time_point wake = Clock::now() + std::chrono::seconds(1);  // looks at g_stop now and then
        for (const Connection& c : open) {
            polled.push_back({c.fd.get(), POLLIN, 0});
            // Sleeps no longer than the nearest cut-off: with 10 s allowed and the last byte 9.7 s
            // ago, about 300 ms.
            wake = std::min(wake, c.lastHeard + idle);
        }
        const int r = PollSockets(polled.data(), polled.size(), MsLeft(wake));
        // An interrupted poll goes on: the r > 0 tests below skip the events, while the idle check
        // still runs.
        if (r < 0 && !Interrupted(SocketError())) {
            std::fprintf(stderr, "langset: emulate: poll failed: %s\n", SystemErrorText(SocketError()).c_str());
            return 1;
        }
        const Clock::time_point now = Clock::now();
        // Connections first (from the back, so that ending one keeps the others' places).
        for (std::size_t i = open.size(); i-- > 0;) {
            if (r > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const long n = Receive(open[i].fd.get(), buf.data(), buf.size());
                if (n < 0 && (Interrupted(SocketError()) || WouldBlock(SocketError()))) continue;
                // Zero is the sender's orderly close, less a broken connection; both report what
                // came until then.
                if (n <= 0) {
                    finish(i, false);
                    continue;
                }
                open[i].got.Add(buf.data(), static_cast<std::size_t>(n));
                open[i].lastHeard = now;
                // Status requests are answered at once, as a printer does; one
                // that cannot take the answer now does without it.
                const std::string answers = open[i].status.Answers(buf.data(), static_cast<std::size_t>(n));
                if (!answers.empty()) SendBytes(open[i].fd.get(), answers.data(), answers.size());
            } else if (now >= open[i].lastHeard + idle) {
                finish(i, true);
            }
        }
        if (r > 0 && (polled[0].revents & POLLIN)) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            UniqueSocket c(::accept(server, reinterpret_cast<sockaddr*>(&peer), &len));
            // Read at once, before another call can replace the error code.
            const int err = c.valid() ? 0 : SocketError();
            if (c.valid()) {
                MakeNonBlocking(c.get());
                // Added after the loop over open, since a new connection has no entry in polled
                // yet.
                open.push_back({std::move(c), PeerName(peer), {}, now, StatusRequests(state)});
            } else if (!Interrupted(err) && !WouldBlock(err) && !ConnectionAborted(err)) {
                std::fprintf(stderr, "langset: emulate: cannot accept a connection: %s\n", SystemErrorText(err).c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace langset::cli
