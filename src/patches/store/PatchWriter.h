#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Where a patch writes what it stores: elements, attributes and text, in
    document order. One writer builds the XML element; another only lists the
    same items as bytes, so the store can tell whether a patch would write
    anything else than last time without building the element. Both go
    through the same writing code, so neither can miss what the other holds.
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

/** Lists every item written as bytes: equal bytes, equal elements. */
class DigestPatchWriter final : public PatchWriter
{
public:
    DigestPatchWriter()                                     { digest.reserve (4096); }

    void openElement (const juce::Identifier& tag) override;
    void closeElement() override;
    void setAttribute (const juce::Identifier& name, int value) override;
    void setAttribute (const juce::Identifier& name, const juce::String& value) override;
    void addText (const juce::String& text) override;
    void addBase64Text (const juce::MemoryBlock& block) override;

    /** The bytes listed so far; handing them over leaves the writer empty. */
    const std::string& getDigest() const noexcept           { return digest; }
    std::string takeDigest() noexcept                       { return std::move (digest); }

private:
    void item (char kind, const juce::Identifier* name);
    void bytes (const void* data, size_t size)              { digest.append (static_cast<const char*> (data), size); }

    // A plain growing buffer: a save lists every item of every patch, and a
    // stream's bookkeeping per small write costs more than the bytes.
    std::string digest;
};
