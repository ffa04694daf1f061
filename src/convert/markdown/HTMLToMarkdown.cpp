/*
 * Converts a parsed HTML document to Markdown by walking its tree depth first and writing into an
 * HTMLMarkdownWriter, which holds finished blocks and one open paragraph. kindOf maps each element
 * name to a Kind, and the Kind picks the handler. Inline handlers (wrap, link, heading) render
 * children into a separate writer through inlineText and get back trimmed text plus its edge
 * spacing; block handlers write whole blocks. Walker counts nesting through Level guards, and past
 * HTMLDocument::maxDepth an element is written as its visible text.
 */
#include "convert/markdown/HTMLToMarkdown.h"

#include "base/Text.h"
#include "convert/html/HTMLTree.h"
#include "convert/markdown/HTMLMarkdownWriter.h"
#include "convert/markdown/MarkdownWriter.h"
#include "convert/table/MarkdownTableRenderer.h"
#include "convert/table/TableParser.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brimla {

namespace {

// The role an element plays in the walk; a name absent from kindOf's table becomes
// inlineContainer, whose children are walked with no markup of their own.
enum class Kind {
    skipped,
    plainBlock,
    heading,
    lineBreak,
    rule,
    preformatted,
    blockquote,
    unorderedList,
    orderedList,
    table,
    cell,
    link,
    strong,
    emphasis,
    strikethrough,
    code,
    image,
    inlineContainer,
};

Kind kindOf(std::string_view name)
{
    // Built once, on the first call; the keys view string literals, so they outlive the map.
    // Lookup compares bytes exactly.
    static const std::unordered_map<std::string_view, Kind> kinds = [] {
        std::unordered_map<std::string_view, Kind> map;
        for (const char* skipped :
             {"script", "style", "head", "noscript", "template", "svg", "title", "meta", "link"})
            map.emplace(skipped, Kind::skipped);
        // An "li" reaches the walk only outside a list: the list renders its own items.
        for (const char* block :
             {"p",      "div",        "section", "article", "header", "footer",  "main",    "aside",
              "figure", "figcaption", "address", "dd",      "dt",     "details", "summary", "nav",
              "form",   "fieldset",   "tbody",   "thead",   "tfoot",  "center",  "tr",      "li"})
            map.emplace(block, Kind::plainBlock);
        for (const char* heading : {"h1", "h2", "h3", "h4", "h5", "h6"})
            map.emplace(heading, Kind::heading);
        map.emplace("br", Kind::lineBreak);
        map.emplace("hr", Kind::rule);
        map.emplace("pre", Kind::preformatted);
        map.emplace("blockquote", Kind::blockquote);
        map.emplace("ul", Kind::unorderedList);
        map.emplace("ol", Kind::orderedList);
        map.emplace("table", Kind::table);
        map.emplace("td", Kind::cell);
        map.emplace("th", Kind::cell);
        map.emplace("a", Kind::link);
        map.emplace("strong", Kind::strong);
        map.emplace("b", Kind::strong);
        map.emplace("em", Kind::emphasis);
        map.emplace("i", Kind::emphasis);
        for (const char* struck : {"s", "del", "strike"})
            map.emplace(struck, Kind::strikethrough);
        map.emplace("code", Kind::code);
        map.emplace("img", Kind::image);
        return map;
    }();
    const auto found = kinds.find(name);
    // For example "span", or any custom element, falls through to inlineContainer.
    return found == kinds.end() ? Kind::inlineContainer : found->second;
}

// A missing attribute and a blank one both give an empty string.
std::string trimmedAttribute(HTMLNode element, std::string_view name)
{
    const std::optional<std::string> value = element.attribute(name);
    return value ? std::string(text::trimSpacesAndNewlines(*value)) : std::string();
}

// The text of the element's descendants, leaving out what the walk skips. Iterative, for elements
// past the depth bound.
std::string visibleText(HTMLNode element)
{
    std::string text;
    // An explicit stack of child iterators, one per open element. A default-constructed iterator
    // marks the end of a range, so reaching it pops that level.
    std::vector<HTMLNodeRange::Iterator> stack{element.children().begin()};
    while (!stack.empty()) {
        if (stack.back() == HTMLNodeRange::Iterator()) {
            stack.pop_back();
            continue;
        }
        // Post-increment advances the top iterator before any push, so returning to this level
        // resumes at the next sibling. Skipped elements such as "script" add nothing, and nodes
        // that are neither text nor element are ignored.
        const HTMLNode node = *stack.back()++;
        if (node.isText())
            text += node.text();
        else if (node.isElement() && kindOf(node.name()) != Kind::skipped)
            stack.push_back(node.children().begin());
    }
    return text;
}

// Trimmed inline content, plus whether white space stood before it (leading) and was still pending
// after it (trailing), so the caller can put those spaces outside its markers.
struct InlineText {
    std::string text;
    bool leading = false;
    bool trailing = false;
};

// One conversion's walk, depth first. It recurses, one level per element, and counts the levels:
// the parser nests no deeper than its own bound, so the stack stays bounded (a level costs a few
// hundred bytes, well inside a worker thread's stack). Past that bound, should a tree ever go
// deeper, elements are written as their plain text.
class Walker final {
public:
    void walkChildren(HTMLNode node, HTMLMarkdownWriter& out)
    {
        for (const HTMLNode child : node.children())
            walk(child, out);
    }

private:
    // A scope guard: construction raises the shared depth and destruction lowers it, so every
    // return path restores the count. Copying is deleted because two guards on one counter would
    // lower it twice.
    class Level final {
    public:
        explicit Level(int& depth) : m_depth(++depth) {}
        ~Level() { --m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        int& m_depth;
    };

