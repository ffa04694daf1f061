#pragma once

#include "platform/Pasteboard.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brimla {

// An in-memory pasteboard. Its control surface plays the other applications.
class FakePasteboard final : public Pasteboard {
public:
    using Flavours = std::vector<std::pair<std::string, Bytes>>;

    long changeCount() const override { return m_changeCount; }
    std::optional<std::vector<std::string>> types() const override;
    std::optional<Bytes> data(std::string_view type) const override;
    std::optional<std::string> string(std::string_view type) const override;
    void clearContents() override;
    Status setData(const Bytes& data, std::string_view type) override;
    Status setString(std::string_view text, std::string_view type) override;
    // Accepts PNG and TIFF bytes (known by their signatures) and offers them under their own type;
    // the fake decodes nothing.
    Status writeImage(const Bytes& encodedImage) override;
    // The flavours are the first item; writeItemsFromOtherApp may add more.
    std::vector<std::vector<std::string>> itemTypes() const override;
    std::optional<Bytes> itemData(std::size_t item, std::string_view type) const override;
    Status writeItems(const std::vector<PasteboardItem>& items) override;
    // Tells of its changes, as the X11 pasteboard does, unless made a pasteboard that must be polled.
    bool observeChanges(std::function<void()> observer) override;
    void setObservable(bool observable) { m_observable = observable; }

    // Another application replaces the pasteboard's contents with these flavours, in order.
    void writeFromOtherApp(const Flavours& flavours);
    // Another application puts several items on the pasteboard at once.
    void writeItemsFromOtherApp(const std::vector<Flavours>& items);
    // From now on the bytes of this type cannot be read (as from an owner that never answers).
    void setUnreadableType(std::string type) { m_unreadableType = std::move(type); }
    // From now on the items are too slow to read: none of their bytes, and not read in full.
    void setItemsTooSlow(bool tooSlow) { m_itemsTooSlow = tooSlow; }
    bool itemsReadInFull() const override { return !m_itemsTooSlow; }
    // Every item now held: the flavours, then the further items.
    std::vector<Flavours> items() const;
    // Another application copies plain text.
    void writeTextFromOtherApp(std::string_view text);
    // From now on types() answers none, as when the pasteboard cannot be read.
    void setTypesUnreadable(bool unreadable) { m_typesUnreadable = unreadable; }
    // The flavours now held, in the order they were written.
    const Flavours& contents() const { return m_flavours; }
    // How many times data or string was asked for, to show that idle polls read no flavours.
    int flavourReads() const { return m_flavourReads; }

private:
    const Bytes* find(std::string_view type) const;
    void noteChange();

    long m_changeCount = 1;
    Flavours m_flavours;
    std::vector<Flavours> m_furtherItems;
    std::string m_unreadableType;
    bool m_typesUnreadable = false;
    bool m_itemsTooSlow = false;
    bool m_observable = true;
    std::function<void()> m_changeObserver;
    mutable int m_flavourReads = 0;
};

} // namespace brimla
