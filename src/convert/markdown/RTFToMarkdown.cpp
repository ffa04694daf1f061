#include "convert/markdown/RTFToMarkdown.h"

#include "base/Regex.h"
#include "base/Text.h"
#include "convert/markdown/MarkdownWriter.h"
#include "convert/markdown/RTFToMarkdownDetail.h"

#include <map>
#include <optional>

namespace brimla {

using namespace rtf_to_markdown_detail;

namespace {

// The marker text a list item carries in the rich text itself ("•\t", "1.\t", "a)\t" ...).
const Regex& listMarker()
{
    static const Regex pattern(R"(^(•|◦|▪|‣|-|\d+[.)]?|[a-zA-Z][.)])\t\s*)");
    return pattern;
}

std::string withoutListMarker(const std::string& content)
{
    // The marker ends in a TAB: text without one keeps ICU out of the way.
    if (content.find('\t') == std::string::npos)
        return content;
    // Should ICU give up on the text, the marker stays rather than the item being lost.
    return listMarker().replaceAll(content, "").value_or(content);
}

// The same marker at the very start of an item's raw text, where the text system puts it between
// TABs ("\t2.\t").
const Regex& leadingListMarker()
{
    static const Regex pattern(R"(^[ \t]*(•|◦|▪|‣|-|\d+[.)]?|[a-zA-Z][.)])\t\s*)");
    return pattern;
}

// Removes the marker from the start of an item's runs before they are rendered, and says whether
// there was one. Rendering trims each run, so a marker in a plain run before bold text ("\t2.\t"
// then "Pear") would lose the TAB that identifies it and stay in the item as "2.**Pear**".
bool dropLeadingListMarker(std::vector<StyledRun>& runs)
{
    std::string start;
    for (const StyledRun& run : runs) {
        start += run.text;
        if (start.size() > 64)
            break; // a marker is a few characters
    }
    if (start.find('\t') == std::string::npos)
        return false;
    const std::optional<Regex::Match> match = leadingListMarker().firstMatch(start).value_or(std::nullopt);
    if (!match)
        return false;
    std::size_t remove = match->end();
    while (remove > 0 && !runs.empty()) {
        StyledRun& first = runs.front();
        if (first.text.size() <= remove) {
            remove -= first.text.size();
            runs.erase(runs.begin());
        } else {
            first.text.erase(0, remove);
            remove = 0;
        }
    }
    return true;
}

std::shared_ptr<const rich::ParagraphStyle> styleOf(const rich::AttributedString& text,
                                                    const rich::ParagraphRange& paragraph)
{
    // An empty paragraph has the style of its separator, which is where it begins.
    return text.paragraphStyleAt(paragraph.begin);
}

// The innermost cell of a table paragraph, or null.
const rich::TableCellBlock* tableBlock(const rich::ParagraphStyle* style)
{
    if (!style)
        return nullptr;
    for (auto it = style->textBlocks.rbegin(); it != style->textBlocks.rend(); ++it) {
        if (it->table)
            return &*it;
    }
    return nullptr;
}

bool isOrdered(const rich::TextList& list)
{
    const std::string& format = list.markerFormat;
    return format.find("decimal") != std::string::npos || format.find("lower") != std::string::npos ||
           format.find("upper") != std::string::npos;
}

// The walk over the paragraphs of one conversion: finished blocks, the list being collected and
// the table being collected.
class Conversion final {
public:
    explicit Conversion(const rich::AttributedString& text) : m_text(text), m_bodySize(bodySize(text)) {}

    std::string run()
    {
        for (const rich::ParagraphRange& paragraph : m_text.paragraphs())
            add(paragraph);
        emitListLines();
        flushTable();
        return MarkdownWriter::join(m_blocks, "\n\n");
    }

private:
    void add(const rich::ParagraphRange& paragraph)
    {
        const auto style = styleOf(m_text, paragraph);
        const std::vector<StyledRun> paragraphRuns = runs(m_text, paragraph.begin, paragraph.end);

        if (const rich::TableCellBlock* cell = tableBlock(style.get())) {
            emitListLines();
            if (!m_table || m_table->table != cell->table) {
                flushTable();
                m_table = TableBuffer{cell->table, {}, {}};
            }
            std::string cellText = plainText(paragraphRuns);
            const bool bold = isAllBold(paragraphRuns) || cellText.empty();
            m_table->cells[cell->startingRow][cell->startingColumn] = std::move(cellText);
            const auto [row, inserted] = m_table->rowBold.try_emplace(cell->startingRow, true);
            row->second = row->second && bold;
            return;
        }
        flushTable();

        if (style && !style->textLists.empty()) {
            addListItem(*style, paragraphRuns);
            return;
        }

        emitListLines();
        if (const std::optional<int> level =
                headingLevel(m_text, paragraph.begin, paragraph.end, paragraphRuns, m_bodySize)) {
            const std::string heading = plainText(paragraphRuns);
            if (!heading.empty())
                emit(std::string(static_cast<std::size_t>(*level), '#') + " " + heading);
            return;
        }
        const std::string markdown = inlineMarkdown(paragraphRuns);
        if (!markdown.empty())
            emit(MarkdownWriter::escapeParagraphStart(markdown));
    }