    // Checked after the Level for the current element is taken, so that element counts; depth
    // maxDepth() + 1 is the first one too deep.
    bool tooDeep() const { return m_depth > HTMLDocument::maxDepth(); }

    void walk(HTMLNode node, HTMLMarkdownWriter& out)
    {
        if (node.isText()) {
            out.text(node.text());
            return;
        }
        if (!node.isElement())
            return;
        const Kind kind = kindOf(node.name());
        if (kind == Kind::skipped)
            return;
        // Taken only after the text and skipped checks, so text nodes and skipped elements never
        // count toward the depth.
        const Level level(m_depth);
        if (tooDeep()) {
            out.text(visibleText(node));
            return;
        }
        switch (kind) {
        case Kind::skipped:
            break;
        // Ending the paragraph both before and after keeps the element's content out of the
        // paragraphs around it.
        case Kind::plainBlock:
            out.endParagraph();
            walkChildren(node, out);
            out.endParagraph();
            break;
        case Kind::heading:
            heading(node, out);
            break;
        case Kind::lineBreak:
            out.lineBreak();
            break;
        case Kind::rule:
            out.block("---");
            break;
        case Kind::preformatted:
            preformatted(node, out);
            break;
        case Kind::blockquote:
            blockquote(node, out);
            break;
        case Kind::unorderedList:
        case Kind::orderedList:
            // A list is rendered to a string apart from the writer. A list with no "li" children
            // gives an empty string and adds no block.
            if (const std::string list = renderList(node, kind == Kind::orderedList, 0); !list.empty())
                out.block(list);
            break;
        case Kind::table:
            table(node, out);
            break;
        case Kind::cell:
            walkChildren(node, out);
            out.text(" "); // keeps adjacent cells apart
            break;
        case Kind::link:
            link(node, out);
            break;
        case Kind::strong:
            wrap(node, "**", out);
            break;
        case Kind::emphasis:
            wrap(node, "*", out);
            break;
        case Kind::strikethrough:
            wrap(node, "~~", out);
            break;
        case Kind::code:
            code(node, out);
            break;
        case Kind::image:
            image(node, out);
            break;
        case Kind::inlineContainer:
            walkChildren(node, out);
            break;
        }
    }

