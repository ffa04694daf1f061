// The RTF reader on documents written by real programs (tests/data/rtf/, see its README) and on
// small documents in the shapes Word, LibreOffice and the Cocoa text system write, including
// damaged ones. Expectations are the canonical description of the attributed string.

#include "convert/rich/RTFReader.h"

#include "base/Text.h"
#include "convert/rich/RTFListTable.h"
#include "support/Files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace brimla::rich {
namespace {

// Prepends the rtf/ folder, so each test names only the file inside it.
std::string fixture(const std::string& name)
{
    return test::readDataFile("rtf/" + name);
}

// Returns "(not RTF)" when readRTF gives no value, so a rejected input cannot be mistaken for an
// accepted one whose description is empty, as a bare "{\rtf" gives.
std::string read(std::string_view rtf)
{
    const auto text = readRTF(rtf);
    return text ? describe(*text) : "(not RTF)";
}

// A document with no font table: runs show only their formatting and size.
std::string document(std::string_view body)
{
    // The space after \ansi ends that control word, so the body's first character is read as text:
    // document("x") gives "{\rtf1\ansi x}".
    return "{\\rtf1\\ansi " + std::string(body) + "}";
}

TEST(RTFReader, IsNoneOnlyForInputThatIsNotRTF)
{
    EXPECT_FALSE(readRTF(""));
    EXPECT_FALSE(readRTF("Plain text"));
    // Input that merely contains the header, here inside HTML, is not RTF; the next case shows the
    // control word must be lowercase.
    EXPECT_FALSE(readRTF("<html><body>{\\rtf1 x}</body></html>"));
    EXPECT_FALSE(readRTF("{\\RTF1 shouting}"));
    // Spaces, line ends and tabs before the opening brace are skipped.
    EXPECT_EQ(read(" \r\n\t{\\rtf1 x}"), "P | \"x\"{size=12}\n");
    // A cut-off header still counts as RTF and yields an empty description, not "(not RTF)".
    EXPECT_EQ(read("{\\rtf"), ""); // RTF, but nothing in it
}

TEST(RTFReader, ReadsLibreOfficeWriterDocument)
{
    const std::string rtf = fixture("libreoffice-writer.rtf");
    // Each line is one paragraph: "P", then paragraph attributes such as lists=[...] or
    // cell=[...], then runs separated by " | " with their attributes in braces. A second-level
    // item names its parent level's entry first.
    const std::string expected = R"x(P | "Møtereferat"{b size=24 family=DejaVu Serif}
P | "Dette er "{size=12 family=DejaVu Serif} | "fet"{b size=12 family=DejaVu Serif} | " og "{size=12 family=DejaVu Serif} | "kursiv"{i size=12 family=DejaVu Serif} | " tekst, med en "{size=12 family=DejaVu Serif} | "lenke"{link=https://example.com/blåbær size=12 family=DejaVu Serif} | " og "{size=12 family=DejaVu Serif} | "gjennomstreket"{strike size=12 family=DejaVu Serif} | " og "{size=12 family=DejaVu Serif} | "kode"{mono size=12 family=DejaVu Sans Mono} | "."{size=12 family=DejaVu Serif}
P | "Oppgaver"{b size=18 family=DejaVu Serif}
P lists=[1:{disc}] | "\t•\tKjøpe brød "{size=12 family=DejaVu Serif}
P lists=[1:{disc}] | "\t•\tRydde på kjøkkenet "{size=12 family=DejaVu Serif}
P lists=[1:{disc},2:{decimal}.] | "\t1.\tFørste trinn "{size=12 family=DejaVu Serif}
P lists=[1:{disc},2:{decimal}.] | "\t2.\tAndre trinn "{size=12 family=DejaVu Serif}
P lists=[1:{disc}] | "\t•\tÆre være Åse "{size=12 family=DejaVu Serif}
P cell=[t1 r0 c0/2] | "Navn"{b size=12 family=DejaVu Serif}
P cell=[t1 r0 c1/2] | "Beløp"{b size=12 family=DejaVu Serif}
P cell=[t1 r1 c0/2] | "Øystein"{size=12 family=DejaVu Serif}
P cell=[t1 r1 c1/2] | "1 200 kr"{size=12 family=DejaVu Serif}
P cell=[t1 r2 c0/2] | "Åse"{size=12 family=DejaVu Serif}
P cell=[t1 r2 c1/2] | "950 kr"{size=12 family=DejaVu Serif}
P | "Slutt på dokumentet."{size=12 family=DejaVu Serif}
)x";
    EXPECT_EQ(read(rtf), expected);
    // On the clipboard LibreOffice ends the same RTF with a NUL byte.
    EXPECT_EQ(read(rtf + '\0'), expected);
}

// span= reads as rows x columns: "Kveld" covers one row and two columns, so row 0 goes on at c2,
// and "Mandag" covers two rows, so row 2 has no paragraph for c0. The picture becomes U+FFFC and
// the line break U+2028.
TEST(RTFReader, ReadsLibreOfficeMergedCellsPictureAndLineBreak)
{
    // LibreOffice writes a cell spanning two columns as one wide cell; the other rows' cell
    // edges show which columns it covers.
    EXPECT_EQ(read(fixture("libreoffice-merged-cells.rtf")),
              R"x(P | "Vaktliste \ufffc uke 12"{size=12 family=DejaVu Serif}
P cell=[t1 r0 c0/3 span=1x2] | "Kveld"{b size=12 family=DejaVu Serif}
P cell=[t1 r0 c2/3] | "Natt"{b size=12 family=DejaVu Serif}
P cell=[t1 r1 c0/3 span=2x1] | "Mandag"{size=12 family=DejaVu Serif}
P cell=[t1 r1 c1/3] | "Per"{size=12 family=DejaVu Serif}
P cell=[t1 r1 c2/3] | "Kari"{size=12 family=DejaVu Serif}
P cell=[t1 r2 c1/3] | "Ola"{size=12 family=DejaVu Serif}
P cell=[t1 r2 c2/3] | "Nils"{size=12 family=DejaVu Serif}
P | "Linje en\u2028linje to"{size=12 family=DejaVu Serif}
)x");
}

// The lowercase-letter list is a new list and gets entry number 3 rather than reusing 1 or 2; the
// bare "P" line is an empty paragraph with no runs.
TEST(RTFReader, ReadsCocoaTextSystemDocument)
{
    // Markers stay in the text between tabs, as the text system keeps them; fonts keep the
    // PostScript names the document gives.
    EXPECT_EQ(read(fixture("cocoa-textedit.rtf")),
              R"x(P | "Handleliste for uka"{b size=24 family=Helvetica-Bold}
P | "Vi trenger "{size=12 family=Helvetica} | "mer"{b size=12 family=Helvetica-Bold} | " enn "{size=12 family=Helvetica} | "vanlig"{i size=12 family=Helvetica-Oblique} | ", men "{size=12 family=Helvetica} | "ikke blåbær"{strike size=12 family=Helvetica} | " fra "{size=12 family=Helvetica} | "nettbutikken"{link=https://example.com/butikk size=12 family=Helvetica} | ". Koden er "{size=12 family=Helvetica} | "RØD-42"{mono size=12 family=Menlo-Regular} | " 😊\u2028Hilsen Åse"{size=12 family=Helvetica}
P lists=[1:{disc}] | "\t•\tMelk"{size=12 family=Helvetica}
P lists=[1:{disc}] | "\t•\tBrød"{size=12 family=Helvetica}
P lists=[1:{disc},2:{decimal}.] | "\t1.\tGrovbrød"{size=12 family=Helvetica}
P lists=[1:{disc},2:{decimal}.] | "\t2.\tLoff"{size=12 family=Helvetica}
P lists=[1:{disc}] | "\t•\tEgg"{size=12 family=Helvetica}
P lists=[3:{lower-alpha})] | "\ta)\tFørst til butikken"{size=12 family=Helvetica}
P lists=[3:{lower-alpha})] | "\tb)\tDeretter hjem"{size=12 family=Helvetica}
P
P cell=[t1 r0 c0/2] | "Vare"{b size=12 family=Helvetica-Bold}
P cell=[t1 r0 c1/2] | "Pris"{b size=12 family=Helvetica-Bold}
P cell=[t1 r1 c0/2] | "Melk"{size=12 family=Helvetica}
P cell=[t1 r1 c1/2] | "24,90 kr"{size=12 family=Helvetica}
P | "Husk pant."{size=12 family=Helvetica}
)x");
}

