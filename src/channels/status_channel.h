#pragma once
// Asks a printer for its real-time status: the four DLE EOT requests, one at
// a time, each answer awaited within a short bound, over the connection a
// destination names (serial line settings as for a send; the network answer
// on the same connection, before it closes).
#include <array>
#include <cstdint>
#include <string>

#include "channels/destination.h"
#include "channels/send_command.h"
#include "commands/command_text.h"
#include "commands/status_request.h"

namespace langset {

// How long each answer may take.
inline constexpr int kStatusAnswerMs = 1000;

// The connection the requests go over.
class StatusLink {
public:
    virtual ~StatusLink() = default;
    // Sends the request whole, or throws the channel's error.
    virtual void Send(const CommandText& request) = 0;
    // One answer byte within timeoutMs, or -1 when none came.
    virtual int ReadByte(int timeoutMs) = 0;
};

enum class StatusOutcome {
    Answered,     // all four answers, each with its fixed bits
    NoAnswer,     // a request went unanswered within the bound
    NotAnAnswer,  // a byte came back without the fixed bits of an answer
    CannotRead,   // the connection carries nothing back (a parallel port)
};

struct StatusReading {
    StatusOutcome outcome = StatusOutcome::NoAnswer;
    std::array<std::uint8_t, kStatusRequests> answers{};
    int answered = 0;  // answers that came, in order

    // The n of the request that went wrong: the one after the last answer when
    // it went unanswered, the last answer's own when that had the wrong bits; 0
    // when none did.
    int failedRequest() const {
        if (outcome == StatusOutcome::NoAnswer) return answered + 1;
        if (outcome == StatusOutcome::NotAnAnswer) return answered;
        return 0;
    }

    PrinterStatus status() const { return StatusOf(answers); }
};

// The four requests over link. Bytes left over from before are read away first.
StatusReading AskStatus(StatusLink& link, int answerMs = kStatusAnswerMs);

// The four requests to the destination. A connection that cannot be made
// throws the channel's error, as a send would.
StatusReading ReadStatus(const Destination& to, Channels& channels, int answerMs = kStatusAnswerMs);

// A printer device that is a parallel port: its driver carries no answers back.
bool IsParallelPortDevice(const std::string& path);

// The printer-device side of the requests, for devices that can be read (USB
// printer class). Throws EInOutError as the printer-device channel does.
StatusReading ReadPrinterDeviceStatus(const std::string& path, int answerMs);

}  // namespace langset
