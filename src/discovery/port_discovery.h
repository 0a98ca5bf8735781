#pragma once
// Finds the serial and printer devices present, through udev, without opening any.
#include <vector>

#include "discovery/found_port.h"

namespace langset {

// ttyS ports with hardware behind them, ttyUSB, ttyACM, usb/lp and lp devices,
// sorted by path. Empty where udev has nothing to say.
std::vector<FoundPort> DiscoverPorts();

}  // namespace langset