// Runs with equal attributes merge: "f" under \strike and "g" under \striked1 both read as strike
// and share the run "fg", and "j" and "k" join once the hidden group between them is dropped.
// \fs36 is 36 half points, so size 18.
TEST(RTFReader, CharacterFormattingFollowsWordsAndGroups)
{
    // \b0 and friends switch off, a group's end restores, \plain resets, \ul is not kept, \v hides
    // text, \fs counts half points.
    EXPECT_EQ(read(document("a{\\b b\\i c\\b0 d}e\\strike f\\strike0\\striked1 g\\striked0\\ul h\\ulnone"
                            "\\fs36 i\\plain j{\\v hidden}k")),
              "P | \"a\"{size=12} | \"b\"{b size=12} | \"c\"{b i size=12} | \"d\"{i size=12} | \"e\"{size=12}"
              " | \"fg\"{strike size=12} | \"h\"{size=12} | \"i\"{size=18} | \"jk\"{size=12}\n");
}

TEST(RTFReader, MonospaceComesFromTheFamilyOrAKnownName)
{
    // Each entry is a font table's family keyword and name. The \fmodern case makes Arial
    // monospace, and the \fscript case shows that a name beginning with Mono is not enough.
    const struct {
        const char* entry;
        bool monospace;
    } cases[] = {
        {"\\fmodern Arial", true}, // the family decides
        {"\\fnil Courier New", true},
        {"\\fnil CourierNewPSMT", true},
        {"\\fnil Menlo-Regular", true},
        {"\\fnil Monaco", true},
        {"\\fnil Consolas", true},
        {"\\fswiss DejaVu Sans Mono", true},
        {"\\fnil Liberation Mono", true},
        {"\\fnil Source Code Pro", true},
        {"\\fnil Fira Code", true},
        {"\\fnil Noto Sans Mono CJK JP", true},
        {"\\fnil Cousine", true},
        {"\\fswiss Helvetica", false},
        {"\\fscript Monotype Corsiva", false},
        {"\\froman Times New Roman", false},
    };
    for (const auto& test : cases) {
        // Builds "{\rtf1{\fonttbl{\f0<entry>;}}\f0 x}"; the entry's leading backslash ends \f0, so
        // no space is needed before it.
        const auto text = readRTF("{\\rtf1{\\fonttbl{\\f0" + std::string(test.entry) + ";}}\\f0 x}");
        // ASSERT returns from the whole test on failure, so later cases then go unchecked; it
        // guards the runs()[0] index below.
        ASSERT_TRUE(text && text->runs().size() == 1) << test.entry;
        EXPECT_EQ(text->runs()[0].attributes.font->monospace, test.monospace) << test.entry;
    }
}

