#pragma once

// How much of a known text a recogniser read right.

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

namespace brimla::test {

// The text as code points with every run of white space made one space and the ends trimmed: line
// breaks and paragraph gaps are layout, not characters read right or wrong.
inline std::u32string collapsedWhiteSpace(const std::string& text)
{
    std::u32string result;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        const bool space = c == U' ' || c == U'\n' || c == U'\t' || c == U'\r';
        if (!space)
            result += c;
        else if (!result.empty() && result.back() != U' ')
            result += U' ';
    }
    while (!result.empty() && result.back() == U' ')
        result.pop_back();
    return result;
}

// The share of the expected characters read right: 1 − edit distance / expected length.
inline double characterAccuracy(const std::string& expected, const std::string& read)
{
    const std::u32string a = collapsedWhiteSpace(expected);
    const std::u32string b = collapsedWhiteSpace(read);
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return a.empty() ? (b.empty() ? 1.0 : 0.0)
                     : 1.0 - static_cast<double>(previous[b.size()]) / static_cast<double>(a.size());
}

} // namespace brimla::test
