// The langset command line, run as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <set>
#include <map>
#include <sys/inotify.h>
#include <nlohmann/json.hpp>

#include "base/exception.h"
#include "base/unique_fd.h"
#include "channels/serial_line.h"
#include "commands/language.h"
#include "commands/mm_to_dots.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"
#include "decode/decoder.h"
#include "support/devices.h"
#include "support/hex.h"
#include "support/langset_run.h"
#include "support/multi_listener.h"
#include "support/process.h"

using namespace langset;
using namespace langset::test;

namespace {

// Turns the text into dots as the window does, with a point as the decimal separator, and passes
// the low and the high byte to the composing function.
CommandText Mm(CommandText (*compose)(std::uint8_t, std::uint8_t), const char* text, const MmRange& range) {
    const MmDots d = MmToDots(text, ".", range);
    return compose(d.low, d.high);
}

}  // namespace

TEST(LangsetCli, DryRunBytesEqualTheWindowsForTheSameValues) {
    const struct {
        std::vector<std::string> args;
        // The tear interval is an index in half-second steps from 0.5s, so 2.5s is (2.5 - 0.5) /
        // 0.5 = 4.
        CommandText bytes;  // what the window composes for the same values
    } cases[] = {
        {{"language", "gb18030"}, LanguageCommand(0)},
        {{"language", "big5"}, LanguageCommand(1)},
        {{"set", "short-tear", "off"}, ShortTearCommand(false)},
        {{"set", "short-tear", "on"}, ShortTearCommand(true)},
        {{"set", "bias-zero", "on"}, BiasZeroCommand(true)},
        {{"set", "bias-zero", "off"}, BiasZeroCommand(false)},
        {{"set", "tear-interval", "0.5s"}, TearIntervalCommand(0)},
        {{"set", "tear-interval", "2.5s"}, TearIntervalCommand(4)},
        {{"set", "receipt-length", "300"}, Mm(ReceiptLengthCommand, "300", kReceiptLengthRange)},
        {{"set", "mark-width", "3"}, Mm(MarkWidthCommand, "3", kMarkWidthRange)},
        {{"set", "print-start", "12.5"}, Mm(PrintStartAdjustCommand, "12.5", kAdjustmentRange)},
        {{"set", "cut-position", "8191"}, Mm(CutPositionAdjustCommand, "8191", kAdjustmentRange)},
        {{"print", "test"}, PrintTestCommand()},
        {{"print", "cut"}, CutThenPrintCommand()},
        {{"print", "sample"}, SampleReceiptCommand()},
        {{"print", "user-char"}, UserCharCommand()},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // A dry run prints the bytes instead of sending them, so COM1 need not exist on the
        // machine.
        args.insert(args.end(), {"--port", "COM1", "--dry-run"});
        const ProcessResult r = Langset(args);
        EXPECT_EQ(r.exitCode, 0) << args[1] << r.err;
        // Comparing the whole output also shows that a dry run prints nothing besides the bytes.
        EXPECT_EQ(r.out, Hex(c.bytes) + "\n") << args[1];
    }
}

