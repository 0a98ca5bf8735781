#pragma once
// Turns the window's port names into device paths. Tests build their own
// mapping to pseudo-terminals, FIFOs and temporary paths.
#include <map>
#include <string>
#include <string_view>

namespace langset {

// A port text that names a device by its absolute path rather than by a port name.
inline bool IsDevicePath(std::string_view name) { return !name.empty() && name.front() == '/'; }

class PortNames {
public:
    // LPT1, LPT2 -> /dev/lp0, /dev/lp1; COM1..COM6 -> /dev/ttyS0../dev/ttyS5.
    static PortNames Default();
    PortNames() = default;

    // Maps a name, compared with a-z equal to A-Z, to a device path.
    void Set(std::string_view name, std::string devicePath);

    // The device path of a name; an absolute path passes unchanged. A name that
    // is neither gives the empty path, which no open finds.
    std::string Resolve(std::string_view name) const;

private:
    std::map<std::string, std::string> paths_;  // keyed by the upper-cased name
};

}  // namespace langset
