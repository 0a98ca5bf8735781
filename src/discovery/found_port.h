#pragma once
// A serial or printer device found on the machine.
#include <string>

namespace langset {

struct FoundPort {
    std::string path;    // /dev/ttyUSB0, /dev/usb/lp0 ...
    std::string kind;    // "serial" or "printer"
    std::string vendor;  // USB vendor and model where known, else empty
    std::string model;
    std::string usbId;   // USB vendor:product, "067b:2303"; empty for other devices
    std::string serialNumber;  // the USB device's serial number where it has one
    std::string byId;    // its /dev/serial/by-id link, the name that stays when the adapter moves
    std::string alias;   // a board's fixed name for it, /dev/serial0
    std::string group;   // the group that owns the device node
    bool canOpen = false;  // this user may read and write it now
    bool console = false;  // the kernel's console writes here: bytes sent go to the system console
};

}  // namespace langset
