#include "commands/language.h"

#include <gtest/gtest.h>

#include "support/hex.h"

using langset::LanguageCommand;
using langset::test::Hex;

TEST(LanguageCommand, CodeByteFollowsTheSelectedItem) {
    EXPECT_EQ(Hex(LanguageCommand(0)), "1F 1B 1F EE 11 12 13 55 0A");
    EXPECT_EQ(Hex(LanguageCommand(1)), "1F 1B 1F EE 11 12 13 33 0A");
    // No item selected, or anything but GB18030, means Big5.
    EXPECT_EQ(Hex(LanguageCommand(-1)), "1F 1B 1F EE 11 12 13 33 0A");
    EXPECT_EQ(Hex(LanguageCommand(7)), "1F 1B 1F EE 11 12 13 33 0A");
    EXPECT_EQ(LanguageCommand(0).size(), 9u);
}
