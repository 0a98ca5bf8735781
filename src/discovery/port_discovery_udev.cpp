/*
 * Enumerates the tty, usbmisc and printer devices udev knows, keeps those whose kernel name marks
 * them as usable ports, and describes each in a FoundPort. DiscoverPorts reads the console names
 * first, then passes each kept device through helpers that fill in its USB identity, links and
 * access rights. IsSystemConsole uses the same console list but matches by device number, since it
 * is given a path and not a kernel name. Each of the two makes its own udev context, so no state
 * survives a call.
 */
#include <algorithm>
#include <cstring>
#include <grp.h>
#include <libudev.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// udev answers null for a property or attribute that is absent, and a std::string must not be
// built from null. Callers therefore see absent and empty as the same thing.
std::string Value(const char* s) { return s ? std::string(s) : std::string(); }

bool Starts(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// The vendor and model: udev's database first, else the USB device's own attributes.
void DescribeUsb(udev_device* dev, FoundPort& port) {
    // Vendor and model fall back separately, so one may come from the database and the other from
    // the device itself.
    port.vendor = Value(udev_device_get_property_value(dev, "ID_VENDOR_FROM_DATABASE"));
    if (port.vendor.empty()) port.vendor = Value(udev_device_get_property_value(dev, "ID_VENDOR"));
    port.model = Value(udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE"));
    if (port.model.empty()) port.model = Value(udev_device_get_property_value(dev, "ID_MODEL"));
    if (!port.vendor.empty() && !port.model.empty()) return;
    // The parent is borrowed from dev and lives as long as it does. It must not be put in a
    // UdevDevice, which would release a reference nobody took.
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        if (port.vendor.empty()) port.vendor = Value(udev_device_get_sysattr_value(usb, "manufacturer"));
        if (port.model.empty()) port.model = Value(udev_device_get_sysattr_value(usb, "product"));
    }
}

// The USB device's vendor:product and serial number.
void IdentifyUsb(udev_device* dev, FoundPort& port) {
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    // Without a USB parent, as for an on-board UART, usbId and serialNumber stay empty.
    if (!usb) return;
    const std::string vendor = Value(udev_device_get_sysattr_value(usb, "idVendor"));
    const std::string product = Value(udev_device_get_sysattr_value(usb, "idProduct"));
    // Both halves or nothing: "067b" and "2303" give "067b:2303", while a lone half leaves usbId
    // empty.
    if (!vendor.empty() && !product.empty()) port.usbId = vendor + ":" + product;
    port.serialNumber = Value(udev_device_get_property_value(dev, "ID_SERIAL_SHORT"));
    if (port.serialNumber.empty()) port.serialNumber = Value(udev_device_get_sysattr_value(usb, "serial"));
}

// The links udev made for the node: the stable by-id name, a board's alias.
void ReadLinks(udev_device* dev, FoundPort& port) {
    auto take = [&](const std::string& name) {
        // rfind from position 0 can match only at the start, so this is a prefix test. The first
        // match is kept, which lets the same links be offered twice without changing the result.
        if (name.rfind("/dev/serial/by-id/", 0) == 0 && port.byId.empty()) port.byId = name;
        if ((name == "/dev/serial0" || name == "/dev/serial1") && port.alias.empty()) port.alias = name;
    };
    udev_list_entry* link = nullptr;
    udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(dev)) take(Value(udev_list_entry_get_name(link)));
    // The same links as the device's property, where the database is not at hand.
    std::istringstream links(Value(udev_device_get_property_value(dev, "DEVLINKS")));
    // DEVLINKS holds the links separated by spaces, so reading word by word yields one path at a
    // time.
    for (std::string name; links >> name;) take(name);
}