TEST(RTFReader, DecodesCodePagesOfDocumentAndFonts)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", "Привет"},
        {"{\\rtf1\\ansi \\'e6\\'f8\\'e5 \\'80}", "æøå €"},
        {"{\\rtf1\\mac \\'8a\\'9a}", "äö"},
        {"{\\rtf1\\pc \\'82}", "é"},
        // A font's character set overrides the document's code page, for its text only.
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0\\'e6\\f1\\'e6\\f0\\'e6}",
         "æжæ"},
        // Two-byte code pages need both bytes of a character together.
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'82\\'a0\\'82\\'a2}", "あい"},
        {"{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}", "你好"},
        // Raw line ends are layout; other control characters are noise.
        {"{\\rtf1 a\r\nb\x01\x1f\xff}", "abÿ"},
    };
    // Only the plain string is compared, so fonts and sizes do not matter here; the last case also
    // shows a raw high byte outside any hex escape still coming out as a character, ÿ.
    for (const auto& test : cases) {
        const auto text = readRTF(test.rtf);
        ASSERT_TRUE(text) << test.rtf;
        EXPECT_EQ(text->string(), test.text) << test.rtf;
    }
}

TEST(RTFReader, ReadsUnicodeEscapesAndSkipsTheirFallbacks)
{
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"\\u8364?x", "€x"}, // one fallback character by default
        {"\\uc2\\u8364??x", "€x"},
        {"\\uc1\\u8364\\'80x", "€x"}, // a hex byte is one character
        {"\\uc0\\u8364 x", "€x"},
        {"\\uc3\\u8364 a{b}c", "€bc"}, // skipping ends at a group's edge
        {"\\u-3913?", "\uF0B7"},       // past 32767 as a negative 16-bit number
        {"\\u-10179?\\u-8694?", "😊"},  // a surrogate pair
        {"\\uc0\\u55357 \\u56842 ", "😊"},
        {"\\u55357?x", "\uFFFDx"}, // a lone high surrogate
        {"\\u56842?x", "\uFFFDx"}, // a lone low surrogate
        {"\\u-99999999?x", "\uFFFDx"},
        {"{\\upr{ansi}{\\*\\ud{unicode \\u8364?}}}", "unicode €"},
    };
    for (const auto& test : cases) {
        const auto text = readRTF(document(test.body));
        ASSERT_TRUE(text) << test.body;
        EXPECT_EQ(text->string(), test.text) << test.body;
    }
}

