#pragma once

#include <juce_core/juce_core.h>

/** The one way the program parses XML that comes from outside: patch and
    library files, the settings files and their values, update-server replies.

    JUCE's XmlDocument trusts its input. Text that ends inside a multi-byte
    UTF-8 sequence makes it read past the end of its buffer, some malformed
    documents make it loop for ever (valid UTF-8 or not), deep nesting
    exhausts the stack, and an undeclared entity sends it looking for a DTD
    file. So every document is first checked here in one linear pass, against
    a strict subset of XML that covers everything JUCE and the program write:
    well-formed UTF-8, one root element, matching end tags, quoted attributes,
    the five named entities and character references, comments, CDATA,
    processing instructions only outside the root element (inside one, JUCE
    loops for ever when text follows), no DOCTYPE, nesting no deeper than
    maxDepth. Only
    a document that passes reaches JUCE's parser; anything else is refused as
    unreadable, the way a parse error is.
*/
class GuardedXml
{
public:
    static constexpr int maxDepth = 128;

    /** What the check found. */
    struct Report
    {
        /** Empty when the document passed; otherwise what is wrong with it. */
        juce::String problem;

        /** Bytes up to and including the '>' of the root element's start tag. */
        size_t rootStartTagEnd = 0;

        /** The least depth (the root is 1) of an element holding both text and
            elements, or 0 when there is none.
        */
        int mixedContentDepth = 0;

        bool passed() const noexcept   { return problem.isEmpty(); }
    };

    /** Checks the bytes of a document without parsing them. A UTF-8 byte-order
        mark at the start is allowed.
    */
    static Report check (const void* data, size_t size);

    /** Parses a document that check() passed, without checking it again. */
    static std::unique_ptr<juce::XmlElement> parseChecked (const void* data, size_t size);

    /** Checks, then parses; nullptr for a document that fails either step. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
};
