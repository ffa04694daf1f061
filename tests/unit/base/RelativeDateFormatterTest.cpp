#include "base/RelativeDateFormatter.h"

#include <gtest/gtest.h>
#include <memory>
#include <unicode/timezone.h>

namespace brimla {
namespace {

// Calendar units depend on the default time zone, so each test picks one and puts it back after.
class RelativeDateFormatterTest : public ::testing::Test {
protected:
    RelativeDateFormatterTest() : m_savedZone(icu::TimeZone::createDefault()) { useZone("UTC"); }
    ~RelativeDateFormatterTest() override { icu::TimeZone::setDefault(*m_savedZone); }

    static void useZone(const char* id) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id)); }

    static SystemTime at(double secondsSince1970) { return timeFromSecondsSince1970(secondsSince1970); }

private:
    std::unique_ptr<icu::TimeZone> m_savedZone;
};

TEST_F(RelativeDateFormatterTest, UsesTheLargestNonZeroUnit)
{
    const RelativeDateFormatter formatter("en_US");
    const double now = 1'800'000'000; // 2027-01-15 08:00 UTC
    const double minute = 60, hour = 3600, day = 86400;
    struct Case {
        double offset; // date minus now, in seconds
        const char* text;
    };
    const Case cases[] = {
        {0, "now"},
        {-0.4, "now"},
        {0.9, "now"},
        {-1, "1 sec. ago"},
        {-59, "59 sec. ago"},
        {-5 * minute, "5 min. ago"},
        {-5 * minute - 59, "5 min. ago"},
        {2 * hour, "in 2 hr."},
        {-23 * hour - 59 * minute, "23 hr. ago"},
        {-3 * day, "3 days ago"},
        {day, "in 1 day"},
        {-13 * day, "1 wk. ago"},
        {14 * day, "in 2 wk."},
        {-40 * day, "1 mo. ago"},
        {-400 * day, "1 yr. ago"},
        {3 * 366 * day, "in 3 yr."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatter.format(at(now + c.offset), at(now)), c.text) << c.offset;
}

TEST_F(RelativeDateFormatterTest, CountsCalendarUnitsNotFixedLengths)
{
    const RelativeDateFormatter formatter("en_US");
    // 31 January to 1 March 2027 is 29 days, yet one calendar month.
    EXPECT_EQ(formatter.format(at(1'801'353'600), at(1'803'859'200)), "1 mo. ago");

    // New York moves its clocks forward on 14 March 2027: noon to noon is one day of 23 hours.
    useZone("America/New_York");
    EXPECT_EQ(formatter.format(at(1'804'957'200), at(1'805'040'000)), "1 day ago");
}

TEST_F(RelativeDateFormatterTest, FollowsTheLocale)
{
    const SystemTime now = at(1'800'000'000);
    EXPECT_EQ(RelativeDateFormatter("de_DE").format(now - std::chrono::minutes(5), now), "vor 5 Min.");
    EXPECT_EQ(RelativeDateFormatter("fr_FR").format(now + std::chrono::hours(2), now),
              "dans 2\u00A0h"); // ICU puts a no-break space before the unit
    EXPECT_FALSE(RelativeDateFormatter().format(now - std::chrono::minutes(5), now).empty());
}

} // namespace
} // namespace brimla
