#include "channels/errors.h"

#include <cerrno>

namespace langset {

EInOutError EInOutError::FromErrno(int err) {
    switch (err) {
        case ENOENT: return EInOutError(2, err, "File not found");
        case ENOTDIR: return EInOutError(3, err, "Invalid filename");
        case EMFILE:
        case ENFILE: return EInOutError(4, err, "Too many open files");
        case EACCES:
        case EPERM: return EInOutError(5, err, "File access denied");
        default:
            // Built here rather than looked up: Linux's numbers overlap the table's
            // own codes (EIO is 5), and must not read as one of its rows.
            return EInOutError(err, err, Format("I/O error %d", err));
    }
}

}  // namespace langset
