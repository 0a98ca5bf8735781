#pragma once
// The channels' errors. Each keeps the operating system's code beside its message.
#include <string>

#include "commands/exception.h"

namespace langset {

// A failure of a device call: keeps the errno of the call beside the message.
class EDeviceError : public Exception {
public:
    EDeviceError(int osError, const std::string& message) : Exception(message), osError_(osError) {}
    int osError() const { return osError_; }

private:
    int osError_;
};

// A failure of the printer-device channel. code is the I/O code of the message
// table (2 file not found, 3 invalid filename, 4 too many open files, 5 access
// denied) or, for any other failure, the errno value; osError is always the errno.
class EInOutError : public EDeviceError {
public:
    EInOutError(int code, int osError, const std::string& message) : EDeviceError(osError, message), code_(code) {}
    // Maps an errno of a failed call to its code and message.
    static EInOutError FromErrno(int err);
    int code() const { return code_; }

private:
    int code_;
};

// A failure of the serial component: the library's error number (1..23), the
// OS code of the failed call (-1 where none), and the message with its suffix.
class EComPort : public EDeviceError {
public:
    EComPort(int number, int osError, const std::string& message) : EDeviceError(osError, message), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// The printer's network connection could not be made.
class EConnectError : public EPlainMessage {
public:
    EConnectError() : EPlainMessage("Connect error") {}
};

// The connection was made but the command did not all reach the printer.
class ESendError : public EPlainMessage {
public:
    ESendError() : EPlainMessage("Send error") {}
};

// The port text begins no port item, so there is nowhere to send to.
class ENoPortSelected : public EPlainMessage {
public:
    ENoPortSelected() : EPlainMessage("No port selected") {}
};

}  // namespace langset
