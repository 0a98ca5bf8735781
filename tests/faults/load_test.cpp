// The command line's fleet send under load: 1000 loopback printers, every tenth closed.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>

#include "cli/fleet.h"
#include "commands/language.h"
#include "support/devices.h"
#include "support/hex.h"
#include "support/multi_listener.h"

using namespace langset;
using namespace langset::test;

TEST(FleetLoad, ExactlyTheClosedPrintersFailAndTheOthersGetNineBytes) {
    constexpr std::size_t kPrinters = 1000;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < kPrinters + 512) GTEST_SKIP() << "descriptor limit too low for 1000 listeners";
    const rlimit raised{std::max<rlim_t>(limit.rlim_cur, kPrinters + 512), limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);

    std::vector<bool> listening(kPrinters);
    for (std::size_t i = 0; i < kPrinters; ++i) listening[i] = i % 10 != 9;
    std::vector<cli::SendResult> results;
    {
        MultiListener printers(listening);
        std::vector<cli::Target> targets;
        for (std::size_t i = 0; i < kPrinters; ++i) targets.push_back(cli::NetworkTarget(printers.address(i)));
        const int before = OpenFdCount();
        NetworkLimits limits;
        limits.connectSeconds = 2;
        results = cli::SendToAll(targets, LanguageCommand(0), 32, limits);
        EXPECT_EQ(OpenFdCount(), before);
        printers.WaitFor(900);
        std::size_t failed = 0;
        for (std::size_t i = 0; i < kPrinters; ++i) {
            const auto got = printers.received(i);
            if (!listening[i]) {
                ++failed;
                EXPECT_FALSE(results[i].ok) << i;
                EXPECT_EQ(results[i].error, "Connect error: connection refused by " + printers.address(i)) << i;
                EXPECT_TRUE(got.empty()) << i;
            } else {
                EXPECT_TRUE(results[i].ok) << i << " " << results[i].error;
                EXPECT_EQ(results[i].bytes, 9u);
                ASSERT_EQ(got.size(), 1u) << i;
                EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 55 0A"))) << i;
            }
        }
        EXPECT_EQ(failed, 100u);
    }
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

namespace {

// Runs fn in a child process and returns what it wrote, "" when it died.
std::string InChild(const std::function<std::string()>& fn) {
    int p[2];
    if (::pipe(p) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        const std::string out = fn();
        const ssize_t n = ::write(p[1], out.data(), out.size());
        (void)n;
        ::_exit(0);
    }
    ::close(p[1]);
    const std::string out = ReadFor(p[0], 1 << 16, 30000);
    ::close(p[0]);
    int status = 0;
    if (out.empty()) ::kill(pid, SIGKILL);  // ours, and stuck
    ::waitpid(pid, &status, 0);
    return out;
}

// "N x message" for each distinct result.
std::string Tally(const std::vector<cli::SendResult>& results) {
    std::map<std::string, int> counts;
    for (const cli::SendResult& r : results) ++counts[r.ok ? "ok" : r.error];
    std::string out;
    for (const auto& [message, n] : counts) out += std::to_string(n) + " x " + message + "\n";
    return out;
}

std::vector<cli::Target> Refusing(std::size_t n) {
    LoopbackListener closed(LoopbackListener::Mode::NoListen);  // bound, never listening: refused at once
    std::vector<cli::Target> targets;
    for (std::size_t i = 0; i < n; ++i) targets.push_back(cli::NetworkTarget(closed.address()));
    return targets;
}

}  // namespace

// With no thread to be had (little address space left), the fleet goes on with
// what it could start and reports every printer.
TEST(FleetLoad, NoMoreThreadsStillReportsEveryPrinter) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than this test leaves";
#endif
    const std::vector<cli::Target> targets = Refusing(64);
    const std::string refusedBy = targets[0].label;
    const std::string got = InChild([&] {
        std::ifstream status("/proc/self/status");
        std::string key;
        long vmKiB = 0;
        while (status >> key && key != "VmSize:") status.ignore(1 << 10, '\n');
        status >> vmKiB;
        // Room for two or three thread stacks of 8 MiB, not for 64.
        const rlimit tight{static_cast<rlim_t>(vmKiB + 24 * 1024) * 1024, static_cast<rlim_t>(vmKiB + 24 * 1024) * 1024};
        if (::setrlimit(RLIMIT_AS, &tight) != 0) return std::string("(no limit)");
        return Tally(cli::SendToAll(targets, LanguageCommand(0), 64));
    });
    EXPECT_EQ(got, "64 x Connect error: connection refused by " + refusedBy + "\n");
}

// With no descriptor left, the printers are not blamed: the machine's own error is.
TEST(FleetLoad, NoDescriptorLeftSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check an object's type through a pipe of their own, which
    // a process without descriptors cannot make: they would report a false fault.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    const std::vector<cli::Target> targets = Refusing(8);
    const std::string got = InChild([&] {
        const int spare = OpenFdCount();
        const rlimit none{static_cast<rlim_t>(spare + 3), static_cast<rlim_t>(spare + 3)};
        for (int i = 0; i < 8; ++i) ::open("/dev/null", O_RDONLY);  // use up what is left
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0) return std::string("(no limit)");
        return Tally(cli::SendToAll(targets, LanguageCommand(0), 1));
    });
    EXPECT_EQ(got, "8 x Too many open files\n");
}
