/*
 * Supplies the plain number conversions that the property types inherit or override. Input text
 * becomes a value through textToValue, and a value text becomes screen text through
 * getDisplayText, which falls back on toDisplayText. The minimum and maximum are only stored here;
 * no conversion enforces them.
 */
#include "KVPropertyType.h"

KVPropertyType::KVPropertyType (const juce::String& name, int minimumValue, int maximumValue, int offsetValue)
    : typeName (name), offset (offsetValue), minimum (minimumValue), maximum (maximumValue)
{
}

juce::String KVPropertyType::toValueText (const juce::String& input) const
{
    return input;
}

juce::String KVPropertyType::valueToText (int value) const
{
    return juce::String (value);
}

int KVPropertyType::textToValue (const juce::String& input) const
{
    return readNumber (input);
}

bool KVPropertyType::toDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    displayText = valueText;
    return true;
}

bool KVPropertyType::getDisplayText (const juce::String& valueText, juce::String& displayText) const
{
    // A type with an offset shows a number and bypasses the words of toDisplayText.
    if (offset == 0)
        return toDisplayText (valueText, displayText);

    // Subtracting in 64 bits keeps extreme values from overflowing. Value 60 with offset 64 shows
    // "-4".
    displayText = juce::String ((juce::int64) readNumber (valueText) - offset);
    return true;
}

int KVPropertyType::readNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    // The blanks the C library skips before a number.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    // One above the largest int, so that -2147483648 can still be read. Capping at each digit
    // keeps long numbers from overflowing the 64-bit value.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    while (*p >= '0' && *p <= '9')
    {
        value = std::min (limit, value * 10 + (p.getAndAdvance() - '0'));
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

int KVPropertyType::readNumberAttribute (const juce::XmlElement& element, const juce::String& key, int fallback)
{
    // The fallback covers only a missing attribute; one that is present without digits gives 0.
    return element.hasAttribute (key) ? readNumber (element.getStringAttribute (key)) : fallback;
}
