/*
 * Turns the codes of failed calls into the channels' exceptions, each with its message ready made.
 * The EInOutError factories choose a table code and text, or leave the wording to Numbered, and
 * keep the system's own code beside it. An EComPort takes its text from one table shared by all
 * senders and appends a suffix holding the system's code. SetComPortTranslator fills that table
 * without a lock, so it has to run before other threads can raise an EComPort.
 */
#include "channels/errors.h"

#include <cerrno>
#include <string>

namespace langset {

namespace {

constexpr int kSharingViolation = 32;

const char* EnglishComErrorText(int number) {
    switch (number) {
        case CE_OpenFailed: return "Unable to open com port";
        case CE_WriteFailed: return "WriteFile function failed";
        case CE_ReadFailed: return "ReadFile function failed";
        case CE_PurgeFailed: return "PurgeComm function failed";
        case CE_SetStateFailed: return "SetCommState function failed";
        case CE_SetTimeoutsFailed: return "SetCommTimeouts failed";
        case CE_SetupComFailed: return "SetupComm function failed";
        case CE_GetModemStatusFailed: return "GetCommModemStatus function failed";
        default: return "Serial port error";
    }
}

// The highest number, not the count: numbers 0 to 23 need 24 slots, hence the + 1 in the array and
// the inclusive loop that fills it.
constexpr int kComErrorNumbers = 23;
constexpr const char* kSuffix = " (win error code: %d)";

struct ComPortTexts {
    ComPortTranslator translate;
    std::string texts[kComErrorNumbers + 1];  // by number; empty: the English text
};

// Built on first use, so a translator can be set even while another file's statics are being
// initialised.
ComPortTexts& Texts() {
    static ComPortTexts texts;
    return texts;
}

std::string ComErrorText(int number) {
    const ComPortTexts& t = Texts();
    // A number outside 0 to 23 must not index the table; it gets the general English text instead.
    if (number >= 0 && number <= kComErrorNumbers && !t.texts[number].empty()) return t.texts[number];
    return EnglishComErrorText(number);
}

// The suffix, translated now, with the code in place of %d.
std::string Suffix(int code) {
    const ComPortTexts& t = Texts();
    std::string suffix = t.translate ? t.translate(kSuffix) : kSuffix;
    // Replaced as plain text, not through a format call, so other percent signs in a translation
    // do no harm. Code 5 gives " (win error code: 5)".
    const std::size_t at = suffix.find("%d");
    if (at == std::string::npos) return suffix;  // a translation that dropped the code: shown as it is
    return suffix.replace(at, 2, std::to_string(code));
}

}  // namespace

void SetComPortTranslator(ComPortTranslator translate) {
    ComPortTexts& t = Texts();
    t.translate = std::move(translate);
    // Numbers without a text of their own are filled too, from "Serial port error". An empty
    // translate clears each slot, which sends ComErrorText back to English.
    for (int n = 0; n <= kComErrorNumbers; ++n)
        t.texts[n] = t.translate ? t.translate(EnglishComErrorText(n)) : std::string();
}

EInOutError EInOutError::Numbered(int code, int osError, std::string path) {
    return EInOutError(code, osError, std::move(path), Format("I/O error %d", code));
}

// Several errno values share a row, so osError() keeps the one that occurred: on Linux EPERM gives
// code 5 with osError() 1.
EInOutError EInOutError::FromErrno(int err, std::string path) {
    switch (err) {
        case ENOENT: return EInOutError(2, err, std::move(path), "File not found");
        case ENOTDIR: return EInOutError(3, err, std::move(path), "Invalid filename");
        case EMFILE:
        case ENFILE: return EInOutError(4, err, std::move(path), "Too many open files");
        case EACCES:
        case EPERM: return EInOutError(5, err, std::move(path), "File access denied");
        default:
            // Numbered by the errno itself: Linux's numbers overlap the table's own
            // codes (EIO is 5) and must not read as one of its rows.
            return Numbered(err, err, std::move(path));
    }
}

EInOutError EInOutError::FromWinError(int code, std::string path) {
    switch (code) {
        case 2: return EInOutError(2, code, std::move(path), "File not found");
        case 3: return EInOutError(3, code, std::move(path), "Invalid filename");
        case 4: return EInOutError(4, code, std::move(path), "Too many open files");
        case 5: return EInOutError(5, code, std::move(path), "File access denied");
        default: return Numbered(code, code, std::move(path));
    }
}

EInOutError EInOutError::SharingViolation(int err, std::string path) {
    return Numbered(kSharingViolation, err, std::move(path));
}

EInOutError EInOutError::NotAPrinterDevice(std::string path, const char* kind) {
    // Built before path is moved: the order in which call arguments are evaluated is not fixed, so
    // path could already be empty there.
    const std::string message = Format("%s is %s, not a printer device", path.c_str(), kind);
    return EInOutError(ENODEV, ENODEV, std::move(path), message);
}

EInOutError EInOutError::TimedOut(std::string path, long long limitMs, std::size_t sent, std::size_t total) {
    return EInOutError(ETIMEDOUT, ETIMEDOUT, std::move(path),
                       Format("Write timed out after %lld ms: %zu of %zu bytes sent", limitMs, sent, total));
}

EComPort::EComPort(int number, int osError, std::string path)
    : EComPort(number, osError, std::move(path), ComErrorText(number)) {}

EComPort::EComPort(int number, int osError, std::string path, const std::string& text)
    : EDeviceError(osError, std::move(path), text + Suffix(osError)),
      number_(number) {}

}  // namespace langset
