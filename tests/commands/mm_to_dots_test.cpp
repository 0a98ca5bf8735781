/*
 * Checks how typed millimetre text becomes printer dots, at 8 dots to the millimetre, along with
 * the two bytes and the hex echo made from the count. A table of accepted texts runs without a
 * range; the later tests add the ranges, texts that are no numbers and counts too large for 32
 * bits. The two kinds of refusal stay apart: a number outside its range comes back as a result
 * with a message, while unreadable text or an oversized count throws.
 */
#include "commands/mm_to_dots.h"

#include <gtest/gtest.h>

#include "base/exception.h"

using namespace langset;

namespace {

// The low and high bytes are clipped to 8 bits, the echo is not. For -40 the count is -320;
// divided by 256 towards zero that is -1 with remainder -64, so the echo reads FFFFFFC0 FFFFFFFF
// and the bytes are C0 and FF.
struct Row {
    const char* text;
    const char* separator;
    std::int32_t dots;
    unsigned low, high;
    const char* echo;
};

// The worked values, plus the forms the reader must take.
const Row kAccepted[] = {
    {"0", ".", 0, 0x00, 0x00, "00 00"},
    {"3", ".", 24, 0x18, 0x00, "18 00"},
    {"10", ".", 80, 0x50, 0x00, "50 00"},
    {"30", ".", 240, 0xF0, 0x00, "F0 00"},
    {"50", ".", 400, 0x90, 0x01, "90 01"},
    {"300", ".", 2400, 0x60, 0x09, "60 09"},
    {"500", ".", 4000, 0xA0, 0x0F, "A0 0F"},
    {"1.3", ".", 10, 0x0A, 0x00, "0A 00"},
    {"0.0625", ".", 0, 0x00, 0x00, "00 00"},  // 0.5 goes to the even 0
    {"0.1875", ".", 2, 0x02, 0x00, "02 00"},  // 1.5 goes to the even 2
    {"0.3125", ".", 2, 0x02, 0x00, "02 00"},  // 2.5 goes to the even 2
    {"-1", ".", -8, 0xF8, 0x00, "FFFFFFF8 00"},
    {"-40", ".", -320, 0xC0, 0xFF, "FFFFFFC0 FFFFFFFF"},
    {"8192", ".", 65536, 0x00, 0x00, "00 100"},
    {"  12  ", ".", 96, 0x60, 0x00, "60 00"},
    {"12.5", ".", 100, 0x64, 0x00, "64 00"},
    {"1.25e1", ".", 100, 0x64, 0x00, "64 00"},
    {"+125E-1", ".", 100, 0x64, 0x00, "64 00"},
    {"1,5", ",", 12, 0x0C, 0x00, "0C 00"},
    {".5", ".", 4, 0x04, 0x00, "04 00"},
    {"5.", ".", 40, 0x28, 0x00, "28 00"},
};

}  // namespace

TEST(MmToDots, WorkedValuesWithoutRange) {
    for (const Row& r : kAccepted) {
        SCOPED_TRACE(r.text);
        const MmDots d = MmToDots(r.text, r.separator);
        EXPECT_TRUE(d.accepted);
        EXPECT_EQ(d.dots, r.dots);
        EXPECT_EQ(d.low, r.low);
        EXPECT_EQ(d.high, r.high);
        EXPECT_EQ(d.echo, r.echo);
    }
}

// Rounding before the test would let near misses in: 49.99 mm is 399.92 dots, which rounds to 400,
// the count of an exact 50 mm.
TEST(MmToDots, RangesIncludeBothBoundsAndTestTheUnroundedValue) {
    struct Case {
        const char* text;
        MmRange range;
        bool accepted;
    } cases[] = {
        {"50", kReceiptLengthRange, true},     {"500", kReceiptLengthRange, true},
        {"49.99", kReceiptLengthRange, false}, {"500.01", kReceiptLengthRange, false},
        {"49.5", kReceiptLengthRange, false},  {"3", kMarkWidthRange, true},
        {"30", kMarkWidthRange, true},         {"2.99", kMarkWidthRange, false},
        {"30.01", kMarkWidthRange, false},     {"31", kMarkWidthRange, false},
        {"0", kAdjustmentRange, true},         {"8191", kAdjustmentRange, true},
        {"-1", kAdjustmentRange, false},       {"8192", kAdjustmentRange, false},
        {"-0.01", kAdjustmentRange, false},    {"8191.01", kAdjustmentRange, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MmDots d = MmToDots(c.text, ".", c.range);
        EXPECT_EQ(d.accepted, c.accepted);
        EXPECT_EQ(d.message, c.accepted ? "" : c.range.message);
        if (!c.accepted) {
            EXPECT_EQ(d.echo, "");
        }
    }
    EXPECT_STREQ(kReceiptLengthRange.message, "This parameter must be 50\uFF5E500!!");
    EXPECT_STREQ(kMarkWidthRange.message, "This parameter must be 3\uFF5E30!!");
    EXPECT_STREQ(kAdjustmentRange.message, "This parameter must be 0\uFF5E8191!!");
}

TEST(MmToDots, TextThatIsNotANumberRaisesTheConversionError) {
    struct Case {
        const char* text;
        const char* separator;
    } cases[] = {
        {"", "."},      {"abc", "."},   {"-", "."},     {"+", "."},     {"1,5", "."},
        {"1.5", ","},   {"1 000", "."}, {"1,000.5", "."}, {"12mm", "."}, {"1e", "."},
        {"1e+", "."},   {".", "."},     {"inf", "."},   {"nan", "."},   {"0x10", "."},
        {"1e999", "."}, {"--1", "."},   {"\t12", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // A range is passed as well, so the exception has to come before any range message.
            MmToDots(c.text, c.separator, kReceiptLengthRange);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as given, blanks and tabs included.
            EXPECT_EQ(std::string(e.what()), std::string("'") + c.text + "' is not a valid floating point value");
        }
    }
}

TEST(MmToDots, DotCountsBeyond32BitsAreRefusedWithoutARange) {
    EXPECT_THROW(MmToDots("1e300", "."), EConvertError);
    // Times 8 this is -2147483656, just below the 32-bit minimum of -2147483648; the next line's
    // 2147483640 still fits under 2147483647.
    EXPECT_THROW(MmToDots("-268435457", "."), EConvertError);
    EXPECT_EQ(MmToDots("268435455", ".").dots, 2147483640);
}
