#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The look of a plug-in selection button's menu. An item whose text is "#"
    and an entry number of the known-plug-in list it holds is drawn as that
    plug-in's row (bold name, then a grey line with its format, kind,
    channels, maker and category) in place of the text; every other part of
    the item, and every other item, is drawn as the framework's V2 look
    draws it.
*/
class PluginMenuLookAndFeel : public juce::LookAndFeel_V2
{
public:
    explicit PluginMenuLookAndFeel (juce::KnownPluginList* listToShow) : list (listToShow) {}

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** The grey line after a plug-in's name: "VST3 instrument - 1 in / 2 outs - Maker". */
    static juce::String describePlugin (const juce::PluginDescription&);

    /** Draws a plug-in's row into the area: the name in black and bold at 8
        pixels in, then the description line in grey ten pixels after it,
        both on the baseline at 0.8 of the height.
    */
    static void drawPluginRow (juce::Graphics&, const juce::PluginDescription&, juce::Rectangle<int> area);

private:
    juce::KnownPluginList* list;

    JUCE_DECLARE_NON_COPYABLE (PluginMenuLookAndFeel)
};
