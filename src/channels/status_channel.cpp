/*
 * Reads a printer's status over whichever connection the destination names. ReadStatus picks the
 * route by the destination's type and answers for a parallel port without opening it. The serial
 * and network routes open their connection, wrap it in a StatusLink and hand it to AskStatus,
 * which holds the exchange itself and sees nothing of the channel but Send and ReadByte. A
 * connection or send that fails travels as an exception; a silent printer or a wrong byte comes
 * back as an outcome in the StatusReading.
 */
#include "channels/status_channel.h"

#include "base/overloaded.h"
#include "channels/errors.h"
#include "channels/network_channel.h"
#include "channels/port_names.h"
#include "channels/tknetio.h"

namespace langset {

namespace {

// The most stale bytes read away before the first request.
constexpr int kMostStaleBytes = 256;

class SerialLink : public StatusLink {
public:
    explicit SerialLink(TComPort& cp) : cp_(cp) {}
    void Send(const CommandText& request) override { cp_.Write(request.data(), request.size()); }
    int ReadByte(int timeoutMs) override {
        char c = 0;
        // The cast keeps bytes from 0x80 up positive: where char is signed, 0xFF would otherwise
        // come back as -1 and pass for no answer.
        return cp_.Read(&c, 1, timeoutMs) == 1 ? static_cast<unsigned char>(c) : -1;
    }

private:
    TComPort& cp_;
};

class NetworkLink : public StatusLink {
public:
    explicit NetworkLink(TKNetConnection& net) : net_(net) {}
    void Send(const CommandText& request) override {
        // Send() stops short when its time limit runs out and gives -1 when not connected; both
        // differ from the request's size and so throw.
        if (net_.Send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
            throw ESendError();
    }
    int ReadByte(int timeoutMs) override {
        char c = 0;
        // A closed connection (-1) and a wait that ran out (0) both become -1, so the caller sees
        // either one as no answer.
        return net_.Receive(&c, 1, timeoutMs) == 1 ? static_cast<unsigned char>(c) : -1;
    }

private:
    TKNetConnection& net_;
};

StatusReading SerialStatus(const SerialPort& s, TComPort& cp, int answerMs) {
    cp.SetPort(s.path);
    cp.SetBaudRate(StrToBaudRate(s.baud));
    cp.rtsCts = s.rtsCts;
    cp.Open();
    SerialLink link(cp);
    StatusReading r;
    // cp belongs to the caller and outlives this call, so a failed exchange has to close it here
    // before the error goes on.
    try {
        r = AskStatus(link, answerMs);
    } catch (...) {
        try {
            cp.Close();
        } catch (...) {
            // The failure of the exchange is the one to report.
        }
        throw;
    }
    cp.Close();
    return r;
}

StatusReading NetworkStatus(const NetworkPrinter& n, const NetworkLimits& limits, int answerMs) {
    TKNetConnection net;
    ConnectOrThrow(net, n.address, limits);
    NetworkLink link(net);
    // Should this throw, the destructor of net closes the connection, so no try block is needed as
    // for the serial port.
    const StatusReading r = AskStatus(link, answerMs);
    net.Close(0);  // nothing was sent that the printer must acknowledge
    return r;
}

}  // namespace

StatusReading AskStatus(StatusLink& link, int answerMs) {
    // A wait of 0 takes only what is already there. An old byte left in place would be read as the
    // answer to request 1; the bound ends the loop for a device that never stops sending.
    for (int i = 0; i < kMostStaleBytes && link.ReadByte(0) >= 0; ++i) {
    }
    StatusReading r;
    for (int n = 1; n <= kStatusRequests; ++n) {
        link.Send(StatusRequest(n));
        const int byte = link.ReadByte(answerMs);
        if (byte < 0) {
            r.outcome = StatusOutcome::NoAnswer;
            return r;
        }
        // Requests count from 1 and the array from 0: the answer to request 2 goes into answers[1]
        // and answered becomes 2. Both are set before the check, so that failedRequest() gives 2
        // when that byte has the wrong bits.
        r.answers[n - 1] = static_cast<std::uint8_t>(byte);
        r.answered = n;
        if (!IsStatusAnswer(static_cast<std::uint8_t>(byte))) {
            r.outcome = StatusOutcome::NotAnAnswer;
            return r;
        }
    }
    r.outcome = StatusOutcome::Answered;
    return r;
}

bool IsParallelPortDevice(const std::string& path) {
#ifdef _WIN32
    // The port's name, with or without the device namespace prefix (\\.\LPT1).
    const std::string_view name(path);
    return IsParallelPortName(IsDevicePath(name) ? name.substr(4) : name);
#else
    auto numbered = [&](const char* prefix) {
        const std::string p(prefix);
        // The size test asks for something after the prefix, since an empty rest would pass the
        // digit test: /dev/lp0 matches, /dev/lp and /dev/lp0x do not.
        return path.size() > p.size() && path.compare(0, p.size(), p) == 0 &&
               path.find_first_not_of("0123456789", p.size()) == std::string::npos;
    };
    return numbered("/dev/lp") || numbered("/dev/parport");
#endif
}

StatusReading ReadStatus(const Destination& to, Channels& channels, int answerMs) {
    return std::visit(Overloaded{
                          [&](const PrinterDevice& d) {
                              if (IsParallelPortDevice(d.path)) {
                                  StatusReading r;
                                  r.outcome = StatusOutcome::CannotRead;
                                  return r;
                              }
                              return ReadPrinterDeviceStatus(d.path, answerMs);
                          },
                          [&](const SerialPort& s) { return SerialStatus(s, channels.cp, answerMs); },
                          [&](const NetworkPrinter& n) { return NetworkStatus(n, channels.network, answerMs); },
                      },
                      to);
}

}  // namespace langset
