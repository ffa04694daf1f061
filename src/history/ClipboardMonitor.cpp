#include "history/ClipboardMonitor.h"

#include "base/Log.h"
#include "history/HistoryStore.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"
#include "platform/SettingKeys.h"
#include "platform/UserSettings.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>

namespace brimla {
namespace {

const Logger& monitorLog()
{
    static const Logger logger("Monitor");
    return logger;
}

} // namespace

ClipboardMonitor::ClipboardMonitor(Services services, WebArchiveReader webArchiveReader)
    : m_services(services), m_webArchiveReader(std::move(webArchiveReader))
{
}

ClipboardMonitor::~ClipboardMonitor()
{
    stop();
}

const std::set<std::string, std::less<>>& ClipboardMonitor::excludedBundleIDs()
{
    static const std::set<std::string, std::less<>> ids = {
        "com.apple.keychainaccess",
        "com.agilebits.onepassword7",
        "com.1password.1password",
        "com.lastpass.LastPass",
        "com.bitwarden.desktop",
        "com.keepassxc.keepassxc",
        // The same kinds of tools on Linux, by desktop-file id and by window class.
        "org.keepassxc.KeePassXC",
        "KeePassXC",
        "keepassxc",
        "keepass2",
        "KeePass2",
        "1password",
        "1Password",
        "bitwarden",
        "Bitwarden",
        "org.gnome.seahorse.Application",
        "seahorse",
        "Seahorse",
    };
    return ids;
}

void ClipboardMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    m_lastChangeCount = m_services.pasteboard.changeCount();
    m_pollOrigin = secondsSince1970(m_services.clock.now());
    if (m_services.pasteboard.observeChanges([this] { bookPoll(); }))
        return;
    m_timer = std::make_unique<RepeatingTimer>(m_services.queue, pollInterval, [this] { poll(); });
}

void ClipboardMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_services.pasteboard.observeChanges({});
    m_timer.reset();
    if (m_bookedPoll != 0)
        m_services.queue.cancel(m_bookedPoll);
    m_bookedPoll = 0;
}

void ClipboardMonitor::bookPoll()
{
    if (!m_running || m_bookedPoll != 0)
        return;
    // The polls a repeating timer would make fall on the marks origin + k × 0.5 s; the change is
    // seen at the first mark after it, as it would have been. A clock set back counts as the start.
    const double sinceOrigin = std::max(0.0, secondsSince1970(m_services.clock.now()) - m_pollOrigin);
    const double nextMark = (std::floor(sinceOrigin / pollInterval) + 1) * pollInterval;
    m_bookedPoll = m_services.queue.postAfter(nextMark - sinceOrigin, [this] {
        m_bookedPoll = 0;
        poll();
    });
}

void ClipboardMonitor::poll()
{
    if (m_services.queue.isMainThread())
        check();
}

bool ClipboardMonitor::isExcluded(const RunningApplication* application)
{
    if (!application)
        return false;
    const auto bundleID = application->bundleIdentifier();
    return bundleID && excludedBundleIDs().count(*bundleID);
}

bool ClipboardMonitor::isConfidential() const
{
    const auto types = m_services.pasteboard.types();
    if (!types)
        return false;
    const auto has = [&](std::string_view type) {
        return std::find(types->begin(), types->end(), type) != types->end();
    };
    if (has(pasteboard_type::concealed))
        return true;
    if (has(pasteboard_type::passwordManagerHint)) {
        const auto hint = m_services.pasteboard.string(pasteboard_type::passwordManagerHint);
        return hint && *hint == pasteboard_type::passwordManagerHintSecret;
    }
    return false;
}

