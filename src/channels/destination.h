#pragma once
// Where a command goes, in types: each edge (the window, the command line)
// builds one, and nothing below it sees a list position.
#include <string>
#include <variant>

namespace langset {

// A printer device written as a file: a parallel port, a USB printer.
struct PrinterDevice {
    std::string path;
};

// A serial port and the rate text it is to run at (looked up by the component).
struct SerialPort {
    std::string path;
    std::string baud;
    bool rtsCts = true;  // false: no handshake lines (three-wire cables)
};

// A printer on the network: its address text, "host", "host:port" or "[v6]:port".
struct NetworkPrinter {
    std::string address;
};

using Destination = std::variant<PrinterDevice, SerialPort, NetworkPrinter>;

// The device a destination opens; empty for a network printer.
inline std::string DevicePathOf(const Destination& to) {
    if (const auto* d = std::get_if<PrinterDevice>(&to)) return d->path;
    if (const auto* s = std::get_if<SerialPort>(&to)) return s->path;
    return {};
}

}  // namespace langset
