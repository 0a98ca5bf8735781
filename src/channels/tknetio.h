#pragma once
// Our network library: one raw TCP connection to a printer's raw printing port.
// Like the printer maker's library it keeps one connection as module state.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "channels/time_limits.h"

namespace langset {

inline constexpr int kRawPrintPort = 9100;

struct NetAddress {
    std::string host;
    int port = kRawPrintPort;
};

// The longest address text: a 253-character host name, ':' and a port.
inline constexpr std::size_t kMaxAddressText = 262;

// Reads "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
// Returns nothing for an empty, over-long or malformed text.
std::optional<NetAddress> ParseNetAddress(std::string_view text);

// A host text that is an address, not a name: digits and dots (a dotted quad,
// well formed or not) or anything with a colon (IPv6). It is read as a numeric
// address only and never sent to a name server.
bool IsAddressText(std::string_view host);

inline constexpr int kCloseWaitMs = NetworkLimits{}.closeWaitMs;

// Why a connection could not be made.
enum class ConnectCause { None, BadAddress, NameNotFound, Refused, TimedOut, Unreachable, Other };

struct ConnectFailure {
    ConnectCause cause = ConnectCause::None;
    int osError = 0;  // the system's code for Unreachable and Other
};

// The cause of a failed connect() or SO_ERROR code (errno, or the Winsock code on Windows).
ConnectFailure FailureOfConnect(int osError);

// The cause in words, with the address: "connection refused by 127.0.0.1:9100",
// "connection to 10.0.0.9:9100 timed out after 5 s", "name not found: printer.lan".
std::string ConnectFailureText(const ConnectFailure& failure, std::string_view address, int connectSeconds);

// One raw connection to a printer. Each sender that may run beside others
// (a fleet send) uses a connection of its own.
class TKNetConnection {
public:
    TKNetConnection() = default;
    TKNetConnection(const TKNetConnection&) = delete;
    TKNetConnection& operator=(const TKNetConnection&) = delete;
    ~TKNetConnection() { Close(0); }

    // Connects to address within connectTimeout seconds, the name lookup
    // included; later sends may each take up to sendTimeout seconds. Returns 1
    // when connected, 0 otherwise. A connection still open from before is closed first.
    int Open(const char* address, int connectTimeout, int sendTimeout);

    // The errno of the last open's failure where the machine refused it (no
    // descriptor to be had), else 0.
    int lastError() const { return lastError_; }

    // Why the last open failed; cause None after a good one.
    const ConnectFailure& failure() const { return failure_; }

    // Waits up to timeoutMs for bytes from the printer and reads at most size
    // of them. Returns the count read, 0 when none came in time, -1 when not
    // connected or the printer closed or reset the connection.
    int Receive(char* data, int size, int timeoutMs);

    // Sends length bytes as one block. Returns the count sent, -1 when not connected.
    int Send(const char* data, int length);

    // Ends the sending side, waits up to waitMs for the printer to close its
    // side, and closes. Returns 0, or -1 when the printer reset the connection.
    int Close(int waitMs = kCloseWaitMs);

private:
#ifdef _WIN32
    unsigned long long socket_ = ~0ULL;  // the SOCKET; INVALID_SOCKET while closed
#else
    UniqueFd socket_;
#endif
    int lastError_ = 0;
    ConnectFailure failure_;
    int sendTimeoutMs_ = NetworkLimits{}.sendSeconds * 1000;
};

// The library's module-level calls, on one shared connection.
int TKNetOpen(const char* address, int connectTimeout, int sendTimeout);
int TKNetSend(const char* data, int length);
int TKNetClose(int waitMs = kCloseWaitMs);

}  // namespace langset
