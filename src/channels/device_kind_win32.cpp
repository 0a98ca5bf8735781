#include "base/ascii_case.h"
#include "channels/device_kind.h"
#include "channels/port_names.h"

namespace langset {

DeviceKind KindOfDevice(const std::string& path) {
    // Windows names its serial ports COMn; a device path \\.\COMn is one too.
    std::string_view name = path;
    if (IsDevicePath(name)) name.remove_prefix(4);
    return name.size() > 3 && EqualIgnoringAsciiCase(name.substr(0, 3), "COM") ? DeviceKind::Terminal
                                                                               : DeviceKind::Printer;
}

}  // namespace langset
