/*
 * Drives the form logic's button handlers with hand-filled control values and checks what they
 * send, echo and report, without opening a port. The sender set in Recorder takes the place of the
 * real one: it stores destination and bytes, or throws once on request. A handler composes a
 * command, keeps it as commandText() and passes it to that sender; Button10Click sends the kept
 * text again, so the order of clicks matters within a test. The last test checks the full stop
 * rule of error boxes by itself.
 */
#include "form/form_logic.h"

#include <gtest/gtest.h>

#include "channels/errors.h"
#include "support/found.h"
#include "support/hex.h"

using namespace langset;
using namespace langset::test;

namespace {

using Handler = Outcome (FormLogic::*)(const FormValues&);

// The controls as the window opens.
FormValues AsTheWindowOpens() {
    FormValues v;
    // Index, item text, baud rate and network address. Index 2 with COM1 makes the destination a
    // serial port; the address is filled in but plays no part until Ethernet is chosen.
    v.port = {2, "COM1", "19200", "192.168.1.100"};
    v.language = 0;
    // The second field is the text to compare with. An exact match gives 88 here and 22 for bias
    // zero; the differing texts in the table give 11 and 77, even where only letter case or a
    // trailing blank differs.
    v.shortTear = v.shortTearFirst = "OFF Short tear function";
    v.biasZero = v.biasZeroFirst = "ON Bias zero";
    // The interval byte is 0x11 plus this index: 1 gives 12, 5 gives 16, and -1, no item, gives
    // 10.
    v.tearInterval = 1;
    v.edit1 = "0";
    v.edit2 = "0";
    // Millimetres go out times 8 in two bytes, low byte first: 300 becomes 2400, which is 0x0960,
    // sent as 60 09.
    v.edit3 = "300";
    v.edit4 = "10";
    v.decimalSeparator = ".";
    return v;
}

// A form logic whose sends are recorded; fail makes the next send throw.
struct Recorder {
    // The found device comes after the nine fixed items, so a test selects it with index 9.
    FormLogic logic{PortNames(), {test::Found("/stand-in/ttyUSB0", "serial")}};
    std::vector<std::pair<Destination, CommandText>> sent;
    std::function<void()> fail;
    Recorder() {
        // The lambda holds this object's address, so a Recorder has to stay where it was
        // constructed and must not be copied or moved.
        logic.setSender([this](const Destination& to, const CommandText& bytes) {
            // fail is emptied before it is called, because the call throws; the next send then
            // succeeds unless a test sets fail again.
            if (fail) std::exchange(fail, nullptr)();
            // Reached only when nothing was thrown, so a failed send leaves no entry.
            sent.emplace_back(to, bytes);
        });
    }
};

Message Plain(const char* text) { return {MessageKind::Plain, text}; }
// Expected box texts are written as shown to the user, with the full stop that ErrorBoxText adds.
Message Box(const char* text) { return {MessageKind::ErrorBox, text}; }

}  // namespace

