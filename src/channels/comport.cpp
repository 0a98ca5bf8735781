/*
 * Holds the system-independent part of the serial component. One table ties each rate's name, enum
 * value and bits per second together, and the lookups, the name check and the name list all read
 * it, so they can't disagree. Changing the port relies on the system side's Open and Close.
 */
#include "channels/comport.h"

#include <array>

#include "base/ascii_case.h"

namespace langset {

namespace {

struct RateName {
    const char* name;
    BaudRate rate;
    unsigned bits;
};

// The 0 of "Custom" is a placeholder: BaudRateToInt returns the caller's customRate instead.
constexpr std::array<RateName, 16> kRates{{
    {"Custom", BaudRate::brCustom, 0},       {"110", BaudRate::br110, 110},
    {"300", BaudRate::br300, 300},           {"600", BaudRate::br600, 600},
    {"1200", BaudRate::br1200, 1200},        {"2400", BaudRate::br2400, 2400},
    {"4800", BaudRate::br4800, 4800},        {"9600", BaudRate::br9600, 9600},
    {"14400", BaudRate::br14400, 14400},     {"19200", BaudRate::br19200, 19200},
    {"38400", BaudRate::br38400, 38400},     {"56000", BaudRate::br56000, 56000},
    {"57600", BaudRate::br57600, 57600},     {"115200", BaudRate::br115200, 115200},
    {"128000", BaudRate::br128000, 128000},  {"256000", BaudRate::br256000, 256000},
}};

}  // namespace

BaudRate StrToBaudRate(std::string_view text) {
    for (const RateName& r : kRates)
        if (EqualIgnoringAsciiCase(text, r.name)) return r.rate;
    return BaudRate::br9600;
}

bool IsBaudRateName(std::string_view text) {
    for (const RateName& r : kRates)
        if (EqualIgnoringAsciiCase(text, r.name)) return true;
    return false;
}

std::string BaudRateNames() {
    std::string names;
    for (const RateName& r : kRates) names += (names.empty() ? "" : ", ") + std::string(r.name);
    return names;
}

// The same on every system: the open and close of each system's side do the work.
TComPort::~TComPort() { CloseDevice(); }

// The same path returns early and leaves an open port undisturbed. If closing or reopening raises
// an EComPort, the port ends up closed with the new path already stored.
void TComPort::SetPort(const std::string& devicePath) {
    if (devicePath == port_) return;
    port_ = devicePath;
    if (Connected()) {
        Close();
        Open();
    }
}

unsigned BaudRateToInt(BaudRate rate, unsigned customRate) {
    for (const RateName& r : kRates)
        if (r.rate == rate) return r.rate == BaudRate::brCustom ? customRate : r.bits;
    return 9600;
}

}  // namespace langset
