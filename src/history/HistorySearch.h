#pragma once

#include "base/Text.h"
#include "history/ClipboardItem.h"

#include <string_view>
#include <vector>

namespace brimla {

// An item matches when its text or its source application's name contains the search text,
// ignoring case. An empty search matches everything.
bool matchesSearch(const ClipboardItem& item, std::string_view search);
bool matchesSearch(const ClipboardItem& item, const text::CaseInsensitiveFinder& search);

std::vector<ClipboardItem> filterBySearch(std::vector<ClipboardItem> items, std::string_view search);

} // namespace brimla
