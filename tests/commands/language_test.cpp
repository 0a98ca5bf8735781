/*
 * Pins the exact bytes of the language switch and of its confirmation line, so any change to
 * either sequence shows up here.
 */
#include "commands/language.h"

#include <gtest/gtest.h>

#include "support/encoding.h"
#include "support/hex.h"

using langset::LanguageCommand;
using namespace langset::test;

TEST(LanguageCommand, CodeByteFollowsTheSelectedItem) {
    EXPECT_TRUE(SameBytes(LanguageCommand(0), Bytes("1F 1B 1F EE 11 12 13 55 0A")));
    EXPECT_TRUE(SameBytes(LanguageCommand(1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    // No item selected, or anything but GB18030, means Big5.
    EXPECT_TRUE(SameBytes(LanguageCommand(-1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    // Out-of-range indexes fall back to Big5 (33) instead of failing; only 0 yields 55.
    EXPECT_TRUE(SameBytes(LanguageCommand(7), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    EXPECT_EQ(LanguageCommand(0).size(), 9u);
}


TEST(LanguageConfirmation, IsTheLanguagesOwnNameInItsCodePageThenAFeed) {
    EXPECT_TRUE(SameBytes(langset::LanguageConfirmation(0),
                          Bytes("1C 26 BC F2 CC E5 D6 D0 CE C4 20 47 42 31 38 30 33 30 0A 1B 64 03")));
    EXPECT_TRUE(SameBytes(langset::LanguageConfirmation(1), Bytes("1C 26 C1 63 C5 E9 A4 A4 A4 E5 20 42 69 67 35 0A 1B 64 03")));
    // Offset 2 skips FS &. Four two-byte characters, a space and the name give 8 + 1 + 7 = 16 here
    // and 8 + 1 + 4 = 13 for Big5.
    EXPECT_EQ(langset::LanguageConfirmation(0).substr(2, 16), Encoded(Charset::Gb18030, "简体中文 GB18030"));
    EXPECT_EQ(langset::LanguageConfirmation(1).substr(2, 13), Encoded(Charset::Big5, "繁體中文 Big5"));
}
