/*
 * Presents one Qt clipboard mode as a Pasteboard and answers in two ways, depending on who owns
 * the selection. When another client owns it, readOwnersContent asks the reader for the typed
 * flavours in the background. A queued call brings the result to the main thread, where it
 * replaces m_othersContent and m_othersText. The generation counter drops any completion that a
 * later read or one of our own writes has overtaken. When this process owns it, reads go to the
 * QMimeData that Qt holds, and writes gather flavours in m_ownFlavours and m_ownImage, then
 * publish all of them through offer.
 */
#include "adapters/x11/QtPasteboard.h"

#include "adapters/x11/SelectionTargets.h"
#include "adapters/x11/X11SelectionReader.h"
#include "platform/PasteboardTypes.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <algorithm>

namespace brimla {
namespace {

using namespace selection_targets;

// The type under which a Qt image of this process's own is kept: Qt's internal image format.
const QString qtImageFormat = QStringLiteral("application/x-qt-image");

// An owner gets this long for each answer when its content is read in the background.
constexpr std::chrono::milliseconds answerTimeout{2000};
// The longest a read of every target may hold the caller, who waits for it.
constexpr std::chrono::milliseconds everyTargetLimit{1000};

// Converts using the view's length, since a string_view need not end in a NUL.
QString qtFormat(std::string_view type)
{
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

// Every mode other than Clipboard maps to the PRIMARY selection.
std::string selectionName(QClipboard::Mode mode)
{
    return mode == QClipboard::Clipboard ? "CLIPBOARD" : "PRIMARY";
}

} // namespace

// The reader is given the selection it watches and how long each answer may take; it exists before
// the first readOwnersContent below.
QtPasteboard::QtPasteboard(QClipboard::Mode mode, QObject* parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()), m_mode(mode),
      m_reader(std::make_unique<X11SelectionReader>(selectionName(mode), answerTimeout))
{
    // Qt reports changes for every mode; the others are ignored.
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed != m_mode)
            return;
        // During our own write, or while Qt says we own the selection, the change is ours: it is
        // counted, but nothing is read, because our content is served from Qt.
        if (m_publishing || ownsSelection()) {
            noteChange();
            return;
        }
        // Another client took the selection: what we wrote before is no longer there to add to.
        m_ownFlavours.clear();
        m_ownImage.clear();
        // The change count moves only when this read completes, so observers never see the gap
        // between two owners' contents.
        readOwnersContent(true);
    });
    // What is there already is read too, without counting as a change.
    readOwnersContent(false);
}

QtPasteboard::~QtPasteboard() = default;

bool QtPasteboard::ownsSelection() const
{
    return m_mode == QClipboard::Clipboard ? m_clipboard->ownsClipboard() : m_clipboard->ownsSelection();
}

void QtPasteboard::readOwnersContent(bool isChange)
{
    // Each read stamps its completion with a new generation, and only the completion holding the
    // latest one is applied.
    const long generation = ++m_readGeneration;
    // `this` outlives every completion: the reader is a member, and its end waits for its thread.
    m_reader->readLatest(
        typedFlavourTargets, endsTypedRead, [this, generation, isChange](SelectionContent content) {
            // Decoded here, off the main thread, once: a large text is read many times.
            std::optional<std::string> text = textOf(content);
            // The completion runs on the reader's thread; the queued call moves the assignment
            // onto this object's thread, where every other member is read.
            QMetaObject::invokeMethod(
                this,
                [this, generation, isChange, content = std::move(content), text = std::move(text)]() mutable {
                    if (generation != m_readGeneration)
                        return; // a newer read was asked for, or we took the selection since
                    m_othersContent = std::move(content);
                    m_othersText = std::move(text);
                    // The full read belonged to the old content; resetting it makes everyTarget
                    // read again even when the change count did not move, as in the constructor's
                    // first read.
                    m_everyTarget.reset();
                    // The first read, at construction, passes false, so content that is already
                    // there does not count as a change.
                    if (isChange)
                        noteChange();
                },
                Qt::QueuedConnection);
        });
}

void QtPasteboard::forgetOthersContent()
{
    // Bumping the generation makes a background read that is still running be discarded when it
    // lands.
    ++m_readGeneration;
    m_othersContent = {};
    m_othersText.reset();
    m_everyTarget.reset();
}

// Replaces any earlier observer; it is called from noteChange on every counted change.
bool QtPasteboard::observeChanges(std::function<void()> observer)
{
    m_changeObserver = std::move(observer);
    return true;
}

void QtPasteboard::noteChange()
{
    // The count starts at 1, so a first change makes it 2.
    ++m_changeCount;
    if (m_changeObserver)
        m_changeObserver();
}

const QMimeData* QtPasteboard::ownMimeData() const
{
    // Null when another client owns the selection, even though Qt may still hold an old QMimeData.
    return ownsSelection() ? m_clipboard->mimeData(m_mode) : nullptr;
}

