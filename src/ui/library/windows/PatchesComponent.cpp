/*
 * Shows the factory and user patch lists side by side and keeps their marking in step with the
 * play model. The constructor places both lists, registers with the model's current-list
 * broadcaster and sets the first state; later changes arrive through changeListenerCallback() and
 * lead to updateHighlights(). A null model is allowed.
 */
#include "PatchesComponent.h"

#include "base/KVContext.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/look/KVFonts.h"

using namespace juce;

PatchesComponent::PatchesComponent (KVContext* c)
    : factoryList (c, "Factory Patches"),
      userPatches (nullptr, c, 524, "User Patches"),
      playModel (c != nullptr ? c->getPlayModel() : nullptr)
{
    factoryList.setTopLeftPosition (10, 50);
    factoryList.addToParent (*this);

    // Beside the factory list, in the room the window's width leaves.
    userPatches.setTopLeftPosition (340, 50);
    addAndMakeVisible (userPatches);
    userPatches.listPlaced();

    setSize (650, 594);

    if (playModel != nullptr)
        playModel->currentListBroadcaster.addChangeListener (this);

    // The broadcaster reports only later changes, so the state at opening is set here.
    updateHighlights();
}

PatchesComponent::~PatchesComponent()
{
    if (playModel != nullptr)
        playModel->currentListBroadcaster.removeChangeListener (this);
}

void PatchesComponent::updateHighlights()
{
    const int listType = playModel != nullptr ? playModel->getClientListType() : -1;

    factoryList.setHighlighted (listType == factoryListType);

    if (listType != favoritesListType)
        userPatches.deselectAllRows();

    userPatches.syncSelection();
}

void PatchesComponent::paint (Graphics& g)
{
    g.setFont (makeRegularFont (16.0f));
    g.setColour (Colour (0xffd3d3d3));
    // The titles fill the 50 pixels above the lists, which start at y 50.
    g.drawText (factoryList.getName(), factoryList.getX(), 0, 300, 50, Justification::left, true);
    g.drawText (userPatches.getName(), userPatches.getX(), 0, 300, 50, Justification::left, true);
}

void PatchesComponent::changeListenerCallback (ChangeBroadcaster*)
{
    updateHighlights();
}
