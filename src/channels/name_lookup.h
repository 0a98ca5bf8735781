#pragma once
// The network library's name lookups, for its operating-system sides.
#include <memory>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

#include "channels/deadline.h"
#include "channels/tknetio.h"

namespace langset {

using AddrList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// The addresses of host: an address text is read as such and nothing else; a
// name is looked up within the deadline. Empty when there are none.
AddrList ResolveWithin(const std::string& host, int port, Clock::time_point deadline);

// The addresses to try for an address text, looked up within the deadline;
// empty, with failure saying why, for a malformed text, a name that does not
// resolve, or a lookup the deadline cut short.
AddrList AddressesOf(const char* address, Clock::time_point deadline, ConnectFailure& failure);

// The system's words for a socket error code (errno, or the Winsock code on Windows).
std::string SystemErrorText(int osError);

// Names under the reserved "invalid" domain never resolve; no query is sent for them.
bool IsReservedInvalid(std::string_view host);

}  // namespace langset
