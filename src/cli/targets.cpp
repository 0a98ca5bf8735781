#include "cli/targets.h"

#include <fstream>
#include <iterator>

#include "cli/operations.h"
#include "commands/ascii_case.h"

namespace langset::cli {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

Target PortTarget(const std::string& port, const std::string& baud) {
    for (int i = 0; i < kEthernetItem; ++i)
        if (EqualIgnoringAsciiCase(port, kPortItems[i])) return {port, {i, port, baud, {}}};
    if (IsDevicePath(port)) return {port, {kEthernetItem + 1, port, baud, {}}};
    throw UsageError("--port takes LPT1, LPT2, COM1 ... COM6 or a device path such as /dev/ttyUSB0, not '" + port + "'");
}

Target NetworkTarget(const std::string& address) { return {address, {kEthernetItem, "Ethernet", {}, address}}; }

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
