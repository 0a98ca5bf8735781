/*
 * Sends one command through the caller's component, turning the rate text into a baud rate before
 * the port opens.
 */
#include "channels/serial_channel.h"

namespace langset {

void SerialChannel(TComPort& cp, const std::string& devicePath, const std::string& rateText,
                   const CommandText& bytes) {
    cp.SetPort(devicePath);
    cp.SetBaudRate(StrToBaudRate(rateText));
    cp.Open();
    cp.Write(bytes.data(), bytes.size());
    cp.Close();
}

}  // namespace langset
