/*
 * Builds the update settings map from build-time macros and decides whether updates are usable.
 * They are usable only when BCUpdatesEnabled is exactly "YES" and both the feed URL and the public
 * key are non-empty and do not contain REPLACE_ME.
 */
#include "app/UpdatesConfiguration.h"

namespace brimla {

InfoDictionary buildInfoDictionary()
{
    return InfoDictionary{
        {"BCUpdatesEnabled", BRIMLA_UPDATES_ENABLED},
        {"SUFeedURL", BRIMLA_UPDATE_FEED_URL},
        {"SUPublicEDKey", BRIMLA_UPDATE_PUBLIC_KEY},
    };
}

bool updatesConfigured(const InfoDictionary& info)
{
    const auto value = [&](const char* key) {
        const auto it = info.find(key);
        return it == info.end() ? std::string() : it->second;
    };
    // A missing BCUpdatesEnabled key counts as "NO", and a missing feed or key reads as empty,
    // which fails the check.
    const std::string enabled = info.count("BCUpdatesEnabled") ? value("BCUpdatesEnabled") : "NO";
    const std::string feed = value("SUFeedURL");
    const std::string key = value("SUPublicEDKey");
    return enabled == "YES" && !feed.empty() && !key.empty() &&
           feed.find("REPLACE_ME") == std::string::npos && key.find("REPLACE_ME") == std::string::npos;
}

} // namespace brimla