// Who may use the node, found without opening it.
void ReadAccess(const char* node, FoundPort& port) {
    struct stat st {};
    if (::stat(node, &st) == 0) {
        group entry{};
        group* g = nullptr;
        char buf[4096];
        // The name g points to lies in buf, so it is copied before buf goes away. A group ID
        // without an entry returns 0 with g null, hence the second test; the number, such as "20",
        // is then shown instead. If stat fails, group stays empty.
        if (::getgrgid_r(st.st_gid, &entry, buf, sizeof buf, &g) == 0 && g) port.group = g->gr_name;
        else port.group = std::to_string(st.st_gid);
    }
    // access answers for the real user ID and only for this moment; a later open can still fail,
    // for instance when the device is unplugged.
    port.canOpen = ::access(node, R_OK | W_OK) == 0;
}

// The kernel names of the devices its console writes to ("tty0 ttyS0").
std::vector<std::string> ConsoleNames(udev* u) {
    std::vector<std::string> names;
    const UdevDevice console(udev_device_new_from_subsystem_sysname(u, "tty", "console"));
    // With no console device the list is empty, and no port is then marked as a console.
    if (!console) return names;
    std::istringstream active(Value(udev_device_get_sysattr_value(console.get(), "active")));
    for (std::string name; active >> name;) names.push_back(name);
    return names;
}

// A ttyS entry exists for every possible 8250 port; only those with a known
// UART type have hardware behind them.
bool RealSerial8250(udev_device* dev) {
    const char* type = udev_device_get_sysattr_value(dev, "type");
    // Type "0" is the kernel's unknown UART. A missing attribute counts as no hardware too.
    return type && std::strcmp(type, "0") != 0;
}

}  // namespace

std::vector<FoundPort> DiscoverPorts() {
    std::vector<FoundPort> found;
    const Udev u(udev_new());
    if (!u) return found;
    // Read once, before the loops, because the same list serves every port.
    const std::vector<std::string> console = ConsoleNames(u.get());
    for (const char* subsystem : {"tty", "usbmisc", "printer"}) {
        const UdevEnumerate e(udev_enumerate_new(u.get()));
        if (!e) continue;
        udev_enumerate_add_match_subsystem(e.get(), subsystem);
        udev_enumerate_scan_devices(e.get());
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
            // The list entry carries just the sysfs path, so the device is looked up from it. name
            // and node below belong to this object and are valid only until the end of the turn.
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
                } else if (Starts(name, "ttyAMA") || Starts(name, "ttymxc") || Starts(name, "ttyO")) {
                    keep = true;  // the UARTs of small boards: always hardware
                }
                port.kind = "serial";
            } else {
                keep = Starts(name, "lp");
                port.kind = "printer";
                if (keep) DescribeUsb(dev, port);
            }
            // A device can exist in sysfs without a node in /dev; it has no path to open and is
            // left out.
            if (keep && node) {
                port.path = node;
                IdentifyUsb(dev, port);
                ReadLinks(dev, port);
                ReadAccess(node, port);
                // The console list holds kernel names, so "ttyS0" is compared here, not
                // "/dev/ttyS0".
                port.console = std::find(console.begin(), console.end(), name) != console.end();
                found.push_back(std::move(port));
            }
        }
    }
    // Plain string order: /dev/ttyUSB10 comes before /dev/ttyUSB2.
    std::sort(found.begin(), found.end(), [](const FoundPort& a, const FoundPort& b) { return a.path < b.path; });
    return found;
}

bool IsSystemConsole(const std::string& path) {
    // By device number, so that links (/dev/serial0) lead to their device.
    struct stat st {};
    // st_rdev, used below, has a meaning only for device nodes, so a missing path or a regular
    // file is answered with false first.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const Udev u(udev_new());
    if (!u) return false;
    for (const std::string& name : ConsoleNames(u.get())) {
        // sysfs's "major:minor" of the device, as every tty has it.
        const UdevDevice dev(udev_device_new_from_subsystem_sysname(u.get(), "tty", name.c_str()));
        // For /dev/ttyS0, major 4 and minor 64 give "4:64". A missing attribute becomes an empty
        // string, which equals no such pair.
        if (dev && Value(udev_device_get_sysattr_value(dev.get(), "dev")) ==
                       std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)))
            return true;
    }
    return false;
}

}  // namespace langset
