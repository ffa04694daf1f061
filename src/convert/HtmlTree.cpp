#include "convert/HtmlTree.h"

#include "convert/HtmlAttributeLimit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace brimla {

namespace {

// Repair mode, quietly, and never the network. No HTML_PARSE_HUGE: libxml2 keeps its own limits on
// nesting depth and on the size of single names and text runs, which is what keeps hostile input
// bounded. The HTML parser loads no DTD and knows only the built-in HTML entities, so with the
// network off nothing the document names is fetched or read from disk.
constexpr int parseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                             HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_COMPACT;

// Far more than any real page puts on one tag; bounds libxml2's quadratic duplicate-attribute check.
constexpr std::size_t maxAttributesPerTag = 128;

// How far into the document a character-set declaration is looked for, as browsers do.
constexpr std::size_t charsetScanLength = 1024;

std::string_view view(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

bool isTextType(xmlElementType type)
{
    return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE;
}

// Only elements and the document are walked into: a DTD's or an entity reference's children are
// declarations, not content.
bool isContainer(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE ||
           node->type == XML_DOCUMENT_NODE || node->type == XML_DOCUMENT_FRAG_NODE;
}

bool matches(const xmlNode* node, HtmlNodeRange::Filter filter)
{
    if (node->type == XML_ELEMENT_NODE)
        return true;
    return filter == HtmlNodeRange::Filter::elementsAndText && isTextType(node->type);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Calls visit(node) for every node below root in document order, without recursion, so that deep
// nesting cannot exhaust the stack.
template <typename Visit> void forEachDescendant(xmlNode* root, Visit visit)
{
    if (!root || !isContainer(root))
        return;
    xmlNode* node = root->children;
    while (node) {
        if (!visit(node))
            return;
        if (isContainer(node) && node->children) {
            node = node->children;
            continue;
        }
        while (node != root && !node->next)
            node = node->parent;
        if (node == root)
            return;
        node = node->next;
    }
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool hasByteOrderMark(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

bool isUtf16Or32(std::string_view bytes)
{
    using namespace std::string_view_literals;
    return hasByteOrderMark(bytes, "\xFF\xFE"sv) || hasByteOrderMark(bytes, "\xFE\xFF"sv) ||
           hasByteOrderMark(bytes, "\x00\x00\xFE\xFF"sv);
}

// The value of the first "charset=" near the start ("<meta charset=...>" or the http-equiv form),
// or empty.
std::string_view declaredCharset(std::string_view html)
{
    const std::string_view head = html.substr(0, charsetScanLength);
    constexpr std::string_view key = "charset";
    for (std::size_t at = 0; at + key.size() <= head.size(); ++at) {
        if (!equalsIgnoringAsciiCase(head.substr(at, key.size()), key))
            continue;
        std::size_t i = at + key.size();
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '"' || head[i] == '\''))
            ++i;
        const std::size_t start = i;
        while (i < head.size() && (std::isalnum(static_cast<unsigned char>(head[i])) || head[i] == '-' ||
                                   head[i] == '_' || head[i] == '.' || head[i] == ':'))
            ++i;
        return head.substr(start, i - start);
    }
    return {};
}

xmlDoc* parseBytes(std::string_view html)
{
    using namespace std::string_view_literals;
    const char* encoding = nullptr; // let libxml2 follow the document's byte-order mark or meta tag
    if (!isUtf16Or32(html)) {
        // Clipboard data often ends with a C string's terminator.
        while (!html.empty() && html.back() == '\0')
            html.remove_suffix(1);
        if (hasByteOrderMark(html, "\xEF\xBB\xBF"sv))
            html.remove_prefix(3);
        // Without a declaration libxml2 would guess Latin-1 from the first byte that is not UTF-8
        // and read the rest of the document that way; naming UTF-8 keeps the rest intact.
        // A declaration of UTF-16 or UTF-32 in text readable as ASCII is wrong; browsers read UTF-8.
        const std::string_view charset = declaredCharset(html);
        if (charset.empty() || startsWithIgnoringAsciiCase(charset, "utf") ||
            startsWithIgnoringAsciiCase(charset, "unicode"))
            encoding = "UTF-8";
    }
    // Only 8-bit input is scanned: in UTF-16 no tag is found, so nothing is dropped.
    const std::optional<std::string> capped = withAttributesCapped(html, maxAttributesPerTag);
    if (capped)
        html = *capped;
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    return htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, encoding, parseOptions);
}

} // namespace

bool HtmlNode::isDocument() const
{
    return m_node && (m_node->type == XML_HTML_DOCUMENT_NODE || m_node->type == XML_DOCUMENT_NODE);
}

bool HtmlNode::isElement() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE;
}

