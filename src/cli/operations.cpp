/*
 * Turns the words of a command line into printer command text. LanguageOperation, SetOperation and
 * PrintOperation each match their argument against fixed names and hand the result to a command
 * builder, returning the text without sending it. A word that matches nothing ends in UsageError,
 * while a millimetre value that cannot be converted or is not accepted ends in ValueError. No
 * state is kept between calls.
 */
#include "cli/operations.h"

#include <iterator>

#include "base/ascii_case.h"
#include "base/exception.h"
#include "commands/language.h"
#include "commands/mm_to_dots.h"
#include "commands/print_commands.h"
#include "commands/setup_commands.h"

namespace langset::cli {

namespace {

// The match is exact, so "ON" or an empty value throws; the setting name is passed in only for the
// message.
bool OnOff(const std::string& setting, const std::string& value) {
    if (value == "on") return true;
    if (value == "off") return false;
    throw UsageError(setting + " takes on or off, not '" + value + "'");
}

// Shared path of the four length settings: the caller supplies the range and the builder, which
// receives the converted dots as a low and a high byte, in that order.
CommandText Millimetres(const std::string& value, const MmRange& range,
                        CommandText (*compose)(std::uint8_t, std::uint8_t)) {
    MmDots d;
    try {
        d = MmToDots(value, ".", range);  // scripts use the full stop, whatever the locale
    } catch (const EConvertError& e) {
        // Rethrown as ValueError so that unreadable numbers and refused ones reach the caller as
        // one type.
        throw ValueError(e.what());
    }
    if (!d.accepted) throw ValueError(d.message);
    return compose(d.low, d.high);
}

}  // namespace

int LanguageIndex(const std::string& language) {
    if (EqualIgnoringAsciiCase(language, "gb18030")) return 0;
    if (EqualIgnoringAsciiCase(language, "big5")) return 1;
    throw UsageError("language takes gb18030 or big5, not '" + language + "'");
}

CommandText LanguageOperation(const std::string& language) { return LanguageCommand(LanguageIndex(language)); }

CommandText SetOperation(const std::string& setting, const std::string& value) {
    if (setting == "short-tear") return ShortTearCommand(OnOff(setting, value));
    if (setting == "bias-zero") return BiasZeroCommand(OnOff(setting, value));
    if (setting == "tear-interval") {
        // The item's position in the table, not its text, goes to the command, so reordering
        // kTearIntervalItems changes what is sent. The message below spells the choices out
        // separately and must be kept in step.
        for (std::size_t i = 0; i < std::size(kTearIntervalItems); ++i)
            if (value == kTearIntervalItems[i]) return TearIntervalCommand(static_cast<int>(i));
        throw UsageError("tear-interval takes 0.5s, 1s, 1.5s, 2s, 2.5s or 3s, not '" + value + "'");
    }
    if (setting == "receipt-length") return Millimetres(value, kReceiptLengthRange, ReceiptLengthCommand);
    if (setting == "mark-width") return Millimetres(value, kMarkWidthRange, MarkWidthCommand);
    if (setting == "print-start") return Millimetres(value, kAdjustmentRange, PrintStartAdjustCommand);
    if (setting == "cut-position") return Millimetres(value, kAdjustmentRange, CutPositionAdjustCommand);
    throw UsageError("unknown setting '" + setting +
                     "' (short-tear, bias-zero, tear-interval, receipt-length, mark-width, print-start, cut-position)");
}

CommandText PrintOperation(const std::string& what) {
    if (what == "test") return PrintTestCommand();
    if (what == "cut") return CutThenPrintCommand();
    if (what == "sample") return SampleReceiptCommand();
    if (what == "user-char") return UserCharCommand();
    throw UsageError("print takes test, cut, sample or user-char, not '" + what + "'");
}

}  // namespace langset::cli
