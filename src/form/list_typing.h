#pragma once
// The drop-down lists' typed text, for every window: typing selects the first
// item, from the top, that begins with the text (a-z equal to A-Z) and the text
// is completed with the rest of that item; deleting, or a text that begins no
// item, selects nothing while the text stays as typed.
#include <string>
#include <string_view>
#include <vector>

namespace langset {

// The item that typing text selects: the first that begins with it, or -1 for
// an empty text or one that begins no item.
int FirstItemBeginningWith(const std::vector<std::string>& items, std::string_view text);

}  // namespace langset
