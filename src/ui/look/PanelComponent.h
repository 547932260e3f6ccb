#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framed dark panel that strips, the plug-in manager and the patch
    views draw on. A highlighted panel shows a blue inner frame.
*/
class PanelComponent : public juce::Component
{
public:
    PanelComponent() = default;

    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept     { return highlighted; }

    void paint (juce::Graphics&) override;

private:
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComponent)
};