TEST(RTFReader, SkipsDestinationsAndMarksPicturesAndObjects)
{
    // Tables and metadata are not text; \* marks a destination that may be skipped unread;
    // pictures and objects leave U+FFFC once, even as \shppict with its \nonshppict copy or as the
    // Cocoa text system's attachment and its "¬"; \bin data is skipped by count, braces included.
    const auto text =
        readRTF("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\*\\generator G;}"
                "{\\header H}{\\footer F}A{\\*\\bkmkstart x}B{\\*\\unknown {deep {deeper}} text}C"
                "{\\footnote N}D{\\pict\\pngblip 89504e47}E{\\*\\shppict{\\pict\\pngblip 00}}"
                "{\\nonshppict{\\pict\\wmetafile8 00}}F{\\object{\\*\\objdata 0102}{\\result R}}G"
                "{\\pict\\bin5 }{\\}x}H\\bin2 {}I"
                "{{\\NeXTGraphic photo.png \\width640 \\height480}\\'ac}J}");
    ASSERT_TRUE(text);
    EXPECT_EQ(describe(*text),
              "P | \"ABCD\\ufffcE\\ufffcF\\ufffcG\\ufffcHI\\ufffcJ\"{size=12 family=Arial}\n");
}

TEST(RTFReader, EndsParagraphsAndKeepsBreaksAndSpecialCharacters)
{
    EXPECT_EQ(
        read(document("one\\par two\\line three\\tab four\\\nfive\\sect six\\page\\page seven\\par "
                      "a\\~b\\_c\\-d\\emdash e\\endash\\lquote f\\rquote\\ldblquote g\\rdblquote\\bullet "
                      "\\{\\}\\\\")),
        "P | \"one\"{size=12}\n"
        "P | \"two\\u2028three\\tfour\"{size=12}\n"
        "P | \"five\"{size=12}\n"
        "P | \"six\"{size=12}\n"
        "P | \"seven\"{size=12}\n"
        "P | \"a\u00A0b\u2011cd—e–‘f’“g”•{}\\\\\"{size=12}\n");
    // The space after each control word is its delimiter, not text, so the letters sit right
    // against the mapped characters.
    EXPECT_EQ(read(document("a\\emspace b\\enspace c\\qmspace d\\zwj e\\zwnj f")),
              "P | \"a\u2003b\u2002c\u2005d\u200De\u200Cf\"{size=12}\n");
}

