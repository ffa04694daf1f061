// HTML tables: choosing the table, reading it cell by cell with colspan and rowspan, cell text.

#include "convert/html/HTMLTree.h"
#include "convert/table/TableParserDetail.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace brimla {

using namespace table_parser_detail;

namespace {

// As browsers do (HTML's table model clamps colspan to 1000). Not in the steps: without it one cell
// with a huge colspan, or a few thousand with a large one, would exhaust memory.
constexpr std::int64_t maxColspan = 1000;

std::vector<HTMLNode> elements(HTMLNode node, std::string_view name, bool descendants)
{
    return descendants ? node.descendants(name) : node.childElements(name);
}

// A base-10 integer with an optional sign; a value that does not fit 64 bits counts as unparsable.
// Missing, empty, unparsable and below 2 all give 1.
std::int64_t span(const std::optional<std::string>& attribute)
{
    if (!attribute)
        return 1;
    std::string_view digits = *attribute;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    std::int64_t value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
        return 1;
    return (negative || value < 2) ? 1 : value;
}

bool isCell(HTMLNode node)
{
    const std::string_view name = node.name();
    return name == "td" || name == "th";
}

// The elements of a cell that get a trailing LF (unless their last child's text is exactly LF).
using Trailing = std::unordered_set<const void*>;

// Emits the text of a node in document order as the cell's rules make it: each br reads as LF and
// each element in `trailing` is followed by LF. Stops early when `emit` returns false. Walks with a
// stack of its own, since copied pages can nest deeply.
template <typename Emit> void walkText(HTMLNode node, const Trailing& trailing, Emit emit)
{
    if (node.isText()) {
        emit(node.text());
        return;
    }
    if (node.name() == "br") {
        emit(std::string_view("\n"));
        return;
    }
    struct Frame {
        HTMLNode element;
        HTMLNodeRange::Iterator next;
    };
    // Kept between calls (walks never nest), so a cell costs no allocation for its stack.
    thread_local std::vector<Frame> stack;
    stack.assign(1, {node, node.children().begin()});
    while (!stack.empty()) {
        if (stack.back().next == HTMLNodeRange::Iterator()) {
            const HTMLNode done = stack.back().element;
            stack.pop_back();
            if (trailing.contains(done.xmlNode()) && !emit(std::string_view("\n")))
                return;
            continue;
        }
        const HTMLNode child = *stack.back().next++;
        if (child.isText()) {
            if (!emit(child.text()))
                return;
        } else if (child.name() == "br") {
            if (!emit(std::string_view("\n")))
                return;
        } else {
            stack.push_back({child, child.children().begin()});
        }
    }
}

// Visits every element below the root in document order (one walk, with a stack of its own).
template <typename Visit> void forEachDescendantElement(HTMLNode root, Visit visit)
{
    // Kept between calls (walks never nest), so a cell costs no allocation for its stack.
    thread_local std::vector<HTMLNodeRange::Iterator> stack;
    stack.assign(1, root.childElements().begin());
    while (!stack.empty()) {
        if (stack.back() == HTMLNodeRange::Iterator()) {
            stack.pop_back();
            continue;
        }
        const HTMLNode element = *stack.back()++;
        visit(element);
        stack.push_back(element.childElements().begin());
    }
}

bool textIsLineFeed(HTMLNode node, const Trailing& trailing)
{
    std::string text;
    walkText(node, trailing, [&text](std::string_view part) {
        text.append(part);
        return text.size() <= 1;
    });
    return text == "\n";
}

struct TableRows {
    HTMLNode table;
    std::vector<HTMLNode> rows; // its tr descendants in document order
};

// The innermost tables, most rows first, each with its rows, from one walk of the document however
// many tables there are: a table holds another exactly when it is its ancestor, and the rows of an
// innermost table are the rows whose nearest table it is.
std::vector<TableRows> innermostTables(const HTMLDocument& document)
{
    std::vector<HTMLNode> tables;
    std::vector<HTMLNode> rows;
    forEachDescendantElement(document.root(), [&](HTMLNode element) {
        const std::string_view name = element.name();
        if (name == "table")
            tables.push_back(element);
        else if (name == "tr")
            rows.push_back(element);
    });
    std::unordered_set<const void*> outer;
    for (HTMLNode table : tables) {
        for (HTMLNode up = table.parent(); up; up = up.parent()) {
            if (up.name() == "table" && !outer.insert(up.xmlNode()).second)
                break; // its ancestors are marked already
        }
    }
    std::vector<TableRows> candidates;
    std::unordered_map<const void*, std::size_t> positions;
    for (HTMLNode table : tables) {
        if (!outer.contains(table.xmlNode())) {
            positions[table.xmlNode()] = candidates.size();
            candidates.push_back({table, {}});
        }
    }
    for (HTMLNode row : rows) {
        HTMLNode up = row.parent();
        while (up && up.name() != "table")
            up = up.parent();
        if (const auto found = positions.find(up.xmlNode()); up && found != positions.end())
            candidates[found->second].rows.push_back(row);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TableRows& x, const TableRows& y) { return x.rows.size() > y.rows.size(); });
    return candidates;
}

