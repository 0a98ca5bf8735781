#include <algorithm>
#include <cstring>
#include <libudev.h>
#include <memory>

#include "discovery/port_discovery.h"

namespace langset {

namespace {

// udev's handles, released by their own unref calls.
template <class T, T* (*Unref)(T*)>
struct Unreffer {
    void operator()(T* p) const { Unref(p); }
};
using Udev = std::unique_ptr<udev, Unreffer<udev, udev_unref>>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, Unreffer<udev_enumerate, udev_enumerate_unref>>;
using UdevDevice = std::unique_ptr<udev_device, Unreffer<udev_device, udev_device_unref>>;

std::string Value(const char* s) { return s ? std::string(s) : std::string(); }

bool Starts(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// The vendor and model: udev's database first, else the USB device's own attributes.
void DescribeUsb(udev_device* dev, FoundPort& port) {
    port.vendor = Value(udev_device_get_property_value(dev, "ID_VENDOR_FROM_DATABASE"));
    if (port.vendor.empty()) port.vendor = Value(udev_device_get_property_value(dev, "ID_VENDOR"));
    port.model = Value(udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE"));
    if (port.model.empty()) port.model = Value(udev_device_get_property_value(dev, "ID_MODEL"));
    if (!port.vendor.empty() && !port.model.empty()) return;
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        if (port.vendor.empty()) port.vendor = Value(udev_device_get_sysattr_value(usb, "manufacturer"));
        if (port.model.empty()) port.model = Value(udev_device_get_sysattr_value(usb, "product"));
    }
}

// A ttyS entry exists for every possible 8250 port; only those with a known
// UART type have hardware behind them.
bool RealSerial8250(udev_device* dev) {
    const char* type = udev_device_get_sysattr_value(dev, "type");
    return type && std::strcmp(type, "0") != 0;
}

}  // namespace

std::vector<FoundPort> DiscoverPorts() {
    std::vector<FoundPort> found;
    const Udev u(udev_new());
    if (!u) return found;
    for (const char* subsystem : {"tty", "usbmisc", "printer"}) {
        const UdevEnumerate e(udev_enumerate_new(u.get()));
        if (!e) continue;
        udev_enumerate_add_match_subsystem(e.get(), subsystem);
        udev_enumerate_scan_devices(e.get());
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
            const UdevDevice owned(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
            udev_device* dev = owned.get();
            if (!dev) continue;
            const char* name = udev_device_get_sysname(dev);
            const char* node = udev_device_get_devnode(dev);
            FoundPort port;
            bool keep = false;
            if (std::strcmp(subsystem, "tty") == 0) {
                if (Starts(name, "ttyUSB") || Starts(name, "ttyACM")) {
                    keep = true;
                    DescribeUsb(dev, port);
                } else if (Starts(name, "ttyS")) {
                    keep = RealSerial8250(dev);
                }
                port.kind = "serial";
            } else {
                keep = Starts(name, "lp");
                port.kind = "printer";
                if (keep) DescribeUsb(dev, port);
            }
            if (keep && node) {
                port.path = node;
                found.push_back(std::move(port));
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const FoundPort& a, const FoundPort& b) { return a.path < b.path; });
    return found;
}

}  // namespace langset
