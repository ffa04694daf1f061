/*
 * Tests items against a case-insensitive search of their text and source application name. The
 * list filter builds one finder for the whole list.
 */
#include "history/HistorySearch.h"

#include "base/Text.h"

namespace brimla {

bool matchesSearch(const ClipboardItem& item, std::string_view search)
{
    return matchesSearch(item, text::CaseInsensitiveFinder(search));
}

bool matchesSearch(const ClipboardItem& item, const text::CaseInsensitiveFinder& search)
{
    return (item.textContent && search.isFoundIn(*item.textContent)) ||
           (item.sourceAppName && search.isFoundIn(*item.sourceAppName));
}

std::vector<ClipboardItem> filterBySearch(std::vector<ClipboardItem> items, std::string_view search)
{
    const text::CaseInsensitiveFinder finder(search);
    // Drops non-matching items in place; the rest keep their order.
    std::erase_if(items, [&](const ClipboardItem& item) { return !matchesSearch(item, finder); });
    return items;
}

} // namespace brimla
