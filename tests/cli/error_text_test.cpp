/*
 * Throws one exception of each kind and compares the whole line that cli::ErrorText makes of it.
 * The text starts with the exception's own message, and a hint follows where the type and the OS
 * code point to something the user can do.
 */
#include "cli/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "channels/errors.h"

using namespace langset;

TEST(ErrorText, SaysWhatToDoAboutEachFailure) {
    // Expected just for a serial write that timed out with 0 bytes sent. With 3 of 9 sent the
    // printer did accept data, and a printer device has no such line, so both of those go without
    // it.
    const std::string cts = "; the printer never raised CTS: is it switched on? A cable without handshake lines needs --flow none";
    const struct {
        const char* row;
        // A function that throws, rather than a stored exception: the object keeps its own type,
        // which a copy into std::exception would lose.
        std::function<void()> fail;
        std::string text;
    } rows[] = {
        {"connect cause", [] { throw EConnectError("connection refused by 127.0.0.1:9100"); },
         "Connect error: connection refused by 127.0.0.1:9100"},
        {"connect, cause unknown", [] { throw EConnectError(); }, "Connect error"},
        {"serial port held", [] { throw EComPort(CE_OpenFailed, EBUSY, "/dev/ttyUSB0"); },
         "Unable to open com port (win error code: 16); another program has /dev/ttyUSB0 open: "
         "'fuser -v /dev/ttyUSB0' shows which"},
        {"serial port locked", [] { throw EComPort(CE_OpenFailed, EWOULDBLOCK, "/dev/ttyUSB0"); },
         "Unable to open com port (win error code: 11); another program has /dev/ttyUSB0 open: "
         "'fuser -v /dev/ttyUSB0' shows which"},
        {"printer device held", [] { throw EInOutError::SharingViolation(EWOULDBLOCK, "/dev/usb/lp0"); },
         "I/O error 32; another program has /dev/usb/lp0 open: 'fuser -v /dev/usb/lp0' shows which"},
        {"nothing went out",
         [] { throw EComPort(CE_WriteFailed, ETIMEDOUT, "/dev/ttyS1", "Write timed out after 1900 ms: 0 of 9 bytes sent"); },
         "Write timed out after 1900 ms: 0 of 9 bytes sent (win error code: 110)" + cts},
        {"some went out",
         [] { throw EComPort(CE_WriteFailed, ETIMEDOUT, "/dev/ttyS1", "Write timed out after 1900 ms: 3 of 9 bytes sent"); },
         "Write timed out after 1900 ms: 3 of 9 bytes sent (win error code: 110)"},
        {"printer device timed out", [] { throw EInOutError::TimedOut("/dev/usb/lp0", 1900, 0, 9); },
         "Write timed out after 1900 ms: 0 of 9 bytes sent"},
        {"anything else", [] { throw std::runtime_error("Send error"); }, "Send error"},
    };
    for (const auto& r : rows) {
        try {
            r.fail();
            // Reached if the row threw nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << r.row;
        } catch (const std::exception& e) {
            EXPECT_EQ(cli::ErrorText(e), r.text) << r.row;
        }
    }
}
