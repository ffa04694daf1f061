#include "convert/rich/HTMLImporter.h"

#include "base/Text.h"
#include "convert/rich/HTMLInlineStyle.h"
#include "convert/rich/HTMLTableLayout.h"
#include "convert/rich/ListMarkers.h"

#include <array>
#include <charconv>
#include <map>

namespace brimla::rich {
namespace {

// Browsers indent block quotes and each list level by 40 CSS pixels; word processors by half an
// inch. The indent only positions text, so the word processors' step is taken.
constexpr double indentStep = 36.0;

constexpr std::array<double, 6> headingSizes = {24, 18, 14, 12, 10, 8};

// What applies to the text inside an element: inherited from its ancestors, changed by it.
struct Context {
    Font font{std::string(bodyFontFamily), bodyPointSize, false, false, false};
    std::optional<std::string> link;
    bool strike = false;
    bool preformatted = false;
    std::vector<std::shared_ptr<const TextList>> lists; // outermost first
    std::vector<TableCellBlock> cells;                  // outermost first
    int quoteLevels = 0;
    long* nextItemNumber = nullptr; // of the innermost list; null outside lists
    // The lists, cells and indent above as one shared object (null when there are none), so that
    // consecutive paragraphs in the same block share it.
    std::shared_ptr<const ParagraphStyle> style;
};

bool isCollapsibleSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

template <std::size_t N> bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    for (std::string_view candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// Not shown by a browser, or shown as something other than text.
bool isSkipped(std::string_view name)
{
    static constexpr std::array<std::string_view, 17> names = {
        "head",  "title", "script", "style", "template", "noscript", "iframe",   "object", "embed",
        "video", "audio", "canvas", "svg",   "select",   "datalist", "textarea", "map"};
    return isOneOf(name, names);
}

// Elements that begin and end a line of their own.
bool isBlock(std::string_view name)
{
    static constexpr std::array<std::string_view, 38> names = {
        "p",       "div",     "address", "article", "aside",     "blockquote", "body",       "center",
        "dd",      "details", "dialog",  "dl",      "dt",        "fieldset",   "figcaption", "figure",
        "footer",  "form",    "h1",      "h2",      "h3",        "h4",         "h5",         "h6",
        "header",  "hgroup",  "html",    "legend",  "main",      "nav",        "section",    "summary",
        "caption", "pre",     "listing", "xmp",     "plaintext", "tr"};
    return isOneOf(name, names);
}

bool isPreformatted(std::string_view name)
{
    return name == "pre" || name == "listing" || name == "xmp" || name == "plaintext";
}

int headingLevel(std::string_view name)
{
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
        return name[1] - '0';
    return 0;
}

std::shared_ptr<const ParagraphStyle> makeStyle(const Context& context)
{
    if (context.lists.empty() && context.cells.empty() && context.quoteLevels == 0)
        return nullptr;
    auto style = std::make_shared<ParagraphStyle>();
    style->textLists = context.lists;
    style->textBlocks = context.cells;
    style->headIndent = indentStep * static_cast<double>(context.quoteLevels + context.lists.size());
    return style;
}

std::optional<long> integerAttribute(HTMLNode element, std::string_view name)
{
    const auto value = element.attribute(name);
    if (!value)
        return std::nullopt;
    std::string_view digits = *value;
    while (!digits.empty() && isCollapsibleSpace(digits.front()))
        digits.remove_prefix(1);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    int number = 0; // an int, so that item numbers never overflow a long when counted on
    if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc())
        return std::nullopt;
    return number;
}

std::string listMarkerFormat(HTMLNode list, std::size_t depth)
{
    const std::string type = list.attribute("type").value_or("");
    if (list.name() == "ol") {
        // The type attribute is case-sensitive only here: "a" and "A" differ.
        if (type == "a")
            return "{lower-alpha}.";
        if (type == "A")
            return "{upper-alpha}.";
        if (type == "i")
            return "{lower-roman}.";
        if (type == "I")
            return "{upper-roman}.";
        return "{decimal}.";
    }
    const std::string lower = text::asciiLowercased(type);
    if (lower == "disc" || lower == "circle" || lower == "square")
        return "{" + lower + "}";
    // As browsers' style sheets do: a list inside one list has circles, deeper ones squares.
    return depth == 0 ? "{disc}" : depth == 1 ? "{circle}" : "{square}";
}

class Importer final {
public:
    AttributedString import(const HTMLDocument& document)
    {
        walkChildren(document.root(), Context{});
        endParagraph(nullptr);
        return std::move(m_text);
    }

private:
    void walkChildren(HTMLNode node, const Context& context)
    {
        for (HTMLNode child : node.children()) {
            if (child.isText())
                characterData(child.text(), context);
            else
                element(child, context);
        }
    }

