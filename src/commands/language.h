#pragma once
#include "commands/command_text.h"

namespace langset {

// The character-set language command: 1F 1B 1F EE 11 12 13 code 0A.
// Item 0 (GB18030) gives code 55; any other index, -1 included, gives 33 (Big5).
CommandText LanguageCommand(int itemIndex);

}  // namespace langset
