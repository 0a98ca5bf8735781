#pragma once
// Line settings of a serial device, through Linux's termios2 so that any rate
// (14400, 56000, 128000, 256000 included) can be asked for.

namespace langset {

struct LineSettings {
    unsigned rate = 0;       // output bits per second
    unsigned inputRate = 0;  // input bits per second
    int dataBits = 0;
    bool parity = false;
    int stopBits = 0;
    bool rtsCts = false;   // CTS holds output back, RTS is the receive handshake
    bool xonXoff = false;  // software flow control in either direction
    bool raw = false;      // no line editing, echo, signals or output processing
};

// Applies the component's settings: the rate, 8N1, raw, RTS/CTS (unless
// rtsCts is false), no XON/XOFF, modem lines ignored for open and hang-up.
// Returns 0 or the errno of the failed call; EINVAL when the driver runs a rate
// more than 2 % away from the one asked.
int ApplyLineSettings(int fd, unsigned rate, bool rtsCts = true);

// Reads the settings in force. Returns 0 or an errno. On a pseudo-terminal the
// master reports what was set on the slave.
int ReadLineSettings(int fd, LineSettings& out);

}  // namespace langset
