/*
 * Turns XML elements into the bytes they take up at a given depth of a document written by JUCE,
 * and finds an element's children in such bytes without parsing them. linesAt writes the element
 * inside throwaway parents and cuts those off by byte count. linesAsStored builds on it to give
 * the lines a parsed copy would have, and parses only when cheaper ways do not apply. Both may
 * change the caller's element for a moment and then put it back, so no other thread may use it
 * meanwhile.
 */
#include "XmlLayout.h"

namespace XmlLayout
{
    const char* const lineEnd = "\r\n";

    namespace
    {
        // The sums in linesAt rely on this tag having one letter: 3 bytes to open it, 4 to close
        // it.
        const char* const frameTag = "w";

        juce::XmlElement::TextFormat documentFormat()
        {
            return juce::XmlElement::TextFormat().withoutHeader();
        }

        juce::MemoryBlock slice (const juce::MemoryOutputStream& out, size_t start, size_t endTrim)
        {
            const auto size = out.getDataSize();
            jassert (size >= start + endTrim);
            return { static_cast<const char*> (out.getData()) + start, size - start - endTrim };
        }
    }

    // The result starts with the indentation of the first line and has no line end after the last.
    // Above depth 0 the element is lent to a frame, so it must not belong to another parent.
    juce::MemoryBlock linesAt (juce::XmlElement& element, int depth)
    {
        const size_t endLength = 2; // the line end after the document

        if (depth <= 0)
        {
            juce::MemoryOutputStream out;
            element.writeTo (out, documentFormat());
            return slice (out, 0, endLength);
        }

        // Nested frames put the element at the depth; their own lines are cut
        // off again: "<w>" + line end on the way in, line end + "</w>" out.
        juce::XmlElement root (frameTag);
        auto* inner = &root;

        for (int level = 1; level < depth; ++level)
            inner = inner->createNewChildElement (frameTag);

        inner->addChildElement (&element);

        juce::MemoryOutputStream out;
        root.writeTo (out, documentFormat());
        // Detached without being deleted; otherwise root would delete the caller's element on
        // going out of scope.
        inner->removeChildElement (&element, false);

        size_t prefix = 0, suffix = endLength;

        // A level adds two spaces of indentation, and a line end is 2 bytes. At depth 2 the prefix
        // is 5 + 7 = 12 and the suffix 2 + 6 + 8 = 16.
        for (int level = 0; level < depth; ++level)
        {
            prefix += (size_t) (2 * level) + 3 + 2;
            suffix += 2 + (size_t) (2 * level) + 4;
        }

        return slice (out, prefix, suffix);
    }

    bool survivesParsing (const juce::XmlElement& element)
    {
        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (child->isTextElement())
            {
                const auto& text = child->getText();

                if (text.trim().isEmpty() || text.containsChar ('\r'))
                    return false;
            }
            else if (! survivesParsing (*child))
            {
                return false;
            }
        }

