#pragma once

// Generated, deterministic inputs for the AI benchmarks: the pictures users send for structuring and
// transcription, and a copied report with the answer a model gives for it.

#include "base/Bytes.h"

#include <cstddef>
#include <string>

namespace brimla::bench {

// A 24-bit PNG drawn like a desktop screenshot: flat panels and window backgrounds, window frames,
// gradients in title bars and buttons, soft shadows, and lines of anti-aliased text-like glyphs.
Bytes screenshotPNG(int width, int height);
// A 24-bit JPEG drawn like a landscape photo: sky with clouds, hills with a fine texture, a vignette
// and sensor noise, so that it compresses as a camera's picture does.
Bytes photoJPEG(int width, int height, int quality);

struct Report {
    std::string source;           // the copied text: headings, prose and the table of records
    std::string answer;           // the model's JSON table, every cell copied from the source
    std::string normalisedAnswer; // the same with every third amount rewritten as "12345.50"
    std::size_t rows = 0;
    std::size_t columns = 0;
};

// A delivery report of at most `characters` user-perceived characters holding `rows` records of five
// fields: names and cities in Norwegian, French, German, Spanish, Polish and Japanese (some written
// only decomposed, "e" and a combining accent, where the answer has "é"), dates, amounts and notes,
// aligned with runs of spaces and some notes wrapped onto the next line.
Report report(std::size_t characters, std::size_t rows);

// Stops the program when a benchmark's input does not give the outcome it is meant to measure.
void require(bool condition, const char* what);

} // namespace brimla::bench
