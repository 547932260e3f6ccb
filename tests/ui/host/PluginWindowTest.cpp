// The plug-in window over the real processor and play model: stored patches
// in a song, loaded into the patch cache's graphs with the internal hardware
// synth (which has an editor) and the in-tree plain synth (which has none).
#include "support/EngineTestSupport.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/TestPlugin.h"

#include "base/AppSettings.h"
#include "base/SettingsFile.h"
#include "audio/hosting/InternalPluginFormat.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/readouts/EncoderParamsComponent.h"
#include "ui/host/strips/PluginWindow.h"

// Opens, replaces and closes plug-in windows through the processor, then checks the window's
// layout, the slot state stored in the patch and the patch's change flags. SetUp stores four
// patches, lines them up in a song and selects each entry, because a window needs the patch's
// graph in the cache. The tests then work by name: patch() finds the stored patch, hostedPlugin()
// the instance in its graph, and window() whatever the processor has open. The play model is a
// client of the patch store, so TearDown removes the processor before the store.
class PluginWindowTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        testSynth = scanTestSynth (0, testPlainVst2Module());
        ASSERT_TRUE (testSynth.name.isNotEmpty());
        AppSettings::getInstance()->addScannedPlugin (testSynth);
        // Three graphs are enough for the three patches with plug-ins. The size is set before the
        // processor is built, so the play model starts out with it.
        AppSettings::getInstance()->setCacheSize (3);

        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        model = processor->getPlayModel();
        store().getRk4List().clearSlot (239);

        const auto* hardwareSynth = internalFormat.getDescription (InternalPluginFormat::hardwareSynth);
        addPatch ("Hw", Patch::sound1Slot, hardwareSynth);
        addPatch ("Other Hw", Patch::sound1Slot, hardwareSynth);
        // The synth without an editor sits in sound 2, while the two hardware patches use sound 1.
        // Sound 2 of "Hw" therefore stays free and serves as the empty slot in the first test.
        addPatch ("Test Synth", Patch::sound2Slot, &testSynth);
        // With a null plug-in addPatch leaves the slot number unread, so -1 is just a filler.
        addPatch ("No Sound", -1, nullptr);

        auto* song = store().createUserList ("Set");
        const int index = store().getUserLists().indexOf (song);
        for (auto name : { "Hw", "Other Hw", "Test Synth", "No Sound" })
            store().appendToSong (index, name);

        store().selectUserList (index, model->getStoreClient());

        // Each selected once: all but the last stay cached; "Hw" ends current.
        for (int entry : { 3, 2, 1, 0 })
            model->setCurrentPatch (entry);

        // Song entries count from 0 in the order they were appended, so the last selection, entry
        // 0, is "Hw". A failed ASSERT here also keeps the test body from running on a half-built
        // cache.
        ASSERT_EQ (model->getCurrentPatch(), patch ("Hw"));
        for (auto name : { "Hw", "Other Hw", "Test Synth" })
            ASSERT_GE (model->getCacheIndexOfPatch (patch (name)), 0) << name;

        // Clears the change flags after loading, so a flag that a test sees later was raised by
        // its own steps.
        for (auto name : { "Hw", "Other Hw", "Test Synth", "No Sound" })
            patch (name)->clearModified();
    }

    void TearDown() override
    {
        // A test that stops at a failed ASSERT while the warning is up leaves the alert modal. It
        // is deleted here, before the processor and its window go, so that it can't block the next
        // test.
        if (auto* alert = juce::Component::getCurrentlyModalComponent())
            delete alert;

        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()            { return *PatchPersistence::getInstance(); }
    static Patch* patch (const juce::String& name)  { return store().findPatch (name); }

    // Builds the patch in a local object and hands it to the store. The saved mark has to go on
    // the store's own entry, looked up again by name, because the local one ends with this call.
    void addPatch (const juce::String& name, int slot, const juce::PluginDescription* plugin)
    {
        Patch p;
        p.setStateFileBaseName (name);

        if (plugin != nullptr)
            p.setSoundSlotPlugin (slot, plugin);

        store().addOrUpdatePatch (p, true, false);
        store().findPatch (name)->markAsSaved();
    }

    // Null when no window is open, and also when the open one is not a PluginWindow.
    PluginWindow* window()      { return dynamic_cast<PluginWindow*> (processor->getPluginWindow()); }

    // Goes from the patch to its cache index, then to the graph, then to the instance in the slot.
    // The tests compare the result by address with the editor's processor, which tells apart two
    // instances of the same synth.
    juce::AudioProcessor* hostedPlugin (Patch* p, int slot)
    {
        auto* graph = model->getPatchGraph (model->getCacheIndexOfPatch (p));
        return graph != nullptr ? graph->getPluginInstance (slot) : nullptr;
    }

    InternalPluginFormat internalFormat;
    juce::PluginDescription testSynth;
    ScopedVirtualMidiDevices devices;
    std::unique_ptr<KVAudioProcessor> processor;
    PlayModel* model = nullptr;
};