    void addListItem(const rich::ParagraphStyle& style, const std::vector<StyledRun>& paragraphRuns)
    {
        const std::size_t depth = style.textLists.size() - 1;
        const rich::TextList* list = style.textLists.back().get();
        const rich::TextList* root = style.textLists.front().get();
        const bool ordered = list && isOrdered(*list);

        if (!m_rootList || m_rootList != root) {
            emitListLines();
            m_rootList = root;
        }
        if (const auto seen = m_listAtDepth.find(depth);
            seen == m_listAtDepth.end() || seen->second != list) {
            m_counterAtDepth[depth] = 0;
            m_listAtDepth[depth] = list;
        }
        // A deeper list restarts its numbering when it is met again.
        m_counterAtDepth.erase(m_counterAtDepth.upper_bound(depth), m_counterAtDepth.end());
        m_listAtDepth.erase(m_listAtDepth.upper_bound(depth), m_listAtDepth.end());
        const int number = ++m_counterAtDepth[depth];

        std::string line;
        for (std::size_t i = 0; i < depth; ++i)
            line += "  ";
        // Letter and roman formats are numbered in decimal too.
        line += ordered ? std::to_string(number) + ". " : "- ";
        std::vector<StyledRun> content = paragraphRuns;
        // The marker goes once: what follows it is the item's own text, even when it reads like a
        // marker too ("A)\tOption", "2024\tRevenue").
        if (dropLeadingListMarker(content))
            line += inlineMarkdown(content);
        else
            line += withoutListMarker(inlineMarkdown(content));
        m_listLines.push_back(std::move(line));
    }

    // Emits the pending list lines as one block and forgets the list.
    void emitListLines()
    {
        if (!m_listLines.empty())
            emit(MarkdownWriter::join(m_listLines, "\n"));
        m_listLines.clear();
        m_rootList = nullptr;
        m_listAtDepth.clear();
        m_counterAtDepth.clear();
    }

    void flushTable()
    {
        if (!m_table)
            return;
        emit(m_table->render());
        m_table.reset();
    }

    // An empty block is left out: it would only add blank lines.
    void emit(std::string block)
    {
        if (!block.empty())
            m_blocks.push_back(std::move(block));
    }

    const rich::AttributedString& m_text;
    const double m_bodySize;
    std::vector<std::string> m_blocks;

    const rich::TextList* m_rootList = nullptr;
    std::map<std::size_t, const rich::TextList*> m_listAtDepth;
    std::map<std::size_t, int> m_counterAtDepth;
    std::vector<std::string> m_listLines;

    std::optional<TableBuffer> m_table;
};

} // namespace

bool RTFToMarkdown::hasStructure(const rich::AttributedString& text)
{
    if (text.empty())
        return false;
    // The body size, a walk over the whole text, is only needed once a paragraph could be a heading.
    std::optional<double> body;
    for (const rich::ParagraphRange& paragraph : text.paragraphs()) {
        const auto style = styleOf(text, paragraph);
        if (style && (!style->textLists.empty() || !style->textBlocks.empty()))
            return true;
        const std::vector<StyledRun> paragraphRuns = runs(text, paragraph.begin, paragraph.end);
        for (const StyledRun& run : paragraphRuns) {
            const RunStyle& s = run.style;
            if ((s.bold || s.italic || s.mono || s.strike || s.link) &&
                !text::trimSpacesAndNewlines(run.text).empty())
                return true;
        }
        if (!body)
            body = bodySize(text);
        if (headingLevel(text, paragraph.begin, paragraph.end, paragraphRuns, *body))
            return true;
    }
    return false;
}

std::string RTFToMarkdown::convert(const rich::AttributedString& text)
{
    return Conversion(text).run();
}

} // namespace brimla
