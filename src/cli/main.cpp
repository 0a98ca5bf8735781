// langset: the command line. Same commands, checks and messages as the window.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <nlohmann/json.hpp>
#include <variant>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "channels/comport.h"
#include "channels/deadline.h"
#include "channels/port_names.h"
#include "cli/discover.h"
#include "cli/emulator.h"
#include "cli/fleet.h"
#include "cli/operations.h"
#include "cli/printable.h"
#include "cli/status.h"
#include "cli/targets.h"
#include "commands/language.h"
#include "decode/decoder.h"
#include "discovery/port_discovery.h"

using namespace langset;
using namespace langset::cli;

namespace {

// One instance serves all the subcommands that talk to printers, which works because exactly one
// subcommand is parsed per run. CLI11 writes into these members by reference, so the object must
// outlive the parse. Options a subcommand does not offer keep the defaults given here.
struct TargetOptions {
    std::string port;
    // Kept as text: TargetsOf checks it against the known rate names, and only when a port is
    // given.
    std::string baud = "19200";
    std::string flow = "rtscts";
    std::vector<std::string> ips;
    std::string ipFile;
    bool dryRun = false;
    bool json = false;
    int jobs = 0;
    double timeoutSeconds = 0;
    int retries = 0;
    std::string failedTo;
};

// The options that name targets, for every command that talks to printers.
void AddConnectionOptions(CLI::App* sub, TargetOptions& o) {
#ifdef _WIN32
    sub->add_option("--port", o.port, "LPT1..LPT3, COM1..COM256 (any letter case) or a device path");
#else
    sub->add_option("--port", o.port, "LPT1, LPT2, COM1..COM6 (any letter case) or a device path");
#endif
    // Not checked here, so that a wrong rate is reported by TargetsOf together with the list of
    // valid ones.
    sub->add_option("--baud", o.baud, "baud rate text for a serial port")->capture_default_str();
    sub->add_option("--flow", o.flow, "serial flow control: rtscts, or none for cables without handshake lines")
        ->capture_default_str()
        ->check(CLI::IsMember({"rtscts", "none"}));
    sub->add_option("--ip", o.ips, "printer address, ADDRESS[:PORT]; repeat for several");
    sub->add_option("--ip-file", o.ipFile, "file with one printer address a line (# comments)");
    sub->add_flag("--json", o.json, "one JSON object per target");
    sub->add_option("--jobs", o.jobs, "network printers at once at most (0: as many as the machine allows)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1 << 20));
}

void AddTargetOptions(CLI::App* sub, TargetOptions& o) {
    // The status command takes the shared options alone; those added below belong to commands that
    // send.
    AddConnectionOptions(sub, o);
    sub->add_flag("--dry-run", o.dryRun, "print the bytes instead of sending them");
    sub->add_option("--timeout", o.timeoutSeconds, "seconds one printer's whole send may take (0: the usual limits)")
        ->check(CLI::Range(0.0, 3600.0));
    sub->add_option("--retry", o.retries, "try a failed connection again this many times")->check(CLI::Range(0, 100));
    sub->add_option("--failed-to", o.failedTo, "write the printers that failed to FILE, in --ip-file form");
}

// Turns the options into a list of one port or of one or more network printers: the --ip addresses
// first, then the file's lines in order. A repeated --ip is not merged and becomes two targets.
// Throws UsageError on the first thing wrong, so callers must run it before they send.
std::vector<Target> TargetsOf(const TargetOptions& o) {
    std::vector<Target> targets;
    const bool network = !o.ips.empty() || !o.ipFile.empty();
    // Both sides are equal in just the two wrong cases: no port and no network (true == true), or
    // both given (false == false).
    if (o.port.empty() == !network) throw UsageError("give one target: --port NAME, or --ip / --ip-file");
    // The window reads any other rate text as 9600; a command line says so instead.
    if (!o.port.empty() && !IsBaudRateName(o.baud))
        throw UsageError("--baud takes one of " + BaudRateNames() + ", not '" + o.baud + "'");
    if (!o.port.empty()) {
        targets.push_back(PortTarget(o.port, o.baud, !o.dryRun));
        // Applies to serial ports only; for any other destination --flow has no effect.
        if (auto* serial = std::get_if<SerialPort>(&targets.back().destination)) serial->rtsCts = o.flow == "rtscts";
        const std::string path = DevicePathOf(targets.back().destination);
        // A warning, not an error: the run goes on. It goes to standard error, so the results on
        // standard output stay parsable.
        if (IsSystemConsole(path))
            std::fprintf(stderr, "langset: warning: %s is the system console: the bytes go to this machine's console\n",
                         Printable(path).c_str());
    }
    // A malformed address is found before anything is sent.
    auto address = [](const std::string& text, const std::string& where) {
        // The prefix in where tells the user which option, or which line of the file, holds the
        // bad address.
        if (!ParseNetAddress(text))
            throw UsageError(where + "'" + text + "' is no printer address (HOST, HOST:PORT, [IPv6]:PORT, port 1-65535)");
        return NetworkTarget(text);
    };
    for (const std::string& ip : o.ips) targets.push_back(address(ip, "--ip: "));
    if (!o.ipFile.empty())
        for (const AddressLine& a : ReadAddressFile(o.ipFile)) {
            targets.push_back(address(a.address, "the address file '" + o.ipFile + "', line " + std::to_string(a.line) + ": "));
            // Marks the target as coming from the file; ResultJson and Status print a line of 0 or
            // less as null.
            targets.back().line = a.line;
        }
    // A port or an --ip has added a target by now, so only a file without addresses gets here.
    if (targets.empty()) throw UsageError("the address file names no printer");
    return targets;
}

// Indent -1 keeps the object on one line. By default dump throws on text that is not valid UTF-8,
// which a label or an error message may hold; the replace handler puts a substitute character
// there instead.
std::string Json(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The error is null on success and line is null for targets that did not come from a file, so the
// keys are the same for each target.
nlohmann::json ResultJson(const Target& t, const SendResult& r) {
    return {{"target", t.label},
            {"line", t.line > 0 ? nlohmann::json(t.line) : nlohmann::json(nullptr)},
            {"ok", r.ok},
            {"bytes", r.bytes},
            {"error", r.ok ? nlohmann::json(nullptr) : nlohmann::json(r.error)},
            {"ms", r.took.count()}};
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

// Whether standard output and standard error are one terminal.
bool SameTerminal() {
#ifdef _WIN32
    // Here two consoles count as the same one; the other branch compares the device numbers,
    // because two different terminals can be attached.
    return ::_isatty(::_fileno(stdout)) && ::_isatty(::_fileno(stderr));
#else
    struct stat out {}, err {};
    return ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO) && ::fstat(STDOUT_FILENO, &out) == 0 &&
           ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
#endif
}

// A fleet's progress on a terminal: done/total, failed, rate and time left,
// redrawn at most ten times a second on one line of standard error.
class Progress {
public:
    // The clock starts here, so the object should be made right before the send.
    Progress(std::size_t total, bool shown) : total_(total), shown_(shown), started_(Clock::now()) {}
    void Done(bool ok) {
        ++done_;
        if (!ok) ++failed_;
        if (!shown_) return;
        const auto now = Clock::now();
        // Skips a redraw within 100 ms of the last one, except for the final target, so that the
        // line ends on the full count.
        if (now - drawn_ < std::chrono::milliseconds(100) && done_ < total_) return;
        drawn_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        // With 200 of 1000 done after 4 s the rate is 50/s and the 800 left take 16.0 s. The zero
        // checks here and below avoid dividing by zero.
        const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - done_) / rate : 0;
        // The carriage return redraws the same line, and the trailing blanks cover what a longer
        // text before it left behind.
        std::fprintf(stderr, "\r%zu/%zu done, %zu failed, %.0f/s, %.1f s left   ", done_, total_, failed_, rate, left);
        std::fflush(stderr);
    }
    void Clear() {
        // Overwrites the line with 60 blanks and returns to its start, so the results printed next
        // do not mix with it. Nothing was drawn while done_ is 0.
        if (shown_ && done_ > 0) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    std::size_t total_, done_ = 0, failed_ = 0;
    bool shown_;
    Clock::time_point started_, drawn_{};
};

// Writes a file of a comment line and one line each, as an --ip-file; a file
// that cannot be written whole is an error.
void WriteAddressFile(const std::string& path, const std::string& comment, const std::vector<std::string>& lines) {
    // Replaces an existing file of that name.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    std::fprintf(f, "# %s\n", comment.c_str());
    for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
    // Taken before fclose, after which f can no longer be asked.
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    // fclose comes first in the condition, so the file is closed even when a write has already
    // failed; it can also fail by itself, when the last data cannot be stored.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
}

// The printers that failed, in --ip-file form, for a run of just those.
void WriteFailed(const std::string& path, const std::vector<Target>& targets, const std::vector<SendResult>& results) {
    std::vector<std::string> failed;
    // Leaves out a failed port, since the address file has no form for one. With no failures the
    // file is still written and holds only its comment, which replaces a list from an earlier run.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!results[i].ok && std::holds_alternative<NetworkPrinter>(targets[i].destination))
            failed.push_back(targets[i].label);
    WriteAddressFile(path, "the printers that did not take the command", failed);
}

// What a send does beyond the command: ask the status first, print a line after.
struct SendExtras {
    // A printer held back by this counts as failed, with its status as the error.
    bool check = false;      // send only to printers that say they are ready
    // Empty means that no confirmation is sent.
    CommandText confirm;     // sent after a pause to each printer that took the command
};

// The pause between the language command and the confirmation line: the
// printer stores the setting before it prints again.
constexpr auto kConfirmPause = std::chrono::milliseconds(500);

// The indexes of the targets for which keep is true.
template <class Keep>
std::vector<std::size_t> Where(std::size_t n, Keep keep) {
    // The indexes come out in ascending order, so a list built from them keeps the order of the
    // targets.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep(i)) out.push_back(i);
    return out;
}

// Entry k of the result is all[which[k]]. Run relies on this to lead a result for the shortened
// list back to its target. Each index must be below all.size().
template <class T>
std::vector<T> Picked(const std::vector<T>& all, const std::vector<std::size_t>& which) {
    std::vector<T> out;
    for (std::size_t i : which) out.push_back(all[i]);
    return out;
}

// Sends the command to each target and returns 0 when all took it, else 1. The steps build on each
// other: choose the targets, ask the status if wanted, send, pause and send the confirmation line,
// then count and print. With three targets of which the second is not ready, sendTo is 0, 2; if
// the first then fails, took is just 2, and result 0 of the confirmation round belongs to target
// 2.
int Run(const CommandText& bytes, const TargetOptions& o, const SendExtras& x = {}) {
    const std::vector<Target> targets = TargetsOf(o);
    const bool confirm = !x.confirm.empty();
    // Comes after TargetsOf, so a dry run still rejects wrong addresses and rates. The plain form
    // prints the bytes once, as they are the same for each target.
    if (o.dryRun) {
        if (!o.json) {
            std::printf("%s\n", HexBytes(bytes).c_str());
            if (confirm) std::printf("%s\n", HexBytes(x.confirm).c_str());
            return 0;
        }
        for (const Target& t : targets) {
            nlohmann::json j{{"target", t.label}, {"bytes", HexBytes(bytes)}, {"length", bytes.size()}};
            if (confirm) j["confirmation"] = HexBytes(x.confirm);
            std::printf("%s\n", Json(j).c_str());
        }
        return 0;
    }
    FleetLimits limits;
    limits.jobs = o.jobs;
    // The limit is in whole milliseconds: 2.5 s becomes 2500, and the largest value allowed, 3600
    // s, becomes 3600000, which fits an int.
    limits.timeoutMs = static_cast<int>(o.timeoutSeconds * 1000);
    limits.retries = o.retries;

    // This vector and the others of targets.size() are indexed by the target's place in the full
    // list, not by its place in sendTo or took.
    std::vector<SendResult> results(targets.size());
    std::vector<std::string> statusTexts(targets.size());
    std::vector<bool> toSend(targets.size(), true);
    if (x.check) {
        // Asks all targets before the first send, so a printer's state may have changed by the
        // time its turn comes.
        const std::vector<StatusResult> statuses = StatusOfAll(targets, o.jobs, limits.network);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            statusTexts[i] = StatusText(targets[i], statuses[i]);
            toSend[i] = statuses[i].ready();
            // ok stays false, which makes the target count as failed in the totals and in the
            // --failed-to file.
            if (!toSend[i]) results[i].error = "not sent: " + statusTexts[i];
        }
    }
    const std::vector<std::size_t> sendTo = Where(targets.size(), [&](std::size_t i) { return toSend[i]; });
    std::vector<int> confirmed(targets.size(), -1);  // -1 not tried, 0 failed, 1 printed
    std::vector<std::string> confirmErrors(targets.size());

    // Reads the vectors at the moment of the call, so a target's result must be stored before its
    // line is made.
    auto jsonOf = [&](std::size_t i) {
        nlohmann::json j = ResultJson(targets[i], results[i]);
        if (x.check) j["status"] = statusTexts[i];
        if (confirm) j["confirmed"] = confirmed[i] < 0 ? nlohmann::json(nullptr) : nlohmann::json(confirmed[i] == 1);
        if (confirmed[i] == 0) j["error"] = "confirmation line: " + confirmErrors[i];
        return j;
    };
    // With --json each printer's line comes as it is done; the plain lines
    // follow the input's order once all are.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!toSend[i] && o.json) std::printf("%s\n", Json(jsonOf(i)).c_str());
    // Drawn only for several printers, in plain mode and on a terminal; otherwise the object just
    // counts.
    Progress progress(sendTo.size(), !o.json && targets.size() > 1 && StderrIsTerminal());
    SendToAll(Picked(targets, sendTo), bytes, limits, [&](std::size_t k, const SendResult& r) {
        // Must be stored before jsonOf reads it on the next line.
        results[sendTo[k]] = r;
        // A printer that still gets a confirmation line is printed in the second round instead.
        // Together with the loop above, which prints those not sent to, this gives one JSON line
        // per printer.
        if (o.json && !(confirm && r.ok)) std::printf("%s\n", Json(jsonOf(sendTo[k])).c_str());
        progress.Done(r.ok);
    });
    // Has to come before the plain results, which may go to the same terminal.
    progress.Clear();

    if (confirm) {
        // A confirmation goes only to printers that took the command; the others keep -1 in
        // confirmed.
        const std::vector<std::size_t> took = Where(targets.size(), [&](std::size_t i) { return toSend[i] && results[i].ok; });
        // One pause covers the whole group, and none is made when there is nobody to confirm.
        if (!took.empty()) std::this_thread::sleep_for(kConfirmPause);
        // Uses the same limits as the first round, so the timeout and the retries apply to each
        // round separately.
        SendToAll(Picked(targets, took), x.confirm, limits, [&](std::size_t k, const SendResult& r) {
            const std::size_t i = took[k];
            confirmed[i] = r.ok ? 1 : 0;
            confirmErrors[i] = r.error;
            if (o.json) std::printf("%s\n", Json(jsonOf(i)).c_str());
        });
    }

    // A printer that took the command but not its confirmation line counts as failed.
    std::vector<SendResult> outcome = results;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const SendResult& r = results[i];
        // A value of -1 passes, because no confirmation was tried. A printer with r.ok true fails
        // here only when confirmed is 0.
        outcome[i].ok = r.ok && confirmed[i] != 0;
        if (!outcome[i].ok) ++failed;
        // The JSON lines are already out; this loop only counts for them.
        if (o.json) continue;
        const std::string label = Printable(targets[i].label);
        std::string error;
        if (r.ok) {
            std::string line = label + ": ok, " + std::to_string(r.bytes) + " bytes";
            if (confirmed[i] == 1) line += ", then the confirmation line (" + std::to_string(x.confirm.size()) + " bytes)";
            // Leaves error filled, which is what sends the target to the failure output below
            // instead of the ok line.
            if (confirmed[i] == 0) error = "the command went out, the confirmation line did not: " + Printable(confirmErrors[i]);
            if (error.empty()) std::printf("%s\n", line.c_str());
        } else {
            error = Printable(r.error);
        }
        if (error.empty()) continue;
        std::printf("%s: failed: %s\n", label.c_str(), error.c_str());
        // Standard error has it too, for a script that keeps only the results;
        // on a terminal that shows both, once is enough.
        if (!SameTerminal()) std::fprintf(stderr, "langset: %s: %s\n", label.c_str(), error.c_str());
    }
    // Gets outcome rather than results, so a printer without its confirmation line is listed too.
    // A file that cannot be written throws, and main then returns 1.
    if (!o.failedTo.empty()) WriteFailed(o.failedTo, targets, outcome);
    if (targets.size() > 1) {
        // The summary holds only fixed keys and numbers, so it needs no handling of invalid UTF-8.
        if (o.json)
            std::printf("%s\n", nlohmann::json{{"summary", {{"printers", targets.size()}, {"ok", targets.size() - failed},
                                                             {"failed", failed}}}}
                                    .dump()
                                    .c_str());
        else
            std::printf("%zu of %zu printers took the command, %zu failed\n", targets.size() - failed, targets.size(),
                        failed);
    }
    return failed == 0 ? 0 : 1;
}

// Returns null for a printer that was never reached, which Status turns into a JSON null beside
// the connection error.
const char* OutcomeName(const StatusResult& r) {
    if (!r.connected) return nullptr;
    switch (r.reading.outcome) {
        case StatusOutcome::Answered: return "answered";
        case StatusOutcome::NoAnswer: return "no answer";
        case StatusOutcome::NotAnAnswer: return "no status answer";
        case StatusOutcome::CannotRead: return "cannot read";
    }
    // Reached only by a value outside the cases above; a new outcome needs its own case, or it
    // shows as null.
    return nullptr;
}

// Asks each target for its status and prints the answers in the targets' order. Returns 0 only
// when all are ready, so a script can use it as a test before it prints.
int Status(const TargetOptions& o) {
    const std::vector<Target> targets = TargetsOf(o);
    const std::vector<StatusResult> results = StatusOfAll(targets, o.jobs);
    std::size_t ready = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const StatusResult& r = results[i];
        if (r.ready()) ++ready;
        if (o.json) {
            // status() is read only behind this test, because a reading without an answer has no
            // status words to give.
            const bool answered = r.connected && r.reading.outcome == StatusOutcome::Answered;
            nlohmann::json words = nlohmann::json::array();
            if (answered)
                for (const std::string& w : StatusWords(r.reading.status())) words.push_back(w);
            const char* outcome = OutcomeName(r);
            std::printf("%s\n", Json({{"target", targets[i].label},
                                      {"line", targets[i].line > 0 ? nlohmann::json(targets[i].line) : nlohmann::json(nullptr)},
                                      {"ready", r.ready()},
                                      {"answer", outcome ? nlohmann::json(outcome) : nlohmann::json(nullptr)},
                                      {"status", answered ? words : nlohmann::json(nullptr)},
                                      {"bytes", AnswerBytes(r.reading)},
                                      {"text", StatusText(targets[i], r)},
                                      {"error", r.connected ? nlohmann::json(nullptr) : nlohmann::json(r.error)}})
                                    .c_str());
        } else {
            // Made printable because a label or a text from outside may hold control characters.
            std::printf("%s: %s\n", Printable(targets[i].label).c_str(), Printable(StatusText(targets[i], r)).c_str());
        }
    }
    if (targets.size() > 1) {
        if (o.json)
            std::printf("%s\n", nlohmann::json{{"summary", {{"printers", targets.size()}, {"ready", ready},
                                                             {"not_ready", targets.size() - ready}}}}
                                    .dump()
                                    .c_str());
        else
            std::printf("%zu of %zu printers ready\n", ready, targets.size());
    }
    return ready == targets.size() ? 0 : 1;
}