    // The formatting an element gives its content, as browsers' default style sheets and its own
    // style attribute say. False when the element is hidden.
    static bool applyFormatting(HTMLNode element, Context& context)
    {
        const std::string_view name = element.name();
        if (name == "b" || name == "strong" || name == "th") {
            context.font.bold = true;
        } else if (name == "i" || name == "em" || name == "cite" || name == "var" || name == "dfn" ||
                   name == "address") {
            context.font.italic = true;
        } else if (name == "code" || name == "kbd" || name == "samp" || name == "tt" ||
                   isPreformatted(name)) {
            context.font.monospace = true;
        } else if (name == "s" || name == "del" || name == "strike") {
            context.strike = true;
        } else if (name == "a") {
            const std::string href(text::trimSpacesAndNewlines(element.attribute("href").value_or("")));
            if (!href.empty())
                context.link = href;
        } else if (name == "font") {
            if (const auto face = element.attribute("face"))
                context.font.monospace = isMonospaceFamily(*face);
        } else if (const int level = headingLevel(name)) {
            context.font.bold = true;
            context.font.pointSize = headingSizes[static_cast<std::size_t>(level - 1)];
        }
        if (const auto css = element.attribute("style")) {
            const InlineStyle style = parseInlineStyle(*css);
            if (style.hidden)
                return false;
            context.font.bold = style.bold.value_or(context.font.bold);
            context.font.italic = style.italic.value_or(context.font.italic);
            context.font.monospace = style.monospace.value_or(context.font.monospace);
            context.strike = context.strike || style.strike;
        }
        context.font.family = context.font.monospace ? monospaceFontFamily : bodyFontFamily;
        return true;
    }

    void element(HTMLNode element, const Context& parent)
    {
        const std::string_view name = element.name();
        if (isSkipped(name) || element.attribute("hidden"))
            return;
        Context context = parent;
        if (!applyFormatting(element, context))
            return;

        if (name == "br") {
            lineBreak(context);
        } else if (name == "img") {
            image(element, context);
        } else if (name == "hr") {
            endParagraph(nullptr);
            endParagraph(&context);
        } else if (name == "ul" || name == "ol" || name == "menu" || name == "dir") {
            list(element, context);
        } else if (name == "li") {
            listItem(element, context);
        } else if (name == "table") {
            table(element, context);
        } else if (isPreformatted(name)) {
            context.preformatted = true;
            breakLine();
            preformatted(element, context);
            breakLine();
        } else if (name == "blockquote" || name == "dd") {
            ++context.quoteLevels;
            context.style = makeStyle(context);
            breakLine();
            walkChildren(element, context);
            breakLine();
        } else if (isBlock(name) || name == "td" || name == "th") {
            breakLine();
            walkChildren(element, context);
            breakLine();
        } else {
            walkChildren(element, context);
        }
    }

