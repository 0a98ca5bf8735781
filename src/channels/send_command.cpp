#include "channels/send_command.h"

#include "channels/device_kind.h"
#include "channels/errors.h"
#include "channels/parallel_channel.h"
#include "channels/serial_channel.h"

namespace langset {

void SendCommand(Channels& channels, const PortSelection& selection, const CommandText& bytes,
                 bool /*networkAllowed*/) {
    const int i = selection.index;
    if (i == 0 || i == 1) {
        ParallelChannel(channels.ports.Resolve(selection.port), bytes);
    } else if (i >= 2 && i <= 7) {
        SerialChannel(channels.cp, channels.ports.Resolve(selection.port), selection.baud, bytes);
    } else if (i == kEthernetItem) {
        NetworkChannel(selection.address, bytes, channels.network);
    } else if (i > kEthernetItem && IsDevicePath(selection.port)) {
        // A device found on the machine, listed after the fixed items.
        if (KindOfDevice(selection.port) == DeviceKind::Terminal)
            SerialChannel(channels.cp, selection.port, selection.baud, bytes);
        else
            ParallelChannel(selection.port, bytes);
    } else {
        throw ENoPortSelected();
    }
}

}  // namespace langset
