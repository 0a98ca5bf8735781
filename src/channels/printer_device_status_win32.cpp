// Windows side of the status requests to a printer device: printer ports
// opened by name carry no answers back.
#include "channels/status_channel.h"

namespace langset {

StatusReading ReadPrinterDeviceStatus(const std::string&, int) {
    StatusReading r;
    r.outcome = StatusOutcome::CannotRead;
    return r;
}

}  // namespace langset
