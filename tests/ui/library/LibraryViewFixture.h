#pragma once

#include "engine/ProcessorWireFixture.h"
#include "support/HardwarePatchDifferences.h"
#include "support/RecordingCommandClient.h"
#include "support/RecordingUIController.h"
#include "support/ScriptedPresenter.h"

#include "patches/Patch.h"
#include "patches/PatchPersistence.h"
#include "patches/RefPatchList.h"

/** The ground of every library-view test: the real processor and play model
    with the simulated receiver, the real patch store on a fresh data root
    holding a few user patches, two songs and two hardware slots, a recording
    stand-in for the performance view, a recording owner for the views and the
    scripted presenter.

    User patches (slots 0..3 of the user patches): "Alpha Lead", "Bass Pad",
    "Choir Wash", "Drone" (its second sound failed to load). Songs: "Live Set"
    (Alpha Lead, Bass Pad, Choir Wash) and "Rehearsal" (Drone, Alpha Lead).
    Hardware slots 0 and 1: "HW One", "HW Two". The factory list holds the
    eight factory patches of a fresh root.
*/
class LibraryViewFixture : public ProcessorWireFixture
{
protected:
    void SetUp() override
    {
        ProcessorWireFixture::SetUp();
        processor->setListener (&ui);
        opener.setContext (processor.get());
        seedLibrary();
    }

    void TearDown() override
    {
        processor->setListener (nullptr);
        ProcessorWireFixture::TearDown();
    }

    static inline const juce::StringArray userPatchNames { "Alpha Lead", "Bass Pad", "Choir Wash", "Drone" };

    static void seedLibrary()
    {
        auto& s = store();

        for (int i = 0; i < userPatchNames.size(); ++i)
        {
            Patch patch;
            patch.setStateFileBaseName (userPatchNames[i]);
            patch.setDisplayedName (userPatchNames[i]);
            s.addOrUpdatePatch (patch, true, false);
            s.putInSlot (favoritesListType, userPatchNames[i], i);
        }

        s.findPatch ("Drone")->setSoundSlotFlag (2, false);

        const std::pair<const char*, juce::StringArray> songs[] = {
            { "Live Set",  { "Alpha Lead", "Bass Pad", "Choir Wash" } },
            { "Rehearsal", { "Drone", "Alpha Lead" } }
        };

        for (auto& song : songs)
        {
            const int index = s.getUserLists().indexOf (s.createUserList (song.first));

            for (auto& name : song.second)
                s.appendToSong (index, name);
        }

        HardwarePatchDifferences::storeInHardwareSlot ("HW One", 0);
        HardwarePatchDifferences::storeInHardwareSlot ("HW Two", 1);
    }

    /** Puts the play model's client on that entry (of that song for list
        type 3) and plays it.
    */
    void playFrom (int listType, int song, int entry)
    {
        store().setClientData (client(), { listType, song, entry });
        playModel().setCurrentPatch (entry);
        ASSERT_NE (playModel().getCurrentPatch(), nullptr);
    }

    /** Runs the play model's refresh so queued patch changes are applied. */
    void applyQueuedChanges()
    {
        playModel().handleTimedRefresh();
        pumpMessages (20);
    }

    IPatchPersistenceClient* client()           { return playModel().getStoreClient(); }
    int currentListType()                       { return store().getClientListType (client()); }
    int currentEntry()                          { return store().getClientValue (client()); }

    static PatchPersistence& store()            { return *PatchPersistence::getInstance(); }

    ScriptedPresenter presenter;
    RecordingUIController ui;
    RecordingCommandClient opener;
};
