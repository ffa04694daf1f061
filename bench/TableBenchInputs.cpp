/*
 * Builds the benchmark texts: each generator makes its own new Numbers, draws names, words and
 * numbers from it through a lambda that returns one line, and `fill` appends those lines to a
 * starting text until the next one would pass `size`. The realistic generators put a header line
 * first; the hostile ones repeat one fixed line or grow a run until a line fails late. The result
 * ends at a line boundary unless the generator itself appends a tail after `fill`.
 */
#include "TableBenchInputs.h"

#include "BenchNumbers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace brimla::bench {

namespace {

// "Berg, Anne" holds a comma, so quotedCSV must quote it. The Norwegian letters take two bytes
// each in UTF-8.
constexpr std::array<std::string_view, 8> names = {"Nordvik AS",    "Bjørk & Sønn", "Fjelltopp Øst",
                                                   "Kari Nordmann", "Ola Hansen",   "Ålesund Fisk AS",
                                                   "Berg, Anne",    "Tromsø Bakeri"};
constexpr std::array<std::string_view, 4> statuses = {"Betalt", "Åpen", "Purret", "Kreditert"};
constexpr std::array<std::string_view, 16> words = {"the",   "ferry", "left",  "quay",   "at",     "seven",
                                                    "and",   "gulls", "fjord", "wind",   "island", "rain",
                                                    "light", "tea",   "north", "harbour"};

// Pads only single digits: 7 gives "07", 12 stays "12".
std::string twoDigits(std::uint32_t n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string date(Numbers& numbers)
{
    // Day, month and year are drawn separately and joined as dd.mm.yyyy, so each call uses three
    // draws.
    return twoDigits(numbers.next(28) + 1) + "." + twoDigits(numbers.next(12) + 1) + "." +
           std::to_string(2020 + numbers.next(5));
}

// The decimal mark is a parameter: TSV and HTML use ',', while CSV and the report use '.'. In CSV
// the amount field is unquoted, and a ',' there would split it into two fields.
std::string amount(Numbers& numbers, char decimal)
{
    return std::to_string(numbers.next(99'999)) + decimal + twoDigits(numbers.next(100));
}

// Appends lines from `line` while the text stays within `size`.
template <typename MakeLine> std::string fill(std::size_t size, std::string text, MakeLine line)
{
    // The line that would overflow is drawn and then dropped, so the text stays within `size`. A
    // starting text already longer than `size` comes back whole.
    while (true) {
        const std::string next = line();
        if (text.size() + next.size() > size)
            return text;
        text += next;
    }
}

// Text wider than `width` is not cut; it gets no padding. `right` pads on the left, which
// right-aligns the text.
std::string padded(std::string_view text, std::size_t width, bool right)
{
    // Widths here count bytes, so the report keeps to ASCII.
    const std::string padding(text.size() < width ? width - text.size() : 0, ' ');
    return right ? padding + std::string(text) : std::string(text) + padding;
}

} // namespace

std::string spreadsheetTSV(std::size_t size)
{
    Numbers numbers;
    return fill(size, "Dato\tKunde\tBeløp\tAntall\tStatus\n", [&] {
        return date(numbers) + "\t" + std::string(numbers.pick(names)) + "\t" + amount(numbers, ',') + "\t" +
               std::to_string(numbers.next(500)) + "\t" + std::string(numbers.pick(statuses)) + "\n";
    });
}

std::string quotedCSV(std::size_t size)
{
    Numbers numbers;
    std::uint32_t id = 0;
    return fill(size, "id,name,address,amount,note\n", [&] {
        const std::string name(numbers.pick(names));
        // A name holding a comma is always quoted; other names are quoted only when the draw is 0,
        // so quoted and bare fields are mixed.
        const bool quoteName = name.find(',') != std::string::npos || numbers.next(2) == 0;
        // The address field holds a line break before the postcode, and the note field holds
        // doubled quotes around a word plus a comma, all inside quotes.
        return std::to_string(++id) + "," + (quoteName ? "\"" + name + "\"" : name) + ",\"Storgata " +
               std::to_string(numbers.next(200)) + "\n0" + std::to_string(100 + numbers.next(899)) +
               " Oslo\"," + amount(numbers, '.') + ",\"Said \"\"" + std::string(numbers.pick(words)) +
               "\"\", then left\"\n";
    });
}

std::string fixedWidthReport(std::size_t size)
{
    Numbers numbers;
    constexpr std::array<std::string_view, 6> items = {"Brown cheese", "Sour cream", "Butter",
                                                       "Flatbread",    "Cod",        "Cloudberries"};
    constexpr std::array<std::string_view, 5> stores = {"Bergen", "Tromso", "Bodo", "Alesund", "Oslo"};
    const std::string header = padded("Item", 16, false) + padded("Store", 10, false) +
                               padded("Count", 8, true) + padded("Price", 12, true) + "  Date\n";
    return fill(size, header, [&] {
        return padded(numbers.pick(items), 16, false) + padded(numbers.pick(stores), 10, false) +
               padded(std::to_string(numbers.next(999)), 8, true) + padded(amount(numbers, '.'), 12, true) +
               "  " + date(numbers) + "\n";
    });
}

std::string prose(std::size_t size)
{
    Numbers numbers;
    std::size_t sentence = 0;
    return fill(size, std::string(), [&] {
        std::string line;
        // Words are added until the line reaches 70 bytes. Every mark ends in a space, so the last
        // character is always a space.
        while (line.size() < 70) {
            line += std::string(numbers.pick(words));
            const std::uint32_t mark = numbers.next(12);
            line += mark == 0 ? ", " : mark == 1 ? ". " : " ";
        }
        line.back() = '\n';
        // Every sixth line gets an extra line break, which gives a blank line between paragraphs.
        if (++sentence % 6 == 0)
            line += "\n"; // a blank line between paragraphs
        return line;
    });
}

std::string htmlPage(std::size_t size)
{
    Numbers numbers;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"nb\"><head><meta charset=\"utf-8\"><title>Fakturaer</title>"
        "<style>table.data td{padding:2px 4px}td.num{text-align:right}</style></head><body>\n"
        "<nav><ul><li><a href=\"/\">Hjem</a></li><li><a href=\"/fakturaer\">Fakturaer</a></li>"
        "<li><a href=\"/kunder\">Kunder</a></li></ul></nav>\n"
        "<h1>Fakturaer</h1><p>Alle fakturaer for perioden, med status og beløp.</p>\n"
        "<table class=\"layout\"><tr><td>Filter:</td><td><input name=\"q\"></td></tr></table>\n"
        "<table class=\"data\"><thead><tr><th>Dato</th><th>Kunde</th><th>Beløp</th><th>Antall</th>"
        "<th>Status</th><th>Merknad</th></tr></thead><tbody>\n";
    const std::string end = "</tbody></table>\n<footer><p>Sist oppdatert i dag.</p></footer></body></html>\n";
    // The rows stop `end.size()` bytes short of `size`, so the page, closing tags included, stays
    // within `size`.
    page = fill(size - end.size(), page, [&] {
        return "<tr><td>" + date(numbers) + "</td><td><a href=\"/kunder/" +
               std::to_string(numbers.next(9999)) + "\">" + std::string(numbers.pick(names)) +
               "</a></td><td class=\"num\">" + amount(numbers, ',') + "&nbsp;kr</td><td class=\"num\">" +
               std::to_string(numbers.next(500)) + "</td><td>" + std::string(numbers.pick(statuses)) +
               "</td><td><p>" + std::string(numbers.pick(words)) + "</p><p>" +
               std::string(numbers.pick(words)) + "<br>" + std::string(numbers.pick(words)) +
               "</p></td></tr>\n";
    });
    return page + end;
}

std::string oneLongLine(std::size_t size)
{
    Numbers numbers;
    std::string line;
    // The 10-byte margin covers the longest piece, "harbour" plus ", " (9 bytes), so the line
    // stays under `size`. It never gets a line break.
    while (line.size() + 10 < size) {
        line += std::string(numbers.pick(words));
        line += numbers.next(10) == 0 ? ", " : " ";
    }
    return line;
}

std::string pipeLines(std::size_t size)
{
    // Each line is 100,001 bytes, so a `size` below that gives an empty text.
    const std::string line = std::string(100'000, '|') + "\n";
    return fill(size, std::string(), [&] { return line; });
}

std::string separatorLikeLines(std::size_t size)
{
    std::string line;
    // 5,000 "|-" pairs plus "||\n" make a line of 10,003 bytes.
    for (int i = 0; i < 5'000; ++i)
        line += "|-";
    line += "||\n";
    return fill(size, std::string(), [&] { return line; });
}

std::string manyQuotes(std::size_t size)
{
    Numbers numbers;
    constexpr std::array<std::string_view, 5> pieces = {"\"", "\"\"", ",", "a", "\"x\","};
    // Two bytes are kept back for the final `,"`, which leaves the text ending inside an open
    // quote.
    std::string text = fill(size - 2, std::string(), [&] {
        std::string line;
        while (line.size() < 80)
            line += std::string(numbers.pick(pieces));
        return line + "\n";
    });
    return text + ",\"";
}

std::string manyTabs(std::size_t size)
{
    // Each line is 10,000 TABs plus a line break: 10,001 bytes.
    const std::string line = std::string(10'000, '\t') + "\n";
    return fill(size, std::string(), [&] { return line; });
}

std::string manyColons(std::size_t size)
{
    std::uint32_t key = 0;
    return fill(size, std::string(), [&] {
        // Each key is numbered, then " a:" pieces follow until the line reaches 90 bytes, and "
        // end" closes it.
        std::string line = "key" + std::to_string(++key) + ":";
        while (line.size() < 90)
            line += " a:";
        return line + " end\n";
    });
}

std::string shortLinesAndOneLongLine(std::size_t size)
{
    // The first half is one line without a break; short lines with three fields separated by
    // double spaces fill the rest.
    std::string text = oneLongLine(size / 2) + "\n";
    return fill(size, text, [] { return std::string("ab  cd  ef\n"); });
}

namespace {

// Three lines, each `run` repeated to a third of the size between its prefix and its suffix.
std::string threeLines(std::size_t size, std::string_view prefix, std::string_view run,
                       std::string_view suffix)
{
    const std::size_t line = size / 3;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const std::size_t start = text.size();
        text += prefix;
        // The +1 counts the line break. With `size` 30 the line is 10 bytes: spaces are added
        // while count + 1 + 2 + 1 ≤ 10, giving 7 spaces, then ": " and the break, 10 bytes
        // exactly.
        while (text.size() - start + run.size() + suffix.size() + 1 <= line)
            text += run;
        text += suffix;
        text += '\n';
    }
    return text;
}

} // namespace

std::string spacesBeforeColon(std::size_t size)
{
    return threeLines(size, "", " ", ": ");
}

std::string spacesInSeparator(std::size_t size)
{
    // "a|b\n" is 4 bytes, hence `size - 4`. The pipe line stands above the three separator-like
    // lines.
    return "a|b\n" + threeLines(size - 4, "|-", " ", "\u00e9");
}

std::string noBreakSpacesInSeparator(std::size_t size)
{
    // U+00A0 is two bytes in UTF-8, so each line holds half as many run characters as
    // spacesInSeparator's lines.
    return "a|b\n" + threeLines(size - 4, "|-", "\u00a0", "\u00e9");
}

} // namespace brimla::bench
