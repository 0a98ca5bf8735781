/*
 * Checks how the port controls are turned into a destination: printer device, serial port or
 * network printer. Each row of the table gives the controls and the expected destination as text,
 * which Describe produces from the variant; a null text means that DestinationOf must throw
 * ENoPortSelected. Fixed names are looked up in PortNames, found devices in a separate list.
 */
#include "form/port_choice.h"

#include <gtest/gtest.h>

#include "channels/errors.h"
#include "support/found.h"

using namespace langset;

namespace {

// A readable form of a destination, for the table.
std::string Describe(const Destination& to) {
    if (const auto* d = std::get_if<PrinterDevice>(&to)) return "printer " + d->path;
    if (const auto* s = std::get_if<SerialPort>(&to)) return "serial " + s->path + " at '" + s->baud + "'";
    // The last kind left; std::get would throw for another one.
    return "network " + std::get<NetworkPrinter>(to).address;
}

}  // namespace

TEST(PortChoice, TheSelectedItemAndTheTextNameTheDestination) {
    PortNames names;  // no default devices: nothing here may name a real port
    // COM3 is left out on purpose, for the row that expects an empty path.
    names.Set("LPT1", "/stand-in/lp0");
    names.Set("LPT2", "/stand-in/lp1");
    names.Set("COM1", "/stand-in/ttyS0");
    names.Set("COM6", "/stand-in/ttyS5");
    // These follow the nine fixed items as indexes 9 and 10, so 11 selects nothing.
    const std::vector<FoundPort> found = {test::Found("/stand-in/ttyUSB0", "serial"),
                                          test::Found("/stand-in/usb/lp0", "printer")};
    const struct {
        PortControls controls;
        const char* want;  // nullptr: no port selected
    } cases[] = {
        {{0, "LPT1", "19200", "10.0.0.1"}, "printer /stand-in/lp0"},
        {{0, "lpt1", "19200", ""}, "printer /stand-in/lp0"},  // as typed and completed
        {{1, "LPT2", "", ""}, "printer /stand-in/lp1"},
        {{2, "COM1", "19200", ""}, "serial /stand-in/ttyS0 at '19200'"},
        {{2, "com1", "fast", ""}, "serial /stand-in/ttyS0 at 'fast'"},  // the rate text is the component's to read
        {{7, "COM6", "115200", ""}, "serial /stand-in/ttyS5 at '115200'"},
        {{4, "COM3", "9600", ""}, "serial  at '9600'"},  // unmapped: the empty path, which no open finds
        {{8, "Ethernet", "19200", "127.0.0.1:9100"}, "network 127.0.0.1:9100"},
        {{8, "ethernet", "", ""}, "network "},
        {{9, "/stand-in/ttyUSB0", "38400", ""}, "serial /stand-in/ttyUSB0 at '38400'"},
        {{9, "/STAND-IN/TTYUSB0", "38400", ""}, "serial /stand-in/ttyUSB0 at '38400'"},  // the item's own path
        {{10, "/stand-in/usb/lp0", "38400", ""}, "printer /stand-in/usb/lp0"},
        {{-1, "COM1", "19200", "127.0.0.1"}, nullptr},
        {{-1, "X", "19200", ""}, nullptr},
        {{11, "/stand-in/ttyUSB1", "", ""}, nullptr},
        {{-7, "", "", ""}, nullptr},
    };
    for (const auto& c : cases) {
        // The index is part of the trace because COM1 occurs with both 2 and -1.
        SCOPED_TRACE(std::to_string(c.controls.index) + " " + c.controls.text);
        if (c.want) {
            EXPECT_EQ(Describe(DestinationOf(c.controls, names, found)), c.want);
        } else {
            try {
                DestinationOf(c.controls, names, found);
                // Reached only when nothing was thrown.
                ADD_FAILURE() << "a destination";
            } catch (const ENoPortSelected& e) {
                // The form shows this text as its message, so the wording is checked along with
                // the type.
                EXPECT_STREQ(e.what(), "No port selected");
            }
        }
    }
}
