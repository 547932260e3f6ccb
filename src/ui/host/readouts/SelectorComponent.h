#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small up/down chevron pair in a rounded frame (16 x 24) that steps a
    value. The owner listens to both buttons and tells them apart by identity.
*/
class SelectorComponent : public juce::Component
{
public:
    /** One chevron: direction 0 points up, any other value down. */
    class SelectorButton : public juce::Button
    {
    public:
        explicit SelectorButton (int direction);

        void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

        int getDirection() const noexcept     { return direction; }

    private:
        int direction;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorButton)
    };

    /** The texts make the tooltips ("prefix word suffix"); a button whose
        three texts are all empty gets none.
    */
    SelectorComponent (const juce::String& suffix, const juce::String& prefix,
                       const juce::String& upWord, const juce::String& downWord);

    void paint (juce::Graphics& g) override;

    SelectorButton downButton { 2 };
    SelectorButton upButton { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorComponent)
};