TEST(LangsetCli, SendsToAPseudoTerminalAndALoopbackListener) {
    Pty pty;
    // A path that is a terminal goes through the serial channel, where --baud applies.
    const ProcessResult serial = Langset({"language", "big5", "--port", pty.path(), "--baud", "38400"});
    EXPECT_EQ(serial.exitCode, 0) << serial.err;
    EXPECT_TRUE(SameBytes(ReadFor(pty.master(), 9), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    LineSettings s;
    // The settings stay readable from the master although the langset process has ended.
    ASSERT_EQ(ReadLineSettings(pty.master(), s), 0);
    EXPECT_EQ(s.rate, 38400u);
    EXPECT_TRUE(s.rtsCts);

    LoopbackListener printer;
    const ProcessResult net = Langset({"language", "big5", "--ip", printer.address(), "--json"});
    EXPECT_EQ(net.exitCode, 0) << net.err;
    const auto got = printer.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    const nlohmann::json line = nlohmann::json::parse(net.out);
    EXPECT_EQ(line["target"], printer.address());
    EXPECT_EQ(line["ok"], true);
    EXPECT_EQ(line["bytes"], 9);
    // The error key is present on success too, with null as its value.
    EXPECT_TRUE(line["error"].is_null());

    TempDir dir;
    FifoReader usbLp(dir / "lp0");  // a device path that is no terminal: the printer channel
    const ProcessResult lp = Langset({"print", "test", "--port", usbLp.path()});
    EXPECT_EQ(lp.exitCode, 0) << lp.err;
    // 42 bytes is the full length of the print test command.
    EXPECT_EQ(usbLp.Read(42), PrintTestCommand());
}

TEST(LangsetCli, AFleetReportsExactlyTheClosedPrintersAsFailed) {
    std::vector<std::unique_ptr<LoopbackListener>> printers;
    // Printers 1 and 4 are switched off: bound, so their ports stay reserved, but not listening.
    for (int i = 0; i < 6; ++i)
        printers.push_back(std::make_unique<LoopbackListener>(i == 1 || i == 4 ? LoopbackListener::Mode::NoListen
                                                                               : LoopbackListener::Mode::Print));
    std::vector<std::string> addresses;
    for (auto& p : printers) addresses.push_back(p->address());
    TempDir dir;
    {
        // The inner block closes the file, so that its content is written out before langset reads
        // it.
        std::ofstream file(dir / "fleet");
        file << "# the shop's printers\n\n";
        for (const std::string& a : addresses) file << a << "   # till\n";
    }
    // Three jobs for six printers: sends overlap and may end in another order than the file's, yet
    // the lines below are expected in file order.
    const ProcessResult r = Langset({"language", "gb18030", "--ip-file", dir / "fleet", "--jobs", "3"});
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = Lines(r.out);
    // One line for each of the six printers and the summary.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    for (std::size_t i = 0; i < 6; ++i) {
        const bool closed = i == 1 || i == 4;
        // A printer that fails does not stop those after it: 2, 3 and 5 are served although 1 and
        // 4 refuse.
        EXPECT_EQ(lines[i], addresses[i] + (closed ? ": failed: Connect error: connection refused by " + addresses[i]
                                                   : ": ok, 9 bytes"));
        if (!closed) {
            const auto got = printers[i]->WaitFor(1);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 55 0A")));
        }
    }
    EXPECT_EQ(lines[6], "4 of 6 printers took the command, 2 failed");
    // Standard output and standard error are captured apart here, and the failure appears in both.
    EXPECT_NE(r.err.find(addresses[1] + ": Connect error"), std::string::npos);
}

// A fleet with a descriptor limit far below its size: printers wait for a
// descriptor instead of failing, and every one gets its nine bytes.
TEST(LangsetCli, AFleetLargerThanTheDescriptorLimitDeliversToEveryPrinter) {
    constexpr std::size_t kPrinters = 500;
    // Each true makes a printer that listens. The listeners live in the test process, which the
    // limit below does not touch.
    MultiListener printers(std::vector<bool>(kPrinters, true));
    TempDir dir;
    const std::string file = dir / "fleet.txt";
    {
        std::ofstream out(file);
        for (std::size_t i = 0; i < kPrinters; ++i) out << printers.address(i) << "\n";
    }
    // prlimit sets the limit for langset alone: 64 descriptors for 500 printers, so sends have to
    // wait until others have closed theirs.
    const ProcessResult sent =
        RunProcess({"/usr/bin/prlimit", "--nofile=64", LANGSET_EXE, "language", "gb18030", "--ip-file", file}, {}, 60000);
    // The output is cut in the messages, as 500 failures would bury the cause.
    EXPECT_EQ(sent.exitCode, 0) << sent.err.substr(0, 2000);
    EXPECT_NE(sent.out.find("500 of 500 printers took the command, 0 failed"), std::string::npos)
        << sent.out.substr(sent.out.size() > 300 ? sent.out.size() - 300 : 0);
    printers.WaitFor(kPrinters);
    for (std::size_t i = 0; i < kPrinters; ++i) {
        const auto got = printers.received(i);
        // Exactly one delivery each: a printer served twice would print or switch twice, and that
        // is a failure too.
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_TRUE(SameBytes(got[0], Bytes("1F 1B 1F EE 11 12 13 55 0A"))) << i;
    }
}

// Printers that misbehave are each reported with their cause, and the good
// ones are not held back: with --json their lines come first, as they end.
TEST(LangsetCli, MisbehavingPrintersAreReportedWhileTheOthersFinish) {
    LoopbackListener good1, good2;
    LoopbackListener keepsOpen(LoopbackListener::Mode::KeepOpen);  // reads, never closes: no failure
    LoopbackListener resets(LoopbackListener::Mode::Reset);
    LoopbackListener neverAccepts(LoopbackListener::Mode::NoAccept);
    // Fills the queue of connections waiting to be accepted, so that the connect from langset gets
    // no reply and runs into its time limit. The descriptor keeps the queue filled until the run
    // is over.
    const int backlog = FillBacklog(neverAccepts.port());
    const ProcessResult sent =
        Langset({"language", "big5", "--json", "--ip", neverAccepts.address(), "--ip", resets.address(), "--ip",
                 keepsOpen.address(), "--ip", good1.address(), "--ip", good2.address()});
    ::close(backlog);
    EXPECT_EQ(sent.exitCode, 1) << sent.err;
    std::vector<nlohmann::json> lines;
    for (const std::string& l : Lines(sent.out)) lines.push_back(nlohmann::json::parse(l));
    // Five results and the summary, which comes last.
    ASSERT_EQ(lines.size(), 6u) << sent.out;
    // With --json the lines come in the order in which the sends end, so they are looked up by
    // target.
    std::map<std::string, nlohmann::json> by;
    for (std::size_t i = 0; i < 5; ++i) by[lines[i]["target"]] = lines[i];
    EXPECT_EQ(by[good1.address()]["ok"], true);
    EXPECT_EQ(by[good2.address()]["ok"], true);
    EXPECT_EQ(by[keepsOpen.address()]["ok"], true);
    // This printer accepted the connection and then reset it, so the failure belongs to the send
    // and not to the connect.
    EXPECT_EQ(by[resets.address()]["error"], "Send error");
    EXPECT_EQ(by[neverAccepts.address()]["error"],
              "Connect error: connection to " + neverAccepts.address() + " timed out after 5 s");
    // Its 5 s limit is the longest wait among the five.
    EXPECT_EQ(lines[4]["target"], neverAccepts.address()) << "the stuck printer's line comes last";
    // The resetting printer and the one that accepts nothing.
    EXPECT_EQ(lines[5]["summary"]["failed"], 2);
}

// --failed-to writes the failed printers in --ip-file form; a run of that file
// sends to exactly those.
TEST(LangsetCli, FailedToThenIpFileSendsToExactlyTheFailedPrinters) {
    // Printers 1 and 3 refuse the connection; the other three take the command.
    std::vector<bool> listening = {true, false, true, false, true};
    MultiListener printers(listening);
    TempDir dir;
    const std::string failed = dir / "failed.txt";
    std::vector<std::string> args = {"language", "gb18030", "--failed-to", failed};
    for (std::size_t i = 0; i < listening.size(); ++i) args.insert(args.end(), {"--ip", printers.address(i)});
    const ProcessResult first = Langset(args);
    EXPECT_EQ(first.exitCode, 1);
    std::ifstream in(failed);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The failed printers are written in the order in which they were given, under a comment line
    // that --ip-file skips.
    EXPECT_EQ(text, "# the printers that did not take the command\n" + printers.address(1) + "\n" +
                        printers.address(3) + "\n");
    const ProcessResult again = Langset({"language", "gb18030", "--ip-file", failed, "--json"});
    const std::vector<std::string> lines = Lines(again.out);
    ASSERT_EQ(lines.size(), 3u) << again.out;
    // A set, because the two results may come in either order; the third line is the summary.
    std::set<std::string> targets;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto j = nlohmann::json::parse(lines[i]);
        targets.insert(j["target"].get<std::string>());
        EXPECT_EQ(j["line"], j["target"] == printers.address(1) ? 2 : 3);  // their lines in the file
        EXPECT_EQ(j["error"], "Connect error: connection refused by " + j["target"].get<std::string>());
    }
    EXPECT_EQ(targets, (std::set<std::string>{printers.address(1), printers.address(3)}));
}

