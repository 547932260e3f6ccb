#include "KVFonts.h"

#include "KorvellineData.h"

namespace
{
    juce::Font makeEmbeddedFont (const char* data, int size, float height)
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        juce::Typeface::Ptr typeface (new juce::CustomTypeface (stream));

        juce::Font font (typeface);
        font.setHeight (height);     // JUCE keeps heights within 0.1 .. 10000
        font.setStyleFlags (juce::Font::plain);
        return font;
    }
}

juce::Font makeRegularFont (float height)
{
    return makeEmbeddedFont (KorvellineData::RegularTypeface_bin, KorvellineData::RegularTypeface_binSize, height);
}

juce::Font makeMediumFont (float height)
{
    return makeEmbeddedFont (KorvellineData::MediumTypeface_bin, KorvellineData::MediumTypeface_binSize, height);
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
