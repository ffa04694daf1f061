#include "platform/linux/desktop/QtPasteboard.h"

#include "platform/PasteboardTypes.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>
#include <algorithm>

namespace brimla {
namespace {

// X11 protocol targets and text aliases are spelled in capitals, MIME types never are.
bool isProtocolTarget(const QString& format)
{
    if (format.contains(QLatin1Char('/')))
        return false;
    return std::all_of(format.begin(), format.end(),
                       [](QChar c) { return c.isUpper() || c.isDigit() || c == QLatin1Char('_'); });
}

bool isPlainTextFormat(const QString& format)
{
    return format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;")) ||
           format == QLatin1String("UTF8_STRING") || format == QLatin1String("STRING") ||
           format == QLatin1String("TEXT");
}

// Targets that say something about the selection rather than hold its content: the protocol's
// own (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...), the informational ones (LENGTH,
// HOSTNAME, ...) and X resources (PIXMAP, BITMAP). All are spelled in capitals; of the capitalised
// targets only COMPOUND_TEXT holds content that Qt does not also offer as "text/plain".
bool isContentTarget(const QString& format)
{
    return !isProtocolTarget(format) || format == QLatin1String("COMPOUND_TEXT");
}

// The type under which a Qt image of this process's own is kept: Qt's internal image format.
const QString qtImageFormat = QStringLiteral("application/x-qt-image");

// The formats that may carry a type of ours, in the order they are tried.
QStringList sourceFormats(std::string_view type)
{
    const QString name = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
    if (type == pasteboard_type::rtf)
        return {name, QStringLiteral("application/rtf")};
    return {name};
}

// Text flavours arrive as UTF-8 or, from some browsers, as UTF-16 with a byte-order mark; some
// programs end them with a NUL byte.
std::string decodeText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        auto decoder = QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::Default);
        text = decoder(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text.toStdString();
}

} // namespace

QtPasteboard::QtPasteboard(QClipboard::Mode mode, QObject* parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()), m_mode(mode)
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed != m_mode)
            return;
        noteChange();
        // Another client took the selection: what we wrote before is no longer there to add to.
        if (!m_publishing && !(m_mode == QClipboard::Clipboard ? m_clipboard->ownsClipboard()
                                                               : m_clipboard->ownsSelection())) {
            m_ownFlavours.clear();
            m_ownImage.clear();
        }
    });
}

bool QtPasteboard::observeChanges(std::function<void()> observer)
{
    m_changeObserver = std::move(observer);
    return true;
}

void QtPasteboard::noteChange()
{
    ++m_changeCount;
    if (m_changeObserver)
        m_changeObserver();
}

const QMimeData* QtPasteboard::mimeData() const
{
    return m_clipboard->mimeData(m_mode);
}

std::optional<std::vector<std::string>> QtPasteboard::types() const
{
    const QMimeData* mime = mimeData();
    if (!mime)
        return std::nullopt;
    std::vector<std::string> types;
    const auto add = [&](std::string type) {
        if (std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(std::move(type));
    };
    for (const QString& format : mime->formats()) {
        if (isPlainTextFormat(format))
            add(std::string(pasteboard_type::string));
        else if (format == QLatin1String("application/rtf"))
            add(std::string(pasteboard_type::rtf));
        else if (!isProtocolTarget(format))
            add(format.toStdString());
    }
    return types;
}

std::optional<Bytes> QtPasteboard::data(std::string_view type) const
{
    const QMimeData* mime = mimeData();
    if (!mime)
        return std::nullopt;
    if (type == pasteboard_type::string) {
        if (!mime->hasText())
            return std::nullopt;
        return bytesFromString(mime->text().toStdString());
    }
    const QStringList formats = mime->formats();
    for (const QString& format : sourceFormats(type)) {
        if (!formats.contains(format))
            continue;
        const QByteArray bytes = mime->data(format);
        return Bytes(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

std::optional<std::string> QtPasteboard::string(std::string_view type) const
{
    const QMimeData* mime = mimeData();
    if (!mime)
        return std::nullopt;
    if (type == pasteboard_type::string) {
        if (!mime->hasText())
            return std::nullopt;
        return mime->text().toStdString();
    }
    const QStringList formats = mime->formats();
    for (const QString& format : sourceFormats(type)) {
        if (formats.contains(format))
            return decodeText(mime->data(format));
    }
    return std::nullopt;
}

std::vector<std::vector<std::string>> QtPasteboard::itemTypes() const
{
    const QMimeData* mime = mimeData();
    if (!mime)
        return {};
    std::vector<std::string> types;
    for (const QString& format : mime->formats()) {
        if (isContentTarget(format))
            types.push_back(format.toStdString());
    }
    if (types.empty())
        return {};
    return {std::move(types)};
}

std::optional<Bytes> QtPasteboard::itemData(std::size_t item, std::string_view type) const
{
    const QMimeData* mime = mimeData();
    const QString format = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
    if (item != 0 || !mime || !mime->formats().contains(format))
        return std::nullopt;
    QByteArray bytes;
    if (format == qtImageFormat) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!qvariant_cast<QImage>(mime->imageData()).save(&buffer, "PNG"))
            return std::nullopt;
    } else {
        bytes = mime->data(format);
    }
    if (bytes.isEmpty())
        return std::nullopt; // an owner that lists a target and fails to deliver it
    return Bytes(bytes.begin(), bytes.end());
}

Status QtPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    m_ownFlavours.clear();
    m_ownImage.clear();
    auto* mime = new QMimeData;
    if (!items.empty()) {
        for (const auto& [type, bytes] : items.front()) {
            const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<qsizetype>(bytes.size()));
            const QString format = QString::fromStdString(type);
            if (format == qtImageFormat)
                mime->setImageData(QImage::fromData(data, "PNG"));
            else
                mime->setData(format, data);
        }
    }
    offer(mime);
    return Status::success();
}

void QtPasteboard::clearContents()
{
    m_ownFlavours.clear();
    m_ownImage.clear();
    m_publishing = true;
    m_clipboard->clear(m_mode);
    m_publishing = false;
    noteChange();
}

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

void QtPasteboard::offer(QMimeData* mime)
{
    m_publishing = true;
    m_clipboard->setMimeData(mime, m_mode);
    m_publishing = false;
    noteChange();
}

} // namespace brimla
