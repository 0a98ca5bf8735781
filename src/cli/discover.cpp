/*
 * Expands an IPv4 range into host addresses, then sends the status request to all of them through
 * the fleet's event loop. HostsOf checks the text and gives dotted strings; Discover adds the
 * port, collects one status per index and keeps the hosts that took the connection. Both lists
 * share one index, which is what keeps the result in the hosts' order.
 */
#include "cli/discover.h"

#include <cstdint>
#include <cstdio>

#include "channels/network_fleet.h"
#include "channels/tknetio.h"
#include "commands/status_request.h"

namespace langset::cli {

namespace {

// An address nobody holds often gives no refusal at all, so this limit is what ends the attempt.
constexpr int kDiscoverConnectSeconds = 1;
constexpr int kAnswerMs = 500;

std::optional<std::uint32_t> Ipv4(const std::string& text) {
    unsigned a, b, c, d;
    char end;
    // The %c must stay unread: a count of 5 means text follows the fourth number.
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &end) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return std::nullopt;
    // sscanf skips blanks and takes a sign before a number; this rejects both.
    if (text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

std::string Dotted(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

}  // namespace

std::optional<std::vector<std::string>> HostsOf(const std::string& cidr) {
    const std::size_t slash = cidr.find('/');
    if (slash == std::string::npos || slash + 1 >= cidr.size() || cidr.size() - slash > 3) return std::nullopt;
    const std::string bits = cidr.substr(slash + 1);
    if (bits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int n = std::stoi(bits);
    const auto base = Ipv4(cidr.substr(0, slash));
    if (!base || n < 16 || n > 32) return std::nullopt;
    const std::uint32_t mask = n == 32 ? 0xFFFFFFFFu : ~((1u << (32 - n)) - 1);
    const std::uint32_t first = *base & mask, last = first | ~mask;
    std::vector<std::string> hosts;
    for (std::uint64_t a = first; a <= last; ++a) {
        if (n <= 30 && (a == first || a == last)) continue;  // the network and broadcast addresses
        hosts.push_back(Dotted(static_cast<std::uint32_t>(a)));
    }
    return hosts;
}

std::vector<Found> Discover(const std::vector<std::string>& hosts, int port) {
    std::vector<std::string> addresses;
    for (const std::string& h : hosts) addresses.push_back(h + ":" + std::to_string(port));
    FleetLimits limits;
    limits.network.connectSeconds = kDiscoverConnectSeconds;
    limits.answerMs = kAnswerMs;
    std::vector<int> status(hosts.size(), -2);  // -2: nothing listens
    SendToPrinters(addresses, PrinterStatusRequest(), limits, [&](std::size_t i, const FleetResult& r) {
        if (!r.ok) return;
        status[i] = r.answer >= 0 && IsStatusAnswer(static_cast<std::uint8_t>(r.answer)) ? r.answer : -1;
    });
    std::vector<Found> found;
    for (std::size_t i = 0; i < hosts.size(); ++i)
        if (status[i] != -2) found.push_back({port == kRawPrintPort ? hosts[i] : addresses[i], status[i]});
    return found;
}

}  // namespace langset::cli
