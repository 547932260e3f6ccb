#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The list of folders that a plug-in scan searches, edited in the scan's
    folder question: the framework's folder list on a black background, each
    folder drawn as its full path.
*/
class PluginLocationComponent : public juce::FileSearchPathListComponent
{
public:
    PluginLocationComponent();

    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLocationComponent)
};