TEST_F (PluginWindowTest, NothingOpensForAnEmptySlotAPatchWithoutAGraphOrAPluginWithoutAnEditor)
{
    // Neither stored nor selected, so the play model has built no graph for it.
    Patch uncached;

    // The result is what openPluginWindow returns, which is not the same as a window being open:
    // the plug-in without an editor yields true and still shows none.
    struct Case { const char* what; Patch* patch; int slot; bool result; };
    const Case cases[] = {
        { "an empty slot",                  patch ("Hw"), Patch::sound2Slot, false },
        { "a patch without plug-ins",       patch ("No Sound"), Patch::sound1Slot, false },
        { "a patch that is not cached",     &uncached, Patch::sound1Slot, false },
        { "no patch",                       nullptr, Patch::sound1Slot, false },
        { "a plug-in without an editor",    patch ("Test Synth"), Patch::sound2Slot, true },
    };

    for (auto& c : cases)
    {
        // An open window is closed first in every case.
        ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, patch ("Hw")));
        ASSERT_NE (window(), nullptr);

        // All five cases end alike, with no window and an empty patch name, and differ only in the
        // return value. Since "Hw" was open just before, a null window also proves that the old
        // one was closed.
        EXPECT_EQ (processor->openPluginWindow (c.slot, c.patch), c.result) << c.what;
        EXPECT_EQ (window(), nullptr) << c.what;
        EXPECT_TRUE (processor->getPluginWindowPatchName().isEmpty()) << c.what;
    }
}

TEST_F (PluginWindowTest, WithoutAnOpenerTheOpenWindowClosesAndNoneOpens)
{
    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, patch ("Hw")));
    ASSERT_NE (window(), nullptr);

    // The opener is static and outlives this test. The result is kept in a local so that the
    // opener is back in place before the first check, whatever the checks find.
    KVContext::setPluginWindowOpener (nullptr);
    const bool opened = processor->openPluginWindow (Patch::sound1Slot, patch ("Hw"));
    KVContext::setPluginWindowOpener (&PluginWindow::open);

    EXPECT_FALSE (opened);
    EXPECT_EQ (window(), nullptr);
    EXPECT_TRUE (processor->getPluginWindowPatchName().isEmpty());
}

TEST_F (PluginWindowTest, AnInstrumentSlotShowsItsParametersLeftOfTheEditor)
{
    auto* hw = patch ("Hw");
    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, hw));
    auto* w = window();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (processor->getPluginWindowPatchName(), "Hw");
    EXPECT_TRUE (w->isVisible());

    auto* parameters = w->getParameters();
    auto* editor = w->getEditor();
    ASSERT_NE (parameters, nullptr);
    ASSERT_NE (editor, nullptr);
    // Compared by address: the editor must belong to the very instance that plays in the patch's
    // graph, not to another one of the same type.
    EXPECT_EQ (&editor->processor, hostedPlugin (hw, Patch::sound1Slot));

    // The hardware synth's editor stands as tall as the panel (split, hardware synth: 722).
    EXPECT_EQ (parameters->getBounds(), juce::Rectangle<int> (0, 0, 220, 722));
    // The panel takes x 0 to 219, so the editor starts at 220 and the content is 220 plus the
    // editor's width.
    EXPECT_EQ (editor->getPosition(), juce::Point<int> (220, 0));
    EXPECT_EQ (editor->getHeight(), 722);

    auto* content = w->getContentComponent();
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 220 + editor->getWidth(), 722));

    // The editor grows: the container and the window follow.
    editor->setSize (500, 900);
    // 220 for the panel plus the new editor width of 500 gives 720, and the height follows the
    // editor's 900. The window is checked with "at least", as its frame may add to the content.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 720, 900));
    EXPECT_GE (w->getHeight(), 900);
}

TEST_F (PluginWindowTest, TheEffectSlotShowsTheEditorAlone)
{
    auto* hw = patch ("Hw");
    // SetUp fills only sound 1 of "Hw", so the effect slot needs a plug-in before a window can
    // open on it.
    ASSERT_TRUE (model->setPlugin (hw, Patch::vgrSlot, internalFormat.getDescription (InternalPluginFormat::hardwareSynth)));
    ASSERT_TRUE (processor->openPluginWindow (Patch::vgrSlot, hw));

    auto* w = window();
    ASSERT_NE (w, nullptr);
    EXPECT_EQ (w->getParameters(), nullptr);
    // Without a parameter panel there is no container around the two: the editor itself is the
    // window's content.
    EXPECT_EQ (w->getContentComponent(), w->getEditor());
    EXPECT_EQ (&w->getEditor()->processor, hostedPlugin (hw, Patch::vgrSlot));
}

