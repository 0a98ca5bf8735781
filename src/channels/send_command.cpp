#include "channels/send_command.h"

#include "channels/network_channel.h"
#include "channels/parallel_channel.h"
#include "channels/serial_channel.h"

namespace langset {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void SendCommand(const Destination& to, const CommandText& bytes, Channels& channels) {
    std::visit(Overloaded{
                   [&](const PrinterDevice& d) { ParallelChannel(d.path, bytes, channels.printerDevice); },
                   [&](const SerialPort& s) {
                       channels.cp.rtsCts = s.rtsCts;
                       SerialChannel(channels.cp, s.path, s.baud, bytes);
                   },
                   [&](const NetworkPrinter& n) { NetworkChannel(n.address, bytes, channels.network); },
               },
               to);
}

}  // namespace langset
