#pragma once

#include "patches/store/PatchPersistence.h"

/** A store client that writes down every call it gets. Views' tests also use
    it as another window on the store, one that holds a list as its current.
*/
struct RecordingStoreClient : public IPatchPersistenceClient
{
    void activeUpdate (bool isActive) override              { calls.add ("active " + juce::String ((int) isActive)); }
    void songCreated (const juce::String& s) override       { calls.add ("songCreated " + s); }
    void songRemoved (const juce::String& s) override       { calls.add ("songRemoved " + s); }
    void songsChanged() override                            { calls.add ("songsChanged"); }
    void currentListChanged() override                      { calls.add ("currentListChanged"); }
    void patchesAdded() override                            { calls.add ("patchesAdded"); }
    void favoritesChanged() override                        { calls.add ("favoritesChanged"); }
    void hardwareListChanged() override                     { calls.add ("hardwareListChanged"); }
    void gotoListPatch (int index, int type) override       { calls.add ("goto " + juce::String (index) + " " + juce::String (type)); }
    void changePatch (int, int, bool) override              { calls.add ("changePatch"); }
    void patchStored (Patch*) override                      { calls.add ("patchStored"); }
    void patchDeleted (const juce::String& n) override      { calls.add ("patchDeleted " + n); }
    void settingsChanged() override                         { calls.add ("settingsChanged"); }

    juce::StringArray calls;
};
