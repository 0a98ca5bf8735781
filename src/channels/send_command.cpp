/*
 * Picks the channel by the type the destination variant holds, and passes on the settings kept in
 * Channels. Errors from the channel pass through to the caller.
 */
#include "channels/send_command.h"

#include "base/overloaded.h"
#include "channels/network_channel.h"
#include "channels/parallel_channel.h"
#include "channels/serial_channel.h"

namespace langset {

namespace {

}  // namespace

void SendCommand(const Destination& to, const CommandText& bytes, Channels& channels) {
    std::visit(Overloaded{
                   [&](const PrinterDevice& d) { ParallelChannel(d.path, bytes, channels.printerDevice); },
                   [&](const SerialPort& s) {
                       // Set on every serial send, because the component outlives the call and
                       // could still hold another port's choice.
                       channels.cp.rtsCts = s.rtsCts;
                       SerialChannel(channels.cp, s.path, s.baud, bytes);
                   },
                   [&](const NetworkPrinter& n) { NetworkChannel(n.address, bytes, channels.network); },
               },
               to);
}

}  // namespace langset
