#pragma once
// SendCommand: hands one command to the channel that the port item names.
#include <string>

#include "channels/comport.h"
#include "channels/network_channel.h"
#include "channels/port_names.h"
#include "commands/command_text.h"

namespace langset {

// The port items, in order; index 0-1 parallel, 2-7 serial, 8 Ethernet.
inline constexpr const char* kPortItems[] = {"LPT1", "LPT2", "COM1", "COM2", "COM3",
                                             "COM4", "COM5", "COM6", "Ethernet"};
inline constexpr int kEthernetItem = 8;
inline constexpr const char* kBaudItems[] = {"2400", "4800", "9600", "19200", "38400", "115200"};

// The connection controls as they stand at the click.
struct PortSelection {
    int index = -1;       // selected port item, -1 for none; 9 on: a device found, by path
    std::string port;     // the port text
    std::string baud;     // the baud-rate text
    std::string address;  // the printer's address text
};

// What the channels need beyond the selection.
struct Channels {
    PortNames ports = PortNames::Default();
    TComPort& cp;
    NetworkLimits network{};
};

// Sends bytes once over the selected channel and returns when it is done.
// networkAllowed is kept for callers that tell the language command apart; every
// command goes to the printer's address when "Ethernet" is selected.
// Throws the channel's error; ENoPortSelected when no port item is selected.
void SendCommand(Channels& channels, const PortSelection& selection, const CommandText& bytes,
                 bool networkAllowed);

}  // namespace langset