TEST(LangsetCli, DiscoveryFindsExactlyTheEmulatorsStarted) {
    // A port free on every loopback address, then emulators (which answer the
    // status request) on three of them and a listener that never answers on a
    // fourth. The range is 127.0.77.0/24: 127.0.0.1 is where the other tests'
    // printers listen, and the scan must not reach them.
    int port = 0;
    {
        // Bound without listening, just to have the system pick a port. The end of the block
        // releases it for the emulators.
        LoopbackListener probe(LoopbackListener::Mode::NoListen);
        port = probe.port();
    }
    std::vector<pid_t> emulators;
    for (const char* host : {"127.0.77.9", "127.0.77.77", "127.0.77.200"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child's standard output goes to /dev/null, so the emulators' reports do not mix
            // with the output of the tests.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            const std::string address = std::string(host) + ":" + std::to_string(port);
            ::execl(LANGSET_EXE, LANGSET_EXE, "emulate", "--tcp", address.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        emulators.push_back(pid);
    }
    // Opened after the forks, so that the emulators do not inherit this listener.
    const int answering = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F004D05);  // 127.0.77.5
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::bind(answering, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(answering, 8);
    std::thread printer([&] {
        // Gives up after 20 s, so that the join below returns even if the scan never connects.
        pollfd p{answering, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return;
        const int c = ::accept4(answering, nullptr, nullptr, SOCK_CLOEXEC);
        ReadFor(c, 3, 5000);  // DLE EOT 1, left unanswered
        // Waits up to 2 s more without answering, which keeps the connection open while the scan
        // waits for a status.
        ReadFor(c, 1, 2000);
        ::close(c);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the emulators listen
    TempDir dir;
    const std::string found = dir / "found.txt";
    const ProcessResult r = Langset({"discover", "127.0.77.0/24", "--port", std::to_string(port), "-o", found});
    // Joined before the first check that could leave the test, and before the listening descriptor
    // is closed.
    printer.join();
    // The emulators were started without a count and run until they are stopped; waitpid then
    // collects them, so no zombies stay behind.
    for (pid_t pid : emulators) {
        ::kill(pid, SIGTERM);  // ours, started above
        ::waitpid(pid, nullptr, 0);
    }
    ::close(answering);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string p = ":" + std::to_string(port);
    // The order is by address value, so .9 comes before .77 and .200, which a sort by text would
    // turn round. A /24 has 256 addresses; without the network and broadcast addresses 254 are
    // scanned.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                Format("%-22s port open, no status answer", ("127.0.77.5" + p).c_str()),
                                Format("%-22s printer (status 12)", ("127.0.77.9" + p).c_str()),
                                Format("%-22s printer (status 12)", ("127.0.77.77" + p).c_str()),
                                Format("%-22s printer (status 12)", ("127.0.77.200" + p).c_str()),
                                "4 of 254 addresses take connections on port " + std::to_string(port)}));
    std::ifstream in(found);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file lists the silent listener as well, since its port is open, and its first line is a
    // comment that --ip-file skips.
    EXPECT_EQ(text, "# found on 127.0.77.0/24, port " + std::to_string(port) + "\n127.0.77.5" + p + "\n127.0.77.9" +
                        p + "\n127.0.77.77" + p + "\n127.0.77.200" + p + "\n");
    // A /15 holds 131072 addresses, twice as many as a /16, and is refused as a usage error.
    EXPECT_EQ(Langset({"discover", "127.0.0.0/15"}).exitCode, 2);  // more than a /16
}

// On a terminal that shows both standard output and standard error, a failure
// is reported once.
TEST(LangsetCli, AFailureIsShownOnceOnATerminal) {
    Pty terminal;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // One terminal becomes both standard output and standard error, as in an interactive
        // shell.
        const int slave = ::open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::execl(LANGSET_EXE, LANGSET_EXE, "language", "big5", "--port", "/nonexistent/lp9", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after the child has ended, so that everything it wrote is already in the terminal.
    const std::string shown = Drain(terminal.master(), 500);
    // 1 is a failed send; 127 would mean that langset could not be started.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::size_t times = 0;
    // Counts the occurrences by searching again from one character past the last match.
    for (std::size_t at = shown.find("File not found"); at != std::string::npos; at = shown.find("File not found", at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << shown;
}

TEST(LangsetCli, ErrorsExitWithTheirCodesAndSendNothing) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        // 2 stands for a command line that cannot be understood, 1 for a value out of its range or
        // not a number, and for a send that failed.
        int exitCode;
        std::string message;
    } cases[] = {
        {{"language", "big5"}, 2, "give one target"},
        {{"language", "big5", "--port", "COM1", "--ip", "127.0.0.1"}, 2, "give one target"},
        {{"language", "latin1", "--port", "COM1", "--dry-run"}, 2, "gb18030 or big5"},
        {{"language", "big5", "--port", "COM9", "--dry-run"}, 2, "--port takes"},
        {{"set", "short-tear", "maybe", "--port", "COM1", "--dry-run"}, 2, "on or off"},
        {{"set", "tear-interval", "4s", "--port", "COM1", "--dry-run"}, 2, "0.5s"},
        {{"set", "volume", "3", "--port", "COM1", "--dry-run"}, 2, "unknown setting"},
        {{"print", "poster", "--port", "COM1", "--dry-run"}, 2, "test, cut"},
        {{"language", "big5", "--port", "COM1", "--colour"}, 2, "--colour"},
        {{"language", "big5", "--ip-file", dir / "none"}, 2, "cannot read"},
        {{"set", "receipt-length", "49.99", "--port", "COM1", "--dry-run"}, 1, "This parameter must be 50～500!!"},
        {{"set", "mark-width", "31", "--port", "COM1"}, 1, "This parameter must be 3～30!!"},
        {{"set", "print-start", "-1", "--port", "COM1"}, 1, "This parameter must be 0～8191!!"},
        {{"set", "cut-position", "1,5", "--port", "COM1"}, 1, "'1,5' is not a valid floating point value"},
        {{"language", "big5", "--port", dir / "ttyUSB7"}, 1, "File not found"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Langset(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << ": " << r.err;
        // Some of the refused values come without --dry-run: they are turned down while the
        // command is composed, before the port matters.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A send that failed has its result line; nothing else prints one.
        if (c.message == "File not found")
            EXPECT_EQ(r.out, c.args[3] + ": failed: File not found\n");
        else
            EXPECT_EQ(r.out, "");
    }
    // The missing device must not be created as an ordinary file by the attempt to open it.
    EXPECT_FALSE(std::filesystem::exists(dir / "ttyUSB7"));
}

TEST(LangsetCli, ARefusedDeviceNamesTheGroupThatGrantsAccess) {
    // Root is needed to give the FIFO to another group and to start langset as another user.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
    TempDir dir;
    FifoReader fifo(dir / "lp0");
    ASSERT_EQ(::chown(fifo.path().c_str(), 0, 7), 0);  // group lp on Debian
    // Mode 0660 shuts out everyone but root and the group. The directory is opened up next, so
    // that the refusal comes from the device itself and not from the way to it.
    ASSERT_EQ(::chmod(fifo.path().c_str(), 0660), 0);
    ::chmod((dir / "").c_str(), 0755);
    // Runs langset as nobody and without supplementary groups, so that group 7 cannot let it in.
    const ProcessResult r = RunProcess({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                        LANGSET_EXE, "language", "big5", "--port", fifo.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File access denied"), std::string::npos) << r.err;
    // The advice names the group that owns the device, looked up from its number.
    EXPECT_NE(r.err.find("usermod -aG lp"), std::string::npos) << r.err;
    // A refused open must leave the device without a byte.
    EXPECT_EQ(fifo.Read(1, 100), "");
}

// A reader that leaves while the send waits on a full FIFO: the send fails as a
// write error, where SIGPIPE used to end the program without a word.
TEST(LangsetCli, APrinterDeviceWhoseReaderLeavesIsAWriteErrorNotASignal) {
    TempDir dir;
    const std::string path = dir / "lp";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The reader has to come first: a non-blocking open for writing fails on a FIFO that nobody
    // reads. Its own non-blocking open returns without waiting for a writer.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    const int filler = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    // Writes until the pipe is full and the non-blocking write returns -1; from then on a send has
    // to wait for room.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    // Set up after the test's own two opens, so the first event reported is the open by langset.
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    ProcessResult r;
    std::thread send([&] { r = Langset({"language", "big5", "--port", path}); });
    pollfd p{watch, POLLIN, 0};
    // Closing the reader before langset has the device open would test a failed open instead of a
    // failed write.
    EXPECT_EQ(::poll(&p, 1, 10000), 1);  // langset opened the device, and waits for room
    ::close(reader);
    send.join();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // 32 is EPIPE, the error of a write to a pipe without readers once SIGPIPE no longer ends the
    // process.
    EXPECT_NE(r.err.find("I/O error 32"), std::string::npos) << r.err;
    ::close(filler);
    ::close(watch);
}

TEST(LangsetCli, AddressFilesAreBoundedAndReadStrictly) {
    TempDir dir;
    // Writes a file into the temporary directory and returns its path. The stream is a temporary,
    // closed at the end of its statement, so the content is complete before langset reads it.
    auto file = [&](const char* name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return std::string(dir / name);
    };
    // The lines have 12 bytes, so the loop stops at 1398102 lines or 16777224 bytes, 8 more than
    // the 16 MiB allowed. The addresses are well formed, which leaves the size as the reason for
    // the refusal.
    std::string sixteen;
    while (sixteen.size() <= (16u << 20)) sixteen += "127.0.0.1:1\n";
    // /dev/zero has no end and no line break, so it must be refused while reading and not after.
    // The length 27 is given because a plain literal would stop at the NUL: 12 bytes for the first
    // line, then 9 + 1 + 4 + 1. The long line is a comment, as the limit holds for those too, and
    // the long address has 263 characters, one over its limit.
    const struct {
        std::string path;
        const char* message;
    } refused[] = {
        {"/dev/zero", "line 1: holds a NUL byte"},
        {file("nul", std::string("127.0.0.1:1\n127.0.0.1\0evil\n", 27)), "line 2: holds a NUL byte"},
        {file("long-line", "# " + std::string(2000, 'x') + "\n"), "line 1: longer than 1024 characters"},
        {file("long-address", "127.0.0.1:1\n\n" + std::string(263, 'a') + "  # too long\n"),
         "line 3: the address is longer than 262 characters"},
        {file("huge", sixteen), "the file is larger than 16 MiB"},
    };
    for (const auto& r : refused) {
        const ProcessResult got = Langset({"language", "big5", "--ip-file", r.path});
        // A bad address file is a usage error, found before the first send: there is no result
        // line.
        EXPECT_EQ(got.exitCode, 2) << r.path;
        EXPECT_NE(got.err.find(r.message), std::string::npos) << got.err;
        EXPECT_EQ(got.out, "");
    }
    // A byte-order mark is no part of the first address; CR LF line ends are fine.
    const ProcessResult bom =
        Langset({"language", "big5", "--ip-file", file("bom", "\xEF\xBB\xBF" "127.0.0.1:1\r\n::1 # v6\r\n"), "--dry-run",
                 "--json"});
    EXPECT_EQ(bom.exitCode, 0) << bom.err;
    // The keys come out in alphabetical order, and an IPv6 address without a port is shown as it
    // was given.
    EXPECT_EQ(Lines(bom.out), (std::vector<std::string>{
                                  R"({"bytes":"1F 1B 1F EE 11 12 13 33 0A","length":9,"target":"127.0.0.1:1"})",
                                  R"({"bytes":"1F 1B 1F EE 11 12 13 33 0A","length":9,"target":"::1"})",
                              }));
}

// Targets, values and messages reach the terminal with their control characters
// shown, never as escape sequences.
TEST(LangsetCli, ControlCharactersAreShownEscaped) {
    // The value is an escape sequence that would set the title of the terminal if it were printed
    // as it is.
    const ProcessResult badValue = Langset({"language", "\x1B]0;owned\x07", "--port", "COM1", "--dry-run"});
    EXPECT_EQ(badValue.exitCode, 2);
    EXPECT_NE(badValue.err.find("not '\\x1B]0;owned\\x07'"), std::string::npos) << badValue.err;
    // Three cases in one target: ESC is a control byte, C2 9B is the UTF-8 form of the control
    // character U+009B, and FF is not valid UTF-8 and so is shown as a byte.
    const ProcessResult badTarget = Langset({"language", "big5", "--ip", "\x1B[2J\xC2\x9B\xFF.invalid"});
    EXPECT_EQ(badTarget.exitCode, 2);  // no printer address: a usage error
    EXPECT_NE(badTarget.err.find("'\\x1B[2J\\u009B\\xFF.invalid' is no printer address"), std::string::npos)
        << badTarget.err;
    // A line feed is the one control character let through. The cast matters: as a signed char, a
    // UTF-8 byte would be negative and fail the comparison.
    for (const std::string& text : {badValue.err, badTarget.out, badTarget.err})
        for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    // UTF-8 text stays as it is.
    const ProcessResult chinese = Langset({"set", "print-start", "十", "--port", "COM1", "--dry-run"});
    EXPECT_NE(chinese.err.find("'十' is not a valid floating point value"), std::string::npos) << chinese.err;
}

TEST(LangsetCli, OutputThatCannotBeWrittenIsAnError) {
    TempDir dir;
    {
        std::ofstream(dir / "stream", std::ios::binary) << SampleReceiptCommand();
    }
    // The three commands have separate ways of printing: decoded text, the bytes of a dry run and
    // JSON. /dev/full refuses every write with ENOSPC, and with output this short the error may
    // not show before the buffers are flushed.
    for (const std::string& command : {std::string(LANGSET_EXE) + " decode " + (dir / "stream"),
                                       std::string(LANGSET_EXE) + " language big5 --port COM1 --dry-run",
                                       std::string(LANGSET_EXE) + " ports --json"}) {
        // The shell is there for the redirection; the exit code is that of langset.
        const ProcessResult r = RunProcess({"/bin/sh", "-c", command + " > /dev/full"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_NE(r.err.find("cannot write the output: No space left on device"), std::string::npos) << r.err;
    }
}

TEST(LangsetCli, SmallUsageAnswers) {
    // The -1 has to be read as the value of --count and not as an option of its own.
    const ProcessResult count = Langset({"emulate", "--tcp", "127.0.0.1:1", "--count", "-1"});
    EXPECT_EQ(count.exitCode, 2);
    EXPECT_EQ(Lines(count.err)[0], "langset: --count: must be 0 or more");
    const ProcessResult json = Langset({"print", "test", "--port", "COM1", "--dry-run", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const nlohmann::json line = nlohmann::json::parse(json.out);
    EXPECT_EQ(line["target"], "COM1");
    // In a dry run length is the number of bytes, 42 here, and bytes holds them as hex text.
    EXPECT_EQ(line["length"], 42);
    EXPECT_EQ(line["bytes"], Hex(PrintTestCommand()));
}

// What the command line refuses before anything is sent, and what it takes in any letter case.
TEST(LangsetCli, MalformedTargetsAreUsageErrorsFoundBeforeSending) {
    LoopbackListener printer;
    TempDir dir;
    const std::string file = dir / "shop.txt";
    std::ofstream(file) << printer.address() << "\n# a comment\nhost:1:2\n";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--ip", printer.address(), "--ip", "127.0.0.1:99999"}, "--ip: '127.0.0.1:99999' is no printer address"},
        {{"--ip", "host:1:2"}, "--ip: 'host:1:2' is no printer address"},
        {{"--ip-file", file}, "line 3: 'host:1:2' is no printer address"},
        {{"--port", "COM1", "--baud", "19200 "}, "--baud takes one of Custom, 110, 300"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"language", "big5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = Langset(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Waits 200 ms for a delivery that must not come.
    EXPECT_TRUE(printer.WaitFor(1, 200).empty());  // the good address got nothing either
    for (const char* name : {"BIG5", "Big5", "GB18030"}) {
        // The port name and the baud text ignore letter case as well.
        const ProcessResult r = Langset({"language", name, "--port", "com1", "--baud", "custom", "--dry-run"});
        EXPECT_EQ(r.exitCode, 0) << name << r.err;
    }
}

TEST(LangsetCli, DecodeNamesTheCommandsOfAStream) {
    // The second argument becomes standard input, which decode reads when no file is given.
    const ProcessResult r = Langset({"decode"}, LanguageCommand(1) + ShortTearCommand(true) + "\xFF");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                "language Big5, Traditional Chinese (code page 950)  [1F 1B 1F EE 11 12 13 33 0A]",
                                "short tear function on  [1F 1B 1F FA 11]", "unknown bytes  [FF]"}));
}

// The stream is read in chunks of 64 KiB: a switch in an early one still sets
// the code page of text in a later one.
TEST(LangsetCli, DecodeKeepsTheCodePageFromOneChunkToTheNext) {
    // Code page switch, filler, text: 9 + 80000 bytes put the text behind the 65536 bytes of the
    // first chunk, so the decoder has to carry the code page over.
    std::string stream = LanguageCommand(1);
    for (int i = 0; i < 40000; ++i) stream += "\x1B\x40";  // 80000 bytes of ESC @
    stream += "\xC1\x63\xC5\xE9\n";                       // 繁體 in Big5
    const ProcessResult r = Langset({"decode"}, stream);
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> lines = Lines(r.out);
    // One line for the switch, 40000 for the filler, one for the text and one for the line feed.
    // The text is therefore at index 40001.
    ASSERT_EQ(lines.size(), 40003u);
    EXPECT_EQ(lines[40001], "text \"繁體\"  [C1 63 C5 E9]");
}

// decode reads a stream chunk by chunk: commands that straddle the chunks come
// out as they do from the whole stream at once, and memory stays bounded.
TEST(LangsetCli, DecodeStreamsAnyLengthInBoundedMemory) {
    TempDir dir;
    const MmDots d = MmToDots("12.5", ".", kAdjustmentRange);
    // A mix of short and long commands, plain text and, at its end, an unknown byte and a lone
    // 0x1D, which starts a command that the next round does not complete.
    const std::string round = LanguageCommand(0) + SampleReceiptCommand() + PrintStartAdjustCommand(d.low, d.high) +
                              UserCharCommand() + "plain text " + CutThenPrintCommand() + "\xFF\x1D";
    // Over 300 KiB is more than four chunks, which gives several chunk borders for commands to
    // fall across.
    std::string stream;
    while (stream.size() < 300 * 1024) stream += round;
    stream += PrintStartAdjustCommand(d.low, d.high).substr(0, 6);  // cut short at the end
    {
        std::ofstream(dir / "stream", std::ios::binary) << stream;
    }
    std::string want;
    // Decode takes the whole stream at once and serves as the reference for the chunked reading.
    for (const DecodedCommand& c : Decode(stream)) want += c.description + "  [" + Hex(c.bytes) + "]\n";
    const ProcessResult r = Langset({"decode", dir / "stream"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // EXPECT_TRUE instead of EXPECT_EQ, so that a difference does not print both long texts.
    EXPECT_TRUE(r.out == want) << "the streamed decoding differs from the whole one";

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#else
    {
        std::ofstream out(dir / "random", std::ios::binary);
        // A linear congruential generator with a fixed start gives the same noise in every run.
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        std::uint32_t x = 12345;
        // The shift binds tighter than the comparison, so the loop runs 8388608 times.
        for (int i = 0; i < 8 << 20; ++i) {
            x = x * 1664525u + 1013904223u;
            out.put(static_cast<char>(x >> 24));
        }
    }
    // 8 MiB of noise in 200 MiB of address space: the whole-stream decoder needed 40 times the input.
    const ProcessResult capped = RunProcess(
        {"/bin/sh", "-c", "ulimit -v 204800 && " + std::string(LANGSET_EXE) + " decode " + (dir / "random") + " > /dev/null"},
        {}, 60000);
    // ulimit counts in KiB: 204800 are 200 MiB. A decoder that kept all its output in memory would
    // fail here with an allocation error.
    EXPECT_EQ(capped.exitCode, 0) << capped.err;
    EXPECT_EQ(capped.err, "");
#endif
}

TEST(LangsetCli, EmulatorsReportWhatTheToolSends) {
    TcpEmulator emulator({"--count", "1"});
    ProcessResult sent;
    // Up to 100 tries, 50 ms apart. A try made before the emulator listens is refused and does not
    // use up its single connection.
    for (int i = 0; i < 100 && sent.exitCode != 0; ++i) {  // until the emulator listens
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sent = Langset({"language", "big5", "--ip", emulator.address()});
    }
    // Returns because --count 1 ends the emulator after the connection it has served.
    const ProcessResult emulated = emulator.Wait();
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(emulated.exitCode, 0) << emulated.err;
    EXPECT_NE(emulated.out.find("9 bytes"), std::string::npos) << emulated.out;
    EXPECT_NE(emulated.out.find("language Big5"), std::string::npos) << emulated.out;
}

TEST(LangsetCli, TcpEmulatorServesConnectionsSideBySide) {
    // A silent client first, then a real send: the send is reported at once,
    // the silent one when its idle limit cuts it off.
    TcpEmulator emulator({"--count", "2", "--idle", "5"});
    // Connects and sends nothing; the descriptor stays open to the end of the test, so only the
    // idle limit can end this connection.
    const UniqueFd silent(emulator.Connect());
    ASSERT_TRUE(silent.valid());
    const ProcessResult sent = Langset({"language", "gb18030", "--ip", emulator.address()});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    const ProcessResult emulated = emulator.Wait();
    EXPECT_EQ(emulated.exitCode, 0) << emulated.err;
    const std::vector<std::string> lines = Lines(emulated.out);
    ASSERT_GE(lines.size(), 4u) << emulated.out;
    EXPECT_EQ(lines[1].rfind("connection 1 from 127.0.0.1:", 0), 0u) << emulated.out;
    EXPECT_NE(lines[1].find(": 9 bytes"), std::string::npos) << emulated.out;
    EXPECT_NE(emulated.out.find(": 0 bytes, cut off after going silent"), std::string::npos) << emulated.out;
}

TEST(LangsetCli, TcpEmulatorAnswersStatusRequestsInItsState) {
    TcpEmulator emulator({"--count", "1", "--status", "paper-out"});
    const UniqueFd c(emulator.Connect());
    ASSERT_TRUE(c.valid());
    // DLE EOT 1, 2 and 4; the last one split between two writes.
    ASSERT_EQ(::write(c.get(), "\x10\x04\x01\x10\x04\x02\x10\x04", 8), 8);
    // The pause lets the emulator read the unfinished request first, so it has to keep the two
    // bytes until the third one arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(c.get(), "\x04", 1), 1);
    // Three answers for three requests; request 3 is left out, so the third byte answers request
    // 4.
    const std::string answers = ReadFor(c.get(), 3, 5000);
    // Offline (bit 3), stopped at the paper's end (bit 5), paper near and at its end (bits 2-3, 5-6).
    EXPECT_TRUE(SameBytes(answers, Bytes("1A 32 7E")));
    ::shutdown(c.get(), SHUT_WR);
    // The shutdown above ends the sending side, which lets the emulator finish its one connection
    // and exit.
    const ProcessResult emulated = emulator.Wait();
    EXPECT_EQ(emulated.exitCode, 0) << emulated.err;
    // An unknown state is a usage error.
    EXPECT_EQ(Langset({"emulate", "--tcp", "127.0.0.1:1", "--status", "jammed"}).exitCode, 2);
}

TEST(LangsetCli, TcpEmulatorKeepsTheFirstMebibyteOfAConnection) {
    TcpEmulator emulator({"--count", "1"});
    // 3 MiB, three times what the emulator keeps of a connection.
    const std::string flood(3 << 20, '\x1B');
    {
        const UniqueFd c(emulator.Connect());
        ASSERT_TRUE(c.valid());
        std::size_t at = 0;
        // A socket may take less than it is offered, so each write goes on from where the last one
        // stopped. All of it must be accepted, even what is not kept.
        while (at < flood.size()) {
            const ssize_t n = ::write(c.get(), flood.data() + at, flood.size() - at);
            ASSERT_GT(n, 0) << std::strerror(errno);
            at += static_cast<std::size_t>(n);
        }
    }
    const ProcessResult emulated = emulator.Wait();
    EXPECT_EQ(emulated.exitCode, 0) << emulated.err;
    // The report gives the full count, 3 * 1048576 = 3145728, next to the part that was kept. The
    // block above has closed the connection, which is what brings the report.
    EXPECT_NE(emulated.out.find(": 3145728 bytes (the first 1048576 kept)\n"), std::string::npos)
        << emulated.out.substr(0, 300);
}

TEST(LangsetCli, TcpEmulatorReportsAnAcceptThatFails) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs descriptors of its own";
#endif
    // Five descriptors: standard ones, the listener, one connection; the second cannot be taken.
    TcpEmulator emulator({"--idle", "30"}, {"/usr/bin/prlimit", "--nofile=5"});
    // The idle limit of 30 s keeps the first connection, and with it the fifth descriptor, in use
    // while the second one arrives.
    const UniqueFd first(emulator.Connect());
    const UniqueFd second(emulator.Connect());
    // Both connects succeed: the kernel completes a connection in the listener's queue before the
    // emulator accepts it.
    ASSERT_TRUE(first.valid() && second.valid());
    const ProcessResult emulated = emulator.Wait();
    EXPECT_EQ(emulated.exitCode, 1) << emulated.out;
    // The emulator ends with the cause instead of trying the accept again and again.
    EXPECT_EQ(emulated.err, "langset: emulate: cannot accept a connection: Too many open files\n");
}

TEST(LangsetCli, PtyEmulatorReportsEachSendersSessionAndLineSettings) {
    // The count is of sessions that carried a command: the two sends below open the port four
    // times in all, and two sessions are reported.
    PtyEmulator emulator({"--count", "2"});
    const std::string path = emulator.path();
    ASSERT_FALSE(path.empty());
    // Back to back, at two rates: each send opens the port twice (the probe, then the send).
    const ProcessResult first = Langset({"set", "tear-interval", "3s", "--port", path, "--baud", "115200"});
    const ProcessResult second = Langset({"language", "big5", "--port", path, "--baud", "9600"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const std::string text = emulator.Wait();
    const std::vector<std::string> lines = Lines(text);
    // An opening line, then a header and one command for each of the two sessions.
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[1], "session 1: 115200 baud, 8N1, RTS/CTS, raw, 5 bytes");
    // The last byte is 0x11 plus the index of the interval: 3s is index 5, so 0x16.
    EXPECT_EQ(lines[2], "  short tear time interval 3s  [1F 1B 1F F8 16]");
    // The second session must show its own rate and not the 115200 left by the first.
    EXPECT_EQ(lines[3], "session 2: 9600 baud, 8N1, RTS/CTS, raw, 9 bytes");
    EXPECT_EQ(lines[4].rfind("  language Big5", 0), 0u) << text;
    EXPECT_EQ(emulator.exitCode(), 0) << text;
}
