/*
 * Turns a port name, a network address or an address file into what a command is sent to.
 * PortTarget decides by the form of the name first and looks at the device only for a path.
 * ReadAddressFile reads in blocks but collects lines byte by byte, and one closure strips, checks
 * and stores each finished line. Input that breaks a rule ends in a UsageError, so a caller gets
 * the whole list or none of it.
 */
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
    // Past this test a character other than a blank exists, so find_last_not_of below finds one
    // too.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

Target PortTarget(const std::string& port, const std::string& baud, bool examine) {
    const PortNames names = PortNames::Default();
    if (IsParallelPortName(port)) return {port, PrinterDevice{names.Resolve(port)}};
    if (IsSerialPortName(port)) return {port, SerialPort{names.Resolve(port), baud}};
    if (IsDevicePath(port)) {
        // examine is tested first, so a dry run does not query the device; a terminal's path then
        // yields a PrinterDevice.
        if (examine && KindOfDevice(port) == DeviceKind::Terminal) return {port, SerialPort{port, baud}};
        return {port, PrinterDevice{port}};
    }
#ifdef _WIN32
    throw UsageError("--port takes LPT1 ... LPT3, COM1 ... COM256 or a device path such as \\\\.\\COM10, not '" + port + "'");
#else
    throw UsageError("--port takes LPT1, LPT2, COM1 ... COM6 or a device path such as /dev/ttyUSB0, not '" + port + "'");
#endif
}

Target NetworkTarget(const std::string& address) { return {address, NetworkPrinter{address}}; }

std::vector<AddressLine> ReadAddressFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read the address file '" + path + "'");
    std::vector<AddressLine> addresses;
    std::string line;
    std::size_t number = 1;
    std::size_t total = 0;
    auto fail = [&](const std::string& why) {
        throw UsageError("the address file '" + path + "', line " + std::to_string(number) + ": " + why);
    };
    auto finish = [&] {
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte-order mark
        // Without a '#' find gives npos and substr keeps the whole line; "hall # upstairs" becomes
        // "hall", and a line of comment alone becomes empty.
        const std::string text = Trim(line.substr(0, line.find('#')));
        if (text.size() > kMaxAddressText)
            fail("the address is longer than " + std::to_string(kMaxAddressText) + " characters");
        if (!text.empty()) addresses.push_back({text, number});
        line.clear();
        // Blank and comment lines count too, so the number in a message is the line's real place
        // in the file.
        ++number;
    };
    char buf[4096];
    // The last, short block makes read fail although bytes arrived; gcount lets them through.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        total += got;
        if (total > kMaxAddressFileBytes) fail("the file is larger than 16 MiB");
        for (std::size_t i = 0; i < got; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                finish();
                continue;
            }
            if (c == '\0') fail("holds a NUL byte");
            line += c;
            // Tested as the line grows, so a file without line feeds is stopped early; comment,
            // blanks and a carriage return count as well.
            if (line.size() > kMaxAddressLine) fail("longer than " + std::to_string(kMaxAddressLine) + " characters");
        }
    }
    if (in.bad()) throw UsageError("cannot read the address file '" + path + "'");
    // A last line without a line feed has not been finished by the loop.
    if (!line.empty()) finish();
    return addresses;
}

}  // namespace langset::cli
