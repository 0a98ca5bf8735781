#include "cli/error_text.h"

#include <cerrno>
#include <string_view>
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#endif

#include "channels/errors.h"

namespace langset::cli {

namespace {

#ifdef _WIN32
constexpr int kAccessDenied = 5;  // ERROR_ACCESS_DENIED: on Windows a port another program holds
constexpr int kTimedOut = 1460;   // ERROR_TIMEOUT
#endif

// What fixes a refused device: membership of the group that owns it.
std::string AccessHint(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return {};
#else
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    group entry{};
    group* g = nullptr;
    char buf[4096];
    if (::getgrgid_r(st.st_gid, &entry, buf, sizeof buf, &g) != 0 || !g || st.st_gid == 0)
        return "; you need read and write access to " + path;
    const std::string name = g->gr_name;
    return "; " + path + " belongs to the group '" + name + "': join it with 'sudo usermod -aG " + name +
           " $USER', then log in again";
#endif
}

std::string BusyHint(const std::string& path) {
#ifdef _WIN32
    return "; another program has " + path + " open: close it and try again";
#else
    return "; another program has " + path + " open: 'fuser -v " + path + "' shows which";
#endif
}

bool Refused(int err) {
#ifdef _WIN32
    (void)err;
    return false;  // Windows grants a port to whoever opens it first: a refusal means it is in use
#else
    return err == EACCES || err == EPERM;
#endif
}

bool Busy(const EDeviceError& e) {
#ifdef _WIN32
    const auto* com = dynamic_cast<const EComPort*>(&e);
    return com && com->number() == CE_OpenFailed && e.osError() == kAccessDenied;
#else
    if (const auto* io = dynamic_cast<const EInOutError*>(&e)) return io->code() == 32;
    const auto* com = dynamic_cast<const EComPort*>(&e);
    return com && com->number() == CE_OpenFailed && (e.osError() == EBUSY || e.osError() == EWOULDBLOCK);
#endif
}

// A serial write that timed out before its first byte: CTS never came up.
bool NothingWentOut(const EDeviceError& e) {
    const auto* com = dynamic_cast<const EComPort*>(&e);
#ifdef _WIN32
    const int timedOut = kTimedOut;
#else
    const int timedOut = ETIMEDOUT;
#endif
    return com && com->number() == CE_WriteFailed && e.osError() == timedOut &&
           std::string_view(e.what()).find(": 0 of ") != std::string_view::npos;
}

}  // namespace

std::string ErrorText(const std::exception& e) {
    if (const auto* c = dynamic_cast<const EConnectError*>(&e)) return c->WithCause();
    const auto* d = dynamic_cast<const EDeviceError*>(&e);
    if (!d) return e.what();
    std::string text = e.what();
    if (Busy(*d)) return text + BusyHint(d->path());
    if (Refused(d->osError())) return text + AccessHint(d->path());
    if (NothingWentOut(*d))
        return text + "; the printer never raised CTS: is it switched on? A cable without handshake lines needs --flow none";
    return text;
}

}  // namespace langset::cli