    // Renders the children into a fresh writer, so block content inside an inline element is
    // flattened. Each block and the open paragraph are trimmed, empty ones are dropped, and the
    // rest are joined with single spaces; blocks "A" and "" with paragraph " B " give "A B".
    InlineText inlineText(HTMLNode element)
    {
        HTMLMarkdownWriter inner;
        walkChildren(element, inner);
        std::vector<std::string> parts;
        for (const std::string& block : inner.blocks()) {
            if (const std::string_view part = text::trimSpacesAndNewlines(block); !part.empty())
                parts.emplace_back(part);
        }
        if (const std::string_view part = text::trimSpacesAndNewlines(inner.paragraph()); !part.empty())
            parts.emplace_back(part);
        return {MarkdownWriter::join(parts, " "), inner.leadingSpace(), inner.pendingSpace()};
    }

    void wrap(HTMLNode element, std::string_view marker, HTMLMarkdownWriter& out)
    {
        // Non-empty text goes between the markers, with the edge spaces passed on. An element
        // holding only white space writes no markers, and oweSpace is called instead.
        const InlineText inner = inlineText(element);
        if (!inner.text.empty()) {
            out.raw(std::string(marker) + inner.text + std::string(marker), inner.leading, inner.trailing);
        } else if (inner.leading || inner.trailing) {
            out.oweSpace();
        }
    }

    void heading(HTMLNode element, HTMLMarkdownWriter& out)
    {
        const std::string_view name = element.name();
        // "h4" gives level 4 and a block "#### text"; an empty heading writes no block.
        const int level = name.size() == 2 && name[1] >= '1' && name[1] <= '6' ? name[1] - '0' : 1;
        const InlineText inner = inlineText(element);
        if (!inner.text.empty())
            out.block(std::string(static_cast<std::size_t>(level), '#') + " " + inner.text);
    }

    static void preformatted(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // The whole text goes inside a ``` fence; when nothing remains after trimLineBreaks, no
        // block is written.
        const std::string content = element.textContent();
        const std::string_view code = text::trimLineBreaks(content);
        if (!code.empty())
            out.block("```\n" + std::string(code) + "\n```");
    }