TEST_F (PluginWindowTest, ClosingStoresTheSlotStateAndMarksThePatch)
{
    auto* hw = patch ("Hw");

    // A stale state in the patch; the hosted synth's own state is empty.
    ASSERT_TRUE (hw->setSoundSlotState (Patch::sound1Slot, juce::MemoryBlock ("old", 3)));
    // Setting the state by hand may mark the patch, so the flags are cleared to show that opening
    // alone leaves them down.
    hw->clearModified();

    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, hw));
    EXPECT_FALSE (hw->isModified());

    // Opening again closes the first window, which stores on the way.
    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, hw));
    ASSERT_NE (window(), nullptr);
    juce::MemoryBlock stored;
    hw->getSoundSlotState (Patch::sound1Slot, stored);
    // The three bytes "old" went in and an empty block comes out, so closing the first window
    // wrote the hosted synth's own state over them.
    EXPECT_TRUE (stored.isEmpty());
    EXPECT_TRUE (hw->hasPluginDataChanged());

    // Closing marks the patch even though nothing changed since.
    hw->clearModified();
    processor->closePluginWindow();
    EXPECT_EQ (window(), nullptr);
    EXPECT_TRUE (hw->hasPluginDataChanged());
    EXPECT_TRUE (hw->isModified());
    EXPECT_EQ (hostedPlugin (hw, Patch::sound1Slot)->getActiveEditor(), nullptr) << "the editor went with the window";
}

TEST_F (PluginWindowTest, TheWindowOfAPatchThatIsNotCurrentShowsAndStoresThatPatchsPlugin)
{
    auto* current = patch ("Hw");
    auto* other = patch ("Other Hw");
    // Precondition for the address check below: both patches use the same synth type, so with a
    // shared instance the check would pass for either patch.
    ASSERT_NE (hostedPlugin (current, Patch::sound1Slot), hostedPlugin (other, Patch::sound1Slot));

    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, other));
    EXPECT_EQ (&window()->getEditor()->processor, hostedPlugin (other, Patch::sound1Slot));
    EXPECT_EQ (processor->getPluginWindowPatchName(), "Other Hw");

    processor->closePluginWindow();
    EXPECT_TRUE (other->hasPluginDataChanged());
    EXPECT_FALSE (current->hasPluginDataChanged()) << "the current patch keeps its own data";
}

TEST_F (PluginWindowTest, TheCloseButtonWarnsUnlessTheWarningWasSwitchedOff)
{
    auto* settings = AppSettings::getInstance();
    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, patch ("Hw")));
    auto* w = window();

    w->closeButtonPressed();
    // closeButtonPressed returns while the alert is still up, so the alert is picked up as the
    // current modal component and answered later through its buttons.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Unsaved Plugin Data for Patch");
    EXPECT_TRUE (w->isWarningShowing());

    // A second click while it shows does nothing.
    w->closeButtonPressed();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), alert);
    EXPECT_EQ (window(), w);

    // "Don't show this warning again." and "Okay": the setting is stored and the window closes.
    juce::Button* okay = nullptr;
    juce::ToggleButton* dontShow = nullptr;
    for (auto* c : alert->getChildren())
    {
        // A ToggleButton is a Button too, so this cast comes first; among the remaining buttons
        // the text decides.
        if (auto* t = dynamic_cast<juce::ToggleButton*> (c))
            dontShow = t;
        else if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == "Okay")
            okay = b;
    }

    ASSERT_NE (okay, nullptr);
    ASSERT_NE (dontShow, nullptr);
    EXPECT_EQ (dontShow->getButtonText(), "Don't show this warning again.");
    // triggerClick only posts the click. Pumping before "Okay" is pressed lets the tick arrive
    // first, so that it is set when the alert is answered.
    dontShow->triggerClick();
    pumpMessages (20);
    okay->triggerClick();

    // Polls window() instead of w, because w points to a deleted window once the close has gone
    // through.
    EXPECT_TRUE (pumpUntil ([this] { return window() == nullptr; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (settings->getUserSettings()->getBoolValue ("hideMarkedUnsavedWarning", false));
    EXPECT_TRUE (patch ("Hw")->hasPluginDataChanged());

    // From now on the close button closes at once.
    ASSERT_TRUE (processor->openPluginWindow (Patch::sound1Slot, patch ("Hw")));
    window()->closeButtonPressed();
    EXPECT_EQ (window(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
