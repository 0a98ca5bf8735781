#include "channels/parallel_channel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "channels/errors.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;
using namespace std::string_literals;

namespace {

// Records each call, and can fail the write with a given number.
class RecordingDevice : public DeviceFile {
public:
    std::vector<std::string> calls;
    std::vector<std::size_t> writes;
    std::size_t failWrite = 0;  // 1-based write that fails, 0 for none
    void Open(const std::string& path) override { calls.push_back("open " + path); }
    std::size_t takeAtMost = SIZE_MAX;  // bytes the device takes before its deadline passes
    std::size_t Write(const char*, std::size_t size, Clock::time_point) override {
        writes.push_back(size);
        calls.push_back("write " + std::to_string(size));
        if (writes.size() == failWrite) throw EInOutError::FromErrno(EIO);
        const std::size_t took = std::min(size, takeAtMost);
        takeAtMost -= took;
        return took;
    }
    void Close() override { calls.push_back("close"); }
};

std::string Mixed(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 37 + 11);
    return s;
}

std::string MessageOf(const std::function<void()>& send) {
    try {
        send();
    } catch (const EInOutError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(ParallelChannel, WritesWholeBlocksOf128ThenTheRest) {
    const struct {
        std::size_t size;
        std::vector<std::size_t> writes;
    } cases[] = {
        {0, {}}, {9, {9}}, {128, {128}}, {129, {128, 1}}, {146, {128, 18}}, {256, {128, 128}}, {300, {128, 128, 44}},
    };
    for (const auto& c : cases) {
        RecordingDevice dev;
        ParallelChannel("recorded-lp", std::string(c.size, 'x'), dev);
        EXPECT_EQ(dev.writes, c.writes) << c.size;
        EXPECT_EQ(dev.calls.front(), "open recorded-lp");
        EXPECT_EQ(dev.calls.back(), "close");
    }
}

TEST(ParallelChannel, AFailedWriteStopsTheRestAndStillReleasesTheDevice) {
    RecordingDevice dev;
    dev.failWrite = 2;
    EXPECT_THROW(ParallelChannel("recorded-lp", std::string(300, 'x'), dev), EInOutError);
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"open recorded-lp", "write 128", "write 128", "close"}));
}

TEST(ParallelChannel, BytesReachAFifoAndAPseudoTerminalUnchanged) {
    const int before = OpenFdCount();
    TempDir dir;
    FifoReader fifo(dir / "lp");
    const std::string bytes = Mixed(300);  // 00 and 80..FF included, three blocks
    ParallelChannel(fifo.path(), bytes);
    EXPECT_TRUE(SameBytes(fifo.Read(bytes.size()), bytes));

    Pty pty;
    ParallelChannel(pty.path(), bytes);
    EXPECT_TRUE(SameBytes(ReadFor(pty.master(), bytes.size()), bytes));
    EXPECT_EQ(OpenFdCount(), before + 2);  // only the two stand-ins' own
}

TEST(ParallelChannel, EmptyCommandOpensAndClosesWithoutWriting) {
    TempDir dir;
    FifoReader fifo(dir / "lp");
    const int before = OpenFdCount();
    ParallelChannel(fifo.path(), "");
    EXPECT_EQ(fifo.Read(1, 100), "");
    EXPECT_EQ(OpenFdCount(), before);
}

