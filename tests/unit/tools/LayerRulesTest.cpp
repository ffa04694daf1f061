// The layering check on a planted tree: it must fail on an include up a layer, on Qt where the
// toolkit is not allowed and on a folder the rules do not know, and pass what the rules allow.

#include "LayerRules.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brimla::layers {
namespace {

// A pipe in the prose before the marker and text after the table both check that only the rows
// after the marker line are read.
constexpr std::string_view rulesDocument = R"(# Architecture

Some prose with a | pipe before the table.

<!-- layer-rules -->
| folder | may include from | Qt |
|---|---|---|
| `base` | — | no |
| `history` | `base` | no |
| `convert` | `base`, `history`, `convert/rich` | no |
| `convert/rich` | `base`, `convert` | no |
| `ui` | `base`, `history` | yes |

Text after the table.
)";

Rules rules()
{
    // EXPECT rather than ASSERT: a parse failure is reported and an empty Rules is returned, so
    // the test goes on and fails on its own checks.
    ParsedRules parsed = parseRules(rulesDocument);
    EXPECT_TRUE(parsed.rules.has_value()) << parsed.error;
    return parsed.rules.value_or(Rules{});
}

TEST(LayerRulesTest, ReadsTheTableAfterItsMarker)
{
    const Rules read = rules();
    // Five rows: the heading row and its "---" separator are skipped.
    ASSERT_EQ(read.folders.size(), 5u);
    EXPECT_TRUE(read.folders[0].mayInclude.empty());
    EXPECT_EQ(read.folders[2].mayInclude, (std::set<std::string>{"base", "history", "convert/rich"}));
    EXPECT_TRUE(read.folders[4].qt);
    // Both "convert" and "convert/rich" hold this path; the longer one wins.
    EXPECT_EQ(read.ruleFor("convert/rich/Reader.h")->folder, "convert/rich");
    EXPECT_EQ(read.ruleFor("convert/Table.h")->folder, "convert");
    // "converter" starts with "convert" but is not inside it, because the next character is not a
    // slash.
    EXPECT_EQ(read.ruleFor("converter/X.h"), nullptr);

    EXPECT_FALSE(parseRules("| `base` | — | no |").rules.has_value()); // no marker
    // "maybe" is neither yes nor no.
    EXPECT_FALSE(parseRules("layer-rules\n| `base` | — | maybe |").rules.has_value());
    // Two cells instead of three.
    EXPECT_FALSE(parseRules("layer-rules\n| `base` | no |").rules.has_value());
}

TEST(LayerRulesTest, FindsWhatBreaksTheLayers)
{
    struct Case {
        std::string path;
        std::string text;
        std::size_t violations;
    };
    // Each count is traced by hand: the Qt case gives three because history has Qt "no" and each
    // of QString, QtGui/QImage and qpa/ is Qt. The convert/Table.cpp case gives two because of ui
    // and nowhere, and "TableDetail.h" has no slash while the "//" line is prose.
    const Case cases[] = {
        {"history/Store.h", "#include \"base/Text.h\"\n#include \"history/Item.h\"\n#include <vector>\n", 0},
        {"base/Text.h", "#include \"history/Store.h\"\n", 1},             // up a layer
        {"history/Store.cpp", "  #  include   \"convert/Table.h\"\n", 1}, // spaced out
        {"history/Store.cpp",
         "#include <QString>\n#include <QtGui/QImage>\n#include <qpa/qplatformwindow.h>\n", 3},
        {"ui/Window.cpp", "#include <QWidget>\n#include \"history/Store.h\"\n", 0},
        {"convert/rich/Reader.cpp", "#include \"convert/Table.h\"\n", 0}, // a sub-folder and its parent
        {"convert/Table.cpp", "#include \"ui/Window.h\"\n#include \"nowhere/X.h\"\n", 2},
        {"convert/Table.cpp", "#include \"TableDetail.h\"\n// #include \"ui/Window.h\" is prose\n", 0},
        {"tools/Thing.cpp", "#include \"base/Text.h\"\n", 1}, // a folder without a row
    };
    const Rules read = rules();
    for (const Case& c : cases)
        EXPECT_EQ(checkFile(read, c.path, c.text).size(), c.violations) << c.path << "\n" << c.text;
}

TEST(LayerRulesTest, ChecksEveryFileOfATree)
{
    test::TempDir src;
    test::writeFile(src / "base" / "Text.h", "#pragma once\n");
    test::writeFile(src / "history" / "Store.cpp", "#include \"base/Text.h\"\n");
    EXPECT_TRUE(checkTree(rules(), src.path()).empty());

    test::writeFile(src / "base" / "Planted.cpp", "#include \"base/Text.h\"\n#include \"ui/Window.h\"\n");
    const std::vector<Violation> found = checkTree(rules(), src.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, "base/Planted.cpp");
    EXPECT_EQ(found[0].line, 2);
    // The reason names both folders, as in "base may not use ui".
    EXPECT_NE(found[0].reason.find("base may not use ui"), std::string::npos) << found[0].reason;
}

} // namespace
} // namespace brimla::layers
