/*
 * Tests the typed getters of the user settings interface through its in-memory implementation. A
 * parameterised suite stores one value of each kind and checks what integer, real, boolean, string
 * and data return for it, one table row per case. Two more tests cover keys that are missing and
 * registered defaults that a stored value hides.
 */
#include "adapters/fake/MemoryUserSettings.h"

#include <gtest/gtest.h>
#include <limits>

namespace brimla {
namespace {

// One table row: the stored value and the expected result of each getter. data defaults to nullopt
// because only stored bytes read back as data.
struct Conversion {
    const char* name;
    SettingValue stored;
    std::int64_t integer;
    double real;
    bool boolean;
    std::optional<std::string> string;
    std::optional<Bytes> data = std::nullopt;
};

// This makes a failing parameter print as its name alone.
void PrintTo(const Conversion& conversion, std::ostream* out)
{
    *out << conversion.name;
}

class TypedGetterTest : public testing::TestWithParam<Conversion> {};

// The stored value is read through all five getters, so every row checks every conversion at once.
TEST_P(TypedGetterTest, convertsLikeUserDefaults)
{
    const Conversion& c = GetParam();
    MemoryUserSettings settings;
    ASSERT_TRUE(settings.setValue("key", c.stored).ok());

    EXPECT_EQ(settings.integer("key"), c.integer);
    // EXPECT_DOUBLE_EQ allows a few ULPs of difference, so 9.223372036854775807e18 matches the
    // double nearest to the largest int64.
    EXPECT_DOUBLE_EQ(settings.real("key"), c.real);
    EXPECT_EQ(settings.boolean("key"), c.boolean);
    EXPECT_EQ(settings.string("key"), c.string);
    EXPECT_EQ(settings.data("key"), c.data);
}

// In the table, a double gives integer by truncation (-2.9 gives -2), but boolean by being nonzero
// (0.25 gives true). A number string gives boolean by its integer value, so "0.5" gives 0 and
// false. Words other than yes or true give 0, 0.0 and false.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, TypedGetterTest, testing::Values(
    //          name                stored                       integer   real      boolean string
    Conversion{"true",              true,                        1,        1.0,      true,   "1"},
    Conversion{"false",             false,                       0,        0.0,      false,  "0"},
    Conversion{"integer",           std::int64_t{42},            42,       42.0,     true,   "42"},
    Conversion{"negativeInteger",   std::int64_t{-7},            -7,       -7.0,     true,   "-7"},
    Conversion{"zero",              std::int64_t{0},             0,        0.0,      false,  "0"},
    Conversion{"largestInteger",    int64Max,                    int64Max, 9.223372036854775807e18, true, "9223372036854775807"},
    // Doubles truncate towards zero, and saturate rather than overflow.
    Conversion{"real",              2.9,                         2,        2.9,      true,   "2.9"},
    Conversion{"negativeReal",      -2.9,                        -2,       -2.9,     true,   "-2.9"},
    Conversion{"fraction",          0.25,                        0,        0.25,     true,   "0.25"},
    Conversion{"wholeReal",         3.0,                         3,        3.0,      true,   "3"},
    Conversion{"hugeReal",          1e300,                       int64Max, 1e300,    true,   "1e+300"},
    Conversion{"hugeNegativeReal",  -1e300,                      int64Min, -1e300,   true,   "-1e+300"},
    // A string counts as a number only when the whole of it is one.
    Conversion{"integerString",     std::string("42"),           42,       42.0,     true,   "42"},
    Conversion{"signedString",      std::string("+5"),           5,        5.0,      true,   "+5"},
    Conversion{"realString",        std::string("-3.7"),         -3,       -3.7,     true,   "-3.7"},
    Conversion{"exponentString",    std::string("1e3"),          1000,     1000.0,   true,   "1e3"},
    Conversion{"fractionString",    std::string("0.5"),          0,        0.5,      false,  "0.5"},
    Conversion{"tooLargeString",    std::string("99999999999999999999"), int64Max, 1e20, true, "99999999999999999999"},
    Conversion{"zeroString",        std::string("0"),            0,        0.0,      false,  "0"},
    Conversion{"trailingJunk",      std::string("12abc"),        0,        0.0,      false,  "12abc"},
    Conversion{"doubleSign",        std::string("+-5"),          0,        0.0,      false,  "+-5"},
    Conversion{"infinityString",    std::string("inf"),          0,        0.0,      false,  "inf"},
    Conversion{"emptyString",       std::string(""),             0,        0.0,      false,  ""},
    // Words for true, in any case; every other word is false.
    Conversion{"YES",               std::string("YES"),          0,        0.0,      true,   "YES"},
    Conversion{"yes",               std::string("yes"),          0,        0.0,      true,   "yes"},
    Conversion{"True",              std::string("True"),         0,        0.0,      true,   "True"},
    Conversion{"tRUE",              std::string("tRUE"),         0,        0.0,      true,   "tRUE"},
    Conversion{"no",                std::string("NO"),           0,        0.0,      false,  "NO"},
    Conversion{"falseWord",         std::string("false"),        0,        0.0,      false,  "false"},
    Conversion{"yesPrefix",         std::string("yesterday"),    0,        0.0,      false,  "yesterday"},
    // Data is only ever data.
    Conversion{"data",              Bytes{0x31, 0x00, 0xff},     0,        0.0,      false,  std::nullopt, Bytes{0x31, 0x00, 0xff}},
    Conversion{"emptyData",         Bytes{},                     0,        0.0,      false,  std::nullopt, Bytes{}}
), [](const testing::TestParamInfo<Conversion>& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST(UserSettingsTest, missingKeyGivesZeroFalseAndNone)
{
    MemoryUserSettings settings;
    // A missing key reads as 0, 0.0 and false from the number and boolean getters, and as nullopt
    // from string and data.
    EXPECT_EQ(settings.integer("missing"), 0);
    EXPECT_EQ(settings.real("missing"), 0.0);
    EXPECT_FALSE(settings.boolean("missing"));
    EXPECT_EQ(settings.string("missing"), std::nullopt);
    EXPECT_EQ(settings.data("missing"), std::nullopt);
}

TEST(UserSettingsTest, storedValueHidesDefaultUntilRemoved)
{
    MemoryUserSettings settings;
    settings.registerDefaults(
        {{"maxHistoryItems", std::int64_t{500}}, {"aiProvider", std::string("anthropic")}});
    EXPECT_EQ(settings.integer("maxHistoryItems"), 500);

    // A stored 0 still hides the default of 500, because zero is a value, not an absence.
    ASSERT_TRUE(settings.setValue("maxHistoryItems", std::int64_t{0}));
    EXPECT_EQ(settings.integer("maxHistoryItems"), 0);

    // Registering again (as every start-up does) does not override what the user chose.
    settings.registerDefaults({{"maxHistoryItems", std::int64_t{700}}});
    EXPECT_EQ(settings.integer("maxHistoryItems"), 0);

    ASSERT_TRUE(settings.removeValue("maxHistoryItems"));
    // After removal, the later registration's 700 shows, not the first 500.
    EXPECT_EQ(settings.integer("maxHistoryItems"), 700);
    EXPECT_EQ(settings.string("aiProvider"), "anthropic");

    // Removing a key that was never stored succeeds.
    EXPECT_TRUE(settings.removeValue("neverStored"));
    EXPECT_EQ(settings.value("neverStored"), std::nullopt);
}

} // namespace
} // namespace brimla
