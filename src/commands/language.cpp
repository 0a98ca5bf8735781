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

}  // namespace langset
