// The RTF reader on a generated document in the shape word processors write, and on hostile
// inputs, each at three sizes to show that the work grows linearly. Figures in docs/performance.md.

#include "convert/rich/RtfReader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

namespace brimla::bench {
namespace {

const char* const header =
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
std::string section(int number)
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

std::string document(std::size_t size)
{
    std::string rtf = header;
    for (int number = 1; rtf.size() < size; ++number)
        rtf += section(number);
    return rtf + "\\pard Slutt.\\par}";
}

// Groups nested as deep as the size allows, each setting bold, closed at the end.
std::string nestedGroups(std::size_t size)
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
std::string unicodeEscapes(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi\\uc1 ";
    for (int i = 0; rtf.size() < size; ++i)
        rtf += i % 16 == 15 ? "\\u-10179?\\u-8694?" : "\\u" + std::to_string(1040 + i % 32) + "?";
    return rtf + "}";
}

// After the opening brace none: words, control words and paragraphs.
std::string withoutBraces(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < size)
        rtf += "Noen ord \\b fet\\b0  og \\i kursiv\\i0  tekst\\tab med bl\\'e5b\\'e6r\\par\n";
    return rtf;
}

// One picture of hex data, as images are pasted: skipped, not read.
std::string picture(std::size_t size)
{
    std::string rtf = "{\\rtf1\\ansi Bilde: {\\pict\\pngblip\\picw100\\pich100\n";
    for (std::size_t i = 0; rtf.size() < size; ++i)
        rtf += (i % 64 == 63) ? '\n' : "0123456789abcdef"[i % 16];
    return rtf + "}.}";
}

// A list per paragraph, each named by its own \ls: list lookups must not be searches.
std::string manyLists(std::size_t size)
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
std::string mergedRow(std::size_t size)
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
std::string repeatedRows(std::size_t size)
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
std::string verticalMerge(std::size_t size)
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

void benchmarkRead(benchmark::State& state, std::string (*make)(std::size_t))
{
    const std::string rtf = make(static_cast<std::size_t>(state.range(0)));
    const auto probe = rich::readRtf(rtf);
    if (!probe || probe->empty()) {
        state.SkipWithError("nothing read");
        return;
    }
    state.counters["paragraphs"] =
        static_cast<double>(std::count(probe->string().begin(), probe->string().end(), '\n'));
    state.counters["runs"] = static_cast<double>(probe->runs().size());
    for (auto _ : state) {
        auto text = rich::readRtf(rtf);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(500'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(benchmarkRead, document, document)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, nestedGroups, nestedGroups)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, unicodeEscapes, unicodeEscapes)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, withoutBraces, withoutBraces)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, picture, picture)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, manyLists, manyLists)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, mergedRow, mergedRow)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, repeatedRows, repeatedRows)->Apply(sizes);
BENCHMARK_CAPTURE(benchmarkRead, verticalMerge, verticalMerge)->Apply(sizes);

} // namespace
} // namespace brimla::bench
