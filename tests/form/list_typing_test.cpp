/*
 * Checks how typed text is completed to a list item: the index of the first item it begins, or -1.
 */
#include "form/list_typing.h"

#include <gtest/gtest.h>

using namespace langset;

TEST(ListTyping, TheFirstItemThatBeginsWithTheTextLetterCaseIgnored) {
    const std::vector<std::string> ports = {"LPT1", "LPT2", "COM1", "COM2", "Ethernet"};
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"lpt", 0}, {"LPT2", 1}, {"c", 2}, {"Com2", 3}, {"e", 4}, {"ETHERNET", 4},
        {"", -1},   {"X", -1},   {"LPT12", -1}, {"COM1 ", -1}, {" COM1", -1},
    };
    // Ties go to the earlier item: "c" fits COM1 and COM2 and gives 2.
    for (const auto& c : cases) EXPECT_EQ(FirstItemBeginningWith(ports, c.text), c.index) << c.text;
    EXPECT_EQ(FirstItemBeginningWith({"Chinese GB18030", "Taiwanese Big5"}, "tai"), 1);
    EXPECT_EQ(FirstItemBeginningWith({}, "a"), -1);
}
