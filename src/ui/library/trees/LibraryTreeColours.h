#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The library windows' trees share one look: black rows, a white drop
    marker, light grey lines and a dark grey scroll bar over a black track.
*/
void setLibraryTreeColours (juce::TreeView& tree);
