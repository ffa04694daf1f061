#include "convert/html/HTMLTree.h"

#include "base/Log.h"
#include "base/Text.h"
#include "convert/html/HTMLAttributeLimit.h"
#include "convert/html/LibXML2Library.h"

#include <algorithm>
#include <cctype>
#include <climits>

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

bool matches(const xmlNode* node, HTMLNodeRange::Filter filter)
{
    if (node->type == XML_ELEMENT_NODE)
        return true;
    return filter == HTMLNodeRange::Filter::elementsAndText && isTextType(node->type);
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

const Logger& htmlLog()
{
    static const Logger logger("Convert");
    return logger;
}

// libxml2, or none, said once in the log, when it cannot be loaded: every document is then empty.
const LibXML2Library* libxml2()
{
    const Result<LibXML2Library>& library = LibXML2Library::shared();
    if (!library) {
        static const bool logged =
            (htmlLog().error("Cannot read HTML: %s", library.error().description.c_str()), true);
        (void)logged;
        return nullptr;
    }
    return &library.value();
}

xmlDoc* parseText(const LibXML2Library& library, std::string_view html)
{
    // Clipboard data often ends with a C string's terminator.
    while (!html.empty() && html.back() == '\0')
        html.remove_suffix(1);
    if (html.starts_with("\xEF\xBB\xBF"))
        html.remove_prefix(3);
    // libxml2 passes bad bytes through into the tree; text here is UTF-8, so each becomes U+FFFD.
    std::string valid;
    if (!text::isValidUTF8(html)) {
        valid = text::toValidUTF8(html);
        html = valid;
    }
    const std::optional<std::string> capped = withAttributesCapped(html, maxAttributesPerTag);
    if (capped)
        html = *capped;
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    // The text is decoded already: a character set the document declares is ignored, or text in it
    // would be decoded a second time.
    return library.readHTMLMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                  parseOptions | HTML_PARSE_IGNORE_ENC);
}

} // namespace

bool HTMLNode::isDocument() const
{
    return m_node && (m_node->type == XML_HTML_DOCUMENT_NODE || m_node->type == XML_DOCUMENT_NODE);
}

bool HTMLNode::isElement() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE;
}

bool HTMLNode::isText() const
{
    return m_node && isTextType(m_node->type);
}

std::string_view HTMLNode::name() const
{
    // The HTML parser lower-cases element and attribute names as it reads them, and drops the
    // prefix of an element name such as "o:p".
    return isElement() ? view(m_node->name) : std::string_view();
}

std::optional<std::string> HTMLNode::attribute(std::string_view name) const
{
    if (!isElement())
        return std::nullopt;
    for (const xmlAttr* attr = m_node->properties; attr; attr = attr->next) {
        if (!text::equalsIgnoringAsciiCase(view(attr->name), name))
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

std::string_view HTMLNode::text() const
{
    return isText() ? view(m_node->content) : std::string_view();
}

std::string HTMLNode::textContent() const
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

HTMLNode HTMLNode::parent() const
{
    return HTMLNode(m_node ? m_node->parent : nullptr);
}

HTMLNodeRange HTMLNode::children() const
{
    return HTMLNodeRange(m_node && isContainer(m_node) ? m_node->children : nullptr,
                         HTMLNodeRange::Filter::elementsAndText);
}

HTMLNodeRange HTMLNode::childElements() const
{
    return HTMLNodeRange(m_node && isContainer(m_node) ? m_node->children : nullptr,
                         HTMLNodeRange::Filter::elements);
}

std::vector<HTMLNode> HTMLNode::childElements(std::string_view name) const
{
    std::vector<HTMLNode> found;
    for (const HTMLNode child : childElements()) {
        if (child.name() == name)
            found.push_back(child);
    }
    return found;
}

std::vector<HTMLNode> HTMLNode::descendants(std::string_view name) const
{
    std::vector<HTMLNode> found;
    forEachDescendant(m_node, [&found, name](::xmlNode* node) {
        const HTMLNode candidate(node);
        if (candidate.isElement() && candidate.name() == name)
            found.push_back(candidate);
        return true;
    });
    return found;
}

HTMLNode HTMLNode::firstDescendant(std::string_view name) const
{
    HTMLNode found;
    forEachDescendant(m_node, [&found, name](::xmlNode* node) {
        const HTMLNode candidate(node);
        if (candidate.isElement() && candidate.name() == name) {
            found = candidate;
            return false;
        }
        return true;
    });
    return found;
}

HTMLNodeRange::Iterator::Iterator(_xmlNode* node, Filter filter) : m_node(node), m_filter(filter)
{
    while (m_node && !matches(m_node, m_filter))
        m_node = m_node->next;
}

HTMLNodeRange::Iterator& HTMLNodeRange::Iterator::operator++()
{
    if (m_node)
        *this = Iterator(m_node->next, m_filter);
    return *this;
}

HTMLNode HTMLNodeRange::last() const
{
    if (!m_first)
        return HTMLNode();
    for (xmlNode* node = m_first->parent ? m_first->parent->last : m_first; node; node = node->prev) {
        if (matches(node, m_filter))
            return HTMLNode(node);
        if (node == m_first)
            break;
    }
    return HTMLNode();
}

HTMLDocument HTMLDocument::parse(std::string_view html)
{
    const LibXML2Library* library = libxml2();
    if (!library)
        return HTMLDocument(nullptr); // its root is a null node: every query on it is empty
    xmlDoc* doc = parseText(*library, html);
    if (!doc)
        doc = library->newHTMLDocNoDTD(nullptr, nullptr);
    return HTMLDocument(doc);
}

int HTMLDocument::maxDepth()
{
    // Without libxml2 there is no tree to be deep: its default then.
    const LibXML2Library* library = libxml2();
    return library ? static_cast<int>(*library->parserMaxDepth) : 256;
}

HTMLDocument::~HTMLDocument() = default;

HTMLNode HTMLDocument::root() const
{
    // An xmlDoc begins with the same fields as an xmlNode, which is how libxml2 itself walks it.
    return HTMLNode(reinterpret_cast<xmlNode*>(m_doc.get()));
}

void HTMLDocument::Deleter::operator()(_xmlDoc* doc) const
{
    // Only documents libxml2 made come here, so it is loaded.
    LibXML2Library::shared()->freeDoc(doc);
}

} // namespace brimla
