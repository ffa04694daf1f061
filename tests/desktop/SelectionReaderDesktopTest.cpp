// The clipboard reader against an owner that offers more than the reader's limit, in each form an
// answer can take. A small limit, so that every form costs little.

#include "adapters/x11/X11SelectionReader.h"
#include "support/DesktopSupport.h"

#include <gtest/gtest.h>

namespace brimla {
namespace {

using namespace std::chrono_literals;

TEST(SelectionReaderDesktopTest, ATargetOverTheLimitIsLeftOutWhateverFormItComesIn)
{
    constexpr std::size_t limit = 64 * 1024;
    struct Case {
        const char* what;
        QStringList owner;
        std::string target;
        std::optional<std::size_t> read; // none: left out
    };
    // The owner sends up to 1 MiB in one property and more in chunks.
    const Case cases[] = {
        {"one property under the limit", {"text", "--bytes", "60000"}, "UTF8_STRING", 60000},
        {"one property over it", {"text", "--bytes", "200000"}, "UTF8_STRING", std::nullopt},
        {"chunks announced over it", {"image", "--bytes", "3000000"}, "image/png", std::nullopt},
        {"chunks announced as under it",
         {"image", "--bytes", "3000000", "--announce", "1000"},
         "image/png",
         std::nullopt},
    };
    X11SelectionReader reader("CLIPBOARD", 2000ms, limit);
    for (const Case& offered : cases) {
        SCOPED_TRACE(offered.what);
        test::ChildProcess owner(test::testHelper("hostile-owner"), offered.owner);
        ASSERT_TRUE(owner.waitForLine("owning")) << owner.standardError();
        const std::optional<SelectionContent> content = reader.read(
            [&](const std::vector<std::string>&) { return std::vector<std::string>{offered.target}; }, 5s);
        ASSERT_TRUE(content.has_value());
        EXPECT_TRUE(content->offers(offered.target));
        EXPECT_FALSE(content->ownerStoppedAnswering);
        const Bytes* bytes = content->bytes(offered.target);
        ASSERT_EQ(bytes != nullptr, offered.read.has_value());
        if (bytes) {
            EXPECT_EQ(bytes->size(), *offered.read);
        }
    }
}

} // namespace
} // namespace brimla
