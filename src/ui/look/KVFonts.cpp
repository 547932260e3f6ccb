#include "KVFonts.h"

#include "KorvellineData.h"

namespace
{
    juce::Typeface::Ptr parseTypeface (const char* data, int size)
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return new juce::CustomTypeface (stream);
    }

    juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
    {
        juce::Font font (typeface);
        font.setHeight (height);     // JUCE keeps heights within 0.1 .. 10000
        font.setStyleFlags (juce::Font::plain);
        return font;
    }
}

// Parsed on first use only: building every glyph outline again for each font
// made opening the panels slow, and paint routines ask for fonts all the time.
juce::Font makeRegularFont (float height)
{
    static const auto typeface = parseTypeface (KorvellineData::RegularTypeface_bin, KorvellineData::RegularTypeface_binSize);
    return fontOf (typeface, height);
}

juce::Font makeMediumFont (float height)
{
    static const auto typeface = parseTypeface (KorvellineData::MediumTypeface_bin, KorvellineData::MediumTypeface_binSize);
    return fontOf (typeface, height);
}

juce::Font fitLinesToWidth (const juce::Font& font, const juce::String& text, float width)
{
    if (! text.containsChar ('\n'))
        return font;

    float widest = 0.0f;

    for (auto& line : juce::StringArray::fromLines (text))
        widest = juce::jmax (widest, font.getStringWidthFloat (line.trim()));

    if (widest <= width || widest <= 0.0f)
        return font;

    // A hair narrower than exact, so rounding in the layout cannot break a line.
    return font.withHorizontalScale (font.getHorizontalScale() * width / widest * 0.98f);
}