    void blockquote(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // The quote's children are rendered into a separate writer, and its blocks are joined with
        // blank lines. Then every line, blank ones included, gets "> ": "A\n\nB" becomes "> A\n>
        // \n> B".
        HTMLMarkdownWriter inner;
        walkChildren(element, inner);
        inner.endParagraph();
        if (inner.blocks().empty())
            return;
        const std::string quoted = MarkdownWriter::join(inner.blocks(), "\n\n");
        std::string lines;
        std::size_t begin = 0;
        while (true) {
            const std::size_t end = quoted.find('\n', begin);
            // begin is zero only for the first line, so every later line is preceded by a newline.
            if (begin)
                lines += '\n';
            lines += "> ";
            lines.append(quoted, begin, end == std::string::npos ? std::string::npos : end - begin);
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
        out.block(lines);
    }

    void table(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // Only a table without a nested table goes to TableParser. A nested table, or a parse that
        // returns nothing, falls back to a plain block in which cells are kept apart by the spaces
        // that Kind::cell writes.
        if (!element.firstDescendant("table")) {
            if (const std::optional<ParsedTable> parsed = TableParser::table(element)) {
                out.block(MarkdownTableRenderer::render(*parsed));
                return;
            }
        }
        out.endParagraph();
        walkChildren(element, out);
        out.endParagraph();
    }

    void link(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // A link with no visible text writes nothing. An empty href, a "#" fragment or a
        // "javascript:" href leaves only the text. Text equal to the href gives "<href>";
        // otherwise text "x" with href "/y" gives "[x](/y)".
        const InlineText inner = inlineText(element);
        if (inner.text.empty())
            return;
        const std::string href = trimmedAttribute(element, "href");
        std::string markdown;
        // ASCII case folding is enough: no other letter lower-cases to the letters of these prefixes.
        if (!href.empty() && !href.starts_with("#") &&
            !text::startsWithIgnoringAsciiCase(href, "javascript:"))
            markdown = inner.text == href ? "<" + href + ">" : "[" + inner.text + "](" + href + ")";
        else
            markdown = inner.text;
        out.raw(markdown, inner.leading, inner.trailing);
    }

    static void code(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // Newlines become spaces, so the code stays on one line. The backticks wrap the text with
        // its spaces trimmed. Leading and trailing come from comparing where the view trimmed of
        // spaces and newlines starts and ends against the whole content; " x" gives leading true
        // and "`x`".
        std::string content = element.textContent();
        std::replace(content.begin(), content.end(), '\n', ' ');
        const std::string_view trimmed = text::trimSpaces(content);
        if (trimmed.empty())
            return;
        // White space (line breaks included) at either end of the untrimmed text keeps a space there.
        const std::string_view core = text::trimSpacesAndNewlines(content);
        const bool leading = core.data() != content.data();
        const bool trailing = core.data() + core.size() != content.data() + content.size();
        out.raw("`" + std::string(trimmed) + "`", leading, trailing);
    }

    static void image(HTMLNode element, HTMLMarkdownWriter& out)
    {
        // A "data:" source is dropped. Alt text alone gives "![alt]", and with neither a source
        // nor alt text, nothing is written.
        const std::string alt = trimmedAttribute(element, "alt");
        const std::string source = trimmedAttribute(element, "src");
        if (!source.empty() && !text::startsWithIgnoringAsciiCase(source, "data:"))
            out.image("![" + alt + "](" + source + ")");
        else if (!alt.empty())
            out.image("![" + alt + "]");
    }

    // Each "li" child's content is walked into its own writer, except nested "ul"/"ol" children.
    // Those are rendered recursively at depth + 1 (two more spaces of indent) and placed as lines
    // after the item's line. Other children of the list are ignored, and numbers count "li"
    // elements only, from 1. An "ol" with items "a" and "b", where "b" holds a "ul" with "c",
    // gives "1. a\n2. b\n  - c".
    std::string renderList(HTMLNode list, bool ordered, int depth)
    {
        const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
        // List levels take a Level too, so list nesting counts toward the same bound. Past that
        // bound, the whole list becomes its visible text on one indented line.
        const Level level(m_depth);
        if (tooDeep()) {
            HTMLMarkdownWriter plain;
            plain.text(visibleText(list));
            return plain.paragraph().empty() ? std::string() : indent + plain.paragraph();
        }
        std::vector<std::string> lines;
        int number = 1;
        for (const HTMLNode item : list.childElements()) {
            if (item.name() != "li")
                continue;
            HTMLMarkdownWriter writer;
            std::vector<std::string> nested;
            for (const HTMLNode child : item.children()) {
                const std::string_view name = child.name();
                if (name == "ul" || name == "ol") {
                    if (std::string sublist = renderList(child, name == "ol", depth + 1); !sublist.empty())
                        nested.push_back(std::move(sublist));
                } else {
                    walk(child, writer);
                }
            }
            writer.endParagraph();
            const std::string marker = ordered ? std::to_string(number) + ". " : "- ";
            // Joining the item's blocks with spaces keeps it on one line; an item with no content
            // still gets its marker.
            lines.push_back(indent + marker + MarkdownWriter::join(writer.blocks(), " "));
            for (std::string& sublist : nested)
                lines.push_back(std::move(sublist));
            ++number;
        }
        return MarkdownWriter::join(lines, "\n");
    }

    // Current nesting depth, shared by walk and renderList through Level guards.
    int m_depth = 0;
};

} // namespace

std::string HTMLToMarkdown::convert(const HTMLDocument& document)
{
    // The first "body" anywhere under the root; without one, the root's own children are
    // converted.
    HTMLNode root = document.root().firstDescendant("body");
    if (!root)
        root = document.root();
    HTMLMarkdownWriter out;
    Walker().walkChildren(root, out);
    // Closes the last open paragraph, so trailing inline text also becomes a block.
    out.endParagraph();
    return MarkdownWriter::join(out.blocks(), "\n\n");
}

} // namespace brimla
