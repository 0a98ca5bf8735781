#pragma once
// Tells a terminal device (a serial port, USB serial adapter, pseudo-terminal)
// from a printer device, for ports given by path.
#include <string>

namespace langset {

enum class DeviceKind { Terminal, Printer };

// The kind of an existing device path. Throws EInOutError for a path that does
// not exist or cannot be examined; nothing is ever created.
DeviceKind KindOfDevice(const std::string& path);

}  // namespace langset