TEST(ParallelChannel, FailuresGiveTheirMessagesAndLeaveNothingOpenOrCreated) {
    TempDir dir;
    {
        std::ofstream(dir / "file") << "keep";
    }
    std::filesystem::create_directory(dir / "folder");
    Pty held;
    const int holder = ::open(held.path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir / "missing", "File not found"},
        {"", "File not found"},  // an unmapped port name
        {dir / "file" + "/x", "Invalid filename"},
        {"/dev/full", "I/O error 28"},  // ENOSPC
        {dir / "folder", dir / "folder" + " is a folder, not a printer device"},
        {held.path(), "I/O error 32"},  // another sender holds it
    };
    const int before = OpenFdCount();
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { ParallelChannel(c.path, "\x1F\x1B"); }), c.message) << c.path;
    EXPECT_EQ(OpenFdCount(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    ::close(holder);
}

// Only character devices and FIFOs are written: a block device (a typo such as
// /dev/sdb1) or an ordinary file is refused before it is opened, and left as it was.
TEST(ParallelChannel, BlockDevicesAndOrdinaryFilesAreRefusedUntouched) {
    TempDir dir;
    {
        std::ofstream(dir / "file") << "keep";
    }
    EXPECT_EQ(MessageOf([&] { ParallelChannel(dir / "file", "\x1F\x00\xFF"s); }),
              dir / "file" + " is an ordinary file, not a printer device");
    std::ifstream in(dir / "file", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");

    // A block device node of an unused loop device minor: refused without an open.
    const std::string block = dir / "disk";
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 250)) != 0) GTEST_SKIP() << "mknod needs root";
    const int before = OpenFdCount();
    try {
        ParallelChannel(block, "\x1F\x1B\x1F\xEE\x11\x12\x13\x33\x0A"s);
        ADD_FAILURE() << "written";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), block + " is a block device, not a printer device");
        EXPECT_EQ(e.osError(), ENODEV);
        EXPECT_EQ(e.path(), block);
    }
    EXPECT_EQ(OpenFdCount(), before);
}

// A device that takes no data (a FIFO whose reader stopped reading, a printer
// out of paper) holds the send only for its time limit.
TEST(ParallelChannel, ADeviceThatTakesNothingTimesOutSayingHowMuchWentOut) {
    TempDir dir;
    const std::string path = dir / "lp";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // opens, never reads
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GE(capacity, 4096);
    const std::string bytes = Mixed(static_cast<std::size_t>(capacity) + 1000);
    const int before = OpenFdCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageOf([&] { ParallelChannel(path, bytes, Timeouts{0, 200}); }),
              "Write timed out after 200 ms: " + std::to_string(capacity) + " of " + std::to_string(bytes.size()) +
                  " bytes sent");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));  // a lower bound only
    EXPECT_EQ(OpenFdCount(), before);
    ::close(reader);

    // The limit is 1000 ms + 100 ms per byte by default, counted over the whole command.
    RecordingDevice dev;
    dev.takeAtMost = 200;
    EXPECT_EQ(MessageOf([&] { ParallelChannel("recorded-lp", std::string(300, 'x'), dev); }),
              "Write timed out after 31000 ms: 200 of 300 bytes sent");
    EXPECT_EQ(dev.calls, (std::vector<std::string>{"open recorded-lp", "write 128", "write 128", "close"}));
}

// A reader that leaves between the open and the write: the write fails as
// I/O error 32 (EPIPE), with SIGPIPE ignored as the programs ignore it.
TEST(ParallelChannel, AReaderThatLeavesGivesABrokenPipe) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    TempDir dir;
    const std::string path = dir / "lp";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    PosixDeviceFile file;
    file.Open(path);
    ::close(reader);
    try {
        file.Write("\x1F\x1B", 2, Clock::now() + std::chrono::seconds(1));
        ADD_FAILURE() << "written";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "I/O error 32");
        EXPECT_EQ(e.osError(), EPIPE);
    }
    file.Close();
    std::signal(SIGPIPE, previous);
}

TEST(ParallelChannel, ErrnoMapsToTheTableAndOtherCodesStayApart) {
    const struct {
        int err;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 2, "File not found"},   {ENOTDIR, 3, "Invalid filename"},  {EMFILE, 4, "Too many open files"},
        {ENFILE, 4, "Too many open files"}, {EACCES, 5, "File access denied"}, {EPERM, 5, "File access denied"},
        {EIO, 5, "I/O error 5"},  // Linux's EIO is 5 but is no access refusal
        {EBUSY, 16, "I/O error 16"},
    };
    for (const auto& c : cases) {
        const EInOutError e = EInOutError::FromErrno(c.err);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.osError(), c.err);
        EXPECT_STREQ(e.what(), c.message);
    }
}
