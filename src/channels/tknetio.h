#pragma once
// Our network library: one raw TCP connection to a printer's raw printing port.
// Like the printer maker's library it keeps one connection as module state.
#include <optional>
#include <string>
#include <string_view>

namespace langset {

inline constexpr int kRawPrintPort = 9100;

struct NetAddress {
    std::string host;
    int port = kRawPrintPort;
};

// Reads "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
// Returns nothing for an empty, over-long or malformed text.
std::optional<NetAddress> ParseNetAddress(std::string_view text);

// Connects to address within connectTimeout seconds; later sends may each take
// up to sendTimeout seconds. Returns 1 when connected, 0 otherwise. A
// connection still open from before is closed first.
int TKNetOpen(const char* address, int connectTimeout, int sendTimeout);

// Sends length bytes as one block. Returns the count sent, -1 when not connected.
int TKNetSend(const char* data, int length);

// Ends the sending side, waits up to waitMs for the printer to close its side,
// and closes. Returns 0, or -1 when the printer reset the connection.
inline constexpr int kCloseWaitMs = 500;
int TKNetClose(int waitMs = kCloseWaitMs);

}  // namespace langset
