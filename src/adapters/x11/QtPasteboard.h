#pragma once

#include "adapters/x11/X11SelectionReader.h"
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QObject>
#include <memory>
#include <utility>
#include <vector>

class QMimeData;

namespace brimla {

// The X11 CLIPBOARD (or PRIMARY) selection. Types are MIME types: X11 protocol targets are left out,
// the text targets show as "text/plain;charset=utf-8" and "application/rtf" as "text/rtf".
//
// Another client's content is read in the background (X11SelectionReader) when Qt reports that the
// selection changed hands, and the change count moves once that read is done: every read of a type
// is then answered from memory, so a slow, silent or huge owner never holds the main thread, and an
// owner is asked once per change, not at every poll. Our own content (and our writes) go through
// Qt, which must serve it from its event loop, so this lives on the main thread.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QClipboard::Mode mode = QClipboard::Clipboard, QObject* parent = nullptr);
    ~QtPasteboard() override;

    long changeCount() const override { return m_changeCount; }
    std::optional<std::vector<std::string>> types() const override;
    std::optional<Bytes> data(std::string_view type) const override;
    std::optional<std::string> string(std::string_view type) const override;
    void clearContents() override;
    Status setData(const Bytes& data, std::string_view type) override;
    Status setString(std::string_view text, std::string_view type) override;
    Status writeImage(const Bytes& encodedImage) override;
    // The one item of the selection: every target but the protocol's own (TARGETS, TIMESTAMP, ...),
    // as Qt names them ("text/plain" for UTF8_STRING, STRING and TEXT). An image of this process's
    // own is the type "application/x-qt-image" with PNG bytes, and is offered in every image type
    // again when written back.
    std::vector<std::vector<std::string>> itemTypes() const override;
    // Another client's targets are all read at the first call after a change, waiting at most a
    // second for all of them.
    std::optional<Bytes> itemData(std::size_t item, std::string_view type) const override;
    // False when another client's targets did not all arrive within that second.
    bool itemsReadInFull() const override;
    // Writes the first item's types as they are; what setData adds next starts afresh.
    Status writeItems(const std::vector<PasteboardItem>& items) override;
    // The window that owned the selection when another client's content was read.
    std::uint64_t ownerIdentifier() const override;
    // Qt hears of every change from the X server (XFixes), so a poll need not ask.
    bool observeChanges(std::function<void()> observer) override;

private:
    void noteChange();
    bool ownsSelection() const;
    // Our own content as Qt holds it; none when another client owns the selection.
    const QMimeData* ownMimeData() const;
    // Starts reading the owner's typed flavours; when done they replace what was read before, and a
    // change moves the change count.
    void readOwnersContent(bool isChange);
    // What was read of another client's content no longer applies: we own the selection now.
    void forgetOthersContent();
    // The plain text of another client's content, decoded; empty when the owner did not send it.
    static std::optional<std::string> textOf(const SelectionContent& content);
    std::optional<Bytes> othersBytes(std::string_view type) const;
    const SelectionContent& everyTarget() const;
    // Offers what we have written since the last clear, all flavours at once.
    void publish();
    // Takes the selection with this content.
    void offer(QMimeData* mime);

    QClipboard* m_clipboard;
    QClipboard::Mode m_mode;
    long m_changeCount = 1;
    std::function<void()> m_changeObserver;
    bool m_publishing = false;
    std::vector<std::pair<std::string, Bytes>> m_ownFlavours;
    Bytes m_ownImage;

    std::unique_ptr<X11SelectionReader> m_reader;
    long m_readGeneration = 0;
    SelectionContent m_othersContent;
    std::optional<std::string> m_othersText;
    mutable std::optional<SelectionContent> m_everyTarget;
    mutable long m_everyTargetChangeCount = 0;
    mutable bool m_everyTargetInFull = true;
};

} // namespace brimla
