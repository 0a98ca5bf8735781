// Only <asm/termbits.h> here: it clashes with glibc's <termios.h>.
#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

#include "channels/serial_line.h"

namespace langset {

namespace {

// The rate's own constant where it has one, so that tcgetattr() callers (stty,
// other programs) read the rate back; BOTHER with the number for the rest.
tcflag_t RateConstant(unsigned rate) {
    struct Named {
        unsigned rate;
        tcflag_t constant;
    };
    static constexpr Named kNamed[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    };
    for (const Named& n : kNamed)
        if (n.rate == rate) return n.constant;
    // A rate such as 14400 is not in the table and ends here; the number itself then travels in
    // c_ispeed and c_ospeed.
    return BOTHER;
}

}  // namespace

// Starts from the settings in force and changes only the flags it names, then writes them and
// reads them back to check the rate.
int ApplyLineSettings(int fd, unsigned rate, bool rtsCts) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return errno;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Fields of several bits, such as the size and both rates, must be cleared first, or the OR
    // below would mix old and new values.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CBAUD | (CBAUD << IBSHIFT) | HUPCL | CRTSCTS);
    const tcflag_t speed = RateConstant(rate);
    // The rate code goes in twice: in its own place for output, and shifted by IBSHIFT for input.
    t.c_cflag |= CS8 | CREAD | CLOCAL | (rtsCts ? CRTSCTS : 0) | speed | (speed << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    t.c_cc[VMIN] = 0;  // reads return at once with what has arrived
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    if (::ioctl(fd, TCSETS2, &t) != 0) return errno;

    // The driver can accept the call yet run another rate, so success alone proves nothing.
    termios2 got{};
    if (::ioctl(fd, TCGETS2, &got) != 0) return errno;
    // The smaller is taken from the larger because unsigned subtraction would wrap.
    const unsigned diff = got.c_ospeed > rate ? got.c_ospeed - rate : rate - got.c_ospeed;
    // At 9600 a difference of 192 gives exactly 9600 and passes; 193 gives 9650 and fails.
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
        // CS8 is the one size left.
        default: out.dataBits = 8; break;
    }
    out.parity = (t.c_cflag & PARENB) != 0;
    out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    out.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    out.xonXoff = (t.c_iflag & (IXON | IXOFF)) != 0;
    // XON/XOFF does not count against raw, as it is reported separately.
    out.raw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
              !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    return 0;
}

}  // namespace langset
