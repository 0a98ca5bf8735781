// The command line's fleet send under load: 1000 loopback printers, every tenth closed.
#include <gtest/gtest.h>

#include <sys/resource.h>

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
                EXPECT_EQ(results[i].error, "Connect error") << i;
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