TEST(FormLogic, EachButtonComposesItsCommandFromItsControls) {
    const struct {
        const char* name;
        Handler handler;
        std::function<void(FormValues&)> change;
        const char* bytes;
        const char* echo;  // nullptr: Edit5 unchanged
    } cases[] = {
        // As the window opens.
        {"language", &FormLogic::Button14Click, {}, "1F 1B 1F EE 11 12 13 55 0A", nullptr},
        {"short tear", &FormLogic::Button6Click, {}, "1F 1B 1F FA 88", nullptr},
        {"bias zero", &FormLogic::Button12Click, {}, "1F 1B 1F F9 22", nullptr},
        {"tear interval", &FormLogic::Button13Click, {}, "1F 1B 1F F8 12", nullptr},
        {"receipt length", &FormLogic::Button7Click, {}, "1F 1B 1F 81 04 05 06 60 09", "60 09"},
        {"mark width", &FormLogic::Button8Click, {}, "1F 1B 1F 82 04 05 06 50 00", "50 00"},
        {"print start", &FormLogic::Button1Click, {}, "1D 54 1D 28 46 04 00 01 00 00 00", "00 00"},
        {"cut position", &FormLogic::Button2Click, {}, "1D 54 1D 28 46 04 00 02 00 00 00", "00 00"},
        // Chosen and typed values.
        {"Big5", &FormLogic::Button14Click, [](FormValues& v) { v.language = 1; }, "1F 1B 1F EE 11 12 13 33 0A",
         nullptr},
        {"no language item", &FormLogic::Button14Click, [](FormValues& v) { v.language = -1; },
         "1F 1B 1F EE 11 12 13 33 0A", nullptr},
        {"short tear on", &FormLogic::Button6Click, [](FormValues& v) { v.shortTear = "ON Short tear function"; },
         "1F 1B 1F FA 11", nullptr},
        {"short tear, letter case differs", &FormLogic::Button6Click,
         [](FormValues& v) { v.shortTear = "off Short tear function"; }, "1F 1B 1F FA 11", nullptr},
        {"short tear, a blank more", &FormLogic::Button6Click,
         [](FormValues& v) { v.shortTear = "OFF Short tear function "; }, "1F 1B 1F FA 11", nullptr},
        {"bias zero off", &FormLogic::Button12Click, [](FormValues& v) { v.biasZero = "OFF Bias zero"; },
         "1F 1B 1F F9 77", nullptr},
        {"bias zero, letter case differs", &FormLogic::Button12Click,
         [](FormValues& v) { v.biasZero = "on bias zero"; }, "1F 1B 1F F9 77", nullptr},
        {"3 s", &FormLogic::Button13Click, [](FormValues& v) { v.tearInterval = 5; }, "1F 1B 1F F8 16", nullptr},
        {"no interval item", &FormLogic::Button13Click, [](FormValues& v) { v.tearInterval = -1; },
         "1F 1B 1F F8 10", nullptr},
        {"receipt 50", &FormLogic::Button7Click, [](FormValues& v) { v.edit3 = "50"; }, "1F 1B 1F 81 04 05 06 90 01",
         "90 01"},
        {"width 30", &FormLogic::Button8Click, [](FormValues& v) { v.edit4 = " 30 "; }, "1F 1B 1F 82 04 05 06 F0 00",
         "F0 00"},
        {"print start 12.5", &FormLogic::Button1Click, [](FormValues& v) { v.edit1 = "12.5"; },
         "1D 54 1D 28 46 04 00 01 00 64 00", "64 00"},
        {"cut position from Edit2 alone", &FormLogic::Button2Click, [](FormValues& v) { v.edit1 = "12.5"; },
         "1D 54 1D 28 46 04 00 02 00 00 00", "00 00"},
        {"the locale's separator", &FormLogic::Button1Click,
         [](FormValues& v) {
             // With a comma as separator 12,5 is read as 12.5 and gives 100, 0x64, the same bytes
             // as the case with a point.
             v.edit1 = "12,5";
             v.decimalSeparator = ",";
         },
         "1D 54 1D 28 46 04 00 01 00 64 00", "64 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so that sent[0] and the kept command come from this
        // handler alone.
        Recorder r;
        FormValues v = AsTheWindowOpens();
        // The opening cases have an empty function here, and calling that would throw.
        if (c.change) c.change(v);
        const Outcome out = (r.logic.*c.handler)(v);
        // Stops the test before sent[0] is read from an empty vector.
        ASSERT_EQ(r.sent.size(), 1u);
        EXPECT_TRUE(SameBytes(r.sent[0].second, Bytes(c.bytes)));
        EXPECT_TRUE(SameBytes(r.logic.commandText(), Bytes(c.bytes)));  // kept for the resend
        // The null check comes first because a std::string must not be built from a null pointer.
        EXPECT_EQ(out.echo, c.echo ? std::optional<std::string>(c.echo) : std::nullopt);
        EXPECT_TRUE(out.messages.empty());
        const auto* serial = std::get_if<SerialPort>(&r.sent[0].first);
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->baud, "19200");
    }
}

