#pragma once
// Finds the serial and printer devices present, through udev, without opening any.
#include <string>
#include <vector>

#include "discovery/found_port.h"

namespace langset {

// ttyS ports with hardware behind them, ttyUSB, ttyACM, the UARTs of small
// boards (ttyAMA, ttymxc, ttyO), usb/lp and lp devices, sorted by path. Empty
// where udev has nothing to say.
std::vector<FoundPort> DiscoverPorts();

// Whether the kernel's console writes to the device at path (a link such as
// /dev/serial0 is followed): bytes sent there reach the machine's own console.
bool IsSystemConsole(const std::string& path);

}  // namespace langset
