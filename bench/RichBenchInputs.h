#pragma once

// Generated, deterministic HTML and RTF for the rich-text benchmarks: a document of the usual
// constructs and hostile shapes, each of about `size` bytes (never much more). Shared by the
// benchmarks and by rich_bench_inputs, which writes them to files for whole-process timings.

#include <cstddef>
#include <string>
#include <vector>

namespace brimla::bench {

using MakeInput = std::string (*)(std::size_t size);

struct NamedInput {
    const char* name;
    MakeInput make;
};

// A page as copied from a browser: head with style, sections with headings, paragraphs of links,
// emphasis, inline code and images, nested bulleted and numbered lists, a data table, a block quote,
// a code block and a rule, in Norwegian and English.
std::string htmlDocument(std::size_t size);
// The document first, then the hostile shapes.
const std::vector<NamedInput>& htmlInputs();

// RTF as word processors write it: a heading, formatted runs with a link, bulleted and numbered
// lists and a table per section.
std::string rtfDocument(std::size_t size);
std::string rtfNestedGroups(std::size_t size);
std::string rtfUnicodeEscapes(std::size_t size);
std::string rtfWithoutBraces(std::size_t size);
std::string rtfPicture(std::size_t size);
std::string rtfManyLists(std::size_t size);
std::string rtfMergedRow(std::size_t size);
std::string rtfRepeatedRows(std::size_t size);
std::string rtfVerticalMerge(std::size_t size);
// The document first, then the hostile shapes the Markdown converter sees.
const std::vector<NamedInput>& rtfInputs();

} // namespace brimla::bench
