/*
 * Subscribes a readout to the status model's string-note changes for its lifetime and repaints on
 * each; without a status model it subscribes to nothing.
 */
#include "ReadoutComponent.h"

#include "device/models/GuitarStatus.h"

ReadoutComponent::ReadoutComponent (GuitarStatus* status)
    : statusModel (status)
{
    if (statusModel != nullptr)
        statusModel->stringNotesBroadcaster.addChangeListener (this);
}

ReadoutComponent::~ReadoutComponent()
{
    if (statusModel != nullptr)
        statusModel->stringNotesBroadcaster.removeChangeListener (this);
}

void ReadoutComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
