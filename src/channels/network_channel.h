#pragma once
#include <string>

#include "commands/command_text.h"

namespace langset {

struct NetworkLimits {
    int connectSeconds = 5;  // the library's first number
    int sendSeconds = 7;     // its second
    int closeWaitMs = 500;   // how long the printer may take to close its side
};

// Opens the library's connection, pauses 5 ms, sends the whole command as one
// block, pauses 5 ms, closes. Throws EConnectError when the open fails and
// ESendError when not every byte was taken.
void NetworkChannel(const std::string& address, const CommandText& bytes, const NetworkLimits& limits = {});

}  // namespace langset
