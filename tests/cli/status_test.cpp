// langset status, language --confirm and --check, against the emulators.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "channels/comport.h"
#include "support/devices.h"
#include "support/hex.h"
#include "support/langset_run.h"

using namespace langset;
using namespace langset::test;

namespace {

// Runs langset until the TCP emulator takes the connection.
ProcessResult Once(TcpEmulator& emulator, std::vector<std::string> args) {
    // `args` is a by-value copy, so the address is appended once here and each retry reuses the
    // same command line.
    args.insert(args.end(), {"--ip", emulator.address()});
    ProcessResult r;
    // Up to 100 tries with 50 ms pauses give the emulator about five seconds to start listening. A
    // refused attempt never reaches it, so it uses up none of its `--count`. If every try is
    // refused, the last result is returned and the caller's expectations fail on it.
    for (int i = 0; i < 100; ++i) {
        r = Langset(args);
        if (r.out.find("connection refused") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return r;
}

// Shared by the TCP and pseudo-terminal tests, so both transports must give the same wording.
// `exitCode` doubles as the ready flag: the JSON checks derive `ready` and the first status word
// from it being 0.
const struct {
    const char* state;
    const char* words;
    int exitCode;
} kStates[] = {
    {"online", "ready: online", 0},
    {"offline", "not ready: offline", 1},
    {"paper-out", "not ready: offline, paper out", 1},
    {"cover-open", "not ready: offline, cover open", 1},
};

}  // namespace

TEST(LangsetStatus, EachEmulatedStateOverTcp) {
    for (const auto& s : kStates) {
        SCOPED_TRACE(s.state);
        TcpEmulator emulator({"--count", "1", "--status", s.state});
        const ProcessResult r = Once(emulator, {"status"});
        EXPECT_EQ(r.out, emulator.address() + ": " + s.words + "\n");
        EXPECT_EQ(r.exitCode, s.exitCode) << r.err;
        const ProcessResult emulated = emulator.Wait();
        // The paper sensor request is looked for in every state, so an offline answer must not cut
        // the questions short.
        EXPECT_NE(emulated.out.find("DLE EOT 4 status request: paper sensor  [10 04 04]"), std::string::npos)
            << emulated.out;
    }
}

TEST(LangsetStatus, EachEmulatedStateOverAPseudoTerminal) {
    for (const auto& s : kStates) {
        SCOPED_TRACE(s.state);
        PtyEmulator emulator({"--count", "1", "--status", s.state});
        ASSERT_FALSE(emulator.path().empty());
        const ProcessResult r = Langset({"status", "--port", emulator.path(), "--baud", "115200", "--json"});
        EXPECT_EQ(r.exitCode, s.exitCode) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["text"], s.words);
        EXPECT_EQ(j["ready"], s.exitCode == 0);
        EXPECT_EQ(j["answer"], "answered");
        EXPECT_EQ(j["status"][0], s.exitCode == 0 ? "online" : "offline");
        // Four two-digit bytes and three separators make 4 * 2 + 3 = 11 characters. The 12 bytes
        // the emulator counts below are the requests: four of three bytes each.
        EXPECT_EQ(j["bytes"].get<std::string>().size(), 11u);  // four answers in hex
        // Asked at the rate given, as a send would be.
        EXPECT_NE(emulator.Wait().find("session 1: 115200 baud, 8N1, RTS/CTS, raw, 12 bytes"), std::string::npos);
    }
}

TEST(LangsetStatus, APrinterThatNeverAnswersIsNoAnswerWithinTheBound) {
    LoopbackListener silent(LoopbackListener::Mode::KeepOpen);  // reads, never writes
    const ProcessResult network = Langset({"status", "--ip", silent.address()});
    EXPECT_EQ(network.out, silent.address() + ": no answer: check cable and port\n");
    EXPECT_EQ(network.exitCode, 1);
    // The whole of what the first connection received is compared, so a second request sent after
    // the unanswered one would fail here.
    EXPECT_TRUE(SameBytes(silent.WaitFor(1, 3000).at(0), Bytes("10 04 01")));  // one request, then no more

    // The test holds the master side and writes nothing to it, so the port opens normally but
    // stays silent. The serial message also names the rate, a cause that a network printer can't
    // have.
    Pty pty;  // a serial port with nothing on the line
    const ProcessResult serial = Langset({"status", "--port", pty.path()});
    EXPECT_EQ(serial.out, pty.path() + ": no answer: check cable, port and rate\n");
    EXPECT_EQ(serial.exitCode, 1);
}

TEST(LangsetStatus, WrongBytesAndPortsThatCannotReadAreSaidSo) {
    // A character device that reads zeros: no byte with the fixed bits of an answer.
    const ProcessResult zeros = Langset({"status", "--port", "/dev/zero"});
    // Answers to DLE EOT have bits 1 and 4 set and bits 0 and 7 clear, so masking one with 93 hex
    // gives 12 hex; 00 gives 00 and is rejected.
    EXPECT_EQ(zeros.out, "/dev/zero: no status answer: 00 came back to DLE EOT 1, which no printer answers; check the port\n");
    EXPECT_EQ(zeros.exitCode, 1);
    // A parallel port is not even opened.
    const ProcessResult parallel = Langset({"status", "--port", "lpt1"});
    EXPECT_EQ(parallel.out,
              "lpt1: cannot read: a parallel port carries no answers back; ask over USB, serial or the network\n");
    EXPECT_EQ(parallel.exitCode, 1);
}

TEST(LangsetStatus, AFleetGetsALineEachAndASummary) {
    // Of the two connections allowed, `Connect()` below takes one and the fleet query the other.
    TcpEmulator online({"--count", "2"}), offline({"--count", "2", "--status", "offline"});
    LoopbackListener closed(LoopbackListener::Mode::NoListen);
    // `Once` can't do the waiting here: the closed address is refused on every run, so its loop
    // would go through all 100 tries.
    online.Connect();  // both listen before the fleet is asked (a connection each)
    offline.Connect();
    TempDir dir;
    {
        // The inner block closes the stream, so the list is flushed to disk before langset reads
        // it.
        std::ofstream file(dir / "fleet");
        file << online.address() << "\n# the shop\n" << offline.address() << "\n" << closed.address() << "\n";
    }
    const ProcessResult r = Langset({"status", "--ip-file", dir / "fleet"});
    EXPECT_EQ(r.exitCode, 1);
    // Lines come in file order and the `#` line isn't counted as a printer. One printer that isn't
    // ready is enough for exit code 1.
    EXPECT_EQ(r.out, online.address() + ": ready: online\n" + offline.address() + ": not ready: offline\n" +
                         closed.address() + ": failed: Connect error: connection refused by " + closed.address() +
                         "\n1 of 3 printers ready\n");
}

TEST(LangsetStatus, ConfirmationIsReadByThePrinterAsTheRightChineseText) {
    // `bytes` is the whole confirmation: FS & (2), the text, a line feed (1) and ESC d 3 (3). For
    // Big5 the text is 4 * 2 + 5 = 13, so 19; for GB18030 it is 4 * 2 + 8 = 16, so 22.
    const struct {
        const char* language;
        const char* text;
        std::size_t bytes;
    } cases[] = {{"big5", "text \"繁體中文 Big5\"", 19}, {"GB18030", "text \"简体中文 GB18030\"", 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TcpEmulator emulator({"--count", "2"});
        const ProcessResult r = Once(emulator, {"language", c.language, "--confirm"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.out, emulator.address() + ": ok, 9 bytes, then the confirmation line (" + std::to_string(c.bytes) +
                             " bytes)\n");
        const ProcessResult emulated = emulator.Wait();
        // The switch in one connection, the line in the code page it switched to in the next.
        const std::vector<std::string> lines = Lines(emulated.out);
        // The fixed indexes below rely on this count, and ASSERT stops the test before a shorter
        // log is read out of range. `rfind(x, 0) == 0` means "starts with x".
        ASSERT_EQ(lines.size(), 8u) << emulated.out;
        EXPECT_NE(lines[2].find("language"), std::string::npos) << emulated.out;
        EXPECT_NE(lines[3].find(": " + std::to_string(c.bytes) + " bytes"), std::string::npos) << emulated.out;
        EXPECT_EQ(lines[4].rfind("  FS & Chinese character mode on", 0), 0u) << emulated.out;
        EXPECT_EQ(lines[5].rfind(std::string("  ") + c.text, 0), 0u) << emulated.out;
        EXPECT_EQ(lines[7].rfind("  ESC d print and feed 3 lines", 0), 0u) << emulated.out;
    }
}

TEST(LangsetStatus, CheckSendsNothingToAPrinterThatIsNotReady) {
    TcpEmulator coverOpen({"--count", "1", "--status", "cover-open"});
    const ProcessResult r = Once(coverOpen, {"language", "big5", "--check", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["error"], "not sent: not ready: offline, cover open");
    const ProcessResult emulated = coverOpen.Wait();
    EXPECT_NE(emulated.out.find(": 12 bytes\n"), std::string::npos) << emulated.out;  // the requests alone
    EXPECT_EQ(emulated.out.find("language"), std::string::npos) << emulated.out;

    // The counterpart: with no `--status` the emulator reports online, so the same check must let
    // the command through.
    TcpEmulator ready({"--count", "2"});
    const ProcessResult sent = Once(ready, {"language", "big5", "--check"});
    EXPECT_EQ(sent.exitCode, 0) << sent.out;
    EXPECT_NE(ready.Wait().out.find("language Big5"), std::string::npos);
}

TEST(LangsetSerial, FlowNoneRunsTheLineWithoutHandshake) {
    PtyEmulator emulator({"--count", "1"});
    ASSERT_FALSE(emulator.path().empty());
    const ProcessResult r = Langset({"language", "big5", "--port", emulator.path(), "--flow", "none"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(emulator.Wait().find("session 1: 19200 baud, 8N1, no RTS/CTS, raw, 9 bytes"), std::string::npos);
    // A flow value that isn't accepted exits with 2, distinct from the 1 used when a port or
    // printer fails.
    EXPECT_EQ(Langset({"language", "big5", "--port", emulator.path(), "--flow", "xonxoff"}).exitCode, 2);
}

TEST(LangsetSerial, APortHeldByAnotherProgramSaysHowToFindIt) {
    Pty pty;
    TComPort holder;  // another program with the port open
    holder.SetPort(pty.path());
    holder.Open();
    const ProcessResult r = Langset({"language", "big5", "--port", pty.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Unable to open com port (win error code: 11); another program has " + pty.path() +
                         " open: 'fuser -v " + pty.path() + "' shows which"),
              std::string::npos)
        << r.err;
    // Nothing may have reached the line: the refused run must fail before writing any of its
    // command.
    holder.Close();
    EXPECT_EQ(Drain(pty.master()), "");
}

TEST(LangsetSerial, ATerminalThatCannotBeOpenedReadsAsASerialPort) {
    // Root is needed to switch user, and the switch is needed because mode 0600 wouldn't keep root
    // out. Code 13 below is EACCES on Linux.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
    Pty pty;
    ASSERT_EQ(::chmod(pty.path().c_str(), 0600), 0);
    const ProcessResult r = RunProcess({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                        LANGSET_EXE, "language", "big5", "--port", pty.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Unable to open com port (win error code: 13)"), std::string::npos) << r.err;
    EXPECT_EQ(Drain(pty.master()), "");
}
