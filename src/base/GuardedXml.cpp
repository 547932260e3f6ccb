/*
 * Checks raw XML bytes in two passes before juce::parseXML sees them: one over the whole buffer
 * for valid UTF-8, then a Scanner for the structure. The scanner's methods share one cursor that
 * only moves forward; each consumes what it recognises, or records a problem and returns false,
 * which its callers pass straight up. Elements are tracked on an explicit stack, so the scan is
 * finished with the root when that stack empties. The parse overloads run check() first, while
 * parseChecked() relies on its caller having done so.
 */
#include "GuardedXml.h"

#include <cstring>
#include <vector>

namespace
{
    using Byte = juce::uint8;

    bool hasByteOrderMark (const Byte* data, size_t size)
    {
        // The size is tested first, so a buffer shorter than three bytes is never read.
        return size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf;
    }

    /** Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF,
        no sequence cut short, and no zero byte (JUCE's parser stops there).
    */
    bool isWellFormedUtf8 (const Byte* p, const Byte* end)
    {
        while (p < end)
        {
            const auto c = *p++;

            if (c == 0)
                return false;

            // ASCII stands for itself and has no continuation bytes to check.
            if (c < 0x80)
                continue;

            int extra;
            juce::uint32 code;

            // The mask keeps the payload bits of the lead byte. 0x80 to 0xbf cannot start a
            // sequence, 0xc0 and 0xc1 could only start overlong ones, and 0xf5 upwards would pass
            // U+10FFFF, so these fall through to the refusal.
            if      (c >= 0xc2 && c <= 0xdf) { extra = 1; code = c & 0x1fu; }
            else if (c >= 0xe0 && c <= 0xef) { extra = 2; code = c & 0x0fu; }
            else if (c >= 0xf0 && c <= 0xf4) { extra = 3; code = c & 0x07u; }
            else return false;

            // Must come before the loop below, which reads that many bytes without looking at the
            // end again.
            if (end - p < extra)
                return false;

            for (int i = 0; i < extra; ++i)
            {
                const auto next = *p++;

                if ((next & 0xc0) != 0x80)
                    return false;

                // Each continuation byte adds six bits. For e2 82 ac the code goes 0x2, 0x82,
                // 0x20ac.
                code = (code << 6) | (next & 0x3fu);
            }

            // The lead byte alone cannot rule these out: e0 80 80 decodes to 0, which is overlong,
            // ed a0 80 to the surrogate 0xd800, and f4 90 80 80 to 0x110000. Two-byte forms need
            // no overlong test, as their lead starts at 0xc2.
            if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000)
                 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
        }

