#pragma once

#include <map>
#include <string>

namespace brimla {

// The build's information values ("BCUpdatesEnabled", "SUFeedURL", "SUPublicEDKey"), which switch
// the update check on. Linux builds have no update framework: these come from build settings and
// are empty unless a packager sets them.
using InfoDictionary = std::map<std::string, std::string>;
InfoDictionary buildInfoDictionary();

// True only when "BCUpdatesEnabled" is exactly "YES" and the feed URL and the public key are set
// and are not the "REPLACE_ME" placeholders.
bool updatesConfigured(const InfoDictionary& info);

} // namespace brimla
