#pragma once

// Items whose every field is made from their id, for the store's crash test: a reader can then tell
// an item that is whole from one that lost or mixed up bytes.

#include "base/Bytes.h"
#include "history/ClipboardItem.h"

#include <cstddef>
#include <functional>
#include <string>

namespace brimla::test {

// `size` bytes repeating the id and the field's name.
inline Bytes crashTestBytes(const UUID& id, const std::string& field, std::size_t size)
{
    const std::string pattern = id.toString() + "/" + field + ";";
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
    return bytes;
}

inline std::size_t crashTestSize(const UUID& id, std::size_t most)
{
    return 1 + std::hash<std::string>{}(id.toString()) % most;
}

// Kind 0: text; 1: text with RTF and HTML; 2: an image of up to 100 kB.
inline ClipboardItem crashTestItem(const UUID& id, unsigned kind, SystemTime createdAt)
{
    ClipboardItem item;
    item.id = id;
    item.createdAt = createdAt;
    item.sourceAppName = "Crash Test";
    if (kind == 2) {
        item.contentType = ClipboardContentType::image;
        item.imageData = crashTestBytes(id, "image", crashTestSize(id, 100'000));
        return item;
    }
    item.textContent = "crash test " + id.toString();
    if (kind == 1) {
        item.rtfData = crashTestBytes(id, "rtf", crashTestSize(id, 50'000));
        item.htmlData = crashTestBytes(id, "html", crashTestSize(id, 50'000));
    }
    return item;
}

// Whether the stored item has exactly the fields crashTestItem gave it.
inline bool isWholeCrashTestItem(const ClipboardItem& stored)
{
    const ClipboardItem image = crashTestItem(stored.id, 2, stored.createdAt);
    if (stored.contentType == ClipboardContentType::image)
        return stored.imageData.value() == image.imageData.value() && !stored.textContent;
    const ClipboardItem text = crashTestItem(stored.id, 1, stored.createdAt);
    if (stored.textContent != text.textContent)
        return false;
    if (!stored.rtfData && !stored.htmlData)
        return true; // kind 0
    return stored.rtfData.value() == text.rtfData.value() && stored.htmlData.value() == text.htmlData.value();
}

} // namespace brimla::test
