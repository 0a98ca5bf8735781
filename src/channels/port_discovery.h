#pragma once
// Finds the serial and printer devices present, through udev, without opening any.
#include <string>
#include <vector>

namespace langset {

struct FoundPort {
    std::string path;    // /dev/ttyUSB0, /dev/usb/lp0 ...
    std::string kind;    // "serial" or "printer"
    std::string vendor;  // USB vendor and model where known, else empty
    std::string model;
};

// ttyS ports with hardware behind them, ttyUSB, ttyACM, usb/lp and lp devices,
// sorted by path. Empty where udev has nothing to say.
std::vector<FoundPort> DiscoverPorts();

}  // namespace langset
