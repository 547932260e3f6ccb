#include "PatchWriter.h"

//==============================================================================
void XmlPatchWriter::openElement (const juce::Identifier& tag)
{
    auto* element = new juce::XmlElement (tag);

    if (open.isEmpty())
    {
        jassert (root == nullptr);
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

//==============================================================================
void DigestPatchWriter::item (char kind, const juce::Identifier* name)
{
    digest.push_back (kind);

    if (name != nullptr)
    {
        // A name's text lives in JUCE's pool: one address per name.
        const auto* text = name->getCharPointer().getAddress();
        bytes (&text, sizeof (text));
    }
}

void DigestPatchWriter::openElement (const juce::Identifier& tag)  { item ('<', &tag); }
void DigestPatchWriter::closeElement()                              { item ('>', nullptr); }

void DigestPatchWriter::setAttribute (const juce::Identifier& name, int value)
{
    item ('i', &name);
    bytes (&value, sizeof (value));
}

void DigestPatchWriter::setAttribute (const juce::Identifier& name, const juce::String& value)
{
    item ('s', &name);
    const auto size = value.getNumBytesAsUTF8();
    bytes (&size, sizeof (size));
    bytes (value.toRawUTF8(), size);
}

void DigestPatchWriter::addText (const juce::String& text)
{
    item ('t', nullptr);
    const auto size = text.getNumBytesAsUTF8();
    bytes (&size, sizeof (size));
    bytes (text.toRawUTF8(), size);
}

void DigestPatchWriter::addBase64Text (const juce::MemoryBlock& block)
{
    item ('b', nullptr);
    const auto size = block.getSize();
    bytes (&size, sizeof (size));
    bytes (block.getData(), size);
}
