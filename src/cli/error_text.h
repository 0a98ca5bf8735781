#pragma once
// A channel's failure as the command line reports it: the channel's message,
// then what the user can do about it.
#include <exception>
#include <string>

namespace langset::cli {

// The message of e, with the cause of a failed connection, the group that
// grants a refused device, how to find the program holding a busy port, and
// what a serial port that never took a byte needs.
std::string ErrorText(const std::exception& e);

}  // namespace langset::cli
