// Every failure of every channel, driven through SendCommand on real stand-ins.
// Each row checks the message, what was left (bytes taken, port held or not),
// and that no descriptor stayed open.
#include <gtest/gtest.h>

#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"
#include "channels/send_command.h"
#include "channels/serial_channel.h"
#include "commands/language.h"
#include "support/devices.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;
using Mode = LoopbackListener::Mode;

namespace {

// The POSIX printer device, widened to the FUSE stand-ins (ordinary files) so
// that its open, write and close meet their faults.
class StandInDeviceFile : public PosixDeviceFile {
protected:
    // Files in the FUSE mount appear as ordinary files, which the base class alone would turn away
    // before any fault could occur. Whatever the base accepts stays accepted.
    bool Accepts(FileKind kind) const override {
        return kind == FileKind::OrdinaryFile || PosixDeviceFile::Accepts(kind);
    }
};

// The message a send ends with, "" for success.
std::string SendMessage(Channels& channels, const Destination& to, const CommandText& bytes) {
    try {
        SendCommand(to, bytes, channels);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Runs fn in a child process as the user nobody and returns what it returned.
std::string AsNobody(const std::function<std::string()>& fn) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return "(no user nobody)";
    int p[2];
    if (::pipe(p) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        // This text is what the parent gets if any step below fails, so a failed switch of user
        // cannot pass for a result of fn.
        std::string result = "(could not drop privileges)";
        // The order matters: groups go first, then the group id, then the user id, because once
        // the process is nobody it may no longer change its groups. Setting the real, effective
        // and saved ids together leaves no way back to root.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) == 0 &&
            ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) == 0)
            result = fn();
        // The pipe is the only way back, as nothing fn changes in the child's memory reaches the
        // parent. The child then leaves through _exit, so it neither goes on with the test run nor
        // runs the exit handlers inherited from the parent.
        const ssize_t n = ::write(p[1], result.data(), result.size());
        (void)n;
        ::_exit(0);
    }
    ::close(p[1]);
    // The parent has closed its own writing end, so the pipe reaches its end once the child is
    // gone.
    const std::string result = ReadFor(p[0], 4096, 10000);
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

// The FUSE stand-ins of faultfs.py, mounted for one test.
class FaultFs {
public:
    // Starts the script in a child and waits until its files appear. A failure is not thrown but
    // left in why_, so that the test can skip with the reason.
    FaultFs() {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "/dev/fuse is not available";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // The script's output is sent to /dev/null to keep it out of the test log.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("/usr/bin/python3", "python3", FAULTFS_SCRIPT, mount_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Mounting happens in the other process, so its success can only be polled for: 100 tries
        // of 50 ms, about 5 seconds at most.
        for (int i = 0; i < 100 && !mounted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!mounted()) why_ = "faultfs did not mount (python3-fusepy or FUSE missing)";
    }
    // Unmounts first, which lets the script end by itself, and kills it only if it is still
    // running after about 2 seconds. The body runs before dir_ is destroyed, so the mount is
    // detached before its folder goes.
    ~FaultFs() {
        // Covers both a script that was never started and a failed fork. Passing -1 on to kill
        // would signal every process in reach.
        if (pid_ <= 0) return;
        if (mounted()) ::umount2(mount_.c_str(), MNT_DETACH);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Zero means the child still runs. If the loop has already reaped it, this call returns -1
        // and nothing is killed.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);  // the file system we started
            ::waitpid(pid_, &status, 0);
        }
    }
    const std::string& unavailable() const { return why_; }
    std::string path(const char* name) const { return mount_ + "/" + name; }
    // What the stand-in file took.
    std::string stored(const char* name) const {
        // Reads back through the mount, so it sees what the file system kept and not what the
        // sender believes it wrote.
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    // The file named ok is served by the script, so it can be seen only while the mount is up.
    bool mounted() const { return ::access(path("ok").c_str(), F_OK) == 0; }
    TempDir dir_;
    // Built from dir_, which therefore has to stay declared before it.
    std::string mount_ = dir_ / "";
    pid_t pid_ = -1;
    std::string why_;
};

// Byte i is 7i + 3 modulo 256: 3, 10, 17 and so on. The pattern repeats only after 256 bytes, so a
// lost, doubled or swapped block of 128 changes the content.
std::string Mixed(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

}  // namespace

TEST(FaultMatrix, PrinterDeviceChannel) {
    FaultFs fs;
    if (!fs.unavailable().empty()) GTEST_SKIP() << fs.unavailable();
    TempDir dir;
    Pty held;
    // An flock belongs to one opening of the file, so this lock stands in the channel's way even
    // though both are in the same process.
    const int holder = ::open(held.path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // More than two blocks of 128, so a send can fail after its first block has been taken.
    const std::string big = Mixed(300);
    // The numbers 28, 16 and 5 are Linux's ENOSPC, EBUSY and EIO. An empty message means the send
    // must succeed.
    const struct {
        const char* row;
        std::string path;
        CommandText bytes;
        const char* message;
        const char* storedIn;  // stand-in file whose content is checked
        std::string stored;
    } rows[] = {
        {"device missing", dir / "lp9", "x", "File not found", nullptr, {}},
        {"a folder as device", dir / "", "x", "is a folder, not a printer device", nullptr, {}},
        {"device full", "/dev/full", big, "I/O error 28", nullptr, {}},
        {"held by another sender", held.path(), "x", "I/O error 32", nullptr, {}},
        {"open refused, access", fs.path("eacces"), "x", "File access denied", nullptr, {}},
        {"open refused, busy", fs.path("ebusy"), "x", "I/O error 16", nullptr, {}},
        {"every write fails", fs.path("eio"), big, "I/O error 5", "eio", ""},
        {"second block fails", fs.path("fail128"), big, "I/O error 5", "fail128", big.substr(0, 128)},
        {"short writes", fs.path("short"), big, "", "short", big},
        {"all well", fs.path("ok"), big, "", "ok", big},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Taken afresh in each row, after the fixtures have opened their own descriptors, so that
        // only the channel's count.
        const int before = OpenFdCount();
        StandInDeviceFile file;
        std::string message;
        try {
            ParallelChannel(r.path, r.bytes, file);
        } catch (const std::exception& e) {
            message = e.what();
        }
        // The folder message is the one that starts with the path, which is known only at run
        // time, so it is put together here.
        if (std::string(r.message).rfind("is a", 0) == 0)
            EXPECT_EQ(message, r.path + " " + r.message);
        else
            EXPECT_EQ(message, r.message);
        EXPECT_EQ(OpenFdCount(), before);
        if (r.storedIn) {
            // For the second-block failure exactly the first 128 bytes must be there: nothing is
            // taken back, and nothing is sent after the error.
            EXPECT_TRUE(SameBytes(fs.stored(r.storedIn), r.stored));
        }
    }
    // Opening a missing device must not create it, or the data would end up in an ordinary file.
    EXPECT_FALSE(std::filesystem::exists(dir / "lp9"));
    ::close(holder);
}

TEST(FaultMatrix, PrinterDevicePermissionRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a case as the user nobody";
    TempDir dir;
    // The folder is opened to everyone just below while the device stays root's, so the refusal
    // comes from the device and not from the way to it.
    FifoReader fifo(dir / "lp0");  // root's, mode 0600
    ::chmod((dir / "").c_str(), 0755);
    // The port and channels are made inside the child, and only the message travels back, so both
    // expectations are checked in the parent, where a failure is counted.
    const std::string message = AsNobody([&] {
        TComPort cp;
        Channels channels{cp};
        return SendMessage(channels, PrinterDevice{fifo.path()}, LanguageCommand(0));
    });
    EXPECT_EQ(message, "File access denied");
    EXPECT_EQ(fifo.Read(1, 100), "");
}

TEST(FaultMatrix, SerialChannel) {
    TempDir dir;
    Pty heldPty;
    TComPort holder;
    holder.SetPort(heldPty.path());
    // Holds the port with the same class the sender uses. A plain open, as stopper does below, is
    // no obstacle: the stalled row still gets as far as writing.
    holder.Open();

    Pty stalled;
    const int stopper = ::open(stalled.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Stopping output acts on the terminal and not on this descriptor, so the sender's own writes
    // get stuck too.
    ASSERT_EQ(::tcflow(stopper, TCOOFF), 0);

    // Gone mid-write: the output is stopped, and the far end closes while the send waits.
    auto vanishing = std::make_unique<Pty>();
    // Copied because the Pty object is gone by the time its row has finished.
    const std::string vanishingPath = vanishing->path();
    const int keeper = ::open(vanishingPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::tcflow(keeper, TCOOFF), 0);

    struct Row {
        const char* row;
        std::string path;
        const char* message;
        std::function<void()> during;  // runs beside the send
    };
    // The codes are Linux errno values in spite of the wording: 2 ENOENT, 25 ENOTTY, 11 EAGAIN,
    // 110 ETIMEDOUT and 5 EIO.
    const Row rows[] = {
        {"device missing", dir / "ttyS9", "Unable to open com port (win error code: 2)", {}},
        {"no terminal", "/dev/null", "Unable to open com port (win error code: 25)", {}},
        {"held by another opener", heldPty.path(), "Unable to open com port (win error code: 11)", {}},
        {"stalled output", stalled.path(), "Write timed out after 190 ms: 0 of 9 bytes sent (win error code: 110)", {}},
        {"peer gone mid-write", vanishingPath, "WriteFile function failed (win error code: 5)",
         [&] {
             // Long enough for the send to be waiting, and well inside its limit of 190 ms, so the
             // row ends in a hang-up and not in a timeout.
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             vanishing.reset();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        TComPort cp;
        // The write limit is 10 ms for each byte plus 100 ms: the language command has 9 bytes,
        // which gives the 190 ms in the message.
        cp.timeouts = {10, 100};
        Channels channels{cp};
        const int before = OpenFdCount();
        std::thread beside;
        if (r.during) beside = std::thread(r.during);
        EXPECT_EQ(SendMessage(channels, SerialPort{r.path, "19200"}, LanguageCommand(0)), r.message);
        // Joined before the thread object goes out of scope, as destroying a running one would end
        // the whole program. Rows without a helper leave it empty and not joinable.
        if (beside.joinable()) beside.join();
        EXPECT_FALSE(cp.Connected());  // never left held
        // Not an equality, because the vanishing row closes its terminal's far end during the send
        // and so may finish with fewer descriptors than it began with.
        EXPECT_LE(OpenFdCount(), before);
    }
    EXPECT_TRUE(holder.Connected());
    // The refused sender must not have slipped any bytes into the port that another one holds.
    EXPECT_EQ(Drain(heldPty.master()), "");
    ::tcflow(stopper, TCOON);
    EXPECT_EQ(Drain(stalled.master()), "");  // what was queued was discarded
    TComPort again;                          // and the port is free again
    // Only one new byte is sent, and it must be the first to arrive, with nothing of the timed-out
    // command ahead of it.
    SerialChannel(again, stalled.path(), "19200", "\x33");
    EXPECT_EQ(ReadFor(stalled.master(), 1), "\x33");
    ::close(stopper);
    ::close(keeper);
}

// The terminal belongs to root with mode 0600, so opening it as nobody fails with 13, EACCES, and
// no byte may reach the far end.
TEST(FaultMatrix, SerialPermissionRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a case as the user nobody";
    Pty pty;
    ::chmod(pty.path().c_str(), 0600);
    const std::string message = AsNobody([&] {
        TComPort cp;
        Channels channels{cp};
        return SendMessage(channels, SerialPort{pty.path(), "19200"}, LanguageCommand(0));
    });
    EXPECT_EQ(message, "Unable to open com port (win error code: 13)");
    EXPECT_EQ(Drain(pty.master()), "");
}

TEST(FaultMatrix, NetworkChannel) {
    LoopbackListener refused(Mode::NoListen);
    LoopbackListener reset(Mode::Reset);
    LoopbackListener full(Mode::NoAccept);
    LoopbackListener keepsOpen(Mode::KeepOpen);
    LoopbackListener fine;
    // One connection fills the listen(0) backlog; later ones hang until the limit.
    const int filler = FillBacklog(full.port());

    // The last two fields have defaults, so only the row that differs gives them. The printer that
    // keeps the connection open would use up the whole close wait, hence its 200 ms, and the send
    // still counts as a success.
    const struct {
        const char* row;
        std::string address;
        const char* message;
        LoopbackListener* printer;  // whose intake is checked
        std::size_t connections;
        int heldByPrinter = 0;  // descriptors the stand-in itself keeps open
        int closeWaitMs = 3000;  // generous: a printer that closes or resets ends the wait at once
    } rows[] = {
        {"refused", refused.address(), "Connect error", nullptr, 0},
        {"connect time limit", full.address(), "Connect error", nullptr, 0},
        {"reset by the printer", reset.address(), "Send error", &reset, 0},
        {"name that does not resolve", "printer.invalid", "Connect error", nullptr, 0},
        {"garbage address", "127.0.0.1:9100:x", "Connect error", nullptr, 0},
        {"address with a blank", "127.0.0.1 ", "Connect error", nullptr, 0},
        {"huge address", std::string(1 << 16, '7'), "Connect error", nullptr, 0},
        {"printer keeps the connection open", keepsOpen.address(), "", &keepsOpen, 1, 1, 200},
        {"all well", fine.address(), "", &fine, 1},
    };
    // A network send needs no serial port, but Channels is built around one, so a single unopened
    // port serves all rows.
    TComPort cp;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        Channels channels{cp};
        // Keeps the row with the full backlog short: its connect hangs until this limit.
        channels.network.connectSeconds = 1;
        channels.network.closeWaitMs = r.closeWaitMs;
        const int before = OpenFdCount();
        EXPECT_EQ(SendMessage(channels, NetworkPrinter{r.address}, LanguageCommand(1)), r.message);
        // The listeners live in this same process, so a connection that one of them keeps open is
        // counted here as well.
        EXPECT_EQ(OpenFdCount(), before + r.heldByPrinter);
        if (r.printer) {
            // Rows without a printer have no intake to look at. The reset row expects none, so its
            // list is empty and the loop over the contents does not run.
            const auto got = r.printer->WaitFor(r.connections, 1000);
            ASSERT_EQ(got.size(), r.connections);
            for (const std::string& g : got) EXPECT_TRUE(SameBytes(g, Bytes("1F 1B 1F EE 11 12 13 33 0A")));
        }
    }
    ::close(filler);
}
