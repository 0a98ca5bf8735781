/*
 * Tests of network sending, from parsing an address to the moment the peer has taken the bytes.
 * They work at three levels: the pure text functions, a connection object or the module-level
 * calls driven step by step, and the one-call channel whose exceptions are compared as message
 * text. The peers are loopback listeners, and two tests fork a child that runs in its own
 * namespace and reports one result string through a pipe. Many tests also compare the count of
 * open descriptors before and after, so a socket left behind on a failure path shows up.
 */
#include "channels/network_channel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include "channels/errors.h"
#include "channels/tknetio.h"
#include "commands/language.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;
using Mode = LoopbackListener::Mode;

namespace {

// The message, and after a failed connection the cause the command line adds.
std::string MessageOf(const std::function<void()>& send) {
    // Turns the outcome into text so that success and failure can be compared in the same way. An
    // exception of another type is not caught here and fails the calling test.
    try {
        send();
    } catch (const EConnectError& e) {
        return e.WithCause();
    } catch (const EPlainMessage& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(NetAddress, ParsesHostsPortsAndIpv6AndRefusesGarbage) {
    // A text without a port gets 9100. A bare "::1" is taken whole as the host, so an IPv6 address
    // needs brackets before a port can follow, and brackets around a plain name are refused. The
    // accepted ports here run up to 65535, while 0 and 65536 are refused.
    const struct {
        std::string text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 9100},
        {"127.0.0.1:9101", true, "127.0.0.1", 9101},
        {"printer.local", true, "printer.local", 9100},
        {"localhost:1", true, "localhost", 1},
        {"::1", true, "::1", 9100},
        {"[::1]", true, "::1", 9100},
        {"[::1]:65535", true, "::1", 65535},
        {"[fe80::1%eth0]:9101", true, "fe80::1%eth0", 9101},
        {"host:1:2", false, "", 0},
        {"[printer]:9100", false, "", 0},
        {"", false, "", 0},
        {":9100", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:91x", false, "", 0},
        {"127.0.0.1 ", false, "", 0},
        {"a b", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
        {"host/path", false, "", 0},
        {std::string("127.0.0.1\0x", 11), false, "", 0},
        {std::string(300, 'a'), false, "", 0},
    };
    for (const auto& c : cases) {
        const auto a = ParseNetAddress(c.text);
        EXPECT_EQ(a.has_value(), c.ok) << c.text;
        // EXPECT_EQ does not stop the test, so a wrongly refused text still gets here, and the
        // value may be read only when there is one.
        if (a && c.ok) {
            EXPECT_EQ(a->host, c.host);
            EXPECT_EQ(a->port, c.port);
        }
    }
}

// Address texts are read as numeric addresses only: a mistyped one is refused
// without a name lookup (so none of these leaves the machine).
TEST(NetAddress, AddressTextsAreNeverLookedUpAsNames) {
    // The form alone decides, not whether the address is valid: "192.168.1.1000" and "::g" count
    // as addresses although neither can be parsed as one, while the single letter in "1.2.3.x"
    // makes it a name.
    const struct {
        const char* host;
        bool address;
    } cases[] = {
        {"192.168.1.100", true}, {"192.168.1.1000", true}, {"10.0.0", true},  {"1.2.3.4.5", true},
        {"::1", true},           {"fe80::1%eth0", true},   {"::g", true},     {"127.0.0.1", true},
        {"printer", false},      {"printer.local", false}, {"1.2.3.x", false}, {"localhost", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAddressText(c.host), c.address) << c.host;
    // One object serves all the attempts, which also shows that a refused open leaves it able to
    // connect to the real listener below.
    TKNetConnection net;
    for (const char* mistyped : {"192.168.1.1000", "300.1.1.1", "1.2.3.4.5", "::g", "[::g]:9100"})
        EXPECT_EQ(net.Open(mistyped, 1, 1), 0) << mistyped;
    LoopbackListener printer;
    EXPECT_EQ(net.Open(("127.0.0.1:" + std::to_string(printer.port())).c_str(), 1, 1), 1);
    EXPECT_EQ(net.Close(100), 0);
}

// A name server that never answers must not hold the open past its limit. The
// stand-in is a silent UDP socket on 127.0.0.1:53, named in a resolv.conf bound
// over the real one in a private mount namespace, so no query leaves the machine.
TEST(NetworkChannel, ASilentNameServerIsCutOffAtTheConnectLimit) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    TempDir dir;
    // The child's only way to report back: a gtest result recorded in the forked process would
    // never reach this one.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // Entering a namespace changes the whole calling process, so a child does it and the other
    // tests keep the normal mounts.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        // Never returns, so the checks below need no else branch. _exit skips destructors and exit
        // handlers, which keeps the child from cleaning up objects the parent still uses or
        // running on into the remaining tests.
        auto report = [&](const std::string& text) {
            const ssize_t n = ::write(p[1], text.data(), text.size());
            (void)n;
            ::_exit(0);
        };
        const std::string conf = dir / "resolv.conf";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is mounted. Three attempts of 30 s each make the 90 s named in the last check.
        std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:3\n";
        // The order matters: the mounts are made private before the bind, since on a shared mount
        // the replaced resolv.conf would spread to the rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            report("skip: no private mount namespace");
        const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) report("skip: 127.0.0.1:53 is taken");
        TKNetConnection net;
        const auto start = std::chrono::steady_clock::now();
        const int opened = net.Open("printer.example", 1, 1);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        char query[512];
        // The query waits in the socket's buffer from the time it was sent, so it can be read
        // after the open has ended. Without MSG_DONTWAIT a lookup that never asked would block
        // here instead of reporting "not-asked".
        const bool asked = ::recv(dns, query, sizeof query, MSG_DONTWAIT) > 0;
        report(std::to_string(opened) + " " + std::to_string(ms) + " " + (asked ? "asked" : "not-asked"));
    }
    ::close(p[1]);
    const std::string got = ReadFor(p[0], 256, 20000);
    ::close(p[0]);
    // Without the kill, waitpid below would wait as long as the child hangs.
    if (got.empty()) ::kill(pid, SIGKILL);  // still waiting for the name server
    int status = 0;
    ::waitpid(pid, &status, 0);
    // rfind from position 0 tests for the prefix only, and substr(6) drops the six characters of
    // "skip: " to leave the reason.
    if (got.rfind("skip: ", 0) == 0) GTEST_SKIP() << got.substr(6);
    int opened = -1;
    long ms = -1;
    char asked[16] = {};
    // The width 15 leaves room for the terminator in the 16 bytes of asked.
    ASSERT_EQ(std::sscanf(got.c_str(), "%d %ld %15s", &opened, &ms, asked), 3) << got;
    EXPECT_EQ(opened, 0);
    EXPECT_STREQ(asked, "asked");  // the lookup did go to the silent server
    EXPECT_LT(ms, 10000) << "the resolver alone would have taken 90 s";
}

// A printer that took the connection and then went silent (its cable pulled)
// never acknowledges the bytes. Shown in a private network namespace whose
// loopback goes down after the connection is made.
TEST(NetworkChannel, APrinterThatNeverAcknowledgesIsASendError) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        auto report = [&](const std::string& text) {
            const ssize_t n = ::write(p[1], text.data(), text.size());
            (void)n;
            ::_exit(0);
        };
        // The namespace first: the control socket below must belong to it, so
        // that only its own loopback is ever taken down.
        if (::unshare(CLONE_NEWNET) != 0) report("skip: no private network namespace");
        const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        auto loopback = [&](bool up) {
            // The present flags are read first because SIOCSIFFLAGS writes the whole set, and only
            // IFF_UP is to change.
            ifreq r{};
            std::strcpy(r.ifr_name, "lo");
            if (::ioctl(control, SIOCGIFFLAGS, &r) != 0) return false;
            r.ifr_flags = static_cast<short>(up ? (r.ifr_flags | IFF_UP) : (r.ifr_flags & ~IFF_UP));
            return ::ioctl(control, SIOCSIFFLAGS, &r) == 0;
        };
        // A new network namespace starts with its loopback down, so it must be raised before
        // anything can connect.
        if (!loopback(true)) report("skip: the namespace's loopback does not come up");
        std::string results;
        // The round with the link up comes first, because nothing raises the loopback again after
        // the second round.
        for (const bool pulled : {false, true}) {
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            // Port 0 lets the kernel choose, and getsockname reads the choice back. No accept is
            // needed: the kernel completes the handshake and acknowledges data for a connection
            // still in the backlog.
            if (::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(server, 4) != 0 ||
                ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len) != 0)
                report("skip: no listener");
            TKNetConnection net;
            const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
            const int opened = net.Open(address.c_str(), 2, 2);
            if (pulled) loopback(false);
            // Gives 9 in both rounds, since the bytes only have to fit the local socket buffer.
            // Only the close can tell whether the peer acknowledged them.
            const int sent = net.Send("\x1F\x1B\x1F\xEE\x11\x12\x13\x33\x0A", 9);
            const int closed = net.Close(300);
            results += std::to_string(opened) + " " + std::to_string(sent) + " " + std::to_string(closed) + "\n";
            ::close(server);
        }
        report(results);
    }
    ::close(p[1]);
    const std::string got = ReadFor(p[0], 256, 10000);
    ::close(p[0]);
    if (got.empty()) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got.rfind("skip: ", 0) == 0) GTEST_SKIP() << got.substr(6);
    // open, bytes handed over, close: the printer that keeps its link took them;
    // the one whose link went down did not.
    EXPECT_EQ(got, "1 9 0\n1 9 -1\n");
}

