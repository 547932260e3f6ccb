/*
 * Builds an XML tree in writing order. A stack holds the open elements: a new one becomes a child
 * of the last, which also receives attributes and text, so both need an open element. The tree can
 * be taken once openings and closings balance.
 */
#include "PatchWriter.h"

//==============================================================================
void XmlPatchWriter::openElement (const juce::Identifier& tag)
{
    auto* element = new juce::XmlElement (tag);

    if (open.isEmpty())
    {
        jassert (root == nullptr);
        // The root owns the whole tree; the stack only borrows its elements.
        root.reset (element);
    }
    else
    {
        open.getLast()->addChildElement (element);
    }

    open.add (element);
}

void XmlPatchWriter::closeElement()
{
    jassert (! open.isEmpty());
    open.removeLast();
}

void XmlPatchWriter::setAttribute (const juce::Identifier& name, int value)
{
    open.getLast()->setAttribute (name, value);
}

void XmlPatchWriter::setAttribute (const juce::Identifier& name, const juce::String& value)
{
    open.getLast()->setAttribute (name, value);
}

void XmlPatchWriter::addText (const juce::String& text)
{
    open.getLast()->addTextElement (text);
}

void XmlPatchWriter::addBase64Text (const juce::MemoryBlock& block)
{
    addText (block.toBase64Encoding());
}

std::unique_ptr<juce::XmlElement> XmlPatchWriter::takeElement()
{
    jassert (open.isEmpty());
    return std::move (root);
}
