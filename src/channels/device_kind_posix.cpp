#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "channels/device_kind.h"

namespace langset {

DeviceKind KindOfDevice(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return DeviceKind::Printer;
    if (!S_ISCHR(st.st_mode)) return DeviceKind::Printer;  // the printer channel refuses what is no device
    // sysfs names the subsystem without opening the device (an open raises a
    // serial port's modem lines).
    const std::string link =
        "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "/subsystem";
    char target[256];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
        const std::string subsystem(target, static_cast<std::size_t>(n));
        return subsystem.size() >= 4 && subsystem.compare(subsystem.size() - 4, 4, "/tty") == 0 ? DeviceKind::Terminal
                                                                                                 : DeviceKind::Printer;
    }
    // No sysfs entry: pseudo-terminal slaves (majors 136 to 143) are terminals
    // even where this user may not open them; anything else is asked.
    if (major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143) return DeviceKind::Terminal;
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return DeviceKind::Printer;  // the channel reports the open failure in its own words
    return ::isatty(fd.get()) ? DeviceKind::Terminal : DeviceKind::Printer;
}

}  // namespace langset
