/*
 * Maps the selected index, range by range, to a parallel, serial, network or found-device
 * destination, and throws when no range fits.
 */
#include "form/port_choice.h"

#include "channels/errors.h"

namespace langset {

Destination DestinationOf(const PortControls& c, const PortNames& names, const std::vector<FoundPort>& found) {
    const int i = c.index;
    if (i >= 0 && i < kFirstSerialItem) return PrinterDevice{names.Resolve(c.text)};
    if (i >= kFirstSerialItem && i < kEthernetItem) return SerialPort{names.Resolve(c.text), c.baud};
    if (i == kEthernetItem) return NetworkPrinter{c.address};
    // With two found devices, indexes 9 and 10 give entries 0 and 1, while 11 reaches the throw
    // below.
    if (i >= kFirstFoundItem && static_cast<std::size_t>(i - kFirstFoundItem) < found.size()) {
        const FoundPort& port = found[static_cast<std::size_t>(i - kFirstFoundItem)];
        if (port.kind == "serial") return SerialPort{port.path, c.baud};
        return PrinterDevice{port.path};
    }
    throw ENoPortSelected();
}

}  // namespace langset
