#pragma once
// The command line's operations, composed exactly as the window composes them.
#include <stdexcept>
#include <string>

#include "commands/command_text.h"

namespace langset::cli {

// A value the operation does not take (exit 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value outside the operation's range, or no number (exit 1, nothing sent).
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window's list position of a language name: 0 gb18030, 1 big5, any letter case.
int LanguageIndex(const std::string& language);
CommandText LanguageOperation(const std::string& language);                    // gb18030 | big5
CommandText SetOperation(const std::string& setting, const std::string& value);  // short-tear on ...
CommandText PrintOperation(const std::string& what);                             // test | cut | sample | user-char

}  // namespace langset::cli
