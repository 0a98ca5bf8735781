#pragma once
// What the window's handlers decide, with no toolkit in it. A view reads its
// controls into FormValues, calls the handler of the clicked button, and shows
// the Outcome: the echo text for Edit5 and the messages, in order.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channels/comport.h"
#include "channels/destination.h"
#include "channels/port_names.h"
#include "channels/send_command.h"
#include "commands/command_text.h"
#include "commands/mm_to_dots.h"
#include "discovery/found_port.h"
#include "form/port_choice.h"

namespace langset {

// The application title, also every message box's caption.
inline constexpr const char* kApplicationTitle = "80mm Thermal Printer's Language set program V1.0";

// The values the handlers read, as the controls hold them at the click.
struct FormValues {
    PortControls port;             // dk, bd, ipe
    int language = 0;              // ComboBox1's selected item
    std::string shortTear;         // bmcb's text
    std::string shortTearFirst;    // the text of bmcb's first item
    std::string biasZero;          // bzcb's text
    std::string biasZeroFirst;     // the text of bzcb's first item
    int tearInterval = 1;          // ttimecb's selected item
    std::string edit1, edit2, edit3, edit4;
    std::string decimalSeparator = ".";  // the user's locale's
};

// How a view reads its controls, by their design names.
struct ControlReader {
    std::function<std::string(const char* name)> text;       // a list's or an edit box's text
    std::function<int(const char* name)> selected;           // a list's selected item, -1 for none
    std::function<std::string(const char* name)> firstItem;  // a list's first item
};

// The values the handlers read, taken from the controls that hold them.
FormValues ReadControls(const ControlReader& read, std::string decimalSeparator);

// The plain message dialog (input checks, the network's own failures) or the
// default error box (every other failure).
enum class MessageKind { Plain, ErrorBox };

struct Message {
    MessageKind kind;
    std::string text;  // UTF-8, as it is to be shown: the error box's full stop already added
    bool operator==(const Message&) const = default;
};

struct Outcome {
    std::optional<std::string> echo;  // Edit5's new text, when it changes
    std::vector<Message> messages;    // shown one after the other
};

// The error box's text: the message, plus a full stop when it is not empty and
// its last character sorts after '.' (every byte of a multi-byte character does).
std::string ErrorBoxText(const std::string& message);

class FormLogic {
public:
    using Sender = std::function<void(const Destination&, const CommandText&)>;

    // found: the devices listed after the nine fixed port items.
    explicit FormLogic(PortNames names = PortNames::Default(), std::vector<FoundPort> found = {});

    // Replaces the channels (tests record what would be sent).
    void setSender(Sender send) { send_ = std::move(send); }
    Channels& channels() { return channels_; }
    const CommandText& commandText() const { return CommandText_; }

    Outcome Button14Click(const FormValues& v);  // the language command
    Outcome Button6Click(const FormValues& v);   // short tear on/off
    Outcome Button12Click(const FormValues& v);  // bias zero on/off
    Outcome Button13Click(const FormValues& v);  // short tear time interval
    Outcome Button7Click(const FormValues& v);   // receipt maximum length
    Outcome Button8Click(const FormValues& v);   // black mark maximum width
    Outcome Button1Click(const FormValues& v);   // print-start adjustment
    Outcome Button2Click(const FormValues& v);   // cut-position adjustment
    Outcome Button4Click(const FormValues& v);   // print test
    Outcome Button9Click(const FormValues& v);   // cut, then print a line
    Outcome Button5Click(const FormValues& v);   // sample receipt
    Outcome Button11Click(const FormValues& v);  // user-defined character
    Outcome Button10Click(const FormValues& v);  // resend of the last command

private:
    template <class Step>
    Outcome Guarded(Step&& step);
    Outcome Compose(const FormValues& v, CommandText text);
    Outcome Millimetres(const FormValues& v, const std::string& text, const MmRange& range,
                        CommandText (*compose)(std::uint8_t, std::uint8_t));
    void Send(const FormValues& v);

    PortNames names_;
    std::vector<FoundPort> found_;
    TComPort cp_;
    Channels channels_{cp_};
    Sender send_;
    CommandText CommandText_;
};

}  // namespace langset
