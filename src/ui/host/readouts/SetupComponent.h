#pragma once

#include "ReadoutComponent.h"

class GuitarNavigation;

/** The "Menu Tree" readout: the current node of the hardware's navigation
    tree as the guitar controller's own menu shows it. A menu lists its
    entries with "*" after the selected one; a parameter shows its name and
    value. A menu whose only entry is a parameter shows that parameter.
*/
class SetupComponent : public ReadoutComponent
{
public:
    /** The navigation may be null: then only the panel is drawn. */
    SetupComponent (GuitarStatus* statusModel, GuitarNavigation* navigation);
    ~SetupComponent() override;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** One line of text and where it is drawn. */
    struct Line
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Justification justification { juce::Justification::topLeft };
    };

    /** The lines the readout draws for the navigation's current node. */
    juce::Array<Line> getLines() const;

private:
    GuitarNavigation* navigation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupComponent)
};