TEST(FormLogic, ThePrintCommandsAndTheResend) {
    Recorder r;
    const FormValues v = AsTheWindowOpens();
    r.logic.Button10Click(v);  // before any command: the empty text
    r.logic.Button4Click(v);
    r.logic.Button10Click(v);
    r.logic.Button9Click(v);
    r.logic.Button5Click(v);
    r.logic.Button11Click(v);
    r.logic.Button10Click(v);
    // One size per click, in order. The second and the last Button10Click repeat the size before
    // them, 42 and 115, since a resend composes nothing new.
    const std::size_t sizes[] = {0, 42, 42, 32, 146, 115, 115};
    ASSERT_EQ(r.sent.size(), std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(r.sent[i].second.size(), sizes[i]) << i;
    EXPECT_TRUE(SameBytes(r.sent[2].second, r.sent[1].second));
    EXPECT_TRUE(SameBytes(r.sent[6].second, r.sent[5].second));
}

TEST(FormLogic, RejectedAndUnreadableMillimetres) {
    Recorder r;
    FormValues v = AsTheWindowOpens();
    r.logic.Button4Click(v);  // something to keep

    // Out of range: the plain message, then the emptied command goes out; Edit5 stays.
    v.edit3 = "49.5";
    Outcome out = r.logic.Button7Click(v);
    EXPECT_EQ(out.messages, std::vector<Message>{Plain("This parameter must be 50～500!!")});
    EXPECT_FALSE(out.echo);
    ASSERT_EQ(r.sent.size(), 2u);
    EXPECT_EQ(r.sent[1].second, "");
    // The resend shows that the rejected value replaced the kept command with the empty one;
    // otherwise the bytes of Button4Click would go out again.
    r.logic.Button10Click(v);
    EXPECT_EQ(r.sent.back().second, "");
    // 8192 times 8 is 65536, one more than two bytes hold, so only zeros would remain; 8191 gives
    // 65528 and still fits.
    v.edit2 = "8192";  // would reach the printer as 0 mm
    out = r.logic.Button2Click(v);
    EXPECT_EQ(out.messages, std::vector<Message>{Plain("This parameter must be 0～8191!!")});

    // Not a number: the error box with its full stop, nothing sent, the command kept.
    r.logic.Button9Click(v);
    // Counted after Button9Click, so none of the unreadable texts below may add a send.
    const std::size_t before = r.sent.size();
    // The separator is still a point here, which makes 1,5 unreadable.
    for (const char* text : {"", "abc", "1,5", "-"}) {
        v.edit4 = text;
        out = r.logic.Button8Click(v);
        ASSERT_EQ(out.messages.size(), 1u);
        EXPECT_EQ(out.messages[0], Box(("'" + std::string(text) + "' is not a valid floating point value.").c_str()));
        EXPECT_FALSE(out.echo);
    }
    EXPECT_EQ(r.sent.size(), before);
    r.logic.Button10Click(v);
    EXPECT_EQ(r.sent.back().second.size(), 32u);  // the cut-then-print command, composed before
}

TEST(FormLogic, FailuresBecomeTheMessagesToShow) {
    const struct {
        const char* name;
        std::function<void()> fail;
        Message shown;
    } cases[] = {
        {"serial", [] { throw EComPort(CE_OpenFailed, 2, "/stand-in/ttyS1"); },
         Box("Unable to open com port (win error code: 2)")},  // ends in ')': no full stop
        {"printer device", [] { throw EInOutError::FromErrno(2, "/stand-in/lp0"); }, Box("File not found.")},
        {"sharing", [] { throw EInOutError::SharingViolation(11, "/stand-in/lp0"); }, Box("I/O error 32.")},
        {"connect", [] { throw EConnectError(); }, Plain("Connect error")},
        {"send", [] { throw ESendError(); }, Plain("Send error")},
        {"anything else", [] { throw 42; }, Box("Unexpected error.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.fail = c.fail;
        // The handler has to turn the exception into a message, even a thrown int; one that
        // escaped would fail the test here.
        const Outcome out = r.logic.Button14Click(AsTheWindowOpens());
        EXPECT_EQ(out.messages, std::vector<Message>{c.shown});
        EXPECT_EQ(r.logic.commandText().size(), 9u);  // what the handler did before stays done
    }

    // A rejected value and then a failed send: both, in that order.
    Recorder r;
    // 31 is over the limit, so the handler reports that, then still sends the emptied command, and
    // this failure adds the second message.
    r.fail = [] { throw EComPort(CE_OpenFailed, 13, "/stand-in/ttyS0"); };
    FormValues v = AsTheWindowOpens();
    v.edit4 = "31";
    EXPECT_EQ(r.logic.Button8Click(v).messages,
              (std::vector<Message>{Plain("This parameter must be 3～30!!"),
                                    Box("Unable to open com port (win error code: 13)")}));

    // An accepted value keeps its echo when the send fails.
    r.fail = [] { throw EConnectError(); };
    // The lower limit itself is accepted: 3 times 8 is 24, sent as 18 00. The failure had to be
    // set anew because the send before used it up.
    v.edit4 = "3";
    EXPECT_EQ(r.logic.Button8Click(v).echo, std::optional<std::string>("18 00"));
}

TEST(FormLogic, NoPortSelectedSendsNothingAndSaysSo) {
    Recorder r;
    FormValues v = AsTheWindowOpens();
    // The index -1 alone rules out a destination, although rate and address are filled in.
    v.port = {-1, "X", "19200", "127.0.0.1"};
    // A choice of kinds: a list item, a command without input, a millimetre value and the resend.
    const Handler handlers[] = {&FormLogic::Button14Click, &FormLogic::Button4Click, &FormLogic::Button7Click,
                                &FormLogic::Button10Click};
    for (Handler h : handlers) EXPECT_EQ((r.logic.*h)(v).messages, std::vector<Message>{Plain("No port selected")});
    EXPECT_TRUE(r.sent.empty());
}

TEST(FormLogic, EthernetAndFoundDevicesTakeEveryCommand) {
    Recorder r;
    FormValues v = AsTheWindowOpens();
    v.port = {8, "Ethernet", "19200", "127.0.0.1:9100"};
    r.logic.Button14Click(v);
    r.logic.Button6Click(v);
    // Index 9 is the found serial device; its path and the rate chosen with it must both reach the
    // sender.
    v.port = {9, "/stand-in/ttyUSB0", "38400", ""};
    r.logic.Button4Click(v);
    ASSERT_EQ(r.sent.size(), 3u);
    // std::get throws if the destination is of another kind, so these lines check the kind as well
    // as the value.
    EXPECT_EQ(std::get<NetworkPrinter>(r.sent[0].first).address, "127.0.0.1:9100");
    EXPECT_EQ(std::get<NetworkPrinter>(r.sent[1].first).address, "127.0.0.1:9100");
    EXPECT_EQ(std::get<SerialPort>(r.sent[2].first).path, "/stand-in/ttyUSB0");
    EXPECT_EQ(std::get<SerialPort>(r.sent[2].first).baud, "38400");
}

TEST(FormLogic, ErrorBoxFullStopRule) {
    // The cases fit a comparison of the last byte with the full stop, 0x2E: ')', '-' and '.' are
    // not above it and get none, while '/' is 0x2F and gets one. The last UTF-8 byte of the
    // Chinese text is above 0x7F and must count as unsigned, or it would compare as negative and
    // lose its full stop.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"ends with (x)", "ends with (x)"},
        {"ends with.", "ends with."},
        {"ends with -", "ends with -"},
        {"ends with /", "ends with /."},
        {"中文", "中文."},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}