    void characterData(std::string_view text, const Context& context)
    {
        if (context.preformatted) {
            preformattedText(text, context);
            return;
        }
        std::size_t offset = 0;
        while (offset < text.size()) {
            if (isCollapsibleSpace(text[offset])) {
                // A run of white space is one space, and none at the start or end of a line.
                if (!m_atLineStart && !m_pendingSpace)
                    m_pendingSpace = attributes(context);
                ++offset;
                continue;
            }
            std::size_t end = offset;
            while (end < text.size() && !isCollapsibleSpace(text[end]))
                ++end;
            appendVisible(text.substr(offset, end - offset), context);
            offset = end;
        }
    }

    void preformatted(HTMLNode element, const Context& context)
    {
        bool first = true;
        for (HTMLNode child : element.children()) {
            if (child.isText()) {
                std::string_view content = child.text();
                // A line break right after the start tag is not shown.
                if (first && content.starts_with("\r\n"))
                    content.remove_prefix(2);
                else if (first && (content.starts_with('\n') || content.starts_with('\r')))
                    content.remove_prefix(1);
                preformattedText(content, context);
            } else {
                this->element(child, context);
            }
            first = false;
        }
    }

    // Each line of preformatted text is a paragraph of its own, empty lines included; a line break
    // at the very end shows no further line.
    void preformattedText(std::string_view text, const Context& context)
    {
        std::size_t offset = 0;
        while (offset < text.size()) {
            const std::size_t end = std::min(text.find_first_of("\r\n", offset), text.size());
            if (end > offset)
                appendVisible(text.substr(offset, end - offset), context);
            if (end == text.size())
                break;
            endParagraph(&context);
            offset = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        }
    }

    void image(HTMLNode element, const Context& context)
    {
        const std::string alt = element.attribute("alt").value_or("");
        if (text::trimSpacesAndNewlines(alt).empty()) {
            appendVisible("\uFFFC", context);
            return;
        }
        Context altContext = context;
        altContext.preformatted = false;
        characterData(alt, altContext);
    }

    void list(HTMLNode element, Context& context)
    {
        endParagraph(nullptr);
        TextList wanted;
        wanted.markerFormat = listMarkerFormat(element, context.lists.size());
        if (element.name() == "ol")
            wanted.startingItemNumber = static_cast<int>(integerAttribute(element, "start").value_or(1));
        long nextItemNumber = wanted.startingItemNumber;
        context.lists.push_back(nestedList(context.lists, std::move(wanted)));
        context.nextItemNumber = &nextItemNumber;
        context.style = makeStyle(context);
        walkChildren(element, context);
        endParagraph(nullptr);
    }

    // The list object for a list inside `enclosing`. Lists nested at the same depth of one outermost
    // list are one list when their format is the same, as a word processor's list has one format
    // per level (and as an RTF reader gives them back); their numbering still restarts under each
    // item.
    std::shared_ptr<const TextList> nestedList(const std::vector<std::shared_ptr<const TextList>>& enclosing,
                                               TextList wanted)
    {
        if (enclosing.empty())
            return std::make_shared<const TextList>(std::move(wanted));
        auto& shared = m_nestedLists[{enclosing.front().get(), enclosing.size()}];
        if (!shared || shared->markerFormat != wanted.markerFormat ||
            shared->startingItemNumber != wanted.startingItemNumber)
            shared = std::make_shared<const TextList>(std::move(wanted));
        return shared;
    }

    void listItem(HTMLNode element, const Context& context)
    {
        endParagraph(nullptr);
        if (context.lists.empty() || !context.nextItemNumber) {
            // An item outside a list is an ordinary block.
            walkChildren(element, context);
            endParagraph(nullptr);
            return;
        }
        if (const auto value = integerAttribute(element, "value"))
            *context.nextItemNumber = *value;
        const long number = (*context.nextItemNumber)++;

        // The marker, between tabs, opens the item's first paragraph in the item's plain font.
        openParagraph(context);
        const MarkerFormat format = parseMarkerFormat(context.lists.back()->markerFormat);
        m_text.append("\t" + markerText(format, number) + "\t",
                      RunAttributes{context.font, std::nullopt, 0, m_separator.paragraphStyle});
        walkChildren(element, context);
        endParagraph(nullptr);
    }

