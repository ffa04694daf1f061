#include "base/Base64.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors)
{
    struct Case {
        std::string_view plain;
        std::string_view encoded;
        std::string_view unpadded;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64::encode(bytesFromString(c.plain)), c.encoded);
        EXPECT_EQ(base64::decode(c.encoded), bytesFromString(c.plain)) << c.encoded;
        EXPECT_EQ(base64::decode(c.unpadded), bytesFromString(c.plain)) << c.unpadded;
    }
}

TEST(Base64Test, RoundTripsEveryByteValue)
{
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(255 - i));
    const std::string encoded = base64::encode(all);
    EXPECT_NE(encoded.find('+'), std::string::npos);
    EXPECT_NE(encoded.find('/'), std::string::npos);
    EXPECT_EQ(base64::decode(encoded), all);
}

TEST(Base64Test, RejectsAnythingElse)
{
    const char* rejected[] = {
        "Zm9v\n", // line breaks are not skipped
        "Zm 9v",  // nor spaces
        "Zm9v-_", // the URL-safe alphabet
        "Z",      // six bits are not a byte
        "Zm9vY",
        "Zg=", // padding that does not complete the group
        "Zg===",
        "Z===",
        "====",
        "=Zg=",
        "Zg==Zg==", // padding in the middle
        "Zm9v\xc3\xa9",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(base64::decode(text)) << text;
}

} // namespace
} // namespace brimla
