#pragma once

#include "base/Bytes.h"
#include "base/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimla {

// One item of the pasteboard: each of its types with its bytes, in the order its owner offers them.
using PasteboardItem = std::vector<std::pair<std::string, Bytes>>;

// The system clipboard. Called on the main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // A number that goes up by one on every write by any process, this one included.
    virtual long changeCount() const = 0;
    // The type identifiers now on the pasteboard; none when it cannot be read.
    virtual std::optional<std::vector<std::string>> types() const = 0;
    // The bytes of one type; none when the type is absent.
    virtual std::optional<Bytes> data(std::string_view type) const = 0;
    // The text of one type (UTF-8); none when the type is absent or is not text.
    virtual std::optional<std::string> string(std::string_view type) const = 0;
    // Empties the pasteboard and changes the change count.
    virtual void clearContents() = 0;
    // Adds one flavour to what is on the pasteboard.
    virtual Status setData(const Bytes& data, std::string_view type) = 0;
    // Adds one text flavour.
    virtual Status setString(std::string_view text, std::string_view type) = 0;
    // Decodes the image (PNG, TIFF, JPEG, ...) and adds it in the platform's image types; fails, with
    // the pasteboard unchanged, when the bytes do not decode.
    virtual Status writeImage(const Bytes& encodedImage) = 0;
    // The types of every item on the pasteboard, item by item, named as their owner offers them:
    // aliases stay apart, so that putting the items back offers each of them again. Empty when the
    // pasteboard is empty or cannot be read. An X11 selection holds one item at most.
    virtual std::vector<std::vector<std::string>> itemTypes() const = 0;
    // The bytes of one type of one item, as offered; none when they cannot be read.
    virtual std::optional<Bytes> itemData(std::size_t item, std::string_view type) const = 0;
    // False when another application's items could not be read in full within the read's limit:
    // itemData() then gives none of them, and the items cannot be put back as they were.
    virtual bool itemsReadInFull() const { return true; }
    // Replaces what is on the pasteboard with these items, all at once, and changes the change count.
    // Where the pasteboard holds one item, the first is written.
    virtual Status writeItems(const std::vector<PasteboardItem>& items) = 0;
    // Names the owner of another application's content (on X11, the window that owns the
    // selection), for Workspace::clipboardOrigin; 0 when unknown or when the content is our own.
    virtual std::uint64_t ownerIdentifier() const { return 0; }
    // Calls `observer` (on the main thread) every time the change count moves, until replaced by
    // another or an empty one; false when this pasteboard cannot tell, so that it must be polled.
    virtual bool observeChanges(std::function<void()> observer)
    {
        (void)observer;
        return false;
    }
};

// The bytes of one type; none when the type is absent or its bytes are empty. An X11 owner that lists
// a type and then fails to deliver it (or times out) leaves empty bytes, which are no content.
inline std::optional<Bytes> nonEmptyData(const Pasteboard& pasteboard, std::string_view type)
{
    auto bytes = pasteboard.data(type);
    if (bytes && bytes->empty())
        return std::nullopt;
    return bytes;
}

// The text of one type, with the same rule: empty text is none.
inline std::optional<std::string> nonEmptyString(const Pasteboard& pasteboard, std::string_view type)
{
    auto text = pasteboard.string(type);
    if (text && text->empty())
        return std::nullopt;
    return text;
}

} // namespace brimla
