/*
 * Pins the print commands byte for byte against expected strings built from hex and from text
 * converted to GBK. The stored GBK texts are first compared with a conversion of their UTF-8
 * twins, then the adjustment commands take their two bytes from MmToDots, and the fixed prints are
 * compared whole. The separate size checks catch a slip made in both the command and its expected
 * string.
 */
#include "commands/print_commands.h"

#include <gtest/gtest.h>

#include "commands/mm_to_dots.h"
#include "support/encoding.h"
#include "support/hex.h"

using namespace langset;
using langset::test::Bytes;
using namespace langset::test;

namespace {

std::string ToGbk(const std::string& utf8) { return Encoded(Charset::Gbk, utf8); }

}  // namespace

TEST(PrintCommands, GbkTextsMatchTheSystemsEncoding) {
    ASSERT_EQ(kGbkTextCount, 6u);
    for (std::size_t i = 0; i < kGbkTextCount; ++i) {
        SCOPED_TRACE(kGbkTexts[i].utf8);
        EXPECT_TRUE(SameBytes(kGbkTexts[i].gbk, ToGbk(kGbkTexts[i].utf8)));
    }
}

TEST(PrintCommands, AdjustmentsAsTheWindowOpensAndWithValues) {
    const MmDots zero = MmToDots("0", ".", kAdjustmentRange);
    // After GS ( F, 04 00 is the length, low byte first, of the four bytes that follow: 01 00 here
    // or 02 00 for the cut position, then the dots, low byte first. At the top of the range 8191
    // mm is 65528 dots, FFF8, sent as F8 FF.
    EXPECT_TRUE(SameBytes(PrintStartAdjustCommand(zero.low, zero.high), Bytes("1D 54 1D 28 46 04 00 01 00 00 00")));
    EXPECT_TRUE(SameBytes(CutPositionAdjustCommand(zero.low, zero.high), Bytes("1D 54 1D 28 46 04 00 02 00 00 00")));
    const MmDots d = MmToDots("12.5", ".", kAdjustmentRange);
    EXPECT_TRUE(SameBytes(PrintStartAdjustCommand(d.low, d.high), Bytes("1D 54 1D 28 46 04 00 01 00 64 00")));
    const MmDots top = MmToDots("8191", ".", kAdjustmentRange);
    EXPECT_TRUE(SameBytes(CutPositionAdjustCommand(top.low, top.high), Bytes("1D 54 1D 28 46 04 00 02 00 F8 FF")));
}

TEST(PrintCommands, FixedPrintsAreExact) {
    EXPECT_EQ(PrintTestCommand(), Bytes("1B 40 1D 0C") + "Print data after black mark is found.\n");
    EXPECT_EQ(PrintTestCommand().size(), 42u);

    EXPECT_EQ(CutThenPrintCommand(), Bytes("1B 40 1D 56 30") + ToGbk("走纸到切纸位置切纸然后打印") + "\n");
    EXPECT_EQ(CutThenPrintCommand().size(), 32u);

    const std::string receipt = Bytes("1B 40 1B 33 21") + ToGbk("卡品种：58302上网卡") + "\n" +
                                ToGbk("面额:100元整        售价:100元整") + "\n" + ToGbk("有效期至:2007-12-01") +
                                "\n" + ToGbk("使用范围:58302 拔号 售卡点：中国电信") + "\n" + "\n" +
                                Bytes("1B 32 1C 57 31 1B 21 30") + ToGbk("  密码： 58302") + "\n" +
                                Bytes("1B 40 1B 64 03 1D 0C");
    EXPECT_TRUE(SameBytes(SampleReceiptCommand(), receipt));
    EXPECT_EQ(SampleReceiptCommand().size(), 146u);

    const std::string line = Bytes("FE A1 FE A1 FE A1 FE A1 FE A1 0A");
    // The 72 bytes of FF are a fully black 24 x 24 character, 576 bits, stored under code FE A1,
    // which each printed line then repeats five times.
    const std::string userChar = Bytes("1B 40 1C 32 FE A1") + std::string(72, '\xFF') + Bytes("1B 33 18 1B 61 31") +
                                 line + Bytes("1B 61 31") + line + Bytes("1B 33 78 1B 64 10");
    EXPECT_TRUE(SameBytes(UserCharCommand(), userChar));
    EXPECT_EQ(UserCharCommand().size(), 115u);
}