// A table element's rows read cell by cell, covered cells filled in, then finished.
std::optional<ParsedTable> readTable(const std::vector<HTMLNode>& rowElements)
{
    Grid rows;
    rows.reserve(rowElements.size());
    std::vector<std::int64_t> pending; // rows still covered by a rowspan, by column
    std::size_t cellCount = 0;
    bool explicitHeader = false;

    for (std::size_t index = 0; index < rowElements.size(); ++index) {
        Row row;
        std::size_t cursor = 0;
        const auto skipCovered = [&] {
            while (cursor < pending.size() && pending[cursor] > 0) {
                row.emplace_back();
                --pending[cursor];
                ++cursor;
            }
        };
        std::vector<HTMLNode> cells;
        for (HTMLNode child : rowElements[index].childElements()) {
            if (isCell(child))
                cells.push_back(child);
        }
        for (HTMLNode cell : cells) {
            skipCovered();
            const std::int64_t colspan = std::min(span(cell.attribute("colspan")), maxColspan);
            // A rowspan past the last row covers nothing more, so clamping it changes nothing but the
            // size of the numbers kept.
            const std::int64_t rowsLeft = static_cast<std::int64_t>(rowElements.size() - index);
            const std::int64_t rowspan = std::min(span(cell.attribute("rowspan")), rowsLeft);
            const auto width = static_cast<std::size_t>(colspan);
            if (cellCount + row.size() + width > maxGridCells)
                return std::nullopt;
            row.push_back(cellText(cell));
            row.resize(row.size() + width - 1);
            if (rowspan >= 2) {
                if (pending.size() < cursor + width)
                    pending.resize(cursor + width, 0);
                std::fill(pending.begin() + static_cast<std::ptrdiff_t>(cursor),
                          pending.begin() + static_cast<std::ptrdiff_t>(cursor + width), rowspan - 1);
            }
            cursor += width;
        }
        skipCovered();
        if (index == 0)
            explicitHeader = !cells.empty() && std::all_of(cells.begin(), cells.end(),
                                                           [](HTMLNode cell) { return cell.name() == "th"; });
        cellCount += row.size();
        if (cellCount > maxGridCells)
            return std::nullopt;
        rows.push_back(std::move(row));
    }
    return TableParser::finish(std::move(rows), explicitHeader, ParsedTable::Source::html);
}

} // namespace

std::vector<HTMLNode> TableParser::tables(const HTMLDocument& document)
{
    std::vector<HTMLNode> result;
    for (const TableRows& candidate : innermostTables(document))
        result.push_back(candidate.table);
    return result;
}

std::optional<ParsedTable> TableParser::table(const HTMLDocument& document)
{
    const std::vector<TableRows> candidates = innermostTables(document);
    if (candidates.empty())
        return std::nullopt;
    return readTable(candidates.front().rows);
}

std::optional<ParsedTable> TableParser::table(HTMLNode tableElement)
{
    return readTable(elements(tableElement, "tr", true));
}

namespace table_parser_detail {

std::string cellText(HTMLNode cell)
{
    // The trailing line feeds are decided for all p, then all div, li and tr (each in document
    // order), as if the tree were changed in that order: a decision sees the line feeds decided
    // before it, which matters only when an element's last child is an empty p, div, li or tr.
    // Comments are not children in this tree, so they neither add text nor count as a last child.
    static constexpr std::array<std::string_view, 4> blockNames = {"p", "div", "li", "tr"};
    std::array<std::vector<HTMLNode>, 4> blocks;
    forEachDescendantElement(cell, [&blocks](HTMLNode element) {
        const std::string_view name = element.name();
        for (std::size_t i = 0; i < blockNames.size(); ++i) {
            if (name == blockNames[i])
                blocks[i].push_back(element);
        }
    });
    Trailing trailing;
    for (const std::vector<HTMLNode>& group : blocks) {
        for (HTMLNode block : group) {
            const HTMLNode last = block.children().last();
            if (!last || !textIsLineFeed(last, trailing))
                trailing.insert(block.xmlNode());
        }
    }
    std::string text;
    walkText(cell, trailing, [&text](std::string_view part) {
        text.append(part);
        return true;
    });
    return text;
}

} // namespace table_parser_detail

} // namespace brimla
