/*
 * Drives SerialChannel and the TComPort under it against pseudo-terminals: the test reads the sent
 * bytes from the master side and inspects the line settings there too. A send opens the port,
 * applies the rate, writes and closes, so the tests check after each send that the component is
 * disconnected and no descriptor has leaked. Failures are caught as EComPort values, whose library
 * number tells a failed open (1) from a failed write (2) and whose OS code gives the cause.
 */
#include "channels/serial_channel.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

#include "channels/errors.h"
#include "channels/serial_line.h"
#include "commands/language.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;

namespace {

// Runs the send and returns the error it threw as a copy, because the exception object is gone
// once the handler ends. A send that throws nothing yields number 0, which fails the callers'
// checks for 1 or 2; an exception of another type passes through.
EComPort ErrorOf(const std::function<void()>& send) {
    try {
        send();
    } catch (const EComPort& e) {
        return e;
    }
    return EComPort(0, 0, "(no error)");
}

}  // namespace

TEST(RateLookup, WholeTextsWithLetterCaseIgnoredAnd9600ForAnythingElse) {
    const struct {
        const char* text;
        unsigned bits;
    } cases[] = {
        {"Custom", 9600}, {"cUSTOM", 9600}, {"110", 110},       {"300", 300},       {"600", 600},
        {"1200", 1200},   {"2400", 2400},   {"4800", 4800},     {"9600", 9600},     {"14400", 14400},
        {"19200", 19200}, {"38400", 38400}, {"56000", 56000},   {"57600", 57600},   {"115200", 115200},
        {"128000", 128000}, {"256000", 256000}, {"19200 ", 9600}, {" 19200", 9600}, {"19,200", 9600},
        {"fast", 9600},   {"", 9600},       {"019200", 9600},
    };
    // The lookup matches the text as a whole: "19200 " with its trailing space and "019200" both
    // miss the entry for 19200 and end at 9600.
    for (const auto& c : cases) EXPECT_EQ(BaudRateToInt(StrToBaudRate(c.text), 9600), c.bits) << '"' << c.text << '"';
    // Custom and an unknown text both come out as 9600 in the table above, so the value itself is
    // checked here.
    EXPECT_EQ(StrToBaudRate("custom"), BaudRate::brCustom);
}