    void table(HTMLNode element, const Context& context)
    {
        endParagraph(nullptr);
        const HTMLTableLayout layout = layoutTable(element);
        for (HTMLNode caption : layout.captions) {
            Context captionContext = context;
            if (applyFormatting(caption, captionContext)) {
                walkChildren(caption, captionContext);
                endParagraph(nullptr);
            }
        }
        if (layout.cells.empty())
            return;
        const auto textTable = std::make_shared<TextTable>(TextTable{layout.numberOfColumns});
        for (const HTMLTableCell& cell : layout.cells) {
            // A table starts afresh: lists and quotes around it do not reach into its cells.
            Context cellContext = context;
            cellContext.lists.clear();
            cellContext.nextItemNumber = nullptr;
            cellContext.quoteLevels = 0;
            cellContext.cells.push_back(
                TableCellBlock{textTable, cell.row, cell.column, cell.rowSpan, cell.columnSpan});
            cellContext.style = makeStyle(cellContext);
            applyFormatting(cell.element, cellContext); // a hidden cell still takes its place
            const std::size_t paragraphsBefore = m_paragraphCount;
            walkChildren(cell.element, cellContext);
            endParagraph(nullptr);
            // Every cell has a paragraph, an empty cell an empty one.
            if (m_paragraphCount == paragraphsBefore)
                endParagraph(&cellContext);
        }
    }

    RunAttributes attributes(const Context& context) const
    {
        return RunAttributes{context.font, context.link, context.strike ? 1 : 0, m_separator.paragraphStyle};
    }

    void openParagraph(const Context& context)
    {
        if (m_open)
            return;
        m_open = true;
        m_hasContent = false;
        m_atLineStart = true;
        m_pendingSpace.reset();
        m_separator = RunAttributes{context.font, std::nullopt, 0, context.style};
    }

    void appendVisible(std::string_view text, const Context& context)
    {
        openParagraph(context);
        if (m_pendingSpace)
            m_text.append(" ", *m_pendingSpace);
        m_pendingSpace.reset();
        m_text.append(text, attributes(context));
        m_hasContent = true;
        m_atLineStart = false;
    }

    void lineBreak(const Context& context)
    {
        openParagraph(context);
        m_pendingSpace.reset();
        m_text.append("\u2028", attributes(context));
        m_hasContent = true;
        m_atLineStart = true;
    }

    // Ends the paragraph at a block boundary; an item's marker with nothing after it yet stays
    // open, so that the item's first block continues the marker's line.
    void breakLine()
    {
        if (m_open && m_hasContent)
            endParagraph(nullptr);
    }

    // Ends the open paragraph. With a context, a paragraph is written even when none is open (an
    // empty line of preformatted text, a rule, an empty cell).
    void endParagraph(const Context* emptyParagraphContext)
    {
        if (!m_open && emptyParagraphContext)
            openParagraph(*emptyParagraphContext);
        if (!m_open)
            return;
        m_text.append("\n", m_separator);
        m_open = false;
        m_hasContent = false;
        m_atLineStart = true;
        m_pendingSpace.reset();
        ++m_paragraphCount;
    }

    AttributedString m_text;
    bool m_open = false;                         // a paragraph has begun (with content or a list marker)
    bool m_hasContent = false;                   // something after the marker
    bool m_atLineStart = true;                   // white space here is not shown
    std::optional<RunAttributes> m_pendingSpace; // a collapsed space, shown if more text follows
    RunAttributes m_separator;                   // the open paragraph's font and style
    std::size_t m_paragraphCount = 0;
    // By outermost list and depth: the list last made there.
    std::map<std::pair<const TextList*, std::size_t>, std::shared_ptr<const TextList>> m_nestedLists;
};

} // namespace

AttributedString importHTML(const HTMLDocument& document)
{
    return Importer().import(document);
}

AttributedString importHTML(std::string_view html)
{
    return importHTML(HTMLDocument::parse(html));
}

} // namespace brimla::rich