TEST(RTFReader, ReadsHyperlinkFieldsOfEachWriter)
{
    // Builds the expected three runs: only the middle one carries link=, ahead of its size.
    const auto linked = [](const char* text, const char* link) {
        return std::string("P | \"before \"{size=12} | \"") + text + "\"{link=" + link +
               " size=12} | \" after\"{size=12}\n";
    };
    const struct {
        const char* field;
        std::string expected;
    } cases[] = {
        {"{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\" }{\\fldrslt {\\cf9\\ul lenke}{}}}", // LibreOffice
         linked("lenke", "https://example.com/")},
        {"{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0  HYPERLINK "
         "\"https://example.com/a?b=1&c=2\" }}"
         "{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs15\\ul\\cf2 Word}}}", // Word
         linked("Word", "https://example.com/a?b=1&c=2")},
        {"{\\field{\\*\\fldinst{HYPERLINK \"mailto:ola@example.com\"}}{\\fldrslt \\cf2 \\ul \\ulc2 Ola}}", // Cocoa
         linked("Ola", "mailto:ola@example.com")},
        {"{\\field{\\*\\fldinst { HYPERLINK \\\\l \"_Toc12\" }}{\\fldrslt {Kapittel}}}",
         linked("Kapittel", "#_Toc12")},
        {"{\\field{\\*\\fldinst HYPERLINK \"https://example.com/doc\" \\\\l \"del2\" \\\\o "
         "\"Tips\"}{\\fldrslt del 2}}",
         linked("del 2", "https://example.com/doc#del2")},
        // \plain resets formatting, not the field's link.
        {"{\\field{\\*\\fldinst HYPERLINK \"https://example.com/p\"}{\\fldrslt \\plain\\b fet}}",
         "P | \"before \"{size=12} | \"fet\"{b link=https://example.com/p size=12} | \" after\"{size=12}\n"},
        // Another field shows its result only; a field without one shows nothing.
        {"{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 3}}", "P | \"before 3 after\"{size=12}\n"},
        {"{\\field{\\*\\fldinst HYPERLINK \"https://example.com/\"}}", "P | \"before  after\"{size=12}\n"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(read(document(std::string("before ") + test.field + " after")), test.expected)
            << test.field;
}

// One list of one level with the given \levelnfc and \leveltext, and two items.
std::string oneLevelList(int numberFormat, std::string_view levelText)
{
    // Builds list 7 with a single level, used through override \ls1. Both items carry the
    // \listtext "x", so any other marker in the result comes from the level.
    return "{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc" +
           std::to_string(numberFormat) + "\\levelstartat1{\\leveltext " + std::string(levelText) +
           ";}{\\levelnumbers;}}\\listid7}}{\\listoverridetable{"
           "\\listoverride\\listid7\\listoverridecount0\\ls1}}"
           "\\pard\\ls1{\\listtext\\pard\\plain x\\tab}One\\par{\\listtext\\pard\\plain x\\tab}Two\\par}";
}

TEST(RTFReader, ListLevelsBecomeMarkerFormatsAndMarkers)
{
    // The marker in the text is rendered from the list, not copied from \listtext, which holds
    // symbol-font characters in Word's RTF.
    const struct {
        int numberFormat;
        const char* levelText;
        const char* markerFormat;
        const char* first;
        const char* second;
    } cases[] = {
        {0, "\\'02\\'00.", "{decimal}.", "1.", "2."},
        {1, "\\'02\\'00.", "{upper-roman}.", "I.", "II."},
        {2, "\\'03(\\'00)", "({lower-roman})", "(i)", "(ii)"},
        {3, "\\'02\\'00)", "{upper-alpha})", "A)", "B)"},
        {4, "\\'02\\'00.", "{lower-alpha}.", "a.", "b."},
        {23, "\\'01\\u-3913 ?", "{disc}", "•", "•"}, // Word's Symbol-font bullet
        {23, "\\'01\\u8226 ?", "{disc}", "•", "•"},
        {23, "\\'01o", "{circle}", "◦", "◦"},          // Word's Courier New "o"
        {23, "\\'01\\u-3929 ?", "{square}", "▪", "▪"}, // Word's Wingdings square
        {23, "\\'01\\u8211 ?", "{hyphen}", "⁃", "⁃"},
    };
    // The level text's \'00 becomes the {style} and the characters around it stay, so "(\'00)"
    // under \levelnfc2 gives "({lower-roman})" and the items "(i)" and "(ii)". Bullet levels pick
    // disc, circle, square or hyphen from their character.
    for (const auto& test : cases) {
        const std::string list = std::string("P lists=[1:") + test.markerFormat + "] | \"\\t";
        EXPECT_EQ(read(oneLevelList(test.numberFormat, test.levelText)),
                  list + test.first + "\\tOne\"{size=12}\n" + list + test.second + "\\tTwo\"{size=12}\n")
            << test.markerFormat;
    }
    // A level without numbers puts no marker in the text.
    EXPECT_EQ(read(oneLevelList(255, "\\'00")),
              "P lists=[1:] | \"One\"{size=12}\nP lists=[1:] | \"Two\"{size=12}\n");
}

TEST(RTFReader, NumbersItemsPerLevelAndRestartsDeeperLevels)
{
    // Word's multi-level text "1.1." keeps only the level's own number in the format.
    const std::string rtf =
        "{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1"
        "{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00.\\'01);}{\\levelnumbers\\'01\\'03;}}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\pard\\ls1\\ilvl0{\\listtext 3.\\tab}A\\par"
        "\\pard\\ls1\\ilvl1{\\listtext a)\\tab}A a\\par{\\listtext b)\\tab}A b\\par"
        "\\pard\\ls1\\ilvl0{\\listtext 4.\\tab}B\\par"
        "\\pard\\ls1\\ilvl1{\\listtext a)\\tab}B a\\par"
        "\\pard\\ls1\\ilvl0 No marker group\\par"
        "\\pard After\\par}";
    // Trace: level 0 starts at 3, so A is 3.; level 1 counts a) and b); back at level 0, B is 4.;
    // level 1 then restarts at a). The paragraph without \listtext stays in the list but gets no
    // marker text, and the \pard before After leaves the list.
    EXPECT_EQ(read(rtf), "P lists=[1:{decimal}.@3] | \"\\t3.\\tA\"{size=12}\n"
                         "P lists=[1:{decimal}.@3,2:{lower-alpha})] | \"\\ta)\\tA a\"{size=12}\n"
                         "P lists=[1:{decimal}.@3,2:{lower-alpha})] | \"\\tb)\\tA b\"{size=12}\n"
                         "P lists=[1:{decimal}.@3] | \"\\t4.\\tB\"{size=12}\n"
                         "P lists=[1:{decimal}.@3,2:{lower-alpha})] | \"\\ta)\\tB a\"{size=12}\n"
                         "P lists=[1:{decimal}.@3] | \"No marker group\"{size=12}\n"
                         "P | \"After\"{size=12}\n");
}

TEST(RTFReader, ReadsOldStyleNumberingAndMarkersWithoutAList)
{
    // Word 95's \pn: a bullet list, then a numbered one. A \listtext whose \ls names no list
    // keeps the writer's marker, between tabs.
    const std::string rtf =
        document("\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}One\\par"
                 "{\\pntext\\f1\\'b7\\tab}Two\\par"
                 "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}First\\par"
                 "{\\pntext 2.\\tab}Second\\par"
                 "\\pard\\ls5{\\listtext 7)\\tab}Orphan\\par"
                 // A second level under a Roman first, starting at 3, with text on both sides.
                 "\\pard{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}Top\\par"
                 "\\pard{\\*\\pn\\pnlvl2\\pnlcltr\\pnstart3{\\pntxtb (}{\\pntxta )}}Under\\par");
    // \pnlvlblt starts a bullet list (1) and \pnlvlbody with \pndec a separate numbered one (2).
    // \ls5 names no list, so Orphan is a plain paragraph. Top and Under have no \pntext and so no
    // marker text; Under lists its Roman parent 3, then 4, with "(" and ")" from \pntxtb and
    // \pntxta, and @3 from \pnstart3.
    EXPECT_EQ(read(rtf), "P lists=[1:{disc}] | \"\\t•\\tOne\"{size=12}\n"
                         "P lists=[1:{disc}] | \"\\t•\\tTwo\"{size=12}\n"
                         "P lists=[2:{decimal}.] | \"\\t1.\\tFirst\"{size=12}\n"
                         "P lists=[2:{decimal}.] | \"\\t2.\\tSecond\"{size=12}\n"
                         "P | \"\\t7)\\tOrphan\"{size=12}\n"
                         "P lists=[3:{upper-roman}.] | \"Top\"{size=12}\n"
                         "P lists=[3:{upper-roman}.,4:({lower-alpha})@3] | \"Under\"{size=12}\n");
}

TEST(RTFReader, ReadsTablesInWordsShape)
{
    // Horizontal merge flags, a cell of two paragraphs, an empty cell, two tables apart.
    const std::string rtf = document("\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000"
                                     "\\pard\\intbl Wide\\cell\\cell Right\\cell\\row"
                                     "\\trowd\\cellx2000\\cellx4000\\cellx6000"
                                     "\\pard\\intbl one\\par two\\cell\\cell C\\cell"
                                     "\\pard\\intbl{\\trowd\\cellx2000\\cellx4000\\cellx6000\\row}"
                                     "\\pard Between\\par"
                                     "\\trowd\\cellx3000\\pard\\intbl Alone\\cell\\row\\pard");
    // Trace: in row 0, "Wide\cell" fills the \clmgf cell, and the next \cell closes the \clmrg
    // cell it covers without a paragraph, so Right is c2. In row 1 both paragraphs of the first
    // cell are c0, and the empty middle cell is a paragraph without runs. A \row inside a group
    // still ends the row; Between ends table 1, and Alone starts t2.
    EXPECT_EQ(read(rtf), "P cell=[t1 r0 c0/3 span=1x2] | \"Wide\"{size=12}\n"
                         "P cell=[t1 r0 c2/3] | \"Right\"{size=12}\n"
                         "P cell=[t1 r1 c0/3] | \"one\"{size=12}\n"
                         "P cell=[t1 r1 c0/3] | \"two\"{size=12}\n"
                         "P cell=[t1 r1 c1/3]\n"
                         "P cell=[t1 r1 c2/3] | \"C\"{size=12}\n"
                         "P | \"Between\"{size=12}\n"
                         "P cell=[t2 r0 c0/1] | \"Alone\"{size=12}\n");
}

TEST(RTFReader, NestedTableKeepsTheOuterTableIntact)
{
    const std::string rtf =
        document("\\trowd\\cellx3000\\cellx6000"
                 "\\pard\\intbl\\itap1 Outer A\\par"
                 "\\pard\\intbl\\itap2 In 1\\nestcell In 2\\nestcell"
                 "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
                 "\\pard\\intbl\\itap1 \\cell Outer B\\cell\\row"
                 "\\pard After\\par");
    // Paragraphs at \itap2 name the outer cell first, then the nested table t2, whose two columns
    // come from the \cellx pair in \nesttableprops. The outer row then goes on: c0 ends with one
    // empty paragraph and Outer B fills c1.
    EXPECT_EQ(read(rtf), "P cell=[t1 r0 c0/2] | \"Outer A\"{size=12}\n"
                         "P cell=[t1 r0 c0/2] cell=[t2 r0 c0/2] | \"In 1\"{size=12}\n"
                         "P cell=[t1 r0 c0/2] cell=[t2 r0 c1/2] | \"In 2\"{size=12}\n"
                         "P cell=[t1 r0 c0/2]\n"
                         "P cell=[t1 r0 c1/2] | \"Outer B\"{size=12}\n"
                         "P | \"After\"{size=12}\n");
}

TEST(RTFReader, DamagedInputGivesWhatCouldBeRead)
{
    // The deep cases nest far past the depth limit; the text inside still comes through, and the
    // matching closers do not end the document early, so " after" is kept.
    const std::string deep(100'000, '{');
    const std::string deepEnd(100'000, '}');
    const struct {
        const char* name;
        std::string rtf;
        std::string expected;
    } cases[] = {
        {"text after the document's end", "{\\rtf1 a}b}", "P | \"a\"{size=12}\n"},
        {"groups never closed", "{\\rtf1{\\b bold{\\i both",
         "P | \"bold\"{b size=12} | \"both\"{b i size=12}\n"},
        {"cut in a control word", "{\\rtf1 text\\pa", "P | \"text\"{size=12}\n"},
        {"cut in a hex escape", "{\\rtf1 a\\'e", "P | \"ae\"{size=12}\n"},
        {"cut after a backslash", "{\\rtf1 a\\", "P | \"a\"{size=12}\n"},
        {"cut in a picture", "{\\rtf1 a{\\pict 0102", "P | \"a\\ufffc\"{size=12}\n"},
        {"absurd numbers", "{\\rtf1 \\fs99999999999 big\\fs-5 small\\uc99999999 \\u-99999999 xyz}",
         "P | \"big\"{size=1638} | \"small\uFFFD\"{size=12}\n"},
        {"absurd list and table numbers", "{\\rtf1 \\ls99999999\\ilvl99999\\li-99999999 x\\par}",
         "P | \"x\"{size=12}\n"},
        {"an old-style list whose first item is on its second level, then one on the first",
         "{\\rtf1{\\*\\pn\\pnlvl2\\pndec}Deep\\par{\\*\\pn\\pnlvl1\\pndec}Top\\par}",
         "P lists=[1:{decimal},2:{decimal}] | \"Deep\"{size=12}\nP lists=[1:{decimal}] | \"Top\"{size=12}\n"},
        {"binary data longer than the input", "{\\rtf1 a\\bin999999999999 bcd}", "P | \"a\"{size=12}\n"},
        {"negative binary length", "{\\rtf1 a\\bin-5 b}", "P | \"ab\"{size=12}\n"},
        {"100,000 nested groups", "{\\rtf1 " + deep + "deep" + deepEnd + " after}",
         "P | \"deep after\"{size=12}\n"},
        // Past the depth limit formatting is ignored, and what closes there does not unbalance
        // the groups that were kept.
        {"formatting deeper than the limit",
         "{\\rtf1 " + std::string(2000, '{') + "\\b x" + std::string(2000, '}') + "y}",
         "P | \"xy\"{size=12}\n"},
        {"100,000 groups never closed", "{\\rtf1 " + deep + "x", "P | \"x\"{size=12}\n"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(read(test.rtf), test.expected) << test.name;
}

TEST(RTFReader, BinaryGarbageStillGivesValidText)
{
    std::string rtf = "{\\rtf1 start ";
    // Byte i is (i*7919+13) mod 256. Since 7919 is odd, every 256 consecutive i give each byte
    // value once, so the 4096 bytes hold each value 16 times, braces, backslashes and NUL
    // included. For example, i=0 gives 13 and i=1 gives 252.
    for (int i = 0; i < 4096; ++i)
        rtf += static_cast<char>((i * 7919 + 13) % 256);
    rtf += "}";
    const auto text = readRTF(rtf);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->string().starts_with("start ")) << text->string().substr(0, 20);
    EXPECT_TRUE(text::isValidUTF8(text->string()));
}

TEST(RTFListMarkers, RendersEachStyle)
{
    // 28 in letters is "ab" (26 is z, 27 aa). Letters have no form for 0 and Roman numerals none
    // for 4000, so both come out in digits. Bullet styles ignore the number, and an empty format
    // gives an empty marker.
    const struct {
        const char* format;
        int number;
        const char* marker;
    } cases[] = {
        {"{decimal}.", 3, "3."},
        {"({decimal})", 12, "(12)"},
        {"{lower-alpha})", 28, "ab)"},
        {"{upper-alpha}.", 26, "Z."},
        {"{upper-alpha}.", 0, "0."},
        {"{lower-roman}.", 4, "iv."},
        {"{upper-roman}", 1994, "MCMXCIV"},
        {"{lower-roman}", 4000, "4000"},
        {"{lower-hexadecimal}", 255, "ff"},
        {"{octal}", 8, "10"},
        {"{disc}", 5, "•"},
        {"{square}", 1, "▪"},
        {"{box}", 1, "□"},
        {"", 1, ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(renderListMarker(test.format, test.number), test.marker)
            << test.format << " " << test.number;
}

} // namespace
} // namespace brimla::rich
