/*
 * Draws the master patch list under a framed title and repaints when the play model's current-list
 * broadcaster reports a change. Without a play model it still shows, but listens to nothing.
 */
#include "PatchesDebugComponent.h"

#include "base/KVContext.h"
#include "play/PlayModel.h"

using namespace juce;

PatchesDebugComponent::PatchesDebugComponent (KVContext* c)
    : masterList (c, "Master List", true),
      playModel (c != nullptr ? c->getPlayModel() : nullptr)
{
    masterList.setTopLeftPosition (10, 44);
    masterList.addToParent (*this);

    // The title frame ends at 34, which leaves 10 pixels above the list and 10 below it.
    setSize (420, 44 + masterList.getFrame().getHeight() + 10);

    if (playModel != nullptr)
        playModel->currentListBroadcaster.addChangeListener (this);
}

PatchesDebugComponent::~PatchesDebugComponent()
{
    if (playModel != nullptr)
        playModel->currentListBroadcaster.removeChangeListener (this);
}

void PatchesDebugComponent::paint (Graphics& g)
{
    g.setFont (20.0f);
    g.setColour (Colour (0xffffffff));
    g.drawText (masterList.getName(), 10, 10, 400, 24, Justification::centred, true);
    g.setColour (Colour (0xff00ff00));
    g.drawRect (10, 10, 400, 24, 3);
}

void PatchesDebugComponent::changeListenerCallback (ChangeBroadcaster*)
{
    repaint();
}
