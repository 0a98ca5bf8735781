#pragma once
// Turns the window's port names into device paths. Tests build their own
// mapping to pseudo-terminals, FIFOs and temporary paths.
#include <map>
#include <string>
#include <string_view>

namespace langset {

// A port text that names a device by its path rather than by a port name: an
// absolute path, or on Windows one in the device namespace (\\.\COM10).
inline bool IsDevicePath(std::string_view name) {
#ifdef _WIN32
    return name.substr(0, 4) == "\\\\.\\" || name.substr(0, 4) == "\\\\?\\";
#else
    return !name.empty() && name.front() == '/';
#endif
}

// The port names the operating system has: LPT1, LPT2 and COM1..COM6 here,
// LPT1..LPT3 and COM1..COM256 on Windows. Letter case does not matter.
bool IsSerialPortName(std::string_view name);
bool IsParallelPortName(std::string_view name);

class PortNames {
public:
    // LPT1, LPT2 -> /dev/lp0, /dev/lp1; COM1..COM6 -> /dev/ttyS0../dev/ttyS5.
    // On Windows every port name stands for itself (the system resolves it).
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
