// Windows side of the serial component: the port through its COMn device.
#include <windows.h>

#include "channels/comport.h"
#include "channels/errors.h"
#include "channels/port_names.h"

namespace langset {

namespace {

constexpr DWORD kInputQueue = 1024;
constexpr DWORD kOutputQueue = 1024;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

int LastError() { return static_cast<int>(::GetLastError()); }

// A port without modem lines to read is no failure: virtual COM ports (and
// Wine's pseudo-terminals) answer ERROR_NOT_SUPPORTED or ERROR_INVALID_FUNCTION.
bool NoModemLines(DWORD err) { return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION; }

// The whole line set-up: rate, 8N1, raw, CTS flow control of output, RTS
// handshake with limits of a quarter of the receive queue, DTR off, no DSR,
// no XON/XOFF, nothing replaced or dropped.
bool ApplyLineSettings(HANDLE h, unsigned rate, bool rtsCts) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) return false;
    dcb.BaudRate = rate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = rtsCts ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = kInputQueue / 4;
    dcb.XoffLim = kInputQueue / 4;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
    return ::SetCommState(h, &dcb) != 0;
}

}  // namespace

void TComPort::SetBaudRate(BaudRate rate) {
    if (rate == baudRate_) return;
    baudRate_ = rate;
    if (Connected() && !ApplyLineSettings(handle_, BaudRateToInt(baudRate_, customBaudRate), rtsCts))
        FailAndClose(EComPort(CE_SetStateFailed, LastError(), port_));
}

void TComPort::FailAndClose(const EComPort& error) {
    // Whatever the driver still holds must not reach the printer later.
    ::PurgeComm(handle_, kPurgeAll);
    CloseDevice();
    throw error;
}

void TComPort::Open() {
    if (Connected()) return;
    // The device namespace prefix, then the name; share mode 0 is exclusive
    // access, OPEN_EXISTING never creates anything.
    const std::string device = IsDevicePath(port_) ? port_ : "\\\\.\\" + port_;
    HANDLE h = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw EComPort(CE_OpenFailed, LastError(), port_);
    handle_ = h;
    if (!::SetupComm(h, kInputQueue, kOutputQueue)) FailAndClose(EComPort(CE_SetupComFailed, LastError(), port_));
    if (!ApplyLineSettings(h, BaudRateToInt(baudRate_, customBaudRate), rtsCts))
        FailAndClose(EComPort(CE_SetStateFailed, LastError(), port_));
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
    t.WriteTotalTimeoutMultiplier = static_cast<DWORD>(timeouts.writeTotalMultiplier);
    t.WriteTotalTimeoutConstant = static_cast<DWORD>(timeouts.writeTotalConstant);
    if (!::SetCommTimeouts(h, &t)) FailAndClose(EComPort(CE_SetTimeoutsFailed, LastError(), port_));
    DWORD lines = 0;
    if (!::GetCommModemStatus(h, &lines) && !NoModemLines(::GetLastError()))
        FailAndClose(EComPort(CE_GetModemStatusFailed, LastError(), port_));
}

std::size_t TComPort::Write(const char* data, std::size_t size) {
    if (size == 0) return 0;
    if (!Connected()) throw EComPort(CE_WriteFailed, ERROR_INVALID_HANDLE, port_);
    DWORD written = 0;
    if (!::WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr))
        FailAndClose(EComPort(CE_WriteFailed, LastError(), port_));
    if (written < size) {
        // The write time limit ran out (CTS held off, or nothing on the cable).
        const long long limit = timeouts.writeTotalConstant + timeouts.writeTotalMultiplier * static_cast<long long>(size);
        FailAndClose(EComPort(CE_WriteFailed, ERROR_TIMEOUT, port_,
                              Format("Write timed out after %lld ms: %lu of %zu bytes sent", limit,
                                     static_cast<unsigned long>(written), size)));
    }
    return written;
}

std::size_t TComPort::Read(char* data, std::size_t size, int timeoutMs) {
    if (size == 0) return 0;
    if (!Connected()) throw EComPort(CE_ReadFailed, ERROR_INVALID_HANDLE, port_);
    // Reads return at once with what has arrived (the port's time-outs), so
    // the wait is a short poll up to the limit.
    const DWORD started = ::GetTickCount();
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle_, data, static_cast<DWORD>(size), &got, nullptr))
            FailAndClose(EComPort(CE_ReadFailed, LastError(), port_));
        if (got > 0) return got;
        if (::GetTickCount() - started >= static_cast<DWORD>(timeoutMs)) return 0;
        ::Sleep(5);
    }
}

void TComPort::Close() {
    if (!Connected()) return;
    // Received bytes are always discarded. Output is discarded only while the
    // driver still holds some: a finished write has nothing left, and where a
    // pseudo-terminal stands behind the port (Wine) an output purge would drop
    // bytes already handed to the far end.
    COMSTAT status{};
    DWORD errors = 0;
    const bool queued = !::ClearCommError(handle_, &errors, &status) || status.cbOutQue > 0;
    // (Wine carries out an abort of output as an output purge too.)
    const DWORD purge = queued ? kPurgeAll : PURGE_RXABORT | PURGE_RXCLEAR;
    const int err = ::PurgeComm(handle_, purge) ? 0 : LastError();
    CloseDevice();
    if (err != 0) throw EComPort(CE_PurgeFailed, err, port_);
}

void TComPort::CloseDevice() noexcept {
    if (!Connected()) return;
    ::CloseHandle(handle_);
    handle_ = nullptr;
}

}  // namespace langset
