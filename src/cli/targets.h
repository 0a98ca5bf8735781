#pragma once
// Where a command goes: one port, or a fleet of network printers.
#include <string>
#include <vector>

#include "channels/destination.h"
#include "channels/tknetio.h"

namespace langset::cli {

struct Target {
    std::string label;  // as the user named it
    Destination destination;
    std::size_t line = 0;  // its line in the address file; 0 for a target given otherwise
};

// An address of an address file and the line it stands on.
struct AddressLine {
    std::string address;
    std::size_t line;
};

// A port by the window's name (LPT1, LPT2, COM1..COM6, any letter case) or by
// device path: a terminal device is a serial port, anything else a printer
// device. examine false (a dry run) leaves the path unexamined. Throws
// UsageError for anything else.
Target PortTarget(const std::string& port, const std::string& baud, bool examine = true);

Target NetworkTarget(const std::string& address);

// The address file's bounds: an address text is at most kMaxAddressText
// characters, a line holds one with blanks and a comment, and no fleet file
// comes near 16 MiB.
inline constexpr std::size_t kMaxAddressLine = 1024;
inline constexpr std::size_t kMaxAddressFileBytes = 16u << 20;

// One address a line; blank lines and # comments skipped, a UTF-8 byte-order
// mark ignored. Throws UsageError naming the line for a line that is too long
// or holds a NUL byte, and for a file that cannot be read or is too large.
std::vector<AddressLine> ReadAddressFile(const std::string& path);

}  // namespace langset::cli