void ClipboardMonitor::check()
{
    Pasteboard& pasteboard = m_services.pasteboard;
    const long changeCount = pasteboard.changeCount();
    if (changeCount == m_lastChangeCount)
        return;
    m_lastChangeCount = changeCount;

    if (suppressNextChange) {
        suppressNextChange = false;
        return;
    }

    // Judged as things were when the content was put there, not now: a password copied just
    // before the focus moved on belongs to the password manager, in front or not.
    const ClipboardOrigin origin = m_services.workspace.clipboardOrigin(pasteboard.ownerIdentifier());
    if (isExcluded(origin.front.get()) || isExcluded(origin.owner.get()))
        return;
    if (isConfidential())
        return;

    const std::optional<std::string> sourceName = origin.front ? origin.front->localizedName() : std::nullopt;

    // Image first: applications that copy a picture often add text too, and it is the picture
    // that was copied.
    auto image = nonEmptyData(pasteboard, pasteboard_type::png);
    if (!image)
        image = nonEmptyData(pasteboard, pasteboard_type::tiff);
    if (image) {
        if (!m_store)
            return;
        ClipboardItem item;
        item.id = UUID::random();
        item.contentType = ClipboardContentType::image;
        item.imageData = std::move(*image);
        item.sourceAppName = sourceName;
        item.createdAt = m_services.clock.now();
        m_store->insert(item);
        saveIgnoringFailure();
        enforceLimit();
        return;
    }

    const auto text = pasteboard.string(pasteboard_type::string);
    if (!text || text->empty())
        return;
    // An empty rich flavour is none, so that a reused record keeps the good one it has.
    const auto rtf = capped(nonEmptyData(pasteboard, pasteboard_type::rtf), "RTF");
    const auto html = capped(htmlData(pasteboard), "HTML");
    insert(ClipboardContentType::text, text, std::nullopt, rtf, html, sourceName);
}

std::optional<Bytes> ClipboardMonitor::capped(std::optional<Bytes> data, std::string_view flavour) const
{
    if (!data)
        return std::nullopt;
    if (data->size() > flavourCap) {
        const std::string name(flavour);
        monitorLog().info("Skipping %s flavor: %ld bytes over the %ld byte cap", name.c_str(),
                          static_cast<long>(data->size()), static_cast<long>(flavourCap));
        return std::nullopt;
    }
    return data;
}

std::optional<Bytes> ClipboardMonitor::htmlData(const Pasteboard& pasteboard) const
{
    if (auto html = nonEmptyString(pasteboard, pasteboard_type::html))
        return bytesFromString(*html);
    if (auto archive = nonEmptyData(pasteboard, pasteboard_type::webArchive); archive && m_webArchiveReader) {
        if (auto html = m_webArchiveReader(*archive); html && !html->empty())
            return bytesFromString(*html);
    }
    return std::nullopt;
}

void ClipboardMonitor::insert(ClipboardContentType kind, const std::optional<std::string>& textContent,
                              const std::optional<Bytes>& imageData, const std::optional<Bytes>& rtfData,
                              const std::optional<Bytes>& htmlData, const std::optional<std::string>& appName)
{
    if (!m_store)
        return;
    if (textContent) {
        FetchDescriptor sameText;
        sameText.textContentEquals = *textContent;
        sameText.limit = 1;
        const auto found = m_store->fetch(sameText); // a failed fetch counts as finding nothing
        if (found && !found->empty()) {
            ClipboardItem existing = found->front();
            if (rtfData)
                existing.rtfData = *rtfData;
            if (htmlData)
                existing.htmlData = *htmlData;
            existing.createdAt = m_services.clock.now();
            m_store->update(existing);
            saveIgnoringFailure();
            return;
        }
    }

    ClipboardItem item;
    item.id = UUID::random();
    item.contentType = kind;
    item.textContent = textContent;
    item.imageData = imageData;
    item.rtfData = rtfData;
    item.htmlData = htmlData;
    item.sourceAppName = appName;
    item.createdAt = m_services.clock.now();
    m_store->insert(item);
    saveIgnoringFailure();
    enforceLimit();
}

void ClipboardMonitor::enforceLimit()
{
    if (!m_store)
        return;
    const std::int64_t limit = m_services.settings.integer(setting::maxHistoryItems.key);
    if (limit <= 0)
        return;
    FetchDescriptor beyondLimit;
    beyondLimit.newestFirst = true;
    beyondLimit.offset = static_cast<std::size_t>(limit);
    const auto excess = m_store->fetch(beyondLimit);
    if (!excess || excess->empty())
        return;
    for (const ClipboardItem& item : *excess)
        m_store->remove(item.id);
    saveIgnoringFailure();
}

void ClipboardMonitor::saveIgnoringFailure()
{
    // A failed save keeps the change in the store's memory; the next save writes it.
    (void)m_store->save();
    if (onStoreChanged)
        onStoreChanged();
}

} // namespace brimla
