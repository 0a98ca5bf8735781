/*
 * Scans the items in order and compares only as many leading characters as the text has, so the
 * earliest match wins.
 */
#include "form/list_typing.h"

#include "base/ascii_case.h"

namespace langset {

int FirstItemBeginningWith(const std::vector<std::string>& items, std::string_view text) {
    if (text.empty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].size() >= text.size() && EqualIgnoringAsciiCase(std::string_view(items[i]).substr(0, text.size()), text))
            return static_cast<int>(i);
    return -1;
}

}  // namespace langset
