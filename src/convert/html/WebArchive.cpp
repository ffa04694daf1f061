/*
 * Reads a web archive property list with libplist and returns its main resource's data decoded to
 * UTF-8. The archive is copied and parsed into a tree owned by a PlistPtr. dictItem gives an entry
 * only when its parent is a dictionary and the entry has the expected type, so a missing or
 * mistyped level yields null rather than a wrong node.
 */
#include "convert/html/WebArchive.h"

#include "convert/html/CharsetDecoding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <string_view>

namespace brimla {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t dictItem(plist_t dict, const char* key, plist_type type)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return nullptr;
    plist_t item = plist_dict_get_item(dict, key);
    return item && plist_get_node_type(item) == type ? item : nullptr;
}

} // namespace

std::optional<std::string> htmlFromWebArchive(const Bytes& archive)
{
    // The size is passed to plist_from_memory as a uint32_t, so anything larger is refused before
    // the cast could cut it short.
    if (archive.empty() || archive.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // A NUL-terminated copy, so that no reader of the XML form can run past the end.
    const std::string data(archive.begin(), archive.end());
    plist_t parsed = nullptr;
    // Success is judged from the tree: a null root makes dictItem give null, and the function then
    // returns none.
    plist_from_memory(data.c_str(), static_cast<uint32_t>(data.size()), &parsed);
    const PlistPtr root(parsed);

    plist_t mainResource = dictItem(root.get(), "WebMainResource", PLIST_DICT);
    plist_t resourceData = dictItem(mainResource, "WebResourceData", PLIST_DATA);
    if (!resourceData)
        return std::nullopt;
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(resourceData, &length);
    if (!bytes && length > 0)
        return std::nullopt;

    std::string_view charset;
    if (plist_t name = dictItem(mainResource, "WebResourceTextEncodingName", PLIST_STRING)) {
        uint64_t nameLength = 0;
        const char* nameText = plist_get_string_ptr(name, &nameLength);
        if (nameText)
            charset = std::string_view(nameText, static_cast<std::size_t>(nameLength));
    }
    return decodeCharset(std::string_view(bytes ? bytes : "", static_cast<std::size_t>(length)), charset);
}

} // namespace brimla
