#pragma once
// Finds raw-printing printers in an IPv4 address range.
#include <optional>
#include <string>
#include <vector>

namespace langset::cli {

struct Found {
    std::string address;  // as an --ip-file line: "host", or "host:port" off port 9100
    int status = -1;      // the answer to the status request: a printer; -1 for an open port that said nothing
};

// The host addresses of an IPv4 range "a.b.c.d/n", n from 16 to 32 (at most
// 65536 addresses; the network and broadcast addresses left out below /31).
// Nothing for a text that is no such range.
std::optional<std::vector<std::string>> HostsOf(const std::string& cidr);

// Connects to port on every host, side by side, within a short connect limit;
// asks each that takes the connection for its status. In the hosts' order.
std::vector<Found> Discover(const std::vector<std::string>& hosts, int port);

}  // namespace langset::cli
