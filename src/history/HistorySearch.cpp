#include "history/HistorySearch.h"

#include "base/Text.h"

#include <algorithm>

namespace brimla {

bool matchesSearch(const ClipboardItem& item, std::string_view search)
{
    if (search.empty())
        return true;
    return (item.textContent && text::containsCaseInsensitive(*item.textContent, search)) ||
           (item.sourceAppName && text::containsCaseInsensitive(*item.sourceAppName, search));
}

std::vector<ClipboardItem> filterBySearch(std::vector<ClipboardItem> items, std::string_view search)
{
    std::erase_if(items, [&](const ClipboardItem& item) { return !matchesSearch(item, search); });
    return items;
}

} // namespace brimla
