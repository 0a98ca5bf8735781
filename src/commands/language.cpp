#include "commands/language.h"

namespace langset {

namespace {
constexpr char kCodeGb18030 = '\x55';
constexpr char kCodeBig5 = '\x33';
}  // namespace

CommandText LanguageCommand(int itemIndex) {
    CommandText text("\x1F\x1B\x1F\xEE\x11\x12\x13", 7);  // set-up family, function EE, fixed 11 12 13
    text += itemIndex == 0 ? kCodeGb18030 : kCodeBig5;
    text += '\x0A';
    return text;
}

CommandText LanguageConfirmation(int itemIndex) {
    CommandText text("\x1C\x26", 2);  // FS &: double-byte characters from here on
    if (itemIndex == 0)
        text += "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4 GB18030";  // 简体中文, GB18030
    else
        text += "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5 Big5";  // 繁體中文, Big5
    text += '\x0A';
    text += "\x1B\x64\x03";  // ESC d 3
    return text;
}

}  // namespace langset
