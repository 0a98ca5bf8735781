/*
 * Covers the DLE EOT status exchange from both ends: the request bytes, the reading of four
 * answers into a status with words and readiness, and the answers an emulated printer gives. The
 * answers sit in an array in request order, so the reply to request n is at index n - 1.
 */
#include "commands/status_request.h"

#include <gtest/gtest.h>

#include "support/hex.h"

using namespace langset;
using namespace langset::test;

TEST(StatusRequest, AreDleEotOneToFour) {
    EXPECT_TRUE(SameBytes(StatusRequest(1) + StatusRequest(2) + StatusRequest(3) + StatusRequest(4),
                          Bytes("10 04 01 10 04 02 10 04 03 10 04 04")));
}

TEST(StatusRequest, AnswersAreReadIntoWordsAndReadiness) {
    // The idle answer is 12 hex and faults add bits to it. In the first byte 08 means offline, so
    // 1A is offline; in the fourth, 0C (1E) is only a warning, while 60 on top of it (7E) is paper
    // out and replaces the near-end words.
    const struct {
        std::array<std::uint8_t, 4> answers;
        bool ready;
        std::vector<std::string> words;
    } cases[] = {
        {{0x12, 0x12, 0x12, 0x12}, true, {"online"}},
        {{0x12, 0x12, 0x12, 0x1E}, true, {"online", "paper near its end"}},  // still prints
        {{0x1A, 0x32, 0x12, 0x7E}, false, {"offline", "paper out"}},
        {{0x1A, 0x16, 0x12, 0x12}, false, {"offline", "cover open"}},
        {{0x52, 0x1A, 0x12, 0x12}, true, {"online", "feed button held"}},
        {{0x1A, 0x52, 0x1A, 0x12}, false, {"offline", "cutter error"}},
        {{0x1A, 0x52, 0x32, 0x12}, false, {"offline", "unrecoverable error"}},
        {{0x3A, 0x52, 0x52, 0x12}, false, {"offline", "auto-recoverable error", "waiting for recovery"}},
    };
    for (const auto& c : cases) {
        const PrinterStatus s = StatusOf(c.answers);
        EXPECT_EQ(IsReady(s), c.ready) << StatusWords(s)[0];
        EXPECT_EQ(StatusWords(s), c.words);
    }
}

TEST(StatusRequest, TheEmulatedStatesAnswerWithTheirFixedBits) {
    for (PrinterState state : {PrinterState::Online, PrinterState::Offline, PrinterState::PaperOut, PrinterState::CoverOpen}) {
        std::array<std::uint8_t, 4> a{};
        for (int n = 1; n <= 4; ++n) {
            a[n - 1] = StatusAnswer(state, n);
            EXPECT_TRUE(IsStatusAnswer(a[n - 1])) << n;
        }
        EXPECT_EQ(IsReady(StatusOf(a)), state == PrinterState::Online);
    }
    // A valid answer has bits 1 and 4 set and bits 0 and 7 clear. 10 and 02 each lack one set bit,
    // and 13 has bit 0 set.
    for (std::uint8_t wrong : {0x00, 0xFF, 0x10, 0x02, 0x93, 0x13}) EXPECT_FALSE(IsStatusAnswer(wrong)) << int(wrong);
}
