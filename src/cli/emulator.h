#pragma once
// A printer that reports what it receives, for trying the tool without one.
#include <cstdio>
#include <iosfwd>
#include <string>

#include "commands/status_request.h"
#include "decode/decoder.h"

namespace langset::cli {

// Listens on host:port and prints, per connection as it ends, the decoded
// commands. Connections are served side by side; each keeps its first MiB and
// is cut off after idleSeconds of silence; status requests are answered as a
// printer in state answers them. Ends after maxConnections connections (0:
// runs until interrupted). Returns the exit code; errors (an accept that
// fails, too) go to stderr.
int EmulateTcp(const std::string& hostPort, int maxConnections, int idleSeconds, PrinterState state, std::FILE* out);

// Opens a pseudo-terminal pair, prints the device to use as --port, and per
// sender session (from the first open of the port to the last close) the line
// settings it applied and the decoded commands; a session keeps its first MiB.
// Ends after maxSessions sessions that sent bytes (0: runs until interrupted).
// Status requests are answered as a printer in state answers them.
int EmulatePty(int maxSessions, PrinterState state, std::FILE* out);

// Prints the decoded commands of bytes, one line each, indented by prefix,
// control characters shown escaped.
void PrintDecoded(const std::string& bytes, const char* prefix, std::FILE* out, CodePage& codePage);
void PrintCommand(const DecodedCommand& command, const char* prefix, std::FILE* out);

// Decodes a stream of any length as it is read, in bounded memory. Returns
// false when the output could not be written.
bool DecodeStream(std::istream& in, std::FILE* out);

}  // namespace langset::cli
