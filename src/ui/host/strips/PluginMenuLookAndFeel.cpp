/*
 * Draws menu items whose text is "#" and a list index as plug-in rows, looking the index up in the
 * known-plug-in list each time the item is painted. drawPopupMenuItem has the V2 look paint the
 * item with blank text, then passes the entry it found to drawPluginRow, which places the name and
 * fits the text from describePlugin into the space after it.
 */
#include "PluginMenuLookAndFeel.h"

using namespace juce;

String PluginMenuLookAndFeel::describePlugin (const PluginDescription& plugin)
{
    auto count = [] (int n, const char* one, const char* many) { return String (n) + (n == 1 ? one : many); };

    String text = plugin.pluginFormatName + (plugin.isInstrument ? " instrument" : " effect") + " - "
                + count (plugin.numInputChannels, " in", " ins") + " / "
                + count (plugin.numOutputChannels, " out", " outs");

    if (plugin.manufacturerName.isNotEmpty())
        text << " - " << plugin.manufacturerName;

    if (! plugin.isInstrument && plugin.category.isNotEmpty())
        text << " - category: '" << plugin.category << "'";

    return text;
}

void PluginMenuLookAndFeel::drawPluginRow (Graphics& g, const PluginDescription& plugin, Rectangle<int> area)
{
    const int w = area.getWidth();
    const float h = (float) area.getHeight();
    const float x = (float) area.getX();
    const float baseline = (float) area.getY() + h * 0.8f;

    GlyphArrangement name;
    // The clamp keeps the font height above zero even for an area with no height.
    name.addCurtailedLineOfText (Font (jlimit (0.1f, 10000.0f, h * 0.7f), Font::bold), plugin.name,
                                 x + 8.0f, baseline, (float) (w - 10), true);
    g.setColour (Colours::black);
    name.draw (g);

    // The description follows the name as drawn, in what room is left.
    const float r = name.getNumGlyphs() > 0 ? name.getBoundingBox (0, -1, true).getRight() - x : 8.0f;
    // With a width of 600 and a name ending at 200, the description starts at 210 and may take 388
    // pixels, so it stops 2 pixels short of the right edge.
    const float room = (float) w - r - 12.0f;

    if (room <= 0.0f)
        return;

    GlyphArrangement line;
    line.addCurtailedLineOfText (Font (jlimit (0.1f, 10000.0f, h * 0.6f), Font::plain), describePlugin (plugin),
                                 x + r + 10.0f, baseline, room, true);
    g.setColour (Colour (0xff808080));
    line.draw (g);
}

void PluginMenuLookAndFeel::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool hasSubMenu, const String& text, const String& shortcutKeyText,
                                               const Drawable* icon, const Colour* textColour)
{
    const bool isPluginRow = ! isSeparator && text.startsWithChar ('#') && list != nullptr;

    LookAndFeel_V2::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                       isPluginRow ? String() : text, shortcutKeyText, icon, textColour);

    if (! isPluginRow)
        return;

    // "#12" gives index 12. The list can change while the menu is up, so an index past its end
    // leaves the row blank.
    const int index = text.substring (1).getIntValue();
    const auto types = list->getTypes();   // a copy taken under the list's lock

    if (! isPositiveAndBelow (index, types.size()))
        return;

    const auto& plugin = types.getReference (index);

    // A row 20 pixels high starts 25 pixels in, which leaves the tick column free.
    const int left = (area.getHeight() * 5) / 4;
    drawPluginRow (g, plugin, { area.getX() + left, area.getY(), area.getWidth() - left - 4, area.getHeight() });
}
