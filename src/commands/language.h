#pragma once
#include "commands/command_text.h"

namespace langset {

// The character-set language command: 1F 1B 1F EE 11 12 13 code 0A.
// Item 0 (GB18030) gives code 55; any other index, -1 included, gives 33 (Big5).
CommandText LanguageCommand(int itemIndex);

// The line that shows a switch took: FS & (Chinese character mode on), the
// language's own name in the code page switched to, LF, then ESC d 3 to feed
// it past the tear bar. Item 0: "简体中文 GB18030" in GB18030; any other index:
// "繁體中文 Big5" in Big5. Printed in the other code page it reads as nonsense.
CommandText LanguageConfirmation(int itemIndex);

}  // namespace langset
