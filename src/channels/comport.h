#pragma once
// TComPort: the serial-port component. It holds a port and its settings, opens
// the device with every setting in force, writes within a time limit, and
// discards both queues as it closes. Every failure is an EComPort.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "channels/errors.h"
#include "channels/time_limits.h"

namespace langset {

enum class BaudRate {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
    br19200, br38400, br56000, br57600, br115200, br128000, br256000,
};

// The rate of a text: the sixteen names ("Custom", "110" .. "256000") compared
// as whole texts, a-z equal to A-Z, nothing trimmed; br9600 for any other text.
BaudRate StrToBaudRate(std::string_view text);

// Whether text is one of the sixteen names, compared as StrToBaudRate does.
bool IsBaudRateName(std::string_view text);

// The sixteen names, comma-separated, for messages.
std::string BaudRateNames();

// Bits per second of a rate value; brCustom gives customRate.
unsigned BaudRateToInt(BaudRate rate, unsigned customRate);

class TComPort {
public:
    TComPort() = default;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;
    ~TComPort();  // closes a port still open, quietly

    // The device path. Setting another name on an open port reopens it.
    const std::string& Port() const { return port_; }
    void SetPort(const std::string& devicePath);

    BaudRate GetBaudRate() const { return baudRate_; }
    // Setting another rate on an open port applies it at once.
    void SetBaudRate(BaudRate rate);

    unsigned customBaudRate = 9600;
    Timeouts timeouts;
    // Output waits for CTS and RTS tells the printer when to wait (the usual
    // setting); false runs without handshake lines, for three-wire cables.
    // Takes effect at the next open.
    bool rtsCts = true;

#ifdef _WIN32
    bool Connected() const { return handle_ != nullptr; }
#else
    bool Connected() const { return fd_.valid(); }
#endif

    // Opens the device with exclusive access and applies the settings. Does
    // nothing when already open; a failure leaves the port closed.
    void Open();

    // Hands all bytes to the driver and waits until they went out. Running out
    // of time is a failure: the message says how many bytes went out. Returns
    // the count written. Any failure discards what the driver still holds and
    // closes the port before it is raised.
    std::size_t Write(const char* data, std::size_t size);

    // Waits up to timeoutMs for received bytes and reads at most size of them.
    // Returns the count read, 0 when none came in time. A failure closes the port.
    std::size_t Read(char* data, std::size_t size, int timeoutMs);

    // Discards both queues and releases the device. Does nothing when closed.
    // The device is released even when the discard fails.
    void Close();

private:
    void CloseDevice() noexcept;
    // Discards both queues, releases the device, then raises the error.
    [[noreturn]] void FailAndClose(const EComPort& error);

    std::string port_;  // empty until a send names one: no device has it
    BaudRate baudRate_ = BaudRate::br9600;
#ifdef _WIN32
    void* handle_ = nullptr;  // the device's HANDLE; null while closed
#else
    UniqueFd fd_;
#endif
};

}  // namespace langset