bool HtmlNode::isText() const
{
    return m_node && isTextType(m_node->type);
}

std::string_view HtmlNode::name() const
{
    // The HTML parser lower-cases element and attribute names as it reads them, and drops the
    // prefix of an element name such as "o:p".
    return isElement() ? view(m_node->name) : std::string_view();
}

std::optional<std::string> HtmlNode::attribute(std::string_view name) const
{
    if (!isElement())
        return std::nullopt;
    for (const xmlAttr* attr = m_node->properties; attr; attr = attr->next) {
        if (!equalsIgnoringAsciiCase(view(attr->name), name))
            continue;
        std::string value;
        for (const ::xmlNode* part = attr->children; part; part = part->next) {
            if (isTextType(part->type))
                value += view(part->content);
        }
        return value;
    }
    return std::nullopt;
}

std::string_view HtmlNode::text() const
{
    return isText() ? view(m_node->content) : std::string_view();
}

std::string HtmlNode::textContent() const
{
    if (isText())
        return std::string(text());
    std::string content;
    forEachDescendant(m_node, [&content](::xmlNode* node) {
        if (isTextType(node->type))
            content += view(node->content);
        return true;
    });
    return content;
}

HtmlNode HtmlNode::parent() const
{
    return HtmlNode(m_node ? m_node->parent : nullptr);
}

HtmlNodeRange HtmlNode::children() const
{
    return HtmlNodeRange(m_node && isContainer(m_node) ? m_node->children : nullptr,
                         HtmlNodeRange::Filter::elementsAndText);
}

HtmlNodeRange HtmlNode::childElements() const
{
    return HtmlNodeRange(m_node && isContainer(m_node) ? m_node->children : nullptr,
                         HtmlNodeRange::Filter::elements);
}

std::vector<HtmlNode> HtmlNode::childElements(std::string_view name) const
{
    std::vector<HtmlNode> found;
    for (const HtmlNode child : childElements()) {
        if (child.name() == name)
            found.push_back(child);
    }
    return found;
}

std::vector<HtmlNode> HtmlNode::descendants(std::string_view name) const
{
    std::vector<HtmlNode> found;
    forEachDescendant(m_node, [&found, name](::xmlNode* node) {
        const HtmlNode candidate(node);
        if (candidate.isElement() && candidate.name() == name)
            found.push_back(candidate);
        return true;
    });
    return found;
}

HtmlNode HtmlNode::firstDescendant(std::string_view name) const
{
    HtmlNode found;
    forEachDescendant(m_node, [&found, name](::xmlNode* node) {
        const HtmlNode candidate(node);
        if (candidate.isElement() && candidate.name() == name) {
            found = candidate;
            return false;
        }
        return true;
    });
    return found;
}

HtmlNodeRange::Iterator::Iterator(_xmlNode* node, Filter filter) : m_node(node), m_filter(filter)
{
    while (m_node && !matches(m_node, m_filter))
        m_node = m_node->next;
}

HtmlNodeRange::Iterator& HtmlNodeRange::Iterator::operator++()
{
    if (m_node)
        *this = Iterator(m_node->next, m_filter);
    return *this;
}

HtmlNode HtmlNodeRange::last() const
{
    if (!m_first)
        return HtmlNode();
    for (xmlNode* node = m_first->parent ? m_first->parent->last : m_first; node; node = node->prev) {
        if (matches(node, m_filter))
            return HtmlNode(node);
        if (node == m_first)
            break;
    }
    return HtmlNode();
}

HtmlDocument HtmlDocument::parse(std::string_view html)
{
    // libxml2's one-time set-up is not safe to race, and conversions run on worker threads.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    xmlDoc* doc = parseBytes(html);
    if (!doc)
        doc = htmlNewDocNoDtD(nullptr, nullptr);
    return HtmlDocument(doc);
}

HtmlDocument::~HtmlDocument() = default;

HtmlNode HtmlDocument::root() const
{
    // An xmlDoc begins with the same fields as an xmlNode, which is how libxml2 itself walks it.
    return HtmlNode(reinterpret_cast<xmlNode*>(m_doc.get()));
}

void HtmlDocument::Deleter::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

} // namespace brimla