TEST(SerialChannel, LanguageBytesArriveWithTheLineSettingsOfTheRate) {
    const int before = OpenFdCount();
    // speed: what plain tcgetattr() callers (stty, other programs) read back;
    // CBAUDEX for a rate without a constant of its own (termios2's BOTHER).
    const struct {
        const char* text;
        unsigned rate;
        speed_t speed;
    } cases[] = {
        {"2400", 2400, B2400},       {"4800", 4800, B4800},       {"9600", 9600, B9600},
        {"19200", 19200, B19200},    {"38400", 38400, B38400},    {"115200", 115200, B115200},
        {"57600", 57600, B57600},    {"110", 110, B110},          {"Custom", 9600, B9600},
        {"19200 ", 9600, B9600},     {"", 9600, B9600},           {"14400", 14400, CBAUDEX},
        {"56000", 56000, CBAUDEX},   {"128000", 128000, CBAUDEX}, {"256000", 256000, CBAUDEX},
    };
    // One component serves every row, so a setting that stuck from the row before would show up as
    // a wrong rate.
    TComPort cp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh terminal for each row: the settings read below can come from no other send.
        Pty pty;
        SerialChannel(cp, pty.path(), c.text, LanguageCommand(1));
        EXPECT_TRUE(SameBytes(ReadFor(pty.master(), 9), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
        EXPECT_FALSE(cp.Connected());
        LineSettings s;
        // On Linux the master side reports the settings of the slave side, which is how they can
        // be read after the sender has closed the port.
        ASSERT_EQ(ReadLineSettings(pty.master(), s), 0);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.inputRate, c.rate);
        EXPECT_EQ(s.dataBits, 8);
        EXPECT_FALSE(s.parity);
        EXPECT_EQ(s.stopBits, 1);
        EXPECT_TRUE(s.rtsCts);
        EXPECT_FALSE(s.xonXoff);
        EXPECT_TRUE(s.raw);
        // The same settings once more, as a program sees them that knows the fixed speed
        // constants: 14400 reads as 14400 above and as CBAUDEX here.
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.master(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
    }
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(SerialChannel, EveryByteValuePassesUnchangedAndEmptyWritesNothing) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Line ends, XON and XOFF again, which a terminal not in raw mode would translate or swallow.
    // The s suffix keeps the NUL inside the text; without it the append would stop there and lose
    // 0x7F as well.
    all += "\r\n\x11\x13\x00\x7F"s;
    Pty pty;
    TComPort cp;
    SerialChannel(cp, pty.path(), "19200", all);
    EXPECT_TRUE(SameBytes(ReadFor(pty.master(), all.size()), all));
    SerialChannel(cp, pty.path(), "19200", "");
    EXPECT_EQ(Drain(pty.master()), "");
    EXPECT_FALSE(cp.Connected());
}

TEST(SerialChannel, OpenFailuresNameTheLibraryNumberAndTheOsCode) {
    TempDir dir;
    Pty held;
    TComPort holder;
    holder.SetPort(held.path());
    holder.Open();
    // Counted while the holder has its port open, so the baseline includes that descriptor and
    // each refused open must give back its own.
    const int before = OpenFdCount();
    const struct {
        std::string path;
        int osError;
    } cases[] = {
        {dir / "ttyS9", ENOENT},
        {"", ENOENT},               // an unmapped port name
        {"/dev/null", ENOTTY},      // a device that is no terminal
        {held.path(), EWOULDBLOCK}, // another opener holds it, even for root
    };
    for (const auto& c : cases) {
        TComPort cp;
        const EComPort e = ErrorOf([&] { SerialChannel(cp, c.path, "19200", LanguageCommand(0)); });
        EXPECT_EQ(e.number(), 1) << c.path;
        EXPECT_EQ(e.osError(), c.osError) << c.path;
        // The number in the text is the errno value: a missing device, ENOENT, reads as code 2.
        EXPECT_EQ(std::string(e.what()), "Unable to open com port (win error code: " + std::to_string(c.osError) + ")");
        EXPECT_FALSE(cp.Connected());
    }
    EXPECT_EQ(OpenFdCount(), before);
    EXPECT_TRUE(holder.Connected());  // the other opener keeps its port
    // The refused opener must not have written anything to the port that the holder keeps.
    EXPECT_EQ(Drain(held.master()), "");
    holder.Close();
    TComPort again;  // released: a new opener succeeds
    SerialChannel(again, held.path(), "19200", "\x01");
    EXPECT_EQ(ReadFor(held.master(), 1), "\x01");
}

TEST(SerialChannel, StalledOutputTimesOutAndLeavesThePortClosed) {
    const struct {
        // The limit is an amount per byte plus a fixed amount, here for 9 bytes: 10 ms * 9 + 100
        // ms = 190 ms in the second row.
        Timeouts limits;
        long minMs;
    } cases[] = {
        {Timeouts{}, 1900},         // the default: 1000 ms + 100 ms per byte of the 9
        {Timeouts{10, 100}, 190},
    };
    for (const auto& c : cases) {
        Pty pty;
        // Held before the send: a stopped terminal takes no byte, and the stop
        // survives the component's own settings.
        const int stopper = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(stopper, 0);
        ASSERT_EQ(::tcflow(stopper, TCOOFF), 0);
        // The stopper stays open to the end of the row and so belongs to the baseline.
        const int before = OpenFdCount();
        TComPort cp;
        cp.timeouts = c.limits;
        const auto start = std::chrono::steady_clock::now();
        const EComPort e = ErrorOf([&] { SerialChannel(cp, pty.path(), "19200", LanguageCommand(0)); });
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(e.number(), 2);
        EXPECT_EQ(e.osError(), ETIMEDOUT);
        EXPECT_NE(std::string(e.what()).find("0 of 9 bytes sent"), std::string::npos) << e.what();
        EXPECT_GE(ms, c.minMs);  // it waited its limit (a lower bound only)
        EXPECT_FALSE(cp.Connected());
        EXPECT_EQ(OpenFdCount(), before);
        ::tcflow(stopper, TCOON);
        // Output is running again by now, so a byte still queued in the terminal would arrive
        // here.
        EXPECT_EQ(Drain(pty.master()), "");  // the queued bytes were discarded
        // The next send opens afresh and goes through.
        SerialChannel(cp, pty.path(), "19200", LanguageCommand(1));
        EXPECT_TRUE(SameBytes(ReadFor(pty.master(), 9), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
        ::close(stopper);
    }
}

TEST(SerialChannel, PortAndRateChangesOnAnOpenPortApplyAtOnce) {
    Pty a, b;
    TComPort cp;
    cp.SetPort(a.path());
    cp.Open();
    cp.SetBaudRate(BaudRate::br115200);
    LineSettings s;
    // Read while the port is still open: the new rate must not wait for the next Open.
    ASSERT_EQ(ReadLineSettings(a.master(), s), 0);
    EXPECT_EQ(s.rate, 115200u);
    cp.SetPort(b.path());  // closes a, opens b with the same settings
    EXPECT_TRUE(cp.Connected());
    ASSERT_EQ(ReadLineSettings(b.master(), s), 0);
    EXPECT_EQ(s.rate, 115200u);
    cp.Write("\x55", 1);
    cp.Close();
    EXPECT_EQ(ReadFor(b.master(), 1), "\x55");
    // The byte was written after the move, so the first port must have received nothing.
    EXPECT_EQ(Drain(a.master()), "");
}