TEST(NetworkChannel, AListenerReceivesTheNineBytesOncePerSend) {
    // Counted before any listener exists and compared after both blocks have ended, so the
    // listeners' own descriptors are gone again too.
    const int before = OpenFdCount();
    {
        LoopbackListener printer;
        NetworkChannel(printer.address(), LanguageCommand(0));
        NetworkChannel(printer.address(), LanguageCommand(1));
        const auto got = printer.WaitFor(2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 55 0A")));
        EXPECT_TRUE(SameBytes(got[1], Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    }
    {
        // A large command with every byte value arrives whole.
        std::string big;
        // 300000 bytes run through all 256 values 1171 times, with 224 left over, so a lost,
        // repeated or altered stretch changes the comparison.
        for (int i = 0; i < 300000; ++i) big += static_cast<char>(i % 256);
        LoopbackListener printer;
        NetworkChannel(printer.address(), big);
        const auto got = printer.WaitFor(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0] == big);
    }
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(NetworkChannel, APrinterThatKeepsTheConnectionOpenIsNoFailure) {
    LoopbackListener printer(Mode::KeepOpen);
    NetworkLimits limits;
    // The peer never closes, so this limit ends the wait. Running out of it is no error once the
    // bytes have been taken.
    limits.closeWaitMs = 100;
    EXPECT_EQ(MessageOf([&] { NetworkChannel(printer.address(), LanguageCommand(0), limits); }), "(no error)");
    const auto got = printer.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 55 0A")));
}

TEST(NetworkChannel, FailuresAreReportedAndLeaveNothingOpen) {
    LoopbackListener refused(Mode::NoListen);
    LoopbackListener reset(Mode::Reset);
    LoopbackListener stopped;
    // The address is kept from a listener that really ran, so its port is known to have been free
    // for use and has no listener after Stop.
    const std::string gone = stopped.address();
    stopped.Stop();
    // Taken with two listeners still open, so only what the sends themselves leave behind can
    // change it.
    const int before = OpenFdCount();
    const struct {
        std::string address;
        std::string message;
    } cases[] = {
        {gone, "Connect error: connection refused by " + gone},  // nothing listens
        {refused.address(), "Connect error: connection refused by " + refused.address()},  // bound, not listening
        {reset.address(), "Send error"},  // the peer resets instead of taking the bytes
        {"", "Connect error: '' is no printer address"},
        {"127.0.0.1:notaport", "Connect error: '127.0.0.1:notaport' is no printer address"},
        {std::string(5000, '1'), "Connect error: '" + std::string(5000, '1') + "' is no printer address"},
        {"no-such-host.invalid", "Connect error: name not found: no-such-host.invalid"},
    };
    NetworkLimits limits;
    limits.closeWaitMs = 3000;  // the reset ends the wait as soon as it arrives, however busy the machine
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf([&] { NetworkChannel(c.address, LanguageCommand(0), limits); }), c.message)
            << c.address.substr(0, 40);
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(TKNetIO, ConnectFailuresNameTheAddressWithItsPort) {
    // No connection is made: the cause is handed in. The default port is added and a bare IPv6
    // address gets its brackets, but a name that was not found is shown without its port, and a
    // bad address is quoted as typed. The 5 appears only in the timeout text.
    const struct {
        ConnectFailure failure;
        const char* address;
        const char* text;
    } cases[] = {
        {{ConnectCause::Refused, ECONNREFUSED}, "10.0.0.9", "connection refused by 10.0.0.9:9100"},
        {{ConnectCause::TimedOut, ETIMEDOUT}, "[fe80::1%eth0]:9101", "connection to [fe80::1%eth0]:9101 timed out after 5 s"},
        {{ConnectCause::NameNotFound, 0}, "printer.lan:9100", "name not found: printer.lan"},
        {{ConnectCause::Unreachable, ENETUNREACH}, "::1", "[::1]:9100 is unreachable (Network is unreachable)"},
        {{ConnectCause::BadAddress, 0}, "host:1:2", "'host:1:2' is no printer address"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectFailureText(c.failure, c.address, 5), c.text);
}

TEST(NetworkChannel, ConnectTimeLimitIsHonoured) {
    LoopbackListener full(Mode::NoAccept);  // listen(0), never accepts
    NetworkLimits limits;
    limits.connectSeconds = 1;
    // One connection fills the backlog; later ones hang until the limit.
    const int filler = FillBacklog(full.port());
    const int before = OpenFdCount();
    const std::string timedOut = "Connect error: connection to " + full.address() + " timed out after 1 s";
    std::string message;
    // An early try may still find room in the queue and end differently, so up to three are made,
    // stopping at the first timeout. If none times out, the last message fails the check below.
    for (int i = 0; i < 3 && message != timedOut; ++i)
        message = MessageOf([&] { NetworkChannel(full.address(), LanguageCommand(0), limits); });
    EXPECT_EQ(message, timedOut);
    EXPECT_EQ(OpenFdCount(), before);
    ::close(filler);
}

TEST(TKNetIO, ModuleLevelCallsDriveOneSharedConnection) {
    // The listeners are created after this count, so both must be stopped before the final
    // comparison.
    const int before = OpenFdCount();
    LoopbackListener first, second;
    ASSERT_EQ(TKNetOpen(first.address().c_str(), 5, 7), 1);
    EXPECT_EQ(TKNetSend("\x1F\x1B", 2), 2);
    // Opening again ends the connection still open.
    ASSERT_EQ(TKNetOpen(second.address().c_str(), 5, 7), 1);
    EXPECT_EQ(TKNetSend("\x0A", 1), 1);
    EXPECT_EQ(TKNetClose(), 0);
    EXPECT_EQ(TKNetSend("x", 1), -1);  // closed
    EXPECT_EQ(TKNetClose(), 0);        // closing a closed connection does nothing
    // at(0) throws if nothing arrived, where an index would read past the end. Each listener
    // holding only its own bytes shows that the second open did not reuse the first connection.
    EXPECT_TRUE(SameBytes(first.WaitFor(1).at(0), Bytes("1F 1B")));
    EXPECT_TRUE(SameBytes(second.WaitFor(1).at(0), Bytes("0A")));
    EXPECT_EQ(TKNetOpen("", 5, 7), 0);
    first.Stop();
    second.Stop();
    EXPECT_EQ(OpenFdCount(), before);
}
