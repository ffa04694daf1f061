/*
 * An in-memory pasteboard: the first item's flavours live in m_flavours and later items in
 * m_furtherItems. Every write bumps the change count and calls the observer, and switches set by
 * the test make types, item bytes or observation fail.
 */
#include "adapters/fake/FakePasteboard.h"

#include <algorithm>

namespace brimla {

std::optional<std::vector<std::string>> FakePasteboard::types() const
{
    // An unreadable pasteboard answers nothing, which differs from the empty list of an empty
    // pasteboard.
    if (m_typesUnreadable)
        return std::nullopt;
    std::vector<std::string> result;
    for (const auto& [type, bytes] : m_flavours)
        result.push_back(type);
    return result;
}

const Bytes* FakePasteboard::find(std::string_view type) const
{
    // The read is counted before the search, so a miss counts as well.
    ++m_flavourReads;
    for (const auto& [name, bytes] : m_flavours) {
        if (name == type)
            return &bytes;
    }
    return nullptr;
}

std::optional<Bytes> FakePasteboard::data(std::string_view type) const
{
    if (const Bytes* bytes = find(type))
        return *bytes;
    return std::nullopt;
}

std::optional<std::string> FakePasteboard::string(std::string_view type) const
{
    if (const Bytes* bytes = find(type))
        return stringFromBytes(*bytes);
    return std::nullopt;
}

void FakePasteboard::clearContents()
{
    // Clearing also drops the further items and counts as a change even when the pasteboard was
    // already empty.
    m_flavours.clear();
    m_furtherItems.clear();
    noteChange();
}

Status FakePasteboard::setData(const Bytes& data, std::string_view type)
{
    // An existing type is overwritten in place and keeps its position; a new type goes at the end,
    // so contents() keeps first-written order.
    for (auto& [name, bytes] : m_flavours) {
        if (name == type) {
            bytes = data;
            noteChange();
            return Status::success();
        }
    }
    m_flavours.emplace_back(std::string(type), data);
    noteChange();
    return Status::success();
}

Status FakePasteboard::setString(std::string_view text, std::string_view type)
{
    return setData(bytesFromString(text), type);
}

Status FakePasteboard::writeImage(const Bytes& encodedImage)
{
    // Matches only when the image is at least as long as the signature, so a short or empty image
    // is rejected rather than read past its end.
    const auto startsWith = [&](std::initializer_list<std::uint8_t> signature) {
        return encodedImage.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), encodedImage.begin());
    };
    if (startsWith({0x89, 'P', 'N', 'G'}))
        return setData(encodedImage, "image/png");
    // Both TIFF byte orders are accepted.
    if (startsWith({'I', 'I', '*', 0}) || startsWith({'M', 'M', 0, '*'}))
        return setData(encodedImage, "image/tiff");
    return Error{"the image is neither PNG nor TIFF"};
}

std::vector<FakePasteboard::Flavours> FakePasteboard::items() const
{
    // An empty pasteboard has no items, rather than one item with no flavours.
    if (m_flavours.empty() && m_furtherItems.empty())
        return {};
    // The flavours are item 0 and the further items follow; the list is rebuilt on each call.
    std::vector<Flavours> items{m_flavours};
    items.insert(items.end(), m_furtherItems.begin(), m_furtherItems.end());
    return items;
}

std::vector<std::vector<std::string>> FakePasteboard::itemTypes() const
{
    std::vector<std::vector<std::string>> types;
    for (const Flavours& item : items()) {
        std::vector<std::string>& names = types.emplace_back();
        for (const auto& [type, bytes] : item)
            names.push_back(type);
    }
    return types;
}

std::optional<Bytes> FakePasteboard::itemData(std::size_t item, std::string_view type) const
{
    const std::vector<Flavours> all = items();
    // An out-of-range item, the unreadable type, or items marked too slow all give nothing.
    if (item >= all.size() || type == m_unreadableType || m_itemsTooSlow)
        return std::nullopt;
    for (const auto& [name, bytes] : all[item]) {
        if (name == type)
            return bytes;
    }
    return std::nullopt;
}

Status FakePasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    // The first item becomes the flavours and the rest become further items; an empty list empties
    // the pasteboard and still counts as a change.
    m_flavours = items.empty() ? Flavours{} : items.front();
    m_furtherItems.assign(items.size() > 1 ? items.begin() + 1 : items.end(), items.end());
    noteChange();
    return Status::success();
}

void FakePasteboard::writeItemsFromOtherApp(const std::vector<Flavours>& items)
{
    (void)writeItems(items);
}

void FakePasteboard::writeFromOtherApp(const Flavours& flavours)
{
    // Further items are dropped first, so a single-item write never leaves older items behind.
    m_furtherItems.clear();
    m_flavours = flavours;
    noteChange();
}

void FakePasteboard::writeTextFromOtherApp(std::string_view text)
{
    writeFromOtherApp({{"text/plain;charset=utf-8", bytesFromString(text)}});
}

bool FakePasteboard::observeChanges(std::function<void()> observer)
{
    // A pasteboard that must be polled refuses the observer and keeps any earlier one.
    if (!m_observable)
        return false;
    m_changeObserver = std::move(observer);
    return true;
}

void FakePasteboard::noteChange()
{
    // The count starts at 1, so the first change makes it 2; the observer runs synchronously
    // inside the write.
    ++m_changeCount;
    if (m_changeObserver)
        m_changeObserver();
}

} // namespace brimla
