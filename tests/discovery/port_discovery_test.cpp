// Runs under umockdev-run with devices.umockdev: a PL2303 USB serial adapter,
// a 16550 ttyS0 that is the kernel's console, a ttyS1 with no UART behind it,
// a virtual console, a small board's ttyAMA0 (/dev/serial0), a USB printer and
// a parallel-port printer.
#include "discovery/port_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/process.h"

using namespace langset;
using namespace langset::test;

namespace {

// umockdev-run sets this variable. Without it the tests would see the real devices of the machine,
// so they skip themselves.
bool InTestbed() { return std::getenv("UMOCKDEV_DIR") != nullptr; }

// What one device must report. An empty string stands for a value that is absent, which the JSON
// list shows as null for the USB id, serial number, by-id link and alias, but leaves as an empty
// string for vendor and model.
struct Want {
    const char* path;
    const char* kind;
    const char* vendor;
    const char* model;
    const char* usbId;
    const char* serialNumber;
    const char* byId;
    const char* alias;
    bool console;
};

constexpr const char* kById = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_AB12CD-if00-port0";

// Sorted by path; ttyS1 (UART type 0), tty1 and the console device are no ports.
const Want kWant[] = {
    {"/dev/lp0", "printer", "", "", "", "", "", "", false},
    {"/dev/ttyAMA0", "serial", "", "", "", "", "", "/dev/serial0", false},
    {"/dev/ttyS0", "serial", "", "", "", "", "", "", true},
    {"/dev/ttyUSB0", "serial", "Prolific Technology, Inc.", "PL2303 Serial Port / Mobile Action MA-8910P", "067b:2303",
     "AB12CD", kById, "", false},
    // Vendor and model from the USB device's attributes.
    {"/dev/usb/lp0", "printer", "STMicroelectronics", "POS80 Printer USB", "0416:5011", "", "", "", false},
};

// Turns the empty string of the table into the null that the JSON output uses for an absent value.
nlohmann::json OrNull(const char* s) { return *s ? nlohmann::json(s) : nlohmann::json(nullptr); }

}  // namespace

TEST(PortDiscovery, ListsSerialAndPrinterDevicesWithHardwareBehindThem) {
    if (!InTestbed()) GTEST_SKIP() << "runs under umockdev-run (see CMakeLists.txt)";
    const std::vector<FoundPort> found = DiscoverPorts();
    // The loop below indexes both lists by the same i, so a differing count must end the test
    // first. The order counts too: the table is in plain byte order, which puts ttyAMA0 before
    // ttyS0 and ttyUSB0.
    ASSERT_EQ(found.size(), std::size(kWant));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(kWant[i].path);
        EXPECT_EQ(found[i].path, kWant[i].path);
        EXPECT_EQ(found[i].kind, kWant[i].kind);
        EXPECT_EQ(found[i].vendor, kWant[i].vendor);
        EXPECT_EQ(found[i].model, kWant[i].model);
        EXPECT_EQ(found[i].usbId, kWant[i].usbId);
        EXPECT_EQ(found[i].serialNumber, kWant[i].serialNumber);
        EXPECT_EQ(found[i].byId, kWant[i].byId);
        EXPECT_EQ(found[i].alias, kWant[i].alias);
        EXPECT_EQ(found[i].console, kWant[i].console);
        EXPECT_EQ(found[i].group, "root");  // the testbed's nodes
        EXPECT_TRUE(found[i].canOpen);
    }
}

// Runs the real program twice, once for JSON and once for the text table, and holds both against
// the devices that the library test expects.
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
        EXPECT_EQ(list[i]["usb"], OrNull(kWant[i].usbId));
        EXPECT_EQ(list[i]["serial_number"], OrNull(kWant[i].serialNumber));
        EXPECT_EQ(list[i]["by_id"], OrNull(kWant[i].byId));
        EXPECT_EQ(list[i]["alias"], OrNull(kWant[i].alias));
        EXPECT_EQ(list[i]["console"], kWant[i].console);
        EXPECT_EQ(list[i]["can_open"], true);
        EXPECT_EQ(list[i]["group"], "root");
    }
    // The old DOS names count from one where Linux counts from zero, so lp0 is LPT1 and ttyS0 is
    // COM1. The USB adapter has no such name, which is null here and a dash in the text table.
    EXPECT_EQ(list[0]["name"], "LPT1");
    EXPECT_EQ(list[2]["name"], "COM1");
    EXPECT_EQ(list[3]["name"], nullptr);
    const ProcessResult text = RunProcess({LANGSET_EXE, "ports"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Compared as one string, so column widths, dashes and the order of the details are all fixed.
    // The alias, the console note and the USB details share the last column, and a device with
    // none of them ends its line after the group.
    EXPECT_EQ(text.out,
              "DEVICE           KIND     NAME  OPEN GROUP     DETAILS\n"
              "/dev/lp0         printer  LPT1  yes  root\n"
              "/dev/ttyAMA0     serial   -     yes  root      /dev/serial0\n"
              "/dev/ttyS0       serial   COM1  yes  root      the system console\n"
              "/dev/ttyUSB0     serial   -     yes  root      Prolific Technology, Inc. PL2303 Serial Port / Mobile "
              "Action MA-8910P, USB 067b:2303, serial number AB12CD, " +
                  std::string(kById) +
                  "\n"
                  "/dev/usb/lp0     printer  -     yes  root      STMicroelectronics POS80 Printer USB, USB 0416:5011\n");
}

// Only the dry run: no test ever sends to a port named /dev/ttyS0.
TEST(PortDiscovery, ASendToTheSystemConsoleIsWarnedOf) {
    if (!InTestbed()) GTEST_SKIP() << "runs under umockdev-run (see CMakeLists.txt)";
    EXPECT_TRUE(IsSystemConsole("/dev/ttyS0"));
    EXPECT_FALSE(IsSystemConsole("/dev/ttyUSB0"));
    // COM1 is given on purpose: the warning must name /dev/ttyS0, which shows that the console
    // check follows the translation of the name. It remains a warning, so the exit code is still
    // 0.
    const ProcessResult console = RunProcess({LANGSET_EXE, "language", "big5", "--port", "COM1", "--dry-run"});
    EXPECT_EQ(console.exitCode, 0);
    EXPECT_EQ(console.err, "langset: warning: /dev/ttyS0 is the system console: the bytes go to this machine's console\n");
    // The counterpart: an ordinary port leaves the error output empty.
    const ProcessResult usb = RunProcess({LANGSET_EXE, "language", "big5", "--port", "/dev/ttyUSB0", "--dry-run"});
    EXPECT_EQ(usb.exitCode, 0);
    EXPECT_EQ(usb.err, "");
}