// Returns nullopt when no text target is listed. It returns an empty string when a text target is
// listed but its bytes did not arrive: if the owner lists UTF8_STRING and never sends it, the
// result is "".
std::optional<std::string> QtPasteboard::textOf(const SelectionContent& content)
{
    const auto target = textTarget(content.targets);
    if (!target)
        return std::nullopt;
    const Bytes* bytes = content.bytes(*target);
    return bytes ? decodeText(*target, *bytes) : std::string();
}

// Targets are tried in sourceTargets order, and the first listed one decides. A listed but
// undelivered target gives empty bytes and does not fall back to the alias; nullopt means no
// source target is listed.
std::optional<Bytes> QtPasteboard::othersBytes(std::string_view type) const
{
    for (const std::string& target : sourceTargets(type)) {
        if (!m_othersContent.offers(target))
            continue;
        const Bytes* bytes = m_othersContent.bytes(target);
        // Listed and not delivered (refused, or the owner stopped answering): no content.
        return bytes ? *bytes : Bytes();
    }
    return std::nullopt;
}

std::uint64_t QtPasteboard::ownerIdentifier() const
{
    // Zero while we own the selection.
    return ownsSelection() ? 0 : m_othersContent.owner;
}

std::optional<std::vector<std::string>> QtPasteboard::types() const
{
    // Types come from the listed targets, whether or not their bytes arrived.
    if (!ownsSelection())
        return pasteboardTypes(m_othersContent.targets);
    const QMimeData* mime = ownMimeData();
    if (!mime)
        return std::nullopt;
    std::vector<std::string> formats;
    // Qt's format names pass through the same mapping as another owner's targets.
    for (const QString& format : mime->formats())
        formats.push_back(format.toStdString());
    return pasteboardTypes(formats);
}

std::optional<Bytes> QtPasteboard::data(std::string_view type) const
{
    if (!ownsSelection()) {
        // The plain string comes from the text decoded when the read completed, not from raw
        // bytes.
        if (type == pasteboard_type::string) {
            if (!m_othersText)
                return std::nullopt;
            return bytesFromString(*m_othersText);
        }
        return othersBytes(type);
    }
    const QMimeData* mime = ownMimeData();
    if (!mime)
        return std::nullopt;
    // Qt's text() is converted to UTF-8 by toStdString.
    if (type == pasteboard_type::string) {
        if (!mime->hasText())
            return std::nullopt;
        return bytesFromString(mime->text().toStdString());
    }
    const QStringList formats = mime->formats();
    // The first source target Qt holds is returned as raw bytes.
    for (const std::string& target : sourceTargets(type)) {
        const QString format = QString::fromStdString(target);
        if (!formats.contains(format))
            continue;
        const QByteArray bytes = mime->data(format);
        return Bytes(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

std::optional<std::string> QtPasteboard::string(std::string_view type) const
{
    // The string type skips the bytes round trip. Other types decode data(type) with the type as
    // the target name.
    if (type == pasteboard_type::string) {
        if (!ownsSelection())
            return m_othersText;
        const QMimeData* mime = ownMimeData();
        if (!mime || !mime->hasText())
            return std::nullopt;
        return mime->text().toStdString();
    }
    const auto bytes = data(type);
    if (!bytes)
        return std::nullopt;
    return decodeText(type, *bytes);
}

// Blocks the caller for up to everyTargetLimit on a miss. The cache is mutable so this const
// method can fill it.
const SelectionContent& QtPasteboard::everyTarget() const
{
    // Read once per change, under one limit for all targets however many the owner lists.
    if (!m_everyTarget || m_everyTargetChangeCount != m_changeCount) {
        // Keeps every offered target that has an item type name, so protocol targets other than
        // COMPOUND_TEXT are not requested.
        const auto chooseAll = [](const std::vector<std::string>& offered) {
            std::vector<std::string> targets;
            for (const std::string& target : offered) {
                if (itemTypeName(target))
                    targets.push_back(target);
            }
            return targets;
        };
        // A read that came back empty is cached as empty content with the in-full flag false, so
        // itemData finds nothing until the next change.
        std::optional<SelectionContent> read = m_reader->read(chooseAll, everyTargetLimit);
        m_everyTargetInFull = read.has_value();
        m_everyTarget = std::move(read).value_or(SelectionContent{});
        // Stamping with the change count makes the next counted change force a new read.
        m_everyTargetChangeCount = m_changeCount;
    }
    return *m_everyTarget;
}

bool QtPasteboard::itemsReadInFull() const
{
    // Our own content is always complete.
    if (ownsSelection())
        return true;
    // Called only to fill the cache and its flag.
    everyTarget();
    return m_everyTargetInFull;
}

// Gives at most one item. Names are deduplicated, so UTF8_STRING and STRING together yield a
// single "text/plain"; with no names the list is empty.
std::vector<std::vector<std::string>> QtPasteboard::itemTypes() const
{
    std::vector<std::string> formats;
    if (ownsSelection()) {
        if (const QMimeData* mime = ownMimeData()) {
            for (const QString& format : mime->formats())
                formats.push_back(format.toStdString());
        }
    } else {
        formats = m_othersContent.targets;
    }
    std::vector<std::string> types;
    for (const std::string& format : formats) {
        const auto name = itemTypeName(format);
        if (name && std::find(types.begin(), types.end(), *name) == types.end())
            types.push_back(*name);
    }
    if (types.empty())
        return {};
    return {std::move(types)};
}

std::optional<Bytes> QtPasteboard::itemData(std::size_t item, std::string_view type) const
{
    // The selection has only item 0.
    if (item != 0)
        return std::nullopt;
    if (!ownsSelection()) {
        const SelectionContent& content = everyTarget();
        // For text/plain, the sources are tried in order: text/plain, UTF8_STRING, TEXT, STRING.
        // Empty bytes move on to the next source.
        for (const std::string& target : itemTypeSources(type)) {
            const Bytes* bytes = content.bytes(target);
            if (!bytes || bytes->empty())
                continue; // an owner that lists a target and fails to deliver it
            // STRING is Latin-1, so it is re-encoded as UTF-8; every other source is returned as
            // delivered.
            if (target == "STRING")
                return bytesFromString(decodeText(target, *bytes));
            return *bytes;
        }
        return std::nullopt;
    }
    const QMimeData* mime = ownMimeData();
    const QString format = qtFormat(type);
    if (!mime || !mime->formats().contains(format))
        return std::nullopt;
    QByteArray bytes;
    // Qt keeps its internal image as a QImage, not as bytes, so it is encoded to PNG here; a
    // failed encoding gives nullopt.
    if (format == qtImageFormat) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!qvariant_cast<QImage>(mime->imageData()).save(&buffer, "PNG"))
            return std::nullopt;
    } else {
        bytes = mime->data(format);
    }
    // Empty bytes count as no data, as they do for another owner's targets.
    if (bytes.isEmpty())
        return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
}

Status QtPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    // Clearing our flavours means a later setData starts from nothing instead of adding to what
    // was written before.
    forgetOthersContent();
    m_ownFlavours.clear();
    m_ownImage.clear();
    auto* mime = new QMimeData;
    // Only the first item is written; with no items the selection is taken with empty content.
    if (!items.empty()) {
        for (const auto& [type, bytes] : items.front()) {
            const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size()));
            const QString format = QString::fromStdString(type);
            // The internal image type's PNG bytes are decoded back to an image, so Qt offers it
            // again in every image format.
            if (format == qtImageFormat)
                mime->setImageData(QImage::fromData(data, "PNG"));
            else
                mime->setData(format, data);
        }
    }
    // Qt takes ownership of mime through setMimeData.
    offer(mime);
    return Status::success();
}