        return true;
    }

    namespace
    {
        /** Collects the blank text elements that a parse would drop, when each
            is its parent's only child and no text holds a carriage return:
            leaving those out gives what the parse gives, without parsing.
            False when anything else would not survive a parse.
        */
        bool findLoneBlankTexts (juce::XmlElement& element, juce::Array<juce::XmlElement*>& parents)
        {
            for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            {
                if (child->isTextElement())
                {
                    const auto& text = child->getText();

                    if (text.containsChar ('\r'))
                        return false;

                    if (text.trim().isEmpty())
                    {
                        // Among siblings a blank text could not be put back in its place, since
                        // linesAsStored appends it.
                        if (element.getNumChildElements() != 1)
                            return false;

                        parents.add (&element);
                    }
                }
                else if (! findLoneBlankTexts (*child, parents))
                {
                    return false;
                }
            }

            return true;
        }
    }

    juce::MemoryBlock linesAsStored (juce::XmlElement& element, const juce::String& singleLineText, int depth)
    {
        if (survivesParsing (element))
            return linesAt (element, depth);

        // An empty melody is the common case: its blank text is lifted out
        // while the lines are made, then put back.
        juce::Array<juce::XmlElement*> parents;

        // The list counts only after a true result; a false one may leave it partly filled.
        if (findLoneBlankTexts (element, parents))
        {
            juce::OwnedArray<juce::XmlElement> lifted;

            for (auto* parent : parents)
            {
                auto* text = parent->getFirstChildElement();
                parent->removeChildElement (text, false);
                lifted.add (text);
            }

            auto lines = linesAt (element, depth);

            // Both lists run in the same order, so taking the first text each time returns it to
            // its own parent.
            for (int i = 0; i < parents.size(); ++i)
                parents.getUnchecked (i)->addChildElement (lifted.removeAndReturn (0));

            return lines;
        }

        // The slow way, for a blank text among siblings or a carriage return. singleLineText has
        // to be the text of this same element, or the lines will describe something else.
        if (auto parsed = juce::parseXML (singleLineText))
            return linesAt (*parsed, depth);

        jassertfalse; // one-line text of an element always parses
        return linesAt (element, depth);
    }

    juce::String singleLine (const juce::XmlElement& element)
    {
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // Lays out the tag and attributes around a marker child and splits the text there; the
    // element's own children play no part. At depth 1 the marker is a line end, 4 spaces and the x
    // tag. The line end before the child therefore falls in neither block, while closing begins
    // with the one after it. Without a match both blocks stay as they were.
    void frameAt (const juce::XmlElement& element, int depth, juce::MemoryBlock& opening, juce::MemoryBlock& closing)
    {
        juce::XmlElement shell (element.getTagName());

        for (int i = 0; i < element.getNumAttributes(); ++i)
            shell.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

        shell.createNewChildElement ("x");
        const auto lines = linesAt (shell, depth);
        const auto marker = juce::String (lineEnd) + juce::String::repeatedString (" ", 2 * depth + 2) + "<x/>";

        const auto* text = static_cast<const char*> (lines.getData());
        const auto size = lines.getSize();
        const auto markerLength = (size_t) marker.getNumBytesAsUTF8();

        for (size_t i = 0; i + markerLength <= size; ++i)
        {
            if (memcmp (text + i, marker.toRawUTF8(), markerLength) == 0)
            {
                opening = juce::MemoryBlock (text, i);
                closing = juce::MemoryBlock (text + i + markerLength, size - i - markerLength);
                return;
            }
        }

        jassertfalse;
    }

    namespace
    {
        /** Just past the end of the first `marker` at or after `from`, or `size`. */
        size_t skipPast (const char* text, size_t size, size_t from, const char* marker)
        {
            const auto length = strlen (marker);

            for (auto i = from; i + length <= size; ++i)
                if (memcmp (text + i, marker, length) == 0)
                    return i + length;

            return size;
        }

        bool startsWith (const char* text, size_t size, size_t at, const char* marker)
        {
            const auto length = strlen (marker);
            return at + length <= size && memcmp (text + at, marker, length) == 0;
        }

        /** Just past the ">" of the tag at `at`, quotes taken into account. */
        size_t endOfTag (const char* text, size_t size, size_t at)
        {
            // Holds the quote character while inside an attribute value, so that in b="x>y" the
            // inner > does not end the tag, nor does a quote of the other kind end the value.
            char quote = 0;

            for (auto i = at + 1; i < size; ++i)
            {
                const char c = text[i];

                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    return i + 1;
            }

            return size;
        }
    }

    // start has to be the "<" of an opening tag. Ranges are offsets into text, end excluded, and
    // are added to what children already holds, even when the result is false later on. If the
    // outer tag takes bytes 0 to 3, a self-closed child 3 to 7 and a child with text 7 to 15, the
    // ranges added are 3 to 7 and 7 to 15.
    bool findChildElements (const char* text, size_t size, size_t start, std::vector<juce::Range<size_t>>& children)
    {
        if (start >= size || text[start] != '<' || startsWith (text, size, start, "</")
             || startsWith (text, size, start, "<!") || startsWith (text, size, start, "<?"))
            return false;

        auto i = endOfTag (text, size, start);

        if (i > size || text[i - 1] != '>')
            return false;

        if (text[i - 2] == '/')
            return true;

        // Counts the open elements, 1 being directly inside the outer one. Only a step between 1
        // and 2 starts or ends a child; deeper tags just move the count.
        int depth = 1;
        size_t childStart = 0;

        while (i < size)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            // A "<" inside these starts no tag. The search begins after the opening characters so
            // that they cannot pass for part of the end mark; when there is no end mark, i becomes
            // size and the loop ends.
            if (startsWith (text, size, i, "<!--"))          { i = skipPast (text, size, i + 4, "-->"); continue; }
            if (startsWith (text, size, i, "<![CDATA["))     { i = skipPast (text, size, i + 9, "]]>"); continue; }
            if (startsWith (text, size, i, "<?"))            { i = skipPast (text, size, i + 2, "?>"); continue; }

            const auto tagStart = i;
            i = endOfTag (text, size, i);

            if (text[i - 1] != '>')
                return false;

            if (text[tagStart + 1] == '/')
            {
                if (--depth == 0)
                    return true;

                if (depth == 1)
                    children.push_back ({ childStart, i });
            }
            else if (text[i - 2] == '/')
            {
                if (depth == 1)
                    children.push_back ({ tagStart, i });
            }
            else
            {
                if (depth++ == 1)
                    childStart = tagStart;
            }
        }

        return false;
    }
}
