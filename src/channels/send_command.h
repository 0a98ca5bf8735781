#pragma once
// SendCommand: hands one command to the channel its destination names.
#include "channels/comport.h"
#include "channels/destination.h"
#include "channels/time_limits.h"
#include "commands/command_text.h"

namespace langset {

// What the channels need beyond the destination: the serial component, which
// keeps a port open after a late failure, and the printer devices' and the
// network's time limits (the serial ones are the component's own).
struct Channels {
    TComPort& cp;
    NetworkLimits network{};
    Timeouts printerDevice{};
};

// Sends bytes once to the destination and returns when the channel is done.
// Throws the channel's error.
void SendCommand(const Destination& to, const CommandText& bytes, Channels& channels);

}  // namespace langset
