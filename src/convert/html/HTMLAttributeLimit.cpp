/*
 * Copies HTML with each start tag's attributes beyond the first maxPerTag removed, in one
 * left-to-right pass. Scanner moves m_at through the text and skips comments whole. On a '<'
 * followed by an ASCII letter, it reads the tag name and then the attributes one by one, counting
 * them. Each attribute over the count is cut out by drop, which first flushes the kept text before
 * it into m_out. run appends the remainder only when something was dropped, so untouched input
 * costs no copy.
 */
#include "convert/html/HTMLAttributeLimit.h"

namespace brimla {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Scanner final {
public:
    Scanner(std::string_view html, std::size_t maxPerTag) : m_html(html), m_maxPerTag(maxPerTag) {}

    std::optional<std::string> run()
    {
        while (m_at < m_html.size()) {
            if (startsWith("<!--"))
                skipPast("-->", 4);
            else if (m_html[m_at] == '<' && m_at + 1 < m_html.size() && isAsciiLetter(m_html[m_at + 1]))
                scanStartTag();
            else
                ++m_at;
        }
        if (!m_changed)
            return std::nullopt;
        m_out.append(m_html.substr(m_copiedUpTo));
        return std::move(m_out);
    }

private:
    bool startsWith(std::string_view prefix) const { return m_html.substr(m_at, prefix.size()) == prefix; }
    bool atEnd() const { return m_at >= m_html.size(); }
    char current() const { return m_html[m_at]; }
    bool atTagEnd() const { return atEnd() || current() == '>' || startsWith("/>"); }

    void skipPast(std::string_view terminator, std::size_t openerLength)
    {
        const std::size_t end = m_html.find(terminator, m_at + openerLength);
        m_at = end == std::string_view::npos ? m_html.size() : end + terminator.size();
    }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(current()))
            ++m_at;
    }

    void scanStartTag()
    {
        ++m_at; // '<'
        // The name ends at a blank, '>' or "/>", so in "<br/>" the scan stops at '/' and the
        // attribute loop returns at once.
        while (!atEnd() && !isBlank(current()) && !atTagEnd())
            ++m_at;
        std::size_t count = 0;
        for (;;) {
            skipBlanks();
            if (atTagEnd())
                return;
            const std::size_t begin = m_at;
            scanAttribute();
            if (m_at == begin) // a lone '/' and the like: libxml2 skips it as a bogus attribute
                ++m_at;
            // With maxPerTag 2, "<a x y z>" keeps x and y and drops z, giving "<a x y >": the
            // blank before a dropped attribute stays, and only the attribute itself goes.
            if (++count > m_maxPerTag)
                drop(begin, m_at);
        }
    }

    void scanAttribute()
    {
        while (!atEnd() && !isBlank(current()) && current() != '=' && !atTagEnd())
            ++m_at;
        skipBlanks();
        if (atEnd() || current() != '=')
            return;
        ++m_at;
        skipBlanks();
        if (!atEnd() && (current() == '"' || current() == '\'')) {
            // A quoted value runs to the matching quote, past any '>'; with no closing quote, the
            // rest of the text is taken as the value.
            const std::size_t close = m_html.find(current(), m_at + 1);
            m_at = close == std::string_view::npos ? m_html.size() : close + 1;
            return;
        }
        while (!atEnd() && !isBlank(current()) && current() != '>')
            ++m_at;
    }

    void drop(std::size_t begin, std::size_t end)
    {
        m_out.append(m_html.substr(m_copiedUpTo, begin - m_copiedUpTo));
        m_copiedUpTo = end;
        m_changed = true;
    }

    std::string_view m_html;
    std::size_t m_maxPerTag;
    std::size_t m_at = 0;
    std::size_t m_copiedUpTo = 0;
    bool m_changed = false;
    std::string m_out;
};

} // namespace

std::optional<std::string> withAttributesCapped(std::string_view html, std::size_t maxPerTag)
{
    return Scanner(html, maxPerTag).run();
}

} // namespace brimla
