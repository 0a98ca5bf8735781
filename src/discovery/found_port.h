#pragma once
// A serial or printer device found on the machine.
#include <string>

namespace langset {

struct FoundPort {
    std::string path;    // /dev/ttyUSB0, /dev/usb/lp0 ...
    std::string kind;    // "serial" or "printer"
    std::string vendor;  // USB vendor and model where known, else empty
    std::string model;
};

}  // namespace langset
