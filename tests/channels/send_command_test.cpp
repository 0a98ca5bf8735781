#include "channels/send_command.h"

#include <gtest/gtest.h>

#include "channels/errors.h"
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
        {"short tear", ShortTearCommand(kShortTearItems[0], kShortTearItems[0])},
        {"bias zero", BiasZeroCommand(kBiasZeroItems[0], kBiasZeroItems[0])},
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
    TComPort cp;
    Channels channels{PortNames(), cp};
    TempDir dir;
};

TEST_F(SendCommandTest, EveryCommandReachesEachChannelByteExact) {
    Pty com;
    FifoReader lpt(dir / "lp0");
    LoopbackListener printer;
    channels.ports.Set("COM1", com.path());
    channels.ports.Set("LPT1", lpt.path());
    const int before = OpenFdCount();
    const auto commands = AllCommands();
    for (const auto& [name, bytes] : commands) {
        SCOPED_TRACE(name);
        SendCommand(channels, {2, "COM1", "19200", ""}, bytes, false);
        EXPECT_EQ(Hex(ReadFor(com.master(), bytes.size())), Hex(bytes));
        SendCommand(channels, {0, "lpt1", "", ""}, bytes, false);  // names in any letter case
        EXPECT_EQ(Hex(lpt.Read(bytes.size())), Hex(bytes));
        SendCommand(channels, {kEthernetItem, "Ethernet", "", printer.address()}, bytes, false);
    }
    const auto got = printer.WaitFor(commands.size());
    ASSERT_EQ(got.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(Hex(got[i]), Hex(commands[i].second)) << commands[i].first;
    EXPECT_EQ(OpenFdCount(), before);
}

TEST_F(SendCommandTest, TheItemIndexPicksTheChannelAndTheBaudTextIsReadEachTime) {
    Pty com6;
    FifoReader lpt2(dir / "lp1");
    channels.ports.Set("COM6", com6.path());
    channels.ports.Set("LPT2", lpt2.path());
    SendCommand(channels, {7, "COM6", "115200", ""}, "A", true);
    LineSettings s;
    ASSERT_EQ(ReadLineSettings(com6.master(), s), 0);
    EXPECT_EQ(s.rate, 115200u);
    SendCommand(channels, {7, "COM6", "2400", ""}, "B", true);
    ASSERT_EQ(ReadLineSettings(com6.master(), s), 0);
    EXPECT_EQ(s.rate, 2400u);
    EXPECT_EQ(ReadFor(com6.master(), 2), "AB");
    SendCommand(channels, {1, "LPT2", "", ""}, "C", true);
    EXPECT_EQ(lpt2.Read(1), "C");
}

TEST_F(SendCommandTest, NoSelectedPortSendsNothingAndSaysSo) {
    Pty com;
    channels.ports.Set("COM1", com.path());
    for (int index : {-1, 9, 100}) {
        try {
            SendCommand(channels, {index, "X", "19200", "127.0.0.1"}, LanguageCommand(0), true);
            ADD_FAILURE() << index;
        } catch (const ENoPortSelected& e) {
            EXPECT_STREQ(e.what(), "No port selected");
        }
    }
    EXPECT_EQ(Drain(com.master()), "");
}

TEST_F(SendCommandTest, UnmappedNamesNeverOpenAPathOfThatName) {
    // "COM1" and "LPT1" are not in this mapping: nothing may be opened relative
    // to the working folder, and each channel reports its own not-found error.
    EXPECT_THROW(SendCommand(channels, {0, "LPT1", "", ""}, "x", false), EInOutError);
    EXPECT_THROW(SendCommand(channels, {2, "COM1", "19200", ""}, "x", false), EComPort);
    EXPECT_FALSE(std::filesystem::exists("LPT1"));
    EXPECT_FALSE(std::filesystem::exists("COM1"));
}

// Only the mapping is checked: nothing here opens the paths it names.
TEST(PortNamesTest, DefaultMappingAndAbsolutePaths) {
    const PortNames names = PortNames::Default();
    EXPECT_EQ(names.Resolve("LPT1"), "/dev/lp0");
    EXPECT_EQ(names.Resolve("lpt2"), "/dev/lp1");
    EXPECT_EQ(names.Resolve("COM1"), "/dev/ttyS0");
    EXPECT_EQ(names.Resolve("com6"), "/dev/ttyS5");
    EXPECT_EQ(names.Resolve("COM7"), "");
    EXPECT_EQ(names.Resolve("Ethernet"), "");
    EXPECT_EQ(names.Resolve("/dev/ttyUSB0"), "/dev/ttyUSB0");
}
