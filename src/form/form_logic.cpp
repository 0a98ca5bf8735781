/*
 * Turns each button click into a printer command and sends it to the port chosen on the form. A
 * handler builds its command, stores it in CommandText_ and calls Send, all reported through an
 * Outcome. CommandText_ is the state that lasts between clicks: Button10Click sends whatever the
 * last handler left there. Guarded turns failures within these steps into messages for the view to
 * show.
 */
#include "form/form_logic.h"

#include "base/exception.h"
#include "commands/language.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"

namespace langset {

std::string ErrorBoxText(const std::string& message) {
    // "Port busy" gains a full stop, while "Failed!" stays, since '!' sorts before '.'. Without
    // the cast, bytes above 7F would be negative where char is signed, and text ending in a
    // multi-byte character would get no stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

FormValues ReadControls(const ControlReader& read, std::string decimalSeparator) {
    FormValues v;
    v.port = {read.selected("dk"), read.text("dk"), read.text("bd"), read.text("ipe")};
    v.language = read.selected("ComboBox1");
    v.shortTear = read.text("bmcb");
    v.shortTearFirst = read.firstItem("bmcb");
    v.biasZero = read.text("bzcb");
    v.biasZeroFirst = read.firstItem("bzcb");
    v.tearInterval = read.selected("ttimecb");
    v.edit1 = read.text("Edit1");
    v.edit2 = read.text("Edit2");
    v.edit3 = read.text("Edit3");
    v.edit4 = read.text("Edit4");
    v.decimalSeparator = std::move(decimalSeparator);
    return v;
}

FormLogic::FormLogic(PortNames names, std::vector<FoundPort> found)
    : names_(std::move(names)), found_(std::move(found)) {}

// Runs one handler's steps; a failure ends them and becomes the message to show.
// Whatever the steps did before it (Edit5, CommandText) stays done.
template <class Step>
Outcome FormLogic::Guarded(Step&& step) {
    Outcome out;
    try {
        step(out);
    } catch (const EPlainMessage& e) {
        // This text is shown as it is, with no full stop added.
        out.messages.push_back({MessageKind::Plain, e.what()});
    } catch (const std::exception& e) {
        out.messages.push_back({MessageKind::ErrorBox, ErrorBoxText(e.what())});
    } catch (...) {
        out.messages.push_back({MessageKind::ErrorBox, ErrorBoxText("Unexpected error")});
    }
    return out;
}

void FormLogic::Send(const FormValues& v) {
    // The destination is worked out anew at each send, so a resend goes to the port selected now,
    // not to the earlier one.
    const Destination to = DestinationOf(v.port, names_, found_);
    if (send_)
        send_(to, CommandText_);
    else
        SendCommand(to, CommandText_, channels_);
}

Outcome FormLogic::Compose(const FormValues& v, CommandText text) {
    return Guarded([&](Outcome&) {
        // Stored before sending, so a command whose send fails is still there for Button10Click.
        CommandText_ = std::move(text);
        Send(v);
    });
}

Outcome FormLogic::Millimetres(const FormValues& v, const std::string& text, const MmRange& range,
                               CommandText (*compose)(std::uint8_t, std::uint8_t)) {
    return Guarded([&](Outcome& out) {
        // A throw here leaves both CommandText_ and the echo as they were, and Send is not
        // reached.
        const MmDots d = MmToDots(text, v.decimalSeparator, range);  // not a number: nothing changes
        if (d.accepted) {
            out.echo = d.echo;
            CommandText_ = compose(d.low, d.high);
        } else {
            CommandText_.clear();  // a rejected value sends the empty command
            out.messages.push_back({MessageKind::Plain, d.message});
        }
        // Reached for rejected values as well. If this send fails too, its message follows the
        // rejection's in the Outcome.
        Send(v);
    });
}

Outcome FormLogic::Button14Click(const FormValues& v) { return Compose(v, LanguageCommand(v.language)); }

// The first item of bmcb is "OFF Short tear function": only its exact text means off.
Outcome FormLogic::Button6Click(const FormValues& v) {
    return Compose(v, ShortTearCommand(v.shortTear != v.shortTearFirst));
}

// The first item of bzcb is "ON Bias zero": only its exact text means on.
Outcome FormLogic::Button12Click(const FormValues& v) {
    return Compose(v, BiasZeroCommand(v.biasZero == v.biasZeroFirst));
}

Outcome FormLogic::Button13Click(const FormValues& v) { return Compose(v, TearIntervalCommand(v.tearInterval)); }

Outcome FormLogic::Button7Click(const FormValues& v) {
    return Millimetres(v, v.edit3, kReceiptLengthRange, ReceiptLengthCommand);
}

Outcome FormLogic::Button8Click(const FormValues& v) {
    return Millimetres(v, v.edit4, kMarkWidthRange, MarkWidthCommand);
}

Outcome FormLogic::Button1Click(const FormValues& v) {
    // Shares its range with Button2Click; the two differ in the edit box read and the command
    // composed.
    return Millimetres(v, v.edit1, kAdjustmentRange, PrintStartAdjustCommand);
}

Outcome FormLogic::Button2Click(const FormValues& v) {
    return Millimetres(v, v.edit2, kAdjustmentRange, CutPositionAdjustCommand);
}

Outcome FormLogic::Button4Click(const FormValues& v) { return Compose(v, PrintTestCommand()); }

Outcome FormLogic::Button9Click(const FormValues& v) { return Compose(v, CutThenPrintCommand()); }

Outcome FormLogic::Button5Click(const FormValues& v) { return Compose(v, SampleReceiptCommand()); }

Outcome FormLogic::Button11Click(const FormValues& v) { return Compose(v, UserCharCommand()); }

Outcome FormLogic::Button10Click(const FormValues& v) {
    // CommandText_ is left untouched, so repeated clicks send the same bytes. Before the first
    // command, or after a rejected value, it is empty and is still passed on.
    return Guarded([&](Outcome&) { Send(v); });
}

}  // namespace langset