// The window's name of a device path: COM1 for /dev/ttyS0, LPT1 for /dev/lp0.
std::string PortNameOf(const std::string& path) {
#ifdef _WIN32
    return IsSerialPortName(path) || IsParallelPortName(path) ? path : std::string();
#else
    // The table only leads from name to path, so each name is tried until one resolves to this
    // path. The first match wins; without one the result is empty, shown as null in JSON and as a
    // dash in the table.
    const PortNames names = PortNames::Default();
    for (const char* name : {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6"})
        if (names.Resolve(name) == path) return name;
    return {};
#endif
}

// For fields where an empty string means that nothing is known.
nlohmann::json OrNull(const std::string& s) { return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(s); }

// Finding no devices is not a failure: the result is 0 either way.
int Ports(bool json) {
    const std::vector<FoundPort> ports = DiscoverPorts();
    // Handled before the check for an empty list, so that JSON readers get an empty array and not
    // a sentence. Vendor and model stay strings even when empty; the fields passed through OrNull
    // become null.
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const FoundPort& p : ports)
            list.push_back({{"path", p.path},
                            {"kind", p.kind},
                            {"name", OrNull(PortNameOf(p.path))},
                            {"vendor", p.vendor},
                            {"model", p.model},
                            {"usb", OrNull(p.usbId)},
                            {"serial_number", OrNull(p.serialNumber)},
                            {"by_id", OrNull(p.byId)},
                            {"alias", OrNull(p.alias)},
                            {"group", OrNull(p.group)},
                            {"can_open", p.canOpen},
                            {"console", p.console}});
        std::printf("%s\n", Json(list).c_str());
        return 0;
    }
    if (ports.empty()) {
        std::printf("no serial or printer devices found\n");
        return 0;
    }
    std::printf("%-16s %-8s %-5s %-4s %-9s %s\n", "DEVICE", "KIND", "NAME", "OPEN", "GROUP", "DETAILS");
    for (const FoundPort& p : ports) {
        std::vector<std::string> details;
        std::string what = p.vendor;
        // The blank goes in only between two parts: without a vendor the model stands alone.
        if (!p.model.empty()) what += (what.empty() ? "" : " ") + p.model;
        if (!what.empty()) details.push_back(what);
        if (!p.usbId.empty()) details.push_back("USB " + p.usbId);
        if (!p.serialNumber.empty()) details.push_back("serial number " + p.serialNumber);
        if (!p.byId.empty()) details.push_back(p.byId);
        if (!p.alias.empty()) details.push_back(p.alias);
        if (p.console) details.push_back("the system console");
        std::string joined;
        // Puts a comma before each detail but the first.
        for (const std::string& d : details) joined += (joined.empty() ? "" : ", ") + d;
        const std::string name = PortNameOf(p.path);
        const std::string line = Format("%-16s %-8s %-5s %-4s %-9s %s", Printable(p.path).c_str(), p.kind.c_str(),
                                        name.empty() ? "-" : name.c_str(), p.canOpen ? "yes" : "no",
                                        p.group.empty() ? "-" : Printable(p.group).c_str(), Printable(joined).c_str());
        // Cuts the blanks that padding leaves at the end when a device has no details.
        std::printf("%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
    }
    return 0;
}

// Returns 0 when at least one address took the connection, even if none gave a status answer, and
// 1 when none did.
int DiscoverRange(const std::string& cidr, int port, bool json, const std::string& outFile) {
    const auto hosts = HostsOf(cidr);
    // Thrown before any connection is tried; main reports it as a usage error. The widest range
    // accepted, a /16, gives 65536 - 2 = 65534 hosts.
    if (!hosts) throw UsageError("'" + cidr + "' is no IPv4 range from /16 to /32, such as 192.168.1.0/24");
    const std::vector<Found> found = Discover(*hosts, port);
    for (const Found& f : found) {
        if (json)
            std::printf("%s\n", Json({{"address", f.address},
                                      {"printer", f.status >= 0},
                                      {"status", f.status >= 0 ? nlohmann::json(f.status) : nlohmann::json(nullptr)}})
                                    .c_str());
        else if (f.status >= 0)
            std::printf("%-22s printer (status %02X)\n", f.address.c_str(), static_cast<unsigned>(f.status));
        else
            std::printf("%-22s port open, no status answer\n", f.address.c_str());
    }
    if (!json) std::printf("%zu of %zu addresses take connections on port %d\n", found.size(), hosts->size(), port);
    if (!outFile.empty()) {
        std::vector<std::string> addresses;
        // Includes open ports without a status answer, whose status is -1; they may be something
        // other than a printer, so the list can be wider than the printers shown.
        for (const Found& x : found) addresses.push_back(x.address);
        WriteAddressFile(outFile, "found on " + cidr + ", port " + std::to_string(port), addresses);
    }
    return found.empty() ? 1 : 0;
}

// Reads standard input for no name or for a dash, else the file.
int DecodeFile(const std::string& file) {
    bool written = false;
    if (file.empty() || file == "-") {
        written = DecodeStream(std::cin, stdout);
    } else {
        // Binary mode matters on Windows, where text mode would change line ends and stop at a
        // 0x1A byte. Standard input is switched to binary at the start of main for the same
        // reason.
        std::ifstream in(file, std::ios::binary);
        if (!in) throw UsageError("cannot read '" + file + "'");
        written = DecodeStream(in, stdout);
    }
    return written ? 0 : 1;  // main reports the output error
}

// Any name not listed counts as online. The --status option in main admits only its own list of
// names, so a new state has to be added in both places, or it is played as online.
PrinterState StateNamed(const std::string& name) {
    if (name == "offline") return PrinterState::Offline;
    if (name == "paper-out") return PrinterState::PaperOut;
    if (name == "cover-open") return PrinterState::CoverOpen;
    return PrinterState::Online;
}

// A value of 0 or more, said in a few words.
std::string NotNegative(const std::string& text) {
    // Follows CLI11's rule for validators: an empty string accepts the value, any other text is
    // the error message.
    try {
        std::size_t used = 0;
        // The length check rejects text after the number: for 12x stoll reads 12 and sets used to
        // 2, while the size is 3. Text without a number, or one too large, throws and ends in the
        // message below.
        if (std::stoll(text, &used) >= 0 && used == text.size()) return {};
    } catch (const std::exception&) {
    }
    return "must be 0 or more";
}

}  // namespace

