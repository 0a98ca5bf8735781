/*
 * Checks the decoder that splits a byte stream into commands and describes each in a line of
 * words. Most tests go through Descriptions, which also proves that no byte was lost, doubled or
 * moved. The streams come mainly from the command composers, so a change to a composer's bytes can
 * show up here as a changed description. The code page is state: a language command changes how
 * later text is read, and a caller can carry that page from one stream to the next.
 */
#include "decode/decoder.h"

#include <gtest/gtest.h>

#include "commands/language.h"
#include "commands/mm_to_dots.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"
#include "support/hex.h"

using namespace langset;
using langset::test::Bytes;

namespace {

// Adds the coverage check to every use: the bytes of the decoded pieces, joined in order, must
// equal the input. Tests that ignore the returned lines still rely on it.
std::vector<std::string> Descriptions(std::string_view bytes) {
    std::vector<std::string> out;
    std::string joined;
    for (const DecodedCommand& c : Decode(bytes)) {
        out.push_back(c.description);
        joined += c.bytes;
    }
    EXPECT_EQ(joined, bytes);  // every byte is covered, once, in order
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(Decoder, NamesEverySetUpCommandTheSystemComposes) {
    const MmDots receipt = MmToDots("300", ".", kReceiptLengthRange);
    const MmDots width = MmToDots("10", ".", kMarkWidthRange);
    // Each command must come out as exactly one line. The language command ends in 0A, which
    // belongs to it and must not appear as a line feed of its own. The interval words grow by half
    // a second a step, so 0 reads 0.5s and 5 reads 3s.
    const struct {
        CommandText bytes;
        const char* line;
    } cases[] = {
        {LanguageCommand(0), "language GB18030, Simplified Chinese (code page 54936)"},
        {LanguageCommand(1), "language Big5, Traditional Chinese (code page 950)"},
        {ShortTearCommand(false), "short tear function off"},
        {ShortTearCommand(true), "short tear function on"},
        {BiasZeroCommand(true), "bias zero on"},
        {BiasZeroCommand(false), "bias zero off"},
        {TearIntervalCommand(0), "short tear time interval 0.5s"},
        {TearIntervalCommand(5), "short tear time interval 3s"},
        {TearIntervalCommand(-1), "short tear time interval, no interval (value 10)"},
        {ReceiptLengthCommand(receipt.low, receipt.high), "receipt maximum length with black mark 2400 dots (300 mm)"},
        {MarkWidthCommand(width.low, width.high), "black mark maximum width 80 dots (10 mm)"},
        {PrintStartAdjustCommand(0x64, 0), "GS ( F print start after the black mark, forward 100 dots (12.5 mm)"},
        {CutPositionAdjustCommand(0, 0), "GS ( F cut position after the black mark, forward 0 dots (0 mm)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Descriptions(c.bytes), Lines{c.line});
}

TEST(Decoder, ReadsThePrintCommandsWithTheirTexts) {
    EXPECT_EQ(Descriptions(PrintTestCommand()),
              (Lines{"ESC @ initialise", "GS FF feed marked paper to the print start position",
                     "text \"Print data after black mark is found.\"", "LF print and feed one line"}));
    EXPECT_EQ(Descriptions(CutThenPrintCommand()), (Lines{"ESC @ initialise", "GS V full cut",
                                                          "text \"走纸到切纸位置切纸然后打印\"",
                                                          "LF print and feed one line"}));
    const Lines receipt = Descriptions(SampleReceiptCommand());
    // Stops here on a wrong count, since the fixed indexes below would otherwise point at other
    // commands or past the end.
    ASSERT_EQ(receipt.size(), 19u);
    EXPECT_EQ(receipt[2], "text \"卡品种：58302上网卡\"");
    EXPECT_EQ(receipt[13], "ESC ! print mode 30, double height, double width");
    EXPECT_EQ(receipt[14], "text \"  密码： 58302\"");
    const Lines user = Descriptions(UserCharCommand());
    EXPECT_EQ(user[1], "FS 2 define user character FE A1, 24 x 24 dots, 576 set");
    EXPECT_EQ(user[3], "ESC a justification centred");
    // The count byte is 10 hex, hence 16 lines.
    EXPECT_EQ(user.back(), "ESC d print and feed 16 lines");
}

// Text after a language switch is read in the code page switched to: the same
// bytes are Big5 after the Big5 command and GBK after the GB18030 one.
TEST(Decoder, TextFollowsTheLanguageSwitchedTo) {
    // The first character's second byte, 63, is also the ASCII letter c, so the decoder must take
    // Big5 text in pairs and not byte by byte.
    const std::string big5Text = "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5";  // 繁體中文 in Big5
    const std::string gbkText = "\xB7\xB1\xCC\xE5\xD6\xD0\xCE\xC4";   // 繁体中文 in GBK
    EXPECT_EQ(Descriptions(LanguageCommand(1) + big5Text + "\n"),
              (Lines{"language Big5, Traditional Chinese (code page 950)", "text \"繁體中文\"",
                     "LF print and feed one line"}));
    // The later switch wins, although no text stood between the two.
    EXPECT_EQ(Descriptions(LanguageCommand(1) + LanguageCommand(0) + gbkText),
              (Lines{"language Big5, Traditional Chinese (code page 950)",
                     "language GB18030, Simplified Chinese (code page 54936)", "text \"繁体中文\""}));
    EXPECT_EQ(Descriptions(gbkText), (Lines{"text \"繁体中文\""}));  // GBK until a switch says otherwise
}

TEST(Decoder, AStreamCarriesItsCodePageIntoTheNext) {
    // A printer keeps its language from one job to the next.
    CodePage page = CodePage::Gbk;
    // Only the page matters here: it is passed by reference and holds the new language after the
    // call.
    Decode(LanguageCommand(1), page);
    EXPECT_EQ(page, CodePage::Big5);
    const std::vector<DecodedCommand> next = Decode(LanguageConfirmation(1), page);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0].description, "FS & Chinese character mode on");
    EXPECT_EQ(next[1].description, "text \"繁體中文 Big5\"");
    EXPECT_EQ(next[3].description, "ESC d print and feed 3 lines");
    // A request of unknown kind still takes its three bytes, so the FS . behind it is recognised.
    EXPECT_EQ(Descriptions(std::string("\x10\x04\x01\x10\x04\x04\x10\x04\x09\x1C\x2E", 11)),
              (Lines{"DLE EOT 1 status request: printer status", "DLE EOT 4 status request: paper sensor",
                     "DLE EOT status request of unknown kind 09", "FS . Chinese character mode off"}));
}

TEST(Decoder, UnknownAndCutShortInputIsShownNotLost) {
    EXPECT_EQ(Descriptions(""), Lines{});
    // Neighbouring bytes that fit nothing are gathered into one item, not three.
    EXPECT_EQ(Descriptions(Bytes("00 01 FF")), Lines{"unknown bytes"});
    EXPECT_EQ(Descriptions(Bytes("1F 1B 1F 81 04")), Lines{"incomplete command"});
    EXPECT_EQ(Descriptions(Bytes("1B")), Lines{"incomplete command"});
    // An unknown set-up command is taken as four bytes, so decoding picks up again at 41, the
    // letter A.
    EXPECT_EQ(Descriptions(Bytes("1F 1B 1F 77 41")), (Lines{"unknown set-up command 77", "text \"A\""}));
    EXPECT_EQ(Descriptions(Bytes("1B 7A 0A")), (Lines{"unknown ESC command 7A", "LF print and feed one line"}));
    // The 80 must not swallow the 42 after it as the second half of a character.
    EXPECT_EQ(Descriptions(Bytes("41 80 42")), (Lines{"text \"A\"", "unknown bytes", "text \"B\""}));
    // With an unknown language code the command keeps its full length, so the closing 0A gives no
    // separate line.
    EXPECT_EQ(Descriptions(Bytes("1F 1B 1F EE 11 12 13 99 0A")), Lines{"language with unknown code 99"});
    // Every prefix of every command decodes without loss.
    const CommandText all = LanguageCommand(0) + SampleReceiptCommand() + UserCharCommand() +
                            PrintStartAdjustCommand(1, 2) + ReceiptLengthCommand(3, 4);
    // The returned lines are dropped because the check inside Descriptions is the test. The loop
    // runs from the empty prefix to the whole stream, cutting every command at each of its bytes.
    for (std::size_t n = 0; n <= all.size(); ++n) Descriptions(std::string_view(all).substr(0, n));
}
