#pragma once

#include "support/ProcessorWireFixture.h"
#include "support/HardwarePatchDifferences.h"
#include "support/LibrarySeed.h"
#include "support/RecordingCommandClient.h"
#include "support/RecordingStoreClient.h"
#include "support/RecordingUIController.h"
#include "support/ScriptedPresenter.h"

#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"

/** The ground of every library-view test: the real processor and play model
    with the simulated receiver, the real patch store on a fresh data root
    holding a few user patches, two songs and two hardware slots (LibrarySeed),
    a recording stand-in for the performance view, a recording owner for the
    views and the scripted presenter. The factory list holds the eight factory
    patches of a fresh root.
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

    static void seedLibrary()                   { LibrarySeed::fill(); }
    static const juce::StringArray& userPatchNames()    { return LibrarySeed::userPatchNames(); }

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
