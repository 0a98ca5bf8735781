#pragma once
// Where a command goes: one port, or a fleet of network printers.
#include <string>
#include <vector>

#include "channels/send_command.h"

namespace langset::cli {

struct Target {
    std::string label;  // as the user named it
    PortSelection selection;
};

// A port by the window's name (LPT1, LPT2, COM1..COM6, any letter case) or by
// device path. Throws UsageError for anything else.
Target PortTarget(const std::string& port, const std::string& baud);

Target NetworkTarget(const std::string& address);

// One address a line; blank lines and # comments skipped. Throws UsageError
// when the file cannot be read.
std::vector<std::string> ReadAddressFile(const std::string& path);

}  // namespace langset::cli
