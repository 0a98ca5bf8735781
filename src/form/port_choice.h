#pragma once
// The port selector's rules: which destination the connection controls name.
#include <string>
#include <vector>

#include "channels/destination.h"
#include "channels/port_names.h"
#include "discovery/found_port.h"

namespace langset {

// Positions of dk's items: 0-1 LPT1, LPT2; 2-7 COM1..COM6; 8 Ethernet; the
// devices found on the machine from kFirstFoundItem on.
inline constexpr int kFirstSerialItem = 2;
inline constexpr int kEthernetItem = 8;
inline constexpr int kFirstFoundItem = 9;

// The connection controls as they stand at the click.
struct PortControls {
    int index = -1;       // selected item of dk, -1 for none
    std::string text;     // dk's text: the port name as chosen or typed
    std::string baud;     // bd's text
    std::string address;  // ipe's text
};

// The destination the controls name. A parallel or serial item sends to the
// device of dk's text (as typed and completed); a found device to its own path.
// Throws ENoPortSelected when no item is selected.
Destination DestinationOf(const PortControls& controls, const PortNames& names, const std::vector<FoundPort>& found);

}  // namespace langset
