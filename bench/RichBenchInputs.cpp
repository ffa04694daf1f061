#include "RichBenchInputs.h"

#include "BenchNumbers.h"

#include <array>
#include <cstring>
#include <string_view>

namespace brimla::bench {

namespace {

constexpr std::array<std::string_view, 16> words = {"ferja", "gikk",   "fra",    "kaia",  "klokka", "sju",
                                                    "og",    "måkene", "fulgte", "etter", "over",   "fjorden",
                                                    "the",   "wind",   "turned", "north"};

// Pieces repeated until the next would pass `size`.
std::string repeatedTo(std::size_t size, std::string text, std::string_view piece, std::string_view end = {})
{
    while (text.size() + piece.size() + end.size() <= size)
        text += piece;
    return text + std::string(end);
}

std::string sentence(Numbers& numbers, std::size_t wordCount)
{
    std::string text;
    for (std::size_t i = 0; i < wordCount; ++i) {
        if (i)
            text += ' ';
        text += numbers.pick(words);
    }
    return text;
}

const char* const htmlHead =
    "<!DOCTYPE html>\n<html lang=\"nb\"><head><meta charset=\"utf-8\"><title>Kvartalsrapport</title>\n"
    "<style>body{font-family:sans-serif}table.data td{padding:2px 4px}td.num{text-align:right}"
    "pre{background:#eee}</style>\n<script>window.dataLayer=[];</script></head>\n"
    "<body><div class=\"page\"><nav><ul><li><a href=\"/\">Hjem</a></li><li><a href=\"/rapporter\">"
    "Rapporter</a></li></ul></nav>\n<main>\n";
const char* const htmlTail = "</main>\n<footer><p>Sist oppdatert i dag.</p></footer></div></body></html>\n";

std::string htmlSection(std::size_t number, Numbers& numbers)
{
    const std::string n = std::to_string(number);
    std::string html =
        "<section id=\"del-" + n + "\">\n<h2>Del " + n +
        ": «Kvartalsrapport» for Ærøy &amp; Åsgård</h2>\n"
        "<p class=\"lead\">Dette er et avsnitt med <em>kursiv</em>, <strong>fet</strong> og "
        "<b><i>begge</i></b>, <code>kode-" +
        n + "</code>, <del>strøket</del> og <a href=\"https://example.com/sak/" + n +
        "?q=a&amp;b=c\" title=\"Sak " + n + "\">en lenke</a>. " + sentence(numbers, 12) +
        ".</p>\n<p>An English paragraph with <span style=\"font-weight:bold\">a styled span</span>,"
        " an image <img src=\"chart-" +
        n + ".png\" alt=\"Chart " + n + "\" width=\"300\"> and a line<br>\nbreak; " + sentence(numbers, 20) +
        ".</p>\n"
        "<ul>\n<li>Punkt én med <em>tekst</em></li>\n<li>Punkt to\n<ul><li>Underpunkt med "
        "<a href=\"/x/" +
        n +
        "\">lenke</a></li><li>Og ett til</li></ul></li>\n<li>Punkt tre</li>\n</ul>\n"
        "<ol><li>Første steg</li><li>Andre steg med <code>make</code></li></ol>\n"
        "<table class=\"data\"><thead><tr><th>Navn</th><th>Beløp</th><th>Dato</th></tr></thead>"
        "<tbody>\n";
    for (int row = 0; row < 4; ++row)
        html += "<tr><td>" + sentence(numbers, 2) + "</td><td class=\"num\">" +
                std::to_string(numbers.next(9000) + 100) + "&nbsp;kr</td><td>2024-0" +
                std::to_string(row + 1) + "-" + std::to_string(numbers.next(18) + 10) + "</td></tr>\n";
    html += "</tbody></table>\n<blockquote><p>Et sitat med <em>vekt</em>: " + sentence(numbers, 8) +
            ".</p></blockquote>\n<pre><code class=\"language-cpp\">int main()\n{\n    return " + n +
            " &lt; 2 ? 0 : 1;\n}\n</code></pre>\n<hr>\n</section>\n";
    return html;
}

// Hostile shapes. Each is a few kinds of markup repeated as far as the size allows.

// Staircases of 200 levels (240 elements), past the converter's depth bound and inside the parser's, each
// level a block, a quote, a list or inline markup around a word.
std::string nestedElements(std::size_t size)
{
    constexpr std::array<std::string_view, 5> opens = {"<div>", "<blockquote>", "<ul><li>", "<b>", "<span>"};
    constexpr std::array<std::string_view, 5> closes = {"</div>", "</blockquote>", "</li></ul>", "</b>",
                                                        "</span>"};
    std::string staircase;
    for (std::size_t level = 0; level < 200; ++level)
        staircase += std::string(opens[level % opens.size()]) + "ord ";
    for (std::size_t level = 200; level-- > 0;)
        staircase += closes[level % closes.size()];
    return repeatedTo(size, "", staircase + "\n");
}

// Staircases of lists 120 deep (240 elements), each item a word and the next list.
std::string nestedLists(std::size_t size)
{
    std::string staircase;
    for (int level = 0; level < 120; ++level)
        staircase += "<ul><li>punkt ";
    for (int level = 0; level < 120; ++level)
        staircase += "</li></ul>";
    return repeatedTo(size, "", staircase + "\n");
}

// Paragraphs of inline elements opened and never closed; the next paragraph closes them.
std::string unclosedInline(std::size_t size)
{
    return repeatedTo(size, "", "<p><b>fet <i>kursiv <a href=\"#a\">lenke <span>tekst <em>vekt <code>kode\n");
}

// Blocks opened and never closed, each closed by the parser when the next comes.
std::string unclosedBlocks(std::size_t size)
{
    return repeatedTo(size, "", "<p>avsnitt <li>punkt <dd>beskrivelse <td>celle <tr><h3>tittel ");
}

// Words separated by runs of a thousand spaces, tabs and line breaks.
std::string whiteSpaceRuns(std::size_t size)
{
    std::string run;
    for (int i = 0; i < 1000; ++i)
        run += " \t\n "[i % 4];
    return repeatedTo(size, "<p>", "ord" + run + "<b>fet</b>" + run);
}

// Lines that each start with two thousand spaces before "key: value".
std::string leadingWhiteSpace(std::size_t size)
{
    return repeatedTo(size, "<h1>Liste</h1><div>", std::string(2000, ' ') + "Navn: Kari Nordmann<br>\n",
                      "</div>");
}

std::string hugeTable(std::size_t size)
{
    Numbers numbers;
    std::string html = "<table><tr><th>Dato</th><th>Kunde</th><th>Beløp</th><th>Status</th></tr>\n";
    const std::string end = "</table>";
    while (true) {
        const std::string row = "<tr><td>2024-03-" + std::to_string(numbers.next(18) + 10) + "</td><td>" +
                                sentence(numbers, 2) + "</td><td>" + std::to_string(numbers.next(90000)) +
                                "</td><td>" + sentence(numbers, 1) + "</td></tr>\n";
        if (html.size() + row.size() + end.size() > size)
            return html + end;
        html += row;
    }
}

// A header row and a row of values, as many columns as the size allows, the headers repeating a few
// names (as wide exports do), so that every column's key needs a suffix to be unique.
std::string wideTable(std::size_t size)
{
    constexpr std::array<std::string_view, 3> names = {"Navn", "Beløp", "Dato"};
    const std::size_t columns = (size - 40) / 24; // "<th>Beløp</th>" and "<td>x</td>"
    std::string html = "<table><tr>";
    for (std::size_t column = 0; column < columns; ++column)
        html += "<th>" + std::string(names[column % names.size()]) + "</th>";
    html += "</tr><tr>";
    for (std::size_t column = 0; column < columns; ++column)
        html += "<td>" + std::to_string(column % 10) + "</td>";
    return html + "</tr></table>";
}

// One line of words without a tag or a line break.
std::string longLine(std::size_t size)
{
    Numbers numbers;
    std::string html = "<h1>Tekst</h1><p>";
    while (html.size() + 20 < size)
        html += sentence(numbers, 1) + (numbers.next(10) == 0 ? ", " : " ");
    return html + "</p>";
}

// One paragraph of inline markup on one line.
std::string longParagraph(std::size_t size)
{
    return repeatedTo(size, "<p>", "ord <em>kursiv</em> <a href=\"/a\">lenke</a> <code>x</code> ", "</p>");
}

const char* const rtfHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
    "{\\f1\\fmodern\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset2 Symbol;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue233;}\n"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 "
    "?;}"
    "{\\levelnumbers;}\\fi-360\\li720}{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}\n"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";

// One section: a heading, a paragraph of formatted runs with a link and Norwegian letters, a
// bulleted list with a nested numbered list and a three-column table of four rows.
std::string rtfSection(int number)
{
    const std::string n = std::to_string(number);
    std::string rtf = "\\pard\\plain\\f0\\fs36\\b Kapittel " + n + "\\par\n";
    rtf += "\\pard\\plain\\f0\\fs24 M\\'f8tet {\\b besluttet} at {\\i alle} skal lese "
           "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/sak/" +
           n +
           "\"}{\\fldrslt {\\cf2\\ul saken}}} f\\u248\\'f8r neste m\\u248\\'f8te, og at "
           "{\\f1 kode-" +
           n + "} skal {\\strike ikke} endres.\\line Se vedlegg.\\par\n";
    for (int item = 0; item < 3; ++item) {
        rtf += "\\pard\\plain\\ls1\\ilvl0\\li720\\fi-360\\f0\\fs24{\\listtext\\f2\\'b7\\tab}Punkt " +
               std::to_string(item + 1) + " med litt tekst\\par\n";
        if (item == 1) {
            for (int sub = 0; sub < 2; ++sub)
                rtf += "\\pard\\plain\\ls1\\ilvl1\\li1440\\fi-360\\f0\\fs24{\\listtext " +
                       std::to_string(sub + 1) + ".\\tab}Underpunkt\\par\n";
        }
    }
    for (int row = 0; row < 4; ++row) {
        rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\n";
        for (int column = 0; column < 3; ++column) {
            rtf += "\\pard\\plain\\intbl\\f0\\fs24 ";
            rtf += row == 0 ? "{\\b Kolonne " + std::to_string(column + 1) + "}"
                            : "Verdi " + std::to_string(row * column);
            rtf += "\\cell ";
        }
        rtf += "\\row\n";
    }
    return rtf;
}

} // namespace

std::string htmlDocument(std::size_t size)
{
    Numbers numbers;
    std::string html = htmlHead;
    const std::size_t tailSize = std::strlen(htmlTail);
    for (std::size_t number = 1;; ++number) {
        const std::string next = htmlSection(number, numbers);
        if (html.size() + next.size() + tailSize > size)
            return html + htmlTail;
        html += next;
    }
}

const std::vector<NamedInput>& htmlInputs()
{
    static const std::vector<NamedInput> inputs{
        {"document", htmlDocument},
        {"nestedElements", nestedElements},
        {"nestedLists", nestedLists},
        {"unclosedInline", unclosedInline},
        {"unclosedBlocks", unclosedBlocks},
        {"whiteSpaceRuns", whiteSpaceRuns},
        {"leadingWhiteSpace", leadingWhiteSpace},
        {"hugeTable", hugeTable},
        {"wideTable", wideTable},
        {"longLine", longLine},
        {"longParagraph", longParagraph},
    };
    return inputs;
}

std::string rtfDocument(std::size_t size)
{
    std::string rtf = rtfHeader;
    for (int number = 1; rtf.size() < size; ++number)
        rtf += rtfSection(number);
    return rtf + "\\pard Slutt.\\par}";
}

// Groups nested as deep as the size allows, each setting bold, closed at the end.
std::string rtfNestedGroups(std::size_t size)
{
    const std::size_t depth = size / 5;
    std::string rtf = "{\\rtf1 ";
    for (std::size_t i = 0; i < depth; ++i)
        rtf += "{\\b ";
    rtf += "x";
    rtf.append(depth, '}');
    return rtf + "}";
}

// Unicode escapes, Cyrillic, with a fallback character each, and surrogate pairs now and then.
std::string rtfUnicodeEscapes(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi\\uc1 ";
    for (int i = 0; rtf.size() < size; ++i)
        rtf += i % 16 == 15 ? "\\u-10179?\\u-8694?" : "\\u" + std::to_string(1040 + i % 32) + "?";
    return rtf + "}";
}

// After the opening brace none: words, control words and paragraphs.
std::string rtfWithoutBraces(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < size)
        rtf += "Noen ord \\b fet\\b0  og \\i kursiv\\i0  tekst\\tab med bl\\'e5b\\'e6r\\par\n";
    return rtf;
}

