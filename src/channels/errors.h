#pragma once
// The channels' errors. Each keeps the operating system's code and the device
// it concerns beside its message.
#include <cstddef>
#include <functional>
#include <string>

#include "base/exception.h"

namespace langset {

// A failure of a device call: keeps the errno of the call and the device path.
class EDeviceError : public Exception {
public:
    EDeviceError(int osError, std::string path, const std::string& message)
        : Exception(message), osError_(osError), path_(std::move(path)) {}
    int osError() const { return osError_; }
    const std::string& path() const { return path_; }

private:
    int osError_;
    std::string path_;
};

// A failure of the printer-device channel. code is the I/O code of the message
// table (2 file not found, 3 invalid filename, 4 too many open files, 5 access
// denied, 32 sharing violation) or, for any other failure, the errno value;
// osError is always the errno.
class EInOutError : public EDeviceError {
public:
    // Maps the errno of a failed call on path to its code and message.
    static EInOutError FromErrno(int err, std::string path = {});
    // Maps a Windows error code (GetLastError) the same way: 2, 3, 4 and 5 have
    // their texts, any other code reads "I/O error N" with the code itself.
    static EInOutError FromWinError(int code, std::string path = {});
    // The device is held by another sender.
    static EInOutError SharingViolation(int err, std::string path);
    // The path names something a printer cannot be (kind: "a block device" ...).
    static EInOutError NotAPrinterDevice(std::string path, const char* kind);
    // The device took only sent of total bytes within limitMs.
    static EInOutError TimedOut(std::string path, long long limitMs, std::size_t sent, std::size_t total);
    int code() const { return code_; }

private:
    EInOutError(int code, int osError, std::string path, const std::string& message)
        : EDeviceError(osError, std::move(path), message), code_(code) {}
    static EInOutError Numbered(int code, int osError, std::string path);
    int code_;
};

// The library's numbers of the errors the serial component raises.
enum ComError {
    CE_OpenFailed = 1,
    CE_WriteFailed = 2,
    CE_ReadFailed = 3,
    CE_PurgeFailed = 5,
    CE_SetStateFailed = 7,
    CE_SetTimeoutsFailed = 8,
    CE_SetupComFailed = 9,
    CE_GetModemStatusFailed = 11,
};

// The translation facility of the serial component's messages: translate is
// asked for the library's error texts once, as it is set, and for the
// " (win error code: %d)" suffix each time an EComPort is raised. A text it
// leaves alone stays exactly as listed. Set it before any send; an empty one
// takes the texts back to English.
using ComPortTranslator = std::function<std::string(const std::string& text)>;
void SetComPortTranslator(ComPortTranslator translate);

// A failure of the serial component: the library's error number, the OS code of
// the failed call, the port, and the message with its " (win error code: %d)".
class EComPort : public EDeviceError {
public:
    // The library's usual text for number, with the suffix.
    EComPort(int number, int osError, std::string path);
    // A text of the caller's own ahead of the suffix.
    EComPort(int number, int osError, std::string path, const std::string& text);
    int number() const { return number_; }

private:
    int number_;
};

// The printer's network connection could not be made. The window shows the
// message alone; the command line adds the cause ("connection refused by
// 127.0.0.1:9100").
class EConnectError : public EPlainMessage {
public:
    EConnectError() : EPlainMessage("Connect error") {}
    explicit EConnectError(std::string cause) : EPlainMessage("Connect error"), cause_(std::move(cause)) {}
    const std::string& cause() const { return cause_; }
    // "Connect error: CAUSE", or the message alone when the cause is not known.
    std::string WithCause() const { return cause_.empty() ? std::string(what()) : std::string(what()) + ": " + cause_; }

private:
    std::string cause_;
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
