// Only <asm/termbits.h> here: it clashes with glibc's <termios.h>.
#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

#include "channels/serial_line.h"

namespace langset {

int ApplyLineSettings(int fd, unsigned rate) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CBAUD | (CBAUD << IBSHIFT) | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    t.c_cc[VMIN] = 0;  // reads return at once with what has arrived
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    if (::ioctl(fd, TCSETS2, &t) != 0) return errno;

    termios2 got{};
    if (::ioctl(fd, TCGETS2, &got) != 0) return errno;
    const unsigned diff = got.c_ospeed > rate ? got.c_ospeed - rate : rate - got.c_ospeed;
    if (diff * 50 > rate) return EINVAL;
    return 0;
}

int ReadLineSettings(int fd, LineSettings& out) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    out.rate = t.c_ospeed;
    out.inputRate = t.c_ispeed;
    switch (t.c_cflag & CSIZE) {
        case CS5: out.dataBits = 5; break;
        case CS6: out.dataBits = 6; break;
        case CS7: out.dataBits = 7; break;
        default: out.dataBits = 8; break;
    }
    out.parity = (t.c_cflag & PARENB) != 0;
    out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    out.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    out.xonXoff = (t.c_iflag & (IXON | IXOFF)) != 0;
    out.raw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
              !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    return 0;
}

}  // namespace langset
