/*
 * Turns the navigation's current node into lines of text and draws them over the readout's panel.
 * A change message from the navigation only asks for a repaint; each paint then reads the node
 * afresh through getLines(), so this class keeps no copy of the menu.
 */
#include "SetupComponent.h"

#include "device/models/GuitarNavigation.h"
#include "ui/look/KVFonts.h"
#include "ui/look/KVGlowyLookAndFeel.h"

SetupComponent::SetupComponent (GuitarStatus* status, GuitarNavigation* nav)
    : ReadoutComponent (status), navigation (nav)
{
    if (navigation != nullptr)
        navigation->addChangeListener (this);
}

SetupComponent::~SetupComponent()
{
    // The listener was registered as a plain pointer, so the navigation has to outlive this
    // component.
    if (navigation != nullptr)
        navigation->removeChangeListener (this);
}

void SetupComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

juce::Array<SetupComponent::Line> SetupComponent::getLines() const
{
    juce::Array<Line> lines;

    if (navigation == nullptr)
        return lines;

    // A menu with a single parameter stands for that parameter.
    auto* node = navigation->getEffectiveNode();

    if (node == nullptr)
        return lines;

    const int w = getWidth(), h = getHeight();

    if (node->hasChildren())
    {
        for (int i = 0; i < node->getNumChildren(); ++i)
        {
            auto text = node->getChild (i)->name;

            if (i == node->highlight)
                text << "*";

            // Rows lie 30 pixels apart, so entry 2 starts at y = 70.
            lines.add ({ text, { 10, 10 + 30 * i, w, h }, juce::Justification::topLeft });
        }

        return lines;
    }

    // With areas as tall as the component, centring puts the name 10 pixels below the middle and
    // the value 40 below.
    lines.add ({ node->name, { 10, 10, w, h }, juce::Justification::centred });

    juce::String value;
    if (navigation->getNodeValueText (value))
        lines.add ({ value, { 10, 40, w, h }, juce::Justification::centred });

    return lines;
}

void SetupComponent::paint (juce::Graphics& g)
{
    paintPanel (g, *this, panel);

    g.setFont (makeMediumFont (26.0f));
    g.setColour (juce::Colour (KVGlowyLookAndFeel::lightGrey));

    for (auto& line : getLines())
        g.drawFittedText (line.text, line.area, line.justification, 1);
}
