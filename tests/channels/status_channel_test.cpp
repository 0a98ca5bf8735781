/*
 * Checks how the printer status is asked: AskStatus sends up to four requests over a StatusLink
 * and waits for the answer to one before it sends the next, and ReadStatus picks the link from the
 * kind of target. ScriptedLink plays the printer in memory, while a pseudo-terminal and character
 * devices stand in for real ports. The outcomes keep silence, a byte that is no status answer and
 * a port that cannot be read apart.
 */
#include "channels/status_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <sys/ioctl.h>

#include "channels/comport.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;

namespace {

// A printer behind a link: answers what it is told to, in order, one per request.
class ScriptedLink : public StatusLink {
public:
    ScriptedLink(std::string stale, std::vector<int> answers) : stale_(std::move(stale)), answers_(std::move(answers)) {}
    void Send(const CommandText& request) override {
        sent += request;
        // A negative entry or the end of the list means silence. next_ moves on either way, so
        // each request keeps the entry at its own position.
        if (next_ < answers_.size() && answers_[next_] >= 0) pending_.push_back(answers_[next_]);
        ++next_;
    }
    // Hands out the stale bytes first, then the answers, and returns -1 for silence at once
    // instead of waiting out the limit.
    int ReadByte(int) override {
        if (!stale_.empty()) {
            // The cast keeps bytes from 0x80 up positive, so that none can be taken for the -1 of
            // silence.
            const int b = static_cast<unsigned char>(stale_.front());
            stale_.erase(0, 1);
            return b;
        }
        if (pending_.empty()) return -1;
        const int b = pending_.front();
        pending_.pop_front();
        return b;
    }
    std::string sent;

private:
    std::string stale_;
    std::vector<int> answers_;
    // Requests seen so far, which is also the index of the next answer.
    std::size_t next_ = 0;
    std::deque<int> pending_;
};

}  // namespace

TEST(StatusChannel, AsksOneRequestAtATimeAndChecksEachAnswer) {
    const struct {
        const char* row;
        std::vector<int> answers;
        StatusOutcome outcome;
        // A wrong byte counts as answered: {0x12, 0xFF} gives answered 2 and failedRequest 2. With
        // silence the failed request is the one after the last answer: two good answers give 2 and
        // 3. 0 means that none failed.
        int answered, failedRequest;
        const char* sent;
    } rows[] = {
        {"all four", {0x12, 0x12, 0x12, 0x1E}, StatusOutcome::Answered, 4, 0, "10 04 01 10 04 02 10 04 03 10 04 04"},
        {"silent", {}, StatusOutcome::NoAnswer, 0, 1, "10 04 01"},
        {"stops after two", {0x1A, 0x32}, StatusOutcome::NoAnswer, 2, 3, "10 04 01 10 04 02 10 04 03"},
        {"wrong fixed bits", {0x12, 0xFF}, StatusOutcome::NotAnAnswer, 2, 2, "10 04 01 10 04 02"},
        {"an echo of the request", {0x10}, StatusOutcome::NotAnAnswer, 1, 1, "10 04 01"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // 0x7F would fail the check of the fixed bits, so a link not emptied before the first
        // request would end in NotAnAnswer in every row.
        ScriptedLink link("\x7F\x7F", r.answers);  // bytes from before are no answer
        const StatusReading got = AskStatus(link, 10);
        EXPECT_EQ(got.outcome, r.outcome);
        EXPECT_EQ(got.answered, r.answered);
        EXPECT_EQ(got.failedRequest(), r.failedRequest);
        EXPECT_TRUE(SameBytes(link.sent, Bytes(r.sent)));
        for (int i = 0; i < got.answered; ++i) EXPECT_EQ(got.answers[i], r.answers[i]);
    }
}

TEST(StatusChannel, AsksOverASerialPortAndLeavesItClosed) {
    Pty pty;
    // The far end answers each request as a printer with its paper near the end.
    std::thread printer([&] {
        for (int n = 1; n <= 4; ++n) {
            // Until the port is opened the master reads as hung up: wait for the request.
            std::string request;
            // Collects the three bytes of a request, however they are split. A hung-up master
            // returns at once, so the sleep below keeps the tries from running out before the port
            // is opened.
            for (int i = 0; i < 300 && request.size() < 3; ++i) {
                request += ReadFor(pty.master(), 3 - request.size(), 10);
                if (request.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Leaving on a wrong request makes the reader run into its time limit, and the outcome
            // check below fails instead of the test hanging.
            if (request != StatusRequest(n)) return;
            const char answer = n == 4 ? '\x1E' : '\x12';
            ASSERT_EQ(::write(pty.master(), &answer, 1), 1);
        }
    });
    TComPort cp;
    Channels channels{cp};
    const int before = OpenFdCount();
    const StatusReading r = ReadStatus(SerialPort{pty.path(), "9600"}, channels, 2000);
    // Joined before the checks, because destroying a thread that is still joinable ends the whole
    // program.
    printer.join();
    EXPECT_EQ(r.outcome, StatusOutcome::Answered);
    EXPECT_TRUE(r.status().paperNearEnd);
    // Paper near its end is a warning: the printer still counts as ready.
    EXPECT_TRUE(IsReady(r.status()));
    EXPECT_FALSE(cp.Connected());
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(StatusChannel, AParallelPortSaysItCannotReadAndOpensNothing) {
    TComPort cp;
    Channels channels{cp};
    for (const char* path : {"/dev/lp0", "/dev/lp1", "/dev/parport0"}) {
        EXPECT_TRUE(IsParallelPortDevice(path)) << path;
        EXPECT_EQ(ReadStatus(PrinterDevice{path}, channels).outcome, StatusOutcome::CannotRead) << path;
    }
    // The name must be lp with a number directly under /dev. The USB printer's /dev/usb/lp0 is not
    // among the parallel ports, since it can be asked.
    for (const char* path : {"/dev/usb/lp0", "/dev/lpx", "/dev/lp", "/tmp/lp0"}) EXPECT_FALSE(IsParallelPortDevice(path)) << path;
}

// Character devices that stand in for a USB printer: one that never answers,
// one that answers bytes without the fixed bits.
TEST(StatusChannel, AsksAPrinterDeviceThroughTheDevice) {
    TComPort cp;
    Channels channels{cp};
    const int before = OpenFdCount();
    // /dev/null takes the request and then reads as end of file, which counts as silence.
    const StatusReading silent = ReadStatus(PrinterDevice{"/dev/null"}, channels, 50);
    EXPECT_EQ(silent.outcome, StatusOutcome::NoAnswer);
    EXPECT_EQ(silent.failedRequest(), 1);
    const StatusReading zeros = ReadStatus(PrinterDevice{"/dev/zero"}, channels, 50);
    EXPECT_EQ(zeros.outcome, StatusOutcome::NotAnAnswer);
    // /dev/zero delivers 0x00, which is stored as the first answer and then ends the asking.
    EXPECT_EQ(zeros.answered, 1);
    EXPECT_EQ(zeros.answers[0], 0x00);
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(StatusChannel, APrinterDeviceThatIsNoDeviceIsRefused) {
    TempDir dir;
    FifoReader fifo(dir / "usb-lp");
    TComPort cp;
    Channels channels{cp};
    try {
        ReadStatus(PrinterDevice{fifo.path()}, channels, 10);
        FAIL() << "a FIFO was asked";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), fifo.path() + " is a FIFO, not a printer device");
    }
    // The refusal must come before the first request: no byte may have reached the FIFO.
    EXPECT_EQ(fifo.Read(1, 50), "");
}
