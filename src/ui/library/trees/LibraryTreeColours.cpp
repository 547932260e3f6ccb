/*
 * Colours the tree itself, then its viewport's vertical scroll bar, a component of its own with
 * separate colour ids; the horizontal bar is left as it is.
 */
#include "LibraryTreeColours.h"

void setLibraryTreeColours (juce::TreeView& tree)
{
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff000000));
    tree.setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colour (0xffffffff));
    tree.setColour (juce::TreeView::linesColourId, juce::Colour (0xffd3d3d3));

    auto& scrollBar = tree.getViewport()->getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff303030));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff000000));
}