void QtPasteboard::clearContents()
{
    forgetOthersContent();
    m_ownFlavours.clear();
    m_ownImage.clear();
    // The flag keeps the change Qt signals for this clear from being taken as another client
    // taking the selection.
    m_publishing = true;
    m_clipboard->clear(m_mode);
    m_publishing = false;
    noteChange();
}

// A type set again keeps its place and gets the new bytes; a new type is appended. Every flavour
// is then republished together, so setString followed by setData(html) offers both.
Status QtPasteboard::setData(const Bytes& data, std::string_view type)
{
    std::string name(type);
    auto existing = std::find_if(m_ownFlavours.begin(), m_ownFlavours.end(),
                                 [&](const auto& flavour) { return flavour.first == name; });
    if (existing != m_ownFlavours.end())
        existing->second = data;
    else
        m_ownFlavours.emplace_back(std::move(name), data);
    publish();
    return Status::success();
}

Status QtPasteboard::setString(std::string_view text, std::string_view type)
{
    return setData(bytesFromString(text), type);
}

// The bytes are checked for decodability before they are stored; on failure the earlier content
// stays offered. The encoded form is kept and decoded again in publish.
Status QtPasteboard::writeImage(const Bytes& encodedImage)
{
    const QImage image = QImage::fromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(encodedImage.data()), static_cast<qsizetype>(encodedImage.size())));
    if (image.isNull())
        return Error{"the image bytes do not decode"};
    m_ownImage = encodedImage;
    publish();
    return Status::success();
}

void QtPasteboard::publish()
{
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : m_ownFlavours) {
        const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        if (type == pasteboard_type::string) {
            // Qt then serves every text target (UTF8_STRING, text/plain, ...).
            mime->setText(QString::fromUtf8(data));
        } else if (type == pasteboard_type::rtf) {
            mime->setData(QStringLiteral("text/rtf"), data);
            mime->setData(QStringLiteral("application/rtf"), data);
        } else {
            mime->setData(QString::fromStdString(type), data);
        }
    }
    if (!m_ownImage.empty()) {
        // Qt offers the image as PNG and in the other formats it can encode.
        mime->setImageData(QImage::fromData(QByteArray(reinterpret_cast<const char*>(m_ownImage.data()),
                                                       static_cast<qsizetype>(m_ownImage.size()))));
    }
    offer(mime);
}

// Every write goes through here; forgetting others' content first keeps a read still in flight
// from overwriting our state after the write.
void QtPasteboard::offer(QMimeData* mime)
{
    forgetOthersContent();
    m_publishing = true;
    m_clipboard->setMimeData(mime, m_mode);
    m_publishing = false;
    noteChange();
}

} // namespace brimla
