/*
 * Recognises port names and maps them to device paths. One parser, PortNumber, answers both name
 * checks, with limits that depend on the platform. The map is separate: Set and Resolve both
 * upper-case the name, so lookups ignore case, and Set accepts names the parser would refuse.
 */
#include "channels/port_names.h"

#include "base/ascii_case.h"

namespace langset {

namespace {

#ifdef _WIN32
constexpr int kSerialPorts = 256;
constexpr int kParallelPorts = 3;
#else
constexpr int kSerialPorts = 6;
constexpr int kParallelPorts = 2;
#endif

// The number n of a name "<prefix>n", 1..most, written without leading zeros; 0 otherwise.
int PortNumber(std::string_view name, std::string_view prefix, int most) {
    // At least one and at most three digits may follow the prefix, which also keeps n far from
    // overflow.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 3) return 0;
    if (!EqualIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.front() == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    // With most at 6, "com6" gives 6 while "COM7" gives 0.
    return n <= most ? n : 0;
}

}  // namespace

bool IsSerialPortName(std::string_view name) { return PortNumber(name, "COM", kSerialPorts) != 0; }
bool IsParallelPortName(std::string_view name) { return PortNumber(name, "LPT", kParallelPorts) != 0; }

PortNames PortNames::Default() {
    PortNames names;
#ifdef _WIN32
    for (int i = 1; i <= kParallelPorts; ++i) names.Set("LPT" + std::to_string(i), "LPT" + std::to_string(i));
    for (int i = 1; i <= kSerialPorts; ++i) names.Set("COM" + std::to_string(i), "COM" + std::to_string(i));
#else
    names.Set("LPT1", "/dev/lp0");
    names.Set("LPT2", "/dev/lp1");
    for (int i = 0; i < kSerialPorts; ++i) names.Set("COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i));
#endif
    return names;
}

void PortNames::Set(std::string_view name, std::string devicePath) { paths_[AsciiUpper(name)] = std::move(devicePath); }

std::string PortNames::Resolve(std::string_view name) const {
    // Tested before the map, so an entry cannot redirect a name that is already a path.
    if (IsDevicePath(name)) return std::string(name);
    const auto it = paths_.find(AsciiUpper(name));
    return it == paths_.end() ? std::string() : it->second;
}

}  // namespace langset
