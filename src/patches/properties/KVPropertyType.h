#pragma once

#include <juce_core/juce_core.h>

/** The kind of a patch property: turns the texts a user or a file supplies
    into the number the patch stores, and that number into the text a view
    shows.

    Three texts are involved: an input text (a display word or a number), the
    value text (the decimal number in device form) and the display text.
*/
class KVPropertyType
{
public:
    /** A type without a range takes -1 for both minimum and maximum. The offset
        is subtracted from the value for display.
    */
    KVPropertyType (const juce::String& typeName, int minimum, int maximum, int offset);
    virtual ~KVPropertyType() = default;

    /** The value text for an input text. This plain type passes it on unchanged. */
    virtual juce::String toValueText (const juce::String& input) const;

    virtual juce::String valueToText (int value) const;

    /** The number an input text stands for. */
    virtual int textToValue (const juce::String& input) const;

    /** The words of the value text, where the type has words for it. */
    virtual bool toDisplayText (const juce::String& valueText, juce::String& displayText) const;

    /** What a view shows: with an offset, the value minus the offset; otherwise
        toDisplayText.
    */
    virtual bool getDisplayText (const juce::String& valueText, juce::String& displayText) const;

    const juce::String& getTypeName() const noexcept   { return typeName; }
    int getOffset() const noexcept                     { return offset; }
    int getMinimum() const noexcept                    { return minimum; }
    int getMaximum() const noexcept                    { return maximum; }

    /** Reads a number the way property texts hold them: leading blanks, an
        optional sign, decimal digits up to the first other character; 0 when
        there are none. Values beyond the 32-bit range are clamped.
    */
    static int readNumber (const juce::String& text);

    /** readNumber for an attribute of a stored patch or sound; the fallback
        when the attribute is missing. A number beyond the int range is
        clamped, never wrapped round as XmlElement::getIntAttribute does.
    */
    static int readNumberAttribute (const juce::XmlElement& element, const juce::String& key, int fallback);

private:
    juce::String typeName;
    int offset, minimum, maximum;

    JUCE_DECLARE_NON_COPYABLE (KVPropertyType)
};
