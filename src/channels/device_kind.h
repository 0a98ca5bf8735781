#pragma once
// Tells a terminal device (a serial port, USB serial adapter, pseudo-terminal)
// from a printer device, for ports given by path.
#include <string>

namespace langset {

enum class DeviceKind { Terminal, Printer };

// The kind of a device path, found without raising a serial port's modem lines.
// A path that does not exist or cannot be examined counts as a printer device,
// whose channel then reports the failure in its own words; nothing is created.
DeviceKind KindOfDevice(const std::string& path);

}  // namespace langset
