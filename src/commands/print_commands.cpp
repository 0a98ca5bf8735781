#include "commands/print_commands.h"

namespace langset {

namespace {

using namespace std::string_view_literals;

constexpr auto kInit = "\x1B\x40"sv;             // ESC @: initialise
constexpr auto kDefaultSpacing = "\x1B\x32"sv;   // ESC 2: default line spacing
constexpr auto kFeedToMark = "\x1D\x0C"sv;       // GS FF: feed marked paper to print start
constexpr auto kFullCut = "\x1D\x56\x30"sv;      // GS V 30: full cut
constexpr auto kCentred = "\x1B\x61\x31"sv;      // ESC a 1
constexpr auto kQuadrupleOn = "\x1C\x57\x31"sv;  // FS W 1: quadruple size, double-byte characters
constexpr auto kDoubleHW = "\x1B\x21\x30"sv;     // ESC ! 30: double height and width
constexpr auto kAdjustPrefix = "\x1D\x54\x1D\x28\x46\x04\x00"sv;  // 1D 54, GS ( F, pL pH = 4
constexpr auto kDefineUserChar = "\x1C\x32\xFE\xA1"sv;             // FS 2, code FE A1
constexpr auto kUserChar = "\xFE\xA1"sv;
constexpr char kLf = '\x0A';

constexpr char kAdjustPrintStart = '\x01';
constexpr char kAdjustCut = '\x02';
constexpr char kAdjustForward = '\x00';

constexpr auto kPrintTestLine = "Print data after black mark is found."sv;

// 走纸到切纸位置切纸然后打印
constexpr auto kCutThenPrintLine =
    "\xd7\xdf\xd6\xbd\xb5\xbd\xc7\xd0\xd6\xbd\xce\xbb\xd6\xc3\xc7\xd0\xd6\xbd\xc8\xbb\xba\xf3\xb4\xf2\xd3\xa1"sv;
// 卡品种：58302上网卡
constexpr auto kSampleCardType = "\xbf\xa8\xc6\xb7\xd6\xd6\xa3\xba\x35\x38\x33\x30\x32\xc9\xcf\xcd\xf8\xbf\xa8"sv;
// 面额:100元整        售价:100元整
constexpr auto kSampleFaceValue =
    "\xc3\xe6\xb6\xee\x3a\x31\x30\x30\xd4\xaa\xd5\xfb\x20\x20\x20\x20\x20\x20\x20\x20"
    "\xca\xdb\xbc\xdb\x3a\x31\x30\x30\xd4\xaa\xd5\xfb"sv;
// 有效期至:2007-12-01
constexpr auto kSampleValidUntil = "\xd3\xd0\xd0\xa7\xc6\xda\xd6\xc1\x3a\x32\x30\x30\x37\x2d\x31\x32\x2d\x30\x31"sv;
// 使用范围:58302 拔号 售卡点：中国电信
constexpr auto kSampleUse =
    "\xca\xb9\xd3\xc3\xb7\xb6\xce\xa7\x3a\x35\x38\x33\x30\x32\x20\xb0\xce\xba\xc5\x20"
    "\xca\xdb\xbf\xa8\xb5\xe3\xa3\xba\xd6\xd0\xb9\xfa\xb5\xe7\xd0\xc5"sv;
//   密码： 58302
constexpr auto kSamplePassword = "\x20\x20\xc3\xdc\xc2\xeb\xa3\xba\x20\x35\x38\x33\x30\x32"sv;

CommandText Adjust(char which, std::uint8_t low, std::uint8_t high) {
    CommandText text(kAdjustPrefix);
    text += which;
    text += kAdjustForward;
    text += static_cast<char>(low);
    text += static_cast<char>(high);
    return text;
}

CommandText LineSpacing(char dots) { return CommandText("\x1B\x33", 2) + dots; }  // ESC 3 n

}  // namespace

const GbkText kGbkTexts[] = {
    {"走纸到切纸位置切纸然后打印", kCutThenPrintLine},
    {"卡品种：58302上网卡", kSampleCardType},
    {"面额:100元整        售价:100元整", kSampleFaceValue},
    {"有效期至:2007-12-01", kSampleValidUntil},
    {"使用范围:58302 拔号 售卡点：中国电信", kSampleUse},
    {"  密码： 58302", kSamplePassword},
};
const std::size_t kGbkTextCount = sizeof(kGbkTexts) / sizeof(kGbkTexts[0]);

CommandText PrintStartAdjustCommand(std::uint8_t low, std::uint8_t high) {
    return Adjust(kAdjustPrintStart, low, high);
}

CommandText CutPositionAdjustCommand(std::uint8_t low, std::uint8_t high) {
    return Adjust(kAdjustCut, low, high);
}

CommandText PrintTestCommand() {
    CommandText text(kInit);
    text += kFeedToMark;
    text += kPrintTestLine;
    text += kLf;
    return text;
}

CommandText CutThenPrintCommand() {
    CommandText text(kInit);
    text += kFullCut;
    text += kCutThenPrintLine;
    text += kLf;
    return text;
}

CommandText SampleReceiptCommand() {
    CommandText text(kInit);
    text += LineSpacing('\x21');  // 33 dots
    for (auto line : {kSampleCardType, kSampleFaceValue, kSampleValidUntil, kSampleUse}) {
        text += line;
        text += kLf;
    }
    text += kLf;  // an empty line
    text += kDefaultSpacing;
    text += kQuadrupleOn;
    text += kDoubleHW;
    text += kSamplePassword;
    text += kLf;
    text += kInit;
    text += "\x1B\x64\x03"sv;  // ESC d 3: print and feed three lines
    text += kFeedToMark;
    return text;
}

CommandText UserCharCommand() {
    CommandText line;  // five user characters, one line
    for (int i = 0; i < 5; ++i) line += kUserChar;
    line += kLf;

    CommandText text(kInit);
    text += kDefineUserChar;
    text.append(72, '\xFF');  // 24 x 24 dots, every dot set
    text += LineSpacing('\x18');  // 24 dots
    text += kCentred;
    text += line;
    text += kCentred;
    text += line;
    text += LineSpacing('\x78');  // 120 dots
    text += "\x1B\x64\x10"sv;  // ESC d 16: print and feed sixteen lines
    return text;
}

}  // namespace langset
