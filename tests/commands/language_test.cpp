#include "commands/language.h"

#include <gtest/gtest.h>

#include "support/hex.h"

using langset::LanguageCommand;
using namespace langset::test;

TEST(LanguageCommand, CodeByteFollowsTheSelectedItem) {
    EXPECT_TRUE(SameBytes(LanguageCommand(0), Bytes("1F 1B 1F EE 11 12 13 55 0A")));
    EXPECT_TRUE(SameBytes(LanguageCommand(1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    // No item selected, or anything but GB18030, means Big5.
    EXPECT_TRUE(SameBytes(LanguageCommand(-1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    EXPECT_TRUE(SameBytes(LanguageCommand(7), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    EXPECT_EQ(LanguageCommand(0).size(), 9u);
}
