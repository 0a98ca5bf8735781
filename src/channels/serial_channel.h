#pragma once
#include <string>

#include "channels/comport.h"
#include "commands/command_text.h"

namespace langset {

// Sends one command through the component: set the port, look up and set the
// rate, open, write, close. Throws EComPort; the port is closed afterwards
// whether the send succeeded or not.
void SerialChannel(TComPort& cp, const std::string& devicePath, const std::string& rateText,
                   const CommandText& bytes);

}  // namespace langset
