#pragma once
// Where a command goes: one port, or a fleet of network printers.
#include <string>
#include <vector>

#include "channels/destination.h"

namespace langset::cli {

struct Target {
    std::string label;  // as the user named it
    Destination destination;
};

// A port by the window's name (LPT1, LPT2, COM1..COM6, any letter case) or by
// device path: a terminal device is a serial port, anything else a printer
// device. examine false (a dry run) leaves the path unexamined. Throws
// UsageError for anything else.
Target PortTarget(const std::string& port, const std::string& baud, bool examine = true);

Target NetworkTarget(const std::string& address);

// One address a line; blank lines and # comments skipped. Throws UsageError
// when the file cannot be read.
std::vector<std::string> ReadAddressFile(const std::string& path);

}  // namespace langset::cli
