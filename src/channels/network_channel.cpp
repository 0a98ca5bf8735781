#include "channels/network_channel.h"

#include <chrono>
#include <thread>

#include "channels/errors.h"
#include "channels/tknetio.h"

namespace langset {

void ConnectOrThrow(TKNetConnection& net, const std::string& address, const NetworkLimits& limits) {
    if ((net.Open(address.c_str(), limits.connectSeconds, limits.sendSeconds) & 0xFF) == 1) return;
    // No descriptor left is this machine's failure, not the printer's.
    if (net.lastError() != 0) throw EInOutError::FromErrno(net.lastError());
    throw EConnectError(ConnectFailureText(net.failure(), address, limits.connectSeconds));
}

void NetworkChannel(const std::string& address, const CommandText& bytes, const NetworkLimits& limits) {
    const int length = static_cast<int>(bytes.size());
    // A connection per send, so that sends to many printers can run side by side.
    TKNetConnection net;
    ConnectOrThrow(net, address, limits);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int sent = net.Send(bytes.data(), length);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int closed = net.Close(limits.closeWaitMs);
    if (sent != length || closed != 0) throw ESendError();
}

}  // namespace langset
