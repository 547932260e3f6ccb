#pragma once

#include <juce_core/juce_core.h>

class Patch;

/** Something that shows or plays the patch store's lists (the play model).
    The store keeps a selection for each registered client and tells it,
    always on the message thread, what changed.
*/
class IPatchPersistenceClient
{
public:
    virtual ~IPatchPersistenceClient() = default;

    virtual void activeUpdate (bool isActiveClient) = 0;
    virtual void songCreated (const juce::String& songName) = 0;
    virtual void songRemoved (const juce::String& songName) = 0;
    virtual void songsChanged() = 0;
    virtual void currentListChanged() = 0;
    virtual void patchesAdded() = 0;
    virtual void favoritesChanged() = 0;
    virtual void hardwareListChanged() = 0;

    /** Show this patch of this list. */
    virtual void gotoListPatch (int patchIndex, int listType) = 0;
    virtual void changePatch (int patchIndex, int listType, bool recordForUndo) = 0;
    virtual void patchStored (Patch* patch) = 0;
    virtual void patchDeleted (const juce::String& patchName) = 0;
    virtual void settingsChanged() = 0;
};
