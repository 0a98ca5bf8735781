#include "channels/port_names.h"

namespace langset {

namespace {
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
}  // namespace

PortNames PortNames::Default() {
    PortNames names;
    names.Set("LPT1", "/dev/lp0");
    names.Set("LPT2", "/dev/lp1");
    for (int i = 0; i < 6; ++i) names.Set("COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i));
    return names;
}

void PortNames::Set(std::string_view name, std::string devicePath) { paths_[Upper(name)] = std::move(devicePath); }

std::string PortNames::Resolve(std::string_view name) const {
    if (!name.empty() && name.front() == '/') return std::string(name);
    const auto it = paths_.find(Upper(name));
    return it == paths_.end() ? std::string() : it->second;
}

}  // namespace langset
