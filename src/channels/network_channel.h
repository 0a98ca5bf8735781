#pragma once
#include <string>

#include "channels/time_limits.h"
#include "commands/command_text.h"

namespace langset {

class TKNetConnection;

// Connects net to address within the limits, or throws as the channel does:
// EConnectError with its cause, or EInOutError "Too many open files" when this
// machine had no descriptor for it.
void ConnectOrThrow(TKNetConnection& net, const std::string& address, const NetworkLimits& limits);

// Opens the library's connection, pauses 5 ms, sends the whole command as one
// block, pauses 5 ms, closes. Throws EConnectError when the open fails (EInOutError
// "Too many open files" when this machine had no descriptor for it) and
// ESendError when not every byte was taken.
void NetworkChannel(const std::string& address, const CommandText& bytes, const NetworkLimits& limits = {});

}  // namespace langset
