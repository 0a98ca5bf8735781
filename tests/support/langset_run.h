#pragma once
// Runs the langset command line as a user does, and its emulators as the
// printers it talks to.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "support/devices.h"
#include "support/process.h"

namespace langset::test {

inline ProcessResult Langset(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), LANGSET_EXE);
    return RunProcess(args, input);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// The TCP emulator on a free loopback port, run (behind launcher, if any) in a
// thread until it ends.
class TcpEmulator {
public:
    explicit TcpEmulator(const std::vector<std::string>& options, std::vector<std::string> launcher = {}) {
        {
            LoopbackListener probe(LoopbackListener::Mode::NoListen);
            address_ = probe.address();
        }
        std::vector<std::string> argv = std::move(launcher);
        argv.insert(argv.end(), {LANGSET_EXE, "emulate", "--tcp", address_});
        argv.insert(argv.end(), options.begin(), options.end());
        thread_ = std::thread([this, argv] { result_ = RunProcess(argv); });
    }
    ~TcpEmulator() {
        if (thread_.joinable()) thread_.join();
    }
    const std::string& address() const { return address_; }

    // A connection, once the emulator listens; an invalid descriptor if it never does.
    UniqueFd Connect() const {
        const auto colon = address_.rfind(':');
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address_.substr(colon + 1))));
        for (int i = 0; i < 200; ++i) {
            UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return UniqueFd();
    }
    // What the emulator printed, once it has ended.
    ProcessResult Wait() {
        thread_.join();
        return result_;
    }

private:
    std::string address_;
    std::thread thread_;
    ProcessResult result_;
};


// The pseudo-terminal emulator, started until it has served count sessions or
// is ended by the destructor.
class PtyEmulator {
public:
    explicit PtyEmulator(const std::vector<std::string>& options) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv = {LANGSET_EXE, "emulate", "--pty"};
        argv.insert(argv.end(), options.begin(), options.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = UniqueFd(out[0]);
        text_ = ReadFor(out_.get(), 1, 5000);
        for (int i = 0; i < 50 && text_.find('\n') == std::string::npos; ++i) text_ += ReadFor(out_.get(), 1, 100);
        if (text_.rfind("port: /dev/", 0) == 0) path_ = text_.substr(6, text_.find('\n') - 6);
    }
    ~PtyEmulator() { Wait(0); }

    // The pseudo-terminal's path; empty when the emulator did not start.
    const std::string& path() const { return path_; }
    // Its exit status once Wait() saw it end by itself; -1 before, or when it had to be ended.
    int exitCode() const { return exitCode_; }

    // Waits up to ms for the emulator to end (ending it after that), and returns all it printed.
    const std::string& Wait(int ms = 5000) {
        if (pid_ <= 0) return text_;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        bool ended = true;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            text_ += ReadFor(out_.get(), 1 << 16, 20);
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);  // ours, started above
                ::waitpid(pid_, &status, 0);
                ended = false;
                break;
            }
        }
        if (ended && WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        text_ += ReadFor(out_.get(), 1 << 16, 20);
        pid_ = -1;
        return text_;
    }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    UniqueFd out_;
    std::string text_, path_;
};

}  // namespace langset::test