        return true;
    }

    bool isSpace (Byte c) noexcept          { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isLetter (Byte c) noexcept         { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (Byte c) noexcept          { return c >= '0' && c <= '9'; }
    // Names are ASCII only, so an element called with an accented letter is refused even though
    // text and attribute values may hold one. A colon is an ordinary name character; prefixes get
    // no special handling.
    bool isNameStart (Byte c) noexcept      { return isLetter (c) || c == '_' || c == ':'; }
    bool isNameChar (Byte c) noexcept       { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

    /** One pass over a document; see GuardedXml for the subset it accepts.
        It keeps its own stack of open elements, so deep nesting costs no stack.
    */
    class Scanner
    {
    public:
        // Keeps a pointer to the bytes and a reference to the report, so both must outlive the
        // scanner.
        Scanner (const Byte* data, size_t size, GuardedXml::Report& r)
            : start (data), p (data), end (data + size), report (r)
        {
        }

        bool readDocument()
        {
            // Only the cursor moves; start stays put, so the offsets in the report still count the
            // three bytes of the mark.
            if (hasByteOrderMark (p, (size_t) (end - p)))
                p += 3;

            if (! readMisc())
                return false;

            // Comments have already been consumed here, so a remaining "<!" can only be some other
            // declaration.
            if (startsWith ("<!"))
                return fail ("a document type or other declaration");

            if (p >= end || *p != '<')
                return fail ("no root element");

            if (! readElements())
                return false;

            if (! readMisc())
                return false;

            // A second root element ends up here, because readMisc() stops at its '<' without
            // consuming it.
            return p == end || fail ("content after the root element");
        }

    private:
        // The name points into the scanned buffer and is not copied. The two flags describe direct
        // content only: text inside a child does not mark the parent.
        struct OpenElement
        {
            const Byte* name;
            size_t length;
            bool hasText, hasElement;
        };

        const Byte* const start;
        const Byte* p;
        const Byte* const end;
        GuardedXml::Report& report;
        // The innermost open element is at the back, and the size is the current depth.
        std::vector<OpenElement> open;

        // Keeps the first problem only, and returns false so that callers can return its result
        // directly. The offset is where the cursor stands, which may be past the culprit:
        // "<a></b>" reports byte 6, just after the name b.
        bool fail (const char* why)
        {
            if (report.problem.isEmpty())
                report.problem = juce::String (why) + " at byte " + juce::String ((juce::int64) (p - start));

            return false;
        }

        bool startsWith (const char* text) const
        {
            const auto length = std::strlen (text);
            // The length test comes first so that memcmp never reads beyond the end.
            return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
        }

        bool skipSpace()
        {
            const auto before = p;

            while (p < end && isSpace (*p))
                ++p;

            return p != before;
        }

        /** Moves past the next occurrence of the terminator. */
        bool skipPast (const char* terminator, const char* whatIsUnterminated)
        {
            const auto length = std::strlen (terminator);

            for (; (size_t) (end - p) >= length; ++p)
            {
                if (std::memcmp (p, terminator, length) == 0)
                {
                    p += length;
                    return true;
                }
            }

            // Nothing was found, so the reported offset is the length of the document.
            p = end;
            return fail (whatIsUnterminated);
        }

        bool readName (const Byte*& name, size_t& length)
        {
            if (p >= end || ! isNameStart (*p))
                return fail ("a missing or illegal name");

            name = p;

            while (p < end && isNameChar (*p))
                ++p;

            length = (size_t) (p - name);
            return true;
        }

        bool readProcessingInstruction()
        {
            // The caller has already matched "<?". The XML declaration is read here too, as an
            // instruction named xml.
            p += 2;
            const Byte* name;
            size_t length;
            return readName (name, length) && skipPast ("?>", "an unterminated processing instruction");
        }

        /** Whitespace, comments and processing instructions around the root. */
        bool readMisc()
        {
            // Each turn consumes something or returns. Running out of input counts as success, and
            // readDocument() decides whether that is acceptable at its point.
            for (;;)
            {
                skipSpace();

                if (startsWith ("<!--"))
                {
                    // Stepping over the opening first keeps its dashes from serving as part of the
                    // terminator, so "<!-->" is still unterminated.
                    p += 4;

                    if (! skipPast ("-->", "an unterminated comment"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! readProcessingInstruction())
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        /** "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" or a character reference
            to a character XML allows.
        */
        bool readReference()
        {
            ++p;

            // The semicolon is part of each entry, so "&ampx" matches none of them and is refused.
            for (auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith (named))
                {
                    p += std::strlen (named);
                    return true;
                }
            }

            if (p >= end || *p != '#')
                return fail ("an unknown entity");

            ++p;
            const bool hex = p < end && *p == 'x';

            if (hex)
                ++p;

            juce::uint32 code = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p, ++digits)
            {
                const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                      : (isDigit (*p) ? *p - '0' : -1);

                // Seven digits give at most 0xfffffff in hex or 9999999 in decimal, so the code
                // cannot overflow 32 bits. Longer references are refused even when the extra
                // digits are leading zeros.
                if (digit < 0 || digits >= 7)
                    return fail ("an illegal character reference");

                // For "&#x41;" the code goes 4, then 4 * 16 + 1 = 65, the letter A.
                code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
            }

            // The loop stops at a semicolon or at the end of the input, so both a missing
            // semicolon and an empty "&#;" have to be caught here.
            if (p >= end || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return fail ("an illegal character reference");

            ++p;
            return true;
        }

        bool readAttributeValue()
        {
            if (p >= end || (*p != '"' && *p != '\''))
                return fail ("an unquoted attribute value");

            // Remembering which quote opened the value lets the other kind appear inside it.
            const auto quote = *p++;

            while (p < end && *p != quote)
            {
                if (*p == '<')
                    return fail ("a '<' inside an attribute value");

                if (*p == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            if (p >= end)
                return fail ("an unterminated attribute value");

            ++p;
            return true;
        }

        /** Reads a start tag; true with isEmpty set for "<name/>". */
        bool readStartTag (bool& isEmpty)
        {
            ++p;
            OpenElement element {};

            if (! readName (element.name, element.length))
                return false;

            // Tested before the tag is known to be empty, so with 128 elements open even "<x/>" is
            // refused.
            if ((int) open.size() + 1 > GuardedXml::maxDepth)
                return fail ("elements nested too deeply");

            for (;;)
            {
                // Space is required before an attribute but optional before the closing bracket,
                // which is why the two endings are tested before this flag: a="1"b="2" is refused,
                // a="1"> is not.
                const bool spaced = skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;
                    isEmpty = true;
                    break;
                }

                if (startsWith (">"))
                {
                    ++p;
                    isEmpty = false;
                    break;
                }

                if (! spaced)
                    return fail ("a malformed start tag");

                const Byte* name;
                size_t length;

                if (! readName (name, length))
                    return false;

                skipSpace();

                if (p >= end || *p != '=')
                    return fail ("an attribute without a value");

                ++p;
                skipSpace();

                if (! readAttributeValue())
                    return false;
            }

            // The stack is empty here only for the root, because readElements() stops once it
            // empties. Must run before the push below. For "<a b='1'>" the recorded end is 9.
            if (! open.empty())
                open.back().hasElement = true;
            else
                report.rootStartTagEnd = (size_t) (p - start);

            // An empty element is never pushed, as no end tag will come to pop it. For an empty
            // root the stack stays empty and the loop in readElements() does not run.
            if (! isEmpty)
                open.push_back (element);

            return true;
        }

        bool readEndTag()
        {
            p += 2;
            const Byte* name;
            size_t length;

            if (! readName (name, length))
                return false;

            // There is always an element here, since readElements() calls this only while the
            // stack is not empty. The reference dies with pop_back(), so the flags must be read
            // before it.
            const auto& element = open.back();

            if (length != element.length || std::memcmp (name, element.name, length) != 0)
                return fail ("an end tag that does not match its start tag");

            skipSpace();

            if (p >= end || *p != '>')
                return fail ("a malformed end tag");

            ++p;

            if (element.hasText && element.hasElement && report.mixedContentDepth == 0)
                report.mixedContentDepth = (int) open.size();

            open.pop_back();
            return true;
        }

        /** The root element and everything inside it. */
        bool readElements()
        {
            bool isEmpty = false;

            if (! readStartTag (isEmpty))
                return false;

            while (! open.empty())
            {
                if (p >= end)
                    return fail ("unmatched tags");

                if (*p == '<')
                {
                    if (startsWith ("</"))
                    {
                        if (! readEndTag())
                            return false;
                    }
                    else if (startsWith ("<!--"))
                    {
                        p += 4;

                        if (! skipPast ("-->", "an unterminated comment"))
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        p += 9;
                        // CDATA counts as text even when it is blank or empty.
                        open.back().hasText = true;

                        if (! skipPast ("]]>", "an unterminated CDATA section"))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        // JUCE skips one and, when text follows, steps back
                        // in front of it to read the text: for ever.
                        return fail ("a processing instruction inside an element");
                    }
                    else if (startsWith ("<!"))
                    {
                        return fail ("a declaration inside an element");
                    }
                    else if (! readStartTag (isEmpty))
                    {
                        return false;
                    }
                }
                else if (*p == '&')
                {
                    open.back().hasText = true;

                    if (! readReference())
                        return false;
                }
                else
                {
                    // Indentation between tags does not count as text. Multi-byte characters pass
                    // one byte at a time, which works because none of their bytes can equal '<' or
                    // '&' in valid UTF-8.
                    if (! isSpace (*p))
                        open.back().hasText = true;

                    ++p;
                }
            }

            return true;
        }
    };
}

//==============================================================================
GuardedXml::Report GuardedXml::check (const void* data, size_t size)
{
    Report report;
    auto* bytes = static_cast<const Byte*> (data);

    if (bytes == nullptr || size == 0)
        report.problem = "an empty document";
    else if (! isWellFormedUtf8 (bytes, bytes + size))
        report.problem = "text that is not UTF-8";
    else
        Scanner (bytes, size, report).readDocument();

    return report;
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const void* data, size_t size)
{
    if (! check (data, size).passed())
        return {};

    return parseChecked (data, size);
}

std::unique_ptr<juce::XmlElement> GuardedXml::parseChecked (const void* data, size_t size)
{
    // String::fromUTF8 takes its length as an int, so a larger size would not survive the cast
    // below.
    if (size > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* text = static_cast<const char*> (data);
    const size_t skip = hasByteOrderMark (static_cast<const Byte*> (data), size) ? 3 : 0;

    return juce::parseXML (juce::String::fromUTF8 (text + skip, (int) (size - skip)));
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::String& text)
{
    // A String holds whatever bytes it was made from, valid UTF-8 or not.
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    if (! check (bytes, size).passed())
        return {};

    // substring() counts characters, not bytes: the three-byte mark is the single character
    // U+FEFF.
    return hasByteOrderMark (reinterpret_cast<const Byte*> (bytes), size) ? juce::parseXML (text.substring (1))
                                                                          : juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::MemoryBlock& bytes)
{
    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> GuardedXml::parse (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A file that cannot be read gives the same null result as a malformed one.
    if (! file.loadFileAsData (bytes))
        return {};

    return parse (bytes);
}
