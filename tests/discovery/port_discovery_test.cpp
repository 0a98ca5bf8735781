// Runs under umockdev-run with devices.umockdev: a PL2303 USB serial adapter,
// a 16550 ttyS0, a ttyS1 with no UART behind it, a virtual console, a USB
// printer and a parallel-port printer.
#include "discovery/port_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/process.h"

using namespace langset;
using namespace langset::test;

namespace {

bool InTestbed() { return std::getenv("UMOCKDEV_DIR") != nullptr; }

struct Want {
    const char* path;
    const char* kind;
    const char* vendor;
    const char* model;
};

// Sorted by path; ttyS1 (UART type 0) and tty1 are no ports.
const Want kWant[] = {
    {"/dev/lp0", "printer", "", ""},
    {"/dev/ttyS0", "serial", "", ""},
    {"/dev/ttyUSB0", "serial", "Prolific Technology, Inc.", "PL2303 Serial Port / Mobile Action MA-8910P"},
    {"/dev/usb/lp0", "printer", "STMicroelectronics", "POS80 Printer USB"},  // from the USB device's attributes
};

}  // namespace

TEST(PortDiscovery, ListsSerialAndPrinterDevicesWithHardwareBehindThem) {
    if (!InTestbed()) GTEST_SKIP() << "runs under umockdev-run (see CMakeLists.txt)";
    const std::vector<FoundPort> found = DiscoverPorts();
    ASSERT_EQ(found.size(), std::size(kWant));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(kWant[i].path);
        EXPECT_EQ(found[i].path, kWant[i].path);
        EXPECT_EQ(found[i].kind, kWant[i].kind);
        EXPECT_EQ(found[i].vendor, kWant[i].vendor);
        EXPECT_EQ(found[i].model, kWant[i].model);
    }
}

TEST(PortDiscovery, LangsetPortsPrintsTheSameList) {
    if (!InTestbed()) GTEST_SKIP() << "runs under umockdev-run (see CMakeLists.txt)";
    const ProcessResult json = RunProcess({LANGSET_EXE, "ports", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json list = nlohmann::json::parse(json.out);
    ASSERT_EQ(list.size(), std::size(kWant));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]["path"], kWant[i].path);
        EXPECT_EQ(list[i]["kind"], kWant[i].kind);
        EXPECT_EQ(list[i]["vendor"], kWant[i].vendor);
        EXPECT_EQ(list[i]["model"], kWant[i].model);
    }
    const ProcessResult text = RunProcess({LANGSET_EXE, "ports"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "/dev/lp0         printer  \n"
              "/dev/ttyS0       serial   \n"
              "/dev/ttyUSB0     serial   Prolific Technology, Inc. PL2303 Serial Port / Mobile Action MA-8910P\n"
              "/dev/usb/lp0     printer  STMicroelectronics POS80 Printer USB\n");
}