// One picture of hex data, as images are pasted: skipped, not read.
std::string rtfPicture(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi Bilde: {\\pict\\pngblip\\picw100\\pich100\n";
    for (std::size_t i = 0; rtf.size() < size; ++i)
        rtf += (i % 64 == 63) ? '\n' : "0123456789abcdef"[i % 16];
    return rtf + "}.}";
}

// A list per paragraph, each named by its own \ls: list lookups must not be searches.
std::string rtfManyLists(std::size_t size)
{
    const int lists = static_cast<int>(size / 400); // the tables take a quarter of the size
    std::string rtf = "{\\rtf1{\\*\\listtable";
    for (int id = 1; id <= lists; ++id)
        rtf += "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid" + std::to_string(id) + "}";
    rtf += "}{\\*\\listoverridetable";
    for (int id = 1; id <= lists; ++id)
        rtf += "{\\listoverride\\listid" + std::to_string(id) + "\\ls" + std::to_string(id) + "}";
    rtf += "}";
    for (int id = 1; rtf.size() < size; id = id % lists + 1)
        rtf += "\\ls" + std::to_string(id) + "{\\listtext 1.\\tab}Punkt\\par ";
    return rtf + "}";
}

// A row of 1,000 cells merged into one, holding paragraph after paragraph.
std::string rtfMergedRow(std::size_t size)
{
    std::string rtf = "{\\rtf1\\trowd\\clmgf\\cellx10";
    for (int cell = 1; cell < 1000; ++cell)
        rtf += "\\clmrg\\cellx" + std::to_string(10 + cell * 10);
    rtf += "\\pard\\intbl ";
    while (rtf.size() < size)
        rtf += "Avsnitt\\par ";
    return rtf + "\\cell\\row\\pard}";
}

// One definition of 1,000 cells, then \row after \row.
std::string rtfRepeatedRows(std::size_t size)
{
    std::string rtf = "{\\rtf1\\trowd";
    for (int cell = 1; cell <= 1000; ++cell)
        rtf += "\\cellx" + std::to_string(cell * 10);
    rtf += "\\pard\\intbl x\\cell";
    while (rtf.size() < size)
        rtf += "\\row";
    return rtf + "\\pard}";
}

// A vertically merged cell whose first cell alternates list and plain paragraphs, continued by
// many rows.
std::string rtfVerticalMerge(std::size_t size)
{
    std::string rtf = "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                      "\\trowd\\clvmgf\\cellx100\\pard\\intbl ";
    for (std::size_t i = 0; rtf.size() < size / 2; ++i)
        rtf += i % 2 ? "\\ls1 a\\par " : "\\ls0 b\\par ";
    rtf += "\\cell\\row\\trowd\\clvmrg\\cellx100";
    while (rtf.size() < size)
        rtf += "\\pard\\intbl\\cell\\row";
    return rtf + "\\pard}";
}

namespace {

// Paragraph marks, nine empty paragraphs to one with a word.
std::string rtfManyParagraphs(std::size_t size)
{
    return repeatedTo(size, "{\\rtf1\\ansi ", "\\par\\par\\par\\par\\par\\par\\par\\par\\par x", "}");
}

// One run of control words that change the formatting back and forth, then a word.
std::string rtfControlWordRuns(std::size_t size)
{
    return repeatedTo(size, "{\\rtf1\\ansi ", "\\b\\i\\ul\\strike\\f0\\fs24\\b0\\i0\\ulnone\\strike0", " x}");
}

} // namespace

const std::vector<NamedInput>& rtfInputs()
{
    static const std::vector<NamedInput> inputs{
        {"document", rtfDocument},
        {"nestedGroups", rtfNestedGroups},
        {"manyParagraphs", rtfManyParagraphs},
        {"controlWordRuns", rtfControlWordRuns},
        {"unicodeEscapes", rtfUnicodeEscapes},
        {"withoutBraces", rtfWithoutBraces},
        {"manyLists", rtfManyLists},
        {"mergedRow", rtfMergedRow},
        {"repeatedRows", rtfRepeatedRows},
        {"verticalMerge", rtfVerticalMerge},
    };
    return inputs;
}

} // namespace brimla::bench
