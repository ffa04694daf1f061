#include "app/UpdatesConfiguration.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

TEST(UpdatesConfiguration, OnOnlyWithExactlyYesAndRealValues)
{
    const InfoDictionary complete{{"BCUpdatesEnabled", "YES"},
                                  {"SUFeedURL", "https://example.com/feed.xml"},
                                  {"SUPublicEDKey", "abc="}};
    EXPECT_TRUE(updatesConfigured(complete));

    const struct {
        const char* what;
        const char* key;
        const char* value;
    } offCases[] = {
        {"lower-case yes", "BCUpdatesEnabled", "yes"},
        {"no", "BCUpdatesEnabled", "NO"},
        {"placeholder feed", "SUFeedURL", "https://example.com/REPLACE_ME.xml"},
        {"placeholder key", "SUPublicEDKey", "REPLACE_ME"},
        {"empty feed", "SUFeedURL", ""},
        {"empty key", "SUPublicEDKey", ""},
    };
    for (const auto& c : offCases) {
        InfoDictionary info = complete;
        info[c.key] = c.value;
        EXPECT_FALSE(updatesConfigured(info)) << c.what;
    }
    InfoDictionary missing = complete;
    missing.erase("BCUpdatesEnabled");
    EXPECT_FALSE(updatesConfigured(missing));
    EXPECT_FALSE(updatesConfigured({}));
    EXPECT_FALSE(updatesConfigured(buildInfoDictionary())); // a default build has no update feed
}

} // namespace
} // namespace brimla
