/*
 * Builds the set-up commands from two shapes that share one prefix: a function byte with a single
 * parameter, or a function byte, three fixed bytes and a two-byte length. The public functions
 * only choose the function byte and the parameter; the length bytes go out as given, without a
 * range check.
 */
#include "commands/setup_commands.h"

#include <string_view>

namespace langset {

namespace {

constexpr std::string_view kSetupPrefix("\x1F\x1B\x1F", 3);
constexpr char kShortTear = '\xFA';
constexpr char kBiasZero = '\xF9';
constexpr char kTearInterval = '\xF8';
constexpr char kReceiptLength = '\x81';
constexpr char kMarkWidth = '\x82';
constexpr std::string_view kLengthFixed("\x04\x05\x06", 3);

CommandText Setup(char function, char parameter) {
    CommandText text(kSetupPrefix);
    text += function;
    text += parameter;
    return text;
}

// Low byte first: function 81 with 400 dots (low 90, high 01) gives 1F 1B 1F 81 04 05 06 90 01.
CommandText SetupLength(char function, std::uint8_t low, std::uint8_t high) {
    CommandText text(kSetupPrefix);
    text += function;
    text += kLengthFixed;
    text += static_cast<char>(low);
    text += static_cast<char>(high);
    return text;
}

}  // namespace

CommandText ShortTearCommand(bool on) { return Setup(kShortTear, on ? '\x11' : '\x88'); }

CommandText BiasZeroCommand(bool on) { return Setup(kBiasZero, on ? '\x22' : '\x77'); }

CommandText TearIntervalCommand(int itemIndex) {
    // Items 0 to 5 give 11 to 16, the values the decoder translates back into intervals.
    return Setup(kTearInterval, static_cast<char>(static_cast<unsigned>(itemIndex + 0x11) & 0xFF));
}

CommandText ReceiptLengthCommand(std::uint8_t low, std::uint8_t high) {
    return SetupLength(kReceiptLength, low, high);
}

CommandText MarkWidthCommand(std::uint8_t low, std::uint8_t high) {
    return SetupLength(kMarkWidth, low, high);
}

}  // namespace langset
