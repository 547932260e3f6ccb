#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Text of XML elements laid out exactly as juce::XmlElement writes them
    inside a document, at a given depth (two spaces a level, CR LF line ends,
    attributes wrapped after 60 characters), so that parts of a document can
    be written on their own, kept, and joined into the same bytes that
    writing the whole document would give.
*/
namespace XmlLayout
{
    /** The line end of the document layout. */
    extern const char* const lineEnd;

    /** The element's lines at that depth, without a line end after the last.
        The element must not be another element's child: it is lent to a
        frame while it is written, and handed back unchanged.
    */
    juce::MemoryBlock linesAt (juce::XmlElement& element, int depth);

    /** The lines at that depth of the element as it is written into a
        properties file: juce::PropertiesFile stores a value as text on one
        line and writes the element parsed back from that text, which drops
        empty and blank text and turns carriage returns in text into line
        feeds. An element that has none of these is written as it is; any
        other is parsed back from its one-line text first.
    */
    juce::MemoryBlock linesAsStored (juce::XmlElement& element, const juce::String& singleLineText, int depth);

    /** Whether parsing the element's one-line text gives the element again. */
    bool survivesParsing (const juce::XmlElement& element);

    /** The element on one line without a header, as juce::XmlElement::toString
        gives it with TextFormat().singleLine().withoutHeader().
    */
    juce::String singleLine (const juce::XmlElement& element);

    /** What an element with child elements has around them at that depth: the
        opening ("<tag attributes>") and the closing (line end, indentation,
        "</tag>"). Each child goes in between after a line end, at depth + 1.
        Only the element's tag and attributes are used.
    */
    void frameAt (const juce::XmlElement& element, int depth, juce::MemoryBlock& opening, juce::MemoryBlock& closing);

    /** Where each child element of the element whose start tag begins at
        `start` lies in the text: from its "<" to just past its last ">", in
        order. The text must have passed GuardedXml's check. False, with the
        list unfinished, when no element starts there or it does not end.
    */
    bool findChildElements (const char* text, size_t size, size_t start,
                            std::vector<juce::Range<size_t>>& children);
}
