/*
 * Maps between X selection targets and pasteboard types. It decides which targets hold text, which
 * are protocol targets and which are content, what to ask an owner for, and how text bytes decode.
 * QtPasteboard uses these functions both to name types and to choose what to read. There is no
 * state besides one static preference list.
 */
#include "adapters/x11/SelectionTargets.h"

#include "platform/PasteboardTypes.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>

namespace brimla::selection_targets {
namespace {

constexpr std::string_view latin1Text = "STRING";
constexpr std::string_view rtfAlias = "application/rtf";
constexpr std::string_view plainText = "text/plain";

// Text targets, the best encoding first.
const std::vector<std::string_view>& textTargetsByPreference()
{
    // An earlier entry wins in textTarget, whatever order the owner lists its targets in.
    static const std::vector<std::string_view> targets = {"UTF8_STRING", pasteboard_type::string, plainText,
                                                          latin1Text, "TEXT"};
    return targets;
}

// text/plain is not an alias; it is matched separately.
bool isTextAlias(std::string_view target)
{
    return target == "UTF8_STRING" || target == latin1Text || target == "TEXT";
}

// Linear search, which keeps first-seen order.
void addOnce(std::vector<std::string>& list, std::string_view value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.emplace_back(value);
}

bool offers(const std::vector<std::string>& targets, std::string_view target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

} // namespace

// Any slash makes a target a MIME type. Otherwise every character must be A–Z, 0–9 or "_":
// "TARGETS" and "UTF8_STRING" pass, "text/html" and "Foo" do not, and the empty string passes
// because all_of over nothing is true.
bool isProtocolTarget(std::string_view target)
{
    if (target.find('/') != std::string_view::npos)
        return false;
    return std::all_of(target.begin(), target.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool isPlainTextTarget(std::string_view target)
{
    // "text/plain;charset=utf-8" matches through the prefix.
    return target == plainText || target.starts_with("text/plain;") || isTextAlias(target);
}

// For example, ["UTF8_STRING", "STRING", "TARGETS", "application/rtf", "text/html"] gives the
// string type, the rtf type and "text/html". The string type takes the place of the first text
// target.
std::vector<std::string> pasteboardTypes(const std::vector<std::string>& targets)
{
    std::vector<std::string> types;
    for (const std::string& target : targets) {
        if (isPlainTextTarget(target))
            addOnce(types, pasteboard_type::string);
        else if (target == rtfAlias)
            addOnce(types, pasteboard_type::rtf);
        else if (!isProtocolTarget(target))
            addOnce(types, target);
    }
    return types;
}

std::optional<std::string> textTarget(const std::vector<std::string>& targets)
{
    for (std::string_view target : textTargetsByPreference()) {
        if (offers(targets, target))
            return std::string(target);
    }
    return std::nullopt;
}

std::vector<std::string> sourceTargets(std::string_view type)
{
    if (type == pasteboard_type::rtf)
        return {std::string(type), std::string(rtfAlias)};
    return {std::string(type)};
}

// Only STRING is read as Latin-1. Bytes that start with either byte-order mark are decoded as
// UTF-16, and everything else as UTF-8.
std::string decodeText(std::string_view target, const Bytes& bytes)
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size()));
    QString text;
    if (target == latin1Text)
        text = QString::fromLatin1(raw);
    else if (raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff"))
        text = QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::Default)(raw);
    else
        text = QString::fromUtf8(raw);
    // Every trailing NUL is removed, not just one.
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text.toStdString();
}

// A concealed marker stops the read entirely. The password manager hint goes first so
// endsTypedRead can stop before anything else is fetched. Each remaining type adds only its first
// offered source: for rtf, the type itself, or else application/rtf.
std::vector<std::string> typedFlavourTargets(const std::vector<std::string>& offered)
{
    if (offers(offered, pasteboard_type::concealed))
        return {};
    std::vector<std::string> wanted;
    if (offers(offered, pasteboard_type::passwordManagerHint))
        wanted.emplace_back(pasteboard_type::passwordManagerHint);
    if (auto text = textTarget(offered))
        wanted.push_back(std::move(*text));
    for (std::string_view type : {pasteboard_type::rtf, pasteboard_type::html, pasteboard_type::webArchive,
                                  pasteboard_type::png, pasteboard_type::tiff}) {
        for (const std::string& source : sourceTargets(type)) {
            if (offers(offered, source)) {
                wanted.push_back(source);
                break;
            }
        }
    }
    return wanted;
}

// True only for the hint target when its text equals the secret marker.
bool endsTypedRead(const std::string& target, const Bytes& bytes)
{
    return target == pasteboard_type::passwordManagerHint &&
           decodeText(target, bytes) == pasteboard_type::passwordManagerHintSecret;
}

// text/plain itself is neither an alias nor a protocol target, so it comes back unchanged, like
// any MIME type.
std::optional<std::string> itemTypeName(std::string_view target)
{
    if (isTextAlias(target))
        return std::string(plainText);
    if (isProtocolTarget(target) && target != "COMPOUND_TEXT")
        return std::nullopt;
    return std::string(target);
}

std::vector<std::string> itemTypeSources(std::string_view itemType)
{
    if (itemType == plainText)
        return {std::string(plainText), "UTF8_STRING", "TEXT", std::string(latin1Text)};
    return {std::string(itemType)};
}

} // namespace brimla::selection_targets
