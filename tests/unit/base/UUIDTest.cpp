/*
 * Tests UUID: random values are version 4 with the RFC 4122 variant, toString gives 36 lower-case
 * characters, parse accepts either case but only the bare hyphenated 8-4-4-4-12 form, and the
 * default value is nil.
 */
#include "base/UUID.h"

#include <gtest/gtest.h>
#include <set>

namespace brimla {
namespace {

TEST(UUIDTest, RandomIsVersion4WithTheRfcVariant)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string text = UUID::random().toString();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 is the first digit of the third group, which holds the version. Index 19 starts
        // the fourth group, whose top two bits are the variant 10, so that digit is 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(UUIDTest, FormatsLowerCaseAndParsesEitherCase)
{
    const std::optional<UUID> upper = UUID::parse("123E4567-E89B-12D3-A456-426614174000");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->toString(), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(UUID::parse("123e4567-e89b-12d3-a456-426614174000"), upper);
    EXPECT_FALSE(upper->isNil());

    const UUID random = UUID::random();
    EXPECT_EQ(UUID::parse(random.toString()), random);

    EXPECT_TRUE(UUID().isNil());
    EXPECT_EQ(UUID().toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(UUID::parse("00000000-0000-0000-0000-000000000000"), UUID());
}

TEST(UUIDTest, RejectsOtherForms)
{
    const char* rejected[] = {
        "",
        "123e4567e89b12d3a456426614174000",       // no hyphens
        "{123e4567-e89b-12d3-a456-426614174000}", // braces
        "123e4567-e89b-12d3-a456-42661417400",    // short
        "123e4567-e89b-12d3-a456-4266141740000",  // long
        "123e4567-e89b-12d3-a456-42661417400g",   // not hex
        "123e4567-e89b12d3--a456-426614174000",   // hyphen misplaced
        "123e4567+e89b-12d3-a456-426614174000",
        " 23e4567-e89b-12d3-a456-426614174000",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(UUID::parse(text)) << text;
}

} // namespace
} // namespace brimla
