/*
 * Sends commands through SendCommand to each kind of target and compares what comes out at the far
 * end: a pseudo-terminal for the serial port, a FIFO for the printer device and a loopback
 * listener for the network. The sends of a test share the fixture's Channels, so state left over
 * from one send would show in the next. Errors must carry the device path apart from their text,
 * and the port name table is tested without opening a device.
 */
#include "channels/send_command.h"

#include <gtest/gtest.h>

#include "channels/errors.h"
#include "channels/port_names.h"
#include "channels/serial_line.h"
#include "commands/language.h"
#include "commands/mm_to_dots.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;

namespace {

// Every command the system composes, as the window opens.
std::vector<std::pair<const char*, CommandText>> AllCommands() {
    const MmDots receipt = MmToDots("300", ".", kReceiptLengthRange);
    const MmDots width = MmToDots("10", ".", kMarkWidthRange);
    const MmDots zero = MmToDots("0", ".", kAdjustmentRange);
    return {
        {"language GB18030", LanguageCommand(0)},
        {"language Big5", LanguageCommand(1)},
        {"short tear", ShortTearCommand(false)},
        {"bias zero", BiasZeroCommand(true)},
        {"tear interval", TearIntervalCommand(1)},
        {"receipt length", ReceiptLengthCommand(receipt.low, receipt.high)},
        {"mark width", MarkWidthCommand(width.low, width.high)},
        {"print start", PrintStartAdjustCommand(zero.low, zero.high)},
        {"cut position", CutPositionAdjustCommand(zero.low, zero.high)},
        {"print test", PrintTestCommand()},
        {"cut then print", CutThenPrintCommand()},
        {"sample receipt", SampleReceiptCommand()},
        {"user character", UserCharCommand()},
    };
}

}  // namespace

class SendCommandTest : public ::testing::Test {
protected:
    // Declared before channels, which is built from it: members are initialised in the order of
    // their declaration.
    TComPort cp;
    Channels channels{cp};
    TempDir dir;
};

TEST_F(SendCommandTest, EveryCommandReachesEachChannelByteExact) {
    Pty com;
    FifoReader lpt(dir / "lp0");
    LoopbackListener printer;
    // Taken once the three far ends are open, so their own descriptors belong to the baseline and
    // the last check sees just what the sends left behind.
    const int before = OpenFdCount();
    const auto commands = AllCommands();
    for (const auto& [name, bytes] : commands) {
        SCOPED_TRACE(name);
        SendCommand(SerialPort{com.path(), "19200"}, bytes, channels);
        EXPECT_TRUE(SameBytes(ReadFor(com.master(), bytes.size()), bytes));
        SendCommand(PrinterDevice{lpt.path()}, bytes, channels);
        EXPECT_TRUE(SameBytes(lpt.Read(bytes.size()), bytes));
        // The network bytes are compared after the loop, where the listener hands them over as one
        // entry per send, in sending order.
        SendCommand(NetworkPrinter{printer.address()}, bytes, channels);
    }
    const auto got = printer.WaitFor(commands.size());
    ASSERT_EQ(got.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_TRUE(SameBytes(got[i], commands[i].second)) << commands[i].first;
    EXPECT_EQ(OpenFdCount(), before);
}

TEST_F(SendCommandTest, TheBaudTextIsReadAtEachSend) {
    Pty com6;
    SendCommand(SerialPort{com6.path(), "115200"}, "A", channels);
    LineSettings s;
    ASSERT_EQ(ReadLineSettings(com6.master(), s), 0);
    EXPECT_EQ(s.rate, 115200u);
    // Same port, other text: the rate must follow the target given with this send and not the one
    // set up before.
    SendCommand(SerialPort{com6.path(), "2400"}, "B", channels);
    ASSERT_EQ(ReadLineSettings(com6.master(), s), 0);
    EXPECT_EQ(s.rate, 2400u);
    EXPECT_EQ(ReadFor(com6.master(), 2), "AB");
}

TEST_F(SendCommandTest, DeviceErrorsKeepTheDevicePath) {
    const std::string lp = dir / "lp9";
    const std::string tty = dir / "ttyS9";
    try {
        SendCommand(PrinterDevice{lp}, "x", channels);
        // ADD_FAILURE does not leave the test, so the serial half below still runs.
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
        EXPECT_EQ(e.path(), lp);
    }
    try {
        SendCommand(SerialPort{tty, "9600"}, "x", channels);
        ADD_FAILURE();
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Unable to open com port (win error code: 2)");
        EXPECT_EQ(e.path(), tty);
    }
    // Nothing is ever created on the way.
    EXPECT_FALSE(std::filesystem::exists(lp));
    EXPECT_FALSE(std::filesystem::exists(tty));
}

// Only the mapping is checked: nothing here opens the paths it names.
TEST(PortNamesTest, DefaultMappingAndAbsolutePaths) {
    const PortNames names = PortNames::Default();
    // LPT and COM count from 1 and the devices from 0, so LPT1 is lp0 and COM6 is ttyS5.
    EXPECT_EQ(names.Resolve("LPT1"), "/dev/lp0");
    EXPECT_EQ(names.Resolve("lpt2"), "/dev/lp1");
    EXPECT_EQ(names.Resolve("COM1"), "/dev/ttyS0");
    EXPECT_EQ(names.Resolve("com6"), "/dev/ttyS5");
    // A name outside the table gives an empty path, while a text that is already an absolute path
    // comes back unchanged.
    EXPECT_EQ(names.Resolve("COM7"), "");
    EXPECT_EQ(names.Resolve("Ethernet"), "");
    EXPECT_EQ(names.Resolve("/dev/ttyUSB0"), "/dev/ttyUSB0");
}
