#include "cli/targets.h"

#include <fstream>
#include <iterator>

#include "base/ascii_case.h"
#include "channels/device_kind.h"
#include "channels/port_names.h"
#include "cli/operations.h"

namespace langset::cli {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

Target PortTarget(const std::string& port, const std::string& baud, bool examine) {
    const PortNames names = PortNames::Default();
    for (const char* name : {"LPT1", "LPT2"})
        if (EqualIgnoringAsciiCase(port, name)) return {port, PrinterDevice{names.Resolve(port)}};
    for (const char* name : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"})
        if (EqualIgnoringAsciiCase(port, name)) return {port, SerialPort{names.Resolve(port), baud}};
    if (IsDevicePath(port)) {
        if (examine && KindOfDevice(port) == DeviceKind::Terminal) return {port, SerialPort{port, baud}};
        return {port, PrinterDevice{port}};
    }
    throw UsageError("--port takes LPT1, LPT2, COM1 ... COM6 or a device path such as /dev/ttyUSB0, not '" + port + "'");
}

Target NetworkTarget(const std::string& address) { return {address, NetworkPrinter{address}}; }

std::vector<std::string> ReadAddressFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw UsageError("cannot read the address file '" + path + "'");
    std::vector<std::string> addresses;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line.substr(0, line.find('#')));
        if (!text.empty()) addresses.push_back(text);
    }
    return addresses;
}

}  // namespace langset::cli
