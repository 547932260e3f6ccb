#pragma once

#include <juce_core/juce_core.h>


/** Where a patch writes what it stores: elements, attributes and text, in
    document order.
*/
class PatchWriter
{
public:
    virtual ~PatchWriter() = default;

    /** A child element of the one open now (the first call opens the root). */
    virtual void openElement (const juce::Identifier& tag) = 0;
    virtual void closeElement() = 0;

    virtual void setAttribute (const juce::Identifier& name, int value) = 0;
    virtual void setAttribute (const juce::Identifier& name, const juce::String& value) = 0;

    /** A text child of the element open now. */
    virtual void addText (const juce::String& text) = 0;

    /** A text child holding the block in JUCE's base-64 form. */
    virtual void addBase64Text (const juce::MemoryBlock& block) = 0;
};

/** Builds the element written. */
class XmlPatchWriter final : public PatchWriter
{
public:
    void openElement (const juce::Identifier& tag) override;
    void closeElement() override;
    void setAttribute (const juce::Identifier& name, int value) override;
    void setAttribute (const juce::Identifier& name, const juce::String& value) override;
    void addText (const juce::String& text) override;
    void addBase64Text (const juce::MemoryBlock& block) override;

    /** The root element, once every element is closed. */
    std::unique_ptr<juce::XmlElement> takeElement();

private:
    std::unique_ptr<juce::XmlElement> root;
    juce::Array<juce::XmlElement*> open;
};
