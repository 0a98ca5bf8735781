// The pseudo-terminal emulator: a serial printer on this machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "base/unique_fd.h"
#include "channels/serial_line.h"
#include "cli/emulator.h"
#include "cli/emulator_session.h"

namespace langset::cli {

int EmulatePty(int maxSessions, PrinterState state, std::FILE* out) {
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
    StatusRequests status(state);
    CodePage codePage = CodePage::Gbk;  // kept from one session to the next, as a printer keeps its language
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
                const std::string answers = status.Answers(buf.data(), static_cast<std::size_t>(n));
                if (!answers.empty()) {
                    const ssize_t sent = ::write(master.get(), answers.data(), answers.size());
                    (void)sent;  // a sender already gone has no one to read the answer
                }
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
        PrintDecoded(got.kept, "  ", out, codePage);
        got = Received();
    }
    return 0;
}

}  // namespace langset::cli
