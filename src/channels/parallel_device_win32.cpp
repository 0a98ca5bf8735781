// Windows side of the printer-device channel: CreateFileA on the name as given.
#include <windows.h>

#include "channels/errors.h"
#include "channels/parallel_channel.h"

namespace langset {

namespace {

constexpr int kUnknownFileType = 105;  // the I/O code of a handle whose kind cannot be told

}  // namespace

Win32DeviceFile::~Win32DeviceFile() {
    if (handle_) ::CloseHandle(handle_);
}

void Win32DeviceFile::Open(const std::string& path) {
    if (handle_) Close();
    path_ = path;
    // OPEN_EXISTING: a typed name never creates or truncates a file.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw EInOutError::FromWinError(static_cast<int>(::GetLastError()), path);
    switch (::GetFileType(h)) {
        case FILE_TYPE_UNKNOWN:
            ::CloseHandle(h);
            throw EInOutError::FromWinError(kUnknownFileType, path);
        case FILE_TYPE_DISK:
            // An ordinary file or a disk named by mistake: nothing is written to it.
            ::CloseHandle(h);
            throw EInOutError::NotAPrinterDevice(path, "a file or a disk");
        default:
            break;  // a character device (a parallel port), or a pipe standing in for one
    }
    // Parallel ports take a write time limit as serial ports do; other devices
    // refuse it and write without one.
    COMMTIMEOUTS t{};
    t.WriteTotalTimeoutMultiplier = static_cast<DWORD>(Timeouts{}.writeTotalMultiplier);
    t.WriteTotalTimeoutConstant = static_cast<DWORD>(Timeouts{}.writeTotalConstant);
    ::SetCommTimeouts(h, &t);
    handle_ = h;
}

std::size_t Win32DeviceFile::Write(const char* data, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size && (done == 0 || MsLeft(deadline) > 0)) {
        DWORD written = 0;
        if (!::WriteFile(handle_, data + done, static_cast<DWORD>(size - done), &written, nullptr)) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_TIMEOUT || err == ERROR_SEM_TIMEOUT) break;  // the time limit, with what went out
            throw EInOutError::FromWinError(static_cast<int>(err), path_);
        }
        if (written == 0) break;  // the port's write time limit ran out
        done += written;
    }
    return done;
}

void Win32DeviceFile::Close() {
    if (!handle_) return;
    HANDLE h = handle_;
    handle_ = nullptr;
    if (!::CloseHandle(h)) throw EInOutError::FromWinError(static_cast<int>(::GetLastError()), path_);
}

}  // namespace langset
