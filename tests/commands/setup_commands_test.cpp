/*
 * Checks the set-up commands, which share the lead-in 1F 1B 1F, then an operation byte and its
 * value. The drop-down operations carry a single value byte; the millimetre ones carry 04 05 06
 * and the low and high dot bytes that MmToDots returns.
 */
#include "commands/setup_commands.h"

#include <gtest/gtest.h>

#include "commands/mm_to_dots.h"
#include "support/hex.h"

using namespace langset;
using langset::test::Bytes;
using langset::test::SameBytes;

TEST(SetupCommands, DropDownOperations) {
    // The interval byte is 11 hex plus the argument, so -1 gives 10 and 5 gives 16. For 239 the
    // sum is 256, and its low 8 bits are 00.
    struct Case {
        CommandText got;
        const char* want;
    } cases[] = {
        {ShortTearCommand(false), "1F 1B 1F FA 88"},
        {ShortTearCommand(true), "1F 1B 1F FA 11"},
        {BiasZeroCommand(true), "1F 1B 1F F9 22"},
        {BiasZeroCommand(false), "1F 1B 1F F9 77"},
        {TearIntervalCommand(-1), "1F 1B 1F F8 10"},
        {TearIntervalCommand(0), "1F 1B 1F F8 11"},
        {TearIntervalCommand(1), "1F 1B 1F F8 12"},
        {TearIntervalCommand(5), "1F 1B 1F F8 16"},
        {TearIntervalCommand(239), "1F 1B 1F F8 00"},  // lowest 8 bits only
    };
    for (const Case& c : cases) EXPECT_TRUE(SameBytes(c.got, Bytes(c.want)));
}

TEST(SetupCommands, MillimetreOperationsAsTheWindowOpensAndAtTheBounds) {
    struct Case {
        // A plain function pointer lets one loop serve both commands, as they take the bytes in
        // the same order, low first: 300 mm is 2400 dots, 0960 hex, sent as 60 09.
        CommandText (*command)(std::uint8_t, std::uint8_t);
        const char* text;
        MmRange range;
        const char* want;
    } cases[] = {
        {ReceiptLengthCommand, "300", kReceiptLengthRange, "1F 1B 1F 81 04 05 06 60 09"},
        {ReceiptLengthCommand, "50", kReceiptLengthRange, "1F 1B 1F 81 04 05 06 90 01"},
        {ReceiptLengthCommand, "500", kReceiptLengthRange, "1F 1B 1F 81 04 05 06 A0 0F"},
        {MarkWidthCommand, "10", kMarkWidthRange, "1F 1B 1F 82 04 05 06 50 00"},
        {MarkWidthCommand, "3", kMarkWidthRange, "1F 1B 1F 82 04 05 06 18 00"},
        {MarkWidthCommand, "30", kMarkWidthRange, "1F 1B 1F 82 04 05 06 F0 00"},
    };
    for (const Case& c : cases) {
        const MmDots d = MmToDots(c.text, ".", c.range);
        ASSERT_TRUE(d.accepted) << c.text;
        EXPECT_TRUE(SameBytes(c.command(d.low, d.high), Bytes(c.want))) << c.text;
    }
}
