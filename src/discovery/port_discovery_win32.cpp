// Finds the serial ports present through the registry's list of serial
// devices, without opening any.
#include <windows.h>

#include <algorithm>
#include <string>

#include "discovery/port_discovery.h"

namespace langset {

namespace {

// The number of "COMn", for sorting; names of another form go last.
int PortNumber(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 1 << 20;
    try {
        return std::stoi(name.substr(3));
    } catch (const std::exception&) {
        return 1 << 20;
    }
}

}  // namespace

std::vector<FoundPort> DiscoverPorts() {
    std::vector<FoundPort> found;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    for (DWORD i = 0;; ++i) {
        char valueName[256];
        DWORD nameSize = sizeof valueName;
        BYTE data[256];
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG r = ::RegEnumValueA(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataSize] = 0;
        std::string port(reinterpret_cast<const char*>(data));
        while (!port.empty() && port.back() == '\0') port.pop_back();
        if (port.empty()) continue;
        FoundPort p;
        p.path = port;
        p.kind = "serial";
        p.canOpen = true;  // Windows grants a port to whoever opens it first
        found.push_back(std::move(p));
    }
    ::RegCloseKey(key);
    std::sort(found.begin(), found.end(),
              [](const FoundPort& a, const FoundPort& b) { return PortNumber(a.path) < PortNumber(b.path); });
    return found;
}

bool IsSystemConsole(const std::string&) { return false; }

}  // namespace langset
