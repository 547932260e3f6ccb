#include "PanelFonts.h"

#include "ui/look/KVFonts.h"

namespace
{
    const char* const panelFamily = "Arial";
}

bool isFontFamilyInstalled (const juce::String& family)
{
    static const auto installed = juce::Font::findAllTypefaceNames();
    return installed.contains (family, true);
}

juce::Font makePanelFont (float height, int styleFlags)
{
    if (isFontFamilyInstalled (panelFamily))
        return juce::Font (panelFamily, height, styleFlags);

    // Bold text takes the heavier of the two embedded weights; italic is
    // slanted by the renderer, as for any typeface without an italic face.
    auto font = (styleFlags & juce::Font::bold) != 0 ? makeMediumFont (height) : makeRegularFont (height);
    font.setItalic ((styleFlags & juce::Font::italic) != 0);
    return font;
}
