#include "channels/port_names.h"

#include "base/ascii_case.h"

namespace langset {

PortNames PortNames::Default() {
    PortNames names;
    names.Set("LPT1", "/dev/lp0");
    names.Set("LPT2", "/dev/lp1");
    for (int i = 0; i < 6; ++i) names.Set("COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i));
    return names;
}

void PortNames::Set(std::string_view name, std::string devicePath) { paths_[AsciiUpper(name)] = std::move(devicePath); }

std::string PortNames::Resolve(std::string_view name) const {
    if (IsDevicePath(name)) return std::string(name);
    const auto it = paths_.find(AsciiUpper(name));
    return it == paths_.end() ? std::string() : it->second;
}

}  // namespace langset