// Declares the subcommands, parses the arguments and runs the one chosen. The result is 0 for
// success, 1 when the work or the output failed and 2 for a wrong command line.
int main(int argc, char** argv) {
#ifdef _WIN32
    // Results and messages are UTF-8; decode reads its bytes unchanged.
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdin), _O_BINARY);
#else
    // A printer device or a pipe whose reader left must fail as a write error
    // ("I/O error 32"), not end the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    CLI::App app{"Sets the character-set language of 80 mm thermal receipt printers and sends their service commands.",
                 "langset"};
    app.set_version_flag("--version", "langset " LANGSET_VERSION);
    // Makes a call without a subcommand a parse error.
    app.require_subcommand(1);

    // These variables are bound to the options by reference and filled by the parse, so they must
    // stay in scope until then and are read only after it.
    TargetOptions target;
    std::string language, setting, value, print, decodeFile, tcp, cidr, discoverOut;
    int discoverPort = kRawPrintPort;
    bool discoverJson = false;
    bool portsJson = false, pty = false;
    int count = 0;
    int idleSeconds = 10;
    std::string emulatedStatus = "online";

    CLI::App* discover = app.add_subcommand("discover", "find raw-printing printers in an address range");
    discover->add_option("CIDR", cidr, "an IPv4 range, /16 to /32, such as 192.168.1.0/24")->required();
    // Here --port is a TCP port number, unlike the device name that the sending commands take
    // under the same option.
    discover->add_option("--port", discoverPort, "the raw printing port")->capture_default_str()->check(CLI::Range(1, 65535));
    discover->add_flag("--json", discoverJson, "one JSON object per address found");
    discover->add_option("-o,--output", discoverOut, "write the addresses found to FILE, in --ip-file form");

    CLI::App* lang = app.add_subcommand("language", "set the printer's language");
    lang->add_option("LANGUAGE", language, "gb18030 or big5")->required();
    AddTargetOptions(lang, target);
    bool confirm = false, check = false;
    lang->add_flag("--confirm", confirm, "then print the language's name in the new code page, to see that it took");
    lang->add_flag("--check", check, "ask the status first; send nothing to a printer that is not ready");

    CLI::App* status = app.add_subcommand("status", "ask printers whether they are ready");
    AddConnectionOptions(status, target);

    CLI::App* set = app.add_subcommand("set", "change a printer setting");
    set->add_option("SETTING", setting,
                    "short-tear, bias-zero (on|off), tear-interval (0.5s..3s), receipt-length, mark-width, print-start, "
                    "cut-position (MM)")
        ->required();
    set->add_option("VALUE", value, "the setting's value")->required();
    AddTargetOptions(set, target);

    CLI::App* prn = app.add_subcommand("print", "print a test page");
    prn->add_option("WHAT", print, "test, cut, sample or user-char")->required();
    AddTargetOptions(prn, target);

    CLI::App* ports = app.add_subcommand("ports", "list the serial and printer devices present");
    ports->add_flag("--json", portsJson, "print a JSON array");

    CLI::App* decode = app.add_subcommand("decode", "print the commands a byte stream holds");
    // Optional: left empty it makes DecodeFile read standard input.
    decode->add_option("FILE", decodeFile, "file to read; standard input when none");

    CLI::App* emulate = app.add_subcommand("emulate", "play a printer that reports what it receives");
    auto* tcpOpt = emulate->add_option("--tcp", tcp, "listen on HOST:PORT");
    auto* ptyOpt = emulate->add_flag("--pty", pty, "open a pseudo-terminal and print its path");
    // Giving both is a parse error; giving neither is found only after the parse, in the last
    // emulate branch.
    tcpOpt->excludes(ptyOpt);
    // The emulators take 0 as no limit, hence a check that admits it and rejects negative counts.
    emulate->add_option("--count", count, "stop after this many connections or sessions (0: never)")
        ->check(CLI::Validator(NotNegative, "N>=0"));
    emulate->add_option("--status", emulatedStatus, "the state the status requests are answered with")
        ->capture_default_str()
        ->check(CLI::IsMember({"online", "offline", "paper-out", "cover-open"}));
    emulate->add_option("--idle", idleSeconds, "cut a TCP connection off after this many silent seconds")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));

    // CLI11 reports help and version requests as exceptions derived from ParseError. They must be
    // caught before it, or asking for help would end as an error with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "langset: %s\nRun 'langset --help' for usage.\n", Printable(e.what()).c_str());
        return 2;
    }

    int code = 2;
    try {
        // A subcommand converts to true when it was given on the command line.
        if (*lang) {
            SendExtras extras;
            extras.check = check;
            // The confirmation and the command are both built before Run starts, so a language
            // rejected while building them ends the run with nothing sent.
            if (confirm) extras.confirm = LanguageConfirmation(LanguageIndex(language));
            code = Run(LanguageOperation(language), target, extras);
        } else if (*status) {
            code = Status(target);
        }
        else if (*set) code = Run(SetOperation(setting, value), target);
        else if (*prn) code = Run(PrintOperation(print), target);
        else if (*ports) code = Ports(portsJson);
        else if (*decode) code = DecodeFile(decodeFile);
        else if (*discover) code = DiscoverRange(cidr, discoverPort, discoverJson, discoverOut);
#ifdef _WIN32
        else if (*emulate && pty) throw UsageError("emulate --pty is not available on Windows; use --tcp HOST:PORT");
#else
        else if (*emulate && pty) code = EmulatePty(count, StateNamed(emulatedStatus), stdout);
#endif
        else if (*emulate && !tcp.empty()) code = EmulateTcp(tcp, count, idleSeconds, StateNamed(emulatedStatus), stdout);
        else if (*emulate) throw UsageError("emulate needs --tcp HOST:PORT or --pty");
    } catch (const UsageError& e) {
        // Code 2 tells a script that the call itself was wrong; the handler below returns 1 for a
        // run that failed.
        std::fprintf(stderr, "langset: %s\nRun 'langset --help' for usage.\n", Printable(e.what()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "langset: %s\n", Printable(e.what()).c_str());
        return 1;
    }
    // What was printed must have reached its reader (a full disk, a closed pipe).
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Replaces the command's own result: even if all printers took the command, a lost report
        // returns 1.
        std::fprintf(stderr, "langset: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return code;
}
