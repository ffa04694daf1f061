#pragma once

// A read-only HTML element tree over libxml2's HTML parser in repair mode: malformed markup copied
// from real pages still gives a tree, element and attribute names are lower-case, and nothing the
// document references (DTDs, entities, images, links) is ever loaded.
//
// HTMLNode is a light handle (one pointer) into the tree of an HTMLDocument; it stays valid while
// that document lives (moving the document keeps its tree, and so its handles). Nothing in the
// tree is copied: walks follow libxml2's own node pointers.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace brimla {

class HTMLNodeRange;

class HTMLNode final {
public:
    // A null handle: every query on it gives an empty answer.
    HTMLNode() = default;
    explicit HTMLNode(_xmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }

    bool isDocument() const;
    bool isElement() const;
    // A run of character data (CDATA, such as the body of a script, counts as text).
    bool isText() const;

    // Elements: the lower-case local name ("td"; "p" for Word's "<o:p>"). Empty for other nodes.
    std::string_view name() const;
    // Elements: the value of the attribute whose name matches case-insensitively, entities
    // resolved; "" for an attribute written without a value; none when it is absent.
    std::optional<std::string> attribute(std::string_view name) const;

    // Text nodes: their text (UTF-8). Empty for other nodes.
    std::string_view text() const;
    // The concatenated text of all descendant text nodes in document order; a text node's own text.
    std::string textContent() const;

    // The parent element, or the document node for the top element; null for the document.
    HTMLNode parent() const;
    // Children that are elements or text, in document order (comments and the like are skipped).
    HTMLNodeRange children() const;
    // Element children only, in document order.
    HTMLNodeRange childElements() const;
    // Element children with the given local name (lower-case), in document order.
    std::vector<HTMLNode> childElements(std::string_view name) const;
    // Descendant elements with the given local name (lower-case), in document order, not
    // including this node itself.
    std::vector<HTMLNode> descendants(std::string_view name) const;
    // The first such descendant in document order, or null.
    HTMLNode firstDescendant(std::string_view name) const;

    _xmlNode* xmlNode() const { return m_node; }

    friend bool operator==(HTMLNode, HTMLNode) = default;

private:
    _xmlNode* m_node = nullptr;
};

// A forward range over a node's children, filtered to elements and text or to elements only.
class HTMLNodeRange final {
public:
    enum class Filter { elementsAndText, elements };

    class Iterator final {
    public:
        using value_type = HTMLNode;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(_xmlNode* node, Filter filter);

        HTMLNode operator*() const { return HTMLNode(m_node); }
        Iterator& operator++();
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_node == b.m_node; }

    private:
        _xmlNode* m_node = nullptr;
        Filter m_filter = Filter::elementsAndText;
    };

    HTMLNodeRange(_xmlNode* firstChild, Filter filter) : m_first(firstChild), m_filter(filter) {}

    Iterator begin() const { return Iterator(m_first, m_filter); }
    Iterator end() const { return Iterator(); }
    bool empty() const { return begin() == end(); }
    // The last node of the range, or null when it is empty.
    HTMLNode last() const;

private:
    _xmlNode* m_first;
    Filter m_filter;
};

// An HTML document parsed from text. Owns the libxml2 tree; move-only.
class HTMLDocument final {
public:
    // Parses UTF-8 text; a character set the document declares is not followed, since the text is
    // decoded already (raw bytes go through htmlTextFromBytes first). Always gives a document,
    // empty when the input is empty or cannot be read at all.
    static HTMLDocument parse(std::string_view html);
    // How deep the parser nests elements (libxml2's own bound): deeper markup is not in the tree.
    static int maxDepth();

    HTMLDocument(HTMLDocument&&) noexcept = default;
    HTMLDocument& operator=(HTMLDocument&&) noexcept = default;
    ~HTMLDocument();

    // The document node: its children are the top-level nodes (normally the "html" element).
    HTMLNode root() const;
    // Descendant elements of the whole document with the given local name, in document order.
    std::vector<HTMLNode> elements(std::string_view name) const { return root().descendants(name); }

private:
    struct Deleter {
        void operator()(_xmlDoc* doc) const;
    };
    explicit HTMLDocument(_xmlDoc* doc) : m_doc(doc) {}

    std::unique_ptr<_xmlDoc, Deleter> m_doc;
};

} // namespace brimla
